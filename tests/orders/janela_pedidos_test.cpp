// The order window itself, driven by the keyboard.

#include "pedido_fixture.h"
#include "orders/TfoMovPedidos.h"
#include "print/layouts.h"
#include "ui/edit_dados.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace krav {
namespace {

using teste::EmpresaPedido;

// The items button's letter is the T of "I&tens >>", as in the invoice
// header; it must press the button from whichever header box has the focus,
// on the installations whose header differs as on the plain one.
TEST_P(EmpresaPedido, LetraDoBotaoItensDeQualquerCaixaDoCabecalho)
{
    for (int inst : {1, 73, 7}) {
        contexto().FatModNf = inst;
        auto* w = new TfoMovPedidos(DMMovPed());
        QPointer<TfoMovPedidos> vivo(w);
        w->show();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
        w->mostraAbas({"Pedido", "Itens", "Observações"}, "Pedido");
        EXPECT_EQ(w->btnItensPedido->text(), "I&tens >>");
        QList<QWidget*> campos;
        for (EditDados* e : w->cabecalho)
            // the nature's exit checks the code typed; this order has none
            if (!e->objectName().startsWith(QLatin1String("DbeNatureza")) && e->objectName() != "DbeComplNatureza")
                campos << e;
        campos << w->DblTipoPedido << w->cbSituacao;
        ASSERT_GT(campos.size(), 30);
        for (QWidget* c : campos) {
            w->ativaAba("Pedido");
            c->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), c) << c->objectName().toStdString();
            QTest::keyClick(c, Qt::Key_T, Qt::AltModifier);
            EXPECT_EQ(w->abaAtual(), "Itens") << inst << " " << c->objectName().toStdString();
        }
        w->logica.PedidoGravado = true;
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete vivo.data();
    }
}

// The size the clerk left the window at comes back at the next opening, as
// the invoice window's does; with nothing stored it opens at its design size.
TEST_P(EmpresaPedido, JanelaAbreNaPosicaoETamanhoGuardados)
{
    for (const bool guardada : {false, true}) {
        SCOPED_TRACE(guardada);
        if (guardada) {
            QWidget antes;
            antes.setGeometry(30, 90, 1000, 600);
            SalvaPosicaoForm(QStringLiteral("foMovPedidos"), antes);
        }
        auto* w = new TfoMovPedidos(DMMovPed());
        QPointer<TfoMovPedidos> vivo(w);
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(w->size(), guardada ? QSize(1000, 600) : QSize(1340, 700));
        if (guardada)
            EXPECT_EQ(w->pos(), QPoint(30, 90));
        w->logica.PedidoGravado = true;
        // closing writes its own placement; the stored one is put back next turn
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete vivo.data();
    }
}

} // namespace
} // namespace krav
