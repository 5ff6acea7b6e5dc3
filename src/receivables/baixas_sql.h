#pragma once
// How statements reach a receivable's settlements. `Baixadpl` keeps older
// rows without a key, so its index is on the fields' ordering expressions:
// conditions are written on the same expressions so the engine seeks it.

#include "data/banco.h"
#include "receivables/saldo_duplicata.h"

#include <optional>

namespace krav {
class DataSet;
class Query;
}

namespace krav::baixas_sql {

/// "<alias>.Filial ... = ?" over the five receivable fields, in key order,
/// each on its index expression: bind ChaveDuplicata::valores. With
/// `parametros` the values are the named parameters ":<name>" instead.
QString daDuplicata(const Banco& b, const QString& alias, const QStringList& parametros = {});

/// "<alias>.Filial ... = ?" over branch, system and client, on the index
/// expressions: every settlement of one client.
QString doCliente(const Banco& b, const QString& alias);

/// The join of the settlements `alias` to the receivable `duplicata`, the
/// receivable's side kept off the index so the settlements' one is sought.
QString ligacao(const Banco& b, const QString& alias, const QString& duplicata);

/// 1 when a left-joined settlement `alias` is there, else 0.
QString existe(const QString& alias);

/// The receivable key of the row `ds` stands on (fields `Filial`,
/// `SISTEMA`, `Cod_Clifor`, `DUPLICATA`, `DATA_ENT`); nothing on no row.
std::optional<ChaveDuplicata> chaveDaLinha(DataSet& ds);

/// The settlements of one receivable in sequence order, each with its
/// history's `DESC_HISTO`: the query is written once, then reopened on
/// each receivable (closed when there is none).
void abreBaixasDaDuplicata(Query& q, Banco& b, const std::optional<ChaveDuplicata>& c);

} // namespace krav::baixas_sql
