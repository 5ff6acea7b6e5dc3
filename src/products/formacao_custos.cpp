/*
 * Gathers the figures behind a printed price formation into one CustosFormacao. It reads the price
 * row, product, formula and sheet, adds up the component costs, and derives loss, index, sale and
 * material values from them. The component sum has to be complete before those derivations, which
 * all start from `custo`. The kind of print decides whether services are split off, whether a
 * price per litre counts and which installations may fall back on the last cost.
 */
#include "products/formacao_custos.h"

#include "core/arredondamento.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "products/instalacoes_precos.h"

namespace krav {

CustosFormacao LeCustosFormacao(Banco& b, int inst, const ChavePreco& k, ImpressaoFormacao impressao)
{
    const bool texto = impressao == ImpressaoFormacao::Texto;
    CustosFormacao c;
    // A missing price row is replaced by an empty one, so the caller still gets a result.
    c.linha = LePrecoCliente(b, k).value_or(LinhaPrecoCliente{});
    c.produto = LeProdutoPreco(b, k.filial, k.codReduz);
    c.formula = LeFormula(b, k.filial, k.formula);
    c.ficha = LeFicha(b, k.filial, k.codReduz);
    c.familiaFicha = instalacoes::PrecoFamiliaFichaImpressao.contains(inst);
    c.familiaFormula = instalacoes::PrecoFamiliaFormula.contains(inst);
    const bool separaServicos = texto && instalacoes::PrecoServicosNivel90.contains(inst);

    // The items of the sheet or of the formula with their components, by one read.
    auto leItens = [&](const QString& sql, const QVariantList& valores, bool porParte) {
        ConsultaLinhas(b, sql, valores, [&](const LinhaConsulta& r) {
            ItemCustoFormacao i{int(r.inteiro(0)), r.texto(1), r.texto(2), r.texto(3), r.texto(4), r.moeda(5), r.moeda(6), {}};
            // Formula quantities are for the whole batch: 50 out of a total of 200 is 0.25, which
            // at a last cost of 8 adds 2.00. A zero total gives zero instead of a division.
            // `porParte` may be true only when the formula exists, as it is read here unchecked.
            if (porParte)
                i.quantidade = c.formula->qtdTotal == Moeda() ? Moeda() : i.quantidade / c.formula->qtdTotal;
            i.custo = i.ultimoCusto * i.quantidade;
            // Items split off here stay out of `custo`, and so out of loss, index and material
            // too.
            if (separaServicos && i.nivel1 == QLatin1String("90"))
                c.servicos += i.custo;
            else
                c.custo += i.custo;
            c.itens.push_back(i);
        });
    };
    // Installation 172 knows its components by the supplier's reference.
    const QString componente = QStringLiteral("SELECT I.Componente, E.NOME1, %4, E.UNID_PAD, E.Nivel1, E.ULTIMOCUST, "
                                              "I.Quantidade FROM %1 I LEFT JOIN Estproma E ON E.Filial = I.Filial AND "
                                              "E.Cod_Reduz = I.Componente WHERE %2 ORDER BY %3")
                                   .replace(QStringLiteral("%4"), inst == 172 ? QStringLiteral("E.RefFornec") : QStringLiteral("E.REFERENCIA"));
    const QList<int>& ultimoCusto = texto ? instalacoes::PrecoFichaOuUltimoCusto : instalacoes::PrecoTotaisFichaOuUltimoCusto;
    // The sheet comes first, then the formula. The product's last cost serves only when neither
    // branch applies and the product has no sheet.
    if (c.familiaFicha && c.ficha) {
        b.garanteTabela(QStringLiteral("Fichatit"));
        leItens(componente.arg(QStringLiteral("Fichatit"), QStringLiteral("I.Filial = ? AND I.Cod_Reduz = ? AND I.COMPLFICHA = ?"),
                               QStringLiteral("I.Sequencia")),
                {k.filial, k.codReduz, c.ficha->complFicha}, false);
    } else if (c.familiaFormula && c.formula) {
        leItens(componente.arg(QStringLiteral("Formulai"), QStringLiteral("I.Filial = ? AND I.Formula = ?"), QStringLiteral("I.OrdComp")),
                {k.filial, k.formula}, true);
    } else if (!c.ficha && ultimoCusto.contains(inst)) {
        c.custo = c.produto.ultimoCusto;
    }
    const auto& lista = c.produto.lista;
    // Percentages of the component cost, rounded to four decimals: 3 percent of 50 is 1.5. Zero or
    // negative percentages count as none.
    c.perda = lista[9] > Moeda() ? ArredondaAbnt(4, lista[9] / 100 * c.custo) : Moeda();
    c.indice = lista[10] > Moeda() ? ArredondaAbnt(4, lista[10] / 100 * c.custo) : Moeda();

    // The suggestion as the save stored it.
    const auto& ficha = c.ficha;
    const QString sqlSugerido = c.familiaFicha && ficha
                                    ? QStringLiteral("SELECT PrecoSugerido, PercDifPreco FROM Fichatec WHERE Filial = ? AND Cod_Reduz = ? AND COMPLFICHA = ?")
                                : c.familiaFicha ? QStringLiteral("SELECT PER_COMIS9, PER_COMIS10 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?")
                                                 : QStringLiteral("SELECT PrecoSugerido, PercDifPreco FROM Formula WHERE Filial = ? AND Formula = ?");
    // The key repeats the conditions that chose the statement; both must change together, or the
    // values no longer match the placeholders.
    const QVariantList chaveSugerido = c.familiaFicha && ficha ? QVariantList{k.filial, k.codReduz, ficha->complFicha}
                                       : c.familiaFicha        ? QVariantList{k.filial, k.codReduz}
                                                               : QVariantList{k.filial, k.formula};
    ConsultaLinhas(b, sqlSugerido, chaveSugerido, [&](const LinhaConsulta& r) {
        c.sugerido = r.moeda(0);
        c.diferenca = r.moeda(1);
    });
    // Here the stored suggestion is divided by lista[6]: 12 over 0.8 becomes 15. If either is not
    // positive the result is zero.
    if (instalacoes::PrecoSugeridoPorLista6.contains(inst))
        c.sugerido = c.sugerido > Moeda() && lista[6] > Moeda() ? c.sugerido / lista[6] : Moeda();

    c.porLitro = texto && instalacoes::PrecoPorLitro.contains(inst)
                 && c.linha.unidPreco.compare(QLatin1String("LT"), Qt::CaseInsensitive) == 0;
    c.densidade = c.formula ? c.formula->densidade : Moeda();
    // Installation 172 works per plate: with 50 pieces, a price of 2.00 becomes 100 and a cost of
    // 1.20 becomes 60. Elsewhere the factor is 1.
    const Moeda pecas = inst == 172 && ficha ? ficha->pecasPorPlaca : Moeda::deInteiro(1);
    c.venda = c.linha.preco.value_or(Moeda()) * pecas;
    // Per litre the density takes the place of the pieces. Without a formula the density is zero,
    // and so is the material.
    c.material = c.porLitro ? c.custo * c.densidade : c.custo * pecas;
    return c;
}

} // namespace krav
