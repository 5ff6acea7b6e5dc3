// Model 71: one page of 88 x 132 in text mode with no set-up dialog,
// printed at once; four complementary lines of 40 characters. The first
// complementary line shares row 56 with the legend's second row, as the
// form was laid out.
#include "core/arredondamento.h"
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"

namespace krav {

namespace m71 {
namespace {

QString n12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // An exit document hands over one X as the mark and any other document two.
    EscreveMarca(f, {7, 72}, 18, e.saida() ? QStringLiteral("X") : QStringLiteral("XX"));
    // Zero-padded to seven digits, 123 giving 0000123, and written twice because the row has two
    // number boxes.
    const QString numero = Format(QStringLiteral("%7.7d"), {e.chave.numNota});
    f.escreve(7, 105, numero);
    f.escreve(7, 127, numero);
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(12, 1, t.descNatOp);
    f.escreve(12, 43, t.codNatOpe);
    GeometriaDestinatario d;
    d.nome = {15, 1};
    d.cgc = {15, 75};
    d.data = {15, 105};
    d.endereco = {17, 1};
    d.enderecoComNumero = false;
    d.bairro = {17, 60};
    d.cep = {17, 86};
    d.cidade = {19, 1};
    d.fone = {19, 45};
    d.estado = {19, 67};
    d.inscEst = {19, 75};
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {22, 9, {1, 41, 81}, 12, 25, QStringLiteral("%9.2f"), false});
}

// Writes one item on the row already set in f.linha and leaves that row as it is. It prints the
// quantity passed in, not i.quantidade. It adds nothing to f.somaItens; this layout sets no
// depoisDosItens hook that would read it.
void item(FolhaNota& f, const ItemImpressao& i, double quantidade)
{
    const int l = f.linha;
    f.escreve(l, 10, i.descrProd);
    f.escreve(l, 63, i.sitTribut);
    // Fiscal class and unit come from the product record, so an item without one leaves both
    // columns blank.
    if (i.produto) {
        f.escreve(l, 68, Format(QStringLiteral("%2.2d"), {f.classes.posicao(i.produto->clasFisc)}));
        f.escreve(l, 71, i.produto->unidPad);
    }
    f.escreve(l, 75, Format(QStringLiteral("%6.2f"), {quantidade}));
    f.escreve(l, 83, Format(QStringLiteral("%10.2f"), {i.precoUnit}));
    f.escreve(l, 95, Format(QStringLiteral("%11.2n"), {i.bases()}));
    f.escreve(l, 108, Format(QStringLiteral("%2.2d"), {Round(i.aliqIcms)}));
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(42, 1, n12(e.btIcms));
    f.escreve(42, 25, n12(e.vlrIcms));
    f.escreve(42, 100, n12(e.valores.totalProdutos));
    // Unlike the other models' goods box, this one prints the three bases with freight still
    // inside.
    f.escreve(44, 100, n12(e.btIcms + e.biIcms + e.boIcms));
    EscreveTransportadora(f, {{47, 1}, {47, 69}, {47, 75}, {47, 87}, {47, 100}, {49, 1}, {49, 55}, {49, 87}, {49, 100}});
    EscreveVolumes(f, {51, {1, 25, 45, 65, 85, 105}, false});
    EscreveLegenda(f, 55, {{{1, 14, 27, 40}, {1, 14, 27, 40, 53, 66}}});
    // Always writes rows 56 to 59. value(k) yields an empty text past the end of the list, so
    // fewer than four lines do no harm.
    for (int k = 0; k < 4; ++k)
        f.escreve(56 + k, 1, f.dialogos.complementares.value(k));
}

} // namespace
} // namespace m71

const ConfigLeiauteNota& configModelo71()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c;
        c.rotina = QStringLiteral("ImprimeNotaModelo71");
        c.linhas = 88;
        c.colunas = 132;
        // The first step asks for the four complementary lines that rodape reads from f.dialogos.
        c.passos = {PassoPreImpressao::DadosComplementaresQuatroLinhas, PassoPreImpressao::ModoTexto};
        c.tamanhoLinhasComplementares = 40;
        // The literal is split after the hex escape because a hexadecimal escape takes in every
        // hex digit that follows; joined to the "0" it would become a different character.
        c.controles = {{{1, 1}, QStringLiteral("\x1B" "0")}, {{2, 1}, QStringLiteral("\x0F")}};
        c.primeiraLinhaItens = 28;
        c.fechamento = FechamentoNota::Direto;
        c.cabecalho = m71::cabecalho;
        c.item = m71::item;
        c.rodape = m71::rodape;
        return c;
    }();
    return c;
}

} // namespace krav
