// Models 13, 43 and 83: one page each, previewed. Models 13 and 43 choose
// between their full form and the shared quote; they start with classes
// the form prints beforehand. Model 83 prints the total in words, prices
// cubic-metre products by the piece and derives its discount.
#include "core/arredondamento.h"
#include "core/dialogos.h"
#include "core/extenso.h"
#include "core/formato.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoiceprint/folha_linhas.h"
#include "invoiceprint/leiautes_nota.h"

namespace krav {

namespace m13 {
namespace {

// Prints three invoice forms through callbacks for header, item lines, after-items block and
// footer. Models 13 and 43 enter by ImprimeNotaModelo13e43, which takes the full form or the
// consumer layout from the user's choice. The after-items blocks are one routine driven by a table
// of columns and function pointers for each model. Model 83 has an order to keep: verifica83 turns
// away a negative total before it is put into words, antesDosItens83 starts f.somaItens with the
// freight, the items add to it, and depoisDosItens83 subtracts the bases to find the discount.
QString n(const char* formato, Moeda v) { return Format(QString::fromLatin1(formato), {v}); }

/// "XX" for an exit at the mark; for an entry `entrada` at its column.
void marca(FolhaNota& f, Posicao saida, int colunaEntrada, const QString& entrada)
{
    // Both directions share the row; model 13 puts "XX" at column 83 for an exit and "X" at 110
    // for an entry.
    if (f.nota.saida())
        f.escreve(saida.linha, saida.coluna, QStringLiteral("XX"));
    else
        f.escreve(saida.linha, colunaEntrada, entrada);
}

GeometriaDestinatario destinatario(int l1, int l2, int l3)
{
    // The columns are common to the three models and only the rows come from the caller. Model 83
    // then clears or adds positions of its own, so a change here moves fields on all three forms.
    GeometriaDestinatario d;
    d.nome = {l1, 1};
    d.codigo = {l1, 70};
    d.cgc = {l1, 88};
    d.data = {l1, 110};
    d.endereco = {l2, 1};
    d.bairro = {l2, 70};
    d.cep = {l2, 100};
    d.cidade = {l3, 1};
    d.fone = {l3, 55};
    d.foneComDdd = true;
    d.estado = {l3, 80};
    d.inscEst = {l3, 88};
    return d;
}

bool temSubstituicao(const EntradaImpressaoNota& e, bool ateMaoDeObra)
{
    if (!naturezaTributada(e))
        return false;
    for (const ItemImpressao& i : e.itens) {
        // Stops at the first labour item instead of skipping it, so it relies on the labour lines
        // coming after the goods.
        if (ateMaoDeObra && i.maoDeObra())
            break;
        if (i.produto && i.produto->substituicao)
            return true;
    }
    return false;
}

void entregaCom(FolhaNota& f, int coluna, int colunaTexto, const QString& texto)
{
    f.escreve(f.linha, coluna, QStringLiteral("LOCAL DE ENTREGA:"));
    f.escreve(f.linha, colunaTexto, texto);
}

/// What models 13, 43 and 83 print after their items, each on the next
/// row: the bonus line, the discount, the document's stamps (the code
/// before the first of two lines), the observations and the delivery
/// place.
struct DepoisDosItensFormulario {
    std::optional<GeometriaBonificacao> bonificacao;
    struct {
        int coluna = 0, colunaValor = 0;
        const char* formato = "%12.2n";
    } desconto;
    /// The discount printed; none: the document's `Vlr_Descon`.
    Moeda (*valorDesconto)(const FolhaNota&) = nullptr;
    int colunaCarimbos = 0; ///< 0: no stamps after the items
    int colunaObservacoes = 0;
    /// A blank row before the delivery line.
    bool linhaAntesDaEntrega = false;
    int colunaEntrega = 0, colunaTextoEntrega = 0;
    // Not tested for null, unlike valorDesconto: a form must set it, because a client with a
    // delivery address leads straight to the call.
    QString (*textoEntrega)(const ClienteImpressao&) = nullptr;
};

void EscreveDepoisDosItens(FolhaNota& f, const DepoisDosItensFormulario& d)
{
    const EntradaImpressaoNota& e = f.nota;
    if (d.bonificacao)
        EscreveBonificacao(f, *d.bonificacao);
    // A form's own function takes precedence over vlrDescon. Only zero suppresses the line, so a
    // negative value is printed too.
    const Moeda desconto = d.valorDesconto ? d.valorDesconto(f) : e.vlrDescon;
    if (desconto != Moeda()) {
        f.avanca();
        f.escreve(f.linha, d.desconto.coluna, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, d.desconto.colunaValor, n(d.desconto.formato, desconto));
    }
    if (d.colunaCarimbos > 0)
        EscreveCarimbosDocumento(f, d.colunaCarimbos, carimboComCodigoEmDuasLinhas, 4);
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, d.colunaObservacoes, o);
    }
    // An address made of spaces counts as none. The optional blank row is taken only in here, so
    // no gap is left when there is no delivery line.
    if (e.cliente && !e.cliente->endEnt.trimmed().isEmpty()) {
        if (d.linhaAntesDaEntrega)
            f.avanca();
        f.avanca();
        entregaCom(f, d.colunaEntrega, d.colunaTextoEntrega, d.textoEntrega(*e.cliente));
    }
}

/// The labour lines of a form with a labour block: the items from 1000 on.
std::vector<const ItemImpressao*> itensMaoDeObra(const EntradaImpressaoNota& e)
{
    // The pointers lead into e.itens, so they hold only while the document lives and its item list
    // is unchanged.
    std::vector<const ItemImpressao*> r;
    for (const ItemImpressao& i : e.itens)
        if (i.numItem >= 1000)
            r.push_back(&i);
    return r;
}

// ---- model 13 -------------------------------------------------------------------------

void cabecalho13(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(3, 123, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    marca(f, {6, 83}, 110, QStringLiteral("X"));
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    QString descricao = t.descNatOp.trimmed(), cfop = t.codNatOpe;
    // An empty suffix leaves the goods' nature alone; otherwise the code grows by the suffix and
    // "VENDA" becomes "VENDA/" plus descMaoDeObra, so both cells name the service together.
    const QString sufixo = sufixoCfopMaoDeObra(e, e.valores.totalMaoDeObra, RegraCfopMaoDeObra::CfopDoServico);
    if (!sufixo.isEmpty()) {
        cfop += sufixo;
        descricao += QLatin1Char('/') + e.descMaoDeObra;
    }
    // Padded and cut to 38, the text ends at column 38 and cannot reach the code at 40, even with
    // the service added.
    f.escreve(10, 1, Format(QStringLiteral("%-38.38s"), {descricao}));
    f.escreve(10, 40, cfop);
    EscreveDestinatario(f, destinatario(13, 15, 17));
    EscreveParcelas(f, {20, 6, {1, 71}, 50, 26, QStringLiteral("%12.2n"), true});
}

/// The product's second and third names under the description; the
/// stamp and the substitution and reduced-base marks.
LinhaItem linhaItem13()
{
    LinhaItem l;
    // Each entry carries its own column, so the list need not follow the paper: the unit at 65
    // comes before the tax situation at 60. The last value starts at 128 and is nine wide, ending
    // at 136, the form's width.
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d"), 0, true},
                 {CampoItem::Descricao, 10, {}, 40},
                 {CampoItem::Carimbo, 50, QStringLiteral("%2.2d")},
                 {CampoItem::MarcaSubstituicao, 52},
                 {CampoItem::MarcaReducao, 53},
                 {CampoItem::Classe, 56, QStringLiteral("%2.2d")},
                 {CampoItem::Unidade, 65},
                 {CampoItem::SitTribut, 60},
                 {CampoItem::Quantidade, 69, QStringLiteral("%9.3f")},
                 {CampoItem::Unitario, 81, QStringLiteral("%12.4f")},
                 {CampoItem::Total, 102, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsInteira, 117, QStringLiteral("%2.2d")},
                 {CampoItem::IpiTaxa, 121, QStringLiteral("%4.1f")},
                 {CampoItem::ValorIpi, 128, QStringLiteral("%9.2n")}};
    l.linhasAbaixo = nomesDoProduto;
    return l;
}

void depoisDosItens13(FolhaNota& f)
{
    // Built once, since it holds only layout. The names must keep the order of the struct's
    // fields, as C++ requires of designated initializers, and the lambda must stay without
    // captures to convert to a plain function pointer.
    static const DepoisDosItensFormulario d{
        .bonificacao = GeometriaBonificacao{{10, 22, 35, 37, 43, 45, 102}},
        .desconto = {10, 102, "%12.2n"},
        .colunaCarimbos = 10,
        .colunaObservacoes = 9,
        .linhaAntesDaEntrega = true,
        .colunaEntrega = 9,
        .colunaTextoEntrega = 28,
        .textoEntrega = [](const ClienteImpressao& c) {
            // Parts are trimmed but the separators are fixed: "Rua A", "10", "Sala 2", "Centro",
            // "Campinas" and "SP" give "Rua A,10 Sala 2 - Centro Campinas/SP", and an empty part
            // leaves its comma or space behind.
            return c.endEnt.trimmed() + QLatin1Char(',') + c.numEnt.trimmed() + QLatin1Char(' ') + c.complEnt.trimmed() +
                   QStringLiteral(" - ") + c.baiEnt.trimmed() + QLatin1Char(' ') + c.cidEnt.trimmed() + QLatin1Char('/') +
                   c.estEnt.trimmed();
        }};
    EscreveDepoisDosItens(f, d);
}

void rodape13(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const Moeda maoDeObra = e.valores.totalMaoDeObra;
    // The block depends on the total, not on the lines: with a zero total even existing labour
    // items are not printed here.
    if (maoDeObra != Moeda()) {
        f.escreve(48, 107, QStringLiteral("TOTAL"));
        f.escreve(49, 81, QStringLiteral("QUANT."));
        f.escreve(49, 92, QStringLiteral("VLR.UN."));
        f.escreve(49, 106, QStringLiteral("XXXXXXX"));
        int r = 49;
        for (const ItemImpressao* i : itensMaoDeObra(e)) {
            ++r;
            f.escreve(r, 1, Format(QStringLiteral("%6.6d"), {i->codReduz}));
            f.escreve(r, 12, i->descrProd);
            // A second description takes a row of its own, and the quantity, price and total then
            // go beside it, because r has already moved.
            if (!i->descrPro2.isEmpty())
                f.escreve(++r, 12, i->descrPro2);
            f.escreve(r, 78, Format(QStringLiteral("%9.1f"), {i->quantidade}));
            f.escreve(r, 89, Format(QStringLiteral("%10.2f"), {i->precoUnit}));
            f.escreve(r, 102, Format(QStringLiteral("%11.2f"), {i->precoUnit.paraDouble() * i->quantidade}));
        }
        // The rate is a percentage: 5 on labour of 200.00 gives 10.00. Row 50 is fixed and shared
        // with the first labour line, whose own total ends at column 112.
        f.escreve(50, 127, n("%10.2n", Moeda::deDouble(e.filial.percIssqn * maoDeObra.paraDouble() / 100)));
        f.escreve(54, 120, Format(QStringLiteral("%4.2n"), {e.filial.percIssqn}));
        f.escreve(54, 127, n("%10.2n", maoDeObra));
    }
    const QString zero = n("%12.2n", Moeda());
    f.escreve(57, 1, n("%12.2n", e.btIcms));
    f.escreve(57, 27, n("%12.2n", e.vlrIcms));
    f.escreve(57, 53, zero);
    f.escreve(57, 79, zero);
    // The freight is taken out because it has its own cell on row 59: bases of 110.00 with freight
    // 10.00 print 100.00.
    f.escreve(57, 125, n("%12.2n", e.btIcms + e.biIcms + e.boIcms - e.freteNo));
    f.escreve(59, 1, n("%12.2n", e.freteNo));
    f.escreve(59, 27, zero);
    f.escreve(59, 53, n("%12.2n", e.despesTri));
    f.escreve(59, 79, n("%12.2n", e.vlrIpi));
    f.escreve(59, 125, n("%12.2n", e.vlrNota + maoDeObra));
    EscreveTransportadora(f, {{62, 1}, {62, 75}, {62, 82}, {62, 95}, {62, 104}, {64, 1}, {64, 60}, {64, 95}, {64, 104}});
    EscreveVolumes(f, {66, {1, 20, 40, 65, 95, 118}, false});
    int r = 68;
    if (temSubstituicao(e, true)) {
        f.escreve(++r, 12, QStringLiteral("# ICMS PAGO NA FONTE POR SUBSTITUTO TRIB"));
        f.escreve(++r, 12, QStringLiteral("UTARIO CFE. ART.6 INC.XXV DECR.33178/89."));
    }
    if (!e.ocDoClie.isEmpty())
        f.escreve(++r, 12, QStringLiteral("Ord.Compr : ") + e.ocDoClie);
    for (int k = 0; k < 2; ++k)
        if (!f.dialogos.complementares.value(k).isEmpty())
            f.escreve(++r, 12, f.dialogos.complementares.value(k));
    // The redispatch comes from the invoice dialog's state at printing time, not from f.dialogos
    // as the complementary lines do.
    const QString redespacho = dialogosNota().transporte.valor(QStringLiteral("edTransporRedespacho"));
    if (!redespacho.isEmpty())
        f.escreve(++r, 12, QStringLiteral("REDESPACHO:") + redespacho);
    // The preset classes are on the form: only those the document added.
    for (int k = 6; k < f.classes.classes().size(); ++k)
        f.escreve(75 + k - 6, 1, f.classes.classes()[k]);
    f.escreve(83, 120, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
}

// ---- model 43 -------------------------------------------------------------------------

void cabecalho43(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    marca(f, {5, 75}, 84, QStringLiteral("X"));
    const QString numero = Format(QStringLiteral("%7.7d"), {e.chave.numNota});
    f.escreve(5, 113, numero);
    f.escreve(5, 127, numero);
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(10, 1, t.descNatOp);
    f.escreve(10, 40, t.codNatOpe);
    EscreveDestinatario(f, destinatario(13, 15, 17));
    EscreveParcelas(f, {20, 3, {1, 42, 83}, 12, 24, QStringLiteral("%13.2n"), true});
}

LinhaItem linhaItem43()
{
    LinhaItem l;
    // The description's 38 characters from column 9 end at 46, and the two marks and the stamp
    // follow at 47, 48 and 49 with no gap, so a wider description would collide with them.
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 9, {}, 38},
                 {CampoItem::MarcaSubstituicao, 47},
                 {CampoItem::MarcaReducao, 48},
                 {CampoItem::Carimbo, 49, QStringLiteral("%3.3d")},
                 {CampoItem::Classe, 53, QStringLiteral("%2.2d")},
                 {CampoItem::Unidade, 60},
                 {CampoItem::SitTribut, 56},
                 {CampoItem::Quantidade, 64, QStringLiteral("%7.2f")},
                 {CampoItem::Unitario, 73, QStringLiteral("%12.2f")},
                 {CampoItem::Total, 88, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsInteira, 103, QStringLiteral("%2.2d")},
                 {CampoItem::IpiArredondada, 109, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 113, QStringLiteral("%7.2n")}};
    l.linhasAbaixo = nomesDoProduto;
    return l;
}

void depoisDosItens43(FolhaNota& f)
{
    // No stamp column is set, so the shared routine prints no stamps and leaves them to rodape43,
    // which has a box for them. With no discount function either, the discount is vlrDescon.
    static const DepoisDosItensFormulario d{
        .bonificacao = GeometriaBonificacao{{9, 22, 35, 37, 43, 45, 88}},
        .desconto = {9, 88, "%12.2n"},
        .colunaObservacoes = 9,
        .colunaEntrega = 9,
        .colunaTextoEntrega = 28,
        .textoEntrega = [](const ClienteImpressao& c) { return textoLocalEntrega(c, false); }};
    EscreveDepoisDosItens(f, d);
}

void rodape43(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const QString zero = n("%12.2n", Moeda());
    f.escreve(45, 1, n("%12.2n", e.btIcms));
    f.escreve(45, 27, n("%12.2n", e.vlrIcms));
    f.escreve(45, 53, zero);
    f.escreve(45, 79, zero);
    f.escreve(45, 103, n("%12.2n", e.btIcms + e.biIcms + e.boIcms - e.freteNo));
    f.escreve(47, 1, n("%12.2n", e.freteNo));
    f.escreve(47, 27, zero);
    f.escreve(47, 53, zero);
    f.escreve(47, 79, n("%12.2n", e.vlrIpi));
    // This form has no labour block, so the total is vlrNota as it stands, where models 13 and 83
    // add the labour.
    f.escreve(47, 103, n("%12.2n", e.vlrNota));
    EscreveTransportadora(f, {{50, 1}, {50, 72}, {50, 80}, {50, 93}, {50, 100}, {52, 1}, {52, 60}, {52, 93}, {52, 100}});
    EscreveVolumes(f, {54, {1, 20, 40, 65, 90, 110}, false});
    int r = 56;
    if (!e.ocDoClie.isEmpty())
        f.escreve(++r, 12, QStringLiteral("Ord.Compr : ") + e.ocDoClie);
    for (int k = 0; k < 2; ++k)
        if (!f.dialogos.complementares.value(k).isEmpty())
            f.escreve(++r, 12, f.dialogos.complementares.value(k));
    // The box holds one stamp: each one is written over the one before,
    // as the form was laid out.
    for (int codigo : f.carimbos) {
        // Code 0 and codes missing from the table are skipped, so they do not disturb the stamp
        // already in the box.
        const auto it = codigo ? e.carimbos.find(codigo) : e.carimbos.end();
        if (it == e.carimbos.end())
            continue;
        const QString texto = QString::number(codigo) + QStringLiteral(" - ") + it->second.texto();
        // The loop reads p[0] to p[3], so four entries are needed back even for a short text; they
        // fill rows 59 to 62.
        const QStringList p = pedacos(texto, 35, 4);
        for (int k = 0; k < 4; ++k)
            f.escreve(59 + k, 15, p[k]);
    }
    // Index 0 is the class already on the form; the first one the document added goes on row 59.
    for (int k = 1; k < f.classes.classes().size(); ++k)
        f.escreve(59 + k - 1, 1, f.classes.classes()[k]);
}

// ---- model 83 -------------------------------------------------------------------------

Moeda totalMaoDeObra83(const EntradaImpressaoNota& e) { return e.valores.totalMaoDeObra; }

void cabecalho83(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(2, 127, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    EscreveMarca(f, {2, 90}, 12);
    QString descricao, cfop;
    // A document without a positive vlrNota, unless of type 4, leaves the nature empty; if it has
    // labour, the cells then show only "/SERVICOS" and the suffix.
    if (e.vlrNota > Moeda() || e.chave.tipoNota == 4) {
        const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
        descricao = t.descNatOp.trimmed();
        cfop = t.codNatOpe;
    }
    const QString sufixo = sufixoCfopMaoDeObra(e, totalMaoDeObra83(e), RegraCfopMaoDeObra::PorEstado);
    if (!sufixo.isEmpty()) {
        cfop += sufixo;
        descricao += QStringLiteral("/SERVICOS");
    }
    f.escreve(7, 1, Format(QStringLiteral("%-38.38s"), {descricao}));
    f.escreve(7, 42, cfop);
    GeometriaDestinatario d = destinatario(10, 12, 14);
    // Address and phone are cleared because this method writes them itself, on rows 12 and 14, to
    // join in the number, the complement and the ddd.
    d.endereco = d.fone = {};
    d.dataSaida = {12, 125};
    d.horaSaida = {14, 125};
    EscreveDestinatario(f, d);
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    f.escreve(12, 1, c.endereco.trimmed() + QLatin1Char(',') + c.numero.trimmed() + QLatin1Char(',') + c.complemento);
    f.escreve(14, 55, c.ddd + QStringLiteral(" - ") + c.telefone1);
    // The total in words, filled with asterisks over its two rows.
    TValorPorExtenso extenso;
    extenso.setTipoDoTexto(TTipoTexto::ttMaiuscula);
    // Must stay the same sum that verifica83 tests, since that check is what keeps a negative
    // value from reaching this call.
    extenso.setValor((e.vlrNota + totalMaoDeObra83(e)).paraDouble());
    // The filler alone is longer than the two rows of 54 together, so both slices are full even
    // for a short amount. Words of 70 characters fill row 17 and put 16 on row 18, followed by 38
    // asterisks; past 108 characters they are cut.
    const QString palavras = extenso.Texto() + QString(250, QLatin1Char('*'));
    f.escreve(17, 1, palavras.left(54));
    f.escreve(18, 1, palavras.mid(54, 54));
    // Due dates beside the words, their values on the row below.
    GeometriaParcelas p{17, 4, {74, 91, 108, 125}, 0, -2, QStringLiteral("%10.2n"), false, false, 1};
    // This text and the next are padded to ten characters, the width of the value format "%10.2n".
    p.apresentacao = QStringLiteral("APRESENT. ");
    p.aVista = QStringLiteral("A VISTA   ");
    EscreveParcelas(f, p);
}

// Starts the sum with the freight, which the discount calculation after the items counts on.
// Freight 10.00, items 200.00 and bases 190.00 give a discount of 20.00; without this step it
// would come out as 10.00.
void antesDosItens83(FolhaNota& f) { f.somaItens = f.nota.freteNo; }

/// The description up to "{"; cubic-metre products by the piece.
LinhaItem linhaItem83()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 12},
                 {CampoItem::Carimbo, 54, QStringLiteral("%3.3d")},
                 {CampoItem::Classe, 60, QStringLiteral("%2.2d")},
                 {CampoItem::SitTribut, 65},
                 {CampoItem::UnidadeItem, 70},
                 {CampoItem::Quantidade, 74, QStringLiteral("%9.4f")},
                 {CampoItem::Unitario, 85, QStringLiteral("%13.4f")},
                 {CampoItem::Total, 102, QStringLiteral("%13.2f")},
                 {CampoItem::AliqIcmsInteira, 118, QStringLiteral("%2.2d")},
                 {CampoItem::IpiArredondada, 124, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 128, QStringLiteral("%7.2n")}};
    l.descricao = [](const EntradaImpressaoNota&, const ItemImpressao& i) {
        const int chave = int(i.descrProd.indexOf(QLatin1Char('{')));
        return chave < 0 ? i.descrProd : i.descrProd.left(chave);
    };
    // The quantity passed in is ignored: quantity, unit price and total must come from one call of
    // linhaMetroCubicoModelo83 so that they agree. The rate is copied by hand because v starts
    // empty.
    l.valores = [](const FolhaNota&, const ItemImpressao& i, double) {
        const LinhaMetroCubico m = linhaMetroCubicoModelo83(i);
        ValoresLinhaItem v;
        v.quantidade = m.quantidade;
        v.unitario = m.unitario;
        v.total = m.total;
        v.aliqIcms = i.aliqIcms;
        return v;
    };
    return l;
}

void depoisDosItens83(FolhaNota& f)
{
    // Leaving out the bonus geometry suppresses that line. The discount is worked out when the
    // block prints, so the item sum must be complete by then, and a zero result prints nothing.
    static const DepoisDosItensFormulario d{
        .desconto = {12, 102, "%13.2n"},
        .valorDesconto = [](const FolhaNota& f) {
            const EntradaImpressaoNota& e = f.nota;
            return f.somaItens - (e.btIcms + e.biIcms + e.boIcms);
        },
        .colunaCarimbos = 12,
        .colunaObservacoes = 12,
        .colunaEntrega = 12,
        .colunaTextoEntrega = 29,
        .textoEntrega = [](const ClienteImpressao& c) { return textoLocalEntrega(c, true); }};
    EscreveDepoisDosItens(f, d);
}

void rodape83(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const Moeda maoDeObra = totalMaoDeObra83(e);
    if (maoDeObra != Moeda()) {
        int r = 40;
        for (const ItemImpressao* i : itensMaoDeObra(e)) {
            ++r;
            f.escreve(r, 1, Format(QStringLiteral("%6.6d"), {i->codReduz}));
            f.escreve(r, 12, i->descrProd.left(42));
        }
        f.escreve(44, 45, Format(QStringLiteral("%4.2n"), {e.filial.percIssqn}));
        f.escreve(44, 80, n("%10.2n", Moeda::deDouble(e.filial.percIssqn * maoDeObra.paraDouble() / 100)));
        f.escreve(44, 115, n("%10.2n", maoDeObra));
    }
    f.escreve(47, 1, n("%12.2n", e.btIcms));
    f.escreve(47, 25, n("%12.2n", e.vlrIcms));
    f.escreve(47, 49, n("%12.2n", e.btSubstit));
    f.escreve(47, 73, n("%12.2n", e.vlrIcmSub));
    f.escreve(47, 115, n("%12.2n", e.btIcms + e.biIcms + e.boIcms - e.freteNo));
    f.escreve(49, 1, n("%12.2n", e.freteNo));
    f.escreve(49, 73, n("%12.2n", e.vlrIpi));
    f.escreve(49, 115, n("%12.2n", e.vlrNota + maoDeObra));
    // The recipient carries the goods: its own name and CNPJ.
    GeometriaTransportadora t{{52, 1}, {52, 75}, {52, 82}, {52, 95}, {52, 104}, {54, 1}, {54, 60}, {54, 95}, {54, 104}};
    t.nomeECgcDestinatario = true;
    EscreveTransportadora(f, t);
    GeometriaVolumes v{56, {1, 20, 40, 65, 95, 115}, false};
    v.formatoQuantidade = QStringLiteral("%9.4f");
    EscreveVolumes(f, v);
    int r = 58;
    for (int k = 0; k < 2; ++k)
        if (!f.dialogos.complementares.value(k).isEmpty())
            f.escreve(++r, 1, f.dialogos.complementares.value(k));
    const QStringList& cl = f.classes.classes();
    if (!cl.isEmpty()) {
        f.escreve(++r, 1, QStringLiteral("Cl.Fiscal:"));
        // Each entry a row lower and twelve columns further, back to the
        // first column past the 50th: a staircase, as the form was laid out.
        int coluna = 2;
        for (int k = 0; k < cl.size() && k < 10; ++k) {
            f.escreve(++r, coluna, Format(QStringLiteral("%2.2d"), {k + 1}) + QLatin1Char('-') + cl[k]);
            coluna += 12;
            // Columns run 2, 14, 26, 38, 50, then 1, 13, 25, 37, 49; column 50 is still used
            // because only a value above it goes back.
            if (coluna > 50)
                coluna = 1;
        }
    }
    if (!e.ocDoClie.isEmpty())
        f.escreve(64, 17, e.ocDoClie);
    f.escreve(68, 127, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
}

/// The total in words refuses a negative amount: told before the output
/// opens rather than half-way through the page.
QString verifica83(const EntradaImpressaoNota& e)
{
    // Zero passes. The labour counts in the sum, so a negative vlrNota is accepted when the labour
    // covers it.
    if (e.vlrNota + totalMaoDeObra83(e) < Moeda())
        return QStringLiteral("O valor deve ser maior ou igual a 0,00");
    return QString();
}

} // namespace
} // namespace m13

LinhaMetroCubico linhaMetroCubicoModelo83(const ItemImpressao& i)
{
    // Starts as plain quantity and price, which stays the result for products not kept in M3, for
    // lines without pieces, and for those priced by another unit with a missing dimension.
    LinhaMetroCubico r{i.quantidade, i.precoUnit.paraDouble(), Moeda()};
    double total = i.precoUnit.paraDouble() * i.quantidade;
    const bool metroCubico = i.produto && i.produto->unidPad.trimmed() == QLatin1String("M3");
    if (metroCubico && i.qtdPecas != 0) {
        if (i.unidPreco.trimmed() == QLatin1String("M3")) {
            // Priced by the cubic metre: 2 M3 at 500.00 in 10 pieces becomes 10 at 100.00. The
            // unit price passes through Moeda, but the total remains 2 times 500.00, so rounding
            // the one does not shift the other.
            r.quantidade = i.qtdPecas;
            r.unitario = Moeda::deDouble(i.precoUnit.paraDouble() * i.quantidade / i.qtdPecas).paraDouble();
        } else if (i.largura != 0 && i.altura != 0 && i.compriment != 0) {
            // Priced by another unit: the price of all pieces is divided by their volume. At 50.00
            // with 10 pieces of 0.1 x 0.2 x 5, a volume of 1, the cubic metre costs 500.00; a
            // quantity of 1 then gives a total of 500.00 and 50.00 for each piece.
            const double porMetro =
                i.precoUnit.paraDouble() * i.qtdPecas / (i.largura * i.qtdPecas * i.altura * i.compriment);
            r.quantidade = i.qtdPecas;
            r.unitario = i.quantidade * porMetro / i.qtdPecas;
            total = i.quantidade * porMetro;
        }
    }
    // Rounded once, after the case is chosen, from the unrounded total rather than from the
    // printed unit price.
    r.total = Moeda::deDouble(ArredondaAbnt(2, total));
    return r;
}

const ConfigLeiauteNota& configModelo13Unica()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo13Unica", 88, 136, 27);
        c.vagasClasses = 9;
        // rodape13 starts its class loop at index 6, the count of codes here. Adding or removing
        // one means changing that loop, or the footer would repeat a preset class or lose an added
        // one.
        c.classesPreDefinidas = {QStringLiteral("84807100"), QStringLiteral("39235000"), QStringLiteral("95061900"),
                                 QStringLiteral("39239000"), QStringLiteral("39269090"), QStringLiteral("84779000")};
        c.itensAteMaoDeObra = true;
        c.cabecalho = m13::cabecalho13;
        c.linhaItem = m13::linhaItem13();
        c.depoisDosItens = m13::depoisDosItens13;
        c.rodape = m13::rodape13;
        return c;
    }();
    return c;
}

const ConfigLeiauteNota& configModelo43Unica()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo43Unica", 68, 132, 24);
        c.vagasClasses = 5;
        // The single preset matches the index 1 at which rodape43 starts its classes.
        c.classesPreDefinidas = {QStringLiteral("3160100000")};
        c.cabecalho = m13::cabecalho43;
        c.linhaItem = m13::linhaItem43();
        c.depoisDosItens = m13::depoisDosItens43;
        c.rodape = m13::rodape43;
        return c;
    }();
    return c;
}

const ConfigLeiauteNota& configModelo83()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo83", 72, 134, 22);
        c.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::DataHora, PassoPreImpressao::ModoTexto,
                    PassoPreImpressao::TipoImpressao};
        // The literal is split so that the "2" is not read as part of the hexadecimal escape;
        // joined, the two would form one different code.
        c.controles = {{{1, 1}, QStringLiteral("\x1B" "2")}, {{1, 3}, QStringLiteral("\x0F")}};
        c.vagasClasses = 13;
        c.itensAteMaoDeObra = true;
        c.verificacao = m13::verifica83;
        c.cabecalho = m13::cabecalho83;
        c.antesDosItens = m13::antesDosItens83;
        c.linhaItem = m13::linhaItem83();
        c.depoisDosItens = m13::depoisDosItens83;
        c.rodape = m13::rodape83;
        return c;
    }();
    return c;
}

void ImprimeNotaModelo13e43(const ConfigLeiauteNota& unica, const EntradaImpressaoNota& e, MotorImpressao& m)
{
    // Any answer but 0 prints the consumer layout of model 13, for model 43 as well; unica is used
    // only for 0.
    if (EscolhaFormularioNota() == 0)
        ImprimeLeiauteNota(unica, e, m);
    else
        ImprimeFolhaLinhas(configModelo13Consumidor(), e, m);
}

} // namespace krav
