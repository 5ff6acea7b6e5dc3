/*
 * Builds one day's dealer files in two phases: two queries first fill four in-memory lists, then
 * one loop writes the lists to disk. The first query yields a buyer line and a sale line from the
 * same vehicle item, so those two lists run in step. The second query shares the products in stock
 * between the vehicle and parts lists by their joined level codes. Since all reading ends before a
 * file is opened, a refusal or failed write can only shorten the set of files, never change their
 * contents.
 */
#include "nfe/concessionaria.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "nfe/arquivo_exportacao.h"
#include "nfe/tabelas_nfe.h"
#include "products/tabelas_estoque.h"

#include <QDir>
#include <cmath>

namespace krav {

namespace {

// Compared with Nivel1, Nivel2 and Nivel3 joined without separators, both in the sales query and
// in the stock split, so the two must keep the same form.
const QString kVeiculo = QStringLiteral("010010053");

QString dataAaaammdd(const QDate& d)
{
    // An invalid date gives an empty text, so the field is left empty instead of holding zeros.
    return d.toString(QStringLiteral("yyyyMMdd"));
}

/// A stored number as its plain text, with the decimal comma.
QString numero(double v)
{
    return FloatToStr(v);
}

// Cuts toward zero instead of rounding: 12.9 is written as 12.
QString truncado(double v)
{
    return QString::number(qint64(std::trunc(v)));
}

} // namespace

// The search is case-sensitive and takes the first mark. In "MOTO CH:" followed by the number, the
// mark is at 5 and the copy starts at 8. A name that ends early gives a shorter or empty text,
// without padding.
QString extraiChassi(const QString& nome)
{
    const qsizetype i = nome.indexOf(QStringLiteral("CH:"));
    if (i >= 0)
        return nome.mid(i + 3, 17);
    return nome.mid(2, 17);
}

ResultadoConcessionaria GeraArquivosConcessionaria(Banco& b, const OpcoesConcessionaria& o)
{
    ResultadoConcessionaria res;
    registraTabelasNfe();
    registraTabelasEstoque();
    for (const char* t : {"Notas", "Notai", "Clifor", "Estproma", "Sldpr"})
        b.garanteTabela(QString::fromLatin1(t));

    // The dated folder under the chosen one.
    const QString sei = QDir(o.raiz).filePath(QStringLiteral("SEI"));
    const QString pasta = QDir(sei).filePath(dataAaaammdd(o.data));
    // mkpath also succeeds on a folder that already exists, so a second run for the same day uses
    // the same one.
    for (const QString& p : {sei, pasta})
        if (!QDir().mkpath(p)) {
            dialogos().mostra(QStringLiteral("Impossível criar pasta: ") + p);
            return res;
        }
    res.pasta = pasta;

    // The vehicle items of the day's notes of the three histories.
    QStringList clientes, vendas;
    const QString codigo = QString::number(o.concessionaria);
    const QString dia = dataAaaammdd(o.data);
    // The client is a LEFT JOIN, so a sale whose client row is gone still produces both lines. The
    // COALESCE calls matter because a single null level would make the whole joined code null and
    // drop the item.
    ConsultaLinhas(
        b,
        QStringLiteral("SELECT c.NOME, c.ENDERECO, c.NUMERO, c.COMPLEMENTO, c.BAIRRO, c.COD_CEPEND, c.CIDADE, c.ESTADO, "
                       "c.TELEFONE1, c.CGC, n.Num_Nota, e.NOME1 "
                       "FROM Notas n JOIN Notai i ON i.Filial = n.Filial AND i.Num_Nota = n.Num_Nota "
                       "AND i.Tipo_Nota = n.Tipo_Nota AND i.Cod_Clifor = n.Cod_Clifor AND i.DT_ENTRADA = n.DT_ENTRADA "
                       "JOIN Estproma e ON e.Filial = i.Filial AND e.Cod_Reduz = i.Cod_Reduz "
                       "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                       "WHERE n.Filial = ? AND n.DT_ENTRADA = ? AND n.Tipo_Nota = 1 AND n.Est_Hist IN (?, ?, ?) "
                       "AND COALESCE(e.Nivel1, '') || COALESCE(e.Nivel2, '') || COALESCE(e.Nivel3, '') = ? "
                       "ORDER BY n.Num_Nota, i.Num_Item"),
        {contexto().FilialAtual, o.data, o.historicos[0], o.historicos[1], o.historicos[2], kVeiculo},
        [&](const LinhaConsulta& l) {
            const QString cgc = l.texto(9);
            // A CPF has 11 digits and a CNPJ 14, so a longer text is written as J and 2, anything
            // else, an empty one included, as F and 1.
            const bool juridica = cgc.size() > 11;
            // Only the buyer's line loses its last character; the other three lists keep the text
            // of registroTxt as it comes. A note with two vehicles repeats its buyer.
            clientes << registroTxt(u"1", {l.texto(0), l.texto(1), l.valor(2).toString(), l.texto(3), l.texto(4), l.texto(5),
                                           l.texto(6), l.texto(7), l.texto(8), cgc,
                                           juridica ? QStringLiteral("J") : QStringLiteral("F"),
                                           juridica ? QStringLiteral("2") : QStringLiteral("1")})
                             .chopped(1);
            vendas << registroTxt(u"1", {codigo, cgc, QStringLiteral("1"), dia, extraiChassi(l.texto(11)),
                                         QString::number(l.inteiro(10)), dia, dia, codigo});
        });

    // Every product of every branch with stock on hand.
    QStringList motos, pecas;
    // The month is chosen per branch and product: for a day in March 2024, a product with balances
    // in 202401 and 202404 uses 202401. A product without a balance up to that month falls out
    // through the inner join.
    ConsultaLinhas(
        b,
        QStringLiteral("SELECT e.NOME1, e.REFERENCIA, e.DATA_ENTR, e.QTD_ENTR, e.PRECO_ENTR, e.ULTIMOCUST, e.LISTA1, s.q, "
                       "COALESCE(e.Nivel1, '') || COALESCE(e.Nivel2, '') || COALESCE(e.Nivel3, '') "
                       "FROM Estproma e JOIN (SELECT s.Filial, s.Cod_Reduz, SUM(s.Fisico) AS q FROM Sldpr s "
                       "WHERE s.Ano_Mes = (SELECT MAX(m.Ano_Mes) FROM Sldpr m WHERE m.Filial = s.Filial "
                       "AND m.Cod_Reduz = s.Cod_Reduz AND m.Ano_Mes <= ?) "
                       "GROUP BY s.Filial, s.Cod_Reduz) s ON s.Filial = e.Filial AND s.Cod_Reduz = e.Cod_Reduz "
                       "WHERE s.q > 0 ORDER BY e.Filial, e.Cod_Reduz"),
        {o.data.toString(QStringLiteral("yyyyMM"))}, [&](const LinhaConsulta& l) {
            // A vehicle line carries fixed ones and no quantity, so a product gives one line
            // whatever its stock.
            if (l.texto(8) == kVeiculo)
                motos << registroTxt(u"1", {codigo, extraiChassi(l.texto(0)), QStringLiteral("1"), QStringLiteral("1")});
            else
                pecas << registroTxt(u"1", {codigo, l.texto(1), truncado(l.real(7)), dataAaaammdd(l.data(2)), truncado(l.real(3)),
                                            numero(l.real(4)), numero(l.real(5)), numero(l.real(6))});
        });

    // The four files: a refused overwrite stops the rest; a file that
    // cannot be made is left out.
    const std::pair<const char*, const QStringList*> arquivos[] = {
        {"Clientes.dat", &clientes}, {"Avvendas.dat", &vendas}, {"Stkmotos.dat", &motos}, {"Stkpecas.dat", &pecas}};
    for (const auto& [nome, linhas] : arquivos) {
        ArquivoExportacao arq(QDir(pasta).filePath(QLatin1String(nome)));
        if (!arq.abre()) {
            if (arq.falhou())
                continue;
            // Set only here, which lets the caller tell a refusal from a failed write, where the
            // run also ends early but this stays false.
            res.parado = true;
            return res;
        }
        const qsizetype n = linhas->size();
        bool ok = true;
        // Three lines give "0|3", the lines and "9|5". With no lines nothing is written, yet the
        // file is still opened, closed and listed.
        if (n > 0) {
            ok = arq.linha(QStringLiteral("0|%1").arg(n));
            for (qsizetype i = 0; ok && i < n; ++i)
                ok = arq.linha(linhas->at(i));
            ok = ok && arq.linha(QStringLiteral("9|%1").arg(n + 2));
        }
        // fecha() stands first so that the file is closed even after a failed line; with the
        // operands swapped, the short circuit would skip it.
        if (arq.fecha() && ok)
            res.arquivos << arq.caminho();
        else
            return res;
    }
    return res;
}

} // namespace krav
