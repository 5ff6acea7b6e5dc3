#include "core/caminhos.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace krav::caminhos {

namespace {

QString daEnvOu(const char* nome, const QString& padrao)
{
    const QString valor = qEnvironmentVariable(nome);
    return valor.isEmpty() ? padrao : QDir::cleanPath(valor);
}

QStringList passos(const QString& relativo)
{
    QString texto = relativo;
    texto.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return texto.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// One step of a path: the exact name when present, else the first entry
// whose name differs only in case.
QString achaPasso(const QString& pasta, const QString& nome)
{
    if (nome == QLatin1String(".") || nome == QLatin1String(".."))
        return QString();
    const QString exato = pasta + QLatin1Char('/') + nome;
    if (QFileInfo::exists(exato))
        return exato;
    const QDir dir(pasta);
    const QStringList entradas =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entrada : entradas) {
        if (entrada.compare(nome, Qt::CaseInsensitive) == 0)
            return pasta + QLatin1Char('/') + entrada;
    }
    return QString();
}

} // namespace

QString instalacao()
{
    return daEnvOu("KRAV_INSTALACAO", QDir::homePath() + QStringLiteral("/.local/share/krav"));
}

QString estacao()
{
    const QString valor = qEnvironmentVariable("KRAV_ESTACAO");
    if (valor.isEmpty())
        return QDir::homePath() + QStringLiteral("/.config/krav");
    // A bare name ("CAIXA2") names one of the installation's stations: taken
    // as it stands it would follow whatever folder the program was started
    // from, and the station's ini files, markers and printer state would be
    // scattered over the disk, a different set at each start.
    if (QDir::isRelativePath(valor))
        return QDir::cleanPath(instalacao() + QStringLiteral("/estacoes/") + valor);
    return QDir::cleanPath(valor);
}

QString dados()
{
    return daEnvOu("KRAV_DADOS", instalacao());
}

QString clienteRemoto()
{
    const QString valor = qEnvironmentVariable("KRAV_CLIENTE_REMOTO");
    return valor.isEmpty() ? QString() : QDir::cleanPath(valor);
}

QString pastaEmpresa(const QString& diretorio)
{
    QString texto = diretorio.trimmed();
    // A drive letter in front ("C:") belonged to the old machine's layout;
    // the data root takes its place.
    if (texto.size() >= 2 && texto.at(1) == QLatin1Char(':') && texto.at(0).isLetter())
        texto = texto.mid(2);
    QStringList limpos;
    for (const QString& passo : passos(texto)) {
        if (passo == QLatin1String(".") || passo == QLatin1String(".."))
            continue;
        limpos << passo;
    }
    if (limpos.isEmpty())
        return dados();
    return dados() + QLatin1Char('/') + limpos.join(QLatin1Char('/'));
}

QString junta(const QString& pasta, const QString& relativo)
{
    const QStringList lista = passos(relativo);
    if (lista.isEmpty())
        return QDir::cleanPath(pasta);
    return QDir::cleanPath(pasta + QLatin1Char('/') + lista.join(QLatin1Char('/')));
}

QString achaSemCaixa(const QString& pasta, const QString& relativo)
{
    QString atual = QDir::cleanPath(pasta);
    const QStringList lista = passos(relativo);
    if (lista.isEmpty())
        return QFileInfo::exists(atual) ? atual : QString();
    for (const QString& passo : lista) {
        atual = achaPasso(atual, passo);
        if (atual.isEmpty())
            return QString();
    }
    return atual;
}

QString resolveSemCaixa(const QString& pasta, const QString& relativo)
{
    const QString achado = achaSemCaixa(pasta, relativo);
    if (!achado.isEmpty())
        return achado;
    // Keep the folders that exist in their stored spelling, so a new file
    // lands beside its siblings instead of in a second folder that differs
    // only in case.
    QString atual = QDir::cleanPath(pasta);
    const QStringList lista = passos(relativo);
    int i = 0;
    for (; i < lista.size() - 1; ++i) {
        const QString proximo = achaPasso(atual, lista.at(i));
        if (proximo.isEmpty())
            break;
        atual = proximo;
    }
    QStringList resto = lista.mid(i);
    return resto.isEmpty() ? atual : atual + QLatin1Char('/') + resto.join(QLatin1Char('/'));
}

bool existeSemCaixa(const QString& pasta, const QString& relativo)
{
    return !achaSemCaixa(pasta, relativo).isEmpty();
}

} // namespace krav::caminhos
