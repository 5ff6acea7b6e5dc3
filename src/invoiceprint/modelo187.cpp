// Model 187: the family's reference form, 66 x 136, items on rows 23 to 39
// with a page header routine; the last page of a document of several pages
// is printed at once, a one-page document previewed.
#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

namespace krav {

namespace {

QString n12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }
QString numero7(int n) { return Format(QStringLiteral("%7.7d"), {n}); }

bool importacao(const EntradaImpressaoNota& e)
{
    return e.natureza && e.natureza->codNatOpe.startsWith(QLatin1Char('3'));
}

/// The labour operation code the nature line adds, by the recipient's
/// state and the document's year.
QString codigoMaoDeObra(const EntradaImpressaoNota& e)
{
    const bool rs = e.cliente && e.cliente->estado == QLatin1String("RS");
    if (e.chave.dtEntrada.year() > 2002)
        return rs ? QStringLiteral("/5124") : QStringLiteral("/6124");
    return rs ? QStringLiteral("/513") : QStringLiteral("/613");
}

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {3, 86}, 18);
    f.escreve(3, 126, numero7(e.chave.numNota));
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    if (e.valores.totalMaoDeObra != Moeda()) {
        f.escreve(7, 1, (t.descNatOp + QStringLiteral("/MAO DE OBRA")).left(40));
        f.escreve(7, 45, t.codNatOpe + codigoMaoDeObra(e));
    } else {
        f.escreve(7, 1, t.descNatOp.left(35));
        f.escreve(7, 45, t.codNatOpe);
    }
    GeometriaDestinatario d;
    d.nome = {10, 1};
    d.codigo = {10, 65};
    d.cgc = {10, 90};
    d.data = {10, 125};
    d.endereco = {12, 1};
    d.bairro = {12, 60};
    d.cep = {12, 100};
    d.dataSaida = {12, 125};
    d.cidade = {14, 1};
    d.fone = {14, 60};
    d.estado = {14, 81};
    d.inscEst = {14, 90};
    d.horaSaida = {14, 125};
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {17, 9, {1, 48, 95}, 16, 30, QStringLiteral("%12.2n"), false});
}

/// The carried quantity over the product's divisor. An import prints its
/// bases as the total, the unit price from them and the rate 17.
LinhaItem linhaItem()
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
    l.valores = [](const FolhaNota& f, const ItemImpressao& i, double quantidade) {
        ValoresLinhaItem v = valoresLinhaItem(i, quantidade, RegraTotalItem::PrecoVezesQuantidade);
        if (importacao(f.nota)) {
            const Moeda total = ArredondaAbnt(2, i.bases());
            v.total = total;
            v.unitario = v.quantidadeConvertida != 0 ? Moeda::deDouble(total.paraDouble() / v.quantidadeConvertida) : Moeda();
            v.aliqIcms = 17;
        }
        return v;
    };
    return l;
}

void linhaValor(FolhaNota& f, const QString& rotulo, Moeda valor)
{
    f.avanca();
    f.escreve(f.linha, 10, rotulo);
    f.escreve(f.linha, 105, n12(valor));
}

void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    if (e.chave.tipoNota == 4) {
        f.novaPagina();
        f.linha = 31;
    }
    FechaSecoes(f, GeometriaSecoes{});
    if (e.percBonif != 0) {
        f.avanca();
        const int l = f.linha;
        f.escreve(l, 10, QStringLiteral("Bonificacao:"));
        f.escreve(l, 33, n12(e.vlrBonifi + f.ultimoTotal));
        f.escreve(l, 45, QStringLiteral("%"));
        f.escreve(l, 47, Format(QStringLiteral("%5.2f"), {e.percBonif}));
        f.escreve(l, 53, QStringLiteral("="));
        f.escreve(l, 55, n12(e.vlrBonifi));
        f.escreve(l, 71, n12(e.vlrNota));
    }
    if (e.vlrDescon != Moeda() && e.chave.tipoNota != 4)
        linhaValor(f, QStringLiteral("TOTAL DESCONTO:"), e.vlrDescon);
    ++f.linha;
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 10, o);
    }
    const QString entrega = localEntrega(e);
    if (!entrega.isEmpty()) {
        f.avanca();
        f.escreve(f.linha, 10, QStringLiteral("LOCAL DE ENTREGA: ") + entrega);
    }
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    if (v.icmsMaoDeObra != Moeda()) {
        f.escreve(42, 13, n12(e.btIcms + v.totalMaoDeObra));
        f.escreve(42, 41, n12(e.vlrIcms + v.icmsMaoDeObra));
    } else {
        f.escreve(42, 12, n12(e.btIcms));
        f.escreve(42, 41, n12(e.vlrIcms));
    }
    f.escreve(42, 76, n12(Moeda()));
    f.escreve(42, 104, n12(Moeda()));
    Moeda produtos = e.btIcms + e.biIcms + e.boIcms + e.vlrOutIcm;
    if (e.chave.tipoNota == 4)
        produtos = e.vlrNota;
    else if (importacao(e))
        produtos = f.somaBasesDocumento;
    f.escreve(42, 125, n12(produtos));
    f.escreve(44, 13, n12(e.freteNo));
    f.escreve(44, 49, n12(Moeda()));
    f.escreve(44, 68, n12(e.despesTri));
    f.escreve(44, 96, n12(e.vlrIpi));
    f.escreve(44, 125, n12(e.vlrNota + v.totalMaoDeObra));

    EscreveTransportadora(f, {{47, 1}, {47, 79}, {47, 90}, {47, 103}, {47, 115}, {49, 1}, {49, 65}, {49, 108}, {49, 115}});
    EscreveVolumes(f, {51, {1, 20, 58, 90, 108, 125}, true});

    int r = EscreveLegenda(f, 54, {{{1, 13, 25, 37, 49}, {1, 13, 25, 37, 49}}});
    if (e.ipiSuspenso) {
        f.escreve(++r, 1, QStringLiteral("SAIDA COM SUSPENSAO DE IPI - LEI 10637/2002"));
        f.escreve(++r, 1, QStringLiteral("ARTIGO 29, INCISO II E III"));
    }
    std::vector<int> carimbos;
    if (e.natureza && e.natureza->carCodigo)
        carimbos.push_back(e.natureza->carCodigo);
    for (int c : v.carimbos)
        if (c)
            carimbos.push_back(c);
    for (int c : carimbos) {
        const auto it = e.carimbos.find(c);
        if (it == e.carimbos.end())
            continue;
        for (const QString& p : pedacos(it->second.texto(), 60, 4))
            if (!p.trimmed().isEmpty() && r < 59)
                f.escreve(++r, 1, p);
    }
    for (const QString& o : e.observacoesComplementares)
        if (r + 1 <= 59)
            f.escreve(++r, 1, o.left(60));
    for (int k = 0; k < 2; ++k) {
        const QString linha = f.dialogos.complementares.value(k);
        if (!linha.trimmed().isEmpty() && r + 1 < 60)
            f.escreve(++r, 1, linha);
    }
    f.escreve(63, 126, numero7(e.chave.numNota));
}

} // namespace

const ConfigLeiauteNota& configModelo187()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c;
        c.rotina = QStringLiteral("ImprimeNotaModelo187Formulario");
        c.linhas = 66;
        c.colunas = 136;
        c.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::TipoImpressao, PassoPreImpressao::ModoTexto};
        c.controles = {{{1, 1}, QStringLiteral("\x1B" "2")}, {{1, 3}, QStringLiteral("\x0F")}};
        c.primeiraLinhaItens = 23;
        c.ultimaLinhaItens = 39;
        c.carregaSemBase = true;
        c.dataHoraNoPrimeiroCabecalho = true;
        c.fechamento = FechamentoNota::PreviewUmaPagina;
        c.cabecalho = cabecalho;
        c.linhasEstrelas = {42, 44};
        c.numeroContinuacao = {63, 126};
        c.linhaComplementar = 23;
        c.linhaItem = linhaItem();
        c.depoisDosItens = depoisDosItens;
        c.rodape = rodape;
        return c;
    }();
    return c;
}

} // namespace krav
