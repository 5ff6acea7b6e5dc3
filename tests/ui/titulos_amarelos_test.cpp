/*
 * Draws a three-column table header into an image and compares one point of two titles with
 * yellow.
 */
#include "ui/titulos_amarelos.h"

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace krav;

// The searched column's title is painted yellow, the others are not.
TEST(TitulosAmarelos, SoATituloPesquisadoAmarela)
{
    QStandardItemModel m(1, 3);
    m.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QTableView v;
    auto* t = new TitulosAmarelos(&v);
    v.setHorizontalHeader(t);
    v.setModel(&m);
    t->amarela = 1;
    v.resize(400, 200);
    v.show();
    // Lets the pending show and layout events run, so the sections have their final positions
    // before the grab.
    QApplication::processEvents();
    const QImage img = t->grab().toImage();
    const auto cor = [&](int secao) {
        // Six pixels in from the section's right edge, to hit background rather than the caption.
        const int x = t->sectionViewportPosition(secao) + t->sectionSize(secao) - 6;
        return img.pixelColor(x, img.height() / 2);
    };
    EXPECT_EQ(cor(1), QColor(Qt::yellow));
    EXPECT_NE(cor(0), QColor(Qt::yellow));
}
