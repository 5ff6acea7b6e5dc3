// Model 56: one page of 68 x 136 in text mode, printed at once. No item
// code, no IPI columns; the item value is its ICMS bases. The number's
// second copy at (4, 131) runs one column past the form, where the engine
// drops its last digit, as the form was laid out.
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"

namespace krav {

namespace m56 {
namespace {

// Places a document on a short single-page form through callbacks that the layout engine runs in
// turn: header, item rows, closing lines, then totals. Header and totals use fixed coordinates,
// while the closing lines advance from the row where the items ended. Amounts are written without
// thousands separators throughout. The configuration is assembled field by field, including the
// printer codes that open the page, and the footer ends with the code that restores the line
// spacing.
QString f12(Moeda v) { return Format(QStringLiteral("%12.2f"), {v}); }

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {3, 77}, 15);
    const QString numero = Format(QStringLiteral("%7.7d"), {e.chave.numNota});
    f.escreve(3, 113, numero);
    f.escreve(4, 131, numero);
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(8, 1, t.descNatOp);
    f.escreve(8, 45, t.codNatOpe);
    GeometriaDestinatario d;
    d.nome = {11, 1};
    d.cgc = {11, 85};
    d.data = {11, 118};
    d.endereco = {13, 1};
    d.bairro = {13, 65};
    d.cep = {13, 97};
    d.cidade = {15, 1};
    d.fone = {15, 55};
    d.estado = {15, 80};
    d.inscEst = {15, 90};
    EscreveDestinatario(f, d);
    // The exit date is the document's date.
    f.escreve(13, 118, DateToStr(e.chave.dtEntrada));
    EscreveParcelas(f, {18, 9, {7, 47, 87}, 11, 25, QStringLiteral("%11.2f"), false});
}

/// The item's value is its ICMS bases.
LinhaItem linhaItem()
{
    LinhaItem l;
    // Each entry names its own print column, so the list need not follow the paper: Unidade at 72
    // comes before SitTribut at 67.
    l.colunas = {{CampoItem::Descricao, 15},
                 {CampoItem::Classe, 61, QStringLiteral("%2.2d")},
                 {CampoItem::Unidade, 72},
                 {CampoItem::SitTribut, 67},
                 {CampoItem::Quantidade, 78, QStringLiteral("%5.2f")},
                 {CampoItem::Unitario, 88, QStringLiteral("%10.2f")},
                 {CampoItem::Total, 102, QStringLiteral("%12.2f")},
                 {CampoItem::AliqIcms, 120, QStringLiteral("%2.2f")}};
    // Replaces the default rule for the Total column, which then agrees with the products box in
    // rodape, itself the sum of the document's three bases.
    l.total = RegraTotalItem::Bases;
    return l;
}

void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // The two formats are passed so that these rows have no thousands separators either, as in
    // f12.
    EscreveBonificacao(f, {{20, 32, 44, 46, 52, 54, 70}, QStringLiteral("%12.2f"), QStringLiteral("%2.2f")});
    // The discount is the document's own field, not a difference between items and bases. Zero
    // prints no line.
    if (e.vlrDescon != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 20, QStringLiteral("DESCONTO ESPECIAL"));
        f.escreve(f.linha, 102, f12(e.vlrDescon));
    }
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 6, o);
    }
    EscreveLocalEntregaCidade(f, 6, 24);
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(44, 1, f12(e.btIcms));
    f.escreve(44, 28, f12(e.vlrIcms));
    f.escreve(44, 120, f12(e.btIcms + e.biIcms + e.boIcms));
    f.escreve(46, 1, f12(e.freteNo));
    f.escreve(46, 82, f12(e.vlrIpi));
    f.escreve(46, 120, f12(e.vlrNota));
    EscreveTransportadora(f, {{49, 1}, {49, 75}, {49, 82}, {49, 95}, {49, 104}, {51, 1}, {51, 60}, {51, 95}, {51, 104}});
    // The form's volumes are always one package.
    for (const auto& [c, t] : std::vector<std::pair<int, QString>>{{1, QStringLiteral("01")}, {15, QStringLiteral("PACOTE")},
                                                                   {35, e.marca}, {60, e.numerVolu}, {90, e.pesoBrut},
                                                                   {115, e.pesoLiqui}})
        f.escreve(53, c, t);
    EscreveLegenda(f, 56, {{{6, 18, 30, 42, 54}, {66, 78, 90, 102, 114}}});
    // Starts from a fixed row instead of the legend's result: the legend begins on row 56 and has
    // two rows, so 57 is taken as its last. More legend rows would mean raising this.
    int r = 57;
    if (e.natureza && e.natureza->carCodigo) {
        const auto it = e.carimbos.find(e.natureza->carCodigo);
        if (it != e.carimbos.end())
            for (const QString& t : {it->second.desc1, it->second.desc2, it->second.desc3}) {
                // Cut first and trimmed afterwards, so leading blanks count towards the 50
                // characters. A blank part takes no row.
                const QString pedaco = t.left(50).trimmed();
                if (!pedaco.isEmpty())
                    f.escreve(++r, 6, pedaco);
            }
    }
    // Both lines are written even when empty, so they use two rows regardless. With no stamp they
    // fall on rows 58 and 59 and the control code on 60; with three stamp parts the code lands on
    // 63, still within the form's 68 rows.
    f.escreve(++r, 6, f.dialogos.complementares.value(0));
    f.escreve(++r, 6, f.dialogos.complementares.value(1));
    // ESC 2 restores the 1/6 inch line spacing that the opening code changed, so it must stay the
    // last write. The split literal keeps the digit out of the hexadecimal escape.
    f.escreve(++r, 1, QStringLiteral("\x1B" "2"));
}

} // namespace
} // namespace m56

const ConfigLeiauteNota& configModelo56()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c;
        c.rotina = QStringLiteral("ImprimeNotaModelo56");
        c.linhas = 68;
        c.colunas = 136;
        c.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::TipoImpressao, PassoPreImpressao::ModoTexto};
        // On ESC/P printers ESC 0 selects 1/8 inch line spacing and 0x0F condensed type, which
        // suits a line of 136 columns. The first code fills columns 1 and 2, so the second starts
        // at 3.
        c.controles = {{{1, 1}, QStringLiteral("\x1B" "0")}, {{1, 3}, QStringLiteral("\x0F")}};
        c.primeiraLinhaItens = 24;
        c.fechamento = FechamentoNota::Direto;
        c.cabecalho = m56::cabecalho;
        c.linhaItem = m56::linhaItem();
        c.depoisDosItens = m56::depoisDosItens;
        c.rodape = m56::rodape;
        return c;
    }();
    return c;
}

} // namespace krav
