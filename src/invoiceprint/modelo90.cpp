// Model 90: the processing firm's form, 96 x 136, items on rows 26 to 57
// of as many pages as they need; the returned goods and the processing
// service in sections of their own; the totals on the last page, which is
// previewed (the pages before it are printed by the page header routine).
// The fourth instalment stands at column 139, past the printed columns,
// as the form was laid out: the engine drops it.
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

namespace krav {

namespace m90 {
namespace {

// Right-aligned in twelve places, so amounts written from the same column end on the same one: a
// value at column 120 ends at 131.
QString n12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }
// Zero-filled to seven digits: 123 comes out as 0000123.
QString numero7(int n) { return Format(QStringLiteral("%7.7d"), {n}); }

/// The carrier whose freight is in the goods' price.
constexpr int kTransportadoraFreteIncluido = 25;

// Shared by linhaItem(), which opens the sections, and depoisDosItens(), which closes them. Both
// must see the same geometry, so change it here and not in one caller. Column 105 is also where
// the item totals stand.
GeometriaSecoes secoes()
{
    GeometriaSecoes g{17, 105};
    g.descontoDosItens = false;
    g.descontoNaTroca = true;
    g.colunaRotuloDesconto = 13;
    g.descontoServicos = QStringLiteral("VALOR TOTAL DESCONTO SERVICOS BENEFICIAMENTO:");
    return g;
}

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {5, 88}, 15);
    f.escreve(5, 125, numero7(e.chave.numNota));
    // Without a nature of operation both texts start empty and the header is still written.
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    QString descricao = t.descNatOp.trimmed(), cfop = t.codNatOpe;
    const QString sufixo = sufixoCfopMaoDeObra(e, e.valores.totalMaoDeObra, RegraCfopMaoDeObra::PorEstado);
    // Code and description change together: a suffix on the CFOP goes with the processing text
    // after the description.
    if (!sufixo.isEmpty()) {
        cfop += sufixo;
        descricao += QStringLiteral("/BENEF.EFETUADO");
    }
    // Cut and padded to 35, after the suffix text went in. "/BENEF.EFETUADO" takes 15 of those, so
    // a description over 20 characters pushes the end of it off the field.
    f.escreve(12, 1, Format(QStringLiteral("%-35.35s"), {descricao}));
    f.escreve(12, 46, cfop);
    GeometriaDestinatario d;
    d.nome = {15, 1};
    d.codigo = {15, 70};
    d.cgc = {15, 88};
    d.data = {15, 122};
    d.endereco = {17, 1};
    d.bairro = {17, 70};
    d.cep = {17, 105};
    d.cidade = {19, 1};
    d.fone = {19, 55};
    d.foneComDdd = true;
    d.estado = {19, 80};
    d.inscEst = {19, 88};
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {22, 4, {1, 47, 93, 139}, 17, 30, QStringLiteral("%9.2n"), false});
}

LinhaItem linhaItem()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%5.5d")},
                 {CampoItem::Descricao, 10},
                 {CampoItem::Classe, 69, QStringLiteral("%1.1d")},
                 {CampoItem::SitTribut, 72},
                 {CampoItem::UnidadeItem, 76},
                 {CampoItem::Quantidade, 81, QStringLiteral("%7.2f")},
                 {CampoItem::Unitario, 91, QStringLiteral("%10.4f")},
                 {CampoItem::Total, 105, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsInteira, 122, QStringLiteral("%2.2d")},
                 {CampoItem::IpiTaxaInteira, 128, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 132, QStringLiteral("%5.2f")}};
    // An item's own remarks go on the rows below it.
    l.linhasAbaixo = [](const EntradaImpressaoNota&, const ItemImpressao& i) { return i.observacoes; };
    l.secoes = secoes();
    return l;
}

void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // With labour in the document the sections close themselves and the plain discount line is
    // skipped; without it a discount gets one line, at the same columns 17 and 105.
    if (e.valores.totalMaoDeObra != Moeda()) {
        FechaSecoes(f, secoes());
    } else if (e.vlrDescon != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 17, QStringLiteral("VALOR TOTAL DO DESCONTO:"));
        f.escreve(f.linha, 105, n12(e.vlrDescon));
    }
    GeometriaBonificacao b{{15, 27, 39, 41, 47, 49, 65}, QStringLiteral("%12.2f")};
    b.baseDoDocumento = true;
    EscreveBonificacao(f, b);
    for (const QString& o : e.observacoes) {
        // Advance first, then write: f.linha still holds the last row used.
        f.avanca();
        f.escreve(f.linha, 1, o);
    }
    EscreveLocalEntregaCidade(f, 1, 19);
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    // Labour joins the printed ICMS base when it bears ICMS itself. With btIcms 1000 and labour
    // 200, the base reads 1200 if icmsMaoDeObra is not zero and 1000 if it is; `bases` takes the
    // labour in both cases.
    const bool icmsMaoDeObra = v.icmsMaoDeObra != Moeda();
    const Moeda bases = e.btIcms + e.biIcms + e.boIcms + v.totalMaoDeObra;
    f.escreve(60, 1, n12(e.btIcms + (icmsMaoDeObra ? v.totalMaoDeObra : Moeda())));
    f.escreve(60, 28, n12(e.vlrIcms + v.icmsMaoDeObra));
    // Type 4 has no goods value. The short text starts at 128 so that it ends at column 131, like
    // the twelve-wide amount from 120.
    if (e.chave.tipoNota == 4)
        f.escreve(60, 128, QStringLiteral("0,00"));
    else
        f.escreve(60, 120, n12(bases - e.vlrSeguro));
    f.escreve(62, 1, n12(e.freteNo));
    f.escreve(62, 28, n12(e.vlrSeguro));
    f.escreve(62, 82, n12(e.vlrIpi));
    // The insurance comes off the goods value but not off this total: bases 1000, insurance 20 and
    // IPI 50 give 980 above and 1050 here.
    f.escreve(62, 120, n12(e.chave.tipoNota == 4 ? e.vlrNota : bases + e.vlrIpi));

    GeometriaTransportadora t{{65, 1}, {}, {}, {}, {65, 110}, {67, 1}, {67, 60}, {67, 95}, {67, 104}};
    t.motoristaNoNome = false;
    t.enderecoDestinatario = false;
    EscreveTransportadora(f, t);
    // Written straight from the document, so it appears even when there is no carrier.
    f.escreve(65, 79, e.frtCifFob);
    EscreveVolumes(f, {69, {1, 20, 40, 65, 95, 118}, false});

    // From here r is the last row taken; whoever writes next starts at r + 1 and hands back the
    // new last row. The order of the blocks is therefore their order on paper.
    int r = 71;
    if (e.ipiSuspenso) {
        f.escreve(72, 1, QStringLiteral("SAIDA C/ IPI SUSPENSO CFE. ART. 29 DA LEI 10637/02"));
        f.escreve(73, 1, QStringLiteral("E ART. 17 DA IN 296 DE 06/02/2003."));
        r = 73;
    }
    if (!f.classes.classes().isEmpty())
        r = EscreveLegendaRotulada(f, {r + 1, 2}, {2, 14, 26, 38});
    for (int codigo : f.carimbos)
        r = EscreveCarimboEmPedacos(f, r, codigo, 50, 5, 1);
    bool semIpi = false;
    // One item with zero IPI is enough to bring in the nature's stamp below.
    for (const ItemImpressao& i : e.itens)
        semIpi = semIpi || i.vlrIpi == Moeda();
    if (semIpi && e.natureza && e.natureza->carCodigo)
        r = EscreveCarimboEmPedacos(f, r, e.natureza->carCodigo, 50, 5, 1);
    for (const QString& o : e.observacoesComplementares) {
        // Row 85 is the last for free text: with r at 84 one more line fits, with r at 85 the loop
        // ends and the remaining ones are dropped.
        if (r + 1 >= 86)
            break;
        f.escreve(++r, 1, o);
    }
    if (e.transportadora && e.transportadora->codigo == kTransportadoraFreteIncluido && r + 1 < 86)
        f.escreve(++r, 2, QStringLiteral("FRETE INCLUIDO NO PRECO DAS MERCADORIAS."));
    // Same place as numeroContinuacao in the configuration; move both together.
    f.escreve(92, 125, numero7(e.chave.numNota));
    f.escreve(96, 1, QStringLiteral("."));
}

} // namespace
} // namespace m90

const ConfigLeiauteNota& configModelo90()
{
    // Built at the first call and kept for the life of the program, so the reference handed out
    // stays valid.
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo90", 96, 136, 26);
        c.ultimaLinhaItens = 57;
        c.cabecalho = m90::cabecalho;
        // The rows on which rodape() writes the totals; they must follow if those rows move.
        c.linhasEstrelas = {60, 62};
        c.numeroContinuacao = {92, 125};
        // A complementary document has its page at once, its first line on 27.
        c.linhaComplementar = 26;
        c.linhaItem = m90::linhaItem();
        c.depoisDosItens = m90::depoisDosItens;
        c.rodape = m90::rodape;
        return c;
    }();
    return c;
}

} // namespace krav
