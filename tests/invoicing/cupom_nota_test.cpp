// The coupon item's tax code over every model, as one table of cases.

#include "invoicing/cupom/cupom_nota.h"

#include <gtest/gtest.h>

using namespace krav;

namespace {

// Checks CodigoTributacaoCupom as a plain function of an input and a set of rate tables, with no
// database or dialog. tabelas() supplies one fixed set of rates, and produto(), deposito() and
// com() build inputs that differ from a common base only in what a case is about. The main test
// fills in the model for each case, calls the function and compares either the code or the refusal
// message; a second test checks the numeric slot.
Moeda M(double v) { return Moeda::deDouble(v); }

TabelasAliquotasCupom tabelas()
{
    TabelasAliquotasCupom t;
    // slots: 0 = 7 %, 1 = 12 %, 2 = 17 %, 3 = 17 % again, 4 = 5 % ISS, 5 = 18 %
    t.aliquotas[0] = {7, 0};
    t.aliquotas[1] = {12, 0};
    // The same rate in slots 2 and 3 exposes the search direction: SCHALTER2 must answer "2", the
    // first match, and BEMATECH "04", the last match counted from one.
    t.aliquotas[2] = {17, 0};
    t.aliquotas[3] = {17, 0};
    // The second value marks a service rate. Goods at 5 % on MP2100 are therefore refused although
    // the percentage is in the table, while a service on BEMAFI32 gets "05".
    t.aliquotas[4] = {5, 1};
    t.aliquotas[5] = {18, 0};
    t.aliquotas[11] = {25, 0}; // beyond SCHALTER2's ten slots
    t.codigos[0] = {QStringLiteral("TA"), QStringLiteral("1700")};
    t.codigos[1] = {QStringLiteral("TB"), QStringLiteral("1200")};
    // Whole percentages in two digits, unlike the four-digit entries above. On FS300 a rate of 7.5
    // is cut to 7 and matches "07", giving TD.
    t.codigos[2] = {QStringLiteral("TC"), QStringLiteral("17")};
    t.codigos[3] = {QStringLiteral("TD"), QStringLiteral("07")};
    t.codigosEpson[0] = {QStringLiteral("T1"), QStringLiteral("1700")};
    t.codigosEpson[1] = {QStringLiteral("T2"), QStringLiteral("1700")};
    // 5 % appears twice as well: a service is expected to get FS and goods T3.
    t.codigosEpson[2] = {QStringLiteral("FS"), QStringLiteral("500")};
    t.codigosEpson[3] = {QStringLiteral("T3"), QStringLiteral("500")};
    return t;
}

struct Caso {
    const char* nome;
    const char* modelo;
    EntradaCodigoCupom entrada;
    // An empty string is not a refusal: SWEDA on a nota expects a found result with an empty code.
    const char* codigo;  ///< nullptr: refused
    // Compared only when codigo is nullptr.
    const char* mensagem = "";
};

EntradaCodigoCupom produto(const char* subst = "", std::optional<LinhaAliqBaseCupom> ab = std::nullopt,
                           const char* natureza = "T")
{
    EntradaCodigoCupom e;
    e.icmsNatureza = QString::fromLatin1(natureza);
    e.substTribProduto = QString::fromLatin1(subst);
    // Without a base row the default rate applies: 18 % sits in slot 5, so BEMATECH answers "06".
    e.aliqBase = ab;
    e.aliquotaPadrao = M(18);
    e.percIssqn = M(5);
    return e;
}

// The base is a percentage: 0 means exempt, 60 a reduced base taxed at the row's own rate, and 100
// a full base, for which the default rate is used instead.
LinhaAliqBaseCupom ab(double base, double aliq) { return {M(base), M(aliq)}; }

EntradaCodigoCupom deposito(LinhaDepositoCupom d, const char* natureza = "T")
{
    EntradaCodigoCupom e = produto("", std::nullopt, natureza);
    // Switches the input from the product's rule to the deposit's; EPSON is expected to go by the
    // product all the same.
    e.tipoTribut = QStringLiteral("DP");
    e.deposito = d;
    return e;
}

// Works on a copy and returns it, so changes can be nested, as in the BEMATECH service at the
// till.
template <typename F>
EntradaCodigoCupom com(EntradaCodigoCupom e, F f)
{
    f(e);
    return e;
}

} // namespace

TEST(CodigoCupom, TabelaPorModelo)
{
    const TabelasAliquotasCupom t = tabelas();
    const LinhaDepositoCupom dep17{QString(), QString(), M(100), M(17)};
    // The "S" makes the deposit untaxed for BEMAFI32, which gives NN, while SCHALTER2 still
    // searches for 17 % and gives "2".
    const LinhaDepositoCupom depNaoTrib{QString(), QStringLiteral("S"), M(100), M(17)};
    const LinhaDepositoCupom depIsento{QString(), QString(), M(0), M(17)};
    // Services are recognised in two ways: by product level "90" here, and by the item's ISSQN
    // nature for EPSON below.
    const auto servico = [](EntradaCodigoCupom& e) { e.nivel1Produto = QStringLiteral("90"); };
    const auto servicoEpson = [](EntradaCodigoCupom& e) { e.issqnNaturezaItem = QStringLiteral("S"); };
    const auto frente = [](EntradaCodigoCupom& e) { e.variante = VarianteCupom::FrenteCaixa; };

    // The full-base DARUMA case is meant to fail: 12 % is in codigos as "1200" but the default 18
    // % is not, so the refusal shows that the default was searched and not the row's rate.
    const Caso casos[] = {
        // substitution without a table search; SCHALTER tests the nature first
        {"subst BEMATECH", "BEMATECH", produto("S"), "FF"},
        {"subst natureza nao T BEMATECH", "BEMATECH", produto("S", {}, "N"), "FF"},
        {"subst natureza nao T SCHALTER2", "SCHALTER2", produto("S", {}, "N"), "13"},
        {"subst SCHALTER30", "SCHALTER30", produto("S"), "16"},
        {"subst EPSON nota", "EPSON", produto("S"), "F "},
        {"subst EPSON caixa", "EPSON", com(produto("S"), frente), "F"},
        // base rows: exempt, reduced base with its printed rate, 99 wins
        {"isento DARUMA", "DARUMA345", produto("", ab(0, 17)), "II"},
        {"isento FS345", "FS345", produto("", ab(0, 17)), "I "},
        {"99 DARUMA", "DARUMA345", produto("", ab(60, 99)), "NN"},
        {"99 base zero DARUMA", "FS600", produto("", ab(0, 99)), "NN"},
        {"99 ignorado SCHALTER2", "SCHALTER2", produto("", ab(60, 99)), nullptr, "Taxa não cadastrada"},
        {"reduzida 17 DARUMA", "DARUMA345", produto("", ab(60, 17)), "17,00"},
        {"base cheia usa padrao", "DARUMA345", produto("", ab(100, 12)), nullptr,
         "Percentual de Tributacao nao Encontrado"},
        {"sem linha usa padrao BEMATECH", "BEMATECH", produto(), "06"},
        // duplicates: SCHALTER the first, the others the last
        {"duplicada SCHALTER2", "SCHALTER2", produto("", ab(60, 17)), "2"},
        {"duplicada BEMATECH", "BEMATECH", produto("", ab(60, 17)), "04"},
        {"duplicada EPSON", "EPSON", produto("", ab(60, 17)), "T2"},
        {"SCHALTER2 so dez slots", "SCHALTER2", produto("", ab(60, 25)), nullptr, "Taxa não cadastrada"},
        {"SCHALTER30 dezesseis slots", "SCHALTER30", produto("", ab(60, 25)), "11"},
        {"FS345 parte inteira", "FS300", produto("", ab(60, 7.5)), "TD"},
        // by deposit
        {"deposito 17 DARUMA", "DARUMA345", deposito(dep17), "17,00"},
        {"deposito nao trib BEMAFI32", "BEMAFI32", deposito(depNaoTrib), "NN"},
        {"deposito nao trib SCHALTER2 busca", "SCHALTER2", deposito(depNaoTrib), "2"},
        {"deposito isento MP2100", "MP2100", deposito(depIsento), "II"},
        {"deposito isento SCHALTER30", "SCHALTER30", deposito(depIsento), "17"},
        {"deposito natureza nao T", "BEMATECH", deposito(dep17, "N"), "NN"},
        {"EPSON sempre por produto", "EPSON", com(deposito(dep17), [](EntradaCodigoCupom& e) { e.substTribProduto = "S"; }),
         "F "},
        // services
        {"servico BEMAFI32", "BEMAFI32", com(produto("S"), servico), "05"},
        {"ICMS BEMAFI32 ignora ISS", "MP2100", produto("", ab(60, 5)), nullptr, "Percentual de issqn nao encontrado"},
        {"servico BEMATECH nota sem regra", "BEMATECH", com(produto("S"), servico), "FF"},
        {"servico BEMATECH caixa", "BEMATECH", com(com(produto("S"), servico), frente), "05"},
        {"servico EPSON", "EPSON", com(produto("S"), servicoEpson), "FS"},
        {"EPSON mercadoria 5", "EPSON", produto("", ab(60, 5)), "T3"},
        {"EPSON nao achado", "EPSON", produto("", ab(60, 12)), nullptr,
         "Codigo tributario em branco : Percentual de Icms ou de issqn nao encontrado"},
        // SWEDA only at the till; unknown models register nothing
        {"SWEDA caixa", "SWEDA", com(produto("", ab(60, 12)), frente), "T02"},
        {"SWEDA nota nada", "SWEDA", produto("", ab(60, 12)), ""},
        {"REMOTO nada", "REMOTO", produto("", ab(60, 33)), ""},
    };
    for (const Caso& c : casos) {
        EntradaCodigoCupom e = c.entrada;
        e.modelo = QString::fromLatin1(c.modelo);
        const CodigoCupom r = CodigoTributacaoCupom(e, t);
        SCOPED_TRACE(c.nome);
        if (!c.codigo) {
            EXPECT_FALSE(r.encontrado);
            // Messages carry accents and are decoded as UTF-8; the codes below are plain ASCII,
            // where Latin-1 is enough.
            EXPECT_EQ(r.mensagem, QString::fromUtf8(c.mensagem));
        } else {
            EXPECT_TRUE(r.encontrado);
            EXPECT_EQ(r.codigo, QString::fromLatin1(c.codigo));
        }
    }
}

TEST(CodigoCupom, SlotNumericoSchalter)
{
    EntradaCodigoCupom e = produto("", ab(60, 12));
    // Lower case on purpose: the model name must match whatever its casing.
    e.modelo = QStringLiteral("schalter2");
    EXPECT_EQ(CodigoTributacaoCupom(e, tabelas()).slot, 1);
    e.substTribProduto = QStringLiteral("S");
    // Substitution has its own number, past the ten rate slots 0 to 9.
    EXPECT_EQ(CodigoTributacaoCupom(e, tabelas()).slot, 12);
}
