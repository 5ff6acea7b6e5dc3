#pragma once
// A read-only connection of the SQLite C API with its statements prepared
// once and reset for each use: the floor the cursors are measured against.
#include <QString>
#include <sqlite3.h>

#include <map>
#include <string>

namespace krav::bench {

class SqlCru {
public:
    explicit SqlCru(const QString& arquivo)
    {
        sqlite3_open_v2(arquivo.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    /// A writing connection, for the benchmarks that measure writes.
    SqlCru(const QString& arquivo, bool escrita)
    {
        sqlite3_open_v2(arquivo.toUtf8().constData(), &db_, escrita ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
        sqlite3_busy_timeout(db_, 15000);
    }
    ~SqlCru()
    {
        for (auto& [_, s] : st_)
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    SqlCru(const SqlCru&) = delete;
    SqlCru& operator=(const SqlCru&) = delete;

    sqlite3_stmt* prepara(const char* sql)
    {
        auto& s = st_[sql];
        if (!s)
            sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        sqlite3_reset(s);
        return s;
    }

    sqlite3* db_ = nullptr;

private:
    std::map<std::string, sqlite3_stmt*> st_;
};

} // namespace krav::bench
