/*
 * Checks the CNPJ and CPF validators, small text and date helpers, a partial sort and the
 * closing-date check. The validators share one table type and one runner, confere, which tries a
 * number without and then with the message flag. Where a box may appear, a DialogosRoteiro stands
 * in for the user: it fails on a question it was not told of and on an expected one never asked,
 * so the tables pin down both results and messages.
 */
#include "core/digitos.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

namespace {

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

// Three outcomes occur: accepted, refused with a message, and refused silently. The silent one
// belongs to texts whose leading digits, 12 for a CNPJ or 9 for a CPF, are missing or not digits;
// a wrong ending or length after them brings the message.
struct CasoDocumento {
    const char* texto;
    bool valido;
    bool mensagem; // a message box when the flag is set
};

void confere(bool (*valida)(const QString&, bool), const char* textoMensagem, const CasoDocumento& c)
{
    SCOPED_TRACE(c.texto);
    {
        DialogosRoteiro roteiro; // no question expected without the flag
        EXPECT_EQ(valida(QString::fromUtf8(c.texto), false), c.valido);
    }
    DialogosRoteiro roteiro;
    if (c.mensagem)
        roteiro.mensagem(Casa::texto(textoMensagem).titulo("Atenção").tipo(TipoMensagem::Erro).botoes(Botao::Ok),
                         Botao::Ok);
    EXPECT_EQ(valida(QString::fromUtf8(c.texto), true), c.valido);
}

TEST(Digitos, ValidaCnpj)
{
    // Worked check of 11222333000181 by modulo 11: the first 12 digits times
    // 5,4,3,2,9,8,7,6,5,4,3,2 add up to 102, remainder 3, and 11 - 3 gives 8. With that 8
    // included, weights 6,5,4,3,2,9,8,7,6,5,4,3,2 give 120, remainder 10, and 11 - 10 gives 1.
    const CasoDocumento casos[] = {
        {"11222333000181", true, false},
        {"00000000000191", true, false},
        {"33000167000101", true, false},
        {"60701190000104", true, false},
        {"00000000000000", true, false},      // repeated digits are not refused
        {"11111111111111", false, true},      // ... but must still check
        {"11222333000182", false, true},      // last digit changed
        {"11222333000191", false, true},      // first check digit changed
        {"11.222.333/0001-81", false, false}, // punctuation among the first 12
        {"1122233300018", false, true},       // first 13 digits
        {"11222333000", false, false},        // first 11 digits
        {"112223330001810", false, true},     // a digit too many
        {"11222333000181 ", false, true},
        {"1122 333000181", false, false},
        {"ABCDEFGHIJKLMN", false, false},
        {"", false, false},
    };
    for (const auto& c : casos)
        confere(ValidaCnpj, "C.G.C. Invalido", c);
}

TEST(Digitos, ValidaCpf)
{
    // For 11144477735, weights 10 down to 2 on nine digits give 162, remainder 8, so the first
    // check digit is 3; weights 11 down to 2 on ten digits give 204, remainder 6, so the second is
    // 5.
    const CasoDocumento casos[] = {
        {"11144477735", true, false},
        {"52998224725", true, false},
        {"12345678909", true, false},
        {"00000000000", true, false},
        {"11144477736", false, true},
        {"11144477725", false, true},
        {"11144477735 ", false, true}, // trailing blank
        {"111.444.777-35", false, false},
        {"1114447773", false, true},
        {"11144477", false, false},
        {"A1144477735", false, false},
    };
    for (const auto& c : casos)
        confere(ValidaCpf, "CPF Invalido", c);
}

TEST(Digitos, RotinasDeTexto)
{
    // The width cuts or pads within nine characters: MAIO gets five blanks at 9, while 20 brings
    // no more than the nine letters of FEVEREIRO. A month outside 1 to 12 gives an empty text.
    EXPECT_EQ(NomeMes(3, 3), "MAR");
    EXPECT_EQ(NomeMes(2, 20), "FEVEREIRO");
    EXPECT_EQ(NomeMes(5, 9), "MAIO     ");
    EXPECT_EQ(NomeMes(13, 3), "");
    EXPECT_EQ(NomeMes(0, 3), "");

    EXPECT_EQ(ReplicaTexto("ab", 3), "ababab");
    EXPECT_EQ(ReplicaTexto("-", 0), "");
    EXPECT_EQ(ReplicaTexto("-", -2), "");

    // Positions count from 1, so 0 can mean not found; an empty text sought also gives 0.
    EXPECT_EQ(PosicaoTexto("HP LaserJet on LPT1", "HP LaserJet on LPT1"), 1);
    EXPECT_EQ(PosicaoTexto("HP LaserJet on LPT1", "LPT1"), 16);
    EXPECT_EQ(PosicaoTexto("HP", "HP on"), 0);
    EXPECT_EQ(PosicaoTexto("HP", ""), 0);

    EXPECT_EQ(RemoveCaractere("12.345.678/0001-90", u'.'), "12345678/0001-90");
    EXPECT_EQ(SomenteDigitos("12.345-678 ab/9"), "123456789");

    const QDate d(2024, 2, 29);
    EXPECT_EQ(DiaData(d), 29);
    EXPECT_EQ(MesData(d), 2);
    EXPECT_EQ(AnoData(d), 2024);
}

TEST(Digitos, OrdenaVetorTexto)
{
    QStringList v{"b", "B", "a"};
    // The second argument is the last index sorted, not a count: 2 covers all three items, 1
    // leaves the final a in place. Capitals come first because the order goes by character code, B
    // being 66 and a 97.
    OrdenaVetorTexto(v, 2);
    EXPECT_EQ(v, QStringList({"B", "a", "b"}));

    v = {"b", "B", "a"};
    OrdenaVetorTexto(v, 1);
    EXPECT_EQ(v, QStringList({"B", "b", "a"}));

    v = {"b", "a"};
    OrdenaVetorTexto(v, -1);
    EXPECT_EQ(v, QStringList({"b", "a"}));
    OrdenaVetorTexto(v, 10); // past the end: stops at the last element
    EXPECT_EQ(v, QStringList({"a", "b"}));
}

TEST(Digitos, ValidaDataProcessamento)
{
    // With limits on the 10th and the 5th, the 9th fails only the first check, while the 4th fails
    // both and brings two messages in that order. A date equal to its limit passes.
    const QDate filial(2024, 3, 10), modulo(2024, 3, 5);
    const QString primeira = "Lancamento menor que a data de processamento";
    const struct {
        const char* modulo;
        QDate data;
        QDate dataFilial;
        QDate dataModulo;
        bool ok;
        QStringList mensagens;
    } casos[] = {
        {"FATURAMENTO", filial, filial, filial, true, {}},
        {"FATURAMENTO", filial.addDays(-1), filial, modulo, false, {primeira}},
        {"FATURAMENTO", modulo.addDays(-1), filial, modulo, false,
         {primeira, "Lançamento no faturamento menor que a data de processamento"}},
        {"ESTOQUE", filial, filial, filial.addDays(1), false,
         {"Lançamento no estoque menor que a data de processamento"}},
        {"FINANCEIRO", filial, QDate(), filial.addDays(1), false,
         {"Lançamento no financeiro menor que a data de processamento"}},
        {"FINANCEIRO", filial, QDate(), QDate(), true, {}}, // blank closing dates do not limit
        {"OUTRO", filial, filial, filial.addDays(1), true, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modulo);
        DialogosRoteiro roteiro;
        for (const QString& m : c.mensagens)
            roteiro.mensagem(Casa::texto(m), Botao::Ok);
        EXPECT_EQ(ValidaDataProcessamento(c.modulo, c.data, c.dataFilial, c.dataModulo), c.ok);
    }
}

} // namespace
