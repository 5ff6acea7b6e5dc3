#pragma once
// The main of a benchmark that opens screens: an offscreen application, the
// runs, then the company databases closed before the application goes.

#include "data/sessao.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace krav::bench {

inline int executaComJanelas(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fechaBancos();
    return 0;
}

} // namespace krav::bench
