// Model 207: a Simples regime's form, 88 x 136, items on rows 27 to 53 of
// as many pages as they need; no item is skipped and quantities print as
// they are; the ICMS value box stays empty and a document with a Simples
// ICMS value prints the credit notice. A one-page document is previewed,
// a longer one printed at once.
#include "core/arredondamento.h"
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"
#include "print/relatorio_grafico.h"

namespace krav {

namespace m207 {
namespace {

// Lays out one document as a fixed grid of text and, separately, as a graphic report. For the text
// form, configModelo207 hands callbacks to the layout engine: the header, the item rows, the lines
// after them and the totals. They share the FolhaNota, whose current row, running sums and dialog
// answers pass from one to the next, so the closing lines depend on the items having been written.
// The graphic form ignores that grid: it builds bands from the same input and shows them through
// the report engine.
QString n12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }
QString numero7(int n) { return Format(QStringLiteral("%7.7d"), {n}); }

// CFOP codes that begin with 3 are entries from abroad, so "3102" counts as an import and "5102"
// does not. A document without a nature is not an import.
bool importacao(const EntradaImpressaoNota& e) { return e.natureza && e.natureza->codNatOpe.startsWith(QLatin1Char('3')); }

/// The credit notice of the Simples regime, its law as data.
const QStringList kAvisoSimples{QStringLiteral("Permite aprov do credito do ICMS de R$ "),
                                QStringLiteral("correspondente a aliquota de "),
                                QStringLiteral("nos termos do artigo 23 da LC123")};

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {3, 88}, 13);
    f.escreve(3, 126, numero7(e.chave.numNota));
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    // Labour on the document changes both the description and the CFOP of the heading. The second
    // code depends on the year of the entry date and on the client's state: nature 5101 dated 2003
    // prints "5101/5124" for a client in RS and "5101/6124" for one elsewhere. A document without
    // a client takes the out-of-state code.
    if (e.valores.totalMaoDeObra != Moeda()) {
        const bool rs = e.cliente && e.cliente->estado == QLatin1String("RS");
        const QString codigo = e.chave.dtEntrada.year() > 2002 ? (rs ? QStringLiteral("/5124") : QStringLiteral("/6124"))
                                                               : (rs ? QStringLiteral("/513") : QStringLiteral("/613"));
        // The suffix is joined before the cut to 45. It takes 12 characters, so a description of
        // up to 33 keeps it whole and a longer one loses its end. The cut keeps the text clear of
        // the CFOP at column 50.
        f.escreve(10, 1, (t.descNatOp + QStringLiteral("/MAO DE OBRA")).left(45));
        f.escreve(10, 50, t.codNatOpe + codigo);
    } else {
        f.escreve(10, 1, t.descNatOp.left(45));
        f.escreve(10, 50, t.codNatOpe);
    }
    GeometriaDestinatario d;
    d.nome = {13, 1};
    d.codigo = {13, 65};
    d.cgc = {13, 90};
    d.data = {13, 125};
    d.bairro = {15, 70};
    d.cep = {15, 103};
    d.dataSaida = {15, 125};
    d.cidade = {17, 1};
    d.fone = {17, 60};
    d.estado = {17, 83};
    d.inscEst = {17, 90};
    d.horaSaida = {17, 125};
    d.endereco = {15, 1};
    d.enderecoComComplemento = 62;
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {20, 8, {5, 74}, 25, 48, QStringLiteral("%12.2n"), false});
}

/// Quantities as they are; an import prints its bases as the total, the
/// price from them and the rate 17.
LinhaItem linhaItem()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 10},
                 {CampoItem::Classe, 62, QStringLiteral("%2.2d")},
                 {CampoItem::SitTribut, 66},
                 {CampoItem::Unidade, 70},
                 {CampoItem::Quantidade, 74, QStringLiteral("%7.2f")},
                 {CampoItem::Unitario, 86, QStringLiteral("%12.2n")},
                 {CampoItem::Total, 101, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsArredondada, 116, QStringLiteral("%2.2d")},
                 {CampoItem::IpiTaxaArredondada, 121, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 127, QStringLiteral("%10.2n")}};
    // Works on the quantity it is handed, not on i.quantidade, so the caller decides how much of
    // the item this row stands for.
    l.valores = [](const FolhaNota& f, const ItemImpressao& i, double quantidade) {
        ValoresLinhaItem v;
        v.quantidade = quantidade;
        v.aliqIcms = i.aliqIcms;
        if (importacao(f.nota)) {
            // The total must come first because the unit price is derived from it: bases of 50.00
            // over a quantity of 4 give 12.50. A zero quantity gives a zero price instead of a
            // division by zero.
            v.total = ArredondaAbnt(2, i.bases());
            v.unitario = quantidade != 0 ? Moeda::deDouble(v.total.paraDouble() / quantidade) : Moeda();
            v.aliqIcms = 17;
        } else {
            v.unitario = i.precoUnit;
            // The product is rounded to two decimals before it becomes money, so 3 x 1.25 is
            // stored as 3.75.
            v.total = Moeda::deDouble(ArredondaAbnt(2, quantidade * i.precoUnit.paraDouble()));
        }
        return v;
    };
    return l;
}

// Opening and closing a section must use the same geometry, hence one constant for item and
// depoisDosItens. Its 10 and 101 equal the Descricao and Total columns of linhaItem; move them
// together.
const GeometriaSecoes kSecoes{10, 101};

/// Labour sections only on a processing document (type 2).
void item(FolhaNota& f, const ItemImpressao& i, double quantidade)
{
    // The section is opened before the row is written, so whatever it prints stands above the item
    // that caused it.
    if (f.nota.chave.tipoNota == 2)
        AbreSecaoItem(f, i, kSecoes);
    EscreveLinhaItem(f, f.config.linhaItem, i, quantidade);
}

// Runs after the last item and continues from f.linha. Sections are closed first so that nothing
// below falls inside one; each later block then calls avanca before it writes, which leaves
// f.linha on the last row used.
void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    FechaSecoes(f, kSecoes);
    for (int codigo : f.carimbos) {
        // Code 0 means no stamp, and a code absent from the map is skipped as well; neither uses a
        // row.
        const auto it = codigo ? e.carimbos.find(codigo) : e.carimbos.end();
        if (it == e.carimbos.end())
            continue;
        // Empty pieces are dropped before avanca, so they leave no gap in the text.
        for (const QString& p : pedacos(it->second.texto(), 105, 2))
            if (!p.isEmpty()) {
                f.avanca();
                f.escreve(f.linha, 10, p);
            }
    }
    EscreveBonificacao(f, {{10, 23, 35, 37, 43, 45, 61}});
    // Type 4 documents print no discount line even when they carry a value. The amount goes in
    // column 101, under the item totals.
    if (e.vlrDescon != Moeda() && e.chave.tipoNota != 4) {
        f.avanca();
        f.escreve(f.linha, 10, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 101, n12(e.vlrDescon));
    }
    // The blank row before the observations starts no page of its own.
    ++f.linha;
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 10, o);
    }
    const QString entrega = linhaLocalEntregaCompleta(e);
    if (!entrega.isEmpty()) {
        f.avanca();
        f.escreve(f.linha, 10, entrega);
    }
}

// Writes at fixed rows down to the legend, then lets r carry the last row used, so that the texts
// below stack without gaps. The order of those blocks decides which of them gets the remaining
// rows.
void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    // Labour enters the ICMS base only if ICMS was charged on it: a base of 100.00 with labour of
    // 40.00 prints 140.00 in that case and 100.00 otherwise. The document total on row 59 adds the
    // labour in both cases.
    f.escreve(57, 14, n12(e.btIcms + (v.icmsMaoDeObra != Moeda() ? v.totalMaoDeObra : Moeda())));
    f.escreve(57, 68, n12(e.btSubstit));
    f.escreve(57, 96, n12(e.vlrIcmSub));
    // This total is the sum kept by the sheet, not a field of the input, so it relies on the sheet
    // having gathered the bases beforehand.
    f.escreve(57, 125, n12(f.somaBasesDocumento));
    f.escreve(59, 14, n12(e.freteNo));
    f.escreve(59, 48, n12(Moeda()));
    f.escreve(59, 68, n12(e.despesTri));
    f.escreve(59, 96, n12(e.vlrIpi));
    f.escreve(59, 125, n12(e.vlrNota + v.totalMaoDeObra));
    EscreveTransportadora(f, {{62, 1}, {62, 88}, {62, 93}, {62, 107}, {62, 115}, {64, 1}, {64, 72}, {64, 107}, {64, 115}});
    EscreveVolumes(f, {66, {5, 27, 50, 75, 100, 122}, true});
    // The legend returns the row it ended on. Everything after it writes at ++r, so a block that
    // prints nothing costs no space.
    int r = EscreveLegenda(f, 69, {{{1, 13, 25, 37, 49}, {1, 13, 25, 37, 49}}});
    if (e.natureza && e.natureza->carCodigo) {
        const auto it = e.carimbos.find(e.natureza->carCodigo);
        if (it != e.carimbos.end())
            for (const QString& p : pedacos(it->second.texto(), 60, 4))
                if (!p.isEmpty() && r < 76)
                    f.escreve(++r, 1, p);
    }
    // Stops once the next row would be 76, so the last row these can take is 75.
    for (const QString& o : e.observacoesComplementares) {
        if (r + 1 >= 76)
            break;
        f.escreve(++r, 1, o.left(60));
    }
    // valorIcmsSimples only decides whether the notice appears. The printed credit is worked out
    // from the ICMS base and the branch's rate: 1,000.00 at 2.5 gives 25.00.
    if (e.valorIcmsSimples > Moeda()) {
        const double taxa = e.filial.percIcmsSimples;
        const Moeda credito = Moeda::deDouble(e.btIcms.paraDouble() * taxa / 100);
        // The pieces of kAvisoSimples are picked by position: the first is followed by the amount,
        // the second by the rate and the third stands alone. Keep their order when changing the
        // wording.
        f.escreve(++r, 1, (kAvisoSimples[0] + Format(QStringLiteral("%.2n"), {credito})).left(60));
        f.escreve(++r, 1, (kAvisoSimples[1] + FloatToStr(taxa) + QLatin1Char('%')).left(60));
        f.escreve(++r, 1, kAvisoSimples[2]);
    }
    for (int k = 0; k < 2; ++k) {
        // value(k) yields an empty string when fewer than two lines were entered, so a short list
        // is not an error and takes no row.
        const QString l = f.dialogos.complementares.value(k);
        if (!l.isEmpty() && r + 1 < 76)
            f.escreve(++r, 1, l);
    }
    // Same position as numeroContinuacao in configModelo207, so the number stands in one place on
    // continued and last pages. Both must move together.
    f.escreve(83, 125, numero7(e.chave.numNota));
}

} // namespace
} // namespace m207

// Builds the report without showing it. The bands go in as page header, one detail per item, then
// summary; the summary needs the product sum gathered while the details are built.
RelatorioGrafico relatorioNotaModelo207Grafico(const EntradaImpressaoNota& e)
{
    RelatorioGrafico r;
    r.titulo = QStringLiteral("Documento ") + QString::number(e.chave.numNota);
    const FonteItem courier{QStringLiteral("Courier New"), 9};
    FonteItem negrito = courier;
    negrito.negrito = true;
    FonteItem titulo = negrito;
    titulo.pontos = 12;
    auto rotulo = [](double x, double y, const QString& t, const FonteItem& f) { return ItemRelatorio::rotulo(x, y, t, f); };
    // Vertical unit of the whole report. Row positions and band heights are multiples of it plus
    // small margins, so changing it rescales them together.
    const double linha = 16;
    // A missing client becomes an empty record, so the labels below can read its fields without
    // testing for it.
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});

    // Every page: the branch, the document and its page, the client and the
    // column heads.
    BandaRelatorio topo;
    topo.tipo = BandaRelatorio::Tipo::CabecalhoPagina;
    topo.itens = {rotulo(0, 0, e.filial.nome, titulo),
                  rotulo(440, 0, QStringLiteral("DOCUMENTO ") + m207::numero7(e.chave.numNota), titulo),
                  rotulo(0, 1.5 * linha, QStringLiteral("EMISSAO"), negrito),
                  rotulo(80, 1.5 * linha, DateToStr(e.chave.dtEntrada), courier),
                  rotulo(440, 1.5 * linha, QStringLiteral("PAGINA "), negrito),
                  rotulo(0, 2.5 * linha, QStringLiteral("CLIENTE"), negrito),
                  rotulo(80, 2.5 * linha, QString::number(e.chave.codClifor) + QStringLiteral(" - ") + c.nome, courier),
                  rotulo(0, 3.5 * linha, QStringLiteral("CNPJ/CPF"), negrito),
                  rotulo(80, 3.5 * linha, c.cgc, courier),
                  rotulo(300, 3.5 * linha, QStringLiteral("I.E."), negrito),
                  rotulo(340, 3.5 * linha, c.inscEst, courier),
                  rotulo(0, 4.5 * linha, QStringLiteral("ENDERECO"), negrito),
                  rotulo(80, 4.5 * linha,
                         (c.endereco.trimmed() + QLatin1Char(',') + c.numero + QLatin1Char(' ') + c.complemento).trimmed() +
                             QStringLiteral(" - ") + c.bairro.trimmed() + QStringLiteral(" - ") + c.cidade.trimmed() +
                             QLatin1Char('/') + c.estado,
                         courier)};
    // Index 4 is the "PAGINA " label in the list above. An entry inserted before it shifts the
    // index and would put the page number on another label.
    topo.itens[4].numeroPagina = true;
    const double cabecalhos = 6 * linha;
    for (const auto& [x, texto] : std::vector<std::pair<double, const char*>>{
             {0, "CODIGO"}, {60, "DESCRICAO"}, {380, "UN"}, {410, "QUANT."}, {480, "UNITARIO"}, {580, "TOTAL"}})
        topo.itens.push_back(rotulo(x, cabecalhos, QString::fromLatin1(texto), negrito));
    // The heads start at 6 x 16 = 96, so the band is 96 + 16 + 4 = 116 high. The height follows
    // cabecalhos and needs no separate change when the heads move.
    topo.altura = cabecalhos + linha + 4;
    topo.linhaNaBase = true;
    r.bandas.push_back(topo);

    // A line per item, its price times its quantity as the text form has it.
    Moeda produtos;
    for (const ItemImpressao& i : e.itens) {
        // Same formula as the non-import branch of linhaItem. Each line is rounded before it is
        // added, so PRODUTOS equals the sum of the printed totals.
        const Moeda total = Moeda::deDouble(ArredondaAbnt(2, i.quantidade * i.precoUnit.paraDouble()));
        produtos += total;
        BandaRelatorio d;
        d.altura = linha;
        d.itens = {rotulo(0, 0, Format(QStringLiteral("%6.6d"), {i.codReduz}), courier),
                   rotulo(60, 0, i.descrProd.left(45), courier),
                   rotulo(380, 0, i.produto ? i.produto->unidPad : QString(), courier),
                   rotulo(410, 0, Format(QStringLiteral("%9.2n"), {i.quantidade}), courier),
                   rotulo(480, 0, m207::n12(i.precoUnit), courier),
                   rotulo(570, 0, m207::n12(total), courier)};
        r.bandas.push_back(d);
    }

    // The totals, the instalments and the observations.
    BandaRelatorio fim;
    fim.tipo = BandaRelatorio::Tipo::Sumario;
    fim.linhaNoTopo = true;
    // y is the position of the last line written. Each optional block raises it before writing,
    // and the band's height is taken from it at the end.
    double y = 4;
    fim.itens.push_back(rotulo(440, y, QStringLiteral("PRODUTOS"), negrito));
    fim.itens.push_back(rotulo(570, y, m207::n12(produtos), courier));
    if (e.vlrDescon != Moeda()) {
        y += linha;
        fim.itens.push_back(rotulo(440, y, QStringLiteral("DESCONTO"), negrito));
        fim.itens.push_back(rotulo(570, y, m207::n12(e.vlrDescon), courier));
    }
    y += linha;
    fim.itens.push_back(rotulo(440, y, QStringLiteral("TOTAL"), negrito));
    // The total comes from the document plus its labour; it is not PRODUTOS less DESCONTO, so it
    // also reflects charges that have no line here.
    fim.itens.push_back(rotulo(570, y, m207::n12(e.vlrNota + e.valores.totalMaoDeObra), courier));
    const std::vector<ParcelaImpressao> parcelas = e.parcelasDoDocumento(8);
    if (!parcelas.empty()) {
        y += 1.5 * linha;
        fim.itens.push_back(rotulo(0, y, QStringLiteral("VENCIMENTOS"), negrito));
        for (const ParcelaImpressao& p : parcelas) {
            y += linha;
            // One string holds three fields padded to 12, 10 and 12 characters. They line up
            // because Courier is fixed-pitch; a proportional font would need separate labels.
            fim.itens.push_back(rotulo(0, y,
                                       Format(QStringLiteral("%-12.12s"), {p.duplicata}) +
                                           Format(QStringLiteral("%-10.10s"), {textoVencimento(p, false)}) + m207::n12(p.valor),
                                       courier));
        }
    }
    if (!e.observacoes.isEmpty()) {
        y += 1.5 * linha;
        fim.itens.push_back(rotulo(0, y, QStringLiteral("OBSERVACOES"), negrito));
        for (const QString& o : e.observacoes) {
            y += linha;
            fim.itens.push_back(rotulo(0, y, o, courier));
        }
    }
    // Computed last, once y is final. With no discount, instalments or observations y ends at 20
    // and the band is 40 high.
    fim.altura = y + linha + 4;
    r.bandas.push_back(fim);
    return r;
}

void ImprimeNotaModelo207Grafico(const EntradaImpressaoNota& e, MotorImpressao&)
{
    const RelatorioGrafico r = relatorioNotaModelo207Grafico(e);
    mostraRelatorio(compoeRelatorio(r), r.titulo);
}

// The configuration is built on the first call and the same object is returned from then on, so
// the reference stays valid and callers share it read-only.
const ConfigLeiauteNota& configModelo207()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo207", 88, 136, 27);
        c.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::TipoImpressao, PassoPreImpressao::ModoTexto};
        // Items may use rows 27 to 53, which is 27 rows a page and stays clear of the totals that
        // rodape starts on row 57.
        c.ultimaLinhaItens = 53;
        c.dataHoraNoPrimeiroCabecalho = true;
        c.fechamento = FechamentoNota::PreviewUmaPagina;
        c.cabecalho = m207::cabecalho;
        // The same rows on which rodape prints the totals. If the totals move, these must follow.
        c.linhasEstrelas = {57, 59};
        c.numeroContinuacao = {83, 125};
        c.linhaComplementar = 27;
        // Stored here and read back by m207::item through f.config, so the columns are defined in
        // one place.
        c.linhaItem = m207::linhaItem();
        c.item = m207::item;
        c.depoisDosItens = m207::depoisDosItens;
        c.rodape = m207::rodape;
        return c;
    }();
    return c;
}

} // namespace krav
