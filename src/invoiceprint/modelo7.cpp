// Model 7: pages of 72 x 136, product lines on rows 25 to 36 with the
// stamps they enter, the labour block with its retentions and the ISSQN,
// the Simples, substitution and reserve-of-title notices; printed at once.
// The labour total of a service document is this print's own.
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

namespace krav {

namespace m7 {
namespace {

// Takes an ArgFormato rather than a Moeda, so the same helper serves numbers, rates and money in
// this layout.
QString n(const char* formato, ArgFormato v) { return Format(QString::fromLatin1(formato), {v}); }
QString n12(Moeda v) { return n("%12.2n", v); }

/// The form's fixed texts, as data.
const QString kReservaDominio = QStringLiteral(
    "O(s) produto(s) constante(s) desta Nota Fiscal, enquanto nao quitado(s) integralmente, esta(o) sob reserva de "
    "dominio da vendedora");
const QString kSetorAutomotivo = QStringLiteral("MERCADORIA NAO DESTINADA AO SETOR AUTOMOTIVO");
// Used by position in rodape: entry 0 goes before the credit amount, entries 1 and 2 enclose the
// rate, and 3 and 4 fill rows 61 and 62. Reordering the list changes the printed sentence.
const QStringList kSimples7{QStringLiteral("PERMITE APROVEITAMENTO DO CREDITO DE ICMS DE R$ "),
                            QStringLiteral("CORRESP. ALIQ. DE "), QStringLiteral("%, NOS TERMOS DO ART. 23 DA LC 123"),
                            QStringLiteral("EMPRESA OPTANTE PELO SIMPLES NACIONAL. NAO GERA"),
                            QStringLiteral("DIREITO A CREDITO FISCAL DE ISSQN E DE IPI.")};
const QStringList kSubstituicao7{QStringLiteral("# ICMS PAGO NA FONTE POR SUBSTITUTO TRIBUTARIO CFE."),
                                 QStringLiteral(" ART.6 INC.XXV DECR.33178/89.")};
/// The product levels under reserve of title, for documents of history 51.
const QStringList kNiveisReserva{QStringLiteral("010400049027"), QStringLiteral("010400009027"),
                                 QStringLiteral("010030008009"), QStringLiteral("010030009009")};
constexpr int kHistoricoReserva = 51;

/// The product lines: every item up to the first labour one; none on a
/// service document.
bool fimDosItens(const EntradaImpressaoNota& e, const ItemImpressao& i) { return e.chave.tipoNota == 2 || i.maoDeObra(); }

// Collects the items up to the first one that fimDosItens stops at, in document order. The
// pointers refer into e.itens, so they hold only while that list lives unchanged.
std::vector<const ItemImpressao*> itensDeProduto(const EntradaImpressaoNota& e)
{
    std::vector<const ItemImpressao*> r;
    for (const ItemImpressao& i : e.itens) {
        // Stops rather than skips: for product, labour, product only the first is returned. The
        // layout uses the same predicate to end its item lines, so the notices are decided by the
        // same rule as those lines.
        if (fimDosItens(e, i))
            break;
        r.push_back(&i);
    }
    return r;
}

// One product flagged for substitution is enough. Items without a product record are passed over,
// and a service document yields no items, hence false.
bool comSubstituicao(const EntradaImpressaoNota& e)
{
    for (const ItemImpressao* i : itensDeProduto(e))
        if (i->produto && i->produto->substituicao)
            return true;
    return false;
}

// Needs both the history code and a listed product. The four level fields are joined in order and
// compared as one 12-character text, with no padding added here, so they must already carry their
// leading zeros to match.
bool comReservaDeDominio(const EntradaImpressaoNota& e)
{
    if (e.estHist != kHistoricoReserva)
        return false;
    for (const ItemImpressao* i : itensDeProduto(e))
        if (i->produto &&
            kNiveisReserva.contains(i->produto->nivel1 + i->produto->nivel2 + i->produto->nivel3 + i->produto->nivel4))
            return true;
    return false;
}

// Fills the total boxes with asterisks on rows 46 and 48, the rows where rodape prints the real
// totals.
void continuacao(FolhaNota& f)
{
    for (int l : {46, 48})
        for (int c : {10, 35, 65, 90, 120})
            f.escreve(l, c, QStringLiteral("**********"));
}

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(1, 125, n("%7.7d", e.chave.numNota));
    EscreveMarca(f, {2, 86}, 18);
    // A document without value prints no nature unless it is of type 4, the same rule
    // linhaNaturezaModelo65 keeps.
    if (e.vlrNota != Moeda() || e.chave.tipoNota == 4) {
        const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
        QString codigo = t.codNatOpe, descricao = t.descNatOp.trimmed();
        // Labour adds its service code unless the nature is already one of these four. With an
        // entry year after 2002 the code is replaced: "5102" becomes "5933" for a client in RS and
        // "6933" otherwise. Up to 2002 it is appended, so "512" becomes "512/513" or "512/613". A
        // missing client counts as outside RS.
        if (totalMaoDeObraModelo65(e) != Moeda() && !QStringList{"513", "613", "5124", "6124"}.contains(codigo)) {
            const bool rs = e.cliente && e.cliente->estado == QLatin1String("RS");
            if (e.chave.dtEntrada.year() > 2002)
                codigo = rs ? QStringLiteral("5933") : QStringLiteral("6933");
            else
                codigo += rs ? QStringLiteral("/513") : QStringLiteral("/613");
            descricao += QStringLiteral("/SERVICOS");
        }
        // The cut comes after "/SERVICOS" is added: a description of 35 characters keeps just
        // "/SERV" of it. The code at column 45 is thus never reached.
        f.escreve(8, 1, descricao.left(40));
        f.escreve(8, 45, codigo);
    }
    GeometriaDestinatario d = destinatarioEmTresLinhas(11);
    d.enderecoComComplemento = 58;
    d.foneComDdd = true;
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {18, 12, {1, 48, 95}, 15, 30, QStringLiteral("%8.2n"), false});
}

LinhaItem linhaItem()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 8, {}, 43},
                 {CampoItem::MarcaSubstituicao, 52},
                 {CampoItem::Carimbo, 54, QStringLiteral("%2.2d")},
                 {CampoItem::NaturezaItem, 57},
                 {CampoItem::ClasseFiscalTexto, 62},
                 {CampoItem::SitTribut, 73},
                 {CampoItem::UnidadeItem, 77},
                 {CampoItem::QuantidadeConvertida, 81, QStringLiteral("%7.2f")},
                 {CampoItem::Unitario, 89, QStringLiteral("%10.4f")},
                 {CampoItem::Total, 100, QStringLiteral("%12.2n")},
                 {CampoItem::IpiTaxaArredondada, 113, QStringLiteral("%2d")},
                 {CampoItem::ValorIpi, 116, QStringLiteral("%10.2f")}};
    l.total = RegraTotalItem::Bases;
    return l;
}

// Writes on the next row with a plain increment instead of f.avanca(), so no page check happens
// here; depoisDosItens makes its own before the last lines.
void linha(FolhaNota& f, int coluna, const QString& texto)
{
    ++f.linha;
    f.escreve(f.linha, coluna, texto);
}

// Prints what follows the products, each block starting from the row the one before left in
// f.linha. The page test comes after the blocks of variable length and before the two closing
// lines.
void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    GeometriaBonificacao b{{10, 23, 36, 38, 44, 46, 59}, QStringLiteral("%12.2f")};
    b.baseDoDocumento = true;
    EscreveBonificacao(f, b);
    // Here the discount is the saved value, unlike model 65, which derives it from the item sum.
    if (e.vlrDescon != Moeda()) {
        linha(f, 10, QStringLiteral("VALOR TOTAL DO DESCONTO:"));
        f.escreve(f.linha, 100, n12(e.vlrDescon));
    }
    EscreveCarimbosDocumento(f, 1, carimboComCodigoEmDuasLinhas);
    for (const QString& o : e.observacoes)
        linha(f, 1, o);
    EscreveLocalEntregaCidade(f, 1, 19);
    if (comReservaDeDominio(e))
        linha(f, 1, kReservaDominio);
    // At most two lines follow. From row 35 they land on 36 and 37, just above the labour block at
    // row 38. Beyond row 35 a new page is opened and the row set to 25, so the next line is
    // written on 26.
    if (f.linha > 35) {
        f.novaPagina();
        f.linha = 25;
    }
    if (!e.ocDoClie.isEmpty())
        linha(f, 1, QStringLiteral("ORD.COMPRA..:") + e.ocDoClie);
    linha(f, 1, kSetorAutomotivo);
}

/// The labour block: its two description lines (the first two labour
/// items') with the total and the retentions the save wrote, or without a
/// description up to four labour items; the ISSQN line.
void maoDeObra(FolhaNota& f, Moeda total)
{
    const EntradaImpressaoNota& e = f.nota;
    std::vector<const ItemImpressao*> servicos;
    // Labour items are those numbered 1000 and up; pointers into e.itens are kept, in document
    // order.
    for (const ItemImpressao& i : e.itens)
        if (i.numItem >= 1000)
            servicos.push_back(&i);
    const QString descricao = servicos.empty() ? QString() : servicos[0]->descrProd;
    // Gives the share of the labour total that a retention represents: 15 retained on 1,000 is 1.5
    // percent. A zero total returns 0 instead of dividing.
    auto percentual = [&](Moeda valor) { return total != Moeda() ? valor.paraDouble() / total.paraDouble() * 100 : 0.0; };
    // Builds the text of one retention, label, rate and amount, and returns it with its column so
    // the caller picks the row.
    auto retencao = [&](int coluna, const QString& rotulo, double perc, Moeda valor) {
        return std::make_pair(coluna, rotulo + n("%5.2n", perc) + QStringLiteral(" %") + n("%14.2n", valor));
    };
    // The first labour item decides the form of the block. If it has a description, that one and
    // the second item's are printed with the total and the retentions; a blank one, or no labour
    // items at all, leads to the item list below.
    if (!descricao.trimmed().isEmpty()) {
        f.escreve(38, 1, descricao);
        f.escreve(38, 100, n12(total));
        if (servicos.size() > 1)
            f.escreve(39, 1, servicos[1]->descrProd);
        if (e.vlrIrrf > Moeda()) {
            const auto [c, t] = retencao(1, QStringLiteral("RETENCAO DO IRRF: "), percentual(e.vlrIrrf), e.vlrIrrf);
            f.escreve(40, c, t);
        }
        if (e.vlrInss > Moeda()) {
            const auto [c, t] = retencao(60, QStringLiteral("RETENCAO DO INSS: "), percentual(e.vlrInss), e.vlrInss);
            f.escreve(40, c, t);
        }
        if (e.vlrMp135 > Moeda()) {
            // This rate comes from the branch's settings, while the two above are worked out from
            // the retained amounts.
            const auto [c, t] = retencao(1, QStringLiteral("LEI No 10.833/03: "), e.filial.percMp135, e.vlrMp135);
            f.escreve(41, c, t);
        }
    } else {
        // Lists four items at most, on rows 41 to 44, so the list ends before the totals on row
        // 46.
        for (size_t k = 0; k < servicos.size() && k < 4; ++k) {
            const ItemImpressao& i = *servicos[k];
            const int l = 41 + int(k);
            f.escreve(l, 1, n("%6.6d", i.codReduz));
            f.escreve(l, 8, i.descrProd);
            f.escreve(l, 100, n("%11.2f", i.quantidade * i.precoUnit.paraDouble()));
        }
    }
    // The ISSQN retained is not among the saved values: the ISSQN line.
    f.escreve(43, 60, n12(total));
    f.escreve(43, 80, n("%5.2n", e.filial.percIssqn));
    // ISSQN is calculated here from the branch rate: 5 percent of a labour total of 1,000 gives
    // 50.
    f.escreve(43, 100, n12(Moeda::deDouble(e.filial.percIssqn * total.paraDouble() / 100)));
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    const Moeda maoDeObraTotal = totalMaoDeObraModelo65(e);
    // Without labour the whole block, ISSQN line included, is left blank.
    if (maoDeObraTotal != Moeda())
        maoDeObra(f, maoDeObraTotal);
    const bool icmsMaoDeObra = v.icmsMaoDeObra != Moeda();
    if (e.filial.simples) {
        f.escreve(46, 1, QStringLiteral("XXXXXXXXXXXX"));
        f.escreve(46, 30, QStringLiteral("XXXXXXXXXXXX"));
    } else {
        // The labour total enters the ICMS base only if the document has ICMS on labour. The tax
        // value beside it needs no such test, as adding zero changes nothing.
        f.escreve(46, 1, n12(e.btIcms + (icmsMaoDeObra ? maoDeObraTotal : Moeda())));
        f.escreve(46, 30, n12(e.vlrIcms + v.icmsMaoDeObra));
    }
    // Goods without freight, which prints in its own box on row 48 and is added back once in the
    // total.
    const Moeda produtos = e.btIcms + e.biIcms + e.boIcms - e.freteNo;
    f.escreve(46, 60, n12(e.btSubstit));
    f.escreve(46, 90, n12(e.vlrIcmSub));
    f.escreve(46, 120, n12(produtos));
    f.escreve(48, 1, n12(e.freteNo));
    f.escreve(48, 90, n12(e.vlrIpi));
    // Type 4 prints the stored value. Otherwise the total is rebuilt and the retentions are taken
    // off: goods 1,000, IPI 100, freight 50, substitution ICMS 0, labour 200 and retentions 3 give
    // 1,347.
    const Moeda total = e.chave.tipoNota == 4 ? e.vlrNota
                                              : produtos + e.vlrIpi + e.freteNo + e.vlrIcmSub + maoDeObraTotal -
                                                    (e.vlrIrrf + e.vlrMp135 + e.vlrInss);
    f.escreve(48, 120, n12(total));
    GeometriaTransportadora t{{51, 1}, {51, 79}, {51, 90}, {51, 103}, {51, 115}, {53, 1}, {53, 65}, {53, 108}, {53, 115}};
    t.motoristaNoNome = false;
    t.enderecoDestinatario = false;
    EscreveTransportadora(f, t);
    EscreveVolumes(f, {55, {1, 20, 45, 70, 95, 115}, false});
    f.escreve(57, 1, QStringLiteral("COD.BANCO...:") + QString::number(e.codBanco));
    f.escreve(58, 1, QStringLiteral("VENDEDOR....:") + QString::number(e.codVend1));
    f.escreve(58, 20, n("%5.2n", e.comis1Dupli) + QLatin1Char('%'));
    f.escreve(58, 30, QString::number(e.codVend2));
    f.escreve(59, 1, kSimples7[0] + n("%8.2n", e.valorIcmsSimples));
    f.escreve(60, 1, kSimples7[1] + n("%5.2n", e.percIcmsSimples) + kSimples7[2]);
    f.escreve(61, 1, kSimples7[3]);
    f.escreve(62, 1, kSimples7[4]);
    // The substitution notice over the Simples one, as the form has it.
    if (comSubstituicao(e)) {
        f.escreve(61, 1, kSubstituicao7[0]);
        f.escreve(62, 1, kSubstituicao7[1]);
    }
    f.escreve(68, 125, n("%7.7d", e.chave.numNota));
}

} // namespace
} // namespace m7

const ConfigLeiauteNota& configModelo7()
{
    static const ConfigLeiauteNota c = [] {
        // Starts from the shared text-form settings and then overrides them, so the assignments
        // below must come after this call.
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo7", 72, 136, 25);
        c.controles = {{{1, 3}, QStringLiteral("\x0F")}};
        c.ultimaLinhaItens = 36;
        c.linhaComplementar = 24;
        // The same predicate itensDeProduto uses; replacing it in one place alone would let the
        // notices disagree with the printed lines.
        c.fimDosItens = m7::fimDosItens;
        c.depoisDosItensSemQuebra = true;
        c.fechamento = FechamentoNota::Direto;
        // Emptied because m7::continuacao writes this form's asterisks itself.
        c.linhasEstrelas = {};
        // Matches the place where rodape writes the document number, so continued pages carry it
        // in the same box.
        c.numeroContinuacao = {68, 125};
        c.continuacao = m7::continuacao;
        c.cabecalho = m7::cabecalho;
        c.linhaItem = m7::linhaItem();
        c.depoisDosItens = m7::depoisDosItens;
        c.rodape = m7::rodape;
        return c;
    }();
    return c;
}

} // namespace krav
