// Model 62: one page of 96 x 136, previewed; the product's reference as
// its code, the item's own CFOP, the substitution totals, the Simples
// regime's texts and the seller.
#include "core/arredondamento.h"
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"

namespace krav {

namespace m62 {
namespace {

// Supplies the callbacks that place a document on a tall single-page form, run by the layout
// engine as header, item rows, closing lines and footer. The closing lines depend on the sum of
// items kept by the sheet. In the footer, the boxes sit at fixed rows, while the texts under the
// legend share a row counter and move up when an optional block is absent. Page size, first item
// row and the other defaults come from the common text-form configuration.
QString n(const char* formato, Moeda v) { return Format(QString::fromLatin1(formato), {v}); }

/// "Clas" columns of the legend: five a row, two rows.
const GeometriaLegenda kLegenda{{{1, 14, 27, 40, 53}, {1, 14, 27, 40, 53}}};

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(3, 128, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    EscreveMarca(f, {6, 85}, 17);
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(11, 1, t.descNatOp);
    f.escreve(11, 45, t.codNatOpe);
    GeometriaDestinatario d;
    d.nome = {14, 1};
    d.codigo = {14, 70};
    d.cgc = {14, 90};
    d.data = {14, 125};
    d.endereco = {16, 1};
    d.bairro = {16, 70};
    d.cep = {16, 105};
    d.cidade = {18, 1};
    d.fone = {18, 55};
    d.estado = {18, 80};
    d.inscEst = {18, 90};
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {21, 6, {1, 48, 95}, 15, 30, QStringLiteral("%10.2n"), true});
}

/// The product's reference as its code, the item's own CFOP.
LinhaItem linhaItem()
{
    LinhaItem l;
    // The list order is not the print order: each entry carries its own column, so Descricao at 12
    // can follow Unidade at 67. Check the neighbouring columns when widening a format.
    l.colunas = {{CampoItem::Referencia, 1},
                 {CampoItem::Classe, 56, QStringLiteral("%2.2d")},
                 {CampoItem::Unidade, 67},
                 {CampoItem::Descricao, 12, {}, 35},
                 {CampoItem::NaturezaItem, 49},
                 {CampoItem::SitTribut, 62},
                 {CampoItem::QuantidadeInteira, 72, QStringLiteral("%4d")},
                 {CampoItem::Unitario, 82, QStringLiteral("%10.4f")},
                 {CampoItem::Total, 100, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsInteira, 118, QStringLiteral("%2.2d")},
                 {CampoItem::IpiArredondada, 124, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 131, QStringLiteral("%5.2n")}};
    return l;
}

void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveBonificacao(f, {{15, 27, 39, 41, 47, 49, 65}});
    // What the items add up to beyond the three bases: 250.00 against 240.00 prints 10.00. The
    // item rows must already have been counted in f.somaItens. The line appears for a difference
    // of either sign and for every document type.
    const Moeda desconto = f.somaItens - (e.btIcms + e.biIcms + e.boIcms);
    if (desconto != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 15, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 97, n("%12.2n", desconto));
    }
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 1, o);
    }
    EscreveLocalEntrega(f, 1, 19, false);
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // Formatted once for the two boxes of row 66 that this form prints as zero whatever the
    // document holds.
    const QString zero = n("%12.2n", Moeda());
    f.escreve(64, 1, n("%12.2n", e.btIcms));
    // A Simples branch masks only the ICMS value; the base beside it is still printed. The mask is
    // 12 characters, the same width as the amount it replaces.
    f.escreve(64, 28, e.filial.simples ? QStringLiteral("XXXXXXXXXXXX") : n("%12.2n", e.vlrIcms));
    f.escreve(64, 55, n("%12.2n", e.btSubstit));
    f.escreve(64, 82, n("%12.2n", e.vlrIcmSub));
    f.escreve(64, 120, n("%12.2n", e.btIcms + e.biIcms + e.boIcms));
    f.escreve(66, 1, n("%12.2n", e.freteNo));
    f.escreve(66, 28, zero);
    f.escreve(66, 55, zero);
    f.escreve(66, 82, n("%12.2n", e.vlrIpi));
    f.escreve(66, 120, n("%12.2n", e.vlrNota));
    EscreveTransportadora(f, {{69, 1}, {69, 75}, {69, 82}, {69, 95}, {69, 104}, {71, 1}, {71, 60}, {71, 95}, {71, 104}});
    EscreveVolumes(f, {73, {1, 20, 40, 65, 95, 118}, false});
    // r is the last row the legend used, and each block below steps it before writing. Without the
    // Simples texts the seller moves up two rows.
    int r = EscreveLegenda(f, 77, kLegenda);
    if (e.filial.simples) {
        f.escreve(++r, 1, QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL"));
        f.escreve(++r, 1, QStringLiteral("NAO GERA DIREITO A CREDITO FISCAL DE ICMS, IPI E ISS"));
    }
    // The row is taken only when a seller's name is present. Label, code and name share it at
    // columns 1, 10 and 20, which leaves the code ten columns.
    if (e.vendedor1) {
        ++r;
        f.escreve(r, 1, QStringLiteral("VENDEDOR:"));
        f.escreve(r, 10, QString::number(e.codVend1));
        f.escreve(r, 20, *e.vendedor1);
    }
    // Comes after the optional blocks because it starts from the row they left in r; called
    // earlier, its lines would share rows with them.
    EscreveLinhasComplementares(f, r, 85, 10);
    f.escreve(91, 125, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    // Written below the last printed row, since ESC 2 changes the line spacing to 1/6 inch on
    // ESC/P printers from that point on. The literal is split so that the 2 is not read as part of
    // the hexadecimal escape.
    f.escreve(92, 1, QStringLiteral("\x1B" "2"));
}

} // namespace
} // namespace m62

// Overrides only the callbacks and the item columns. Steps, control codes and the closing mode
// stay as ConfigFormularioTexto sets them, so a change there reaches this form too.
const ConfigLeiauteNota& configModelo62()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo62", 96, 136, 27);
        c.cabecalho = m62::cabecalho;
        c.linhaItem = m62::linhaItem();
        c.depoisDosItens = m62::depoisDosItens;
        c.rodape = m62::rodape;
        return c;
    }();
    return c;
}

} // namespace krav
