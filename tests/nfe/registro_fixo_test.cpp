// The fixed-width record writer: the number forms of the exchange files as
// a table, values wider than their field refused, and a record's fields
// checked against their positions and its length.

#include "nfe/registro_fixo.h"

#include <gtest/gtest.h>

using namespace krav;

TEST(RegistroFixo, FormasDeNumero)
{
    struct Caso {
        double valor;
        FormaNumero forma;
        int decimais;
        int largura;
        const char* esperado; // nullptr: refused
    };
    const Caso casos[] = {
        // value form of 12 (2 implied decimals), rounded
        {1234.565, FormaNumero::Implicito, 2, 12, "000000123457"},
        {0.0, FormaNumero::Implicito, 2, 12, "000000000000"},
        {-5.0, FormaNumero::Implicito, 2, 12, "00000000-500"},
        {1.005, FormaNumero::Implicito, 2, 12, "000000000101"},
        // quantity of 10 (4 decimals), rate of 5 (3 decimals), weight of 9 (3 decimals)
        {2.5, FormaNumero::Implicito, 4, 10, "0000025000"},
        {18.0, FormaNumero::Implicito, 3, 5, "18000"},
        {12.0, FormaNumero::Implicito, 3, 9, "000012000"},
        // cut, never rounded: 2.75 x 2.5 x 100 = 687.5
        {2.75 * 2.5 * 100, FormaNumero::Cortado, 0, 12, "000000000687"},
        {2.75 * 100, FormaNumero::Cortado, 0, 12, "000000000275"},
        {0.29 * 100, FormaNumero::Cortado, 0, 4, "0029"},
        // "." forms: money of 19 (6 decimals), weight 11, quantity 15, rate 10
        {1500.25, FormaNumero::Ponto, 6, 19, "000000001500.250000"},
        {-12.5, FormaNumero::Ponto, 6, 19, "000000000-12.500000"},
        {0.5, FormaNumero::Ponto, 3, 11, "0000000.500"},
        {3.0, FormaNumero::Ponto, 3, 15, "00000000003.000"},
        {18.0, FormaNumero::Ponto, 6, 10, "018.000000"},
        // implied decimals beyond 32 bits, and the limits of a field
        {21474836.48, FormaNumero::Implicito, 2, 12, "002147483648"},
        {214748.3648, FormaNumero::Implicito, 4, 12, "002147483648"},
        {9999999999.99, FormaNumero::Implicito, 2, 12, "999999999999"},
        {10000000000.0, FormaNumero::Implicito, 2, 12, nullptr},
        {-999999999.99, FormaNumero::Implicito, 2, 12, "-99999999999"},
        {-9999999999.99, FormaNumero::Implicito, 2, 12, nullptr},
        {1000.0, FormaNumero::Ponto, 6, 10, nullptr},
        {1234567, FormaNumero::Inteiro, 0, 6, nullptr},
        {4711, FormaNumero::Inteiro, 0, 6, "004711"},
        {1e300, FormaNumero::Implicito, 2, 19, nullptr},
    };
    for (const Caso& c : casos) {
        const std::optional<QString> r = numeroFixo(c.valor, c.forma, c.decimais, c.largura);
        if (c.esperado)
            EXPECT_EQ(r.value_or(QStringLiteral("(recusado)")), QString::fromLatin1(c.esperado)) << c.valor;
        else
            EXPECT_FALSE(r.has_value()) << c.valor << " -> " << r->toStdString();
    }
    EXPECT_FALSE(numeroFixo(std::nan(""), FormaNumero::Implicito, 2, 12));
}

TEST(RegistroFixo, CamposPosicoesEComprimento)
{
    RegistroFixo r(20);
    r.texto(1, 1, u"C")
        .inteiro(2, 6, 201)
        .texto(8, 3, u"")
        .texto(CampoFixo{11, 4, FormaNumero::Texto, 0, Alinhamento::Direita, u'*'}, u"AB")
        .texto(15, 3, u"CORTADO")
        .repete(18, 3, u'0');
    EXPECT_EQ(r.linha().value_or(r.erro()), QStringLiteral("C000201   **ABCOR000"));

    // A number too wide refuses the record, naming the field.
    RegistroFixo largo(13);
    largo.texto(1, 1, u"V").numero(CampoFixo{2, 12, FormaNumero::Implicito, 2}, 1e11);
    EXPECT_FALSE(largo.linha());
    EXPECT_TRUE(largo.erro().contains(QStringLiteral("posição 2"))) << largo.erro().toStdString();

    // A gap or overlap between fields, and a short record.
    RegistroFixo buraco(10);
    buraco.texto(1, 2, u"AB").texto(4, 2, u"CD");
    EXPECT_FALSE(buraco.linha());
    RegistroFixo curto(10);
    curto.texto(1, 2, u"AB");
    EXPECT_FALSE(curto.linha());
    EXPECT_TRUE(curto.erro().contains(QStringLiteral("2 caracteres em vez de 10")));
}
