#pragma once
// Where a benchmark run keeps the files it generates.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace krav::bench {

/// Whether the user named the folder (KRAV_BENCH_PASTA): what a run makes
/// there, files and PostgreSQL schemas, is kept for later runs.
inline bool pastaBenchMantida() { return qEnvironmentVariableIsSet("KRAV_BENCH_PASTA"); }

/// The folder of the benchmark's files: KRAV_BENCH_PASTA when set, else
/// one of this run's own in the temporary folder, removed when the run
/// ends. Two runs at once then never share a company file, so neither
/// meets the other's record locks nor throws its pages out of the cache.
inline QDir pastaBench()
{
    static const QString pasta = [] {
        if (pastaBenchMantida()) {
            const QString p = QDir(qEnvironmentVariable("KRAV_BENCH_PASTA")).absolutePath();
            if (!QDir().mkpath(p))
                qFatal("KRAV_BENCH_PASTA: não foi possível criar %s", qPrintable(p));
            return p;
        }
        static QTemporaryDir propria(QDir::temp().filePath(QStringLiteral("krav_bench_XXXXXX")));
        if (!propria.isValid())
            qFatal("Pasta temporária dos benchmarks: %s", qPrintable(propria.errorString()));
        return propria.path();
    }();
    return QDir(pasta);
}

} // namespace krav::bench
