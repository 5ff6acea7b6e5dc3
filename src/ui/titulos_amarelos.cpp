#include "ui/titulos_amarelos.h"

#include <QPainter>

namespace krav {

void TitulosAmarelos::paintSection(QPainter* p, const QRect& r, int secao) const
{
    // The base painting leaves the painter clipped to nothing: its state is
    // kept around it, so the yellow lands.
    p->save();
    QHeaderView::paintSection(p, r, secao);
    p->restore();
    if (secao != amarela)
        return;
    p->save();
    p->setClipRect(r);
    p->fillRect(r.adjusted(1, 1, -1, -1), QColor(Qt::yellow));
    p->drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, model()->headerData(secao, Qt::Horizontal).toString());
    p->restore();
}

} // namespace krav
