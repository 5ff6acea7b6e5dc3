/*
 * Turns the managers' exchange files into an ordered list of codes and values, and back. Reading
 * runs from le() through decodifica() to poe(); writing runs from codifica() through grava().
 * campos_ keeps the file order, which decides what the first and last fields are, and indice_ maps
 * a code to its place there, so both have to change together. confereRequisicao() and leResposta()
 * then judge or cut a parsed file without changing it.
 */
#include "pos/tef_arquivo.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace krav::tef {

namespace {

const char* const kCodePage = "windows-1252";

QString decodificaTexto(const QByteArray& b)
{
    QStringDecoder d(kCodePage);
    // An invalid decoder means this Qt has no codec of that name. Latin-1 then stands in: it
    // differs from windows-1252 only in the bytes 0x80 to 0x9F, so accented Portuguese letters
    // still come out right.
    if (!d.isValid())
        return QString::fromLatin1(b);
    return d.decode(b);
}

QByteArray codificaTexto(const QString& s)
{
    QStringEncoder e(kCodePage);
    if (!e.isValid())
        return s.toLatin1();
    return e.encode(s);
}

} // namespace

bool codigoValido(const QString& c)
{
    if (c.size() != 7 || c[3] != QLatin1Char('-'))
        return false;
    // isDigit() also accepts digits of other scripts, hence the limit to ASCII.
    for (int i : {0, 1, 2, 4, 5, 6})
        if (!c[i].isDigit() || c[i].unicode() > 127)
            return false;
    return true;
}

ArquivoTef& ArquivoTef::poe(const QString& codigo, const QString& valor)
{
    const auto i = indice_.constFind(codigo);
    // A code already present keeps its place, so setting 999-999 again does not move it to the
    // end.
    if (i != indice_.cend()) {
        campos_[*i].valor = valor;
        return *this;
    }
    indice_.insert(codigo, campos_.size());
    campos_.append({codigo, valor});
    return *this;
}

QString ArquivoTef::valor(const QString& codigo) const
{
    const auto i = indice_.constFind(codigo);
    return i == indice_.cend() ? QString() : campos_[*i].valor;
}

bool ArquivoTef::tem(const QString& codigo) const { return indice_.contains(codigo); }

bool ArquivoTef::inteiro() const
{
    return !campos_.isEmpty() && campos_.last().codigo == QLatin1String("999-999")
           && campos_.last().valor.trimmed() == QLatin1String("0");
}

QByteArray ArquivoTef::codifica() const
{
    QString t;
    for (const CampoTef& c : campos_)
        t += c.codigo + QStringLiteral(" = ") + c.valor + QStringLiteral("\r\n");
    return codificaTexto(t);
}

std::optional<ArquivoTef> ArquivoTef::decodifica(const QByteArray& dados, const QString& nome, QString* erro)
{
    if (dados.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("Arquivo %1 vazio").arg(nome);
        return std::nullopt;
    }
    const QString texto = decodificaTexto(dados);
    ArquivoTef a;
    qsizetype inicio = 0;
    while (inicio < texto.size()) {
        qsizetype fim = texto.indexOf(QLatin1Char('\n'), inicio);
        if (fim < 0)
            fim = texto.size();
        QStringView l = QStringView(texto).mid(inicio, fim - inicio);
        inicio = fim + 1;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        // The code and " = " take ten characters, so "999-999 = 0" with its eleven is the shortest
        // line that carries a value. The separator itself is not compared.
        if (l.size() < 11)
            continue;
        const QString codigo = l.left(7).toString();
        // poe() would overwrite, so the tem() test is what lets the first of a repeated field win.
        // Lines with a malformed code are skipped without an error.
        if (codigoValido(codigo) && !a.tem(codigo))
            a.poe(codigo, l.mid(10).toString());
    }
    return a;
}

bool ArquivoTef::grava(const QString& caminho, QString* erro) const
{
    QSaveFile f(caminho);
    // Until commit() succeeds the target keeps its earlier content; a failed open or write ends
    // the chain before that.
    if (!f.open(QIODevice::WriteOnly) || f.write(codifica()) < 0 || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    return true;
}

std::optional<ArquivoTef> ArquivoTef::le(const QString& caminho, QString* erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = QStringLiteral("Arquivo %1 não encontrado").arg(caminho);
        return std::nullopt;
    }
    return decodifica(f.readAll(), QFile(caminho).fileName().section(QLatin1Char('/'), -1), erro);
}

QString confereRequisicao(const ArquivoTef& a, const QString& nome)
{
    if (a.vazio() || a.campos().first().codigo != QLatin1String("000-000"))
        return QStringLiteral("Arquivo %1: a requisição deve começar pelo campo 000-000").arg(nome);
    if (a.valor(QStringLiteral("001-000")).trimmed().isEmpty())
        return QStringLiteral("Arquivo %1: requisição sem identificação (campo 001-000)").arg(nome);
    const CampoTef& ultimo = a.campos().last();
    // The value must be exactly "0" here, while inteiro() also takes one with blanks around it.
    if (ultimo.codigo != QLatin1String("999-999") || ultimo.valor != QLatin1String("0"))
        return QStringLiteral("Arquivo %1: a requisição deve terminar com \"999-999 = 0\"").arg(nome);
    return QString();
}

std::optional<qint64> centavosTef(const QString& valor)
{
    const QString v = valor.trimmed();
    // "000000001250" gives 1250, while "12,50", "-5" and a blank value give nothing.
    if (v.isEmpty() || v.size() > 15)
        return std::nullopt;
    for (QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return v.toLongLong();
}

RespostaTef leResposta(const ArquivoTef& a)
{
    RespostaTef r;
    r.tipo = a.valor(QStringLiteral("000-000")).left(3);
    r.identificacao = a.valor(QStringLiteral("001-000")).left(10).trimmed();
    r.valor = a.valor(QStringLiteral("003-000")).left(40).trimmed();
    r.status = a.valor(QStringLiteral("009-000")).left(3).trimmed();
    r.rede = a.valor(QStringLiteral("010-000")).left(40).trimmed();
    r.tipoTransacao = a.valor(QStringLiteral("011-000")).left(2).trimmed();
    r.nsu = a.valor(QStringLiteral("012-000")).left(40).trimmed();
    r.finalizacao = a.valor(QStringLiteral("027-000")).left(30).trimmed();
    bool ok = false;
    r.quantidadeLinhas = a.valor(QStringLiteral("028-000")).left(3).trimmed().toInt(&ok);
    if (!ok || r.quantidadeLinhas < 0)
        r.quantidadeLinhas = 0;
    // The codes run 029-001, 029-002 and so on. The first gap ends the list, so linhas can be
    // shorter than quantidadeLinhas.
    for (int i = 1; i <= r.quantidadeLinhas; ++i) {
        const QString codigo = QStringLiteral("029-") + QString::number(i).rightJustified(3, QLatin1Char('0'));
        if (!a.tem(codigo))
            break;
        // The cut to 40 comes before the quotes go, which leaves at most 38 characters. The first
        // and last are dropped whatever they are.
        const QString v = a.valor(codigo).left(40);
        r.linhas << (v.size() >= 2 ? v.mid(1, v.size() - 2) : QString());
    }
    r.mensagemOperador = a.valor(QStringLiteral("030-000")).left(40);
    r.mensagemCliente = a.valor(QStringLiteral("031-000")).left(40);
    return r;
}

} // namespace krav::tef
