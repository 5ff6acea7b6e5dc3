/*
 * Keeps the run's two database connections in file-level owners and works out, from a company's
 * directory name, where its data lives on the engine given by motorDoAmbiente(). The company
 * connection has to be set before it is asked for, while the installation one opens itself on
 * first use. Opening, existence check and display text build on the same name helpers, so they
 * agree on the place.
 */
#include "data/sessao.h"
#include "data/identidade_banco.h"

#include "core/caminhos.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace krav {

namespace {
std::unique_ptr<Banco> g_empresa;
std::unique_ptr<Banco> g_instalacao;
}

Banco& bancoEmpresa()
{
    if (!g_empresa)
        throw ErroBanco(QStringLiteral("Nenhuma empresa foi escolhida."));
    return *g_empresa;
}
bool temBancoEmpresa() { return bool(g_empresa); }
// References obtained earlier from bancoEmpresa() dangle after this. A null pointer leaves no
// company chosen, and the next bancoEmpresa() throws.
void defineBancoEmpresa(std::unique_ptr<Banco> b) { g_empresa = std::move(b); }

// A later bancoInstalacao() would open the installation database again, so nothing may ask for it
// after this call.
void fechaBancos()
{
    g_empresa.reset();
    g_instalacao.reset();
}

Banco& bancoInstalacao()
{
    if (!g_instalacao)
        g_instalacao = abreBancoDaInstalacao();
    return *g_instalacao;
}
bool temBancoInstalacao() { return bool(g_instalacao); }
void defineBancoInstalacao(std::unique_ptr<Banco> b) { g_instalacao = std::move(b); }

QString prefixoEsquemas()
{
    // Lets several installations (and parallel test runs) share one server.
    QString p = QString::fromLocal8Bit(qgetenv("KRAV_PG_PREFIXO")).toLower();
    // Dropped, not replaced: "Teste-1_" gives "teste1_". An unset variable gives an empty prefix.
    p.remove(QRegularExpression(QStringLiteral("[^a-z0-9_]")));
    return p;
}

QString esquemaDoDiretorio(const QString& diretorio)
{
    QString s = diretorio.trimmed().toLower();
    s.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
    // Separators at either end became underscores just above: "\Loja\" is "_loja_" here and leaves
    // as "loja".
    s.remove(QRegularExpression(QStringLiteral("^_+|_+$")));
    if (s.isEmpty() || s[0].isDigit())
        s.prepend(QStringLiteral("emp_"));
    // The cut at 40 counts "emp_" but not the prefix. "01 Loja" gives "emp_01_loja", and an empty
    // name gives "emp_".
    return prefixoEsquemas() + s.left(40);
}

QString arquivoDoDiretorio(const QString& diretorio)
{
    return caminhos::junta(caminhos::pastaEmpresa(diretorio), QStringLiteral("dados.sqlite"));
}

QString localDoDiretorio(const QString& diretorio)
{
    return motorDoAmbiente() == Motor::PostgreSQL ? esquemaDoDiretorio(diretorio) : arquivoDoDiretorio(diretorio);
}

QString identidadeDoLocal(const QString& local, Motor motor)
{
    if (motor == Motor::PostgreSQL) {
        QString s = local.trimmed();
        s.remove(QLatin1Char('"'));
        return s.toLower();
    }
    const QFileInfo arquivo(local);
    // Resolves links and ".." so that two spellings of one file compare equal; it is empty when
    // the file does not exist.
    const QString canonico = arquivo.canonicalFilePath();
    if (!canonico.isEmpty())
        return canonico;
    // A file not made yet: its folder may still exist under another spelling.
    const QString pasta = arquivo.absoluteDir().canonicalPath();
    return pasta.isEmpty() ? QDir::cleanPath(arquivo.absoluteFilePath()) : pasta + QLatin1Char('/') + arquivo.fileName();
}

bool eOBancoDoDiretorio(const Banco& b, const QString& diretorio)
{
    if (b.motor() != motorDoAmbiente())
        return false;
    // Both sides pass through the same normalisation, since the open database may have been given
    // its place in another spelling.
    return identidadeDoLocal(localDoDiretorio(diretorio), b.motor()) == identidadeDoLocal(b.local(), b.motor());
}

bool existeBancoDoDiretorio(const QString& diretorio)
{
    // May open the installation database as a side effect. The schema name is already lower case,
    // so it is compared with nspname as it is.
    if (motorDoAmbiente() == Motor::PostgreSQL)
        return bancoInstalacao()
            .escalar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"), {esquemaDoDiretorio(diretorio)})
            .isValid();
    return QFileInfo::exists(arquivoDoDiretorio(diretorio));
}

QString lugarDoDiretorio(const QString& diretorio)
{
    if (motorDoAmbiente() == Motor::PostgreSQL)
        return QStringLiteral("esquema ") + esquemaDoDiretorio(diretorio);
    return QDir::toNativeSeparators(caminhos::pastaEmpresa(diretorio));
}

std::unique_ptr<Banco> abreBancoDoDiretorio(const QString& diretorio)
{
    if (motorDoAmbiente() == Motor::PostgreSQL)
        return Banco::abrePostgres(ConfigPostgres::doAmbiente(), esquemaDoDiretorio(diretorio));
    return Banco::abreSQLite(arquivoDoDiretorio(diretorio));
}

std::unique_ptr<Banco> abreBancoDaInstalacao()
{
    if (motorDoAmbiente() == Motor::PostgreSQL)
        return Banco::abrePostgres(ConfigPostgres::doAmbiente(), prefixoEsquemas() + QStringLiteral("instalacao"));
    return Banco::abreSQLite(QDir(caminhos::instalacao()).filePath(QStringLiteral("empresas.sqlite")));
}

} // namespace krav
