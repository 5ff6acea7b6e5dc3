// The invoice window's list, beside the same reads in bare SQL on the
// SQLite C API, on the generated company of a million items (100,000
// documents; KRAV_BENCH_ITENS sets another size): the window's creation
// with the list stood on the branch's last number and its page read (the
// session's first opening, the list's cursor opened for the first time on
// the data module the program builds at its start; and every later one,
// the cursor left open by the window's last close), the
// audit row the opening queues and writes once the window is up, the
// first page, each change of order with the page it lands on (the cursor
// alone, and as the window makes it, the grid's model on the cursor), the quick
// search of a number and a filter (a client over a year) with its first
// page. A page is the grid's 30 rows read with every column the grid shows
// or its colours read, the client's name among them; texts are made of the
// cells the window shows at 1340x700 on a 1366x768 screen (its own size):
// 22 rows of the first 15 columns, and of the three hidden ones its
// colours read (the view asks nothing of the four columns past its right
// edge); ours asks each shown cell what the window's grid asks at a paint
// (pedeVisiveis).
//
// KRAV_BENCH_MOTOR=pg runs the same on PostgreSQL (scripts/pg-temp's
// KRAV_TEST_PG_* settings; the company generated into the run's schema,
// kept with KRAV_BENCH_PASTA), the bare side then libpq's prepared statements.
// Every case is also set against a like-for-like bare side (BM_SqlTextos...)
// that turns each cell it reads into a text, as the list's grid does.

#include "comum/contagem_idas.h"
#include "comum/filial_fatura.h"
#include "comum/dialogos_recusa.h"
#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"
#include "comum/empresa_pg.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/lista_notas.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/tela/painel_lista_notas.h"
#include "services/log_sistema.h"
#include "ui/modelo_dataset.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace krav;

namespace {

constexpr int Filial = 1;
constexpr int LinhasPagina = 30;
/// Rows and columns the window's grid shows (the hidden colour columns
/// last among kCampos).
constexpr int LinhasVisiveis = 22;
constexpr int ColunasVisiveis = 15;
constexpr int ColunasDasCores = 3;

bool motorPg()
{
    static const bool pg = qEnvironmentVariable("KRAV_BENCH_MOTOR") == QLatin1String("pg");
    return pg;
}

const QString& arquivo()
{
    static const QString a = bench::empresaComDocumento(bench::arquivoBench("janela_fatura")).arquivo;
    return a;
}

// The grid's columns and the hidden ones its colours read.
const char* const kCampos[] = {"SISTEMA",  "Emitente",  "Num_Nota", "Tipo_Nota", "Cod_Clifor", "NomeClifor",
                               "DT_ENTRADA", "DT_EMISSAO", "Est_Hist", "Nat_Oper",  "COMPLNATOP", "RetornoCanhoto",
                               "Cod_Vend1", "VLR_ICMS",  "VLR_IPI",  "Vlr_Pis",   "Vlr_Cofins", "VLR_DESCON",
                               "VLR_NOTA",  "ChaveAcesso", "Protocolo", "Anulada"};

constexpr int NCampos = int(std::size(kCampos));
static_assert(NCampos == 22 && ColunasVisiveis + ColunasDasCores + 4 == NCampos);
/// Whether the window's grid asks for the texts of column `c` of kCampos.
constexpr bool colunaPedida(int c) { return c < ColunasVisiveis || c >= NCampos - ColunasDasCores; }

/// The rows the grid shows from where the list stands: its columns found
/// once, as the grid finds them, then the texts of the cells it shows.
qint64 lePagina(Table& t)
{
    std::vector<Field*> campos;
    for (int c = 0; c < NCampos; ++c)
        if (colunaPedida(c))
            campos.push_back(&t.FieldByName(QString::fromLatin1(kCampos[c])));
    qint64 soma = 0;
    for (int i = 0; i < LinhasVisiveis && !t.Eof(); ++i, t.Next())
        for (Field* c : campos)
            soma += c->AsString().size();
    return soma;
}

// The columns whose texts the grid makes first (its 15 shown, then the
// three its colours read), the four past its right edge last.
const char* const kColunasCru =
    "SELECT n.SISTEMA, n.Emitente, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, c.NOME, n.DT_ENTRADA, n.DT_EMISSAO, "
    "n.Est_Hist, n.Nat_Oper, n.COMPLNATOP, n.RetornoCanhoto, n.Cod_Vend1, n.VLR_ICMS, n.VLR_IPI, n.ChaveAcesso, "
    "n.Protocolo, n.Anulada, n.Vlr_Pis, n.Vlr_Cofins, n.VLR_DESCON, n.VLR_NOTA FROM Notas n "
    "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor ";

qint64 somaLinhas(sqlite3_stmt* s)
{
    qint64 soma = 0;
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < n; ++c)
            soma += sqlite3_column_bytes(s, c);
    return soma;
}

std::string paginaCru(const char* ondeOrdem)
{
    return std::string(kColunasCru) + ondeOrdem + " LIMIT 30";
}

/// A value of a bare statement: an integer bound as one on SQLite, every
/// value as text on libpq (the server types it by its column).
struct Valor {
    Valor(int v) : inteiro(v), texto(std::to_string(v)), numero(true) {}
    Valor(const char* t) : texto(t) {}
    Valor(std::string t) : texto(std::move(t)) {}
    int inteiro = 0;
    std::string texto;
    bool numero = false;
};

/// The bare side on the run's engine: the SQLite C API or libpq, each
/// statement prepared once.
class Cru {
public:
    explicit Cru(bool escrita = false)
    {
        if (motorPg())
            pg_ = std::make_unique<bench::PgCru>();
        else
            sqlite_ = std::make_unique<bench::SqlCru>(arquivo(), escrita);
    }
    bool pg() const { return bool(pg_); }
    /// Each cell the grid shows turned into its text too (bench::somaTextos:
    /// the first LinhasVisiveis rows, the first columns up to the colours'),
    /// not only measured.
    bool textosDasCelulas = false;
    static constexpr int kColunasTexto = ColunasVisiveis + ColunasDasCores;
    /// The bytes of every column of every row of `sql`.
    qint64 soma(const std::string& sql, const std::vector<Valor>& valores)
    {
        if (!pg_)
            return textosDasCelulas ? bench::somaTextos(liga(sql, valores), LinhasVisiveis, kColunasTexto)
                                    : somaLinhas(liga(sql, valores));
        PGresult* r = pg_->executa(sql, textos(valores));
        qint64 soma = 0;
        for (int i = 0; i < PQntuples(r); ++i)
            for (int c = 0; c < PQnfields(r); ++c)
                soma += textosDasCelulas && i < LinhasVisiveis && c < kColunasTexto && !PQgetisnull(r, i, c)
                            ? QString::fromUtf8(PQgetvalue(r, i, c), PQgetlength(r, i, c)).size()
                            : PQgetlength(r, i, c);
        PQclear(r);
        return soma;
    }
    /// The first column of the first row as an integer; 0 without a row.
    int inteiro(const std::string& sql, const std::vector<Valor>& valores)
    {
        if (!pg_) {
            sqlite3_stmt* s = liga(sql, valores);
            return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
        }
        PGresult* r = pg_->executa(sql, textos(valores));
        const int v = PQntuples(r) ? std::atoi(PQgetvalue(r, 0, 0)) : 0;
        PQclear(r);
        return v;
    }
    /// A statement without rows; false when refused.
    bool executa(const std::string& sql, const std::vector<Valor>& valores)
    {
        if (!pg_)
            return sqlite3_step(liga(sql, valores)) == SQLITE_DONE;
        PQclear(pg_->executa(sql, textos(valores)));
        return true;
    }
    void comando(const char* sql)
    {
        if (pg_)
            pg_->comando(sql);
        else
            sqlite3_exec(sqlite_->db_, sql, nullptr, nullptr, nullptr);
    }

private:
    sqlite3_stmt* liga(const std::string& sql, const std::vector<Valor>& valores)
    {
        sqlite3_stmt* s = sqlite_->prepara(sql.c_str());
        for (size_t k = 0; k < valores.size(); ++k) {
            const Valor& v = valores[k];
            if (v.numero)
                sqlite3_bind_int(s, int(k) + 1, v.inteiro);
            else
                sqlite3_bind_text(s, int(k) + 1, v.texto.c_str(), int(v.texto.size()), SQLITE_STATIC);
        }
        return s;
    }
    static std::vector<std::string> textos(const std::vector<Valor>& valores)
    {
        std::vector<std::string> r;
        for (const Valor& v : valores)
            r.push_back(v.texto);
        return r;
    }

    std::unique_ptr<bench::SqlCru> sqlite_;
    std::unique_ptr<bench::PgCru> pg_;
};

int ultimaNota()
{
    static const int n = bancoEmpresa().escalar(QStringLiteral("SELECT UltimaNota FROM Filial WHERE Filial = ?"), {Filial}).toInt();
    return n;
}

/// The window's logic and its list, on the module of a fresh window.
struct Janela {
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica{tela, DMMovPed()};
    JanelaFaturaLogica janela{logica, DMMovPed()};
    ListaNotasLogica lista{DMMovPed().TNotas, Filial};
    Janela()
    {
        // The grid sizes the list's first page to the rows it shows.
        DMMovPed().TNotas.SetPaginaInicial(LinhasPagina + 1);
        janela.FormCreate();
        janela.lista = &lista;
    }
    Table& notas() { return DMMovPed().TNotas; }
};

/// The open window the list cases share; the creation case closes it.
std::unique_ptr<Janela> g_janela;

Janela& janelaAberta()
{
    if (!g_janela)
        g_janela = std::make_unique<Janela>();
    return *g_janela;
}

/// The window's grid on the list: the model on the cursor, its pages the
/// grid's, with the grid's columns.
struct GradeLista {
    ModeloDataSet modelo;
    explicit GradeLista(Table& t)
    {
        QStringList campos;
        for (const char* c : kCampos)
            campos << QString::fromLatin1(c);
        modelo.setTamanhoPagina(LinhasPagina + 1);
        modelo.setCampos(campos);
        modelo.setRegraEstilo(regraCoresNotas(campos));
        modelo.setDataSet(&t);
    }
    ~GradeLista() { modelo.setDataSet(nullptr); }
};

/// The roles the window's delegate asks of every cell it paints, in its
/// order, in one multiData call on the span it keeps (Qt's item delegate;
/// its text last but one).
constexpr int kPapeisDoDelegado[] = {Qt::FontRole,       Qt::TextAlignmentRole, Qt::ForegroundRole, Qt::CheckStateRole,
                                     Qt::DecorationRole, Qt::DisplayRole,       Qt::BackgroundRole};

/// What the view asks of the grid once it shows its rows, as the window's
/// grid paints each cell it shows once: its flags (twice), the delegate's
/// roles in one call, the text among them, and its row's colours (which
/// read the hidden columns' texts); the rows from the current one's page
/// (the view scrolls to the current row, standing it at its foot); how
/// many rows.
/// KRAV_BENCH_SO_TEXTOS=1 asks each shown cell its text alone, and each
/// row its colours once: what the bare texts side makes, without the asks
/// Qt's paint adds.
int pedeVisiveis(ModeloDataSet& g)
{
    static const bool soTextos = qEnvironmentVariableIntValue("KRAV_BENCH_SO_TEXTOS") == 1;
    const int primeira = std::max(0, std::min(g.linhaAtual(), g.rowCount() - 1) - (LinhasVisiveis - 1));
    const int fim = std::min(g.rowCount(), primeira + LinhasVisiveis);
    qint64 soma = 0;
    if (soTextos) {
        for (int r = primeira; r < fim; ++r) {
            for (int c = 0; c < ColunasVisiveis && c < g.columnCount(); ++c)
                soma += g.data(g.index(r, c)).toString().size();
            soma += g.estiloLinha(r).negrito;
        }
        benchmark::DoNotOptimize(soma);
        return fim - primeira;
    }
    // The delegate keeps its span of roles and hands the same one to every
    // cell it paints, each holding what the cell before left in it; a new
    // window's grid (another model) starts with an empty one.
    static QModelRoleData papeis[] = {QModelRoleData(kPapeisDoDelegado[0]), QModelRoleData(kPapeisDoDelegado[1]),
                                      QModelRoleData(kPapeisDoDelegado[2]), QModelRoleData(kPapeisDoDelegado[3]),
                                      QModelRoleData(kPapeisDoDelegado[4]), QModelRoleData(kPapeisDoDelegado[5]),
                                      QModelRoleData(kPapeisDoDelegado[6])};
    static const ModeloDataSet* dono = nullptr;
    if (std::exchange(dono, &g) != &g)
        for (QModelRoleData& p : papeis)
            p.clearData();
    for (int r = primeira; r < fim; ++r)
        for (int c = 0; c < ColunasVisiveis && c < g.columnCount(); ++c) {
            const QModelIndex i = g.index(r, c);
            soma += int(g.flags(i)) + int(g.flags(i));
            i.multiData(papeis);
            for (const QModelRoleData& p : papeis)
                soma += p.role() == Qt::DisplayRole ? p.data().toString().size() : p.data().isValid();
            soma += g.estiloLinha(r).negrito;
        }
    benchmark::DoNotOptimize(soma);
    return fim - primeira;
}

/// An opened window: its logic and its list's grid.
struct Aberta {
    std::unique_ptr<Janela> janela;
    std::unique_ptr<GradeLista> grade;
};

/// The timed part of an opening, a function of its own so that callgrind's
/// --toggle-collect can count it alone: the window made, its grid bound to
/// the list and painted.
[[gnu::noinline]] Aberta abreJanela()
{
    Aberta a;
    a.janela = std::make_unique<Janela>();
    a.grade = std::make_unique<GradeLista>(a.janela->notas());
    pedeVisiveis(a.grade->modelo);
    return a;
}

/// The opening's audit row as the window writes it once it is up.
void gravaAcessoDaJanela()
{
    GravaLogSistema(Filial, QStringLiteral("foMovFatura"), QStringLiteral("A"), QStringLiteral("BENCH"), QString(),
                    QStringLiteral("Acesso Cad Nota Fiscal Completa"));
}

/// Openings, each counting its statements; `fecha` runs after each one,
/// outside the timing, and writes the opening's audit row last (it is
/// written once the window is up, not inside its opening: its own case
/// below), so that every opening starts after the disk's wait.
template <class Fecha>
void mede(benchmark::State& st, Fecha fecha)
{
    quint64 ditas = 0;
    for (auto _ : st) {
        std::optional<bench::Idas> idas;
        idas.emplace(bancoEmpresa());
        Aberta a = abreJanela();
        ditas += idas->agora();
        idas.reset();
        st.PauseTiming();
        fecha(a);
        st.ResumeTiming();
    }
    st.counters["idas"] = double(ditas) / double(st.iterations());
}

/// The session's first opening: the data module built, as the program
/// builds it at its start, but no cursor of it opened yet.
void BM_Abertura(benchmark::State& st)
{
    g_janela.reset();
    liberaDMMovPed();
    DMMovPed();
    mede(st, [](Aberta& a) {
        a.grade.reset();
        a.janela.reset();
        liberaDMMovPed();
        DMMovPed();
        gravaAcessoDaJanela();
    });
}

/// Every opening after the session's first: the data module is kept from
/// the earlier window (the program builds it at its start and keeps it
/// until it ends), which was closed as the window closes (its close writes
/// the row it queued).
void BM_AberturaSeguinte(benchmark::State& st)
{
    g_janela.reset();
    liberaDMMovPed();
    const auto fecha = [](Aberta& a) {
        a.grade.reset();
        a.janela->janela.FormClose();
        a.janela.reset();
    };
    {
        Aberta primeira = abreJanela();
        fecha(primeira);
    }
    mede(st, fecha);
    liberaDMMovPed();
}

/// The opening's audit row inserted in its own transaction on the bare
/// side: the month's log table as the program makes it with its first row.
class AcessoCru {
public:
    explicit AcessoCru(Cru& c) : c_(c)
    {
        janelaAberta();
        gravaAcessoDaJanela();
        if (!c.pg())
            c.comando("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL");
    }
    bool grava()
    {
        const QDateTime agora = QDateTime::currentDateTime();
        std::string data = agora.date().toString(Qt::ISODate).toStdString();
        std::string hora = agora.time().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
        c_.comando(c_.pg() ? "BEGIN" : "BEGIN IMMEDIATE");
        const bool ok = c_.executa(insere_, {Filial, std::move(data), std::move(hora), "foMovFatura", "A", "BENCH",
                                             "Acesso Cad Nota Fiscal Completa"});
        c_.comando("COMMIT");
        return ok;
    }

private:
    Cru& c_;
    const std::string insere_ = "INSERT INTO " + TabelaLogSistema(QDate::currentDate()).toStdString() +
                                " (Filial, Data, Hora, Janela, Acao, Usuario, Tabela, Log) VALUES (?, ?, ?, ?, ?, ?, NULL, ?)";
};

/// The reads creation needs: the branch's last number, the price lists and
/// the page from that number; a function of its own for callgrind's
/// --toggle-collect.
[[gnu::noinline]] qint64 leAberturaCru(Cru& c, const std::string& pagina)
{
    const int ultima = c.inteiro("SELECT UltimaNota FROM Filial WHERE Filial = ?", {Filial});
    qint64 soma = c.soma("SELECT Descricao FROM NomLista WHERE Filial = ? ORDER BY Lista", {Filial});
    return soma + c.soma(pagina, {Filial, ultima});
}

/// The bare opening. Between openings, outside the timing, the opening's
/// audit row committed as ours commits it: the disk's wait leaves both
/// sides' next opening on the same cold caches.
void BM_SqlAbertura(benchmark::State& st, bool textos)
{
    Cru c(true);
    c.textosDasCelulas = textos;
    AcessoCru acesso(c);
    const std::string pagina = paginaCru("WHERE n.Filial = ?1 AND n.Num_Nota >= ?2 ORDER BY n.Filial, n.Num_Nota, "
                                         "n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    for (auto _ : st) {
        benchmark::DoNotOptimize(leAberturaCru(c, pagina));
        st.PauseTiming();
        if (!acesso.grava())
            st.SkipWithError("insert recusado");
        st.ResumeTiming();
    }
}

/// The opening's audit row, written once the window is up: the log's row
/// and its words, one commit.
void BM_RegistroAcesso(benchmark::State& st)
{
    janelaAberta();
    for (auto _ : st)
        gravaAcessoDaJanela();
}

/// The same row inserted in its own transaction.
void BM_SqlRegistroAcesso(benchmark::State& st)
{
    Cru c(true);
    AcessoCru acesso(c);
    for (auto _ : st)
        if (!acesso.grava())
            st.SkipWithError("insert recusado");
}

void BM_PrimeiraPagina(benchmark::State& st)
{
    Janela& j = janelaAberta();
    ListaNotasLogica::Mudanca m;
    j.lista.mudaOrdem(QStringLiteral("Nota"), {}, m);
    for (auto _ : st) {
        j.notas().First();
        benchmark::DoNotOptimize(lePagina(j.notas()));
    }
}

void BM_SqlPrimeiraPagina(benchmark::State& st, bool textos)
{
    Cru c;
    c.textosDasCelulas = textos;
    const std::string pagina =
        paginaCru("WHERE n.Filial = ?1 ORDER BY n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    for (auto _ : st)
        benchmark::DoNotOptimize(c.soma(pagina, {Filial}));
}

/// The timed part of a change of order (for callgrind, as abreJanela).
[[gnu::noinline]] bool trocaOrdem(Janela& j, const QString& o, int cliente, ListaNotasLogica::Mudanca& m)
{
    if (!j.lista.mudaOrdem(o, [&] { return cliente; }, m))
        return false;
    // The date order lands on the last document, the grid showing the
    // rows that end there.
    if (o == QLatin1String("Data Entrada"))
        j.notas().MoveBy(1 - LinhasVisiveis);
    benchmark::DoNotOptimize(lePagina(j.notas()));
    return true;
}

/// A change of order as the window makes it: the grid's model follows the
/// cursor and the view asks the texts of the cells it shows (for callgrind,
/// as abreJanela).
[[gnu::noinline]] bool trocaOrdemGrade(Janela& j, ModeloDataSet& g, const QString& o, int cliente,
                                       ListaNotasLogica::Mudanca& m)
{
    if (!j.lista.mudaOrdem(o, [&] { return cliente; }, m))
        return false;
    return pedeVisiveis(g) > 0;
}

/// A change of order and the page it lands on; "Nome Cliente" is given a
/// client by its name search. With `grade`, on the window's road: the
/// grid's model on the cursor, what the clerk's switch costs (the cursor's
/// read and whatever the grid reads).
void BM_Ordem(benchmark::State& st, const char* ordem, bool grade)
{
    Janela& j = janelaAberta();
    const QString o = QString::fromUtf8(ordem);
    ListaNotasLogica::Mudanca m;
    std::optional<GradeLista> g;
    if (grade) {
        j.lista.mudaOrdem(QStringLiteral("Nota"), {}, m);
        g.emplace(j.notas());
    }
    int cliente = 0;
    // Each iteration switches from another order, outside the timing.
    const QString antes = o == QLatin1String("Nota") ? QStringLiteral("Cod.Cliente") : QStringLiteral("Nota");
    // the statements of the timed switch alone
    std::optional<bench::Idas> idas;
    quint64 ditas = 0;
    for (auto _ : st) {
        st.PauseTiming();
        j.lista.mudaOrdem(antes, {}, m);
        st.ResumeTiming();
        cliente = cliente % 2000 + 1;
        idas.emplace(j.notas().banco());
        if (!(g ? trocaOrdemGrade(j, g->modelo, o, cliente, m) : trocaOrdem(j, o, cliente, m)))
            st.SkipWithError("ordem não trocada");
        ditas += idas->agora();
        idas.reset();
    }
    st.counters["idas"] = double(ditas) / double(st.iterations());
    if (g)
        st.counters["linhas"] = double(g->modelo.rowCount());
    j.lista.mudaOrdem(QStringLiteral("Nota"), {}, m);
}

/// The same page on the order's index: the first for the client and
/// number orders, a client's first for the name, the last 30 for the date
/// (the list stands on its last document).
void BM_SqlOrdem(benchmark::State& st, const char* ordem, bool textos)
{
    Cru c;
    c.textosDasCelulas = textos;
    const std::string o = ordem;
    std::string pagina;
    if (o == "Cod.Cliente")
        pagina = paginaCru("WHERE n.Filial = ?1 ORDER BY n.Filial, n.Cod_Clifor, n.DT_ENTRADA, n.Num_Nota, n.Tipo_Nota");
    else if (o == "Nome Cliente")
        pagina = paginaCru("WHERE n.Filial = ?1 AND n.Cod_Clifor >= ?2 ORDER BY n.Filial, n.Cod_Clifor, n.DT_ENTRADA, "
                           "n.Num_Nota, n.Tipo_Nota");
    else if (o == "Nota")
        pagina = paginaCru("WHERE n.Filial = ?1 ORDER BY n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    else if (o == "Nat.Operação")
        pagina = paginaCru("WHERE n.Filial = ?1 ORDER BY n.Filial, COALESCE(n.Nat_Oper, 0), n.Num_Nota, n.Tipo_Nota, "
                           "n.Cod_Clifor, n.DT_ENTRADA");
    else
        pagina = paginaCru("WHERE n.Filial = ?1 ORDER BY n.Filial DESC, n.DT_ENTRADA DESC, n.Num_Nota DESC, "
                           "n.Tipo_Nota DESC, n.Cod_Clifor DESC");
    // The date order stands on the last document, but its grid shows the
    // page before it: the bare side reads those rows too, not the last alone.
    int cliente = 0;
    for (auto _ : st) {
        cliente = cliente % 2000 + 1;
        benchmark::DoNotOptimize(o == "Nome Cliente" ? c.soma(pagina, {Filial, cliente}) : c.soma(pagina, {Filial}));
    }
}

std::vector<int> numerosProcurados()
{
    std::mt19937 g(7);
    std::uniform_int_distribution<int> d(1, std::max(1, ultimaNota()));
    std::vector<int> r(256);
    for (int& n : r)
        n = d(g);
    return r;
}

void BM_Pesquisa(benchmark::State& st)
{
    Janela& j = janelaAberta();
    const std::vector<int> numeros = numerosProcurados();
    size_t i = 0;
    for (auto _ : st) {
        if (!j.lista.pesquisa(QString::number(numeros[i++ % numeros.size()])))
            st.SkipWithError("pesquisa recusada");
        benchmark::DoNotOptimize(lePagina(j.notas()));
    }
}

void BM_SqlPesquisa(benchmark::State& st, bool textos)
{
    Cru c;
    c.textosDasCelulas = textos;
    const std::vector<int> numeros = numerosProcurados();
    const std::string pagina = paginaCru("WHERE n.Filial = ?1 AND n.Num_Nota >= ?2 ORDER BY n.Filial, n.Num_Nota, "
                                         "n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    size_t i = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(c.soma(pagina, {Filial, numeros[i++ % numeros.size()]}));
}

/// "Filtrar" on a client over 2024 and the filtered list's first page;
/// the branch filter is put back after.
void BM_Filtro(benchmark::State& st)
{
    Janela& j = janelaAberta();
    FiltroNotas f;
    f.dataInicial = QStringLiteral("01/01/2024");
    f.dataFinal = QStringLiteral("31/12/2024");
    int cliente = 0;
    for (auto _ : st) {
        cliente = cliente % 2000 + 1;
        f.cliente = QString::number(cliente);
        if (!j.janela.BotaoFiltrarClick(f))
            st.SkipWithError("filtro recusado");
        j.notas().First();
        benchmark::DoNotOptimize(lePagina(j.notas()));
    }
    j.janela.aplicaFiltroLista(j.janela.filtroFilial());
}

void BM_SqlFiltro(benchmark::State& st, bool textos)
{
    Cru c;
    c.textosDasCelulas = textos;
    const std::string pagina =
        paginaCru("WHERE n.Filial = ?1 AND n.DT_ENTRADA >= ?2 AND n.DT_ENTRADA <= ?3 AND n.Cod_Clifor = ?4 "
                  "ORDER BY n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    int cliente = 0;
    for (auto _ : st) {
        cliente = cliente % 2000 + 1;
        benchmark::DoNotOptimize(c.soma(pagina, {Filial, "2024-01-01", "2024-12-31", cliente}));
    }
}

const char* const kOrdens[] = {"Cod.Cliente", "Nota", "Nat.Operação", "Nome Cliente", "Data Entrada"};

// Each bare case twice: as it stands ("BM_Sql..."), and like for like
// ("BM_SqlTextos..."), its cells also made texts (somaTextos).
// KRAV_VOLTAS: a fixed number of iterations, for instruction counts by
// callgrind (a many-call run minus a one-call run).
void registraCasos()
{
    const auto voltas = [](benchmark::internal::Benchmark* b) {
        if (qEnvironmentVariableIsSet("KRAV_VOLTAS"))
            b->Iterations(qEnvironmentVariableIntValue("KRAV_VOLTAS"));
        return b;
    };
    const auto caso = [&](const std::string& nome, auto fn, auto... args) {
        const auto unidade = nome.find("Abertura") != std::string::npos || nome.find("RegistroAcesso") != std::string::npos
                                 ? benchmark::kMillisecond
                                 : benchmark::kMicrosecond;
        voltas(benchmark::RegisterBenchmark(nome.c_str(), fn, args...))->Unit(unidade);
    };
    const auto bare = [&](const std::string& nome, auto fn, auto... args) {
        caso("BM_Sql" + nome, fn, args..., false);
        caso("BM_SqlTextos" + nome, fn, args..., true);
    };
    caso("BM_Abertura", BM_Abertura);
    caso("BM_AberturaSeguinte", BM_AberturaSeguinte);
    bare("Abertura", BM_SqlAbertura);
    caso("BM_RegistroAcesso", BM_RegistroAcesso);
    caso("BM_SqlRegistroAcesso", BM_SqlRegistroAcesso);
    caso("BM_PrimeiraPagina", BM_PrimeiraPagina);
    bare("PrimeiraPagina", BM_SqlPrimeiraPagina);
    for (const char* o : kOrdens) {
        caso(std::string("BM_Ordem/") + o, BM_Ordem, o, false);
        caso(std::string("BM_OrdemGrade/") + o, BM_Ordem, o, true);
        bare(std::string("Ordem/") + o, BM_SqlOrdem, o);
    }
    caso("BM_Pesquisa", BM_Pesquisa);
    bare("Pesquisa", BM_SqlPesquisa);
    caso("BM_Filtro", BM_Filtro);
    bare("Filtro", BM_SqlFiltro);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pares = {{"BM_Abertura", "BM_SqlAbertura"},
                                                              {"BM_AberturaSeguinte", "BM_SqlAbertura"},
                                                              {"BM_RegistroAcesso", "BM_SqlRegistroAcesso"},
                                                              {"BM_PrimeiraPagina", "BM_SqlPrimeiraPagina"}};
    for (const char* o : kOrdens) {
        pares.emplace_back(std::string("BM_Ordem/") + o, std::string("BM_SqlOrdem/") + o);
        pares.emplace_back(std::string("BM_OrdemGrade/") + o, std::string("BM_SqlOrdem/") + o);
    }
    pares.emplace_back("BM_Pesquisa", "BM_SqlPesquisa");
    pares.emplace_back("BM_Filtro", "BM_SqlFiltro");
    // the same cases against the bare side that also makes its cells' texts
    for (const char* c : {"Abertura", "PrimeiraPagina", "Pesquisa", "Filtro"})
        pares.emplace_back(std::string("BM_") + c, std::string("BM_SqlTextos") + c);
    pares.emplace_back("BM_AberturaSeguinte", "BM_SqlTextosAbertura");
    for (const char* o : kOrdens) {
        pares.emplace_back(std::string("BM_Ordem/") + o, std::string("BM_SqlTextosOrdem/") + o);
        pares.emplace_back(std::string("BM_OrdemGrade/") + o, std::string("BM_SqlTextosOrdem/") + o);
    }
    registraCasos();
    return bench::executaBenchmarks(argc, argv, pares, [] {
        registraTabelasFilial();
        registraTabelasFatura();
        registraTabelasMovPed();
        if (motorPg()) {
            std::unique_ptr<Banco> b = bench::empresaPg();
            if (!b)
                qFatal("KRAV_BENCH_MOTOR=pg sem KRAV_TEST_PG_HOST: rode scripts/pg-temp start antes");
            defineBancoEmpresa(std::move(b));
        } else {
            defineBancoEmpresa(Banco::abreSQLite(arquivo()));
        }
        for (const char* t : {"Natuoper", "NomLista", "Histest", "Estproma", "FATURCFG"})
            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
        instalaDialogos(std::make_unique<bench::DialogosRecusa>());
        bench::abreFilialFatura(Filial);
    });
}
