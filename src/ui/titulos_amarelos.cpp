#include "ui/titulos_amarelos.h"

#include <QPainter>

namespace krav {

void TitulosAmarelos::paintSection(QPainter* p, const QRect& r, int secao) const
{
    QHeaderView::paintSection(p, r, secao);
    if (secao != amarela)
        return;
    p->save();
    p->fillRect(r.adjusted(1, 1, -1, -1), QColor(Qt::yellow));
    p->drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, model()->headerData(secao, Qt::Horizontal).toString());
    p->restore();
}

} // namespace krav
