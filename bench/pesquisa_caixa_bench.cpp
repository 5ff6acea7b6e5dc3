// The till's F5 product search by a partial description: the list ordered
// by name, positioned on the nearest name and the 25 rows the grid shows
// read, beside the same read in bare SQL on the SQLite C API (through the
// same name index). Compare companies of different product counts
// (KRAV_BENCH_PRODUTOS, 5000 by default; the documents stay few, the
// search never reads them): the cost must follow the rows shown, not the
// table.

#include "comum/dialogos_recusa.h"
#include "comum/empresa_gerada.h"
#include "comum/filial_fatura.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/sessao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "products/busca_produto.h"
#include "products/tabelas_produtos.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

constexpr int kLinhas = 25;
const char* const kTextos[] = {"TORN", "CAB", "PARAF", "LUV", "CHAPA 4"};

qint64 produtosBench()
{
    return qEnvironmentVariableIsSet("KRAV_BENCH_PRODUTOS") ? qEnvironmentVariable("KRAV_BENCH_PRODUTOS").toLongLong() : 5000;
}

/// The generated company's file and its branch.
struct EmpresaPesquisa {
    QString arquivo;
    int filial = 1;
};

EmpresaPesquisa& empresa()
{
    static EmpresaPesquisa e = [] {
        registraTabelasFilial();
        registraTabelasFatura();
        registraTabelasProdutos();
        EmpresaPesquisa r;
        r.arquivo = bench::pastaBench().filePath(QStringLiteral("krav_bench_caixa_produtos_%1.sqlite").arg(produtosBench()));
        gerador::Config c = bench::configBench(1000);
        c.filiais = 1;
        c.produtos = int(produtosBench());
        bench::empresaGerada(r.arquivo, c, [](Banco&, const gerador::Resultado&) { return QByteArray("1"); });
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        contexto().FilialAtual = r.filial;
        instalaDialogos(std::make_unique<bench::DialogosSemPerguntas>());
        return r;
    }();
    return e;
}

void BM_PesquisaProduto(benchmark::State& st)
{
    EmpresaPesquisa& e = empresa();
    const int filial = e.filial;
    Table produtos(QStringLiteral("Estproma"), &bancoEmpresa());
    produtos.SetFilter(QStringLiteral("Filial = ?"), {filial});
    produtos.Open();
    BuscaProdutoLogica busca(produtos, filial);
    busca.entra(BuscaProduto::Descricao);
    size_t k = 0;
    for (auto _ : st) {
        busca.digita(BuscaProduto::Descricao, QString::fromLatin1(kTextos[k++ % std::size(kTextos)]));
        double soma = 0;
        for (int n = 0; n < kLinhas && !produtos.Eof(); ++n) {
            soma += produtos[QStringLiteral("LISTA1")].AsFloat();
            produtos.Next();
        }
        benchmark::DoNotOptimize(soma);
    }
}

void BM_PesquisaProdutoSqlCru(benchmark::State& st)
{
    EmpresaPesquisa& e = empresa();
    bench::SqlCru cru(e.arquivo);
    const int filial = e.filial;
    size_t k = 0;
    for (auto _ : st) {
        sqlite3_stmt* s = cru.prepara("SELECT Cod_Reduz, NOME1, REFERENCIA, LISTA1 FROM Estproma WHERE Filial = ? AND "
                                      "UPPER(COALESCE(NOME1, '')) >= ? ORDER BY Filial, UPPER(COALESCE(NOME1, '')), Cod_Reduz "
                                      "LIMIT 25");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_text(s, 2, kTextos[k++ % std::size(kTextos)], -1, SQLITE_STATIC);
        double soma = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_double(s, 3);
        benchmark::DoNotOptimize(soma);
    }
}

BENCHMARK(BM_PesquisaProduto)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PesquisaProdutoSqlCru)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv, {{"BM_PesquisaProduto", "BM_PesquisaProdutoSqlCru"}}, [] { empresa(); });
}
