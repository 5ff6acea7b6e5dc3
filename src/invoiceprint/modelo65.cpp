// Model 65: one page of 72 x 132 in text mode, printed at once; the labour
// in the nature line, the insurance, the Simples regime's credit text, the
// item observations under their item and the document's stamps.
#include "core/arredondamento.h"

#include <utility>
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"

namespace krav {

namespace m65 {
namespace {

// Wraps the Latin-1 pattern for Format with one Moeda argument; money cells of this layout whose
// pattern is fixed here go through it, while whole numbers and plain rates call Format directly.
QString n(const char* formato, Moeda v) { return Format(QString::fromLatin1(formato), {v}); }

// Exact, case-sensitive comparison against a short literal list; an empty text matches nothing
// unless the list holds an empty literal.
bool umDe(const QString& texto, std::initializer_list<const char*> valores)
{
    for (const char* v : valores)
        if (texto == QLatin1String(v))
            return true;
    return false;
}

// Prints the stamp tied to the operation's nature, up to three texts, each cut to 55 characters
// and then trimmed. Blank texts are skipped without using a row. Nothing is printed, and the row
// does not move, when there is no nature, its stamp code is zero or the code is not in the stamp
// map.
void carimboDaNatureza(FolhaNota& f, int coluna, bool saltaDuas)
{
    const EntradaImpressaoNota& e = f.nota;
    const auto it = e.natureza && e.natureza->carCodigo ? e.carimbos.find(e.natureza->carCodigo) : e.carimbos.end();
    if (it == e.carimbos.end())
        return;
    bool primeira = true;
    for (const QString& t : {it->second.desc1, it->second.desc2, it->second.desc3}) {
        const QString pedaco = t.left(55).trimmed();
        if (pedaco.isEmpty())
            continue;
        // The exchange stands left of the && so the flag drops at the first non-blank text
        // whatever saltaDuas says. With saltaDuas the first text lands two advances down and the
        // others one each, leaving a gap above the stamp.
        if (std::exchange(primeira, false) && saltaDuas)
            f.avanca();
        f.avanca();
        f.escreve(f.linha, coluna, pedaco);
    }
}

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(2, 126, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    EscreveMarca(f, {4, 91}, 18);
    const LinhaNaturezaModelo65 t = linhaNaturezaModelo65(e);
    // Cut to 27 characters after the labour description was joined on, so the text ends well
    // before the CFOP at column 50.
    f.escreve(10, 1, t.descricao.left(27));
    f.escreve(10, 50, t.cfop);
    GeometriaDestinatario d;
    d.nome = {13, 1};
    d.codigo = {13, 70};
    d.cgc = {13, 88};
    d.data = {13, 121};
    d.endereco = {15, 1};
    d.bairro = {15, 70};
    d.cep = {15, 105};
    d.cidade = {17, 1};
    d.fone = {17, 55};
    d.estado = {17, 80};
    d.inscEst = {17, 88};
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {20, 6, {1, 48, 95}, 15, 28, QStringLiteral("%10.2n"), true});
}

// Starts the running item sum at freight plus insurance, because the ICMS bases it is later
// compared with include both. With freight 10, insurance 5, items 100 and bases 115, the sum
// reaches 115 and depoisDosItens finds no discount.
void antesDosItens(FolhaNota& f) { f.somaItens = f.nota.freteNo + f.nota.vlrSeguro; }

/// Goods items behind the nature's CFOP; the item's observations under it.
LinhaItem linhaItem()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Descricao, 5},
                 {CampoItem::Classe, 58, QStringLiteral("%2.2d")},
                 {CampoItem::Unidade, 68},
                 {CampoItem::SitTribut, 62},
                 {CampoItem::Quantidade, 73, QStringLiteral("%6.2f")},
                 {CampoItem::Unitario, 82, QStringLiteral("%8.2f")},
                 {CampoItem::Total, 100, QStringLiteral("%10.2n")},
                 {CampoItem::AliqIcmsInteira, 117, QStringLiteral("%2.2d")},
                 {CampoItem::IpiArredondada, 122, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 126, QStringLiteral("%7.2n")}};
    // Items numbered above 999 print their description alone; the others get the document's CFOP
    // and a space in front, such as "5102 NAME". Without a nature the prefix is empty, but the
    // space stays.
    l.descricao = [](const EntradaImpressaoNota& e, const ItemImpressao& i) {
        const QString natureza = e.natureza ? e.natureza->codNatOpe : QString();
        return i.numItem > 999 ? i.descrProd : natureza + QLatin1Char(' ') + i.descrProd;
    };
    l.linhasAbaixo = [](const EntradaImpressaoNota&, const ItemImpressao& i) { return i.observacoes; };
    return l;
}

// Runs once the items have been added to f.somaItens, which the discount depends on. Each block
// moves f.linha down, so the order of the calls is the order on paper: bonus, discount, nature
// stamp, observations, delivery place.
void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const Moeda maoDeObra = totalMaoDeObraModelo65(e);
    EscreveBonificacao(f, {{7, 27, 39, 41, 47, 49, 65}});
    // The discount is derived, not read: what the lines, freight and insurance add up to, less the
    // ICMS bases and the labour. A sum of 1,150 against bases of 900 and labour of 200 gives 50.
    // The test below is for nonzero, so a negative difference prints too.
    const Moeda desconto = f.somaItens - (e.btIcms + e.biIcms + e.boIcms + maoDeObra);
    // Under these four natures the difference is not shown as a discount, whatever its amount.
    if (desconto != Moeda() && !umDe(e.natOper, {"594", "694", "5902", "6902"})) {
        f.avanca();
        f.escreve(f.linha, 5, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 100, n("%10.2n", desconto));
    }
    carimboDaNatureza(f, 5, true);
    // Leaves an empty row before the observations, since each of them advances again before it is
    // written.
    f.avanca();
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 5, o);
    }
    EscreveLocalEntrega(f, 5, 25, false);
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const Moeda maoDeObra = totalMaoDeObraModelo65(e);
    const Moeda icmsMaoDeObra = e.valores.icmsMaoDeObra;
    const QString zero = n("%12.2n", Moeda());
    // A branch under the Simples regime gets its ICMS base and value boxes crossed out. Otherwise
    // labour joins the base only when the document has ICMS on labour; with none, the plain ICMS
    // figures print.
    if (e.filial.simples) {
        f.escreve(48, 1, QStringLiteral("XXXXXXXXXXXX"));
        f.escreve(48, 27, QStringLiteral("XXXXXXXXXXXX"));
    } else if (icmsMaoDeObra != Moeda()) {
        f.escreve(48, 1, n("%12.2n", e.btIcms + maoDeObra));
        f.escreve(48, 27, n("%12.2n", e.vlrIcms + icmsMaoDeObra));
    } else {
        f.escreve(48, 1, n("%12.2n", e.btIcms));
        f.escreve(48, 27, n("%12.2n", e.vlrIcms));
    }
    f.escreve(48, 53, zero);
    f.escreve(48, 79, zero);
    // The bases include freight and insurance, and both have boxes of their own on row 50, so they
    // come off here to leave the goods alone.
    f.escreve(48, 118, n("%12.2n", e.btIcms + e.biIcms + e.boIcms - e.vlrSeguro - e.freteNo));
    f.escreve(50, 1, n("%12.2n", e.freteNo));
    f.escreve(50, 27, n("%12.2n", e.vlrSeguro));
    f.escreve(50, 53, zero);
    f.escreve(50, 79, n("%12.2n", e.vlrIpi));
    f.escreve(50, 118, n("%12.2n", e.vlrNota + maoDeObra));
    EscreveTransportadora(f, {{53, 1}, {53, 72}, {53, 80}, {53, 93}, {53, 100}, {55, 1}, {55, 60}, {55, 93}, {55, 100}});
    EscreveVolumes(f, {57, {1, 18, 38, 60, 85, 108}, true});
    // The legend returns the row it ended on. Storing it in f.linha lets the credit text, the
    // stamps and the complementary lines continue below it; without that they would start from
    // where the item area stopped.
    f.linha = EscreveLegenda(f, 60, {{{1, 14, 27, 40, 53}, {1, 14, 27, 40, 53}}});
    // The two credit lines appear only for a positive amount, so without a credit no rows are
    // used.
    if (e.valorIcmsSimples > Moeda()) {
        f.avanca();
        f.escreve(f.linha, 1, QStringLiteral("PERMITE APROVEITAMENTO DO CREDITO DE ICMS NO VALOR DE R$ ") +
                                  n("%8.2n", e.valorIcmsSimples));
        f.avanca();
        f.escreve(f.linha, 1, QStringLiteral("CORRESPONDENTE ALIQUOTA DE ") +
                                  Format(QStringLiteral("%5.2n"), {e.percIcmsSimples}) +
                                  QStringLiteral("% NOS TERMOS DO ART.23 DA LC 123."));
    }
    carimboDaNatureza(f, 1, false);
    EscreveCarimbosDocumento(f, 1, [](int, const CarimboImpressao& c) {
        // Reflows three texts of up to 70 characters into five rows of at most 46. The first text
        // splits 45 + 25, the second 20 + 45 + 5 and the third 40 + 30; the tail of one shares a
        // row with the head of the next. Characters past 70 of a text are dropped.
        return QStringList{c.desc1.left(45), c.desc1.mid(45, 25) + QLatin1Char(' ') + c.desc2.left(20),
                           c.desc2.mid(20, 45), c.desc2.mid(65, 5) + QLatin1Char(' ') + c.desc3.left(40),
                           c.desc3.mid(40, 30)};
    });
    EscreveLinhasComplementares(f, f.linha, 66, 1);
    f.escreve(69, 126, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
}

} // namespace
} // namespace m65

// Shared with model 7, so a change here alters both forms. A type 2 document with a value returns
// that value; one whose value is zero falls back to the stored labour total, as other types do.
Moeda totalMaoDeObraModelo65(const EntradaImpressaoNota& e)
{
    // A labour document (type 2) prints its whole value as labour; the
    // value is this print's own and changes nothing the screen keeps.
    if ((e.vlrNota != Moeda() || e.chave.tipoNota == 4) && e.chave.tipoNota == 2)
        return e.vlrNota;
    return e.valores.totalMaoDeObra;
}

// Both fields stay empty for a document without value unless it is of type 4. Otherwise the CFOP
// and description come from the nature, or are blank without one. When there is a labour suffix it
// is appended to the CFOP exactly as received, while the description gets a slash and the labour
// text.
LinhaNaturezaModelo65 linhaNaturezaModelo65(const EntradaImpressaoNota& e)
{
    LinhaNaturezaModelo65 r;
    if (e.vlrNota == Moeda() && e.chave.tipoNota != 4)
        return r;
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    r.cfop = t.codNatOpe;
    r.descricao = t.descNatOp.trimmed();
    const QString sufixo = sufixoCfopMaoDeObra(e, totalMaoDeObraModelo65(e), RegraCfopMaoDeObra::CfopDoServico);
    if (!sufixo.isEmpty()) {
        r.cfop += sufixo;
        r.descricao += QLatin1Char('/') + e.descMaoDeObra;
    }
    return r;
}

const ConfigLeiauteNota& configModelo65()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference. Nothing from a particular document may be stored in it; the hooks receive that
    // through FolhaNota.
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c;
        c.rotina = QStringLiteral("ImprimeNotaModelo65");
        c.linhas = 72;
        c.colunas = 132;
        c.passos = {PassoPreImpressao::TipoImpressao, PassoPreImpressao::ModoTexto};
        c.controles = {{{2, 3}, QStringLiteral("\x0F")}};
        c.primeiraLinhaItens = 25;
        c.fechamento = FechamentoNota::Direto;
        c.cabecalho = m65::cabecalho;
        c.antesDosItens = m65::antesDosItens;
        c.linhaItem = m65::linhaItem();
        c.depoisDosItens = m65::depoisDosItens;
        c.rodape = m65::rodape;
        return c;
    }();
    return c;
}

} // namespace krav
