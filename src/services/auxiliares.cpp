/*
 * Holds independent helpers that turn station files, texts and dates into the forms the screens
 * need, and two lookups in the company's database. They keep no state between calls and need no
 * order. LeStringIni builds on two others here: it decodes the whole file with TextoArquivoEstacao
 * and strips the quotes with semAspas. The database lookups first check that their tables exist,
 * so a company without them gets an answer instead of an SQL error.
 */
#include "services/auxiliares.h"
#include "services/texto_estacao.h"

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "core/digitos.h"
#include "data/sessao.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace krav {

QString TextoArquivoEstacao(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error at once, instead of
    // keeping it for a next call, so hasError is final after this single decode.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    if (!utf8.hasError())
        return texto;
    // Files written by the older stations are in the Windows code page.
    QStringDecoder ansi("windows-1252");
    // A Qt build may lack this codec. Latin-1 differs from the code page only in bytes 0x80 to
    // 0x9F, so accented letters still come out right.
    if (ansi.isValid())
        return ansi.decode(bytes);
    return QString::fromLatin1(bytes);
}

namespace {

QString semAspas(QString v)
{
    // The size test keeps a lone quote, which is both first and last character, from being cut.
    // Only one pair goes, and ends that differ stay.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

QString LeStringIni(const QString& arquivo, const QString& secao, const QString& chave)
{
    if (arquivo.isEmpty())
        return QString();
    QString caminho = arquivo;
    if (!QFileInfo::exists(caminho)) {
        const QFileInfo fi(arquivo);
        caminho = caminhos::achaSemCaixa(fi.path(), fi.fileName());
    }
    QFile f(caminho);
    if (caminho.isEmpty() || !f.open(QIODevice::ReadOnly))
        return QString();
    bool naSecao = false;
    for (QString linha : TextoArquivoEstacao(f.readAll()).split(QLatin1Char('\n'))) {
        linha = linha.trimmed();
        if (linha.startsWith(QLatin1Char('['))) {
            const int fim = linha.indexOf(QLatin1Char(']'));
            // For "[ Geral ]" fim is 8 and the seven characters before it trim to "Geral". A
            // header without "]" matches nothing, yet still ends the section being read.
            naSecao = fim > 0 && linha.mid(1, fim - 1).trimmed().compare(secao, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!naSecao || linha.startsWith(QLatin1Char(';')))
            continue;
        const int igual = linha.indexOf(QLatin1Char('='));
        // Only the first "=" divides the line, so "A=b=c" gives "b=c" for A. The first matching
        // key wins.
        if (igual > 0 && linha.left(igual).trimmed().compare(chave, Qt::CaseInsensitive) == 0)
            return semAspas(linha.mid(igual + 1).trimmed());
    }
    return QString();
}

QStringList SeparaTexto(const QString& texto, const QString& separador, bool mantemUltimoVazio)
{
    QStringList partes;
    qsizetype inicio = 0;
    if (!separador.isEmpty()) {
        // "a;;b;" cut at ";" gives "a", "" and "b", leaving an empty rest for the flag to decide.
        // An empty separator must stay out of this loop: it is found at inicio every time and the
        // search would never advance.
        for (qsizetype p; (p = texto.indexOf(separador, inicio)) >= 0; inicio = p + separador.size())
            partes << texto.mid(inicio, p - inicio);
    }
    const QString resto = texto.mid(inicio);
    if (!resto.isEmpty() || mantemUltimoVazio)
        partes << resto;
    return partes;
}

QString FormataDataSql(const QString& data)
{
    QString r = data;
    return r.replace(QLatin1Char('/'), QLatin1Char('.'));
}

QString NomeMesData(const QString& data)
{
    static const char* const nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    // "15/03/2024" gives "03", which matches i = 2, "Março". The month needs its leading zero to
    // match.
    const QString mes = data.mid(3, 2);
    for (int i = 0; i < 12; ++i)
        if (mes == QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')))
            return QString::fromUtf8(nomes[i]);
    return QString();
}

QString DiasEntreDatas(const QDate& atual, const QDate& inicial)
{
    if (atual < inicial)
        return QStringLiteral("A data data atual não pode ser menor que a data inicial");
    return QString::number(inicial.daysTo(atual));
}

bool PodeExcluirHistoricoEstoque(int historico)
{
    Banco& b = bancoEmpresa();
    if (!b.existeTabela(QStringLiteral("Notas")))
        return true;
    const qint64 n = b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notas WHERE Est_Hist = ?"), {historico}).toLongLong();
    if (n == 0)
        return true;
    dialogos().mostra(QStringLiteral("Uma ou mais ocorrências impedem que o HISTORICO DE ESTOQUE seja excluido : \r\r"
                                     "Encontrada(s) %1 ocorrencia(s) do HISTORICO DE ESTOQUE selecionado para tabela "
                                     "de NOTAS FISCAIS...")
                          .arg(n));
    return false;
}

QString FiltraDigitos(const QString& texto) { return SomenteDigitos(texto); }
QString ExtraiNumeros(const QString& texto) { return SomenteDigitos(texto); }

QString CodigoMunicipioIbge(const QString& cidade, const QString& uf)
{
    Banco& b = bancoEmpresa();
    if (!b.existeTabela(QStringLiteral("UF")) || !b.existeTabela(QStringLiteral("MUNIC")))
        return QString();
    const QString coUf = b.escalar(QStringLiteral("SELECT CoUf FROM UF WHERE SgUf = ?"), {uf.toUpper()})
                             .toString()
                             .trimmed();
    // Without the state's code every municipality of that name in the
    // country would match; the first of them is no answer.
    if (coUf.isEmpty())
        return QString();
    QString prefixo = coUf;
    // "!" is doubled first; done later, it would also double the marks put before "%" and "_". A
    // code "35" ends as the pattern "35%".
    prefixo.replace(QLatin1Char('!'), QLatin1String("!!"))
        .replace(QLatin1Char('%'), QLatin1String("!%"))
        .replace(QLatin1Char('_'), QLatin1String("!_"));
    return b.escalar(QStringLiteral("SELECT CoMunicipio FROM MUNIC WHERE CoMunicipio LIKE ? ESCAPE '!' "
                                    "AND NoMunicipio = ? ORDER BY CoMunicipio"),
                     {prefixo + QLatin1Char('%'), cidade.toUpper()})
        .toString();
}

} // namespace krav
