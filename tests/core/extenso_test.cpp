/*
 * Checks how an amount in reais is spelled out in Portuguese words, first through the static
 * porExtenso and then through a TValorPorExtenso object. The object keeps a value, a letter case
 * and currency names, and pushes its text to an associated label when one of them really changes.
 * The tests also cover the accepted range: a refused value throws ErroFaixa and leaves the object
 * as it was.
 */
#include "core/extenso.h"
#include "core/moeda.h"
#include "support/qt_gtest.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace krav;

TEST(ValorPorExtenso, Exemplos)
{
    // Amounts are split into groups of three digits plus cents: 1002003004.15 becomes 1, 002, 003,
    // 004 and 15. Rounding to cents comes first, so 0.999 is 100 cents and reads UM REAL, while
    // 0.001 reads ZERO REAIS. 4294967297 is 2^32 + 1, which 32-bit arithmetic would turn into 1.
    const struct {
        double valor;
        const char* texto;
    } casos[] = {
        {0, "ZERO REAIS"},
        {1.00, "UM REAL"},
        {2.00, "DOIS REAIS"},
        {0.01, "UM CENTAVO DE REAL"},
        {0.02, "DOIS CENTAVOS DE REAL"},
        {0.50, "CINQUENTA CENTAVOS DE REAL"},
        {1.01, "UM REAL, UM CENTAVO"},
        {21.00, "VINTE E UM REAIS"},
        {100.00, "CEM REAIS"},
        {105.00, "CENTO E CINCO REAIS"},
        {243.00, "DUZENTOS E QUARENTA E TRÊS REAIS"},
        {1000.00, "UM MIL REAIS"},
        {1001.00, "UM MIL E UM REAIS"},
        {1250.50, "UM MIL E DUZENTOS E CINQUENTA REAIS, CINQUENTA CENTAVOS"},
        {1000000.00, "UM MILHÃO DE REAIS"},
        {1000000.01, "UM MILHÃO DE REAIS, UM CENTAVO"},
        {1500000.00, "UM MILHÃO, QUINHENTOS MIL REAIS"},
        {2000000.00, "DOIS MILHÕES REAIS"},
        {10000000.00, "DEZ MILHÕES DE REAIS"},
        {1000000000.00, "UM BILHÃO DE REAIS"},
        {2000000000.00, "DOIS BILHÕES REAIS"},
        {1002003004.15, "UM BILHÃO, DOIS MILHÕES, TRÊS MIL E QUATRO REAIS, QUINZE CENTAVOS"},
        {4294967297.00, "QUATRO BILHÕES, DUZENTOS E NOVENTA E QUATRO MILHÕES, NOVECENTOS E SESSENTA E SETE MIL E "
                        "DUZENTOS E NOVENTA E SETE REAIS"},
        {999999999999.99, "NOVECENTOS E NOVENTA E NOVE BILHÕES, NOVECENTOS E NOVENTA E NOVE MILHÕES, NOVECENTOS E "
                          "NOVENTA E NOVE MIL E NOVECENTOS E NOVENTA E NOVE REAIS, NOVENTA E NOVE CENTAVOS"},
        {0.999, "UM REAL"}, // words and currency word from the same amount in cents
        {0.001, "ZERO REAIS"},
        {Moeda::deUnidades(123456).paraDouble(), "DOZE REAIS, TRINTA E CINCO CENTAVOS"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(TValorPorExtenso::porExtenso(c.valor), QString::fromUtf8(c.texto));
    }
}

TEST(ValorPorExtenso, ComponenteEEtiqueta)
{
    TValorPorExtenso v;
    EXPECT_EQ(v.Texto(), "ZERO REAIS");
    auto label = std::make_unique<QLabel>();
    v.setLabelAssociado(label.get());
    EXPECT_EQ(label->text(), "ZERO REAIS"); // receives the text at once

    v.setValor(3);
    EXPECT_EQ(label->text(), "TRÊS REAIS");
    v.setTipoDoTexto(TTipoTexto::ttMinuscula);
    EXPECT_EQ(label->text(), "três reais");
    v.setValor(1);
    EXPECT_EQ(label->text(), "um real");
    v.setTipoDoTexto(TTipoTexto::ttMaiuscula);

    // A marker the component would not write itself: while it stays, the label was not rewritten.
    label->setText("x");
    v.setValor(1); // same value: the label is not touched
    EXPECT_EQ(label->text(), "x");

    v.setMoedaNoSingular("Real"); // a change of case alone is ignored
    EXPECT_EQ(v.MoedaNoSingular(), "REAL");
    EXPECT_EQ(label->text(), "x");
    // The value is still 1, so the new singular name shows at once; cents take the singular too,
    // as the 0.5 below shows.
    v.setMoedaNoSingular("Dólar");
    EXPECT_EQ(label->text(), "UM DÓLAR");
    v.setMoedaNoPlural("Dólares");
    v.setValor(0.5);
    EXPECT_EQ(label->text(), "CINQUENTA CENTAVOS DE DÓLAR");

    // The label belongs to the test, and its destruction must reach the component, which would
    // otherwise write to a dead widget at the next setValor.
    label.reset(); // the component drops the label and goes on working
    EXPECT_EQ(v.LabelAssociado(), nullptr);
    v.setValor(2);
    EXPECT_EQ(v.Texto(), "DOIS DÓLARES");
}

TEST(ValorPorExtenso, ValoresForaDaFaixaSaoRecusados)
{
    TValorPorExtenso v;
    v.setValor(10);
    // The accepted range runs from 0 up to but not including 1e12, judged after rounding to cents:
    // 999999999999.996 would become 1e12 and is refused. NaN gets the message of the lower limit.
    const struct {
        double valor;
        const char* mensagem;
    } casos[] = {
        {-0.01, "O valor deve ser maior ou igual a 0,00"},
        {std::nan(""), "O valor deve ser maior ou igual a 0,00"},
        {1e12, "O valor deve ser menor que 1.000.000.000.000,00"},
        {999999999999.996, "O valor deve ser menor que 1.000.000.000.000,00"},
        {INFINITY, "O valor deve ser menor que 1.000.000.000.000,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        try {
            v.setValor(c.valor);
            // Reached only when setValor did not throw.
            ADD_FAILURE() << "aceitou";
        } catch (const ErroFaixa& e) {
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.mensagem));
        }
        EXPECT_EQ(v.Valor(), 10); // the previous value and text stay
        EXPECT_EQ(v.Texto(), "DEZ REAIS");
    }
}

} // namespace
