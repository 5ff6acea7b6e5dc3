#pragma once
// Titles of a list whose searched column is painted yellow.

#include <QHeaderView>

namespace krav {

class TitulosAmarelos : public QHeaderView {
public:
    explicit TitulosAmarelos(QWidget* pai) : QHeaderView(Qt::Horizontal, pai) { setSectionsClickable(true); }
    /// The column painted yellow (-1: none).
    int amarela = -1;

protected:
    void paintSection(QPainter* p, const QRect& r, int secao) const override;
};

} // namespace krav
