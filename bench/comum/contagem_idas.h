#pragma once
// The statements a connection sends from a point on, on either engine:
// SQLite's statements traced, PostgreSQL's round trips as the connection
// counts them. KRAV_BENCH_TRACE prints SQLite's as they go.

#include "data/banco.h"
#include "data/motor_interno.h"

#include <sqlite3.h>

#include <cstdio>

namespace krav::bench {

class Idas {
public:
    explicit Idas(Banco& b) : banco_(b)
    {
        if (banco_.sqlite())
            sqlite3_trace_v2(sqliteDe(banco_), SQLITE_TRACE_STMT, conta, &sqlite_);
        else
            inicio_ = direto(banco_).idas;
    }
    ~Idas()
    {
        if (banco_.sqlite())
            sqlite3_trace_v2(sqliteDe(banco_), 0, nullptr, nullptr);
    }
    Idas(const Idas&) = delete;
    Idas& operator=(const Idas&) = delete;
    quint64 agora() const { return banco_.sqlite() ? sqlite_ : direto(banco_).idas - inicio_; }

private:
    static int conta(unsigned, void* ctx, void* p, void*)
    {
        ++*static_cast<quint64*>(ctx);
        static const bool imprime = qEnvironmentVariableIsSet("KRAV_BENCH_TRACE");
        if (imprime)
            if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p)))
                std::fprintf(stderr, "  sql: %.3000s\n", sql);
        return 0;
    }

    Banco& banco_;
    quint64 sqlite_ = 0, inicio_ = 0;
};

} // namespace krav::bench
