// The invoice's open-order picker beside the bare SQL that reads the same
// rows (SQLite C API), on a company of a million items (KRAV_BENCH_ITENS
// sets another size): the client's order list, then the open lines and the
// size rows of each of its orders. The client has about 50 orders; the
// cost must follow the client, not the tables: compare two company sizes.
//
// On top of the generated company every fifth sale becomes an open order
// with its items as order lines (the item number as the line), and one
// client of branch 1 takes fifty of them. The statements are read through
// the data layer's read path of the cursors (`Banco::consultaSqlite`).

#include "comum/empresa_gerada.h"
#include "comum/pedidos_gerados.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/pedidos/escolha_pedidos.h"
#include "invoicing/pedidos/pedidos_abertos.h"

#include <QSqlQuery>
#include <sqlite3.h>

#include <cstdio>

using namespace krav;

namespace {

constexpr int kFilial = 1;

struct Empresa {
    QString arquivo;
    int cliente = 0;
    std::vector<ChavePedido> pedidos;
};

Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r;
        r.arquivo = bench::arquivoBench("pedidos_abertos");
        bench::empresaGerada(r.arquivo, bench::configBench(bench::itensBench()), [](Banco& b, const gerador::Resultado&) {
            Transacao tr(b);
            bench::pedidosDasVendas(b);
            tr.confirma();
            b.executa(QStringLiteral("ANALYZE"));
            return QByteArray();
        });
        registraTabelasMovPed();
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        Banco& b = bancoEmpresa();
        r.cliente = b.escalar(QStringLiteral("SELECT Cod_Clifor FROM Pdcps WHERE Filial = ? GROUP BY Cod_Clifor "
                                             "ORDER BY COUNT(*) DESC, Cod_Clifor LIMIT 1"),
                              {kFilial})
                        .toInt();
        QSqlQuery q = b.executa(QStringLiteral("SELECT SISTEMA, Num_PdCp FROM Pdcps WHERE Filial = ? AND Cod_Clifor = ?"),
                                {kFilial, r.cliente});
        while (q.next())
            r.pedidos.push_back({kFilial, q.value(0).toString(), q.value(1).toInt(), r.cliente});
        q.finish();
        const qint64 itens = b.escalar(QStringLiteral("SELECT COUNT(*) FROM Pdcpi")).toLongLong();
        std::fprintf(stderr, "linhas de pedido na empresa: %lld; cliente %d: %d pedidos\n", itens, r.cliente,
                     int(r.pedidos.size()));
        contexto().FilialAtual = kFilial;
        return r;
    }();
    return e;
}

void soma(sqlite3_stmt* s, double& soma)
{
    for (int c = 0, k = sqlite3_column_count(s); c < k; ++c)
        soma += sqlite3_column_type(s, c) == SQLITE_TEXT ? sqlite3_column_bytes(s, c) : sqlite3_column_double(s, c);
}

/// The statement through the data layer's read path, every column touched.
int percorre(Banco& b, const ConsultaPedidos& c, double& total)
{
    int n = 0;
    b.consultaSqlite(c.sql, c.valores, [&](sqlite3_stmt* s) {
        soma(s, total);
        ++n;
    });
    return n;
}

int percorre(sqlite3_stmt* s, double& total)
{
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        soma(s, total);
        ++n;
    }
    sqlite3_reset(s);
    return n;
}

void liga(sqlite3_stmt* s, const QVariantList& valores)
{
    for (int i = 0; i < valores.size(); ++i) {
        const QVariant& v = valores[i];
        if (v.typeId() == QMetaType::QString) {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(s, i + 1, v.toLongLong());
        }
    }
}

/// The list, then for each order its lines and the sizes of its first
/// line, each statement read by `le` (which answers its rows).
template <typename Leitura>
int seletor(Banco& b, const Empresa& e, Leitura&& le)
{
    FiltroPedidos f;
    f.filial = kFilial;
    f.codClifor = e.cliente;
    f.fatModNf = 1;
    int linhas = le(consultaListaPedidos(b, f));
    for (const ChavePedido& k : e.pedidos) {
        linhas += le(consultaLinhasPedido(k, 1));
        linhas += le(consultaGradeLinha(k, 1));
    }
    return linhas;
}

void BM_Seletor_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    double soma = 0;
    int linhas = 0;
    for (auto _ : st)
        linhas = seletor(b, e, [&](const ConsultaPedidos& c) { return percorre(b, c, soma); });
    benchmark::DoNotOptimize(soma);
    st.counters["linhas"] = linhas;
}

/// The same statements as the picker itself reads them: each row a map of
/// its columns by name.
void BM_Seletor_tela(benchmark::State& st)
{
    const Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    int linhas = 0;
    for (auto _ : st)
        linhas = seletor(b, e, [&](const ConsultaPedidos& c) { return int(leLinhasPedido(b, c).size()); });
    st.counters["linhas"] = linhas;
}

void BM_Seletor_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    bench::SqlCru c(e.arquivo);
    FiltroPedidos f;
    f.filial = kFilial;
    f.codClifor = e.cliente;
    f.fatModNf = 1;
    const ConsultaPedidos lista = consultaListaPedidos(b, f);
    const QByteArray sLista = lista.sql.toUtf8();
    const ChavePedido k0 = e.pedidos.empty() ? ChavePedido{} : e.pedidos.front();
    const QByteArray sLinhas = consultaLinhasPedido(k0, 1).sql.toUtf8();
    const QByteArray sGrade = consultaGradeLinha(k0, 1).sql.toUtf8();
    sqlite3_stmt* pl = c.prepara(sLista.constData());
    sqlite3_stmt* pi = c.prepara(sLinhas.constData());
    sqlite3_stmt* pg = c.prepara(sGrade.constData());
    double soma = 0;
    int linhas = 0;
    for (auto _ : st) {
        liga(pl, lista.valores);
        linhas = percorre(pl, soma);
        for (const ChavePedido& k : e.pedidos) {
            liga(pi, consultaLinhasPedido(k, 1).valores);
            linhas += percorre(pi, soma);
            liga(pg, consultaGradeLinha(k, 1).valores);
            linhas += percorre(pg, soma);
        }
    }
    benchmark::DoNotOptimize(soma);
    st.counters["linhas"] = linhas;
}

} // namespace

namespace krav::bench {
void encerra() { fechaBancos(); }
} // namespace krav::bench

BENCHMARK(BM_Seletor_krav)->Name("SeletorPedidos/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Seletor_sql)->Name("SeletorPedidos/sql")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Seletor_tela)->Name("SeletorPedidosMapas/krav")->Unit(benchmark::kMicrosecond);

KRAV_BENCHMARK_MAIN()
