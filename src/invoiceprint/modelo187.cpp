// Model 187, the family's reference form, 66 x 136, items on rows 23 to 39
// with a page header routine; the last page of a document of several pages
// is printed at once, a one-page document previewed. Models 191 and 198
// (also 209) are its sisters: the same form with other rows and a few
// blocks of their own, each a row of `FormaIrma187`.
#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

#include <memory>

namespace krav {

namespace m187 {
namespace {

// Right-aligned in 12 places: an amount placed at column 125 ends at 136, the last column of the
// form.
QString n12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }
QString numero7(int n) { return Format(QStringLiteral("%7.7d"), {n}); }

// A nature code starting with 3 marks an import. A document without a nature is not one, so the
// import rules in valoresLinha and rodape are skipped for it.
bool importacao(const EntradaImpressaoNota& e)
{
    return e.natureza && e.natureza->codNatOpe.startsWith(QLatin1Char('3'));
}

/// The labour operation code the nature line adds, by the recipient's
/// state and the document's year.
QString codigoMaoDeObra(const EntradaImpressaoNota& e)
{
    // A missing recipient counts as out of state. The slash belongs to the result because
    // cabecalho joins it straight to the nature code: in 2003, a recipient in RS with 5902 gets
    // 5902/5124.
    const bool rs = e.cliente && e.cliente->estado == QLatin1String("RS");
    if (e.chave.dtEntrada.year() > 2002)
        return rs ? QStringLiteral("/5124") : QStringLiteral("/6124");
    return rs ? QStringLiteral("/513") : QStringLiteral("/613");
}

/// What the first tax totals row holds beside the products total.
enum class TotaisIcms {
    BaseEValor,   ///< the ICMS base and value, then two "0,00" boxes
    SoCaixasZero, ///< the two "0,00" boxes only
    Substituicao, ///< the substitution base and value in those boxes
};

/// One form of the reference family: where its blocks stand and the few
/// blocks that differ.
struct FormaIrma187 {
    const char* rotina;
    int linhas = 66;
    int primeira = 23, ultima = 39;
    std::vector<PassoPreImpressao> passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::TipoImpressao,
                                             PassoPreImpressao::ModoTexto};
    std::vector<std::pair<Posicao, QString>> controles = {{{1, 1}, QStringLiteral("\x1B" "2")},
                                                          {{1, 3}, QStringLiteral("\x0F")}};
    FechamentoNota fechamento = FechamentoNota::PreviewUmaPagina;
    // emission header
    int linhaMarca = 3;
    int brancosEntrada = 18;
    int linhaNatureza = 7;
    /// Labour: the whole description with "/INDUSTRIALIZACAO" and the code
    /// with its suffix, unless the nature is a labour one already (else
    /// "/MAO DE OBRA" cut to 40 and the suffix always).
    bool naturezaIndustrializacao = false;
    bool dddSeparado = false; ///< the area code and telephone as two fields
    bool dataHoraSoNaPrimeiraPagina = false;
    int corteNatureza = 35; ///< the description without labour
    int linhaDestinatario = 10; ///< the recipient's first row; the next two, two rows apart
    int enderecoComComplemento = 0;
    // A maximo of zero or less drops the whole instalment block from cabecalho; model 194 uses
    // this.
    GeometriaParcelas parcelas;
    std::vector<int> estrelas = {42, 44};
    // Left empty by forma187, as is item; configIrma187 passes both on as they are and model 194
    // fills them.
    std::function<void(FolhaNota&)> continuacao;
    std::function<void(FolhaNota&, const ItemImpressao&, double)> item;
    LinhaItem linhaItem;
    // after the items
    bool tipo4NovaPaginaDepoisDosItens = false;
    /// The whole delivery line, left out when the document's observations
    /// already hold the delivery address.
    bool entregaCompletaSemObservacao = false;
    // last page
    int linhaTotais = 42;
    TotaisIcms totaisIcms = TotaisIcms::BaseEValor;
    bool produtosDasBasesDosItens = false; ///< the products total always the items' bases
    int linhaTransportadora = 47, linhaVolumes = 51, linhaLegenda = 54;
    /// The Simples regime's credit notice (two rows: the value "%8.2n" after
    /// the first text, the rate "%9.5n" between the second and third).
    QStringList avisoSimples;
    QStringList suspensaoIpi;
    // Checked for the stamps and the complementary lines; the credit and IPI notices take their
    // rows without looking at it.
    int limiteComplementar = 59; ///< the complementary block's last row
    // Row of the document number at the foot, in rodape and on continued pages alike, since
    // numeroContinuacao is taken from it.
    int linhaCanhoto = 63;
};

/// The carried quantity over the product's divisor. An import prints its
/// bases as the total, the unit price from them and the rate 17.
ValoresLinhaItem valoresLinha(const FolhaNota& f, const ItemImpressao& i, double quantidade)
{
    ValoresLinhaItem v = valoresLinhaItem(i, quantidade, RegraTotalItem::PrecoVezesQuantidade);
    if (importacao(f.nota)) {
        const Moeda total = ArredondaAbnt(2, i.bases());
        v.total = total;
        // The price comes from the rounded total, so bases of 1000.00 over a converted quantity of
        // 8 give 125.00. A zero quantity gives a zero price in place of a division by zero.
        v.unitario = v.quantidadeConvertida != 0 ? Moeda::deDouble(total.paraDouble() / v.quantidadeConvertida) : Moeda();
        v.aliqIcms = 17;
    }
    return v;
}

// Column set from which the sister models start; they change single entries through coluna, so a
// new column or position here reaches them too unless they override it.
LinhaItem linhaItem187()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 10},
                 {CampoItem::SitTribut, 68},
                 {CampoItem::Classe, 63, QStringLiteral("%2.2d")},
                 {CampoItem::Unidade, 73},
                 {CampoItem::QuantidadeConvertida, 78, QStringLiteral("%9.3f")},
                 {CampoItem::Unitario, 89, QStringLiteral("%12.2n")},
                 {CampoItem::Total, 105, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsArredondada, 120, QStringLiteral("%2.2d")},
                 {CampoItem::IpiTaxaArredondada, 125, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 129, QStringLiteral("%8.2n")}};
    l.secoes = GeometriaSecoes{};
    l.valores = valoresLinha;
    return l;
}

// Gives a reference into l.colunas for editing in place; adding columns afterwards could leave it
// dangling. The search goes by the current campo, so once a caller has changed that, the old field
// is no longer found.
ColunaItem& coluna(LinhaItem& l, CampoItem campo)
{
    for (ColunaItem& c : l.colunas)
        if (c.campo == campo)
            return c;
    throw std::logic_error("coluna ausente");
}

void cabecalho(FolhaNota& f, const FormaIrma187& g)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {g.linhaMarca, 86}, g.brancosEntrada);
    f.escreve(g.linhaMarca, 126, numero7(e.chave.numNota));
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    if (g.naturezaIndustrializacao) {
        // The suffix decides both fields: when it is empty the description and the code go out
        // bare, otherwise both are extended. This branch is taken even when the labour total is
        // zero.
        const QString sufixo = sufixoCfopMaoDeObra(e, e.valores.totalMaoDeObra, RegraCfopMaoDeObra::PorEstado);
        f.escreve(g.linhaNatureza, 1,
                  t.descNatOp.trimmed() + (sufixo.isEmpty() ? QString() : QStringLiteral("/INDUSTRIALIZACAO")));
        f.escreve(g.linhaNatureza, 45, t.codNatOpe + sufixo);
    } else if (e.valores.totalMaoDeObra != Moeda()) {
        // The cut comes after the joining, so a long description eats into the addition: 35
        // characters leave room for just "/MAO" and a blank. The 40 characters end before the code
        // at column 45.
        f.escreve(g.linhaNatureza, 1, (t.descNatOp + QStringLiteral("/MAO DE OBRA")).left(40));
        f.escreve(g.linhaNatureza, 45, t.codNatOpe + codigoMaoDeObra(e));
    } else {
        f.escreve(g.linhaNatureza, 1, t.descNatOp.left(g.corteNatureza));
        f.escreve(g.linhaNatureza, 45, t.codNatOpe);
    }
    const int l = g.linhaDestinatario;
    GeometriaDestinatario d = destinatarioEmTresLinhas(l);
    d.enderecoComComplemento = g.enderecoComComplemento;
    // The telephone moves to column 64 to make room for the area code that is written at column 60
    // after the recipient block.
    if (g.dddSeparado)
        d.fone = {l + 4, 64};
    if (g.dataHoraSoNaPrimeiraPagina && f.motor.NumeroPagina > 1)
        d.dataSaida = d.horaSaida = {};
    EscreveDestinatario(f, d);
    if (g.dddSeparado)
        f.escreve(l + 4, 60, e.cliente ? e.cliente->ddd : QString());
    if (g.parcelas.maximo > 0)
        EscreveParcelas(f, g.parcelas);
}

void depoisDosItens(FolhaNota& f, const FormaIrma187& g)
{
    const EntradaImpressaoNota& e = f.nota;
    // The row is set after the page change, so 31 stands whatever novaPagina leaves in f.linha;
    // the closing blocks of a type 4 document then follow from there.
    if (g.tipo4NovaPaginaDepoisDosItens && e.chave.tipoNota == 4) {
        f.novaPagina();
        f.linha = 31;
    }
    // The same default geometry as in linhaItem187; a change to one has to be made in the other.
    FechaSecoes(f, GeometriaSecoes{});
    EscreveBonificacao(f, {{10, 33, 45, 47, 53, 55, 71}});
    if (e.vlrDescon != Moeda() && e.chave.tipoNota != 4) {
        f.avanca();
        f.escreve(f.linha, 10, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 105, n12(e.vlrDescon));
    }
    // Leaves one blank row: from 30 this goes to 31 and the first avanca to 32. The extra row is
    // passed over even when no observation follows.
    ++f.linha;
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 10, o);
    }
    QString entrega;
    if (!g.entregaCompletaSemObservacao) {
        const QString local = localEntrega(e);
        if (!local.isEmpty())
            entrega = QStringLiteral("LOCAL DE ENTREGA: ") + local;
    } else if (!e.enderecoEntregaNasObservacoes) {
        entrega = linhaLocalEntregaCompleta(e);
    }
    if (!entrega.isEmpty()) {
        f.avanca();
        f.escreve(f.linha, 10, entrega);
    }
}

// Totals, carrier and volumes stand on fixed rows of the form; from the legend on, r carries the
// last row used and the optional texts take the next ones.
void rodape(FolhaNota& f, const FormaIrma187& g)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    const int t = g.linhaTotais;
    if (g.totaisIcms == TotaisIcms::BaseEValor) {
        // Labour with ICMS enters both boxes: a base of 500.00 and labour of 300.00 print 800.00.
        // Labour without it stays out of the base, and that base starts one column further left.
        if (v.icmsMaoDeObra != Moeda()) {
            f.escreve(t, 13, n12(e.btIcms + v.totalMaoDeObra));
            f.escreve(t, 41, n12(e.vlrIcms + v.icmsMaoDeObra));
        } else {
            f.escreve(t, 12, n12(e.btIcms));
            f.escreve(t, 41, n12(e.vlrIcms));
        }
    }
    const bool substituicao = g.totaisIcms == TotaisIcms::Substituicao;
    f.escreve(t, 76, n12(substituicao ? e.btSubstit : Moeda()));
    f.escreve(t, 104, n12(substituicao ? e.vlrIcmSub : Moeda()));
    // The first case that applies wins: the form's own rule, then type 4, which takes the document
    // value, then an import. An import of type 4 therefore prints vlrNota, unless the form demands
    // the item bases.
    Moeda produtos = e.btIcms + e.biIcms + e.boIcms + e.vlrOutIcm;
    if (g.produtosDasBasesDosItens)
        produtos = f.somaBasesDocumento;
    else if (e.chave.tipoNota == 4)
        produtos = e.vlrNota;
    else if (importacao(e))
        produtos = f.somaBasesDocumento;
    f.escreve(t, 125, n12(produtos));
    f.escreve(t + 2, 13, n12(e.freteNo));
    f.escreve(t + 2, 49, n12(Moeda()));
    f.escreve(t + 2, 68, n12(e.despesTri));
    f.escreve(t + 2, 96, n12(e.vlrIpi));
    f.escreve(t + 2, 125, n12(e.vlrNota + v.totalMaoDeObra));

    const int c = g.linhaTransportadora;
    EscreveTransportadora(f, {{c, 1}, {c, 79}, {c, 90}, {c, 103}, {c, 115}, {c + 2, 1}, {c + 2, 65}, {c + 2, 108}, {c + 2, 115}});
    EscreveVolumes(f, {g.linhaVolumes, {1, 20, 58, 90, 108, 125}, true});

    int r = EscreveLegenda(f, g.linhaLegenda, {{{1, 13, 25, 37, 49}, {1, 13, 25, 37, 49}}});
    // A non-empty avisoSimples has to hold three texts, since entries 0, 1 and 2 are read without
    // a check of the length.
    if (!g.avisoSimples.isEmpty() && e.valorIcmsSimples > Moeda()) {
        f.escreve(++r, 1, g.avisoSimples[0] + Format(QStringLiteral("%8.2n"), {e.valorIcmsSimples}));
        f.escreve(++r, 1, g.avisoSimples[1] + Format(QStringLiteral("%9.5n"), {e.percIcmsSimples}) + g.avisoSimples[2]);
    }
    if (e.ipiSuspenso)
        for (const QString& s : g.suspensaoIpi)
            f.escreve(++r, 1, s);
    const int limite = g.limiteComplementar;
    // The nature's stamp comes before the document's. Zero means no stamp and is left out; a code
    // present in both places is printed twice.
    std::vector<int> carimbos;
    if (e.natureza && e.natureza->carCodigo)
        carimbos.push_back(e.natureza->carCodigo);
    for (int codigo : v.carimbos)
        if (codigo)
            carimbos.push_back(codigo);
    for (int codigo : carimbos) {
        const auto it = e.carimbos.find(codigo);
        if (it == e.carimbos.end())
            continue;
        // Blank pieces use no row. With a limit of 59, r = 58 still writes row 59, and after that
        // nothing more is added.
        for (const QString& p : pedacos(it->second.texto(), 60, 4))
            if (!p.trimmed().isEmpty() && r < limite)
                f.escreve(++r, 1, p);
    }
    for (const QString& o : e.observacoesComplementares)
        if (r + 1 <= limite)
            f.escreve(++r, 1, o.left(60));
    for (int k = 0; k < 2; ++k) {
        const QString linha = f.dialogos.complementares.value(k);
        if (!linha.trimmed().isEmpty() && r + 1 <= limite)
            f.escreve(++r, 1, linha);
    }
    f.escreve(g.linhaCanhoto, 126, numero7(e.chave.numNota));
}

// Turns a form into the configuration. The copy on the heap is held by the three lambdas through
// the shared pointer, so the caller's local form may go out of scope; changes made to it after
// this call have no effect.
ConfigLeiauteNota configIrma187(const FormaIrma187& forma)
{
    const auto g = std::make_shared<const FormaIrma187>(forma);
    ConfigLeiauteNota c;
    c.rotina = QString::fromLatin1(g->rotina);
    c.linhas = g->linhas;
    c.colunas = 136;
    c.passos = g->passos;
    c.controles = g->controles;
    c.primeiraLinhaItens = g->primeira;
    c.ultimaLinhaItens = g->ultima;
    c.carregaSemBase = true;
    c.dataHoraNoPrimeiroCabecalho = true;
    c.fechamento = g->fechamento;
    c.cabecalho = [g](FolhaNota& f) { cabecalho(f, *g); };
    c.continuacao = g->continuacao;
    c.item = g->item;
    c.linhasEstrelas = g->estrelas;
    c.numeroContinuacao = {g->linhaCanhoto, 126};
    c.linhaComplementar = g->primeira;
    c.linhaItem = g->linhaItem;
    c.depoisDosItens = [g](FolhaNota& f) { depoisDosItens(f, *g); };
    c.rodape = [g](FolhaNota& f) { rodape(f, *g); };
    return c;
}

// Returns a fresh form by value, the starting point of models 187, 191, 194 and 198. A value
// changed here reaches those of them that do not set their own.
FormaIrma187 forma187()
{
    FormaIrma187 g{"ImprimeNotaModelo187Formulario"};
    g.parcelas = {17, 9, {1, 48, 95}, 16, 30, QStringLiteral("%12.2n"), false};
    g.linhaItem = linhaItem187();
    g.tipo4NovaPaginaDepoisDosItens = true;
    g.suspensaoIpi = {QStringLiteral("SAIDA COM SUSPENSAO DE IPI - LEI 10637/2002"), QStringLiteral("ARTIGO 29, INCISO II E III")};
    return g;
}

// ---- model 194's own blocks ----------------------------------------------------------

const GeometriaSecoes kSecoes194{10, 105, QString(), QStringLiteral("INDUSTRIALIZACAO"),
                                 QStringLiteral("VALOR TOTAL DO DESCONTO DOS ITENS:"), false};

/// The size line of the item rows from `de` to `ate` (exclusive): each
/// sized row's size, "/", its quantity rounded and a blank, cut to 126;
/// written on the next row at the description's column.
void linhaTamanhos(FolhaNota& f, const ItemImpressao* de, const ItemImpressao* ate)
{
    // Takes a half-open range, so equal pointers write nothing. Size 38 with quantity 12 and size
    // 40 with 5.6 become "38/12 40/6".
    QString linha;
    for (const ItemImpressao* i = de; i != ate; ++i)
        if (!i->tamanho.isEmpty()) {
            // "%4.4s" and "%4d" trimmed: the size's first four characters
            // and the rounded quantity, without the padding.
            linha += QStringView(i->tamanho).left(4).trimmed();
            linha += QLatin1Char('/');
            linha += QString::number(Round(i->quantidade));
            linha += QLatin1Char(' ');
        }
    if (linha.isEmpty())
        return;
    f.avanca();
    // From column 10, 126 characters end at 135, within the 136 columns.
    f.escreve(f.linha, 10, linha.left(126));
}

/// The rows without ICMS bases carried into `i` and `i` itself.
const ItemImpressao* inicioDoCarregamento(const EntradaImpressaoNota& e, const ItemImpressao& i)
{
    // i must be an element of e.itens itself, not a copy, because the walk goes backwards through
    // the array by pointer. With bases only on items 0 and 3, the call for 3 returns item 1.
    const ItemImpressao* p = &i;
    while (p != e.itens.data() && !(p - 1)->temBase())
        --p;
    return p;
}

// Serves as the form's item hook: the shared row first, then the sizes of that row and of those
// carried into it, so the size line lands below its item. &i + 1 makes the range include i.
void item194(FolhaNota& f, const ItemImpressao& i, double quantidade)
{
    EscreveLinhaItem(f, f.config.linhaItem, i, quantidade);
    linhaTamanhos(f, inicioDoCarregamento(f.nota, i), &i + 1);
}

void depoisDosItens194(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // The sized rows after the last printed one.
    const ItemImpressao* fim = e.itens.data() + e.itens.size();
    // Walks back from the end over items without a base. When the last item has one, sobra stays
    // at fim and nothing is written; when none has, the whole list is covered.
    const ItemImpressao* sobra = fim;
    while (sobra != e.itens.data() && !(sobra - 1)->temBase())
        --sobra;
    linhaTamanhos(f, sobra, fim);
    FechaSecoes(f, kSecoes194);
    EscreveBonificacao(f, {{10, 33, 45, 47, 53, 55, 71}});
    // Item totals less bases and labour: 1200.00 against 900.00 of bases and 250.00 of labour
    // leaves 50.00. Without the labour term, labour would show up as a discount.
    const Moeda desconto = f.somaTotaisDocumento - (e.btIcms + e.biIcms + e.boIcms + e.valores.totalMaoDeObra);
    if (desconto != Moeda() && e.chave.tipoNota != 4) {
        f.avanca();
        f.escreve(f.linha, 10, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 105, n12(desconto));
    }
    EscreveCarimboNatureza(f, 70, 10);
    EscreveCarimbosDocumento(f, 10, carimboEmDuasLinhas);
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 10, o);
    }
    EscreveLocalEntrega(f, 10, 29, true);
}

// Rows are fixed here, so linhaTotais, linhaLegenda and the other footer rows of FormaIrma187 do
// not move this footer.
void rodape194(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    f.escreve(42, 76, n12(Moeda()));
    f.escreve(42, 104, n12(Moeda()));
    f.escreve(42, 125, n12(e.chave.tipoNota == 4 ? Moeda() : e.btIcms + e.biIcms + e.boIcms));
    f.escreve(44, 13, n12(e.freteNo));
    f.escreve(44, 49, n12(Moeda()));
    f.escreve(44, 68, n12(Moeda()));
    f.escreve(44, 96, n12(e.vlrIpi));
    f.escreve(44, 125, n12(e.vlrNota + v.totalMaoDeObra));
    GeometriaTransportadora t{{47, 1}, {47, 79}, {47, 90}, {47, 103}, {47, 115}, {49, 1}, {49, 65}, {49, 108}, {49, 115}};
    t.motoristaNoNome = false;
    EscreveTransportadora(f, t);
    GeometriaVolumes vol{51, {1, 20, 58, 90, 108, 125}, false};
    vol.formatoPeso = QStringLiteral("%8.3n");
    vol.pesoZeroEmBranco = true;
    EscreveVolumes(f, vol);
    int r = EscreveLegenda(f, 53, {{{1, 13, 25, 37, 49}, {61, 73, 85, 97, 109}}});
    if (e.vendedor1) {
        f.escreve(++r, 1, QStringLiteral("VENDEDOR:"));
        f.escreve(r, 11, QString::number(e.codVend1));
        f.escreve(r, 20, *e.vendedor1);
    }
    // Lines stop at row 59, which keeps them off the credit line on row 60. A line of blanks
    // counts as text here and takes a row.
    for (int k = 0; k < 2; ++k) {
        const QString linha = f.dialogos.complementares.value(k);
        if (!linha.isEmpty() && r < 59)
            f.escreve(++r, 1, linha);
    }
    if (e.valorIcmsSimples > Moeda())
        f.escreve(60, 1, QStringLiteral("VALOR: R$ ") + Format(QStringLiteral("%8.2n"), {e.valorIcmsSimples}) +
                             QStringLiteral("   ALIQUOTA: ") + Format(QStringLiteral("%5.2n"), {e.percIcmsSimples}) +
                             QLatin1Char('%'));
    f.escreve(63, 126, numero7(e.chave.numNota));
}

} // namespace
} // namespace m187

const ConfigLeiauteNota& configModelo194()
{
    static const ConfigLeiauteNota c = [] {
        m187::FormaIrma187 g = m187::forma187();
        g.rotina = "ImprimeNotaModelo194";
        g.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::ModoTexto, PassoPreImpressao::TipoImpressao};
        g.controles = {{{1, 3}, QStringLiteral("\x0F")}};
        g.fechamento = FechamentoNota::Preview;
        g.primeira = 20;
        g.linhaMarca = 4;
        g.brancosEntrada = 15;
        g.linhaNatureza = 9;
        g.naturezaIndustrializacao = true;
        g.linhaDestinatario = 12;
        g.dddSeparado = true;
        g.dataHoraSoNaPrimeiraPagina = true;
        g.parcelas.maximo = 0;
        g.estrelas = {44};
        // 82 asterisks from column 55 fill the row up to column 136.
        g.continuacao = [](FolhaNota& f) { f.escreve(42, 55, QString(82, QLatin1Char('*'))); };
        g.tipo4NovaPaginaDepoisDosItens = false;
        LinhaItem& l = g.linhaItem;
        ColunaItem& codigo = m187::coluna(l, CampoItem::Codigo);
        codigo.formato = QStringLiteral("%d");
        codigo.largura = 4;
        l.descricao = descricaoImpressaModelos75e82;
        ColunaItem& q = m187::coluna(l, CampoItem::QuantidadeConvertida);
        q.formato = QStringLiteral("%9.1n");
        m187::coluna(l, CampoItem::Unitario).formato = QStringLiteral("%11.2n");
        m187::coluna(l, CampoItem::AliqIcmsArredondada).coluna = 118;
        // Looked up by the old field before campo is replaced; a later search for
        // IpiTaxaArredondada would throw.
        ColunaItem& taxaIpi = m187::coluna(l, CampoItem::IpiTaxaArredondada);
        taxaIpi.campo = CampoItem::IpiArredondada;
        taxaIpi.coluna = 122;
        ColunaItem& ipi = m187::coluna(l, CampoItem::ValorIpi);
        ipi.coluna = 125;
        ipi.formato = QStringLiteral("%11.2n");
        // Removes valoresLinha, so the import total, price and rate it sets do not apply to this
        // model.
        l.valores = {};
        // Has to stay the geometry that depoisDosItens194 hands to FechaSecoes.
        l.secoes = m187::kSecoes194;
        l.somaComIpi = true;
        g.item = m187::item194;
        // The form is copied here, so edits to g have to come before. The blocks after the items
        // and the footer are exchanged on the finished configuration because FormaIrma187 has no
        // member for them.
        ConfigLeiauteNota c = m187::configIrma187(g);
        c.depoisDosItens = m187::depoisDosItens194;
        c.rodape = m187::rodape194;
        return c;
    }();
    return c;
}

const ConfigLeiauteNota& configModelo187()
{
    static const ConfigLeiauteNota c = m187::configIrma187(m187::forma187());
    return c;
}

const ConfigLeiauteNota& configModelo198()
{
    static const ConfigLeiauteNota c = [] {
        m187::FormaIrma187 g = m187::forma187();
        g.rotina = "ImprimeNotaModelo198";
        g.primeira = 22;
        g.linhaNatureza = 8;
        g.linhaDestinatario = 11;
        g.parcelas.linha = 18;
        g.parcelas.maximo = 3;
        g.tipo4NovaPaginaDepoisDosItens = false;
        m187::coluna(g.linhaItem, CampoItem::Codigo).campo = CampoItem::ReferenciaAtePonto;
        // A blank order number leaves the description alone; otherwise "PARAFUSO" with order 123
        // becomes "PARAFUSO OC.123".
        g.linhaItem.descricao = [](const EntradaImpressaoNota&, const ItemImpressao& i) {
            return i.ordCompCli.trimmed().isEmpty() ? i.descrProd : i.descrProd + QStringLiteral(" OC.") + i.ordCompCli;
        };
        g.totaisIcms = m187::TotaisIcms::SoCaixasZero;
        g.linhaLegenda = 53;
        g.avisoSimples = {QStringLiteral("PERMITE O APROVEITAMENTO DO CREDITO DE ICMS NO VALOR DE R$ "),
                          QStringLiteral("CORRESPONDENTE A ALIQUOTA DE "),
                          QStringLiteral("% NOS TERMOS DO ART.23 DA LC 123.")};
        g.limiteComplementar = 57;
        return m187::configIrma187(g);
    }();
    return c;
}

const ConfigLeiauteNota& configModelo191()
{
    // On this longer page the items, totals, carrier, volumes, legend and foot number have their
    // rows restated one by one, because the blocks do not derive their rows from one another.
    static const ConfigLeiauteNota c = [] {
        m187::FormaIrma187 g = m187::forma187();
        g.rotina = "ImprimeNotaModelo191";
        g.linhas = 72;
        g.primeira = 27;
        g.ultima = 45;
        g.brancosEntrada = 12;
        g.linhaNatureza = 10;
        g.corteNatureza = 40;
        g.linhaDestinatario = 13;
        g.enderecoComComplemento = 68;
        g.parcelas = {21, 9, {1, 47, 93}, 16, 29, QStringLiteral("%12.2n"), false};
        g.estrelas.clear();
        g.tipo4NovaPaginaDepoisDosItens = false;
        ColunaItem& q = m187::coluna(g.linhaItem, CampoItem::QuantidadeConvertida);
        q.coluna = 76;
        q.formato = QStringLiteral("%12.2f");
        ColunaItem& ipi = m187::coluna(g.linhaItem, CampoItem::ValorIpi);
        ipi.coluna = 130;
        ipi.formato = QStringLiteral("%7.2n");
        // Without a product the text is empty; otherwise the first 47 characters of its
        // observation are used.
        g.linhaItem.linhaAntes = [](const EntradaImpressaoNota&, const ItemImpressao& i) {
            return i.produto ? i.produto->observacao.left(47) : QString();
        };
        g.entregaCompletaSemObservacao = true;
        g.linhaTotais = 48;
        g.totaisIcms = m187::TotaisIcms::Substituicao;
        g.produtosDasBasesDosItens = true;
        g.linhaTransportadora = 53;
        g.linhaVolumes = 57;
        g.linhaLegenda = 60;
        g.suspensaoIpi.clear();
        g.limiteComplementar = 64;
        g.linhaCanhoto = 69;
        return m187::configIrma187(g);
    }();
    return c;
}

} // namespace krav
