#pragma once
// A read-only connection of the SQLite C API with its statements prepared
// once and reset for each use: the floor the cursors are measured against.
#include <QString>
#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace krav::bench {

/// Opens a bare connection as Qt's driver opens the program's own: without
/// SQLite's per-connection mutex, so neither side pays a lock on every call.
inline int abreSqliteCru(const QString& arquivo, sqlite3** db, int modo = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
{
    return sqlite3_open_v2(arquivo.toUtf8().constData(), db, modo | SQLITE_OPEN_NOMUTEX, nullptr);
}


/// The rows of a statement as a plain program's grid takes them: each
/// cell turned into its text (snprintf for numbers, QString::fromUtf8 for
/// texts), the length of the texts summed. Only the first `colunasTexto`
/// columns of the first `linhasTexto` rows are made texts (what the grid
/// paints); the others are only measured, as a reader of values would.
inline qint64 somaTextos(sqlite3_stmt* s, int linhasTexto = INT_MAX, int colunasTexto = INT_MAX)
{
    qint64 soma = 0;
    const int n = sqlite3_column_count(s);
    char buf[64];
    for (int l = 0; sqlite3_step(s) == SQLITE_ROW; ++l)
        for (int c = 0; c < n; ++c) {
            if (l >= linhasTexto || c >= colunasTexto) {
                soma += sqlite3_column_bytes(s, c);
                continue;
            }
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                soma += QString::fromUtf8(buf, std::snprintf(buf, sizeof buf, "%lld", sqlite3_column_int64(s, c))).size();
                break;
            case SQLITE_FLOAT:
                soma += QString::fromUtf8(buf, std::snprintf(buf, sizeof buf, "%.15g", sqlite3_column_double(s, c))).size();
                break;
            case SQLITE_NULL: break;
            default:
                soma += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c))
                            .size();
            }
        }
    return soma;
}

class SqlCru {
public:
    explicit SqlCru(const QString& arquivo)
    {
        abreSqliteCru(arquivo, &db_, SQLITE_OPEN_READONLY);
    }
    /// A writing connection, for the benchmarks that measure writes.
    SqlCru(const QString& arquivo, bool escrita)
    {
        abreSqliteCru(arquivo, &db_, escrita ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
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

    /// Every statement reset: the connection's read of the database ends,
    /// so it sees what other connections write next.
    void terminaLeituras()
    {
        for (auto& [_, s] : st_)
            sqlite3_reset(s);
    }

    sqlite3* db_ = nullptr;

private:
    std::map<std::string, sqlite3_stmt*> st_;
};

/// Record locks as the data layer keeps them on SQLite, rows of
/// krav_travas (the table exists once the data layer took a lock): a list
/// of (table, key) taken in one statement and given back in another, for
/// the bare sides of writes that lock their rows first.
class TravasCru {
public:
    TravasCru(SqlCru& c, std::vector<std::pair<std::string, std::string>> linhas) : c_(c), linhas_(std::move(linhas))
    {
        sql_ = "INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) VALUES ";
        for (size_t i = 0; i < linhas_.size(); ++i)
            sql_ += std::string(i ? ", " : "") + "(?, ?, 'bench', 1, 1, 7, '2026-01-20T00:00:00')";
        sql_ += " ON CONFLICT (tabela, chave) DO NOTHING";
    }
    /// The number taken.
    int trava()
    {
        sqlite3_stmt* s = c_.prepara(sql_.c_str());
        int k = 0;
        for (const auto& [tabela, chave] : linhas_) {
            sqlite3_bind_text(s, ++k, tabela.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(s, ++k, chave.c_str(), -1, SQLITE_STATIC);
        }
        // Counted as the data layer counts them: the rows written.
        if (sqlite3_step(s) != SQLITE_DONE)
            return 0;
        return sqlite3_changes(c_.db_);
    }
    void libera() { sqlite3_step(c_.prepara("DELETE FROM krav_travas WHERE dono = 7 AND pid = 1")); }

private:
    SqlCru& c_;
    std::vector<std::pair<std::string, std::string>> linhas_;
    std::string sql_;
};

} // namespace krav::bench
