#pragma once
// A connection to one database: the installation's company list or one
// company's data (a SQLite file or a PostgreSQL schema). Tables are created
// from the catalogue on first use; record locks and document counters work
// across processes on both engines.

#include "data/catalogo.h"
#include "data/erros.h"
#include "data/lembradas_por_endereco.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace krav {

class PaginaBruta;

enum class Motor { SQLite, PostgreSQL };

/// Where the PostgreSQL server is; read from the environment
/// (KRAV_PG_HOST, KRAV_PG_PORT, KRAV_PG_USUARIO, KRAV_PG_SENHA, KRAV_PG_BANCO).
struct ConfigPostgres {
    QString host = QStringLiteral("127.0.0.1");
    int porta = 5432;
    QString usuario = QStringLiteral("postgres");
    QString senha;
    QString banco = QStringLiteral("krav");
    static ConfigPostgres doAmbiente();
};

/// The engine chosen for this run: KRAV_BANCO=postgresql or sqlite (default).
Motor motorDoAmbiente();

class Banco {
public:
    /// SQLite: `local` is the database file (created when missing).
    static std::unique_ptr<Banco> abreSQLite(const QString& arquivo);
    /// PostgreSQL: `local` is the schema (created when missing).
    static std::unique_ptr<Banco> abrePostgres(const ConfigPostgres& cfg, const QString& esquema);
    ~Banco();
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;

    Motor motor() const { return motor_; }
    bool sqlite() const { return motor_ == Motor::SQLite; }
    QSqlDatabase& db() { return db_; }
    /// File (SQLite) or schema (PostgreSQL).
    const QString& local() const { return local_; }

    // ---- statements ------------------------------------------------------
    /// Prepares a statement; `:name` placeholders may hold '-' (":P-FIL").
    QSqlQuery prepara(const QString& sql);
    /// Runs a statement with positional values; throws ErroBanco.
    QSqlQuery executa(const QString& sql, const QVariantList& valores = {});
    /// The same through the connection's cache of prepared statements, for
    /// statements a routine repeats often.
    QSqlQuery executaPreparada(const QString& sql, const QVariantList& valores);
    /// Runs and returns the first column of the first row (invalid when none).
    QVariant escalar(const QString& sql, const QVariantList& valores = {});
    /// Binds a value as the engine expects it (dates as ISO text on SQLite).
    QVariant paraMotor(const QVariant& v, TipoCampo tipo) const;
    QVariant paraMotor(const QVariant& v) const;
    /// Reads back an engine value as the field type's canonical value.
    static QVariant doMotor(const QVariant& v, TipoCampo tipo);
    /// SQLite only: runs a read statement on the C API of this connection
    /// and calls `linha` for each row (fast path of the cursors' pages).
    void consultaSqlite(const QString& sql, const QVariantList& valores,
                        const std::function<void(sqlite3_stmt*)>& linha);
    /// The same with a statement from preparaSqlite, still valid while
    /// geracaoSqlite() has not changed.
    void consultaSqlite(sqlite3_stmt* st, const QVariantList& valores, const std::function<void(sqlite3_stmt*)>& linha);
    sqlite3_stmt* preparaSqlite(const QString& sql);
    /// The same into a page, each row copied by the statement itself as it
    /// makes the row: the statement's one column is colunaPaginaSqlite()
    /// over the page's columns. False when the rows did not come one call
    /// per row and in their order (a plan that sorts): the page is then to
    /// be dropped and the statement of plain columns read instead.
    bool consultaSqlitePagina(sqlite3_stmt* st, const QVariantList& valores, PaginaBruta& p, int limite);
    /// The column of such a statement over a select list of `quantas`
    /// columns; empty when the engine takes no call of that many values.
    QString colunaPaginaSqlite(const QString& colunas, int quantas);
    /// PostgreSQL only: runs a statement ('?' placeholders) prepared once on
    /// this connection through the extended protocol, values bound by
    /// position, and calls `linha` with the result and each row number.
    /// A forward-only read of Qt's still streaming there is ended first, as
    /// Qt ends it; false, running nothing, when the connection is busy.
    bool consultaPg(const QString& sql, const QVariantList& valores, const std::function<void(const pg_result*, int)>& linha);
    /// Changes whenever the statements of preparaSqlite are let go; never
    /// the same on two connections, so a statement kept with it is known
    /// to be this connection's own.
    quint64 geracaoSqlite() const { return geracaoBrutas_; }
    /// What the cursors keep for this connection (data layer only).
    std::shared_ptr<void>& guardadoCursores() { return guardadoCursores_; }
    /// Turns a failed statement into ErroBanco / ErroChaveDuplicada.
    [[noreturn]] void lancaErro(const QSqlQuery& q, const QString& sql) const;

    /// A name as it must appear in SQL text (reserved words quoted).
    QString nomeSql(const QString& nome) const;
    /// Literal that stands for an empty value of the type in orders.
    QString sentinela(TipoCampo t) const;

    // ---- tables ----------------------------------------------------------
    /// Creates the table (and its indexes) when it does not exist, and adds
    /// the catalogue's columns it lacks.
    void garanteTabela(const DefTabela& t);
    void garanteTabela(const QString& nome) { garanteTabela(Catalogo::global().obtem(nome)); }
    /// A work table of this connection only (TEMP), emptied if it exists.
    void criaTabelaTemporaria(const DefTabela& t);
    bool existeTabela(const QString& nome);
    void apagaTabela(const QString& nome);
    QStringList ddl(const DefTabela& t, bool temporaria = false) const;
    /// Forgets which tables are known to exist (after DROP by raw SQL).
    void esqueceTabelas() { conhecidas_.clear(); }

    // ---- transactions ----------------------------------------------------
    /// Opens a transaction, or a savepoint inside the one already open: an
    /// inner level that is undone takes back only its own work.
    void inicia();
    /// Ends the innermost level. The outermost commit throws ErroBanco when
    /// the engine has undone the transaction, never reporting success.
    void confirma();
    /// Undoes the innermost level only.
    void desfaz();
    bool emTransacao() const { return nivelTransacao_ > 0; }
    /// Runs one write so that its failure, when caught, undoes only itself
    /// on both engines (PostgreSQL would otherwise abort the whole chain).
    void isolaFalha(const std::function<void()>& escrita);
    int nivelTransacao() const { return nivelTransacao_; }

    // ---- another company's tables ----------------------------------------
    /// Prefix that reaches the tables of another company's database from
    /// statements of this connection: "outra." after ATTACH on SQLite, the
    /// schema name on PostgreSQL. `local` is that company's file or schema.
    QString anexa(const QString& local);
    void desanexa(const QString& local);

    // ---- record locks ----------------------------------------------------
    /// Takes the lock of one record for `dono` (a cursor). False when another
    /// cursor, here or in another process, holds it.
    /// Inside a transaction the lock is taken without opening another one.
    /// A lock given back inside a transaction stays held against other
    /// connections until that transaction ends, committed or undone, as
    /// its writes do (on SQLite the lock row's delete is one of them); a
    /// cursor of this connection may take it again meanwhile.
    bool travaRegistro(const QString& tabela, const QString& chave, quint64 dono);
    /// A release that meets a busy database is kept and retried on the next
    /// use of the connection until it is done; it is never dropped.
    void liberaRegistro(const QString& tabela, const QString& chave, quint64 dono);
    void liberaTudo(quint64 dono);
    /// A record as the lock calls name it: (table, key text).
    using RegistroTrava = std::pair<QString, QString>;
    /// Takes the locks of many records for `dono` with one statement on each
    /// engine (records this connection already holds are not asked again; a
    /// dead owner's rows are taken over as travaRegistro does). Returns the
    /// records refused, in the order given; every other one is then held.
    QList<RegistroTrava> travaRegistros(const QList<RegistroTrava>& registros, quint64 dono);
    /// Releases many of `dono`'s locks with one statement; a release that
    /// meets a busy database is kept and retried as liberaRegistro's is.
    void liberaRegistros(const QList<RegistroTrava>& registros, quint64 dono);
    /// Releases still waiting for the database (normally none).
    int liberacoesPendentes() const { return int(pendentes_.size()); }
    /// Locks given back by their owner inside the open transaction that
    /// the connection still holds until the transaction ends (PostgreSQL).
    int travasAteOFim() const { return int(ateOFim_.size()); }
    /// How long a record refused by another connection is asked again
    /// before it counts as held (PostgreSQL; SQLite answers at once).
    static constexpr int kFolgaTravasMs = 500;
    void defineFolgaTravas(int ms) { folgaTravasMs_ = ms; }

    /// Raises a counter field of one row in one transaction under the row's
    /// record lock; returns the new value. `chave` holds the key fields' values.
    qint64 incrementaContador(const QString& tabela, const QStringList& camposChave,
                              const QVariantList& chave, const QString& campo,
                              qint64 incremento = 1, int esperaMs = 10000);

private:
    Banco() = default;
    void configura();
    void garanteTravas();
    /// A lock as this connection keeps it: the id the maps are keyed by
    /// ("table|key", the table in lower case) and the two parts it was
    /// made of, so a release binds them without splitting the id again.
    struct IdTrava {
        QString id, tabela, chave;
    };
    struct TravaMantida {
        quint64 dono;
        QString tabela, chave;
    };
    /// The locks a connection holds, by id, with each owner's ids kept
    /// apart: an owner's locks are given back (liberaTudo, after every
    /// commit of a chain) without a walk over every lock held.
    class TravasMantidas {
    public:
        using Mapa = QHash<QString, TravaMantida>;
        bool isEmpty() const { return porId_.isEmpty(); }
        Mapa::const_iterator constFind(const QString& id) const { return porId_.constFind(id); }
        Mapa::const_iterator cbegin() const { return porId_.cbegin(); }
        Mapa::const_iterator cend() const { return porId_.cend(); }
        /// Held now by `t.dono` (whoever held it before).
        void insere(const QString& id, TravaMantida t);
        /// Taken out when `dono` holds it; false otherwise.
        bool tira(const QString& id, quint64 dono);
        /// Every lock of `dono`, taken out, as they were taken.
        std::vector<IdTrava> tiraDoDono(quint64 dono);
        bool temDoDono(quint64 dono) const { return porDono_.contains(dono); }

    private:
        void esqueceDoDono(quint64 dono, const QString& id);
        Mapa porId_;
        QHash<quint64, std::vector<QString>> porDono_;
    };
    static IdTrava idTrava(const QString& tabela, const QString& chave);
    bool tentaLiberar(const std::vector<IdTrava>& ids, quint64 dono);
    void liberaIds(std::vector<IdTrava>&& ids, quint64 dono);
    void travaSqlite(const std::vector<IdTrava>& ids, quint64 dono, QSet<QString>& recusados);
    void travaPg(const std::vector<IdTrava>& ids, quint64 dono, QSet<QString>& recusados);
    /// The advisory lock key of record lock `id` in this database.
    qint64 chavePg(const QString& id) const;
    void liberaPendentes();
    void refazTravasSqlite(size_t desde);
    bool transacaoPerdida();
    sqlite3* conexaoSqlite();
    pg_conn* conexaoPg();
    void fimDaTransacao();
    bool donoVivo(const QString& estacao, qint64 pid, qint64 inicio) const;
    QString nomeIndiceSql(const DefTabela& t, int n) const;
    QString tipoSql(const DefCampo& c, bool naChave) const;

    Motor motor_ = Motor::SQLite;
    QSqlDatabase db_;
    QString conexao_;
    QString local_;
    QSet<QString> conhecidas_;
    int nivelTransacao_ = 0;
    bool travasProntas_ = false;
    QHash<QString, int> anexos_;
    QHash<QString, QSqlQuery> preparadas_;
    TravasMantidas donosPg_;
    int folgaTravasMs_ = kFolgaTravasMs;
    // PostgreSQL's advisory locks outlive the transaction: one released
    // inside it is kept here, still held by the session, so no station
    // takes the record before the rows written under it are visible. A
    // cursor of this connection taking it again needs no statement.
    QHash<QString, TravaMantida> ateOFim_;
    void liberaAteOFim();
    // Those kept locks handed to the transaction itself just before it
    // ends, so the end that frees its other locks frees them too.
    void entregaAteOFimATransacao();
    // SQLite lock rows are data: a rollback would bring back a released
    // row or take away a held one, so this process's own locks are kept
    // here too and written back after every rollback that touched them.
    TravasMantidas travasSqlite_;
    std::vector<IdTrava> diarioTravas_; // locks taken or released in the transaction
    std::vector<size_t> inicioNivel_;   // diarioTravas_ size when each level began
    std::vector<std::pair<IdTrava, quint64>> pendentes_;
    sqlite3* sqlite_ = nullptr;
    QHash<QString, sqlite3_stmt*> brutas_;
    // The texts prepared lately, found again by their address.
    LembradasPorEndereco<sqlite3_stmt*> brutasLembradas_;
    static quint64 novaGeracao();
    quint64 geracaoBrutas_ = novaGeracao();
    void finalizaBrutas();
    std::shared_ptr<void> guardadoCursores_;
};

/// RAII transaction: rolls back unless confirmed.
class Transacao {
public:
    explicit Transacao(Banco& b) : b_(b) { b_.inicia(); }
    ~Transacao()
    {
        if (!feita_) {
            try { b_.desfaz(); } catch (...) {}
        }
    }
    void confirma() { b_.confirma(); feita_ = true; }
    Banco& banco() const { return b_; }

private:
    Banco& b_;
    bool feita_ = false;
};

/// Expression that orders and compares a field as its indexes do: empty
/// values as the type's sentinel, case folded when asked.
QString expressaoOrdem(const Banco& b, const QString& coluna, TipoCampo t, bool podeSerNulo, bool semCaixa);

} // namespace krav
