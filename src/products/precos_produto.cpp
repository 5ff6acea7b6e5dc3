/*
 * Computes a product's sale prices and the prices of the purchase grid. Each sale-price rule
 * changes a PrecosProduto in place and returns the numbers of the lists it wrote, which are what
 * gravaListas and PrecosClientePendentes take. fatModNf picks the formula by membership in the
 * sets of instalacoes; apart from ListasDerivadas, a rule leaves the prices alone for an
 * installation outside its sets. Client prices wait in PrecosClientePendentes until grava sends
 * them to PRECOCLI.
 */
#include "products/precos_produto.h"

#include "core/arredondamento.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/dataset.h"
#include "products/custo_medio.h"
#include "products/instalacoes_produtos.h"

namespace krav {

namespace {

const Moeda Cem = Moeda::deInteiro(100);
const Moeda Um = Moeda::deInteiro(1);

/// `base` plus `percentual` percent of it, each step to four decimals.
Moeda maisPercentual(Moeda base, Moeda percentual) { return base + percentual * base / Cem; }

// Adds the numbers missing from `a`, so a list written by two rules is reported once: {2, 6}
// joined with {6} stays {2, 6}.
void junta(ListasAlteradas& a, const ListasAlteradas& b)
{
    for (int n : b)
        if (!a.contains(n))
            a << n;
}

} // namespace

PrecosProduto PrecosProduto::doRegistro(Table& produto)
{
    PrecosProduto p;
    for (int n = 1; n <= 10; ++n)
        p.lista[size_t(n)] = leMoeda(produto[QStringLiteral("LISTA%1").arg(n)]);
    p.ultimoCusto = leMoeda(produto[QStringLiteral("ULTIMOCUST")]);
    p.custoIntermediario = leMoeda(produto[QStringLiteral("CustoIntermediario")]);
    p.ct = leMoeda(produto[QStringLiteral("CT")]);
    p.densidade = leMoeda(produto[QStringLiteral("Densidade")]);
    return p;
}

void PrecosProduto::gravaListas(Table& produto, const QList<int>& listas) const
{
    for (int n : listas)
        gravaMoeda(produto[QStringLiteral("LISTA%1").arg(n)], lista[size_t(n)]);
}

ListasAlteradas ListasDerivadas(PrecosProduto& p, const std::array<Moeda, 7>& percentual, int fatModNf)
{
    ListasAlteradas feitas;
    for (int n = 2; n <= 6; ++n) {
        if (percentual[size_t(n)] == Moeda())
            continue;
        Moeda v = ArredondaAbnt(4, maisPercentual(p.lista[1], percentual[size_t(n)]));
        // With LISTA1 at 33.33 and 5 percent the value is 34.9965; installations in this set store
        // 34.99.
        if (instalacoes::ListasDerivadasCortadas.contains(fatModNf))
            v = v.trunca(2);
        p.lista[size_t(n)] = v;
        feitas << n;
    }
    // Runs last because it may replace the list 6 written by the loop; the margin then wins over
    // the percentage.
    junta(feitas, RegraPrecoVenda(p, fatModNf));
    return feitas;
}

ListasAlteradas RegraPrecoVenda(PrecosProduto& p, int fatModNf)
{
    if (instalacoes::MargemSobreCustoIntermediario.contains(fatModNf)) {
        p.lista[6] = MargemSobreCusto(p.custoIntermediario, p.lista[1]);
        return {6};
    }
    if (!instalacoes::MargemSobreUltimoCusto.contains(fatModNf))
        return {};
    p.lista[6] = MargemSobreCusto(p.ultimoCusto, p.lista[1]);
    if (instalacoes::PrecoMarkupEmCentavos.contains(fatModNf))
        p.lista[6] = ArredondaAbnt(2, p.lista[6]).trunca(2);
    return {6};
}

ListasAlteradas RegraMarkup(PrecosProduto& p, int fatModNf)
{
    if (instalacoes::MarkupSobreUltimoCusto.contains(fatModNf)) {
        p.lista[1] = maisPercentual(p.ultimoCusto, p.lista[6]);
        if (instalacoes::PrecoMarkupEmCentavos.contains(fatModNf))
            p.lista[1] = ArredondaAbnt(2, p.lista[1]).trunca(2);
        return {1};
    }
    if (!instalacoes::MarkupSemQueda.contains(fatModNf))
        return {};
    // The markup never lowers the price already there.
    const Moeda anterior = p.lista[1];
    // With cost 80 and markup 25 the price is 1.25 x 80 = 100. An earlier price of 110 would be
    // kept, and the lists below would follow 110.
    p.lista[1] = (Um + p.lista[6] / Cem) * p.ultimoCusto;
    if (p.lista[1] < anterior)
        p.lista[1] = anterior;
    // A list 1 of 100 gives 95, 125 and 118.75. Rounding waits for the loop below, so list 4 is
    // taken from list 3 before that is rounded.
    p.lista[2] = p.lista[1] * Moeda::deUnidades(9500);
    p.lista[3] = p.lista[1] * Moeda::deUnidades(12500);
    p.lista[4] = p.lista[3] * Moeda::deUnidades(9500);
    for (int n = 1; n <= 4; ++n)
        p.lista[size_t(n)] = ArredondaAbnt(2, p.lista[size_t(n)]);
    return {1, 2, 3, 4};
}

ListasAlteradas RegraMarkup2(PrecosProduto& p, int fatModNf)
{
    if (!instalacoes::SegundoParMarkup.contains(fatModNf))
        return {};
    p.lista[2] = maisPercentual(p.ultimoCusto, p.lista[7]);
    return {2};
}

ListasAlteradas RegraPrecoVenda2(PrecosProduto& p, int fatModNf)
{
    if (!instalacoes::SegundoParMarkup.contains(fatModNf))
        return {};
    p.lista[7] = MargemSobreCusto(p.ultimoCusto, p.lista[2]);
    return {7};
}

ListasAlteradas RegraUltimoCusto(PrecosProduto& p, int fatModNf)
{
    // The order matters: RegraMarkup may write list 2, and RegraMarkup2 then overwrites it for an
    // installation in both sets.
    ListasAlteradas feitas = RegraMarkup(p, fatModNf);
    junta(feitas, RegraMarkup2(p, fatModNf));
    return feitas;
}

ListasAlteradas RegraPrecoPorQuilo(PrecosProduto& p, int fatModNf)
{
    // A zero factor leaves list 2 as it is instead of setting it to zero.
    if (!instalacoes::PrecoPorQuilo.contains(fatModNf) || p.densidade == Moeda())
        return {};
    p.lista[2] = ArredondaAbnt(2, p.ct * p.densidade);
    return {2};
}

// ---- client price rows ----------------------------------------------------------

void PrecosClientePendentes::registra(int lista, Moeda valor, int fatModNf)
{
    // A second value for the same list replaces the first. Lists 7 to 10 are dropped here, so the
    // overload below can pass on whatever a rule wrote.
    if (instalacoes::PrecosClienteSeguemListas.contains(fatModNf) && lista >= 1 && lista <= 6)
        valores_[lista] = valor;
}

void PrecosClientePendentes::registra(const PrecosProduto& p, const ListasAlteradas& listas, int fatModNf)
{
    for (int n : listas)
        registra(n, p.lista[size_t(n)], fatModNf);
}

void PrecosClientePendentes::grava(Banco& b, int filial, int codReduz)
{
    for (auto it = valores_.cbegin(); it != valores_.cend(); ++it)
        AtualizaPrecoClienteLista(b, filial, codReduz, it.key(), it.value());
    // Cleared after the last UPDATE, so an exception midway keeps the values remembered. No
    // transaction is opened here; grouping the updates is up to the caller.
    valores_.clear();
}

void AtualizaPrecoClienteLista(Banco& b, int filial, int codReduz, int lista, Moeda preco)
{
    b.garanteTabela(QStringLiteral("Precocli"));
    b.executa(QStringLiteral("UPDATE PRECOCLI SET PRECO = ? WHERE FILIAL = ? AND COD_REDUZ = ? AND LISTA = ?"),
              {preco.paraDouble(), filial, codReduz, QString::number(lista)});
}

// ---- the purchase-price grid ----------------------------------------------------

void RecalculaPrecoCompra(LinhaPrecoCompra& l, const std::array<Moeda, 8>& margens)
{
    // The order of steps shapes the result, as each percentage applies to the running value. Price
    // 100 less 10 percent and less 5 is 85; 10 percent more makes 93.50, adding 1.50 makes 95, and
    // a final 10 percent makes 104.50.
    Moeda liq = l.precoCompra - l.descPer * l.precoCompra / Cem;
    liq = liq - l.descVlr;
    liq = maisPercentual(liq, l.acrePer);
    liq = maisPercentual(liq, l.acrePer2);
    liq = liq + l.acreVlr1;
    liq = liq + l.acreVlr2;
    liq = maisPercentual(liq, l.acrePer3);
    l.precoCompraLiq = liq;
    // A net price of 104.50 with margin 0.8 gives 130.625, cut to 130.62. The zero test avoids a
    // division by zero.
    for (size_t k = 1; k <= 7; ++k)
        l.margem[k] = margens[k] == Moeda() ? Moeda() : (liq / margens[k]).trunca(2);
}

void AtualizaColunaMargem(Banco& b, int k, Moeda margem, int fatModNf)
{
    const bool multiplica = instalacoes::MargemGrupoMultiplica.contains(fatModNf);
    if (!multiplica && !instalacoes::MargemGrupoDivide.contains(fatModNf))
        return;
    b.garanteTabela(QStringLiteral("Precos"));
    // The column name goes into the SQL text because a bound parameter can stand for a value but
    // not for a name; `k` must be 1 to 7.
    const QString coluna = b.nomeSql(QStringLiteral("Margem%1").arg(k));
    // One row of margins serves every product and branch, so the column is
    // recomputed for all of them.
    if (multiplica) {
        // In this branch the margin is a percentage, so 30 multiplies the net price by 1.3; in the
        // last branch it is the divisor itself.
        b.executa(QStringLiteral("UPDATE PRECOS SET %1 = PRECOCOMPRALIQ * ?").arg(coluna),
                  {(Um + margem / Cem).paraDouble()});
    } else if (margem == Moeda()) {
        b.executa(QStringLiteral("UPDATE PRECOS SET %1 = 0").arg(coluna));
    } else {
        b.executa(QStringLiteral("UPDATE PRECOS SET %1 = PRECOCOMPRALIQ / ?").arg(coluna), {margem.paraDouble()});
    }
}

} // namespace krav
