// The retentions dialog: values back only by "Continuar", MP 135 to four
// decimals, the percentages kept however it closes.
#include "invoicing/gravacao/retencoes.h"
#include "support/dialogos_roteiro.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// findChild returns null for an unknown name and the callers use the result at once, so the names
// must match the dialog's object names exactly.
QLineEdit* caixaRetencao(QDialog& d, const char* nome) { return d.findChild<QLineEdit*>(QString::fromLatin1(nome)); }

// In order: MP 135 value, IRRF, INSS, MP 135 percentage and IRRF percentage. Both the starting
// point and the yardstick for what must stay unchanged.
ValoresRetencao iniciais() { return {Moeda::deDouble(46.5), 15.0, 11.0, 4.65, 1.5}; }

TEST(CalculoRetencoes, ValoresVoltamSoPorContinuar)
{
    struct Caso {
        const char* nome;
        // Pairs of edit name and text, typed in order into the open dialog.
        std::vector<std::pair<const char*, const char*>> digitado;
        bool continuar;
        ValoresRetencao esperado;
    };
    // 12,345678 comes back as 12,3457: the fifth decimal, 7, rounds the fourth up. In the last
    // case the typed IRRF of 99 is dropped and 15 stays, but the percentage of 2 is kept although
    // the dialog was rejected.
    const Caso casos[] = {
        {"continuar sem mudar", {}, true, iniciais()},
        {"mp 135 com seis casas volta com quatro", {{"eVlrMp135", "12,345678"}, {"eVlrInss", "0"}}, true,
         {Moeda::deDouble(12.3457), 15.0, 0.0, 4.65, 1.5}},
        {"fechado sem continuar: valores do chamador, percentuais digitados", {{"eVlrIRRF", "99"}, {"PercIRRF", "2"}}, false,
         {Moeda::deDouble(46.5), 15.0, 11.0, 4.65, 2.0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CalculoRetencoes dlg;
        DialogosRoteiro r;
        // Scripted before mostra() is called, because the function runs while the dialog is open
        // and mostra() has not yet returned.
        r.dialogo(QStringLiteral("TfoCalcMP135"), [&](QDialog& d) {
            EXPECT_EQ(caixaRetencao(d, "eVlrMp135")->text(), "46,5");
            EXPECT_EQ(caixaRetencao(d, "PercMP135")->text(), "4,65");
            for (const auto& [nome, texto] : c.digitado)
                caixaRetencao(d, nome)->setText(QString::fromUtf8(texto));
            if (c.continuar)
                d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
            else
                d.reject();
            return d.result();
        });
        // Fresh values for each case, so any difference afterwards was written by mostra().
        ValoresRetencao v = iniciais();
        EXPECT_EQ(dlg.mostra(v), c.continuar);
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(v.mp135, c.esperado.mp135);
        EXPECT_DOUBLE_EQ(v.irrf, c.esperado.irrf);
        EXPECT_DOUBLE_EQ(v.inss, c.esperado.inss);
        EXPECT_DOUBLE_EQ(v.percMP135, c.esperado.percMP135);
        EXPECT_DOUBLE_EQ(v.percIrrf, c.esperado.percIrrf);
    }
}

// A text that is not a number brings a message and leaves the dialog open; the corrected value is
// then accepted in the same showing.
TEST(CalculoRetencoes, ValorQueNaoENumeroDitoEMantemAJanela)
{
    CalculoRetencoes dlg;
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoCalcMP135"), [&](QDialog& d) {
        caixaRetencao(d, "eVlrInss")->setText("onze");
        d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        // The result is still 0 because a refused "Continuar" must not accept the dialog; the
        // second click does.
        EXPECT_EQ(d.result(), 0); // still open
        caixaRetencao(d, "eVlrInss")->setText("12,5");
        d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        return d.result();
    });
    // Only the typed word is looked for in the message. It is scripted after the dialog but before
    // mostra(), in time for the first click.
    r.mensagem(Casa::contem("onze"), Botao::Ok);
    ValoresRetencao v = iniciais();
    EXPECT_TRUE(dlg.mostra(v));
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_DOUBLE_EQ(v.inss, 12.5);
}

} // namespace
