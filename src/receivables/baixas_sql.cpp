/*
 * Builds the SQL conditions that reach settlement rows through the five-field receivable key, and
 * opens the settlements query with them. One table of key fields feeds the builders, so names and
 * order stay the same in conditions, joins and the presence test. The builders return text alone
 * and leave binding to the caller, while abreBaixasDaDuplicata binds its own values by name. The
 * optional key it takes is the kind chaveDaLinha returns.
 */
#include "receivables/baixas_sql.h"

#include "data/dataset.h"
#include "data/dialeto.h"

#include <QHash>
#include <QStringList>
#include <utility>

namespace krav::baixas_sql {

namespace {

// The order is a contract: positional binds follow it, and doCliente takes the first three entries
// as branch, system and client.
const std::pair<const char*, TipoCampo> kCampos[] = {{"Filial", TipoCampo::Smallint},
                                                     {"SISTEMA", TipoCampo::String},
                                                     {"Cod_Clifor", TipoCampo::Integer},
                                                     {"DUPLICATA", TipoCampo::String},
                                                     {"DATA_ENT", TipoCampo::Date}};

QString expressao(const Banco& b, const QString& alias, const char* campo, TipoCampo tipo)
{
    return expressaoOrdem(b, alias + QLatin1Char('.') + QLatin1String(campo), tipo, true, false);
}

} // namespace

QString daDuplicata(const Banco& b, const QString& alias, const QStringList& parametros)
{
    // The settlement's own statements ask for it at every run: kept per
    // engine and alias.
    static QHash<QString, QString> feitos;
    // The parameter names are part of the key as well, since they tell the "?" text from the named
    // one.
    const QString chave = QString::number(dialeto::numeroDoMotor(b)) + alias + parametros.join(QLatin1Char(','));
    if (const auto it = feitos.constFind(chave); it != feitos.cend())
        return *it;
    QStringList r;
    int i = 0;
    for (const auto& [campo, tipo] : kCampos) {
        // Name i of the list goes with field i, so a list that is not empty has to hold five names
        // in key order.
        r << expressao(b, alias, campo, tipo) + QStringLiteral(" = ") +
                 (parametros.isEmpty() ? QStringLiteral("?") : QLatin1Char(':') + parametros.value(i));
        ++i;
    }
    return *feitos.insert(chave, r.join(QStringLiteral(" AND ")));
}

QString doCliente(const Banco& b, const QString& alias)
{
    QStringList r;
    for (int i = 0; i < 3; ++i)
        r << expressao(b, alias, kCampos[i].first, kCampos[i].second) + QStringLiteral(" = ?");
    return r.join(QStringLiteral(" AND "));
}

QString ligacao(const Banco& b, const QString& alias, const QString& duplicata)
{
    QStringList r;
    for (const auto& [campo, tipo] : kCampos)
        r << expressao(b, alias, campo, tipo) + QStringLiteral(" = ") +
                 dialeto::semIndice(b, duplicata + QLatin1Char('.') + QLatin1String(campo));
    return r.join(QStringLiteral(" AND "));
}

QString existe(const QString& alias)
{
    // A left join without a match gives NULL in all the columns, so all five must be NULL to count
    // as absent.
    QStringList nulos;
    for (const auto& c : kCampos)
        nulos << alias + QLatin1Char('.') + QLatin1String(c.first) + QStringLiteral(" IS NULL");
    return QStringLiteral("CASE WHEN %1 THEN 0 ELSE 1 END").arg(nulos.join(QStringLiteral(" AND ")));
}

std::optional<ChaveDuplicata> chaveDaLinha(DataSet& ds)
{
    if (!ds.Active() || ds.IsEmpty())
        return std::nullopt;
    return ChaveDuplicata{int(ds[QStringLiteral("Filial")].AsInteger()), ds[QStringLiteral("SISTEMA")].AsString(),
                          int(ds[QStringLiteral("Cod_Clifor")].AsInteger()), ds[QStringLiteral("DUPLICATA")].AsString(),
                          ds[QStringLiteral("DATA_ENT")].AsDate()};
}

void abreBaixasDaDuplicata(Query& q, Banco& b, const std::optional<ChaveDuplicata>& c)
{
    // The text is written only while q has none; a query that already carries SQL keeps it and
    // must have these five parameters.
    if (q.SQL().isEmpty())
        q.SetSQL(QStringLiteral("SELECT x.*, h.DESC_HISTO FROM Baixadpl x LEFT JOIN Histcc h ON h.Cod_Histo = x.Cod_Histo "
                                "WHERE %1 ORDER BY COALESCE(x.Num_Seq, 0)")
                     .arg(daDuplicata(b, QStringLiteral("x"),
                                      {QStringLiteral("FIL"), QStringLiteral("SIS"), QStringLiteral("CLI"), QStringLiteral("DUP"),
                                       QStringLiteral("ENT")})));
    // Closed before the key is tested, so that without a key no rows of the previous receivable
    // stay on view.
    q.Close();
    if (!c)
        return;
    q.ParamByName(QStringLiteral("FIL"), c->filial);
    q.ParamByName(QStringLiteral("SIS"), c->sistema);
    q.ParamByName(QStringLiteral("CLI"), c->cliente);
    q.ParamByName(QStringLiteral("DUP"), c->duplicata);
    q.ParamByName(QStringLiteral("ENT"), b.paraMotor(c->entrada, TipoCampo::Date));
    q.Open();
}

} // namespace krav::baixas_sql
