// A panel's pop-up menu reached from the keyboard over its fields.
#include "ui/menu_teclado.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace krav;

namespace {

/// What pop-up opened on the key (its entries; empty: none), choosing the
/// first entry when one opened.
QStringList menuAberto(const std::function<void()>& tecla)
{
    QStringList entradas;
    QTimer::singleShot(0, [&] {
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : m->actions())
                entradas << a->text();
            QTest::keyClick(m, Qt::Key_Down);
            QTest::keyClick(m, Qt::Key_Return);
        }
    });
    tecla();
    QCoreApplication::processEvents();
    // A menu that did not open leaves the timer to fire with nothing to see.
    if (auto* m = QApplication::activePopupWidget())
        m->close();
    return entradas;
}

} // namespace

/// The Menu key and Shift+F10 over an edit, a combo, the panel itself or a
/// field added later open the panel's menu, whose entry runs; a grid with
/// its own actions keeps them; the platform's keyboard menu event after
/// the key opens nothing more (the edit's own menu never shows).
TEST(MenuPeloTeclado, MenuDoPainelSobreOsCampos)
{
    QWidget painel;
    auto* caixa = new QVBoxLayout(&painel);
    auto* edit = new QLineEdit(&painel);
    auto* combo = new QComboBox(&painel);
    combo->addItems({"A", "B"});
    auto* grade = new QTableView(&painel);
    grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    grade->addAction(new QAction("Da grade", grade));
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(grade)})
        caixa->addWidget(w);
    int configurado = 0;
    auto* ordem = new QAction("Configurar Ordem dos Campos", &painel);
    QObject::connect(ordem, &QAction::triggered, [&] { ++configurado; });
    auto* oculta = new QAction("Oculta", &painel);
    oculta->setVisible(false);
    painel.addActions({ordem, oculta});
    painel.setContextMenuPolicy(Qt::ActionsContextMenu);
    menuDoPainelPeloTeclado(&painel);
    auto* depois = new QLineEdit(&painel);
    caixa->addWidget(depois);
    painel.show();
    painel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&painel));

    const QStringList doPainel{"Configurar Ordem dos Campos"};
    struct Caso {
        QWidget* onde;
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        bool abre;
    };
    const Caso casos[] = {
        {edit, Qt::Key_Menu, Qt::NoModifier, true},   {edit, Qt::Key_F10, Qt::ShiftModifier, true},
        {combo, Qt::Key_Menu, Qt::NoModifier, true},  {depois, Qt::Key_F10, Qt::ShiftModifier, true},
        {&painel, Qt::Key_Menu, Qt::NoModifier, true}, {edit, Qt::Key_F10, Qt::NoModifier, false},
        {grade, Qt::Key_Menu, Qt::NoModifier, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.onde->metaObject()->className());
        const int antes = configurado;
        c.onde->setFocus();
        EXPECT_EQ(menuAberto([&] { QTest::keyClick(c.onde, c.tecla, c.mod); }), c.abre ? doPainel : QStringList());
        EXPECT_EQ(configurado, antes + (c.abre ? 1 : 0));
    }
    // The keyboard's menu event the platform sends after the Menu key.
    QContextMenuEvent teclado(QContextMenuEvent::Keyboard, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    EXPECT_TRUE(menuAberto([&] { QApplication::sendEvent(edit, &teclado); }).isEmpty());
    EXPECT_TRUE(teclado.isAccepted());
}
