#include "data/consulta_linhas.h"

#include "data/banco.h"
#include "data/motor_direto.h"
#include "data/motor_interno.h"
#include "data/numero_do_motor.h"
#include "data/resultado.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace krav {

namespace {

/// The date of the first ten characters "yyyy-mm-dd".
QDate dataIso(const char* p)
{
    auto n = [&](int de, int ate) {
        int r = 0;
        for (int k = de; k < ate; ++k)
            r = r * 10 + (p[k] - '0');
        return r;
    };
    return QDate(n(0, 4), n(5, 7), n(8, 10));
}

// A row of SQLite's, its columns read through `Acesso` (the statement's
// interface, or the values a function of ours was handed for the row).
template <class Acesso>
class LinhaSqliteDe final : public LinhaConsulta {
public:
    Acesso a;
    bool nulo(int i) const override { return a.tipo(i) == SQLITE_NULL; }
    qint64 inteiro(int i) const override { return a.inteiro(i); }
    double real(int i) const override { return a.real(i); }
    QString texto(int i) const override
    {
        const char* p = a.texto(i);
        const int n = a.bytes(i);
        if (!p || n == 0 || n > Curto::kMaximo || i < 0)
            return QString::fromUtf8(p, n);
        // Short texts (codes, flags, units) mostly repeat from row to row
        // in a column: the previous row's text is shared, not built again.
        if (size_t(i) >= curtos_.size())
            curtos_.resize(size_t(i) + 1);
        Curto& c = curtos_[size_t(i)];
        if (c.tamanho != n || std::memcmp(c.bytes, p, size_t(n)) != 0) {
            std::memcpy(c.bytes, p, size_t(n));
            c.tamanho = n;
            c.texto = QString::fromUtf8(p, n);
        }
        return c.texto;
    }
    QDate data(int i) const override
    {
        // "yyyy-mm-dd" as dates are kept, read without the general parser.
        const char* p = a.texto(i);
        if (!p || a.bytes(i) < 10)
            return QDate();
        return dataIso(p);
    }
    QVariant valor(int i) const override
    {
        switch (a.tipo(i)) {
        case SQLITE_INTEGER: return QVariant(inteiro(i));
        case SQLITE_FLOAT: return QVariant(real(i));
        case SQLITE_TEXT: return texto(i);
        case SQLITE_BLOB: return QByteArray(static_cast<const char*>(a.blob(i)), a.bytes(i));
        default: return QVariant();
        }
    }

private:
    struct Curto {
        static constexpr int kMaximo = 16;
        int tamanho = -1;
        char bytes[kMaximo];
        QString texto;
    };
    mutable std::vector<Curto> curtos_;
};

struct AcessoComando {
    sqlite3_stmt* st = nullptr;
    int tipo(int i) const { return sqlite3_column_type(st, i); }
    qint64 inteiro(int i) const { return sqlite3_column_int64(st, i); }
    double real(int i) const { return sqlite3_column_double(st, i); }
    const char* texto(int i) const { return reinterpret_cast<const char*>(sqlite3_column_text(st, i)); }
    const void* blob(int i) const { return sqlite3_column_blob(st, i); }
    int bytes(int i) const { return sqlite3_column_bytes(st, i); }
};

// The values a function is called with are its own: read without the
// statement's lock and checks that every column call of the interface
// takes.
struct AcessoValores {
    sqlite3_value** v = nullptr;
    int n = 0;
    int tipo(int i) const { return i >= 0 && i < n ? sqlite3_value_type(v[i]) : SQLITE_NULL; }
    qint64 inteiro(int i) const { return i >= 0 && i < n ? sqlite3_value_int64(v[i]) : 0; }
    double real(int i) const { return i >= 0 && i < n ? sqlite3_value_double(v[i]) : 0.0; }
    const char* texto(int i) const
    {
        return i >= 0 && i < n ? reinterpret_cast<const char*>(sqlite3_value_text(v[i])) : nullptr;
    }
    const void* blob(int i) const { return i >= 0 && i < n ? sqlite3_value_blob(v[i]) : nullptr; }
    int bytes(int i) const { return i >= 0 && i < n ? sqlite3_value_bytes(v[i]) : 0; }
};

using LinhaSqlite = LinhaSqliteDe<AcessoComando>;

/// The read waiting on this thread for the rows of its statement
/// (krav_linha's hand-off): the reader, the number of columns asked for,
/// and what the reader threw, to be thrown again once the engine has
/// stopped.
struct EntregaLinhas : EntregaSqlite {
    const std::function<void(const LinhaConsulta&)>* linha = nullptr;
    int colunas = 0;
    LinhaSqliteDe<AcessoValores> l;
    std::exception_ptr erro;

    EntregaLinhas() : EntregaSqlite{&EntregaLinhas::entrega} {}

    static void entrega(sqlite3_context* ctx, int n, sqlite3_value** v, EntregaSqlite& base)
    {
        EntregaLinhas& e = static_cast<EntregaLinhas&>(base);
        if (e.erro) {
            sqlite3_result_null(ctx);
            return;
        }
        if (n != e.colunas) {
            // Rows of another shape than asked for are not handed as if
            // they were: the read fails.
            e.erro = std::make_exception_ptr(
                ErroBanco(QStringLiteral("Leitura de %1 colunas recebeu %2.").arg(e.colunas).arg(n)));
            sqlite3_result_error(ctx, "leitura interrompida", -1);
            return;
        }
        e.l.a = {v, n};
        try {
            (*e.linha)(e.l);
        } catch (...) {
            // Nothing may unwind through the engine: stopped here, thrown
            // again by the read.
            e.erro = std::current_exception();
            sqlite3_result_error(ctx, "leitura interrompida", -1);
        }
        // No result is set: nobody reads it, and the engine makes it NULL.
    }
};

// A row of libpq's result read in place: numbers, texts and dates straight
// from the text the server sent, without a value built per field; any
// other column type as the engine's value would give it.
class LinhaPg final : public LinhaConsulta {
public:
    const pg_result* r = nullptr;
    int linha = 0;
    bool nulo(int i) const override { return PQgetisnull(r, linha, i); }
    qint64 inteiro(int i) const override
    {
        switch (PQftype(r, i)) {
        case 20: case 21: case 23: case 26: return nulo(i) ? 0 : inteiroDoMotor(PQgetvalue(r, linha, i));
        default: return valorPg(r, linha, i).toLongLong();
        }
    }
    double real(int i) const override
    {
        switch (PQftype(r, i)) {
        case 20: case 21: case 23: case 26: case 700: case 701: case 1700:
            return nulo(i) ? 0.0 : realDoMotor(PQgetvalue(r, linha, i));
        default: return valorPg(r, linha, i).toDouble();
        }
    }
    QString texto(int i) const override
    {
        switch (PQftype(r, i)) {
        case 25: case 1042: case 1043:
            return nulo(i) ? QString() : QString::fromUtf8(PQgetvalue(r, linha, i), PQgetlength(r, linha, i));
        default: return valorPg(r, linha, i).toString();
        }
    }
    QDate data(int i) const override
    {
        if (PQftype(r, i) != 1082)
            return Banco::doMotor(valorPg(r, linha, i), TipoCampo::Date).toDate();
        // "yyyy-mm-dd" as the server writes a date.
        const char* p = PQgetvalue(r, linha, i);
        if (nulo(i) || PQgetlength(r, linha, i) != 10)
            return QDate::fromString(QString::fromLatin1(p), Qt::ISODate);
        return dataIso(p);
    }
    QVariant valor(int i) const override { return nulo(i) ? QVariant() : valorPg(r, linha, i); }
};

class LinhaResultado final : public LinhaConsulta {
public:
    const Resultado* r = nullptr;
    bool nulo(int i) const override { return r->nulo(i); }
    qint64 inteiro(int i) const override { return r->valor(i).toLongLong(); }
    double real(int i) const override { return r->valor(i).toDouble(); }
    QString texto(int i) const override { return r->valor(i).toString(); }
    QDate data(int i) const override { return Banco::doMotor(r->valor(i), TipoCampo::Date).toDate(); }
    QVariant valor(int i) const override { return r->nulo(i) ? QVariant() : r->valor(i); }
};

} // namespace

void ConsultaLinhas(Banco& b, const QString& sql, const QVariantList& valores,
                    const std::function<void(const LinhaConsulta&)>& linha)
{
    if (b.sqlite()) {
        LinhaSqlite l;
        b.consultaSqlite(sql, valores, [&](sqlite3_stmt* st) {
            l.a.st = st;
            linha(l);
        });
        return;
    }
    LinhaPg p;
    const bool lido = resultadoPg(b, sql, valores, [&](const pg_result* r) {
        p.r = r;
        for (int i = 0, total = PQntuples(r); i < total; ++i) {
            p.linha = i;
            linha(p);
        }
    });
    if (lido)
        return;
    // Nothing ran (a read of Qt's driver streams on the connection): told
    // as the general read tells it.
    Resultado r = roda(b, sql, valores);
    LinhaResultado l;
    l.r = &r;
    while (r.proxima())
        linha(l);
}

void ConsultaLinhasNoPasso(Banco& b, const QString& colunas, int quantas, const QString& resto,
                           const QVariantList& valores, const std::function<void(const LinhaConsulta&)>& linha)
{
    if (!b.sqlite() || !cabeNaEntregaSqlite(sqliteDe(b), quantas)) {
        ConsultaLinhas(b, QStringLiteral("SELECT ") + colunas + QLatin1Char(' ') + resto, valores, linha);
        return;
    }
    EntregaLinhas e;
    e.linha = &linha;
    e.colunas = quantas;
    try {
        const EntregaDaExecucao entrega(e);
        b.consultaSqlite(QStringLiteral("SELECT " KRAV_FUNCAO_ENTREGA_SQLITE "(") + colunas + QStringLiteral(") ") + resto,
                         valores, [](sqlite3_stmt*) {});
    } catch (...) {
        if (e.erro)
            std::rethrow_exception(e.erro);
        throw;
    }
}

QVariant ConsultaValor(Banco& b, const QString& sql, const QVariantList& valores)
{
    QVariant v;
    bool primeira = true;
    ConsultaLinhas(b, sql, valores, [&](const LinhaConsulta& l) {
        if (primeira)
            v = l.valor(0);
        primeira = false;
    });
    return v;
}

} // namespace krav
