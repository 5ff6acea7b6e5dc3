// The client price list over 100,000 client prices (1,000 clients of 100
// products each, every tenth price under a colour formula), beside the bare
// join walked on the SQLite C API reading the same columns and printing the
// same pages to a file. The argument is
// the number of clients printed (100 prices each), so the time should
// follow the rows printed, not the table.

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"
#include "products/relatorios_precos.h"
#include "products/tabelas_precos.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

using namespace krav;

namespace {

// The load writes kClientes * kProdutos = 100,000 prices. The value 1000 is also part of the case
// names paired in main, so the two must change together.
constexpr int kClientes = 1000;
constexpr int kProdutos = 100;

const QString& arquivo()
{
    static const QString a = bench::arquivoPreparado("precos_cliente", [](const QString& a) {
        registraTabelasPrecos();
        {
            // The inner scope ends this handle before the raw connection opens the same file for
            // the load.
            auto b = Banco::abreSQLite(a);
            for (const char* t : {"Precocli", "Clifor", "Estproma", "Formula"})
                b->garanteTabela(QString::fromLatin1(t));
        }
        sqlite3* db = nullptr;
        krav::bench::abreSqliteCru(a, &db);
        // One transaction holds the whole load; without it SQLite would commit every insert by
        // itself.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Prepares the statement once, then binds, steps and resets it for k = 1 to n. A reset
        // keeps the old bindings, so `liga` must bind again whatever changes with k.
        auto executa = [db](const char* sql, const std::function<void(sqlite3_stmt*, int)>& liga, int n) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
                std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            for (int k = 1; k <= n; ++k) {
                liga(st, k);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        };
        // The bare ? takes number 1 and ?1 names the same parameter, so one bind fills both the
        // code and the name.
        executa("INSERT INTO Clifor (Filial, Cod_Clifor, NOME, FANTASIA) VALUES (1, ?, 'CLIENTE ' || ?1, 'FANTASIA')",
                [](sqlite3_stmt* st, int k) { sqlite3_bind_int(st, 1, k); }, kClientes);
        executa("INSERT INTO Estproma (Filial, Cod_Reduz, NOME1, UNID_PAD) VALUES (1, ?, 'PRODUTO ' || ?1, 'UN')",
                [](sqlite3_stmt* st, int k) { sqlite3_bind_int(st, 1, k); }, kProdutos);
        executa("INSERT INTO Formula (Filial, Formula, Cod_Reduz, COR) VALUES (1, 'F' || ?1, ?1, 'AZUL')",
                [](sqlite3_stmt* st, int k) { sqlite3_bind_int(st, 1, k); }, kProdutos);
        executa("INSERT INTO Precocli (Filial, Cod_Clifor, Cod_Reduz, Formula, PRECO) VALUES (1, ?, ?, ?, ?)",
                [](sqlite3_stmt* st, int k) {
                    // Spreads k over clients and products: k = 100 is client 1, product 100; k =
                    // 101 is client 2, product 1; k = 100,000 is client 1000, product 100.
                    const int cliente = 1 + (k - 1) / kProdutos, produto = 1 + (k - 1) % kProdutos;
                    sqlite3_bind_int(st, 1, cliente);
                    sqlite3_bind_int(st, 2, produto);
                    const std::string formula = produto % 10 == 0 ? "F" + std::to_string(produto) : std::string();
                    // SQLite must take its own copy: `formula` dies when this lambda returns, and
                    // the step runs after that.
                    sqlite3_bind_text(st, 3, formula.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_double(st, 4, 1.25 * produto);
                },
                kClientes * kProdutos);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Gives the query planner statistics on the loaded rows, which the bare join's plan can
        // then use.
        sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    return a;
}

// Prints the list for clients 1 to the argument into a file in the temp folder. One engine serves
// all iterations, so the page counters are set again at the start of each.
void BM_ListaPrecoCliente(benchmark::State& st)
{
    MotorImpressao motor;
    motor.fonteAmbiente = [] { return AmbienteImpressao(); };
    motor.DestinoImpressao = QLatin1Char('I');
    motor.PortaImpressora = QDir::temp().filePath(QStringLiteral("krav_bench_precos_cliente.prn"));
    motor.ModoImpressao = QLatin1Char('T');
    motor.LinhasPorPagina = 66;
    for (auto _ : st) {
        // Each run a whole listing of its own: pages numbered from 1, the
        // last one written.
        motor.NumeroPagina = 0;
        motor.LinhaAtual = 99;
        motor.QtdLinhasPagina = motor.LinhasPorPagina;
        motor.QtdColunasPagina = 132;
        motor.AbreSaidaImpressao();
        motor.LimpaPagina();
        escreveListaPrecoCliente(motor, bancoEmpresa(), 1, st.range(0));
        motor.ImprimePagina();
        motor.FechaSaidaImpressao();
    }
    // Counts prices, 100 per client, so the rates of the two arguments can be compared directly.
    st.SetItemsProcessed(st.iterations() * st.range(0) * kProdutos);
}

// The bare side does what printing the list takes, on the C API and POSIX
// alone: the same join, each column read in its own type, the code and the
// price formatted, each row composed at its columns in a page of 66 rows of
// 132 columns (heading, client rows, page break 4 rows above the foot) and
// each page written to a file, the same bytes the listing writes (the texts
// copied as they are: the data is ASCII, where UTF-8 and the printer's code
// page agree).
class PaginaCrua {
public:
    // Fim is 62, the last row the body may use. Cells are kept 300 wide but only the first 132 go
    // out, so a long text is cut at the page's edge when it is written.
    static constexpr int Linhas = 66, Colunas = 132, Largura = 300, Fim = Linhas - 4;
    explicit PaginaCrua(const char* arquivo) : fd_(::open(arquivo, O_WRONLY | O_CREAT | O_TRUNC, 0644))
    {
        std::memset(celulas_, ' ', sizeof celulas_);
    }
    // A page is otherwise written only when the next one opens, so the last page goes out here.
    ~PaginaCrua()
    {
        escreve();
        ::close(fd_);
    }
    /// The next row of the body, on a new page when it would pass the foot.
    int proxima()
    {
        // linha_ starts at 99, so the first call opens page 1. The headings take rows 1 to 6,
        // which leaves rows 7 to 62, 56 body rows a page.
        if (linha_ + 1 > Fim)
            nova();
        return ++linha_;
    }
    void texto(int linha, int coluna, const char* t, size_t n)
    {
        // A null text arrives here with length 0 from the overload below, so a NULL column leaves
        // its cells blank and never reaches memcpy.
        if (n == 0)
            return;
        // Clips to the row's storage: from column 71 at most 230 bytes fit.
        n = std::min(n, size_t(Largura - coluna + 1));
        std::memcpy(&celulas_[linha - 1][coluna - 1], t, n);
        usadas_ = std::max(usadas_, linha);
    }
    void texto(int linha, int coluna, const char* t) { texto(linha, coluna, t, t ? std::strlen(t) : 0); }

private:
    void escreve()
    {
        // No page is open yet: this is the first call of nova(), or a listing that had no rows.
        if (numero_ == 0)
            return;
        char* d = saida_;
        for (int l = 0; l < Linhas; ++l) {
            // A row of blanks goes out as one blank.
            const char* c = celulas_[l];
            // Rows past usadas_ were never written, so they are known to be blank without a scan.
            // A row with text prints all 132 columns, trailing blanks included.
            if (l >= usadas_ || std::find_if(c, c + Colunas, [](char x) { return x != ' '; }) == c + Colunas) {
                std::memcpy(d, " \r\n", 3);
                d += 3;
                continue;
            }
            std::memcpy(d, c, Colunas);
            d += Colunas;
            *d++ = '\r';
            *d++ = '\n';
        }
        benchmark::DoNotOptimize(::write(fd_, saida_, size_t(d - saida_)));
    }
    void nova()
    {
        escreve();
        // Only the rows used are wiped, over their full storage width; the others are still blank.
        // This has to follow escreve() and come before usadas_ is zeroed.
        for (int l = 0; l < usadas_; ++l)
            std::memset(celulas_[l], ' ', Largura);
        usadas_ = 0;
        ++numero_;
        const time_t agora = time(nullptr);
        struct tm t;
        localtime_r(&agora, &t);
        char b[64];
        texto(1, 1, "FATURAMENTO:");
        // Starts at column 117: the date, time and page texts are each 16 characters long and end
        // exactly at column 132.
        texto(1, Colunas - 15, b, strftime(b, sizeof b, "DATA.:%d/%m/%Y", &t));
        texto(2, 1, "SISTEMA: TIRVEL INFORMATICA LTDA");
        texto(2, Colunas - 15, b, strftime(b, sizeof b, "HORA.:  %H:%M:%S", &t));
        texto(3, 1, "LISTA DE PRECO POR CLIENTE");
        texto(3, Colunas - 15, b, size_t(std::snprintf(b, sizeof b, "PAG..:%10.10d", numero_)));
        char tracos[Colunas];
        // Has no terminator, so it must go through the overload that takes a length.
        std::memset(tracos, '-', Colunas);
        texto(4, 1, tracos, Colunas);
        texto(5, 1, "CODIGO");
        texto(5, 8, "DESCRICAO DO PRODUTO");
        texto(5, 54, "UNP");
        texto(5, 58, "FORMULA");
        texto(5, 71, "PRECO");
        texto(5, 83, "COR");
        texto(6, 1, tracos, Colunas);
        linha_ = 6;
    }

    int fd_;
    int linha_ = 99, usadas_ = 0, numero_ = 0;
    char celulas_[Linhas][Largura];
    // Sized for the worst case, 66 full rows of 132 characters plus CR and LF.
    char saida_[Linhas * (Colunas + 2)];
};

/// "%10.2n": two decimals after a comma, thousands after points.
size_t preco10(char* b, double v)
{
    // Works in whole cents from here on, so the digits come from integer division. The text is
    // built from right to left: 1234.5 becomes 123450, then "1.234,50", padded to 10 characters.
    const long long centavos = std::llround(v * 100);
    unsigned long long a = static_cast<unsigned long long>(std::llabs(centavos));
    char t[32];
    int i = sizeof t;
    t[--i] = char('0' + a % 10);
    a /= 10;
    t[--i] = char('0' + a % 10);
    a /= 10;
    t[--i] = ',';
    int grupo = 0;
    // Runs at least once, so a value under 1 still gets its zero, as in "0,50".
    do {
        // A fourth digit is due: the point goes in first, and the count restarts at 1 for the
        // digit written just below.
        if (grupo++ == 3) {
            t[--i] = '.';
            grupo = 1;
        }
        t[--i] = char('0' + a % 10);
        a /= 10;
    } while (a != 0);
    if (centavos < 0)
        t[--i] = '-';
    // Pads short values only; a longer one keeps all its digits. The result has no terminator, so
    // callers must use the returned length.
    while (int(sizeof t) - i < 10)
        t[--i] = ' ';
    std::memcpy(b, t + i, sizeof t - size_t(i));
    return sizeof t - size_t(i);
}

void BM_SqlPrecoCliente(benchmark::State& st)
{
    sqlite3* db = nullptr;
    krav::bench::abreSqliteCru(arquivo(), &db, SQLITE_OPEN_READONLY);
    sqlite3_stmt* s = nullptr;
    // Prepared once, outside the timed loop. The left joins keep prices without a formula row,
    // whose COR is then NULL, and the order by client is what lets the loop detect a change of
    // client.
    sqlite3_prepare_v2(db,
                       "SELECT p.Cod_Clifor, p.Cod_Reduz, p.Formula, p.PRECO, c.NOME, c.FANTASIA, e.NOME1, e.UNID_PAD, f.COR "
                       "FROM Precocli p LEFT JOIN Clifor c ON c.Filial = p.Filial AND c.Cod_Clifor = p.Cod_Clifor "
                       "LEFT JOIN Estproma e ON e.Filial = p.Filial AND e.Cod_Reduz = p.Cod_Reduz "
                       "LEFT JOIN Formula f ON f.Filial = p.Filial AND f.Formula = p.Formula "
                       "WHERE p.Filial = 1 AND p.Cod_Clifor >= 1 AND p.Cod_Clifor <= ? "
                       "ORDER BY p.Cod_Clifor, p.Cod_Reduz, p.Formula",
                       -1, &s, nullptr);
    const QByteArray destino = QDir::temp().filePath(QStringLiteral("krav_bench_precos_cliente_cru.prn")).toLocal8Bit();
    // The pointer lasts only until the next step or reset, so each text is copied into the page at
    // once. It is null for a NULL column.
    auto txt = [s](int c) { return reinterpret_cast<const char*>(sqlite3_column_text(s, c)); };
    for (auto _ : st) {
        // Built inside the loop, so opening the file, emptying it and writing the last page are
        // all timed.
        PaginaCrua p(destino.constData());
        sqlite3_bind_int64(s, 1, st.range(0));
        bool primeiro = true;
        sqlite3_int64 cliente = 0;
        char b[160];
        while (sqlite3_step(s) == SQLITE_ROW) {
            const sqlite3_int64 c = sqlite3_column_int64(s, 0);
            // Each client takes a name row, a blank row and 100 prices, with a blank row between
            // clients: 10 clients make 1029 rows, or 19 pages.
            if (primeiro || c != cliente) {
                if (!primeiro)
                    p.proxima();
                primeiro = false;
                cliente = c;
                const char* nome = txt(4);
                p.texto(p.proxima(), 1, b, size_t(std::snprintf(b, sizeof b, "CLIENTE: %lld - %s", c, nome ? nome : "")));
                p.proxima();
            }
            const int l = p.proxima();
            p.texto(l, 1, b, size_t(std::snprintf(b, sizeof b, "%06lld", sqlite3_column_int64(s, 1))));
            p.texto(l, 8, txt(6));
            p.texto(l, 54, txt(7));
            p.texto(l, 58, txt(2));
            // The price is formatted into b before texto() reads it. Its ten characters fill
            // columns 71 to 80, short of COR at 83.
            p.texto(l, 71, b, preco10(b, sqlite3_column_double(s, 3)));
            p.texto(l, 83, txt(8));
        }
        // SQLite refuses to bind a statement that was stepped and not reset, so the next iteration
        // depends on this.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    st.SetItemsProcessed(st.iterations() * st.range(0) * kProdutos);
}

BENCHMARK(BM_ListaPrecoCliente)->Arg(10)->Arg(kClientes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlPrecoCliente)->Arg(10)->Arg(kClientes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The pairs are matched by registered name, the function plus its argument, so they must
    // follow the Arg values above.
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_ListaPrecoCliente/10", "BM_SqlPrecoCliente/10"},
                                     {"BM_ListaPrecoCliente/1000", "BM_SqlPrecoCliente/1000"}},
                                    [] {
                                        // The listing reads through bancoEmpresa(), so this must
                                        // run before its case does. Branch 1 is the one every
                                        // generated row belongs to.
                                        defineBancoEmpresa(Banco::abreSQLite(arquivo()));
                                        contexto().FilialAtual = 1;
                                    });
}
