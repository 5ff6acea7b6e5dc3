/*
 * Builds the pages of a chemical analysis certificate from a document's items. linhasCertificado
 * turns the chosen item numbers into a flat list with one line per analysis result, and
 * paginasCertificado cuts that list back into runs of the same item and lays each run out as a
 * report of its own. The branch data from filialCertificado goes into each report's footer, and
 * its logo onto the first page of each run. An item's lines must stay adjacent between the two
 * steps, because the grouping compares neighbours.
 */
#include "invoiceprint/certificado_analise.h"

#include "data/banco.h"
#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"
#include "invoiceprint/fichas_emergencia.h"

#include <QSqlQuery>
#include <mutex>

namespace krav {

// A table is defined here just when the catalogue has none of that name, so a definition
// registered earlier elsewhere wins. The once flag makes repeated calls cheap and holds concurrent
// first callers until the definitions are in place.
void registraTabelasCertificado()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        Catalogo& c = Catalogo::global();
        // Several results per order item and formula: the analysis is part
        // of the key.
        if (!c.procura(QStringLiteral("ResAnalisePorFormula")))
            c.define(tabelaCompacta(QStringLiteral("ResAnalisePorFormula"),
                                    QStringLiteral("Filial:SI;Num_Pdcp:I;Cod_Clifor:I;Num_Item:SI;Formula:S10;Analise:I;"
                                                   "Resultado:S40"),
                                    QStringLiteral("Filial;Num_Pdcp;Cod_Clifor;Num_Item;Formula;Analise")));
        // The key has no order or client: a specification belongs to the formula within the branch
        // and is shared by the results of its order items.
        if (!c.procura(QStringLiteral("AnalisePorFormula")))
            c.define(tabelaCompacta(QStringLiteral("AnalisePorFormula"),
                                    QStringLiteral("Filial:SI;Formula:S10;Analise:I;Especificacao:S40"),
                                    QStringLiteral("Filial;Formula;Analise")));
        if (!c.procura(QStringLiteral("Analise")))
            c.define(tabelaCompacta(QStringLiteral("Analise"), QStringLiteral("Filial:SI;Codigo:I;Unidade:S10;Descricao:S40"),
                                    QStringLiteral("Filial;Codigo")));
    });
}

// The 3 is a minimum width, not a cut: 1234 gives "1234 1234", and a missing order read as 0 gives
// "0 000".
QString loteCertificado(int ordCompra)
{
    return QString::number(ordCompra) + QLatin1Char(' ') + QStringLiteral("%1").arg(ordCompra, 3, 10, QLatin1Char('0'));
}

// Expects the digits without a hyphen. Blanks are trimmed first so that they don't shift the cut
// after the fifth digit; the hyphen is written in any case, so an empty code gives "-".
QString cepCertificado(const QString& cep)
{
    const QString c = cep.trimmed();
    return c.left(5) + QLatin1Char('-') + c.mid(5, 3);
}

// The date uses underscores because slashes can't stand in a file name. The extension must bring
// its own dot: note 123 of 5 March 2024 with ".pdf" gives "Analise Cert Quim Nf 123 Data
// 05_03_2024.pdf".
QString nomeArquivoCertificado(int numNota, const QDate& dtEntrada, const QString& extensao)
{
    return QStringLiteral("Analise Cert Quim Nf ") + QString::number(numNota) + QStringLiteral(" Data ")
           + dtEntrada.toString(QStringLiteral("dd_MM_yyyy")) + extensao;
}

// Runs two queries per item: one finds the document's item and the order item behind it, the other
// reads the results of that order item. An item without results adds no line and so gets no page.
std::vector<LinhaCertificado> linhasCertificado(Banco& b, const ChaveCertificado& k, const std::vector<int>& itens)
{
    registraTabelasCertificado();
    for (const char* t : {"Notai", "Pdcpi", "ResAnalisePorFormula", "AnalisePorFormula", "Analise"})
        b.garanteTabela(QString::fromLatin1(t));
    std::vector<LinhaCertificado> r;
    for (int numItem : itens) {
        // The left join keeps an item whose order row is missing. Values bind in the order of the
        // question marks in the text, so the "0" for P.SISTEMA in the join comes before the WHERE
        // values.
        QSqlQuery i = b.executa(
            QStringLiteral("SELECT A.FORMULA, A.DESCR_PROD, A.ORD_COMPRA, A.IT_ORDCOMP, P.DT_ENTINI FROM NOTAI A "
                           "LEFT JOIN PDCPI P ON P.FILIAL = A.FILIAL AND P.SISTEMA = ? AND P.NUM_PDCP = A.ORD_COMPRA AND "
                           "P.COD_CLIFOR = A.COD_CLIFOR AND P.NUM_ITEM = A.IT_ORDCOMP "
                           "WHERE A.FILIAL = ? AND A.NUM_NOTA = ? AND A.TIPO_NOTA = ? AND A.COD_CLIFOR = ? AND "
                           "A.DT_ENTRADA = ? AND A.NUM_ITEM = ?"),
            {QStringLiteral("0"), k.filial, k.numNota, k.tipoNota, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date),
             numItem});
        // A number that isn't in the document is passed over without an error.
        if (!i.next())
            continue;
        LinhaCertificado base;
        base.item = numItem;
        base.referencia = i.value(0).toString();
        base.nome = i.value(1).toString();
        const int ordem = i.value(2).toInt();
        const int itemOrdem = i.value(3).toInt();
        base.lote = loteCertificado(ordem);
        base.fabricacao = Banco::doMotor(i.value(4), TipoCampo::Date).toDate();
        // Releases the first result set before the next statement runs; the values needed from it
        // are already copied into base and the two locals.
        i.finish();
        // Results are looked up by order and order item, not by the document's item number. The
        // left joins keep a result that has no specification; as the unit is reached through the
        // specification, it is then blank too.
        QSqlQuery res = b.executa(
            QStringLiteral("SELECT R.ANALISE, R.RESULTADO, F.ESPECIFICACAO, N.UNIDADE FROM RESANALISEPORFORMULA R "
                           "LEFT JOIN ANALISEPORFORMULA F ON F.FILIAL = R.FILIAL AND F.FORMULA = R.FORMULA AND "
                           "F.ANALISE = R.ANALISE LEFT JOIN ANALISE N ON N.FILIAL = F.FILIAL AND N.CODIGO = F.ANALISE "
                           "WHERE R.FILIAL = ? AND R.NUM_PDCP = ? AND R.COD_CLIFOR = ? AND R.NUM_ITEM = ? AND "
                           "R.FORMULA = ? ORDER BY R.ANALISE"),
            {k.filial, ordem, k.codClifor, itemOrdem, base.referencia});
        while (res.next()) {
            // Each line carries a full copy of the item's header data, so relatorioItem can take
            // the header from the first line of its run.
            LinhaCertificado l = base;
            // The first column stays as the certificate always printed it.
            l.resultado = res.value(1).toString();
            l.especificacao = res.value(2).toString();
            l.unidade = res.value(3).toString();
            r.push_back(l);
        }
    }
    return r;
}

// A branch that isn't found keeps just the name passed in, with blank address and contact and no
// logo.
FilialCertificado filialCertificado(Banco& b, int filial, const QString& nomeFilial)
{
    FilialCertificado f;
    f.nome = nomeFilial;
    QSqlQuery q = b.executa(QStringLiteral("SELECT FIL_ENDERE, FIL_NUMERO, FIL_CEP, FIL_CIDADE, FIL_ESTADO, FIL_FONE, FIL_FAX, "
                                           "EMAIL, LOGOMARCA FROM FILIAL WHERE FILIAL = ?"),
                            {filial});
    if (q.next()) {
        f.endereco = q.value(0).toString() + QStringLiteral(", ") + q.value(1).toString() + QStringLiteral(" - ")
                     + cepCertificado(q.value(2).toString()) + QStringLiteral(" - ") + q.value(3).toString()
                     + QStringLiteral(" - ") + q.value(4).toString() + QStringLiteral(" - BRASIL");
        f.contato = QStringLiteral("FONE: ") + q.value(5).toString() + QStringLiteral(" - FAX: ") + q.value(6).toString()
                    + QStringLiteral(" - E-mail: ") + q.value(7).toString();
        // Data that can't be decoded leaves a null image, which paginasCertificado tests before
        // placing the logo.
        f.logo.loadFromData(q.value(8).toByteArray());
    }
    return f;
}

namespace {

FonteItem arial(double pontos, bool negrito = false)
{
    FonteItem f;
    f.pontos = pontos;
    f.negrito = negrito;
    return f;
}

/// One item's group: its header, its analysis lines and the footer.
RelatorioGrafico relatorioItem(const std::vector<LinhaCertificado>& linhas, const FilialCertificado& f)
{
    // Needs at least one line; paginasCertificado guarantees it, since a run contains the line it
    // starts from.
    const LinhaCertificado& l = linhas.front();
    RelatorioGrafico r;
    r.titulo = QStringLiteral("Certificado de Análise");
    r.margem = mm(10);
    BandaRelatorio cab;
    cab.tipo = BandaRelatorio::Tipo::CabecalhoPagina; // one item per run of pages
    cab.altura = mm(150.8);
    cab.itens = {ItemRelatorio::rotulo(mm(34.9), mm(40.5), QStringLiteral("CONTROLE DE QUALIDADE"), arial(18)),
                 ItemRelatorio::linha(mm(29.6), mm(51.1), mm(150)),
                 ItemRelatorio::rotulo(mm(59.3), mm(66.7), QStringLiteral("CERTIFICADO DE ANÁLISE"), arial(18)),
                 ItemRelatorio::caixa(mm(24.9), mm(87.0), mm(150), mm(36))};
    const std::pair<QString, QString> dados[] = {
        {QStringLiteral("REFERÊNCIA: "), l.referencia},
        {QStringLiteral("DESCRIÇÃO: "), l.nome},
        {QStringLiteral("LOTE: "), l.lote},
        {QStringLiteral("FABRICAÇÃO: "), l.fabricacao.isValid() ? l.fabricacao.toString(QStringLiteral("dd/MM/yyyy")) : QString()},
        {QStringLiteral("VALIDADE: "), l.validade.isValid() ? l.validade.toString(QStringLiteral("dd/MM/yyyy")) : QString()}};
    // Runs parallel to dados: a new label needs its height here and a higher loop bound.
    const double topos[] = {92.1, 98.4, 104.8, 111.1, 117.5};
    for (int k = 0; k < 5; ++k) {
        const FonteItem rot = arial(11);
        // The label ends where the value starts, at 60.1 mm.
        cab.itens.push_back(ItemRelatorio::rotulo(mm(60.1) - larguraTexto(dados[k].first, rot), mm(topos[k]), dados[k].first, rot));
        cab.itens.push_back(ItemRelatorio::rotulo(mm(60.1), mm(topos[k]), dados[k].second, arial(11, true)));
    }
    // Five edges in millimetres bound four columns; column k runs from edge k to edge k + 1, so
    // the first is 99.5 - 24.9 = 74.6 wide. Titles and detail rows share them and stay aligned
    // when an edge moves.
    const double celulas[] = {24.9, 99.5, 114.3, 150.3, 185.0};
    const QString titulos[] = {QStringLiteral("ANÁLISES"), QStringLiteral("UNIDADE"), QStringLiteral("ESPECIFICAÇÃO"),
                               QStringLiteral("RESULTADOS")};
    for (int k = 0; k < 4; ++k) {
        cab.itens.push_back(ItemRelatorio::caixa(mm(celulas[k]), mm(143.0), mm(celulas[k + 1] - celulas[k]), mm(7.8)));
        cab.itens.push_back(ItemRelatorio::rotulo(mm(celulas[k] + 1.3), mm(144.7), titulos[k], arial(8)));
    }
    r.bandas.push_back(cab);
    for (const LinhaCertificado& x : linhas) {
        BandaRelatorio d;
        d.tipo = BandaRelatorio::Tipo::Detalhe;
        d.altura = mm(8.5);
        const QString valores[] = {x.analise, x.unidade, x.especificacao, x.resultado};
        for (int k = 0; k < 4; ++k) {
            d.itens.push_back(ItemRelatorio::caixa(mm(celulas[k]), 0, mm(celulas[k + 1] - celulas[k]), mm(8.5)));
            const double largura = larguraTexto(valores[k], arial(8));
            // The first column starts 1.3 mm inside its cell, the others are centred: a 6 mm text
            // between 99.5 and 114.3 starts at 103.9.
            const double x0 = k == 0 ? mm(celulas[k] + 1.3) : (mm(celulas[k]) + mm(celulas[k + 1]) - largura) / 2;
            d.itens.push_back(ItemRelatorio::rotulo(x0, mm(2.5), valores[k], arial(8)));
        }
        r.bandas.push_back(d);
    }
    BandaRelatorio rodape;
    rodape.tipo = BandaRelatorio::Tipo::Sumario;
    rodape.altura = mm(42);
    const double largura = r.larguraBanda();
    auto centro = [&](double y, const QString& t, FonteItem fonte) {
        return ItemRelatorio::rotulo((largura - larguraTexto(t, fonte)) / 2, mm(y), t, fonte);
    };
    FonteItem italico = arial(9);
    rodape.itens = {
        centro(4, QStringLiteral("Certificado aprovado pelo Controle de Qualidade e emitido eletronicamente."), italico),
        centro(8.5, QStringLiteral("Dispensa assinatura."), italico),
        ItemRelatorio::linha(0, mm(14), largura),
        centro(16, f.nome, arial(10, true)),
        centro(21, f.endereco, arial(8)),
        centro(25, f.contato, arial(8)),
        ItemRelatorio::rotulo(mm(5), mm(32), QStringLiteral("QUÍMICO RESPONSÁVEL: "), arial(9, true)),
    };
    r.bandas.push_back(rodape);
    return r;
}

} // namespace

std::vector<PaginaPosta> paginasCertificado(const std::vector<LinhaCertificado>& linhas, const FilialCertificado& f)
{
    std::vector<PaginaPosta> paginas;
    // The loop has no step of its own: fim always passes i by at least one, because a line matches
    // itself. Items 1, 1, 2 give the runs [0, 2) and [2, 3).
    for (size_t i = 0; i < linhas.size();) {
        size_t fim = i;
        while (fim < linhas.size() && linhas[fim].item == linhas[i].item)
            ++fim;
        const std::vector<LinhaCertificado> grupo(linhas.begin() + qsizetype(i), linhas.begin() + qsizetype(fim));
        const RelatorioGrafico r = relatorioItem(grupo, f);
        // The logo is added after the layout, straight onto the finished page, so the margin has
        // to be added to its position by hand.
        std::vector<PaginaPosta> p = compoeRelatorio(r);
        // The branch's logo, 27.8 mm square, on the group's first page.
        if (!f.logo.isNull() && !p.empty())
            p.front().push_back({ItemRelatorio::Tipo::Figura,
                                 QRectF(r.margem + mm(136.8), r.margem + mm(22.5), mm(27.8), mm(27.8)), QString(), {}, f.logo});
        paginas.insert(paginas.end(), p.begin(), p.end());
        i = fim;
    }
    return paginas;
}

} // namespace krav
