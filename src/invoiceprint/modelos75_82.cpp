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

namespace {

QString n(const char* formato, Moeda v) { return Format(QString::fromLatin1(formato), {v}); }

/// The nature line's CFOP and description with the labour's CFOP.
std::pair<QString, QString> linhaNatureza(const EntradaImpressaoNota& e, RegraCfopMaoDeObra regra)
{
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    QString cfop = t.codNatOpe, descricao = t.descNatOp.trimmed();
    const QString sufixo = sufixoCfopMaoDeObra(e, e.valores.totalMaoDeObra, regra);
    if (!sufixo.isEmpty()) {
        cfop += sufixo;
        descricao += QStringLiteral("/SERVICO DE BENEFICIAMENTO");
    }
    return {cfop, descricao};
}

Moeda totalLinha(const ItemImpressao& i)
{
    const double conversao = i.produto ? i.produto->conversao : 1;
    return Moeda::deDouble(ArredondaAbnt(2, i.precoUnit.paraDouble() * (i.quantidade / conversao)));
}

void escreveCarimboNatureza(FolhaNota& f, int tamanho, int coluna)
{
    const EntradaImpressaoNota& e = f.nota;
    const auto it = e.natureza && e.natureza->carCodigo ? e.carimbos.find(e.natureza->carCodigo) : e.carimbos.end();
    if (it == e.carimbos.end())
        return;
    for (const QString& t : {it->second.desc1, it->second.desc2, it->second.desc3}) {
        const QString pedaco = t.left(tamanho).trimmed();
        if (!pedaco.isEmpty()) {
            f.avanca();
            f.escreve(f.linha, coluna, pedaco);
        }
    }
}

/// "Cl.Fiscal:" and the held classes from the next row, `porLinha` a row.
int escreveLegenda(FolhaNota& f, Posicao rotulo, const std::vector<int>& colunas)
{
    if (f.classes.classes().isEmpty())
        return rotulo.linha;
    f.escreve(rotulo.linha, rotulo.coluna, QStringLiteral("Cl.Fiscal:"));
    GeometriaLegenda g;
    for (int k = 0; k < 10; k += int(colunas.size()))
        g.linhas.push_back(colunas);
    return EscreveLegenda(f, rotulo.linha + 1, g);
}

void entrega(FolhaNota& f, int coluna, int colunaTexto)
{
    const EntradaImpressaoNota& e = f.nota;
    if (!e.cliente || e.cliente->endEnt.trimmed().isEmpty())
        return;
    const ClienteImpressao& c = *e.cliente;
    f.avanca();
    f.escreve(f.linha, coluna, QStringLiteral("LOCAL DE ENTREGA:"));
    f.escreve(f.linha, colunaTexto, c.endEnt.trimmed() + QStringLiteral(" - ") + c.cidEnt.trimmed() + QStringLiteral(" - ") +
                                        c.estEnt.trimmed());
}

void bonificacao(FolhaNota& f, int coluna)
{
    const EntradaImpressaoNota& e = f.nota;
    if (e.percBonif == 0)
        return;
    f.avanca();
    const int l = f.linha;
    f.escreve(l, coluna, QStringLiteral("Bonificacao:"));
    f.escreve(l, 27, Format(QStringLiteral("%12.2f"), {e.vlrNota + e.vlrBonifi}));
    f.escreve(l, 39, QStringLiteral("%"));
    f.escreve(l, 41, Format(QStringLiteral("%5.2f"), {e.percBonif}));
    f.escreve(l, 47, QStringLiteral("="));
    f.escreve(l, 49, Format(QStringLiteral("%12.2f"), {e.vlrBonifi}));
    f.escreve(l, 65, Format(QStringLiteral("%12.2f"), {e.vlrNota}));
}

GeometriaDestinatario destinatario()
{
    GeometriaDestinatario d;
    d.nome = {11, 1};
    d.codigo = {11, 70};
    d.cgc = {11, 88};
    d.data = {11, 122};
    d.endereco = {13, 1};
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
    f.escreve(linha, 1, c.endereco + QLatin1Char(',') + c.numero);
}

// ---- model 75 ------------------------------------------------------------------

const GeometriaSecoes kSecoes75{17, 100, QStringLiteral("DEVOLUCAO"), QStringLiteral("SERVICO DE BENEFICIAMENTO"),
                                QStringLiteral("VALOR TOTAL DO DESCONTO:"), false};

void cabecalho75(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {3, 85}, 20);
    f.escreve(3, 130, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    const auto [cfop, descricao] = linhaNatureza(e, RegraCfopMaoDeObra::CfopDoServico);
    f.escreve(8, 1, descricao);
    f.escreve(8, 45, cfop);
    EscreveDestinatario(f, destinatario());
    enderecoSemAparar(f, 13);
    EscreveParcelas(f, {18, 6, {1, 47, 93}, 17, 30, QStringLiteral("%9.2n"), false});
}

void item75(FolhaNota& f, const ItemImpressao& i, double)
{
    AbreSecaoItem(f, i, kSecoes75);
    f.escreve(f.linha, 1, Format(QStringLiteral("%6.6d"), {i.codReduz}));
    f.escreve(f.linha, 17, descricaoImpressaModelos75e82(f.nota, i));
    if (f.nota.complNatOp == QLatin1String("D") && i.numItem > 1000 && !i.descrPro2.isEmpty()) {
        f.avanca();
        f.escreve(f.linha, 17, i.descrPro2);
    }
    const int l = f.linha;
    if (i.produto)
        f.escreve(l, 63, Format(QStringLiteral("%2.2d"), {f.classes.posicao(i.produto->clasFisc)}));
    f.escreve(l, 66, i.sitTribut);
    f.escreve(l, 70, i.unidPad);
    f.escreve(l, 75, Format(QStringLiteral("%7.2f"), {i.quantidade}));
    f.escreve(l, 85, Format(QStringLiteral("%10.2f"), {i.precoUnit}));
    const Moeda total = totalLinha(i);
    f.escreve(l, 100, Format(QStringLiteral("%12.2f"), {total}));
    f.escreve(l, 115, Format(QStringLiteral("%5.2f"), {i.aliqIcms}));
    const double ipi = i.btIpi == Moeda() ? 0 : i.vlrIpi.paraDouble() / i.btIpi.paraDouble() * 100;
    f.escreve(l, 121, Format(QStringLiteral("%5.2f"), {ipi}));
    f.escreve(l, 127, Format(QStringLiteral("%8.2f"), {i.vlrIpi}));
    f.somaItens += total;
    f.somaBases += i.bases();
    f.ultimoTotal = total;
}

void depoisDosItens75(FolhaNota& f)
{
    FechaSecoes(f, kSecoes75);
    bonificacao(f, 15);
    for (const QString& o : f.nota.observacoes) {
        f.avanca();
        f.escreve(f.linha, 1, o);
    }
    entrega(f, 1, 19);
}

void rodape75(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    const bool icmsMaoDeObra = v.icmsMaoDeObra != Moeda();
    f.escreve(41, 1, n("%12.2n", e.btIcms + (icmsMaoDeObra ? v.totalMaoDeObra : Moeda())));
    f.escreve(41, 40, n("%12.2n", e.vlrIcms + v.icmsMaoDeObra));
    f.escreve(41, 120, n("%12.2n", e.chave.tipoNota == 4 ? e.vlrNota
                                                         : e.btIcms + e.biIcms + e.boIcms + e.vlrOutIcm + v.totalMaoDeObra));
    f.escreve(43, 1, n("%12.2n", e.freteNo));
    f.escreve(43, 90, n("%12.2n", e.vlrIpi));
    f.escreve(43, 120, n("%12.2n", e.vlrNota + v.totalMaoDeObra));
    GeometriaTransportadora t{{46, 1}, {46, 75}, {46, 82}, {46, 95}, {46, 104}, {48, 1}, {48, 60}, {48, 95}, {48, 104}};
    t.motoristaNoNome = false;
    t.enderecoDestinatario = false;
    EscreveTransportadora(f, t);
    EscreveVolumes(f, {50, {1, 20, 40, 65, 95, 118}, false});
    f.linha = escreveLegenda(f, {53, 2}, {2, 14, 26, 38});
    escreveCarimboNatureza(f, 55, 2);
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
    f.escreve(8, 1, descricao.left(40));
    f.escreve(8, 43, cfop);
    EscreveDestinatario(f, destinatario());
    enderecoSemAparar(f, 13);
    EscreveParcelas(f, {18, 6, {1, 47, 93}, 14, 28, QStringLiteral("%12.2n"), false});
}

void item82(FolhaNota& f, const ItemImpressao& i, double)
{
    AbreSecaoItem(f, i, kSecoes82);
    const int l = f.linha;
    f.escreve(l, 1, Format(QStringLiteral("%6.6d"), {i.codReduz}));
    f.escreve(l, 12, descricaoImpressaModelos75e82(f.nota, i).left(42));
    if (i.produto)
        f.escreve(l, 55, Format(QStringLiteral("%2.2d"), {f.classes.posicao(i.produto->clasFisc)}));
    f.escreve(l, 59, i.sitTribut);
    f.escreve(l, 65, i.unidPad);
    f.escreve(l, 69, Format(QStringLiteral("%8.2f"), {i.quantidade}));
    f.escreve(l, 79, Format(QStringLiteral("%12.4f"), {i.precoUnit}));
    const Moeda total = totalLinha(i);
    f.escreve(l, 97, n("%12.2n", total));
    f.escreve(l, 112, Format(QStringLiteral("%2d"), {Round(i.aliqIcms)}));
    f.escreve(l, 117, Format(QStringLiteral("%2d"), {taxaIpiArredondada(i)}));
    f.escreve(l, 125, n("%10.2n", i.vlrIpi));
    f.somaItens += total + i.vlrIpi;
    f.somaBases += i.bases();
    f.ultimoTotal = total;
}

void depoisDosItens82(FolhaNota& f)
{
    FechaSecoes(f, kSecoes82);
    bonificacao(f, 13);
    for (const QString& o : f.nota.observacoes) {
        f.avanca();
        f.escreve(f.linha, 13, o);
    }
    entrega(f, 13, 31);
}

void rodape82(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    const bool icmsMaoDeObra = v.icmsMaoDeObra != Moeda();
    const Moeda produtos = e.btIcms + e.biIcms + e.boIcms;
    f.escreve(66, 4, n("%12.2n", e.btIcms + (icmsMaoDeObra ? v.totalMaoDeObra : Moeda())));
    if (e.filial.simples)
        f.escreve(66, 23, QString(21, QLatin1Char('X')));
    else
        f.escreve(66, 32, n("%12.2n", e.vlrIcms + v.icmsMaoDeObra));
    f.escreve(66, 123, n("%12.2n", produtos));
    f.escreve(68, 4, n("%12.2n", e.freteNo));
    f.escreve(68, 92, n("%12.2n", e.vlrIpi));
    f.escreve(68, 123, n("%12.2n", e.freteNo + produtos + v.totalMaoDeObra + e.vlrIpi));
    const GeometriaTransportadora t{{71, 1}, {71, 75}, {71, 82}, {71, 95}, {71, 104}, {73, 1}, {73, 60}, {73, 95}, {73, 104}};
    const TransportadoraImpressao tr = e.transportadora.value_or(TransportadoraImpressao{});
    if (tr.nome.trimmed() == QLatin1String("DESTINATARIO")) {
        // The recipient carries the goods: its name, CNPJ and address.
        GeometriaTransportadora semNome = t;
        semNome.nome = semNome.cgc = {};
        EscreveTransportadora(f, semNome);
        const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
        f.escreve(t.nome.linha, t.nome.coluna, c.nome);
        f.escreve(t.cgc.linha, t.cgc.coluna, c.cgc);
    } else {
        EscreveTransportadora(f, t);
    }
    EscreveVolumes(f, {75, {1, 20, 40, 65, 95, 118}, false});
    f.linha = escreveLegenda(f, {78, 1}, {1, 13, 25, 37, 49, 61});
    if (e.valorIcmsSimples > Moeda()) {
        f.avanca();
        f.escreve(f.linha, 1, QStringLiteral("PERMITE O APROVEITAMENTO DO CREDITO DE ICMS NO VALOR DE R$ ") +
                                  n("%8.2n", e.valorIcmsSimples));
        f.avanca();
        f.escreve(f.linha, 1, QStringLiteral("CORRESPONDENTE A ALIQUOTA DE ") +
                                  Format(QStringLiteral("%5.2n"), {e.percIcmsSimples}) +
                                  QStringLiteral("% NOS TERMOS DO ART.23 DA LC 123."));
    }
    EscreveCarimbosDocumento(f, 1, [](int, const CarimboImpressao& c) {
        return QStringList{c.desc1.trimmed() + c.desc2.left(35), c.desc2.mid(35, 35).trimmed() + c.desc3.trimmed()};
    });
    escreveCarimboNatureza(f, 67, 1);
    EscreveLinhasComplementares(f, f.linha, 83, 1);
    if (!e.ocDoClie.isEmpty())
        f.escreve(86, 1, e.ocDoClie);
    if (e.codVend1 != 0 && e.vendedor1) {
        f.escreve(86, 15, QString::number(e.codVend1));
        f.escreve(86, 27, *e.vendedor1);
    }
    f.escreve(92, 122, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
}

ConfigLeiauteNota configBase(const char* rotina, int linhas, int primeira)
{
    ConfigLeiauteNota c;
    c.rotina = QString::fromLatin1(rotina);
    c.linhas = linhas;
    c.colunas = 136;
    c.passos = {PassoPreImpressao::ModoTexto, PassoPreImpressao::TipoImpressao};
    c.primeiraLinhaItens = primeira;
    c.fechamento = FechamentoNota::Preview;
    return c;
}

} // namespace

QString descricaoImpressaModelos75e82(const EntradaImpressaoNota& e, const ItemImpressao& i)
{
    if (e.complNatOp == QLatin1String("D") && i.numItem < 1000)
        return i.descrProd + QStringLiteral(" S/NF") + i.ordCompCli;
    return i.descrProd;
}

const ConfigLeiauteNota& configModelo75()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = configBase("ImprimeNotaModelo75", 66, 23);
        c.controles = {{{1, 1}, QStringLiteral("\x0F")}};
        c.cabecalho = cabecalho75;
        c.item = item75;
        c.depoisDosItens = depoisDosItens75;
        c.rodape = rodape75;
        return c;
    }();
    return c;
}

const ConfigLeiauteNota& configModelo82()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = configBase("ImprimeNotaModelo82", 96, 24);
        c.controles = {{{1, 1}, QStringLiteral("\x1B" "0")}, {{1, 3}, QStringLiteral("\x0F")}};
        c.cabecalho = cabecalho82;
        c.item = item82;
        c.depoisDosItens = depoisDosItens82;
        c.rodape = rodape82;
        return c;
    }();
    return c;
}

} // namespace krav
