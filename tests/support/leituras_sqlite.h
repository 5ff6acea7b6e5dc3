#pragma once
// Counts the statements a SQLite connection runs while the counter lives;
// on PostgreSQL it counts nothing (conta() is false).

#include "data/banco.h"
#include "data/motor_interno.h"

#include <QStringList>
#include <sqlite3.h>

namespace krav::teste {

class LeiturasSqlite {
public:
    explicit LeiturasSqlite(Banco& b) : db_(b.sqlite() ? sqliteDe(b) : nullptr)
    {
        if (db_)
            sqlite3_trace_v2(db_, SQLITE_TRACE_PROFILE,
                             [](unsigned, void* c, void* p, void*) {
                                 auto* l = static_cast<LeiturasSqlite*>(c);
                                 ++l->n_;
                                 auto* st = static_cast<sqlite3_stmt*>(p);
                                 l->comandos_ << QString::fromUtf8(sqlite3_sql(st));
                                 if (sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1) > 0)
                                     l->varreduras_ << QString::fromUtf8(sqlite3_sql(st));
                                 return 0;
                             },
                             this);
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
    /// The statements that walked a table from end to end instead of seeking.
    const QStringList& varreduras() const { return varreduras_; }
    /// Every statement run, in order (for a failing count's message).
    const QStringList& comandos() const { return comandos_; }
    void zera()
    {
        n_ = 0;
        varreduras_.clear();
        comandos_.clear();
    }

private:
    sqlite3* db_;
    int n_ = 0;
    QStringList varreduras_;
    QStringList comandos_;
};

} // namespace krav::teste
