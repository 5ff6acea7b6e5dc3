// The invoice window's list, beside the same reads in bare SQL on the
// SQLite C API, on the generated company of a million items (100,000
// documents; KRAV_BENCH_ITENS sets another size): the window's creation
// with the list stood on the branch's last number and its page read (the
// window's data module built anew, as at the session's first opening), the
// audit row the opening queues and writes once the window is up, the
// first page, each change of order with the page it lands on, the quick
// search of a number and a filter (a client over a year) with its first
// page. A page is the grid's 30 rows with every column the grid shows or
// its colours read, the client's name among them.

#include "comum/filial_fatura.h"
#include "comum/dialogos_recusa.h"
#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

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
#include "services/log_sistema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace krav;

namespace {

constexpr int Filial = 1;
constexpr int LinhasPagina = 30;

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

/// The grid's page from where the list stands: its columns found once, as
/// the grid finds them, then every cell's text.
qint64 lePagina(Table& t)
{
    std::vector<Field*> campos;
    for (const char* c : kCampos)
        campos.push_back(&t.FieldByName(QString::fromLatin1(c)));
    qint64 soma = 0;
    for (int i = 0; i < LinhasPagina && !t.Eof(); ++i, t.Next())
        for (Field* c : campos)
            soma += c->AsString().size();
    return soma;
}

const char* const kColunasCru =
    "SELECT n.SISTEMA, n.Emitente, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, c.NOME, n.DT_ENTRADA, n.DT_EMISSAO, "
    "n.Est_Hist, n.Nat_Oper, n.COMPLNATOP, n.RetornoCanhoto, n.Cod_Vend1, n.VLR_ICMS, n.VLR_IPI, n.Vlr_Pis, "
    "n.Vlr_Cofins, n.VLR_DESCON, n.VLR_NOTA, n.ChaveAcesso, n.Protocolo, n.Anulada FROM Notas n "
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

void BM_Abertura(benchmark::State& st)
{
    g_janela.reset();
    liberaDMMovPed();
    for (auto _ : st) {
        {
            Janela j;
            benchmark::DoNotOptimize(lePagina(j.notas()));
            st.PauseTiming();
            // The opening's audit row is written once the window is up, not
            // inside its opening: its own case below.
            j.janela.gravaAcesso();
        }
        liberaDMMovPed();
        st.ResumeTiming();
    }
}

/// The reads creation needs: the branch's last number, the price lists and
/// the page from that number.
void BM_SqlAbertura(benchmark::State& st)
{
    bench::SqlCru c(arquivo());
    const std::string pagina = paginaCru("WHERE n.Filial = ?1 AND n.Num_Nota >= ?2 ORDER BY n.Filial, n.Num_Nota, "
                                         "n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    for (auto _ : st) {
        sqlite3_stmt* s = c.prepara("SELECT UltimaNota FROM Filial WHERE Filial = ?");
        sqlite3_bind_int(s, 1, Filial);
        const int ultima = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
        s = c.prepara("SELECT Descricao FROM NomLista WHERE Filial = ? ORDER BY Lista");
        sqlite3_bind_int(s, 1, Filial);
        qint64 soma = somaLinhas(s);
        s = c.prepara(pagina.c_str());
        sqlite3_bind_int(s, 1, Filial);
        sqlite3_bind_int(s, 2, ultima);
        soma += somaLinhas(s);
        benchmark::DoNotOptimize(soma);
    }
}

/// The opening's audit row, written once the window is up: the log's row
/// and its words, one commit.
void BM_RegistroAcesso(benchmark::State& st)
{
    janelaAberta();
    for (auto _ : st)
        GravaLogSistema(Filial, QStringLiteral("foMovFatura"), QStringLiteral("A"), QStringLiteral("BENCH"), QString(),
                        QStringLiteral("Acesso Cad Nota Fiscal Completa"));
}

/// The same row inserted in its own transaction.
void BM_SqlRegistroAcesso(benchmark::State& st)
{
    bench::SqlCru c(arquivo(), true);
    sqlite3_exec(c.db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    const std::string insere = "INSERT INTO " + TabelaLogSistema(QDate::currentDate()).toStdString() +
                               " (Filial, Data, Hora, Janela, Acao, Usuario, Tabela, Log) VALUES (?, ?, ?, ?, ?, ?, NULL, ?)";
    for (auto _ : st) {
        const QDateTime agora = QDateTime::currentDateTime();
        const std::string data = agora.date().toString(Qt::ISODate).toStdString();
        const std::string hora = agora.time().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
        sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = c.prepara(insere.c_str());
        sqlite3_bind_int(s, 1, Filial);
        sqlite3_bind_text(s, 2, data.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, hora.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, "foMovFatura", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 5, "A", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 6, "BENCH", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 7, "Acesso Cad Nota Fiscal Completa", -1, SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE)
            st.SkipWithError("insert recusado");
        sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
    }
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

void BM_SqlPrimeiraPagina(benchmark::State& st)
{
    bench::SqlCru c(arquivo());
    const std::string pagina =
        paginaCru("WHERE n.Filial = ?1 ORDER BY n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    for (auto _ : st) {
        sqlite3_stmt* s = c.prepara(pagina.c_str());
        sqlite3_bind_int(s, 1, Filial);
        benchmark::DoNotOptimize(somaLinhas(s));
    }
}

/// A change of order and the page it lands on; "Nome Cliente" is given a
/// client by its name search.
void BM_Ordem(benchmark::State& st, const char* ordem)
{
    Janela& j = janelaAberta();
    const QString o = QString::fromUtf8(ordem);
    ListaNotasLogica::Mudanca m;
    int cliente = 0;
    // Each iteration switches from another order, outside the timing.
    const QString antes = o == QLatin1String("Nota") ? QStringLiteral("Cod.Cliente") : QStringLiteral("Nota");
    for (auto _ : st) {
        st.PauseTiming();
        j.lista.mudaOrdem(antes, {}, m);
        st.ResumeTiming();
        cliente = cliente % 2000 + 1;
        if (!j.lista.mudaOrdem(o, [&] { return cliente; }, m))
            st.SkipWithError("ordem não trocada");
        benchmark::DoNotOptimize(lePagina(j.notas()));
    }
    j.lista.mudaOrdem(QStringLiteral("Nota"), {}, m);
}

/// The same page on the order's index: the first for the client and
/// number orders, a client's first for the name, the last for the date
/// (the list stands on its last document).
void BM_SqlOrdem(benchmark::State& st, const char* ordem)
{
    bench::SqlCru c(arquivo());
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
    if (o == "Data Entrada")
        pagina.replace(pagina.size() - 2, 2, "1");
    int cliente = 0;
    for (auto _ : st) {
        cliente = cliente % 2000 + 1;
        sqlite3_stmt* s = c.prepara(pagina.c_str());
        sqlite3_bind_int(s, 1, Filial);
        if (o == "Nome Cliente")
            sqlite3_bind_int(s, 2, cliente);
        benchmark::DoNotOptimize(somaLinhas(s));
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

void BM_SqlPesquisa(benchmark::State& st)
{
    bench::SqlCru c(arquivo());
    const std::vector<int> numeros = numerosProcurados();
    const std::string pagina = paginaCru("WHERE n.Filial = ?1 AND n.Num_Nota >= ?2 ORDER BY n.Filial, n.Num_Nota, "
                                         "n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    size_t i = 0;
    for (auto _ : st) {
        sqlite3_stmt* s = c.prepara(pagina.c_str());
        sqlite3_bind_int(s, 1, Filial);
        sqlite3_bind_int(s, 2, numeros[i++ % numeros.size()]);
        benchmark::DoNotOptimize(somaLinhas(s));
    }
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

void BM_SqlFiltro(benchmark::State& st)
{
    bench::SqlCru c(arquivo());
    const std::string pagina =
        paginaCru("WHERE n.Filial = ?1 AND n.DT_ENTRADA >= ?2 AND n.DT_ENTRADA <= ?3 AND n.Cod_Clifor = ?4 "
                  "ORDER BY n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    int cliente = 0;
    for (auto _ : st) {
        cliente = cliente % 2000 + 1;
        sqlite3_stmt* s = c.prepara(pagina.c_str());
        sqlite3_bind_int(s, 1, Filial);
        sqlite3_bind_text(s, 2, "2024-01-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, "2024-12-31", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 4, cliente);
        benchmark::DoNotOptimize(somaLinhas(s));
    }
}

const char* const kOrdens[] = {"Cod.Cliente", "Nota", "Nat.Operação", "Nome Cliente", "Data Entrada"};

void registraCasos()
{
    benchmark::RegisterBenchmark("BM_Abertura", BM_Abertura)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SqlAbertura", BM_SqlAbertura)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RegistroAcesso", BM_RegistroAcesso)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SqlRegistroAcesso", BM_SqlRegistroAcesso)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PrimeiraPagina", BM_PrimeiraPagina)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SqlPrimeiraPagina", BM_SqlPrimeiraPagina)->Unit(benchmark::kMicrosecond);
    for (const char* o : kOrdens) {
        benchmark::RegisterBenchmark((std::string("BM_Ordem/") + o).c_str(), BM_Ordem, o)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_SqlOrdem/") + o).c_str(), BM_SqlOrdem, o)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_Pesquisa", BM_Pesquisa)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SqlPesquisa", BM_SqlPesquisa)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Filtro", BM_Filtro)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SqlFiltro", BM_SqlFiltro)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pares = {{"BM_Abertura", "BM_SqlAbertura"},
                                                              {"BM_RegistroAcesso", "BM_SqlRegistroAcesso"},
                                                              {"BM_PrimeiraPagina", "BM_SqlPrimeiraPagina"}};
    for (const char* o : kOrdens)
        pares.emplace_back(std::string("BM_Ordem/") + o, std::string("BM_SqlOrdem/") + o);
    pares.emplace_back("BM_Pesquisa", "BM_SqlPesquisa");
    pares.emplace_back("BM_Filtro", "BM_SqlFiltro");
    registraCasos();
    return bench::executaBenchmarks(argc, argv, pares, [] {
        registraTabelasFilial();
        registraTabelasFatura();
        registraTabelasMovPed();
        defineBancoEmpresa(Banco::abreSQLite(arquivo()));
        for (const char* t : {"Natuoper", "NomLista", "Histest", "Estproma", "FATURCFG"})
            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
        instalaDialogos(std::make_unique<bench::DialogosRecusa>());
        bench::abreFilialFatura(Filial);
    });
}
