#pragma once
// Takes a set of record locks before a chain writes, with the way out the
// user is offered while one of them is held by another station.

#include <QList>
#include <QString>
#include <utility>

namespace krav {

class Banco;

/// (table, key text) of each record.
using RegistrosTravados = QList<std::pair<QString, QString>>;

/// Takes every lock of `registros` for `dono`. While one is held elsewhere
/// the user is asked (OK tries them all again); giving up releases those
/// taken and returns false.
bool travaRegistros(Banco& b, const RegistrosTravados& registros, quint64 dono);

} // namespace krav
