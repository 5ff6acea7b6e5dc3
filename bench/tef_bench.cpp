// Reading a card-payment manager's response: linear in its size (a 2 MB
// response is read at the payment and again at the branch choice).
#include "pos/tef_arquivo.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray resposta(int linhas)
{
    krav::tef::ArquivoTef a;
    a.poe("000-000", "CRT").poe("001-000", "123456").poe("009-000", "0").poe("028-000", QString::number(linhas));
    for (int i = 1; i <= linhas; ++i)
        a.poe(QStringLiteral("029-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("\"LINHA DO COMPROVANTE %1\"").arg(i));
    a.poe("999-999", "0");
    return a.codifica();
}

void BM_LeResposta(benchmark::State& st)
{
    const QByteArray dados = resposta(int(st.range(0)));
    for (auto _ : st) {
        const auto a = krav::tef::ArquivoTef::decodifica(dados, "INTPOS.001", nullptr);
        benchmark::DoNotOptimize(krav::tef::leResposta(*a));
    }
    st.SetComplexityN(st.range(0));
    st.SetBytesProcessed(st.iterations() * dados.size());
}
BENCHMARK(BM_LeResposta)->RangeMultiplier(8)->Range(64, 32768)->Complexity();

} // namespace

BENCHMARK_MAIN();
