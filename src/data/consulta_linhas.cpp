#include "data/consulta_linhas.h"

#include "data/banco.h"
#include "data/resultado.h"

#include <sqlite3.h>

namespace krav {

namespace {

class LinhaSqlite final : public LinhaConsulta {
public:
    sqlite3_stmt* st = nullptr;
    bool nulo(int i) const override { return sqlite3_column_type(st, i) == SQLITE_NULL; }
    qint64 inteiro(int i) const override { return sqlite3_column_int64(st, i); }
    double real(int i) const override { return sqlite3_column_double(st, i); }
    QString texto(int i) const override
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    }
    QDate data(int i) const override
    {
        // "yyyy-mm-dd" as dates are kept, read without the general parser.
        const auto* p = sqlite3_column_text(st, i);
        if (!p || sqlite3_column_bytes(st, i) < 10)
            return QDate();
        auto n = [&](int de, int ate) {
            int r = 0;
            for (int k = de; k < ate; ++k)
                r = r * 10 + (p[k] - '0');
            return r;
        };
        return QDate(n(0, 4), n(5, 7), n(8, 10));
    }
    QVariant valor(int i) const override
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return QVariant(inteiro(i));
        case SQLITE_FLOAT: return QVariant(real(i));
        case SQLITE_TEXT: return texto(i);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
        default: return QVariant();
        }
    }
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
            l.st = st;
            linha(l);
        });
        return;
    }
    Resultado r = roda(b, sql, valores);
    LinhaResultado l;
    l.r = &r;
    while (r.proxima())
        linha(l);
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
