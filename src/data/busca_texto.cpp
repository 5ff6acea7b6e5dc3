/*
 * Folds text to plain upper case and builds LIKE conditions on it. The column is folded inside the
 * SQL by krav_dobra and the typed text here by dobraTexto, so the two must fold alike; one accent
 * table feeds both the C++ map and the PostgreSQL function. On SQLite, krav_dobra must be
 * registered on a connection before a condition runs there.
 */
#include "data/busca_texto.h"

#include "data/erros.h"

#include <QHash>
#include <algorithm>
#include <sqlite3.h>

namespace krav {

namespace {

// Accented letter and its plain upper-case letter, in pairs.
const QString& comAcento()
{
    static const QString s = QStringLiteral("áàâãäåÁÀÂÃÄÅéèêëÉÈÊËíìîïÍÌÎÏóòôõöÓÒÔÕÖúùûüÚÙÛÜçÇñÑýÿÝ");
    return s;
}
const QString& semAcento()
{
    // Position i here answers position i of comAcento(), so both strings must keep the same length
    // and order.
    static const QString s = QStringLiteral("AAAAAAAAAAAAEEEEEEEEIIIIIIIIOOOOOOOOOOUUUUUUUUCCNNYYY");
    return s;
}

const QHash<QChar, QChar>& mapa()
{
    static const QHash<QChar, QChar> m = [] {
        QHash<QChar, QChar> r;
        for (qsizetype i = 0; i < comAcento().size(); ++i)
            r.insert(comAcento()[i], semAcento()[i]);
        return r;
    }();
    return m;
}

void dobraSqlite(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL stays NULL; buscaTexto wraps the column in COALESCE, so an empty search, whose pattern
    // holds only %, finds those rows too.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray r = dobraTexto(QString::fromUtf8(p, sqlite3_value_bytes(argv[0]))).toUtf8();
    // r dies on return, so SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

} // namespace

QString dobraTexto(const QString& s)
{
    QString r = s;
    for (QChar& c : r) {
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 32);
        else if (u >= 0x80)
            c = mapa().value(c, c);
    }
    return r;
}

QString expressaoDobrada(const QString& expr) { return QStringLiteral("krav_dobra(%1)").arg(expr); }

BuscaTexto buscaTexto(const QString& coluna, const QString& digitado, bool soInicio, const QString& marcador, int tamanho)
{
    verificaTextoGravavel(digitado);
    // Cut before escaping, so the limit counts typed characters and cannot split an escape pair.
    QString v = dobraTexto(digitado.left(tamanho > 0 ? std::min(tamanho, MaximoTextoBusca) : MaximoTextoBusca));
    // The escape character is doubled first, or those added before % and _ would be doubled too:
    // 5%_a! becomes 5!%!_A!!.
    v.replace(QLatin1Char('!'), QLatin1String("!!"))
        .replace(QLatin1Char('%'), QLatin1String("!%"))
        .replace(QLatin1Char('_'), QLatin1String("!_"));
    // '!' escapes on both engines; a backslash stays a plain character.
    return {expressaoDobrada(QStringLiteral("COALESCE(%1, '')").arg(coluna)) + QStringLiteral(" LIKE ") + marcador
                + QStringLiteral(" ESCAPE '!'"),
            (soInicio ? QString() : QStringLiteral("%")) + v + QStringLiteral("%")};
}

void verificaTextoGravavel(const QString& s)
{
    if (s.contains(QChar(0)))
        throw ErroBanco(QStringLiteral("O texto contém um caractere nulo (código 0), que não pode ser gravado "
                                       "nem procurado. Apague-o e tente de novo."));
}

void registraDobraSqlite(sqlite3* db)
{
    sqlite3_create_function_v2(db, "krav_dobra", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, dobraSqlite, nullptr,
                               nullptr, nullptr);
}

QString ddlDobraPostgres()
{
    // upper() under "C" changes ASCII letters only, as dobraTexto does.
    return QStringLiteral("CREATE OR REPLACE FUNCTION krav_dobra(text) RETURNS text LANGUAGE sql IMMUTABLE "
                          "PARALLEL SAFE AS $$ SELECT translate(upper($1 COLLATE \"C\"), '%1', '%2') $$")
        .arg(comAcento(), semAcento());
}

} // namespace krav
