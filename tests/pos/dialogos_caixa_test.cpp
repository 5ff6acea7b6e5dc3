// The till's cubic-metre entry and description dialogs.

#include "pos/dialogos_caixa.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Checks the text and the volume built from one entry, without a window. The volume is pieces by
// thickness by width by length: 2 x 0.05 x 0.20 x 3.00 = 0.06.
TEST(MetragemCubicaCaixa, DescricaoEQuantidade)
{
    struct Caso {
        double pecas, espessura, largura, comprimento;
        int inst;
        const char* descricao;
        double quantidade;
    };
    // A length of 1 is left out of the text, and with all dimensions at 1 the product's own name
    // stands alone. Installation 136 puts that name before the measures, where installation 1 puts
    // "TABUA" after them.
    const Caso casos[] = {
        {2, 0.05, 0.20, 3.00, 1, "0,050x0,200x3,00 TABUA", 0.06},
        {1, 1, 1, 1, 1, "PINUS 1A", 1},
        {3, 0.05, 0.20, 1, 1, "0,050x0,200 TABUA", 0.03},
        {2, 0.05, 0.20, 3.00, 136, "PINUS 1A 0,050x0,200x3,00", 0.06},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.descricao);
        const MetragemCubica m{c.pecas, c.espessura, c.largura, c.comprimento, "PINUS 1A", "TABUA", "PC", c.inst};
        EXPECT_EQ(m.descricao(), QString::fromLatin1(c.descricao));
        // The volume is a product of doubles and need not be exact, hence the tolerance.
        EXPECT_NEAR(m.quantidade(), c.quantidade, 1e-9);
    }
}

// At the keyboard: the description follows each dimension; zeros are
// refused and keep the dialog; a product sold in M3 priced per piece
// closes without a result.
TEST(MetragemCubicaCaixa, DialogoPeloTeclado)
{
    // Queues the window's script and the expected messages first and opens the dialog last, since
    // the call that opens it returns after the script has run. The result is empty when the entry
    // was refused.
    auto roda = [](const QStringList& valores, int preco, const QStringList& mensagens, const char* unidade) {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecMetragemCubica"), [&](QDialog& d) {
            d.show();
            d.activateWindow();
            // Lets the show and activation events through before focus and visibility are used.
            QCoreApplication::processEvents();
            const char* nomes[] = {"QTD_PECAS", "ALTURA", "LARGURA", "COMPRIMENT"};
            for (int k = 0; k < 4; ++k) {
                auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(nomes[k]));
                e->setFocus();
                e->setText(valores[k]);
                // Enter follows each value, as at the till, so the description is checked after
                // the dialog has handled every dimension.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(e, &enter);
            }
            EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("DESCR_PROD"))->text(),
                      valores[3] == "1" ? QStringLiteral("0,050x0,200 TABUA") : QStringLiteral("0,050x0,200x3,00 TABUA"));
            // The choice of price basis shows for a length of 1 and is hidden for 3,00.
            // isVisible() can be true only because the window itself was shown.
            EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("RadioGroup1"))->isVisible(), valores[3] == "1");
            d.findChild<QComboBox*>(QStringLiteral("RadioGroup1"))->setCurrentIndex(preco);
            d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
            // A refused entry leaves the window open; rejecting it ends the script and yields the
            // empty result.
            if (d.isVisible())
                d.reject();
            return d.result();
        });
        for (const QString& m : mensagens)
            r.mensagem(Casa::texto(m), Botao::Ok);
        return MostraMetragemCubica({2, 0, 0, 0, "PINUS 1A", "TABUA", QString::fromLatin1(unidade), 1});
    };
    const auto ok = roda({"2", "0,05", "0,20", "3,00"}, 0, {}, "M3");
    ASSERT_TRUE(ok.has_value());
    EXPECT_NEAR(ok->quantidade, 0.06, 1e-9);
    EXPECT_EQ(ok->descricao, "0,050x0,200x3,00 TABUA");
    EXPECT_FALSE(roda({"0", "0,05", "0,20", "3,00"}, 0, {"Valores devem ser diferentes de zero"}, "M3").has_value());
    // Length 1 brings up the price choice, and index 1 on a product sold in M3 is the refused
    // combination.
    EXPECT_FALSE(roda({"2", "0,05", "0,20", "1"}, 1, {"O preco unitario deste produto devera ser em metro cubico"}, "M3")
                     .has_value());
}

} // namespace

#include "pos/TfoOrcamento.h"

namespace {

// Each call adds value times quantity: 2.50 x 3 + 1000 x 1 = 1007.50. The text is right-aligned in
// ten columns, so zero comes out with six leading spaces.
TEST(SomaOrcamento, SomaEZera)
{
    SomaOrcamento s;
    EXPECT_EQ(s.texto(), "      0,00");
    s.soma(Moeda::deDouble(2.5), 3);
    s.soma(Moeda::deDouble(1000), 1);
    EXPECT_EQ(s.total(), Moeda::deDouble(1007.5));
    EXPECT_EQ(s.texto(), "  1.007,50");
    s.zera();
    EXPECT_EQ(s.total(), Moeda());
}

} // namespace
