// Model 190: pages of 88 x 136, products on rows 27 to 48 with their
// observation lines, the labour lines with the ISSQN from row 52 of the
// last page; no ICMS amounts and no class legend. A one-page document is
// previewed, a longer one printed at once.
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

namespace krav {

namespace m190 {
namespace {

// ArgFormato lets one helper format the integer document number, the Moeda amounts and the ISSQN
// rate.
QString n(const char* formato, ArgFormato v) { return Format(QString::fromLatin1(formato), {v}); }

const QStringList kSimples190{QStringLiteral("DOCUMENTO EMITIDO POR EPP OPTANTE PELO SIMPLES NACIONAL"),
                              QStringLiteral("NAO TERA DIREITO A CREDITO DE ICMS E IPI - LEI 123/2006")};

// 22 characters from column 1, then 93 asterisks from 44 up to the last column, 136.
void continuacao(FolhaNota& f)
{
    f.escreve(56, 1, QString(22, QLatin1Char('X')));
    f.escreve(56, 44, QString(93, QLatin1Char('*')));
}

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(2, 116, n("%7.7d", e.chave.numNota));
    EscreveMarca(f, {7, 87}, 17);
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    QString descricao = t.descNatOp.trimmed(), cfop = t.codNatOpe;
    if (e.valores.totalMaoDeObra != Moeda()) {
        // The year and state's code first; the labour's own CFOP over it,
        // whose tail stays when the second is shorter.
        f.escreve(12, 43, t.codNatOpe + sufixoCfopMaoDeObra(e, e.valores.totalMaoDeObra, RegraCfopMaoDeObra::PorEstado));
        // The code and the description both gain the labour part before either is written, so the
        // 40-character cut below applies to the joined text.
        cfop = t.codNatOpe + QLatin1Char('/') + e.cfopMaoDeObra;
        descricao += QLatin1Char('/') + e.descMaoDeObra;
    }
    f.escreve(12, 1, descricao.left(40));
    f.escreve(12, 43, cfop);
    GeometriaDestinatario d = destinatarioEmTresLinhas(15);
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {22, 6, {1, 48, 95}, 16, 30, QStringLiteral("%12.2n"), false});
}

LinhaItem linhaItem()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 9},
                 {CampoItem::ClasseFiscalTexto, 63},
                 {CampoItem::SitTribut, 76},
                 {CampoItem::Unidade, 82},
                 {CampoItem::Quantidade, 86, QStringLiteral("%8.2f")},
                 {CampoItem::Unitario, 95, QStringLiteral("%10.2f")},
                 {CampoItem::Total, 107, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsInteira, 122, QStringLiteral("%2.2d")},
                 {CampoItem::IpiArredondada, 127, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 130, QStringLiteral("%7.2n")}};
    // The client's order follows the description after one blank, which is added even when the
    // order is empty.
    l.descricao = [](const EntradaImpressaoNota&, const ItemImpressao& i) {
        return i.descrProd + QLatin1Char(' ') + i.ordCompCli;
    };
    l.linhasAbaixo = [](const EntradaImpressaoNota&, const ItemImpressao& i) { return i.observacoes; };
    return l;
}

void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveBonificacao(f, {{9, 33, 45, 47, 53, 55, 71}});
    if (e.vlrDescon != Moeda() && e.chave.tipoNota != 4) {
        f.avanca();
        f.escreve(f.linha, 9, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 107, n("%12.2n", e.vlrDescon));
    }
    // One blank row before the observations: from 30, this gives 31 and avanca 32.
    ++f.linha;
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 9, o);
    }
    EscreveLocalEntrega(f, 9, 27, false);
    // The labour lines from row 52, without a page break.
    for (const ItemImpressao& i : e.itens) {
        if (!i.maoDeObra())
            continue;
        // At least row 52, and below whatever was written last: from row 40 the lines take 52, 53
        // and so on, from row 55 they start at 56.
        f.linha = std::max(f.linha + 1, 52);
        const Moeda valor = Moeda::deDouble(i.quantidade * i.precoUnit.paraDouble());
        f.escreve(f.linha, 1, i.descrProd);
        f.escreve(f.linha, 79, e.filial.inscMun);
        f.escreve(f.linha, 94, n("%12.2n", valor));
        f.escreve(f.linha, 112, n("%5.2n", e.filial.percIssqn));
        // The rate is a percentage: 5 on 200.00 gives 10.00. It is worked in double and becomes
        // Moeda last.
        f.escreve(f.linha, 125, n("%12.2n", Moeda::deDouble(e.filial.percIssqn / 100 * valor.paraDouble())));
    }
}

/// A stamp's three texts joined by blanks, in pieces of 60, 60, 60 and 30.
QStringList pedacosCarimbo(const CarimboImpressao& c)
{
    // mid past the end of the text gives an empty piece, which rodape skips: 75 characters make
    // pieces of 60 and 15 and two empty ones. Text beyond 210 characters is dropped.
    const QString t = c.desc1 + QLatin1Char(' ') + c.desc2 + QLatin1Char(' ') + c.desc3;
    return {t.mid(0, 60), t.mid(60, 60), t.mid(120, 60), t.mid(180, 30)};
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const QString zero = n("%12.2n", Moeda());
    f.escreve(57, 72, zero);
    f.escreve(57, 101, zero);
    f.escreve(57, 125, n("%12.2n", e.btIcms + e.biIcms + e.boIcms));
    f.escreve(59, 9, n("%12.2n", e.freteNo));
    f.escreve(59, 36, zero);
    f.escreve(59, 72, zero);
    f.escreve(59, 93, n("%12.2n", e.vlrIpi));
    f.escreve(59, 125, n("%12.2n", e.vlrNota + e.valores.totalMaoDeObra));
    EscreveTransportadora(f, {{62, 1}, {62, 80}, {62, 87}, {62, 102}, {62, 110}, {64, 1}, {64, 65}, {64, 102}, {64, 110}});
    EscreveVolumes(f, {66, {1, 20, 45, 70, 100, 125}, true});
    // r is the last row used, so the first notice lands on 69. The Simples notice and the nature's
    // stamp come without a row limit.
    int r = 68;
    if (e.filial.simples)
        for (const QString& t : kSimples190)
            f.escreve(++r, 1, t);
    if (e.natureza && e.natureza->carCodigo) {
        const auto it = e.carimbos.find(e.natureza->carCodigo);
        if (it != e.carimbos.end())
            for (const QString& p : pedacosCarimbo(it->second))
                if (!p.isEmpty())
                    f.escreve(++r, 1, p);
    }
    // Zero and unknown codes both end up as end() and are skipped.
    for (int codigo : f.carimbos) {
        const auto it = codigo ? e.carimbos.find(codigo) : e.carimbos.end();
        if (it == e.carimbos.end())
            continue;
        // Short-circuiting keeps an empty piece from using a row. Row 77 is the last written: from
        // 76 one piece goes to 77, the next raises r to 78 and is dropped, and so is whatever
        // follows, since r is not lowered again.
        for (const QString& p : pedacosCarimbo(it->second))
            if (!p.isEmpty() && ++r < 78)
                f.escreve(r, 1, p);
    }
    // The typed lines go on with the same r and limit, so stamps that filled the area leave them
    // no room.
    for (int k = 0; k < 2; ++k) {
        const QString l = f.dialogos.complementares.value(k);
        if (!l.isEmpty() && ++r < 78)
            f.escreve(r, 1, l);
    }
    f.escreve(83, 120, n("%7.7d", e.chave.numNota));
}

} // namespace
} // namespace m190

const ConfigLeiauteNota& configModelo190()
{
    static const ConfigLeiauteNota c = [] {
        // The shared text form gives the base; the assignments below have to follow it, as they
        // replace what it may have set.
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo190", 88, 136, 27);
        c.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::TipoImpressao, PassoPreImpressao::ModoTexto};
        c.ultimaLinhaItens = 48;
        c.linhaComplementar = 26;
        // Goes with depoisDosItens, which runs through the list again and prints the labour items
        // itself.
        c.itensAteMaoDeObra = true;
        c.fechamento = FechamentoNota::PreviewUmaPagina;
        c.linhasEstrelas = {58};
        // The same place as the number rodape writes, so a continued page and the last one match.
        c.numeroContinuacao = {83, 120};
        c.continuacao = m190::continuacao;
        c.cabecalho = m190::cabecalho;
        c.linhaItem = m190::linhaItem();
        c.depoisDosItens = m190::depoisDosItens;
        c.rodape = m190::rodape;
        return c;
    }();
    return c;
}

} // namespace krav
