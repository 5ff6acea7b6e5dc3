// Models 75 and 82: the processing firms' forms, one page each, previewed.
// A document with a labour total prints the goods returned and the
// processing service as two operations (the family's sections). For a
// return ("D" nature complement) the goods' descriptions print with
// " S/NF" and the client's document number; the print adds it to what it
// writes only and stores nothing.
#include "core/arredondamento.h"
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"

namespace krav {

namespace m75 {
namespace {

// Formats one money value. The format goes through fromLatin1, so it must stay plain Latin-1 text.
QString n(const char* formato, Moeda v) { return Format(QString::fromLatin1(formato), {v}); }

/// The nature line's CFOP and description with the labour's CFOP.
std::pair<QString, QString> linhaNatureza(const EntradaImpressaoNota& e, RegraCfopMaoDeObra regra)
{
    // A document with no nature falls back to a default one, so both texts start empty instead of
    // the print failing.
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    QString cfop = t.codNatOpe, descricao = t.descNatOp.trimmed();
    // The labour total and the model's rule decide the suffix. CFOP and description change
    // together or not at all: an empty suffix leaves the nature's own texts as they are.
    const QString sufixo = sufixoCfopMaoDeObra(e, e.valores.totalMaoDeObra, regra);
    if (!sufixo.isEmpty()) {
        cfop += sufixo;
        descricao += QStringLiteral("/SERVICO DE BENEFICIAMENTO");
    }
    return {cfop, descricao};
}

/// The bonus line with the document's value as its base.
GeometriaBonificacao bonificacao(int coluna)
{
    GeometriaBonificacao g{{coluna, 27, 39, 41, 47, 49, 65}, QStringLiteral("%12.2f")};
    g.baseDoDocumento = true;
    return g;
}

GeometriaDestinatario destinatario()
{
    GeometriaDestinatario d;
    d.nome = {11, 1};
    d.codigo = {11, 70};
    d.cgc = {11, 88};
    d.data = {11, 122};
    d.endereco = {13, 1};
    // The shared block leaves the number out because enderecoSemAparar then writes address and
    // number at the same place, row 13, column 1. Move one and the other must follow.
    d.enderecoComNumero = false;
    d.bairro = {13, 70};
    d.cep = {13, 105};
    d.cidade = {15, 1};
    d.fone = {15, 55};
    d.foneComDdd = true;
    d.estado = {15, 80};
    d.inscEst = {15, 88};
    return d;
}

void enderecoSemAparar(FolhaNota& f, int linha)
{
    // These forms print the address untrimmed before its number.
    const ClienteImpressao c = f.nota.cliente.value_or(ClienteImpressao{});
    // With no client both parts are empty and a lone comma prints. The header routines call this
    // after EscreveDestinatario, which is given the same starting position.
    f.escreve(linha, 1, c.endereco + QLatin1Char(',') + c.numero);
}

// ---- model 75 ------------------------------------------------------------------

const GeometriaSecoes kSecoes75{17, 100, QStringLiteral("DEVOLUCAO"), QStringLiteral("SERVICO DE BENEFICIAMENTO"),
                                QStringLiteral("VALOR TOTAL DO DESCONTO:"), false};

void cabecalho75(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {3, 85}, 20);
    // The precision pads with zeros, so number 1234 prints as 0001234. The footer repeats it at
    // row 62 in the same form.
    f.escreve(3, 130, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    // This model takes the labour CFOP by the CfopDoServico rule while model 82 uses PorEstado, so
    // one document may show different CFOPs on the two forms.
    const auto [cfop, descricao] = linhaNatureza(e, RegraCfopMaoDeObra::CfopDoServico);
    f.escreve(8, 1, descricao);
    f.escreve(8, 45, cfop);
    EscreveDestinatario(f, destinatario());
    enderecoSemAparar(f, 13);
    EscreveParcelas(f, {18, 6, {1, 47, 93}, 17, 30, QStringLiteral("%9.2n"), false});
}

/// Rates with two decimals; a returned service's second description
/// under it.
LinhaItem linhaItem75()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 17},
                 {CampoItem::Classe, 63, QStringLiteral("%2.2d")},
                 {CampoItem::SitTribut, 66},
                 {CampoItem::UnidadeItem, 70},
                 {CampoItem::Quantidade, 75, QStringLiteral("%7.2f")},
                 {CampoItem::Unitario, 85, QStringLiteral("%10.2f")},
                 {CampoItem::Total, 100, QStringLiteral("%12.2f")},
                 {CampoItem::AliqIcms, 115, QStringLiteral("%5.2f")},
                 {CampoItem::IpiCalculada, 121, QStringLiteral("%5.2f")},
                 {CampoItem::ValorIpi, 127, QStringLiteral("%8.2f")}};
    l.descricao = descricaoImpressaModelos75e82;
    l.linhasAbaixo = [](const EntradaImpressaoNota& e, const ItemImpressao& i) {
        // Numbers above 1000 are treated as service items and those below as goods, the same split
        // descricaoImpressaModelos75e82 makes. In a "D" document item 1003 gets its second
        // description below, item 3 gets " S/NF" on its own line, and item 1000 gets neither.
        if (e.complNatOp == QLatin1String("D") && i.numItem > 1000 && !i.descrPro2.isEmpty())
            return QStringList{i.descrPro2};
        return QStringList{};
    };
    // The same geometry must go to FechaSecoes in depoisDosItens75, or the sections would be
    // closed with other columns and titles than the items were printed with.
    l.secoes = kSecoes75;
    return l;
}

void depoisDosItens75(FolhaNota& f)
{
    // The sections are closed before the bonus line and the observations, so that the section
    // closing follows directly on the items.
    FechaSecoes(f, kSecoes75);
    EscreveBonificacao(f, bonificacao(15));
    for (const QString& o : f.nota.observacoes) {
        // The line advances before each write, so an observation does not land on the line printed
        // last.
        f.avanca();
        f.escreve(f.linha, 1, o);
    }
    EscreveLocalEntregaCidade(f, 1, 19);
}

void rodape75(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    // Labour joins the ICMS base only when it bore ICMS itself. With a base of 1000.00 and labour
    // of 200.00, the form shows 1200.00 if the labour's ICMS is not zero, and 1000.00 otherwise.
    const bool icmsMaoDeObra = v.icmsMaoDeObra != Moeda();
    f.escreve(41, 1, n("%12.2n", e.btIcms + (icmsMaoDeObra ? v.totalMaoDeObra : Moeda())));
    // No condition is needed here: labour without ICMS adds zero.
    f.escreve(41, 40, n("%12.2n", e.vlrIcms + v.icmsMaoDeObra));
    // Note type 4 prints the stored document value. The others add up the three ICMS bases,
    // vlrOutIcm and the labour.
    f.escreve(41, 120, n("%12.2n", e.chave.tipoNota == 4 ? e.vlrNota
                                                         : e.btIcms + e.biIcms + e.boIcms + e.vlrOutIcm + v.totalMaoDeObra));
    f.escreve(43, 1, n("%12.2n", e.freteNo));
    f.escreve(43, 90, n("%12.2n", e.vlrIpi));
    // Labour is added on top of vlrNota here, so vlrNota has to reach the print without it or the
    // total would count it twice.
    f.escreve(43, 120, n("%12.2n", e.vlrNota + v.totalMaoDeObra));
    GeometriaTransportadora t{{46, 1}, {46, 75}, {46, 82}, {46, 95}, {46, 104}, {48, 1}, {48, 60}, {48, 95}, {48, 104}};
    t.motoristaNoNome = false;
    t.enderecoDestinatario = false;
    EscreveTransportadora(f, t);
    EscreveVolumes(f, {50, {1, 20, 40, 65, 95, 118}, false});
    // The legend returns the row it ended on, and f.linha takes it so that later writing by
    // current line starts from there.
    f.linha = EscreveLegendaRotulada(f, {53, 2}, {2, 14, 26, 38});
    EscreveCarimboNatureza(f, 55, 2);
    f.escreve(62, 125, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
}

// ---- model 82 ------------------------------------------------------------------

const GeometriaSecoes kSecoes82{13, 97, QString(), QStringLiteral("SERVICOS"),
                                QStringLiteral("VALOR TOTAL DO DESCONTO DOS ITENS:"), true};

void cabecalho82(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {3, 86}, 17);
    f.escreve(3, 125, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    const auto [cfop, descricao] = linhaNatureza(e, RegraCfopMaoDeObra::PorEstado);
    // Cutting to 40 keeps the text clear of the CFOP at column 43. The labour suffix takes 26
    // characters, so it prints whole only after a nature description of up to 14.
    f.escreve(8, 1, descricao.left(40));
    f.escreve(8, 43, cfop);
    EscreveDestinatario(f, destinatario());
    enderecoSemAparar(f, 13);
    EscreveParcelas(f, {18, 6, {1, 47, 93}, 14, 28, QStringLiteral("%12.2n"), false});
}

/// The description cut to 42; the section's sum takes the IPI.
LinhaItem linhaItem82()
{
    LinhaItem l;
    // The description starts at column 12 and is held to 42 characters, so it ends at column 53,
    // before the class at 55. The two rates are whole numbers here, where model 75 prints
    // decimals.
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 12, {}, 42},
                 {CampoItem::Classe, 55, QStringLiteral("%2.2d")},
                 {CampoItem::SitTribut, 59},
                 {CampoItem::UnidadeItem, 65},
                 {CampoItem::Quantidade, 69, QStringLiteral("%8.2f")},
                 {CampoItem::Unitario, 79, QStringLiteral("%12.4f")},
                 {CampoItem::Total, 97, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsArredondada, 112, QStringLiteral("%2d")},
                 {CampoItem::IpiArredondada, 117, QStringLiteral("%2d")},
                 {CampoItem::ValorIpi, 125, QStringLiteral("%10.2n")}};
    l.descricao = descricaoImpressaModelos75e82;
    l.secoes = kSecoes82;
    l.somaComIpi = true;
    return l;
}

void depoisDosItens82(FolhaNota& f)
{
    // It takes the geometry linhaItem82 gave the items, and comes first because the bonus and
    // observations follow the closed sections.
    FechaSecoes(f, kSecoes82);
    EscreveBonificacao(f, bonificacao(13));
    for (const QString& o : f.nota.observacoes) {
        f.avanca();
        f.escreve(f.linha, 13, o);
    }
    EscreveLocalEntregaCidade(f, 13, 31);
}

void rodape82(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    const bool icmsMaoDeObra = v.icmsMaoDeObra != Moeda();
    // The goods alone: unlike model 75's product total, this sum has neither labour nor vlrOutIcm,
    // and note type 4 is not a special case.
    const Moeda produtos = e.btIcms + e.biIcms + e.boIcms;
    f.escreve(66, 4, n("%12.2n", e.btIcms + (icmsMaoDeObra ? v.totalMaoDeObra : Moeda())));
    // For a branch flagged simples, 21 X's fill columns 23 to 43. That covers the place of the
    // 12-wide ICMS value, which would run from 32 to 43.
    if (e.filial.simples)
        f.escreve(66, 23, QString(21, QLatin1Char('X')));
    else
        f.escreve(66, 32, n("%12.2n", e.vlrIcms + v.icmsMaoDeObra));
    f.escreve(66, 123, n("%12.2n", produtos));
    f.escreve(68, 4, n("%12.2n", e.freteNo));
    f.escreve(68, 92, n("%12.2n", e.vlrIpi));
    // The total is built from its parts instead of vlrNota: freight 50.00, goods 1000.00, labour
    // 200.00 and IPI 100.00 print as 1350.00. A new charge must be added here to show.
    f.escreve(68, 123, n("%12.2n", e.freteNo + produtos + v.totalMaoDeObra + e.vlrIpi));
    // The recipient carries the goods: its name, CNPJ and address.
    GeometriaTransportadora t{{71, 1}, {71, 75}, {71, 82}, {71, 95}, {71, 104}, {73, 1}, {73, 60}, {73, 95}, {73, 104}};
    t.nomeECgcDestinatario = true;
    EscreveTransportadora(f, t);
    EscreveVolumes(f, {75, {1, 20, 40, 65, 95, 118}, false});
    f.linha = EscreveLegendaRotulada(f, {78, 1}, {1, 13, 25, 37, 49, 61});
    // The credit text takes two lines below the legend and moves f.linha, so it has to come after
    // the legend has set that row. A zero value prints neither line.
    if (e.valorIcmsSimples > Moeda()) {
        f.avanca();
        f.escreve(f.linha, 1, QStringLiteral("PERMITE O APROVEITAMENTO DO CREDITO DE ICMS NO VALOR DE R$ ") +
                                  n("%8.2n", e.valorIcmsSimples));
        f.avanca();
        f.escreve(f.linha, 1, QStringLiteral("CORRESPONDENTE A ALIQUOTA DE ") +
                                  Format(QStringLiteral("%5.2n"), {e.percIcmsSimples}) +
                                  QStringLiteral("% NOS TERMOS DO ART.23 DA LC 123."));
    }
    EscreveCarimbosDocumento(f, 1, carimboEmDuasLinhas);
    EscreveCarimboNatureza(f, 67, 1);
    // This starts from f.linha, so it must follow the legend and the credit text, which move that
    // row. The writes after it use fixed rows.
    EscreveLinhasComplementares(f, f.linha, 83, 1);
    if (!e.ocDoClie.isEmpty())
        f.escreve(86, 1, e.ocDoClie);
    // Code and name print together or not at all. The test of vendedor1 also guards the
    // dereference below.
    if (e.codVend1 != 0 && e.vendedor1) {
        f.escreve(86, 15, QString::number(e.codVend1));
        f.escreve(86, 27, *e.vendedor1);
    }
    f.escreve(92, 122, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
}

} // namespace
} // namespace m75

QString descricaoImpressaModelos75e82(const EntradaImpressaoNota& e, const ItemImpressao& i)
{
    // Item 3 with client document 4501 prints its description followed by " S/NF4501". The text is
    // built on a copy, so the item keeps its own.
    if (e.complNatOp == QLatin1String("D") && i.numItem < 1000)
        return i.descrProd + QStringLiteral(" S/NF") + i.ordCompCli;
    return i.descrProd;
}

const ConfigLeiauteNota& configModelo75()
{
    // Built once, on the first call, and kept for the life of the program, so callers may hold the
    // reference. Nothing from a particular document may go in here.
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo75", 66, 136, 23);
        c.controles = {{{1, 1}, QStringLiteral("\x0F")}};
        c.cabecalho = m75::cabecalho75;
        c.linhaItem = m75::linhaItem75();
        c.depoisDosItens = m75::depoisDosItens75;
        c.rodape = m75::rodape75;
        return c;
    }();
    return c;
}

const ConfigLeiauteNota& configModelo82()
{
    // Built once like model 75's, but with no controles of its own: it keeps what
    // ConfigFormularioTexto supplies.
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo82", 96, 136, 24);
        c.cabecalho = m75::cabecalho82;
        c.linhaItem = m75::linhaItem82();
        c.depoisDosItens = m75::depoisDosItens82;
        c.rodape = m75::rodape82;
        return c;
    }();
    return c;
}

} // namespace krav
