// Model 95: the full invoice ("UNICA"), one page of 72 x 136, previewed,
// with the dangerous goods' class and UN number, the line value from the
// ICMS bases, the Simples regime's texts, the ICMS-transfer notice and a
// check of the items against the document's total; and its selector,
// which prints the "VALE:" voucher as the consumer form of the branches
// that sell by the piece.
#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "invoiceprint/folha_linhas.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"
#include "print/relatorio_grafico.h"

#include <QCoreApplication>
#include <QPrinter>

namespace krav {

// Matches the name anywhere and in either case. The answer changes the item's description, its
// units and prices, and which consumer form is printed.
bool filialGunrivas(const EntradaImpressaoNota& e) { return e.filial.nome.toUpper().contains(QLatin1String("GUNRIVAS")); }

// One shared, writable set of texts. rodape() reads it while printing, so a text changed through
// this reference shows from the next print on.
TextosModelo95& textosModelo95()
{
    static TextosModelo95 t;
    return t;
}

namespace m95 {
namespace {

QString n12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }

// Looks for the name anywhere in the branch's; the address text in rodape() asks for it at the
// start instead.
bool filialVortelunha(const EntradaImpressaoNota& e)
{
    return e.filial.nome.toUpper().contains(QLatin1String("VORTELUNHA"));
}

/// `texto` written over `base` from its first character, cell by cell.
QString sobre(const QString& base, const QString& texto) { return texto + base.mid(texto.size()); }

/// The line value: the item's bases rounded to cents.
Moeda valorLinha(const ItemImpressao& i) { return ArredondaAbnt(2, i.bases()); }

/// The description a branch "GUNRIVAS" writes first: the description, the
/// product's second name (" S/NF:" and the client's document for a return's
/// goods) padded to 30, and the formula at column 38 unless the product's
/// levels are "01078".
QString descricaoGunrivas(const EntradaImpressaoNota& e, const ItemImpressao& i)
{
    // An item without a product record gets an empty second name and empty levels, so its formula
    // is still added.
    const ProdutoImpressao p = i.produto.value_or(ProdutoImpressao{});
    QString t = i.descrProd + QLatin1Char(' ') + p.nome2;
    // Items numbered 1000 and up are left without the client's document, even in a return.
    if (e.complNatOp == QLatin1String("D") && i.numItem < 1000)
        t += QStringLiteral(" S/NF:") + i.ordCompCli;
    // Pads but does not cut: a longer text passes whole to the next step.
    t = Format(QStringLiteral("%-30s"), {t});
    // Cut or filled to exactly 34 characters, so the formula starts at the 35th. As the
    // description is written from column 4, that is column 38 of the page. For the excepted levels
    // the text is neither cut nor followed by a formula.
    if (p.nivel1 + p.nivel2 != QLatin1String("01078"))
        t = t.leftJustified(34, QLatin1Char(' '), true) + i.formula;
    return t;
}

QString descricao(const EntradaImpressaoNota& e, const ItemImpressao& i)
{
    // Below one unit the quantity is put in brackets after the name, and the whole is then cut to
    // 50, so a very long name can lose part of it.
    const QString sempre = i.quantidade >= 1 ? i.descrProd.left(50)
                                             : (i.descrProd + QLatin1Char('(') + FloatToStr(i.quantidade) +
                                                QStringLiteral(" gr)"))
                                                   .left(50);
    const bool gunrivas = contexto().FatModNf == 95 && filialGunrivas(e);
    // The plain text covers the start of the longer one and what reaches past it stays visible.
    // From one unit up, with a name of at most 34 characters, both start alike and nothing
    // changes; below one, the bracketed quantity covers the beginning of what followed the name.
    return gunrivas ? sobre(descricaoGunrivas(e, i), sempre) : sempre;
}

/// Unit, quantity and unit price: below one unit the line value for one;
/// a branch "GUNRIVAS" sells by the piece, and a fraction of an "EMB" as
/// one "UN" at the fraction's price.
ValoresLinhaItem valores(const FolhaNota& f, const ItemImpressao& i, double)
{
    ValoresLinhaItem v;
    // The total comes from the bases in all the cases below. Changing the unit, quantity or price
    // shown does not touch it, so the printed quantity times the printed price need not equal it.
    v.total = valorLinha(i);
    v.aliqIcms = i.aliqIcms;
    v.unidade = i.unidPad;
    v.quantidade = i.quantidade;
    v.unitario = i.precoUnit;
    if (!filialGunrivas(f.nota)) {
        if (i.quantidade < 1) {
            v.quantidade = 1;
            v.unitario = v.total;
            // These formats go with the replaced values, in place of the ones set for the columns
            // in linhaItem().
            v.formatoQuantidade = QStringLiteral("%7.2n");
            v.formatoUnitario = QStringLiteral("%8.2n");
        }
    } else if (i.qtdPecas != 0) {
        v.unidade = i.unidPreco;
        v.quantidade = i.qtdPecas;
        // Spreads the price over the pieces: 6 units at 10.00 in 3 pieces print as 3 at 20.00, the
        // same 60.00. The test for zero pieces above keeps this division valid.
        v.unitario = i.precoUnit.paraDouble() * i.quantidade / i.qtdPecas;
    } else if (i.quantidade < 1 && i.unidPreco == QLatin1String("EMB")) {
        v.unidade = QStringLiteral("UN");
        v.quantidade = 1;
        // Half an "EMB" at 30.00 prints as 1 "UN" at 15.00; item() then names the 0.5 in the
        // description, since the quantity column no longer tells it.
        v.unitario = ArredondaAbnt(2, i.precoUnit.paraDouble() * i.quantidade);
    }
    return v;
}

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(4, 122, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    EscreveMarca(f, {6, 80}, 19);
    // A missing nature of operation leaves description and CFOP blank instead of stopping the
    // print.
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    QString descricaoNatureza = t.descNatOp.trimmed(), cfop = t.codNatOpe;
    const QString sufixo = sufixoCfopMaoDeObra(e, e.valores.totalMaoDeObra, RegraCfopMaoDeObra::CfopDoServico);
    if (!sufixo.isEmpty()) {
        cfop += sufixo;
        descricaoNatureza += QStringLiteral("/SERVICO DE BENEFICIAMENTO");
    }
    // Cut to 36 to stay clear of the CFOP at column 41. The service text alone is 26 characters,
    // so it prints whole after a description of up to 10.
    f.escreve(10, 1, descricaoNatureza.left(36));
    f.escreve(10, 41, cfop);
    GeometriaDestinatario d;
    d.nome = {13, 1};
    d.codigo = {13, 70};
    d.cgc = {13, 88};
    d.data = {13, 120};
    d.endereco = {15, 1};
    d.bairro = {15, 70};
    d.cep = {15, 100};
    d.dataSaida = {15, 120};
    d.cidade = {17, 1};
    d.fone = {17, 55};
    d.estado = {17, 80};
    d.inscEst = {17, 88};
    d.horaSaida = {17, 120};
    EscreveDestinatario(f, d);
    GeometriaParcelas p{20, 6, {1, 45, 93}, 14, 33, QStringLiteral("%10.2n"), false};
    // The first instalment has its own shifts for date and value, apart from those given for the
    // row as a whole.
    p.desvioDataPrimeira = 10;
    p.desvioValorPrimeira = 29;
    EscreveParcelas(f, p);
}

LinhaItem linhaItem()
{
    LinhaItem l;
    // The order of this list is not the order on paper: the total comes before the unit here yet
    // stands at 107, to the right of it. The column number decides.
    l.colunas = {{CampoItem::MarcaOrcamento, 2},
                 {CampoItem::Descricao, 4},
                 {CampoItem::ClasseRisco, 51},
                 {CampoItem::CodigoOnu, 56},
                 {CampoItem::ClasseFiscalTexto, 62},
                 {CampoItem::SitTribut, 75},
                 {CampoItem::Total, 107, QStringLiteral("%12.2n")},
                 {CampoItem::UnidadeLinha, 79},
                 {CampoItem::Quantidade, 85, QStringLiteral("%7.2f")},
                 {CampoItem::Unitario, 95, QStringLiteral("%8.2f")},
                 {CampoItem::AliqIcmsInteira, 124, QStringLiteral("%2.2d")},
                 {CampoItem::IpiInteiraOuArredondada, 128, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 131, QStringLiteral("%6.2f")}};
    // The description and the figures are worked out by the functions above, not copied straight
    // from the item; a change to what a line shows belongs there.
    l.descricao = descricao;
    l.linhasAbaixo = [](const EntradaImpressaoNota&, const ItemImpressao& i) { return i.observacoes; };
    l.valores = valores;
    // Labels start under the description and amounts under the line total, so 4 and 107 must
    // follow those columns.
    GeometriaSecoes s{4, 107};
    l.secoes = s;
    return l;
}

// Takes the place of the plain line writer: it writes the common line first and then, for a
// fraction of an "EMB", writes over the description on the current row. The other way round, the
// common description would cover the quantity.
void item(FolhaNota& f, const ItemImpressao& i, double quantidade)
{
    EscreveLinhaItem(f, f.config.linhaItem, i, quantidade);
    // A fraction of an "EMB" names its quantity after the description.
    if (filialGunrivas(f.nota) && i.qtdPecas == 0 && i.quantidade < 1 && i.unidPreco == QLatin1String("EMB"))
        f.escreve(f.linha, 4,
                  Format(QStringLiteral("%-30s"), {descricaoGunrivas(f.nota, i) + QLatin1Char(' ') +
                                                       Format(QStringLiteral("%4.2n"), {i.quantidade})}));
}

void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // The goods get a total of their own when there is labour in the document.
    if (e.valores.totalMaoDeObra != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 4, QStringLiteral("TOTAL DESTA OPERACAO:"));
        f.escreve(f.linha, 107, n12(f.somaItens));
        // The discount here is the gap between the items' sum and their bases: 500.00 against
        // 480.00 prints 20.00. Equal sums leave the row out.
        if (f.somaBases != f.somaItens) {
            f.avanca();
            f.escreve(f.linha, 17, QStringLiteral("VALOR TOTAL DO DESCONTO:"));
            f.escreve(f.linha, 100, n12(f.somaItens - f.somaBases));
        }
    }
    EscreveBonificacao(f, {{15, 27, 39, 41, 47, 49, 65}});
    // Independent of the labour block above, so a document with labour and a discount of its own
    // can show both discount lines.
    if (e.vlrDescon != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 15, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 104, n12(e.vlrDescon));
    }
    for (const QString& o : e.observacoes) {
        // Move on before writing, or the remark would land on the row just used.
        f.avanca();
        f.escreve(f.linha, 1, o);
    }
    EscreveLocalEntrega(f, 1, 19, false);
}

/// The orders the items came from, each once in a row, "/" after each.
QString listaPedidos(const EntradaImpressaoNota& e)
{
    QString lista;
    // Zero stands for no order, so it can serve as the start value: such items are skipped before
    // the comparison.
    int ultimo = 0;
    for (const ItemImpressao& i : e.itens)
        if (i.ordCompra != 0 && i.ordCompra != ultimo) {
            lista += QString::number(i.ordCompra) + QLatin1Char('/');
            ultimo = i.ordCompra;
        }
    return lista;
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    // Labour is added to the ICMS base when it has ICMS of its own; the goods value further down
    // takes it in regardless.
    const bool icmsMaoDeObra = v.icmsMaoDeObra != Moeda();
    const QString zero = n12(Moeda());
    // A branch under the Simples regime has both ICMS fields crossed out instead of filled with
    // amounts.
    if (e.filial.simples) {
        f.escreve(42, 8, QStringLiteral("XXXXXXXXXXXX"));
        f.escreve(42, 36, QStringLiteral("XXXXXXXXXXXX"));
    } else {
        f.escreve(42, 8, n12(e.btIcms + (icmsMaoDeObra ? v.totalMaoDeObra : Moeda())));
        f.escreve(42, 36, n12(e.vlrIcms + v.icmsMaoDeObra));
    }
    f.escreve(42, 64, zero);
    f.escreve(42, 92, zero);
    // Type 4 shows the document's value as it is. Otherwise the freight is taken off the sum:
    // bases of 1000 and labour of 200 with freight of 50 give 1150, and the freight has its own
    // field on row 44.
    f.escreve(42, 125, n12(e.chave.tipoNota == 4 ? e.vlrNota
                                                 : e.vlrOutIcm + e.btIcms + e.biIcms + e.boIcms + v.totalMaoDeObra - e.freteNo));
    f.escreve(44, 8, n12(e.freteNo));
    f.escreve(44, 36, zero);
    f.escreve(44, 64, zero);
    f.escreve(44, 92, n12(e.vlrIpi));
    // vlrNota is taken without the labour, which is added here for all document types, type 4
    // included.
    f.escreve(44, 125, n12(e.vlrNota + v.totalMaoDeObra));
    EscreveTransportadora(f, {{47, 1}, {47, 80}, {47, 90}, {47, 104}, {47, 115}, {49, 1}, {49, 60}, {49, 95}, {49, 104}});
    EscreveVolumes(f, {51, {1, 20, 40, 65, 95, 118}, false});

    // The last row taken: each ++r below moves to a free row before writing.
    int r = 54;
    if (filialVortelunha(e)) {
        for (const QString& o : e.observacoesComplementares) {
            // Room for two remarks, on rows 55 and 56; further ones are not printed.
            if (r >= 56)
                break;
            f.escreve(++r, 1, o);
        }
        // Set even when fewer remarks came, so the next text starts at row 57 for this branch as
        // for the others.
        r = 56;
    } else {
        f.escreve(55, 1, QStringLiteral("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL"));
        f.escreve(56, 1, QStringLiteral("NAO GERA DIREITO A CREDITO FISCAL DE ICMS, DE ISS E DE IPI"));
        r = 56;
    }
    if (e.ipiSuspenso) {
        f.escreve(++r, 1, QStringLiteral("SAIDA COM SUSPENSAO DE IPI - LEI 10637/2002"));
        f.escreve(++r, 1, QStringLiteral("ARTIGO 29, INCISO II E III"));
    }
    // An empty list means no item has an order, and the row is saved for the next text.
    const QString pedidos = listaPedidos(e);
    if (!pedidos.isEmpty())
        f.escreve(++r, 1, QStringLiteral("Pedido: ") + pedidos);
    if (!e.ocDoClie.isEmpty())
        f.escreve(++r, 1, QStringLiteral("Ord.Compra: ") + e.ocDoClie);
    if (e.vendedor1)
        f.escreve(++r, 1, QStringLiteral("Agente: ") + QString::number(e.codVend1) + QStringLiteral(" VENDA DIRETA"));
    for (int codigo : f.carimbos) {
        // Code zero and a code with no stamp on record both end up as end() and are skipped
        // without taking a row.
        const auto it = codigo ? e.carimbos.find(codigo) : e.carimbos.end();
        if (it == e.carimbos.end())
            continue;
        const CarimboImpressao& c = it->second;
        // Three stored texts become two lines: the second one is split at 35 characters, its first
        // half joined to the first text and its next 35 to the third. A line left empty takes no
        // row.
        for (const QString& l : {c.desc1.trimmed() + c.desc2.left(35).trimmed(), c.desc2.mid(35, 35).trimmed() + c.desc3.trimmed()})
            if (!l.isEmpty())
                f.escreve(++r, 1, l);
    }
    const TextosModelo95& textos = textosModelo95();
    // Rows 61 and 62 are fixed and do not follow r. The transfer notice and the address text share
    // row 61, so the notice goes first and shuts the other out.
    if (e.transfIcms > Moeda()) {
        f.escreve(61, 2, QStringLiteral("SUA NOTA FISCAL DE TRANSF.ICMS SERA ACEITA ATE O DIA 15 DO MES "));
        f.escreve(62, 2, QStringLiteral("SUBSEQUENTE A EMISSAO APOS SERÁ ENCAMINHADA A COBRANCA BANCARIA"));
    } else if (e.filial.nome.toUpper().left(10) == QLatin1String("VORTELUNHA")) {
        f.escreve(61, 2, textos.enderecoNovo);
    }
    if (filialVortelunha(e))
        f.escreve(63, 1, textos.embalagem);
    f.escreve(68, 125, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));

    // The items against the document: told, and the print goes on.
    Moeda produtos;
    // Adds the line values as printed, already rounded to cents, so the check compares what the
    // reader can add up on paper.
    for (const ItemImpressao& i : e.itens)
        produtos += valorLinha(i);
    const Moeda diferenca = produtos - (e.btIcms + e.biIcms + e.boIcms);
    // Left out where the two sums may rightly differ: type 4, a discount per item or one on the
    // document. Otherwise a gap of exactly one cent passes and 0.02 in either direction gives the
    // warning.
    if (e.chave.tipoNota != 4 && !v.comDescontoItem && e.vlrDescon == Moeda() &&
        (diferenca > Moeda::deDouble(0.01) || diferenca < Moeda::deDouble(-0.01)))
        dialogos().avisa(QStringLiteral("Diferença entre o total da nota e os itens"));
}

} // namespace
} // namespace m95

const ConfigLeiauteNota& configModelo95Unica()
{
    // Made once, on first use, and shared by all later prints.
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo95Unica", 72, 136, 25);
        c.passos = {PassoPreImpressao::DataHora, PassoPreImpressao::TipoImpressao, PassoPreImpressao::ModoTexto};
        // The first sequence is split in two literals on purpose: written together, the "2" would
        // be read as one more hexadecimal digit of the escape.
        c.controles = {{{1, 1}, QStringLiteral("\x1B" "2")}, {{1, 3}, QStringLiteral("\x0F")}};
        c.cabecalho = m95::cabecalho;
        c.linhaItem = m95::linhaItem();
        // item() reads f.config.linhaItem, so the line layout set above is needed even with a
        // writer of its own.
        c.item = m95::item;
        c.depoisDosItens = m95::depoisDosItens;
        c.rodape = m95::rodape;
        return c;
    }();
    return c;
}

// Builds the voucher as bands and prints nothing: a title, one band per item and a summary. The
// amounts are worked out here from price and quantity, not taken from the document's totals. The
// caller composes, shows and prints the result.
RelatorioGrafico relatorioConsumidorModelo95(const EntradaImpressaoNota& e)
{
    RelatorioGrafico r;
    r.titulo = QStringLiteral("Nota Fiscal ") + QString::number(e.chave.numNota);
    r.larguraPagina = 8.5 * UnidadesPorPolegada; // Letter
    r.alturaPagina = 11 * UnidadesPorPolegada;
    // Ten millimetres, turned into inches and then into report units.
    r.margem = 10 / 25.4 * UnidadesPorPolegada;
    const FonteItem courier{QStringLiteral("Courier New"), 9};
    FonteItem negrito = courier;
    negrito.negrito = true;
    auto rotulo = [&](double x, double y, const QString& t, const FonteItem& f) { return ItemRelatorio::rotulo(x, y, t, f); };
    // Height of a text row; the vertical positions below are counted in it, so changing it moves
    // the whole page.
    const double linha = 16;

    // The title: the document, the freight, the carrier, the instalments
    // two a line and the column heads.
    BandaRelatorio titulo;
    // With no carrier the name prints blank.
    const TransportadoraImpressao t = e.transportadora.value_or(TransportadoraImpressao{});
    titulo.itens = {rotulo(0, 0, QStringLiteral("NUMERO"), negrito),
                    rotulo(80, 0, QString::number(e.chave.numNota), courier),
                    rotulo(200, 0, QStringLiteral("EMISSAO"), negrito),
                    rotulo(280, 0, DateToStr(e.dtEmissao), courier),
                    rotulo(400, 0, QStringLiteral("CODIGO"), negrito),
                    rotulo(480, 0, QString::number(e.chave.codClifor), courier),
                    rotulo(0, linha, QStringLiteral("FRETE"), negrito),
                    rotulo(80, linha, e.frtCifFob.toInt() == 1 ? QStringLiteral("FOB") : QStringLiteral("CIF"), courier),
                    rotulo(200, linha, QStringLiteral("TRANSPORTADOR"), negrito),
                    rotulo(330, linha, t.nome, courier),
                    rotulo(0, 2 * linha, QStringLiteral("DESDOBRAMENTO DE DUPLICATAS"), negrito)};
    QStringList parcelas;
    QString atual;
    int k = 0;
    // Up to six are asked for, and at two per line they fill the three rows the memo below has
    // room for.
    for (const ParcelaImpressao& p : e.parcelasDoDocumento(6)) {
        if (k % 2 == 1)
            atual += QStringLiteral("  ");
        atual += Format(QStringLiteral("%-8.8s"), {p.duplicata}) + QStringLiteral("  ") +
                 Format(QStringLiteral("%-10.10s"), {textoVencimento(p, false)}) + QStringLiteral("  ") +
                 Format(QStringLiteral("%10.2n"), {p.valor});
        // k counts the instalments done: after an even one the line is complete and a new one
        // begins.
        if (++k % 2 == 0) {
            parcelas << atual;
            atual.clear();
        }
    }
    // An odd number leaves a half-filled line, which would be lost without this.
    if (!atual.isEmpty())
        parcelas << atual;
    titulo.itens.push_back(ItemRelatorio::memo(0, 3 * linha, r.larguraBanda(), 3 * linha, parcelas, courier));
    // The memo runs from 48 to 96, so the column heads at 104 clear it.
    const double cabecalhos = 6.5 * linha;
    for (const auto& [x, texto] : std::vector<std::pair<double, const char*>>{
             {0, "ITEM"}, {50, "FORMULA"}, {140, "QUANT"}, {210, "DESCRICAO"}, {520, "PRECO UN"}, {620, "PRECO TOT"}})
        titulo.itens.push_back(rotulo(x, cabecalhos, QString::fromLatin1(texto), negrito));
    titulo.altura = cabecalhos + linha + 4;
    titulo.linhaNaBase = true;
    r.bandas.push_back(titulo);

    // A line per m95::item, its total added to the running one.
    Moeda total;
    for (const ItemImpressao& i : e.itens) {
        // A warning and no more: the line is still printed, as it uses the item's own fields.
        if (!i.produto)
            dialogos().avisa(QStringLiteral("Produto não cadastrado"));
        const bool litros = i.unidPreco.toUpper() == QLatin1String("LT");
        // Goods priced by "LT" are charged on qtdPecas, the others on the quantity; the value and
        // the quantity shown both start from this choice.
        const double quantidade = litros ? i.qtdPecas : i.quantidade;
        const Moeda valor = Moeda::deDouble(i.precoUnit.paraDouble() * quantidade);
        QString quant = Format(QStringLiteral("%7.2n"), {quantidade});
        QString unitario = Format(QStringLiteral("%9.2n"), {i.precoUnit});
        // Below one unit the line shows 1 at the price of the fraction: 0.5 at 20.00 reads 1 at
        // 10.00. `valor` was set before this and stays as it was.
        if (i.quantidade < 1) {
            quant = Format(QStringLiteral("%7.2n"), {1.0});
            unitario = Format(QStringLiteral("%10.2n"), {Moeda::deDouble(i.precoUnit.paraDouble() * i.quantidade)});
        }
        total += valor;
        BandaRelatorio d;
        d.altura = linha;
        d.itens = {rotulo(0, 0, QString::number(i.numItem), courier),     rotulo(50, 0, i.formula, courier),
                   rotulo(140, 0, quant, courier),                         rotulo(210, 0, i.descrProd, courier),
                   rotulo(520, 0, unitario, courier),                      rotulo(620, 0, Format(QStringLiteral("%10.2n"), {valor}), courier)};
        r.bandas.push_back(d);
    }

    // Comes last, since the total is complete after the item loop.
    BandaRelatorio sumario;
    sumario.tipo = BandaRelatorio::Tipo::Sumario;
    sumario.linhaNoTopo = true;
    sumario.altura = 5 * linha;
    sumario.itens = {rotulo(470, 4, QStringLiteral("TOTAL GERAL"), negrito),
                     rotulo(590, 4, Format(QStringLiteral("%14.2n"), {total}), courier),
                     rotulo(0, 4 + linha, QStringLiteral("OBS.:"), negrito),
                     rotulo(60, 4 + linha, e.observacao, courier),
                     ItemRelatorio::linha(0, 4 * linha, 300),
                     rotulo(0, 4 * linha + 2, QStringLiteral("Assinatura"), courier)};
    r.bandas.push_back(sumario);
    return r;
}

// Takes one of three ways: the full invoice when the form choice is 0, the line-by-line consumer
// form for the branches that sell by the piece, or the graphic voucher, which is shown first and
// printed on a yes.
void ImprimeNotaModelo95(const EntradaImpressaoNota& e, MotorImpressao& m)
{
    if (EscolhaFormularioNota() == 0) {
        ImprimeLeiauteNota(configModelo95Unica(), e, m);
        return;
    }
    if (filialGunrivas(e)) {
        ImprimeFolhaLinhas(configModelo131Consumidor(), e, m);
        return;
    }
    const RelatorioGrafico r = relatorioConsumidorModelo95(e);
    // The same composed pages serve the preview and the printer, so what was shown is what is
    // printed.
    const std::vector<PaginaPosta> paginas = compoeRelatorio(r);
    mostraRelatorio(paginas, r.titulo);
    // Lets pending window events run before the question is put.
    QCoreApplication::processEvents();
    if (dialogos().confirma(QStringLiteral("Desejas Imprimir?")) != Botao::Sim)
        return;
    // A reference to the engine's printer, so the name and page mode set here stay on it after the
    // return.
    QPrinter& impressora = m.impressoraGrafica();
    impressora.setDocName(r.titulo);
    // Measures from the corner of the paper and not from the printable area, as the report brings
    // its own margin. Both settings must be made before drawing starts.
    impressora.setFullPage(true);
    if (!desenhaPaginas(impressora, paginas))
        dialogos().avisa(QStringLiteral("Não foi possível imprimir na impressora \"%1\".").arg(impressora.printerName()));
}

} // namespace krav
