/*
 * Computes the percentages and amounts of the price-formation reports from one price row, without
 * reading the database. Most shares are a percent applied to the sale price, while material and
 * services go the other way, from amount to percent.
 */
#include "products/formacao_impressa.h"

#include "products/precos_cliente.h"

namespace krav {

namespace {

const Moeda Cem = Moeda::deInteiro(100);

ValorPercentual sobre(Moeda venda, Moeda percentual) { return {venda * percentual / 100, percentual}; }

} // namespace

CascataMargem CalculaCascata(const LinhaPrecoCliente& l, Moeda venda, Moeda materiaPrima, Moeda servicos, bool formaCusto)
{
    CascataMargem c;
    c.materiaPrima = {materiaPrima, formaCusto ? Participacao(materiaPrima, venda) : Moeda()};
    c.servicos = {servicos, Participacao(servicos, venda)};
    c.icms = sobre(venda, l.icms);
    c.federais = sobre(venda, l.mp135);
    c.comissao = sobre(venda, l.perComis1);
    c.lucro = sobre(venda, l.margem);
    // What is left of 100 %: material 40, services 0, ICMS 18, federal 3.65, commission 2 and
    // profit 20 leave 16.35.
    c.margem = sobre(venda, Cem - c.materiaPrima.percentual - c.servicos.percentual - l.icms - l.mp135 - l.perComis1 - l.margem);
    return c;
}

LinhaDetalhada CalculaLinhaDetalhada(const LinhaPrecoCliente& l, Moeda ultimoCusto, bool custoLiquido, Moeda baseIcms)
{
    const Moeda venda = l.preco.value_or(Moeda());
    LinhaDetalhada d;
    d.venda = {venda, Cem};
    // Moeda units are ten-thousandths, so this multiplies by 0.9075: 100.00 becomes 90.75.
    const Moeda material = custoLiquido ? ultimoCusto * Moeda::deUnidades(9075) : ultimoCusto;
    d.ultimoCusto = {material, Participacao(material, venda)};
    d.custoFinanceiro = sobre(venda, Moeda::deInteiro(3));
    d.baseIcms = baseIcms;
    // The amount uses the reduced base but the percent stays nominal: price 200, base 50 and rate
    // 18 print 18.00 beside 18 %.
    d.icms = {venda * baseIcms / 100 * l.icms / 100, l.icms};
    d.federais = sobre(venda, l.mp135);
    d.comissao = sobre(venda, l.perComis1);
    const Moeda margem = l.margemContr.value_or(Moeda());
    d.margem = sobre(venda, margem);
    d.custoAdm = sobre(venda, Moeda::deInteiro(25));
    d.lucro = sobre(venda, margem - Moeda::deInteiro(25));
    d.lucroAzul = d.lucro.percentual > Moeda();
    return d;
}

} // namespace krav
