// The gift-cheque redemption's list: the open cheques of the head office
// and seven stores, each store's database opened and read, beside the same
// eight opens and reads in bare SQL on the SQLite C API. Every store holds
// KRAV_BENCH_CHEQUES cheques (default 100,000), of which 25 are open:
// compare two sizes, the cost must follow the open cheques, not the tables.

#include "comum/pasta_bench.h"
#include "comum/relator.h"

#include "data/banco.h"
#include "data/sessao.h"
#include "pos/cheque_presente.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

constexpr int kLojas = 8;  // the head office (0) and stores 1 to 7
// The open cheques are spaced n / kAbertos apart, so the count comes out at exactly 25 only when
// KRAV_BENCH_CHEQUES is a multiple of 25, and not zero.
constexpr int kAbertos = 25;

int chequesPorLoja()
{
    return qEnvironmentVariableIsSet("KRAV_BENCH_CHEQUES") ? qEnvironmentVariable("KRAV_BENCH_CHEQUES").toInt() : 100000;
}

QString arquivo(int loja)
{
    // The size is part of the name, so each size keeps its own eight files and changing the
    // variable never reuses a table of another size.
    return bench::pastaBench().filePath(QStringLiteral("krav_bench_cheqpres_%1_%2.sqlite").arg(chequesPorLoja()).arg(loja));
}

/// The bare side's query, through the same index as the program's.
std::string& sqlCru()
{
    // Empty until the end of prepara, which must therefore run before the bare benchmark.
    static std::string s;
    return s;
}

/// The stores' files, made when missing.
void prepara()
{
    defineTabelaChequePresente();
    for (int loja = 0; loja < kLojas; ++loja) {
        // An existing file is taken as it is, without counting its rows.
        if (QFile::exists(arquivo(loja)))
            continue;
        std::unique_ptr<Banco> b = Banco::abreSQLite(arquivo(loja));
        b->garanteTabela(QStringLiteral("CheqPres"));
        // One transaction for the whole store; a commit for each row would make the filling far
        // slower.
        Transacao tr(*b);
        const int n = chequesPorLoja();
        for (int k = 0; k < n; ++k) {
            // With 100,000 cheques the step is 4,000, so k = 0, 4000, ..., 96000 are open: 25 in
            // all.
            const bool aberto = k % (n / kAbertos) == 0;
            // Codes start at store × 10,000,000 (store 7 at 70,000,000), so they stay distinct
            // between stores up to ten million cheques each. An open cheque has NotaTroca NULL for
            // even k and 0 for odd k; with the default step every open k is even, so all are NULL.
            // The others carry 5000 + k.
            b->executaPreparada(QStringLiteral("INSERT INTO CheqPres (Codigo, Valor, DataCompra, NotaCompra, LojaCompra, NotaTroca) "
                                               "VALUES (?, 50, ?, ?, ?, ?)"),
                                {loja * 10000000 + k, b->paraMotor(QDate(2025, 1, 1).addDays(k % 700), TipoCampo::Date), 1000 + k, loja,
                                 aberto ? QVariant(k % 2 ? 0 : QVariant()) : QVariant(5000 + k)});
        }
        tr.confirma();
    }
    // The expression and the sentinel are asked of an open database; store 0 serves for all, since
    // the eight files are made by the same code.
    std::unique_ptr<Banco> b = Banco::abreSQLite(arquivo(0));
    const QString e = expressaoOrdem(*b, QStringLiteral("NotaTroca"), TipoCampo::Integer, true, false);
    // An open cheque may hold 0 or NULL, so the list has both 0 and the sentinel that the order
    // expression gives for NULL.
    sqlCru() = (QStringLiteral("SELECT Codigo, Valor, DataCompra, NotaCompra, LojaCompra, Observacao FROM CheqPres WHERE ") + e +
                QStringLiteral(" IN (0, ") + b->sentinela(TipoCampo::Integer) + QLatin1Char(')'))
                   .toStdString();
}

void BM_ChequesAbertos(benchmark::State& st)
{
    // Opens the store's file anew at each call, so the cost of opening is inside the measured
    // time.
    const AbreLoja abre = [](int loja) -> std::unique_ptr<Banco> { return Banco::abreSQLite(arquivo(loja)); };
    for (auto _ : st) {
        const std::vector<ChequePresente> c = ChequesPresenteAbertos(abre);
        // 8 stores × 25 open cheques = 200; any other count means that the files or the query do
        // not fit the test.
        if (c.size() != size_t(kLojas * kAbertos))
            st.SkipWithError("cheques em aberto errados");
        benchmark::DoNotOptimize(c.data());
    }
}

void BM_ChequesAbertosSqlCru(benchmark::State& st)
{
    struct Cheque {
        int codigo;
        double valor;
        std::string data;
        int nota, loja;
        std::string obs;
    };
    for (auto _ : st) {
        std::vector<Cheque> r;
        for (int loja = 0; loja < kLojas; ++loja) {
            sqlite3* db = nullptr;
            // Opened and closed in every round, as on the program's side. NOMUTEX drops the
            // connection's own locking, which is allowed because only this thread uses it.
            sqlite3_open_v2(arquivo(loja).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, sqlCru().c_str(), -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) {
                // A NULL column gives a null pointer, from which a std::string must not be built;
                // Observacao, which the filling leaves out, is such a case.
                auto t = [&](int i) {
                    const unsigned char* x = sqlite3_column_text(s, i);
                    return x ? std::string(reinterpret_cast<const char*>(x)) : std::string();
                };
                r.push_back({sqlite3_column_int(s, 0), sqlite3_column_double(s, 1), t(2), sqlite3_column_int(s, 3),
                             sqlite3_column_int(s, 4), t(5)});
            }
            // Must come before the close: sqlite3_close refuses a connection that still has
            // statements.
            sqlite3_finalize(s);
            sqlite3_close(db);
        }
        // The rows arrive store by store; sorting after the loop gives one list by code over all
        // of them.
        std::sort(r.begin(), r.end(), [](const Cheque& a, const Cheque& b) { return a.codigo < b.codigo; });
        if (r.size() != size_t(kLojas * kAbertos))
            st.SkipWithError("cheques em aberto errados");
        benchmark::DoNotOptimize(r.data());
    }
}

BENCHMARK(BM_ChequesAbertos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChequesAbertosSqlCru)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv, {{"BM_ChequesAbertos", "BM_ChequesAbertosSqlCru"}}, [] { prepara(); });
}
