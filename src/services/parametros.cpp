/*
 * Answers questions about named settings from sets of rows kept in memory, and writes single
 * settings back to their table. The readers go through parametrosDe, which builds the key of the
 * database and branch and has CarregaParametros run the query when that key has no set. A failed
 * load leaves no set behind, so the readers get a null pointer and fall back to their defaults.
 * GravaParametro works on the table directly and then erases that database's sets, which keeps
 * memory and table in step.
 */
#include "services/parametros.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "services/tabelas_servicos.h"

#include <QHash>
#include <exception>

namespace krav {

namespace {

struct ValorParametro {
    QString texto;
    bool booleano = false;
};

// Rows by name; the first row of a name in key order wins, as a duplicated
// name is a configuration error the old readers resolved that way.
using Parametros = QHash<QString, ValorParametro>;

// The map is created at the first call and shared by all the functions here. Pointers into it hold
// only until the next insert or erase, so the readers use them at once and hand out copies.
QHash<QString, Parametros>& caches()
{
    static QHash<QString, Parametros> c;
    return c;
}

// With this value the query has no WHERE clause, and its rows form a set of their own beside those
// of the single branches.
const QString TodasAsFiliais = QStringLiteral("-ZERO-");

QString chaveCache(const Banco& banco, const QString& filial)
{
    // The separator keeps identity and branch from running together: "a1" with "2" and "a" with
    // "12" give different keys.
    return identidadeBanco(banco) + QLatin1Char('\x1f') + filial;
}

const Parametros* parametrosDe(Banco& banco, const QString& filial)
{
    // The key is built once: a screen's creation reads dozens of names.
    const QString chave = chaveCache(banco, filial);
    auto it = caches().constFind(chave);
    if (it == caches().constEnd()) {
        // The load returns no result and may have failed, so the key is searched again and a
        // second miss becomes null.
        CarregaParametros(banco, filial);
        it = caches().constFind(chave);
    }
    return it == caches().constEnd() ? nullptr : &it.value();
}

} // namespace

void CarregaParametros(Banco& banco, const QString& filial)
{
    const QString chave = chaveCache(banco, filial);
    if (caches().contains(chave))
        return;
    try {
        defineTabelasServicos();
        banco.garanteTabela(QStringLiteral("ParametrosEmpresa"));
        QString sql = QStringLiteral("SELECT NomeParametro, ValorStr, ValorBoolean FROM ParametrosEmpresa");
        QVariantList valores;
        if (filial != TodasAsFiliais) {
            sql += QStringLiteral(" WHERE Filial = ?");
            valores << valorFilial(filial);
        }
        // The order decides which duplicate survives the loop below: within a branch the lowest
        // CodParametro, and across branches the row whose Filial sorts first.
        sql += QStringLiteral(" ORDER BY Filial, CodParametro");
        QSqlQuery q = banco.executa(sql, valores);
        Parametros p;
        while (q.next()) {
            const QString nome = q.value(0).toString();
            if (p.contains(nome))
                continue;
            ValorParametro v;
            v.texto = q.value(1).toString();
            v.booleano = Banco::doMotor(q.value(2), TipoCampo::Boolean).toBool();
            p.insert(nome, v);
        }
        // A branch without rows still stores an empty set, which spares a query at each read;
        // after an exception nothing is stored.
        caches().insert(chave, std::move(p));
    } catch (const std::exception& e) {
        dialogos().mostra(QStringLiteral("Erro na abertura da sessão de parametros : ") + mensagemErro(e));
    }
}

bool LeParametroBooleano(Banco& banco, const QString& filial, const QString& nome)
{
    try {
        if (const Parametros* p = parametrosDe(banco, filial)) {
            auto it = p->constFind(nome);
            if (it != p->constEnd())
                return it->booleano;
        }
    } catch (const std::exception& e) {
        dialogos().mostra(QStringLiteral("Erro na leitura de parametro : ") + mensagemErro(e));
    }
    return false;
}

void LeParametroTexto(Banco& banco, const QString& filial, const QString& nome, QString& valor)
{
    try {
        const Parametros* p = parametrosDe(banco, filial);
        if (!p)
            return;
        auto it = p->constFind(nome);
        valor = it != p->constEnd() ? it->texto : QString();
    } catch (const std::exception& e) {
        dialogos().mostra(QStringLiteral("Erro na leitura de parametro : ") + mensagemErro(e));
    }
}

QString LeParametroTexto(Banco& banco, const QString& filial, const QString& nome)
{
    QString v;
    LeParametroTexto(banco, filial, nome, v);
    return v;
}

std::vector<ValorParametroLido> LeParametros(Banco& banco, const QString& filial, const QStringList& nomes)
{
    // Sized with default values before the load, so entry i belongs to nomes[i] even when the name
    // is missing or the load fails.
    std::vector<ValorParametroLido> r(size_t(nomes.size()));
    try {
        if (const Parametros* p = parametrosDe(banco, filial)) {
            for (qsizetype i = 0; i < nomes.size(); ++i) {
                auto it = p->constFind(nomes[i]);
                if (it != p->constEnd())
                    r[size_t(i)] = ValorParametroLido{it->booleano, it->texto};
            }
        }
    } catch (const std::exception& e) {
        dialogos().mostra(QStringLiteral("Erro na leitura de parametro : ") + mensagemErro(e));
    }
    return r;
}

void GravaParametro(Banco& banco, const QString& filial, const QString& nome, int codigo, bool valorBooleano,
                    qint64 valorNumerico, const QString& valorTexto)
{
    // Declared outside the try so that the catch can show the statement last prepared; it is still
    // empty when making sure of the table fails.
    QString sql;
    try {
        defineTabelasServicos();
        banco.garanteTabela(QStringLiteral("ParametrosEmpresa"));
        const QVariant f = valorFilial(filial);
        // Empty texts are stored as NULL, as every post of the program does.
        const auto texto = [&](const QString& s) {
            return banco.paraMotor(s.isEmpty() ? QVariant() : QVariant(s), TipoCampo::String);
        };
        // The order is that of the seven columns in both statements; the UPDATE appends two more
        // values for its WHERE, nine in all.
        const QVariantList valores{f,
                                   codigo,
                                   texto(nome),
                                   texto(nome),
                                   texto(valorTexto),
                                   double(valorNumerico),
                                   banco.paraMotor(valorBooleano, TipoCampo::Boolean)};
        sql = QStringLiteral("SELECT COUNT(*) FROM ParametrosEmpresa WHERE Filial = ? AND NomeParametro = ?");
        const bool existe = banco.escalar(sql, {f, nome}).toLongLong() > 0;
        if (existe) {
            sql = QStringLiteral("UPDATE ParametrosEmpresa SET Filial = ?, CodParametro = ?, DescParametro = ?, "
                                 "NomeParametro = ?, ValorStr = ?, ValorNumerico = ?, ValorBoolean = ? "
                                 "WHERE Filial = ? AND NomeParametro = ?");
            banco.executa(sql, valores + QVariantList{f, nome});
        } else {
            sql = QStringLiteral("INSERT INTO ParametrosEmpresa (Filial, CodParametro, DescParametro, NomeParametro, "
                                 "ValorStr, ValorNumerico, ValorBoolean) VALUES (?, ?, ?, ?, ?, ?, ?)");
            banco.executa(sql, valores);
        }
    } catch (const std::exception& e) {
        dialogos().mostra(QStringLiteral("Erro na atualização da tabela de parametros ") + mensagemErro(e)
                          + QStringLiteral("\r\n") + sql);
    }
    // The next read of this database must see what was just written (or
    // the row as the failed write left it): drop its cached sets, any branch.
    const QString prefixo = identidadeBanco(banco) + QLatin1Char('\x1f');
    // Sets of other branches go too, because the "-ZERO-" set also holds the written branch's
    // rows. The separator in the prefix keeps database "x1" from matching "x10". Since erase
    // returns the next position, the loop steps forward by itself only when nothing was removed.
    for (auto it = caches().begin(); it != caches().end();) {
        if (it.key().startsWith(prefixo))
            it = caches().erase(it);
        else
            ++it;
    }
}

void LiberaCacheParametros() { caches().clear(); }

} // namespace krav
