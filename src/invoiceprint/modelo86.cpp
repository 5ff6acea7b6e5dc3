// Model 86: the full form ("UNICA", 88 x 136, previewed) and the consumer
// form ("CONSUMIDOR", 68 x 85, printed at once), chosen by the selector;
// a branch whose name starts "ZQ" (any case) always prints the full form.
// Both gather the stamps of their items into the document's list.
#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/formato.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoiceprint/leiautes_nota.h"

namespace krav {

namespace m86 {
namespace {

QString n12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }

/// The stamp an item line shows: the item's own, else its tax row's when
/// the nature taxes ICMS ("T"); 0 for none. The same codes join the
/// document's stamp list.
int carimboDoItem(const EntradaImpressaoNota& e, const ItemImpressao& i)
{
    // The item's own code wins. With own code 7 and tax-row code 3 the line shows 7; with own code
    // 0 it shows 3 under a "T" nature and 0 under any other, or with no nature.
    if (i.carCodigo)
        return i.carCodigo;
    const bool tributa = e.natureza && e.natureza->icms.trimmed() == QLatin1String("T");
    return tributa ? i.carimboAliqBase : 0;
}

/// The document's stamps with those of its items added.
ValoresDocumento carimbosComItens(const EntradaImpressaoNota& e)
{
    // Works on a copy, so the stamps added for printing never reach the document's own values.
    ValoresDocumento v = e.valores;
    const bool tributa = e.natureza && e.natureza->icms.trimmed() == QLatin1String("T");
    for (const ItemImpressao& i : e.itens) {
        // Both codes of an item are offered to the list, though its line shows just one: tax-row
        // code 3 and own code 7 are both added under a "T" nature. Zeros may be passed too; the
        // printing loop skips them.
        if (tributa)
            v.adicionaCarimbo(i.carimboAliqBase);
        v.adicionaCarimbo(i.carCodigo);
    }
    return v;
}

/// The discount the forms print: freight plus the item totals less the
/// header's ICMS bases.
Moeda descontoDerivado(const FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // Meaningful only after the item functions have filled f.somaItens. Freight is added because
    // the bases include it: freight 20 plus items 300 against bases of 310 gives a discount of 10.
    return e.freteNo + f.somaItens - (e.btIcms + e.biIcms + e.boIcms);
}

// Price times quantity divided by the product's conversion, rounded to two places by
// ArredondaAbnt. A price of 2.50, quantity 10 and conversion 5 give 5.00. An item without a
// product uses 1; a product's conversion is the divisor and so has to be nonzero.
Moeda totalItem(const ItemImpressao& i)
{
    const double conversao = i.produto ? i.produto->conversao : 1;
    return Moeda::deDouble(ArredondaAbnt(2, i.precoUnit.paraDouble() * i.quantidade / conversao));
}

void bonificacao(FolhaNota& f, const std::array<int, 7>& c) { EscreveBonificacao(f, {c}); }

// ---- full form ---------------------------------------------------------------------

void cabecalhoUnica(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(2, 120, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    EscreveMarca(f, {4, 84}, 14);
    // A document without a nature falls back to an empty one, so the two boxes print blank.
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(10, 1, t.descNatOp);
    f.escreve(10, 41, t.codNatOpe);
    GeometriaDestinatario d;
    d.nome = {13, 1};
    d.codigo = {13, 65};
    d.cgc = {13, 90};
    d.data = {13, 120};
    d.endereco = {15, 1};
    d.bairro = {15, 72};
    d.cep = {15, 102};
    d.dataSaida = {15, 120};
    d.cidade = {17, 1};
    d.fone = {17, 55};
    d.foneComDdd = true;
    d.estado = {17, 79};
    d.inscEst = {17, 90};
    d.horaSaida = {17, 120};
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {20, 6, {1, 46, 91}, 12, 26, QStringLiteral("%12.2n"), true});
}

// Prints one item on the row in f.linha and adds its total to the running sum. The quantity
// argument is ignored; the line shows i.quantidade.
void itemUnica(FolhaNota& f, const ItemImpressao& i, double)
{
    const int l = f.linha;
    f.escreve(l, 1, Format(QStringLiteral("%6.6d"), {i.codReduz}));
    QString descricao = i.descrProd;
    // Up to ten characters of the second name are joined on directly, with no space put between.
    if (i.produto && !i.produto->nome2.isEmpty())
        descricao += i.produto->nome2.left(10);
    f.escreve(l, 11, descricao);
    // An item without a stamp prints 00 here, as carimboDoItem returns 0.
    f.escreve(l, 57, Format(QStringLiteral("%2.2d"), {carimboDoItem(f.nota, i)}));
    f.escreve(l, 67, i.natOper);
    if (i.produto) {
        f.escreve(l, 73, Format(QStringLiteral("%2.2d"), {f.classes.posicao(i.produto->clasFisc)}));
        f.escreve(l, 85, i.produto->unidPad);
    }
    f.escreve(l, 79, i.sitTribut);
    f.escreve(l, 89, Format(QStringLiteral("%6.1f"), {i.quantidade}));
    f.escreve(l, 97, Format(QStringLiteral("%10.2f"), {i.precoUnit}));
    const Moeda total = totalItem(i);
    f.escreve(l, 109, Format(QStringLiteral("%11.2n"), {total}));
    f.escreve(l, 122, Format(QStringLiteral("%2.2d"), {Round(i.aliqIcms)}));
    f.escreve(l, 127, Format(QStringLiteral("%2.2d"), {Round(taxaIpi(i))}));
    f.escreve(l, 130, Format(QStringLiteral("%7.2n"), {i.vlrIpi}));
    // Adds the same rounded total that was printed, so the discount agrees with the lines on
    // paper. Leaving it out would shift descontoDerivado by the item's whole total.
    f.somaItens += total;
    f.ultimoTotal = total;
}

// Prints the blocks that follow the items: bonus, derived discount, nature stamp, document and
// item stamps, observations, delivery place. Each moves f.linha on, so their order here is their
// order on paper.
void depoisDosItensUnica(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    bonificacao(f, {11, 24, 37, 40, 45, 47, 60});
    const Moeda desconto = descontoDerivado(f);
    // Any nonzero difference is printed, a negative one included.
    if (desconto != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 11, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 105, n12(desconto));
    }
    if (e.natureza && e.natureza->carCodigo) {
        const auto it = e.carimbos.find(e.natureza->carCodigo);
        if (it != e.carimbos.end()) {
            // One extra row goes before the nature's stamp. The loop then advances for each of the
            // three texts, blank or not, so a blank text leaves an empty row, unlike model 65,
            // which closes the gap.
            f.linha += 1;
            for (const QString& t : {it->second.desc1, it->second.desc2, it->second.desc3}) {
                f.avanca();
                const QString pedaco = t.left(55).trimmed();
                if (!pedaco.isEmpty())
                    f.escreve(f.linha, 11, pedaco);
            }
        }
    }
    // The loop binds to a data member of a temporary, which keeps that temporary alive until the
    // loop ends. Were carimbos turned into a function returning a reference, the list would be
    // gone before the first pass.
    for (int codigo : carimbosComItens(e).carimbos) {
        // Code zero and codes with no entry in the stamp map are skipped without using a row.
        const auto it = codigo ? e.carimbos.find(codigo) : e.carimbos.end();
        if (it == e.carimbos.end())
            continue;
        const CarimboImpressao& s = it->second;
        // The first line joins the code, such as "12 - ", the whole first text and 35 characters
        // of the second. The next line takes the following 35 and the third text. The first can't
        // be blank because of the code; the second is dropped when blank.
        const QString l1 = QString::number(codigo) + QStringLiteral(" - ") + s.desc1 + s.desc2.left(35);
        const QString l2 = s.desc2.mid(35, 35) + s.desc3.trimmed();
        for (const QString& l : {l1, l2})
            if (!l.trimmed().isEmpty()) {
                f.avanca();
                f.escreve(f.linha, 11, l);
            }
    }
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 11, o);
    }
    const QString entrega = localEntrega(e);
    if (!entrega.isEmpty()) {
        f.avanca();
        f.escreve(f.linha, 11, QStringLiteral("LOCAL DE ENTREGA:"));
        f.escreve(f.linha, 29, entrega);
    }
}

void rodapeUnica(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // The boxes written from an empty Moeda show a formatted zero instead of staying blank.
    f.escreve(57, 69, n12(Moeda()));
    f.escreve(57, 99, n12(Moeda()));
    // Freight comes off the bases here because it has its own box at the start of the next row.
    f.escreve(57, 123, n12(e.btIcms + e.biIcms + e.boIcms - e.freteNo));
    f.escreve(59, 7, n12(e.freteNo));
    f.escreve(59, 34, n12(Moeda()));
    f.escreve(59, 69, n12(Moeda()));
    f.escreve(59, 91, n12(e.vlrIpi));
    f.escreve(59, 123, n12(e.vlrNota));
    EscreveTransportadora(f, {{62, 1}, {62, 78}, {62, 85}, {62, 99}, {62, 110}, {64, 1}, {64, 62}, {64, 99}, {64, 110}});
    EscreveVolumes(f, {66, {1, 18, 40, 63, 95, 120}, false});
    if (e.vendedor1)
        f.escreve(69, 1, QStringLiteral("VENDEDOR: ") + *e.vendedor1);
    if (!e.ocDoClie.isEmpty())
        f.escreve(70, 1, QStringLiteral("Ord.Compr: ") + e.ocDoClie);
    f.escreve(71, 1, QStringLiteral("Classificacao Fiscal:"));
    EscreveLegenda(f, 72, {{{1, 13, 25, 37, 49}, {1, 13, 25, 37, 49}}});
    // The legend moves on a row after its fifth class.
    int r = f.classes.classes().size() >= 5 ? 73 : 72;
    // Prints the lines typed in the dialog, skipping those made of spaces alone without using a
    // row. The copy is needed since remove() changes the text it works on. Row 76 is the last
    // allowed: starting from 72 there is room for four lines, from 73 for three.
    for (const QString& linha : f.dialogos.complementares)
        if (!QString(linha).remove(QLatin1Char(' ')).isEmpty() && r + 1 < 77)
            f.escreve(++r, 1, linha);
    f.escreve(83, 122, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    // Kept as two literals for clarity with the "0" sequence in the controls: a digit written
    // straight after a hex escape would be read as part of it. It comes last, on the form's final
    // row.
    f.escreve(88, 1, QStringLiteral("\x1B" "2"));
}

// ---- consumer form ------------------------------------------------------------------

void cabecalhoConsumidor(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // Compared as text like every other form: as numbers, every
    // four-digit entry nature (1102, 2102 ...) would print as an exit.
    EscreveMarca(f, {4, 52}, 10);
    f.escreve(4, 76, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    f.escreve(5, 76, QStringLiteral("SERIE 1"));
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(9, 1, t.descNatOp.left(23));
    f.escreve(9, 27, t.codNatOpe);
    // The buyer's details are read from the consumer dialog and not from the document, so the
    // DadosConsumidor step in this layout's list has to come first. Only the client code and the
    // date are taken from the document.
    const DialogoValores& d = dialogosNota().dadosConsumidor;
    auto v = [&](const char* c) { return d.valor(QString::fromLatin1(c)); };
    f.escreve(12, 1, v("edNome"));
    f.escreve(12, 43, QString::number(e.chave.codClifor));
    f.escreve(12, 54, v("edCgc"));
    f.escreve(12, 75, dataCurta(e.chave.dtEntrada));
    f.escreve(14, 1, v("edEndereco").trimmed() + QLatin1Char(',') + v("edNumero"));
    f.escreve(14, 40, v("edBairro"));
    f.escreve(16, 1, v("edCidade"));
    f.escreve(16, 30, v("edTelefone"));
    f.escreve(16, 50, v("edEstado"));
    f.escreve(16, 95, v("edInscEst"));
    int k = 0;
    // The first instalment starts at column 1 and a later one at 48, which makes two per row. The
    // offsets apply to either block: for the first, amount at 16, due date at 29 and discount at
    // 41.
    for (const ParcelaImpressao& p : e.parcelasDoDocumento(2)) {
        const int c = k++ == 0 ? 1 : 48;
        f.escreve(19, c, p.duplicata);
        f.escreve(19, c + 15, Format(QStringLiteral("%10.2n"), {p.valor}));
        f.escreve(19, c + 28, textoVencimento(p, true));
        f.escreve(19, c + 40, Format(QStringLiteral("%5.2f"), {p.perDesc}));
    }
}

// Prints one item, in one or two rows, and adds its total to f.somaItens for the discount. As in
// the full form, the quantity argument is ignored.
void itemConsumidor(FolhaNota& f, const ItemImpressao& i, double)
{
    const int l = f.linha;
    f.escreve(l, 1, Format(QStringLiteral("%6.6d"), {i.codReduz}));
    f.escreve(l, 8, i.descrProd.left(20));
    if (i.produto) {
        f.escreve(l, 29, Format(QStringLiteral("%2.2d"), {f.classes.posicao(i.produto->clasFisc)}));
        f.escreve(l, 36, i.produto->unidPad);
    }
    f.escreve(l, 33, i.sitTribut);
    f.escreve(l, 40, Format(QStringLiteral("%7.2f"), {i.quantidade}));
    f.escreve(l, 50, Format(QStringLiteral("%10.4f"), {i.precoUnit}));
    const double conversao = i.produto ? i.produto->conversao : 1;
    // The line shows the unrounded product to four places, while the sum below takes the amount
    // rounded to two: 1.25 times 1.25 prints as 1.5625 and adds 1.56.
    f.escreve(l, 60, Format(QStringLiteral("%10.4n"), {i.precoUnit.paraDouble() * i.quantidade / conversao}));
    f.escreve(l, 71, Format(QStringLiteral("%2.0f"), {i.aliqIcms}));
    f.escreve(l, 74, Format(QStringLiteral("%2.0f"), {taxaIpi(i)}));
    f.escreve(l, 78, Format(QStringLiteral("%6.2n"), {i.vlrIpi}));
    const Moeda total = totalItem(i);
    f.somaItens += total;
    f.ultimoTotal = total;
    // A long name continues on a second row, which f.linha then counts as used. A name of 35
    // characters splits 20 + 15; anything past the fortieth character is not printed.
    if (i.descrProd.size() > 20) {
        ++f.linha;
        f.escreve(f.linha, 8, i.descrProd.mid(20, 20));
    }
}

void depoisDosItensConsumidor(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    bonificacao(f, {15, 27, 39, 41, 47, 49, 65});
    // Derived from the item sum as in the full form; the special discount further down is a
    // separate saved value, and both can appear.
    const Moeda desconto = descontoDerivado(f);
    if (desconto != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 15, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 60, n12(desconto));
    }
    if (e.vlrDescon != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 15, QStringLiteral("DESCONTO ESPECIAL"));
        f.escreve(f.linha, 97, n12(e.vlrDescon));
    }
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 1, o);
    }
    // An empty delivery place prints neither the label nor a row.
    const QString entrega = localEntrega(e);
    if (!entrega.isEmpty()) {
        f.avanca();
        f.escreve(f.linha, 1, QStringLiteral("LOCAL DE ENTREGA:"));
        f.escreve(f.linha, 19, entrega);
    }
}

void rodapeConsumidor(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // The totals' and carrier's columns of this form are the full form's
    // boxes scaled to its 85 columns.
    f.escreve(41, 1, n12(e.btIcms));
    f.escreve(41, 18, n12(e.vlrIcms));
    f.escreve(41, 72, n12(e.btIcms + e.biIcms + e.boIcms - e.freteNo));
    f.escreve(43, 1, n12(e.freteNo));
    f.escreve(43, 55, n12(e.vlrIpi));
    f.escreve(43, 72, n12(e.vlrNota));
    EscreveTransportadora(f, {{46, 1}, {46, 48}, {46, 52}, {46, 61}, {46, 68}, {48, 1}, {48, 39}, {48, 61}, {48, 68}});
    EscreveVolumes(f, {50, {1, 15, 25, 40, 60, 75}, false});
    // The legend's returned row is where the staff lines start from. Each adds one before writing,
    // so if the first seller is missing the second moves up and no gap is left.
    int r = EscreveLegenda(f, 53, {{{1, 13, 25, 37, 49}, {1, 13, 25, 37, 49}}});
    if (e.vendedor1) {
        ++r;
        f.escreve(r, 1, QStringLiteral("VENDEDOR:"));
        f.escreve(r, 10, QString::number(e.codVend1));
        f.escreve(r, 20, *e.vendedor1);
    }
    // Needs both a nonzero code and a loaded name; with either missing the line is left out.
    if (e.codVend2 != 0 && e.vendedor2) {
        ++r;
        f.escreve(r, 1, QStringLiteral("BALCON..:"));
        f.escreve(r, 10, QString::number(e.codVend2));
        f.escreve(r, 20, *e.vendedor2);
    }
    f.escreve(64, 76, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    f.escreve(65, 1, QStringLiteral("\x1B" "2"));
}

} // namespace
} // namespace m86

const ConfigLeiauteNota& configModelo86Unica()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c;
        c.rotina = QStringLiteral("ImprimeNotaModelo86Unica");
        c.linhas = 88;
        c.colunas = 136;
        // DadosComplementares supplies the lines that rodapeUnica prints under the legend.
        c.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::DataHora, PassoPreImpressao::ModoTexto,
                    PassoPreImpressao::TipoImpressao};
        c.controles = {{{1, 1}, QStringLiteral("\x1B" "0")}, {{1, 3}, QStringLiteral("\x0F")}};
        c.primeiraLinhaItens = 25;
        c.fechamento = FechamentoNota::Preview;
        c.cabecalho = m86::cabecalhoUnica;
        c.item = m86::itemUnica;
        c.depoisDosItens = m86::depoisDosItensUnica;
        c.rodape = m86::rodapeUnica;
        return c;
    }();
    return c;
}

const ConfigLeiauteNota& configModelo86Consumidor()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c;
        c.rotina = QStringLiteral("ImprimeNotaModelo86Consumidor");
        c.linhas = 68;
        c.colunas = 85;
        // The consumer dialog has to be among the steps, since cabecalhoConsumidor reads the
        // buyer's name, address and registrations from it.
        c.passos = {PassoPreImpressao::DadosConsumidor, PassoPreImpressao::TipoImpressao, PassoPreImpressao::ModoTexto};
        c.controles = {{{1, 1}, QStringLiteral("\x1B" "0")}, {{2, 3}, QStringLiteral("\x0F")}};
        c.primeiraLinhaItens = 25;
        c.fechamento = FechamentoNota::Direto;
        c.cabecalho = m86::cabecalhoConsumidor;
        c.item = m86::itemConsumidor;
        c.depoisDosItens = m86::depoisDosItensConsumidor;
        c.rodape = m86::rodapeConsumidor;
        return c;
    }();
    return c;
}

void ImprimeNotaModelo86(const EntradaImpressaoNota& e, MotorImpressao& m)
{
    // The branch test stands first so that, when it holds, the || stops there and the selector is
    // not called at all. For other branches a selector result of 0 means the full form and every
    // other value the consumer form.
    if (contexto().NomeFilialAtual.left(2).toUpper() == QLatin1String("ZQ") || EscolhaFormularioNota() == 0)
        ImprimeLeiauteNota(configModelo86Unica(), e, m);
    else
        ImprimeLeiauteNota(configModelo86Consumidor(), e, m);
}

} // namespace krav
