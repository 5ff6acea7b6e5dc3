#pragma once
// What the parts of the connection's code share and nobody else uses: the
// state kept per connection beside Banco, the engine handles, and the
// helpers of the record locks.

#include "data/banco.h"
#include "data/lembradas_por_endereco.h"
#include "data/motor_pg_texto.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <memory>
#include <array>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace krav {

constexpr int kEsperaSqliteMs = 15000;
constexpr int kEsperaLiberacaoMs = 2000;

// What each connection keeps for the statements on the C API: the
// PostgreSQL statements prepared (name per text), and the savepoint of an
// isolated write (Banco::isolaFalha) that goes on the wire with the next
// statement, and the release of the last one.
// Dispensado: the write's statement keeps its failures from ending the
// chain on its own (an insert that skips a repeated key), so no savepoint
// is taken for the rest of that write.
enum class Isolamento { Nenhum, Pendente, Aberto, Dispensado };

// A PostgreSQL statement's values as they go on the wire (null: no value).
// The values' pointers, lengths and formats and the number texts the
// pointers point into share one block, made once per statement: moved,
// never copied, so the pointers stay where they point.
struct ValoresPg {
    std::vector<QByteArray> textos;
    std::unique_ptr<char[]> bloco;
    size_t total = 0;
    /// A block for `n` values, none of them given yet.
    void prepara(size_t n);
    const char** ponteiros() const { return reinterpret_cast<const char**>(bloco.get()); }
    int* tamanhos() const { return reinterpret_cast<int*>(bloco.get() + total * sizeof(const char*)); }
    int* formatos() const { return tamanhos() + total; }
    /// Room for value `i`'s text as a number (kTextoNumeroPg bytes).
    char* numero(size_t i) const
    {
        return bloco.get() + total * (sizeof(const char*) + 2 * sizeof(int)) + i * size_t(kTextoNumeroPg);
    }
    ValoresPg() = default;
    ValoresPg(ValoresPg&&) = default;
    ValoresPg& operator=(ValoresPg&&) = default;
    ValoresPg(const ValoresPg&) = delete;
    ValoresPg& operator=(const ValoresPg&) = delete;
    bool operator==(const ValoresPg& o) const;
};

// A read sent before it is asked for (antecipaPg), still on the wire.
struct Antecipada {
    QByteArray nome; // the prepared statement; empty: sent unprepared, as `sql`
    ValoresPg valores;
    QString sql;
};

struct Direto {
    QHash<QString, QByteArray> preparadas;
    /// Texts of prepared statements run lately beside their names, found by
    /// the text's address. Emptied whenever a name is dropped from
    /// `preparadas`.
    LembradasPorEndereco<QByteArray> lembradas;
    Isolamento isolamento = Isolamento::Nenhum;
    bool liberaIsolamento = false;
    std::optional<Antecipada> antecipada;
    // Prepared statements whose last read sent ahead was dropped: the next
    // chance to send one is passed by.
    QSet<QByteArray> perderamAntecipada;
    // Tables the connection made inside the open transaction, with the
    // level that made them: undoing a level forgets only its own.
    std::vector<std::pair<int, QString>> criadasNaCadeia;
    // PostgreSQL: where the connection was opened, and a connection of its
    // own that makes a missing table while this one is inside a
    // transaction, committed at once, so no chain holds the catalogue.
    std::optional<ConfigPostgres> cfgPg;
    std::unique_ptr<Banco> estrutura;
    // Changes to rows that the engine does not count itself (PostgreSQL's
    // writes, transactions undone): see geracaoEscritas.
    quint64 escritas = 0;
    // PostgreSQL: statements sent on the connection's own interface (a
    // pipeline counts once), for the benchmarks' round trips.
    quint64 idas = 0;
};

Direto& direto(const Banco& b);
/// Forgets what was kept for a connection that closes.
void esqueceDireto(const Banco& b);

sqlite3* sqliteDe(Banco& b);
pg_conn* pgDe(Banco& b);
/// Finalizes the statements handed to callers of a connection that closes.
void soltaPropriasDe(const Banco& b);

/// Where krav_linha(c1, c2, ...) hands the rows of the statement this
/// thread is running: the page being filled (Banco::consultaSqlitePagina)
/// or the read waiting for them (ConsultaLinhasNoPasso). The function is
/// registered on every connection (ajustaConexaoSqlite) and callable only
/// from the program's own statements; the row comes as the call's values,
/// one look at each instead of one checked call of the statement's
/// interface per column. `recebe` takes one row of `n` values and sets the
/// call's result (the hand-off comes last, so the engine's arguments go on
/// as they came); a call with no hand-off set on its thread gets -1.
struct EntregaSqlite {
    void (*recebe)(sqlite3_context* ctx, int n, sqlite3_value** v, EntregaSqlite& e);
};

/// Points this thread's hand-off at `e` for the length of a statement's
/// run, and back at the one before when it ends (however it ends), so a
/// read started inside another's reader gets its own rows and the outer
/// one goes on with its own.
class EntregaDaExecucao {
public:
    explicit EntregaDaExecucao(EntregaSqlite& e) noexcept;
    ~EntregaDaExecucao();
    EntregaDaExecucao(const EntregaDaExecucao&) = delete;
    EntregaDaExecucao& operator=(const EntregaDaExecucao&) = delete;

private:
    EntregaSqlite* antes_;
};

/// The function's name, as statements call it: a literal, so a statement's
/// text is joined from literals with no conversion per call.
#define KRAV_FUNCAO_ENTREGA_SQLITE "krav_linha"
/// Whether a row of `quantas` columns fits the engine's limit of arguments.
bool cabeNaEntregaSqlite(sqlite3* db, int quantas);

/// Inside Banco::isolaFalha: the write's next statement needs no savepoint
/// (see Isolamento::Dispensado); nothing when one is already taken.
void dispensaIsolamento(Banco& b);
/// PostgreSQL: the statements that must go on the wire before the next one
/// (an isolated write's savepoint, or its release).
std::vector<QByteArray> antesDoProximo(Banco& b);
/// The same sent at once, before a statement through Qt's driver.
void abreIsolamentoPendente(Banco& b);
/// PostgreSQL: a read sent ahead that no statement took is let go (its
/// result waited for and dropped), before anything else uses the connection.
void descartaAntecipada(Banco& b, pg_conn* pg);

/// Rises with every change this connection makes to rows (a write on any
/// path, a transaction or savepoint undone, a statement prepared through
/// Qt's driver): rows a cursor keeps beyond its own reads stand only while
/// it holds. Writes of other connections are not seen, as by any page.
quint64 geracaoEscritas(Banco& b);
inline void marcaEscrita(Banco& b) { ++direto(b).escritas; }

qint64 inicioProcesso(qint64 pid);
QString nomeEstacao();
/// What this host shows of another process for the lock owner check: its
/// start time (-1 when /proc does not show it) and whether a process of
/// that number exists at all, readable or not.
struct SondaProcesso {
    qint64 (*inicio)(qint64 pid);
    bool (*existe)(qint64 pid);
};
const SondaProcesso& sondaProcesso();
/// Puts `s` in its place (tests); returns the one it replaces.
SondaProcesso trocaSondaProcesso(const SondaProcesso& s);
quint64 hash64(const QString& s);

} // namespace krav
