// Copying the NF-e key and protocol from the send table into the invoice
// header, and removing them, beside the same keyed statements in bare SQL on
// the SQLite C API, on a company of a million invoice headers, each with its
// send row (KRAV_BENCH_ITENS sets another size: one item per header). Each
// call works on another invoice of a sample spread over the table, so the
// time per call should not grow with the table.

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/dialogos.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "services/programas_externos.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

using namespace krav;

namespace {

struct Nota {
    int filial, numero, cliente;
    QDate entrada;
    QByteArray entradaIso;
};

struct Empresa {
    QString arquivo;
    std::vector<Nota> notas;
};

Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r;
        r.arquivo = bench::arquivoBench("chave_nfe");
        // One item per header: the size set is the number of headers.
        gerador::Config c = bench::configBench(bench::itensBench());
        c.itensMedio = 1;
        c.documentos = int(bench::itensBench());
        registraTabelasMovPed();
        bench::empresaGerada(r.arquivo, c, [](Banco& b, const gerador::Resultado&) {
            b.garanteTabela(QStringLiteral("NfeEnvio_nf"));
            b.executa(QStringLiteral(
                "INSERT INTO NfeEnvio_nf (Filial, Num_nota, Tipo_nota, Cod_clifor, Dt_entrada, Chave_nfe, "
                "Protocolo_autorizauso, Status) SELECT Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, "
                "'NFe' || printf('%044d', Num_Nota), '143240000000001', 'Autorizada' FROM Notas"));
            return QByteArray("ok");
        });
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        QSqlQuery q = bancoEmpresa().executa(QStringLiteral(
            "SELECT Filial, Num_Nota, Cod_Clifor, DT_ENTRADA FROM Notas ORDER BY random() LIMIT 1000"));
        while (q.next()) {
            const QDate d = Banco::doMotor(q.value(3), TipoCampo::Date).toDate();
            r.notas.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), d,
                               d.toString(Qt::ISODate).toUtf8()});
        }
        return r;
    }();
    return e;
}

// Answers every message with its first button, so no call waits for a user.
struct DialogosMudos final : Dialogos {
    Botao mensagem(const Pergunta&) override { return Botao::Ok; }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }
};

// Calls `uma` once per iteration, each time on the next invoice of the sample.
void percorre(benchmark::State& st, const std::function<void(const Nota&)>& uma)
{
    Empresa& e = empresa();
    size_t i = 0;
    for (auto _ : st)
        uma(e.notas[i++ % e.notas.size()]);
}

void BM_SincronizaChaveNfe(benchmark::State& st)
{
    percorre(st, [](const Nota& n) {
        benchmark::DoNotOptimize(SincronizaChaveNfe(n.filial, n.numero, n.cliente, true, n.entrada));
    });
}

void BM_RemoveChaveNfe(benchmark::State& st)
{
    percorre(st, [](const Nota& n) { benchmark::DoNotOptimize(RemoveChaveNfe(n.filial, n.numero, n.cliente, n.entrada)); });
}

// The same statements on the C API, prepared once, on a connection set up
// as the program's (WAL, full sync).
class Cru {
public:
    explicit Cru(const QString& arquivo)
    {
        krav::bench::abreSqliteCru(arquivo, &db_, SQLITE_OPEN_READWRITE);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    ~Cru()
    {
        for (auto& [_, s] : st_)
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    sqlite3_stmt* prepara(const char* sql, const Nota& n, int primeiro)
    {
        auto& s = st_[sql];
        if (!s)
            sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        sqlite3_reset(s);
        sqlite3_bind_int(s, primeiro, n.filial);
        sqlite3_bind_int(s, primeiro + 1, n.numero);
        sqlite3_bind_int(s, primeiro + 2, n.cliente);
        sqlite3_bind_text(s, primeiro + 3, n.entradaIso.constData(), int(n.entradaIso.size()), SQLITE_STATIC);
        return s;
    }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> st_;
};

constexpr const char* kUpdate = "UPDATE Notas SET ChaveAcesso = ?, Protocolo = ? WHERE Filial = ? AND Num_Nota = ? "
                                "AND Cod_Clifor = ? AND DT_ENTRADA = ?";

void BM_SqlSincroniza(benchmark::State& st)
{
    Cru c(empresa().arquivo);
    percorre(st, [&c](const Nota& n) {
        sqlite3_stmt* s = c.prepara("SELECT Chave_nfe, Protocolo_autorizauso, Status FROM NfeEnvio_nf WHERE Filial = ? "
                                    "AND Num_nota = ? AND Cod_clifor = ? AND Dt_entrada = ? LIMIT 2",
                                    n, 1);
        std::string chave, protocolo;
        int linhas = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            chave = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            protocolo = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            ++linhas;
        }
        if (linhas != 1)
            return;
        sqlite3_stmt* u = c.prepara(kUpdate, n, 3);
        sqlite3_bind_text(u, 1, chave.c_str() + 3, int(chave.size()) - 3, SQLITE_TRANSIENT);
        sqlite3_bind_text(u, 2, protocolo.c_str(), int(std::min<size_t>(protocolo.size(), 20)), SQLITE_TRANSIENT);
        sqlite3_step(u);
    });
}

void BM_SqlRemove(benchmark::State& st)
{
    Cru c(empresa().arquivo);
    percorre(st, [&c](const Nota& n) {
        sqlite3_stmt* u = c.prepara(kUpdate, n, 3);
        sqlite3_bind_null(u, 1);
        sqlite3_bind_null(u, 2);
        sqlite3_step(u);
    });
}

BENCHMARK(BM_SincronizaChaveNfe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlSincroniza)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveChaveNfe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlRemove)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_SincronizaChaveNfe", "BM_SqlSincroniza"}, {"BM_RemoveChaveNfe", "BM_SqlRemove"}},
                                    [] {
                                        instalaDialogos(std::make_unique<DialogosMudos>());
                                        empresa();
                                    });
}
