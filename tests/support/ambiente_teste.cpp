/*
 * Gives a test its own installation by redirecting the process environment: the constructor
 * overrides the KRAV_ variables with paths under a temporary folder and, on PostgreSQL, with a
 * schema prefix unique to the process and the instance. The destructor works backwards: it clears
 * the current databases, drops the schemas, and restores the variables last, so the overrides
 * still hold while it connects to clean up. The environment belongs to the whole process, so
 * instances whose lives overlap must end in reverse order of creation.
 */
#include "support/ambiente_teste.h"

#include "data/sessao.h"

#include <QDir>
#include <QProcessEnvironment>
#include <atomic>
#include <unistd.h>

namespace krav::teste {

namespace {
// Tells apart the PostgreSQL instances of one process, as the process id tells apart processes
// running in parallel.
std::atomic<int> g_seq{0};
}

std::string nomeMotor(const ::testing::TestParamInfo<Motor>& info)
{
    return info.param == Motor::SQLite ? "SQLite" : "PostgreSQL";
}

QString programaAuxiliar() { return QStringLiteral(KRAV_AUXILIAR); }

void AmbienteTeste::define(const char* nome, const QString& valor)
{
    // Only the first value seen is kept. Saving again on a second call for the same name would
    // store the override itself as the value to restore.
    if (!antigos_.contains(nome))
        antigos_.insert(nome, qgetenv(nome));
    qputenv(nome, valor.toLocal8Bit());
}

namespace {
// Before anything is defined: a throw from the constructor runs no
// destructor, so whatever it had set would stay for the next tests.
void exigePostgresDeTeste(Motor motor)
{
    if (motor == Motor::PostgreSQL && qgetenv("KRAV_TEST_PG_HOST").isEmpty())
        throw std::runtime_error("PostgreSQL de teste não configurado (KRAV_TEST_PG_HOST vazio): "
                                 "rode os testes por scripts/test");
}
} // namespace

AmbienteTeste::AmbienteTeste(Motor motor) : motor_(motor)
{
    exigePostgresDeTeste(motor);
    if (!dir_.isValid())
        throw std::runtime_error("pasta temporária indisponível");
    QDir(dir_.path()).mkpath(QStringLiteral("instalacao"));
    QDir(dir_.path()).mkpath(QStringLiteral("estacao"));
    QDir(dir_.path()).mkpath(QStringLiteral("dados"));
    define("KRAV_INSTALACAO", pastaInstalacao());
    define("KRAV_ESTACAO", pastaEstacao());
    define("KRAV_DADOS", pastaDados());
    define("KRAV_BANCO", motor == Motor::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite"));
    if (motor == Motor::PostgreSQL) {
        const QByteArray host = qgetenv("KRAV_TEST_PG_HOST");
        define("KRAV_PG_HOST", QString::fromLocal8Bit(host));
        define("KRAV_PG_PORT", QString::fromLocal8Bit(qgetenv("KRAV_TEST_PG_PORT")));
        define("KRAV_PG_USUARIO", QString::fromLocal8Bit(qgetenv("KRAV_TEST_PG_USER")));
        define("KRAV_PG_BANCO", QString::fromLocal8Bit(qgetenv("KRAV_TEST_PG_DATABASE")));
        // Process 4321 gets "t4321_1_" for its first PostgreSQL instance and "t4321_2_" for the
        // second; SQLite instances do not advance the counter.
        prefixo_ = QStringLiteral("t%1_%2_").arg(getpid()).arg(++g_seq);
        define("KRAV_PG_PREFIXO", prefixo_);
    }
}

AmbienteTeste::~AmbienteTeste()
{
    defineBancoEmpresa(nullptr);
    defineBancoInstalacao(nullptr);
    if (motor_ == Motor::PostgreSQL && !prefixo_.isEmpty()) {
        // An exception leaving a destructor ends the whole test program, and the variables below
        // would not be restored. A failed cleanup therefore stays silent and may leave schemas
        // behind.
        try {
            auto b = Banco::abrePostgres(ConfigPostgres::doAmbiente(), prefixo_ + QStringLiteral("limpeza"));
            QStringList esquemas;
            QSqlQuery q = b->executa(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname LIKE ?"),
                                     {prefixo_ + QStringLiteral("%")});
            while (q.next())
                esquemas << q.value(0).toString();
            // The names are copied out and the query closed before the same connection starts
            // dropping schemas.
            q.finish();
            b->executa(QStringLiteral("SET search_path TO public"));
            for (const auto& e : esquemas)
                b->executa(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(e));
        } catch (...) {
        }
    }
    for (auto it = antigos_.begin(); it != antigos_.end(); ++it) {
        // A null value means the variable did not exist, so it is removed; one that existed but
        // was empty comes back empty.
        if (it.value().isNull())
            qunsetenv(it.key().toLatin1());
        else
            qputenv(it.key().toLatin1(), it.value());
    }
}

QString AmbienteTeste::pastaInstalacao() const { return dir_.path() + QStringLiteral("/instalacao"); }
QString AmbienteTeste::pastaEstacao() const { return dir_.path() + QStringLiteral("/estacao"); }
QString AmbienteTeste::pastaDados() const { return dir_.path() + QStringLiteral("/dados"); }

Banco& AmbienteTeste::abreEmpresa(const QString& diretorio)
{
    defineBancoEmpresa(abreBancoDoDiretorio(diretorio));
    return bancoEmpresa();
}

std::unique_ptr<Banco> AmbienteTeste::outraConexao(const QString& diretorio) { return abreBancoDoDiretorio(diretorio); }

QStringList AmbienteTeste::ambienteFilho() const { return QProcessEnvironment::systemEnvironment().toStringList(); }

// An engine the run cannot reach fails the case before the fixture exists:
// a SetUp that threw would still run every TearDown above it, each undoing
// what its SetUp never did (contexts, data modules, installed services).
TesteMotores::TesteMotores() { exigePostgresDeTeste(GetParam()); }

void TesteMotores::SetUp() { amb_ = std::make_unique<AmbienteTeste>(GetParam()); }

void TesteMotores::TearDown() { amb_.reset(); }

Banco& TesteMotores::banco()
{
    // Opens the default company on first use. If the test has already opened another directory,
    // that current database is returned instead.
    if (!temBancoEmpresa())
        amb_->abreEmpresa();
    return bancoEmpresa();
}

} // namespace krav::teste
