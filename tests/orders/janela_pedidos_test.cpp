// The order window itself, driven by the keyboard.

#include "pedido_fixture.h"
#include "orders/TfoMovPedidos.h"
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

} // namespace
} // namespace krav
