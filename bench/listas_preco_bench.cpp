// The model-1 price list over a range of level-2 groups, beside the bare
// SQL walk of the same rows on the SQLite C API, on a company of a million
// products a branch (KRAV_BENCH_ITENS sets another size). Each level-2
// group holds 1 % of the products; the argument is the number of groups,
// so the time should follow the rows printed, not the table.

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"
#include "products/listas_preco.h"
#include "products/tabelas_estoque.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

const QString& arquivoEmpresa()
{
    static const QString arquivo = [] {
        const QString a = bench::arquivoBench("listas_preco");
        gerador::Config c = bench::configBench(1);
        c.filiais = 1;
        c.clientes = 2;
        c.produtos = int(std::max<qint64>(100, bench::itensBench()));
        c.documentos = 1;
        c.itensMedio = 1;
        registraTabelasEstoque();
        bench::empresaGerada(a, c, [](Banco& b, const gerador::Resultado&) {
            // A hundred level-2 groups of equal size.
            b.executa(QStringLiteral("UPDATE Estproma SET Nivel1 = '01', Nivel2 = substr('00' || (Cod_Reduz % 100), -3), "
                                     "Nivel3 = '0001', Nivel4 = '000', Nivel5 = '000000', SITUACAO = '1', LISTA2 = 10.5"));
            return QByteArray("ok");
        });
        defineBancoEmpresa(Banco::abreSQLite(a));
        contexto().FilialAtual = 1;
        return a;
    }();
    return arquivo;
}

QString fimDoGrupo(qint64 grupos) { return QString::asprintf("%03d", int(grupos - 1)); }

void BM_ListaModelo1(benchmark::State& st)
{
    arquivoEmpresa();
    MotorImpressao motor;
    motor.fonteAmbiente = [] { return AmbienteImpressao(); };
    motor.DestinoImpressao = QLatin1Char('I');
    motor.PortaImpressora = QDir::temp().filePath(QStringLiteral("krav_bench_listas_preco.prn"));
    motor.ModoImpressao = QLatin1Char('T');
    motor.LinhasPorPagina = 66;
    // The range is on the whole key: level 1 fixed, level 2 from group 0.
    OpcoesLista o;
    o.nivelInicial[1] = o.nivelFinal[1] = QStringLiteral("01");
    o.nivelInicial[2] = QStringLiteral("000");
    o.nivelFinal[2] = fimDoGrupo(st.range(0));
    const ConfigListaPreco& c = listaPrecoModelo1();
    for (auto _ : st) {
        motor.QtdLinhasPagina = motor.LinhasPorPagina;
        motor.QtdColunasPagina = c.largura;
        motor.AbreSaidaImpressao();
        motor.LimpaPagina();
        escreveListaPreco(motor, bancoEmpresa(), c, o, 1, 1);
        motor.FechaSaidaImpressao();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0) * (bench::itensBench() / 100));
}

// The bare walk: the index seek from the start key, the same columns read
// as text, stopping past the end group.
void BM_SqlCaminho(benchmark::State& st)
{
    sqlite3* db = nullptr;
    krav::bench::abreSqliteCru(arquivoEmpresa(), &db, SQLITE_OPEN_READONLY);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT Cod_Reduz, NOME1, NOME2, UNID_PAD, CLAS_FISC, SITUACAO, LISTAPRECO, REFERENCIA, LOCALIZA, MARCA, "
                       "SIT_TRIBUT, SUBST_TRIB, Nivel1, Nivel2, Nivel3, Nivel4, Nivel5, Nivel6, LISTA1, LISTA2, LISTA3, LISTA4, LISTA5, "
                       "LISTA6, PER_IPI_S, PER_COMIS1, CustoIntermediario, CT, DATA_L1, DATA_L2 FROM Estproma WHERE Filial = 1 AND "
                       "(UPPER(COALESCE(Nivel1, '')), UPPER(COALESCE(Nivel2, '')), UPPER(COALESCE(Nivel3, '')), "
                       "UPPER(COALESCE(Nivel4, '')), UPPER(COALESCE(Nivel5, '')), UPPER(COALESCE(NOME1, ''))) >= "
                       "('01', '000', '0000', '000', '000000', '') ORDER BY UPPER(COALESCE(Nivel1, '')), "
                       "UPPER(COALESCE(Nivel2, '')), UPPER(COALESCE(Nivel3, '')), UPPER(COALESCE(Nivel4, '')), "
                       "UPPER(COALESCE(Nivel5, '')), UPPER(COALESCE(NOME1, '')), Cod_Reduz",
                       -1, &s, nullptr);
    const QByteArray fim = fimDoGrupo(st.range(0)).toLatin1();
    const int colunas = sqlite3_column_count(s);
    for (auto _ : st) {
        sqlite3_reset(s);
        size_t bytes = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 13)), fim.constData()) > 0)
                break;
            for (int c = 0; c < colunas; ++c)
                if (sqlite3_column_text(s, c))
                    bytes += size_t(sqlite3_column_bytes(s, c));
        }
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    st.SetItemsProcessed(st.iterations() * st.range(0) * (bench::itensBench() / 100));
}

BENCHMARK(BM_ListaModelo1)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlCaminho)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_ListaModelo1/1", "BM_SqlCaminho/1"}, {"BM_ListaModelo1/10", "BM_SqlCaminho/10"}},
                                    [] { arquivoEmpresa(); });
}
