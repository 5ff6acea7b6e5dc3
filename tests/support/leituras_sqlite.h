#pragma once
// Counts the statements a SQLite connection runs while the counter lives;
// on PostgreSQL it counts nothing (conta() is false).

#include "data/banco.h"
#include "data/motor_interno.h"

#include <sqlite3.h>

namespace krav::teste {

class LeiturasSqlite {
public:
    explicit LeiturasSqlite(Banco& b) : db_(b.sqlite() ? sqliteDe(b) : nullptr)
    {
        if (db_)
            sqlite3_trace_v2(db_, SQLITE_TRACE_PROFILE,
                             [](unsigned, void* c, void*, void*) {
                                 ++*static_cast<int*>(c);
                                 return 0;
                             },
                             &n_);
    }
    ~LeiturasSqlite()
    {
        if (db_)
            sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    }
    LeiturasSqlite(const LeiturasSqlite&) = delete;
    LeiturasSqlite& operator=(const LeiturasSqlite&) = delete;

    bool conta() const { return db_ != nullptr; }
    int total() const { return n_; }
    void zera() { n_ = 0; }

private:
    sqlite3* db_;
    int n_ = 0;
};

} // namespace krav::teste
