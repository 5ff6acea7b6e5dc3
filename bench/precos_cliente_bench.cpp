// The client price list over 100,000 client prices (1,000 clients of 100
// products each, every tenth price under a colour formula), beside the bare
// join walked on the SQLite C API reading the same columns. The argument is
// the number of clients printed (100 prices each), so the time should
// follow the rows printed, not the table.

#include "comum/empresa_gerada.h"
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

using namespace krav;

namespace {

constexpr int kClientes = 1000;
constexpr int kProdutos = 100;

const QString& arquivo()
{
    static const QString a = bench::arquivoPreparado("precos_cliente", [](const QString& a) {
        registraTabelasPrecos();
        {
            auto b = Banco::abreSQLite(a);
            for (const char* t : {"Precocli", "Clifor", "Estproma", "Formula"})
                b->garanteTabela(QString::fromLatin1(t));
        }
        sqlite3* db = nullptr;
        sqlite3_open(a.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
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
        executa("INSERT INTO Clifor (Filial, Cod_Clifor, NOME, FANTASIA) VALUES (1, ?, 'CLIENTE ' || ?1, 'FANTASIA')",
                [](sqlite3_stmt* st, int k) { sqlite3_bind_int(st, 1, k); }, kClientes);
        executa("INSERT INTO Estproma (Filial, Cod_Reduz, NOME1, UNID_PAD) VALUES (1, ?, 'PRODUTO ' || ?1, 'UN')",
                [](sqlite3_stmt* st, int k) { sqlite3_bind_int(st, 1, k); }, kProdutos);
        executa("INSERT INTO Formula (Filial, Formula, Cod_Reduz, COR) VALUES (1, 'F' || ?1, ?1, 'AZUL')",
                [](sqlite3_stmt* st, int k) { sqlite3_bind_int(st, 1, k); }, kProdutos);
        executa("INSERT INTO Precocli (Filial, Cod_Clifor, Cod_Reduz, Formula, PRECO) VALUES (1, ?, ?, ?, ?)",
                [](sqlite3_stmt* st, int k) {
                    const int cliente = 1 + (k - 1) / kProdutos, produto = 1 + (k - 1) % kProdutos;
                    sqlite3_bind_int(st, 1, cliente);
                    sqlite3_bind_int(st, 2, produto);
                    const std::string formula = produto % 10 == 0 ? "F" + std::to_string(produto) : std::string();
                    sqlite3_bind_text(st, 3, formula.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_double(st, 4, 1.25 * produto);
                },
                kClientes * kProdutos);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    return a;
}

void BM_ListaPrecoCliente(benchmark::State& st)
{
    MotorImpressao motor;
    motor.fonteAmbiente = [] { return AmbienteImpressao(); };
    motor.DestinoImpressao = QLatin1Char('I');
    motor.PortaImpressora = QDir::temp().filePath(QStringLiteral("krav_bench_precos_cliente.prn"));
    motor.ModoImpressao = QLatin1Char('T');
    motor.LinhasPorPagina = 66;
    for (auto _ : st) {
        motor.QtdLinhasPagina = motor.LinhasPorPagina;
        motor.QtdColunasPagina = 132;
        motor.AbreSaidaImpressao();
        motor.LimpaPagina();
        escreveListaPrecoCliente(motor, bancoEmpresa(), 1, st.range(0));
        motor.FechaSaidaImpressao();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0) * kProdutos);
}

// The bare walk: the same join, columns read as text.
void BM_SqlPrecoCliente(benchmark::State& st)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(arquivo().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT p.Cod_Clifor, p.Cod_Reduz, p.Formula, p.PRECO, c.NOME, c.FANTASIA, e.NOME1, e.UNID_PAD, f.COR "
                       "FROM Precocli p LEFT JOIN Clifor c ON c.Filial = p.Filial AND c.Cod_Clifor = p.Cod_Clifor "
                       "LEFT JOIN Estproma e ON e.Filial = p.Filial AND e.Cod_Reduz = p.Cod_Reduz "
                       "LEFT JOIN Formula f ON f.Filial = p.Filial AND f.Formula = p.Formula "
                       "WHERE p.Filial = 1 AND p.Cod_Clifor >= 1 AND p.Cod_Clifor <= ? "
                       "ORDER BY p.Cod_Clifor, p.Cod_Reduz, p.Formula",
                       -1, &s, nullptr);
    const int colunas = sqlite3_column_count(s);
    for (auto _ : st) {
        sqlite3_bind_int64(s, 1, st.range(0));
        size_t bytes = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < colunas; ++c)
                if (sqlite3_column_text(s, c))
                    bytes += size_t(sqlite3_column_bytes(s, c));
        sqlite3_reset(s);
        benchmark::DoNotOptimize(bytes);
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
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_ListaPrecoCliente/10", "BM_SqlPrecoCliente/10"},
                                     {"BM_ListaPrecoCliente/1000", "BM_SqlPrecoCliente/1000"}},
                                    [] {
                                        defineBancoEmpresa(Banco::abreSQLite(arquivo()));
                                        contexto().FilialAtual = 1;
                                    });
}
