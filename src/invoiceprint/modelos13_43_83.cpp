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

namespace {

QString n(const char* formato, Moeda v) { return Format(QString::fromLatin1(formato), {v}); }

/// "XX" for an exit at the mark; for an entry `entrada` at its column.
void marca(FolhaNota& f, Posicao saida, int colunaEntrada, const QString& entrada)
{
    if (f.nota.saida())
        f.escreve(saida.linha, saida.coluna, QStringLiteral("XX"));
    else
        f.escreve(saida.linha, colunaEntrada, entrada);
}

GeometriaDestinatario destinatario(int l1, int l2, int l3)
{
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

Moeda totalQuantidadeConvertida(const ItemImpressao& i)
{
    const double conversao = i.produto ? i.produto->conversao : 1;
    return Moeda::deDouble(ArredondaAbnt(2, i.precoUnit.paraDouble() * (i.quantidade / conversao)));
}

/// The description and the product's second and third names (cut to
/// `tamanho`) on their rows; the rest of the line goes on the last.
void descricaoComNomes(FolhaNota& f, const ItemImpressao& i, int coluna, int tamanho)
{
    f.escreve(f.linha, coluna, i.descrProd.left(tamanho));
    if (!i.produto)
        return;
    for (const QString& nome : {i.produto->nome2, i.produto->nome3})
        if (!nome.isEmpty()) {
            f.avanca();
            f.escreve(f.linha, coluna, nome.left(tamanho));
        }
}

/// The substitution and reduced-base marks of an item line.
void marcasIcms(FolhaNota& f, const ItemImpressao& i, int colunaSubstituicao, int colunaReducao)
{
    if (i.produto && i.produto->substituicao)
        f.escreve(f.linha, colunaSubstituicao, QStringLiteral("#"));
    // The reduced base marks the items whose tax row reduces it.
    if (naturezaTributada(f.nota) && i.baseIcmsRegra && *i.baseIcmsRegra < 100)
        f.escreve(f.linha, colunaReducao, QStringLiteral("*"));
}

bool temSubstituicao(const EntradaImpressaoNota& e, bool ateMaoDeObra)
{
    if (!naturezaTributada(e))
        return false;
    for (const ItemImpressao& i : e.itens) {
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

/// The labour lines of a form with a labour block: the items from 1000 on.
std::vector<const ItemImpressao*> itensMaoDeObra(const EntradaImpressaoNota& e)
{
    std::vector<const ItemImpressao*> r;
    for (const ItemImpressao& i : e.itens)
        if (i.numItem >= 1000)
            r.push_back(&i);
    return r;
}

QStringList linhasCarimbo(int codigo, const CarimboImpressao& c)
{
    return {QString::number(codigo) + QStringLiteral(" - ") + c.desc1 + c.desc2.left(35),
            c.desc2.mid(35, 35).trimmed() + c.desc3.trimmed()};
}

// ---- model 13 -------------------------------------------------------------------------

void cabecalho13(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(3, 123, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    marca(f, {6, 83}, 110, QStringLiteral("X"));
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    QString descricao = t.descNatOp.trimmed(), cfop = t.codNatOpe;
    const QString sufixo = sufixoCfopMaoDeObra(e, e.valores.totalMaoDeObra, RegraCfopMaoDeObra::CfopDoServico);
    if (!sufixo.isEmpty()) {
        cfop += sufixo;
        descricao += QLatin1Char('/') + e.descMaoDeObra;
    }
    f.escreve(10, 1, Format(QStringLiteral("%-38.38s"), {descricao}));
    f.escreve(10, 40, cfop);
    EscreveDestinatario(f, destinatario(13, 15, 17));
    EscreveParcelas(f, {20, 6, {1, 71}, 50, 26, QStringLiteral("%12.2n"), true});
}

void item13(FolhaNota& f, const ItemImpressao& i, double)
{
    const int primeira = f.linha;
    if (i.produto)
        f.escreve(primeira, 1, Format(QStringLiteral("%6.6d"), {i.codReduz}));
    descricaoComNomes(f, i, 10, 40);
    const int l = f.linha;
    const int carimbo = EntraCarimbosItem(f, i);
    if (carimbo)
        f.escreve(l, 50, Format(QStringLiteral("%2.2d"), {carimbo}));
    marcasIcms(f, i, 52, 53);
    if (i.produto) {
        f.escreve(l, 56, Format(QStringLiteral("%2.2d"), {f.classes.posicao(i.produto->clasFisc)}));
        f.escreve(l, 65, i.produto->unidPad);
    }
    f.escreve(l, 60, i.sitTribut);
    f.escreve(l, 69, Format(QStringLiteral("%9.3f"), {i.quantidade}));
    f.escreve(l, 81, Format(QStringLiteral("%12.4f"), {i.precoUnit}));
    const Moeda total = totalQuantidadeConvertida(i);
    f.escreve(l, 102, n("%12.2n", total));
    f.escreve(l, 117, Format(QStringLiteral("%2.2d"), {int(i.aliqIcms)}));
    f.escreve(l, 121, Format(QStringLiteral("%4.1f"), {taxaIpi(i)}));
    f.escreve(l, 128, n("%9.2n", i.vlrIpi));
    f.somaItens += total;
    f.ultimoTotal = total;
}

void depoisDosItens13(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveBonificacao(f, {{10, 22, 35, 37, 43, 45, 102}});
    if (e.vlrDescon != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 10, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 102, n("%12.2n", e.vlrDescon));
    }
    EscreveCarimbosDocumento(f, 10, linhasCarimbo, 4);
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 9, o);
    }
    if (e.cliente && !e.cliente->endEnt.trimmed().isEmpty()) {
        const ClienteImpressao& c = *e.cliente;
        f.avanca();
        f.avanca();
        entregaCom(f, 9, 28,
                   c.endEnt.trimmed() + QLatin1Char(',') + c.numEnt.trimmed() + QLatin1Char(' ') + c.complEnt.trimmed() +
                       QStringLiteral(" - ") + c.baiEnt.trimmed() + QLatin1Char(' ') + c.cidEnt.trimmed() +
                       QLatin1Char('/') + c.estEnt.trimmed());
    }
}

void rodape13(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const Moeda maoDeObra = e.valores.totalMaoDeObra;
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
            if (!i->descrPro2.isEmpty())
                f.escreve(++r, 12, i->descrPro2);
            f.escreve(r, 78, Format(QStringLiteral("%9.1f"), {i->quantidade}));
            f.escreve(r, 89, Format(QStringLiteral("%10.2f"), {i->precoUnit}));
            f.escreve(r, 102, Format(QStringLiteral("%11.2f"), {i->precoUnit.paraDouble() * i->quantidade}));
        }
        f.escreve(50, 127, n("%10.2n", Moeda::deDouble(e.filial.percIssqn * maoDeObra.paraDouble() / 100)));
        f.escreve(54, 120, Format(QStringLiteral("%4.2n"), {e.filial.percIssqn}));
        f.escreve(54, 127, n("%10.2n", maoDeObra));
    }
    const QString zero = n("%12.2n", Moeda());
    f.escreve(57, 1, n("%12.2n", e.btIcms));
    f.escreve(57, 27, n("%12.2n", e.vlrIcms));
    f.escreve(57, 53, zero);
    f.escreve(57, 79, zero);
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

void item43(FolhaNota& f, const ItemImpressao& i, double)
{
    f.escreve(f.linha, 1, Format(QStringLiteral("%6.6d"), {i.codReduz}));
    descricaoComNomes(f, i, 9, 38);
    const int l = f.linha;
    marcasIcms(f, i, 47, 48);
    const int carimbo = EntraCarimbosItem(f, i);
    if (carimbo)
        f.escreve(l, 49, Format(QStringLiteral("%3.3d"), {carimbo}));
    if (i.produto) {
        f.escreve(l, 53, Format(QStringLiteral("%2.2d"), {f.classes.posicao(i.produto->clasFisc)}));
        f.escreve(l, 60, i.produto->unidPad);
    }
    f.escreve(l, 56, i.sitTribut);
    f.escreve(l, 64, Format(QStringLiteral("%7.2f"), {i.quantidade}));
    f.escreve(l, 73, Format(QStringLiteral("%12.2f"), {i.precoUnit}));
    const Moeda total = totalQuantidadeConvertida(i);
    f.escreve(l, 88, n("%12.2n", total));
    f.escreve(l, 103, Format(QStringLiteral("%2.2d"), {int(i.aliqIcms)}));
    f.escreve(l, 109, Format(QStringLiteral("%2.2d"), {taxaIpiArredondada(i)}));
    f.escreve(l, 113, n("%7.2n", i.vlrIpi));
    f.somaItens += total;
    f.ultimoTotal = total;
}

void depoisDosItens43(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveBonificacao(f, {{9, 22, 35, 37, 43, 45, 88}});
    if (e.vlrDescon != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 9, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 88, n("%12.2n", e.vlrDescon));
    }
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 9, o);
    }
    if (e.cliente && !e.cliente->endEnt.trimmed().isEmpty()) {
        const ClienteImpressao& c = *e.cliente;
        f.avanca();
        entregaCom(f, 9, 28,
                   c.endEnt.trimmed() + QLatin1Char(',') + c.numEnt.trimmed() + QStringLiteral(" - ") + c.cidEnt.trimmed() +
                       QStringLiteral(" - ") + c.estEnt.trimmed());
    }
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
        const auto it = codigo ? e.carimbos.find(codigo) : e.carimbos.end();
        if (it == e.carimbos.end())
            continue;
        const QString texto = QString::number(codigo) + QStringLiteral(" - ") + it->second.texto();
        const QStringList p = pedacos(texto, 35, 4);
        for (int k = 0; k < 4; ++k)
            f.escreve(59 + k, 15, p[k]);
    }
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
    extenso.setValor((e.vlrNota + totalMaoDeObra83(e)).paraDouble());
    const QString palavras = extenso.Texto() + QString(250, QLatin1Char('*'));
    f.escreve(17, 1, palavras.left(54));
    f.escreve(18, 1, palavras.mid(54, 54));
    int k = 0;
    for (const ParcelaImpressao& p : e.parcelasDoDocumento(4)) {
        const QString vencimento = p.tipoVcto == QLatin1String("P")   ? QStringLiteral("APRESENT. ")
                                   : p.tipoVcto == QLatin1String("A") ? QStringLiteral("A VISTA   ")
                                                                      : DateToStr(p.dataVen);
        f.escreve(17, 74 + 17 * k, vencimento);
        f.escreve(18, 72 + 17 * k, n("%10.2n", p.valor));
        ++k;
    }
}

void antesDosItens83(FolhaNota& f) { f.somaItens = f.nota.freteNo; }

void item83(FolhaNota& f, const ItemImpressao& i, double)
{
    const int l = f.linha;
    f.escreve(l, 1, Format(QStringLiteral("%6.6d"), {i.codReduz}));
    const int chave = int(i.descrProd.indexOf(QLatin1Char('{')));
    f.escreve(l, 12, chave < 0 ? i.descrProd : i.descrProd.left(chave));
    const int carimbo = EntraCarimbosItem(f, i);
    if (carimbo)
        f.escreve(l, 54, Format(QStringLiteral("%3.3d"), {carimbo}));
    if (i.produto)
        f.escreve(l, 60, Format(QStringLiteral("%2.2d"), {f.classes.posicao(i.produto->clasFisc)}));
    f.escreve(l, 65, i.sitTribut);
    f.escreve(l, 70, i.unidPad);
    const LinhaMetroCubico m = linhaMetroCubicoModelo83(i);
    f.escreve(l, 74, Format(QStringLiteral("%9.4f"), {m.quantidade}));
    f.escreve(l, 85, Format(QStringLiteral("%13.4f"), {m.unitario}));
    f.escreve(l, 102, Format(QStringLiteral("%13.2f"), {m.total}));
    f.escreve(l, 118, Format(QStringLiteral("%2.2d"), {int(i.aliqIcms)}));
    f.escreve(l, 124, Format(QStringLiteral("%2.2d"), {taxaIpiArredondada(i)}));
    f.escreve(l, 128, n("%7.2n", i.vlrIpi));
    f.somaItens += m.total;
    f.ultimoTotal = m.total;
}

void depoisDosItens83(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const Moeda desconto = f.somaItens - (e.btIcms + e.biIcms + e.boIcms);
    if (desconto != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 12, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 102, n("%13.2n", desconto));
    }
    EscreveCarimbosDocumento(f, 12, linhasCarimbo, 4);
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 12, o);
    }
    if (e.cliente && !e.cliente->endEnt.trimmed().isEmpty()) {
        f.avanca();
        const ClienteImpressao& c = *e.cliente;
        entregaCom(f, 12, 29,
                   c.endEnt.trimmed() + QLatin1Char(',') + c.numEnt.trimmed() + QStringLiteral(" - ") + c.baiEnt.trimmed() +
                       QStringLiteral(" - ") + c.cidEnt.trimmed() + QStringLiteral(" - ") + c.estEnt.trimmed());
    }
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
    const GeometriaTransportadora t{{52, 1}, {52, 75}, {52, 82}, {52, 95}, {52, 104}, {54, 1}, {54, 60}, {54, 95}, {54, 104}};
    const TransportadoraImpressao tr = e.transportadora.value_or(TransportadoraImpressao{});
    if (tr.nome.trimmed() == QLatin1String("DESTINATARIO")) {
        // The recipient carries the goods: its own name and CNPJ.
        GeometriaTransportadora semNome = t;
        semNome.nome = semNome.cgc = {};
        EscreveTransportadora(f, semNome);
        const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
        f.escreve(t.nome.linha, t.nome.coluna, c.nome);
        f.escreve(t.cgc.linha, t.cgc.coluna, c.cgc);
    } else {
        EscreveTransportadora(f, t);
    }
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
    if (e.vlrNota + totalMaoDeObra83(e) < Moeda())
        return QStringLiteral("O valor deve ser maior ou igual a 0,00");
    return QString();
}

ConfigLeiauteNota base(const char* rotina, int linhas, int colunas, int primeira)
{
    ConfigLeiauteNota c;
    c.rotina = QString::fromLatin1(rotina);
    c.linhas = linhas;
    c.colunas = colunas;
    c.passos = {PassoPreImpressao::ModoTexto, PassoPreImpressao::TipoImpressao};
    c.controles = {{{1, 1}, QStringLiteral("\x1B" "0")}, {{1, 3}, QStringLiteral("\x0F")}};
    c.primeiraLinhaItens = primeira;
    c.fechamento = FechamentoNota::Preview;
    return c;
}

} // namespace

LinhaMetroCubico linhaMetroCubicoModelo83(const ItemImpressao& i)
{
    LinhaMetroCubico r{i.quantidade, i.precoUnit.paraDouble(), Moeda()};
    double total = i.precoUnit.paraDouble() * i.quantidade;
    const bool metroCubico = i.produto && i.produto->unidPad.trimmed() == QLatin1String("M3");
    if (metroCubico && i.qtdPecas != 0) {
        if (i.unidPreco.trimmed() == QLatin1String("M3")) {
            r.quantidade = i.qtdPecas;
            r.unitario = Moeda::deDouble(i.precoUnit.paraDouble() * i.quantidade / i.qtdPecas).paraDouble();
        } else if (i.largura != 0 && i.altura != 0 && i.compriment != 0) {
            const double porMetro =
                i.precoUnit.paraDouble() * i.qtdPecas / (i.largura * i.qtdPecas * i.altura * i.compriment);
            r.quantidade = i.qtdPecas;
            r.unitario = i.quantidade * porMetro / i.qtdPecas;
            total = i.quantidade * porMetro;
        }
    }
    r.total = Moeda::deDouble(ArredondaAbnt(2, total));
    return r;
}

const ConfigLeiauteNota& configModelo13Unica()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = base("ImprimeNotaModelo13Unica", 88, 136, 27);
        c.vagasClasses = 9;
        c.classesPreDefinidas = {QStringLiteral("84807100"), QStringLiteral("39235000"), QStringLiteral("95061900"),
                                 QStringLiteral("39239000"), QStringLiteral("39269090"), QStringLiteral("84779000")};
        c.itensAteMaoDeObra = true;
        c.cabecalho = cabecalho13;
        c.item = item13;
        c.depoisDosItens = depoisDosItens13;
        c.rodape = rodape13;
        return c;
    }();
    return c;
}

const ConfigLeiauteNota& configModelo43Unica()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = base("ImprimeNotaModelo43Unica", 68, 132, 24);
        c.vagasClasses = 5;
        c.classesPreDefinidas = {QStringLiteral("3160100000")};
        c.cabecalho = cabecalho43;
        c.item = item43;
        c.depoisDosItens = depoisDosItens43;
        c.rodape = rodape43;
        return c;
    }();
    return c;
}

const ConfigLeiauteNota& configModelo83()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = base("ImprimeNotaModelo83", 72, 134, 22);
        c.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::DataHora, PassoPreImpressao::ModoTexto,
                    PassoPreImpressao::TipoImpressao};
        c.controles = {{{1, 1}, QStringLiteral("\x1B" "2")}, {{1, 3}, QStringLiteral("\x0F")}};
        c.vagasClasses = 13;
        c.itensAteMaoDeObra = true;
        c.verificacao = verifica83;
        c.cabecalho = cabecalho83;
        c.antesDosItens = antesDosItens83;
        c.item = item83;
        c.depoisDosItens = depoisDosItens83;
        c.rodape = rodape83;
        return c;
    }();
    return c;
}

void ImprimeNotaModelo13e43(const ConfigLeiauteNota& unica, const EntradaImpressaoNota& e, MotorImpressao& m)
{
    if (EscolhaFormularioNota() == 0)
        ImprimeLeiauteNota(unica, e, m);
    else
        ImprimeFolhaLinhas(configModelo13Consumidor(), e, m);
}

} // namespace krav
