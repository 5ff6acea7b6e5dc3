#pragma once
// Takes a set of record locks before a chain writes, with the way out the
// user is offered while one of them is held by another station.

#include <QList>
#include <QString>
#include <memory>
#include <utility>

namespace krav {

class Banco;
class Transacao;

/// (table, key text) of each record.
using RegistrosTravados = QList<std::pair<QString, QString>>;

/// Takes every lock of `registros` for `dono`. While one is held elsewhere
/// the user is asked (OK tries them all again); giving up releases those
/// taken and returns false.
///
/// With `cadeia`, where locks are rows of the database (SQLite) they are
/// taken inside a transaction opened there, which the caller's writes then
/// join and whose commit gives them back (`dialeto::liberaComACadeia`): one
/// commit for the locks and the writes. It is closed before the question
/// and left empty where locks are not rows.
bool travaRegistros(Banco& b, const RegistrosTravados& registros, quint64 dono, std::unique_ptr<Transacao>* cadeia = nullptr);

/// An owner of its own for one command's locks.
quint64 NovoDonoTravas();

/// Gives back every lock of `dono` when the command's scope ends, however
/// it ends (a failure to release is left to the dead-owner clean-up).
struct LiberaTravasAoSair {
    Banco& b;
    quint64 dono;
    ~LiberaTravasAoSair();
};

} // namespace krav
