// Expenses spread over the items and the header closed with them.
#include "invoicing/gravacao/despesas_nota.h"
#include "support/moeda_teste.h"

#include <gtest/gtest.h>

using namespace krav;

namespace {

using krav::teste::m;

// Leaves the bi and bo bases at zero unless given, so a case names only the bases it splits over;
// the 18% rate is the same for every item here.
ItemDespesa item(double bt, double bi = 0, double bo = 0)
{
    ItemDespesa i;
    i.btIcms = m(bt);
    i.biIcms = m(bi);
    i.boIcms = m(bo);
    i.aliqIcms = m(18);
    return i;
}

TEST(RateioDespesas, SobrasVaoParaOPrimeiroMaiorItem)
{
    struct Caso {
        const char* nome;
        std::vector<ItemDespesa> itens;
        bool tresBases;
        std::vector<double> frete, btDespesas, boDespesas;
        double totalBt, totalBo;
    };
    // Freight of 10 over three bases of 100 gives 3.33 each, 9.99 in all, and the missing cent
    // makes the first item 3.34. In the tie, the first item holds 200 of the 300 and takes 6.67 of
    // freight, but its bt and bo parts are equal, so both stay at 3.33 and the bases add up to
    // 9.99.
    const Caso casos[] = {
        {"tres iguais: o primeiro leva o centavo", {item(100), item(100), item(100)}, false,
         {3.34, 3.33, 3.33}, {3.30, 3.30, 3.30}, {0, 0, 0}, 0, 0},
        {"tres bases: tipo dominante recebe a sobra", {item(100), item(100), item(100)}, true,
         {3.34, 3.33, 3.33}, {3.34, 3.33, 3.33}, {0, 0, 0}, 10, 0},
        {"tres bases: empate no maior item nao acerta", {item(100, 0, 100), item(100)}, true,
         {6.67, 3.33}, {3.33, 3.33}, {3.33, 0}, 6.66, 3.33},
        {"sem base: o primeiro leva tudo", {item(0), item(0)}, false, {10, 0}, {0, 0}, {0, 0}, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The split writes its shares into the items, so it works on a copy of the constant table.
        std::vector<ItemDespesa> itens = c.itens;
        ParametrosDespesas p;
        p.frete = m(10);
        p.tresBases = c.tresBases;
        const RateioDespesas r = rateiaDespesasNota(itens, p);
        for (size_t k = 0; k < itens.size(); ++k) {
            EXPECT_EQ(itens[k].frete, m(c.frete[k])) << k;
            EXPECT_EQ(itens[k].btDespesas, m(c.btDespesas[k])) << k;
            EXPECT_EQ(itens[k].boDespesas, m(c.boDespesas[k])) << k;
        }
        // However the cents fall, the freight total must come back whole.
        EXPECT_EQ(r.frete, m(10));
        EXPECT_EQ(r.btDespesas, m(c.totalBt));
        EXPECT_EQ(r.boDespesas, m(c.totalBo));
    }
}

TEST(RateioDespesas, IrrfPorUnidadeDeVenda)
{
    // A conversion of 0 counts like 1: three units at 100 with 1.5% give 3 x 1.50 = 4.50. With
    // conversion 2 the quantity 6 is again three selling units, so the tax is the same.
    for (double conversao : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(conversao);
        ItemDespesa i = item(300);
        i.irrf = true;
        i.precoUnit = m(100);
        i.conversao = m(conversao);
        i.quantidade = m(conversao == 2 ? 6 : 3); // 3 selling units
        // The twin differs only in the irrf flag; it must get nothing and add nothing to the
        // total.
        ItemDespesa sem = i;
        sem.irrf = false;
        std::vector<ItemDespesa> itens{i, sem};
        ParametrosDespesas p;
        p.percIrrf = m(1.5);
        const RateioDespesas r = rateiaDespesasNota(itens, p);
        EXPECT_EQ(itens[0].vlrIrrf, m(4.5));
        EXPECT_EQ(itens[1].vlrIrrf, Moeda());
        EXPECT_EQ(r.irrf, m(4.5));
    }
}

TEST(FechamentoDespesas, BasesDoCabecalhoEValorDaNota)
{
    struct Caso {
        const char* nome;
        CabecalhoDespesas c;
        double tributada, outras, icms, valorNota;
    };
    CabecalhoDespesas base;
    base.frete = m(10);
    base.seguro = m(2);
    base.outras = m(3);
    base.percIcms = m(18);
    base.natureza = 5102;
    CabecalhoDespesas simples = base;
    simples.simples = true;
    CabecalhoDespesas metade = base;
    metade.perTribFre = m(50);
    CabecalhoDespesas importacao = base;
    importacao.natureza = 3127;
    // With PerTribFre 0 only insurance and other expenses are taxed: 100 + 2 + 3 = 105, ICMS 18 +
    // 5 x 18% = 18.90, and the freight of 10 goes to the other base. At 50%, 5 of freight joins
    // each side: 110 and 5, ICMS 19.80. The note is 100 + 15 IPI + 15 expenses = 130 in these.
    const Caso casos[] = {
        // The freight outside the taxed base with PerTribFre 0.
        {"PerTribFre 0", base, 105, 10, 18.9, 130},
        {"metade do frete tributada", metade, 110, 5, 19.8, 130},
        {"Simples: tudo em outras", simples, 100, 15, 18.9, 130},
        {"importacao 3127", importacao, 100, 0, 18, 82},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TotaisNota t;
        t.BaseIcmsTributada = m(100);
        t.ValorIcms = m(18);
        t.ValorIpi = m(15);
        // An empty split is passed, so the expected amounts come from the header's expenses alone.
        fechaTotaisDespesas(t, RateioDespesas(), c.c);
        EXPECT_EQ(t.BaseIcmsTributada, m(c.tributada));
        EXPECT_EQ(t.BaseIcmsOutras, m(c.outras));
        EXPECT_EQ(t.ValorIcms, m(c.icms));
        EXPECT_EQ(t.ValorNota, m(c.valorNota));
    }
}

} // namespace
