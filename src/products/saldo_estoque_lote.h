#pragma once
// Many balance keys rebuilt at once inside the caller's transaction: the
// same rows and values as AtualizaSaldoEstoque(tr, ...) run key by key
// (saldo_estoque.h: the month from the previous month's row and its items,
// then the following months that exist without a gap), but read with one
// query per table (the keys' balance rows, then their months' items over
// the items' "AnoMes" index) and written with prepared statements, so a
// document of a hundred products costs a few reads and its writes.

#include "products/saldo_estoque.h"

#include <QString>
#include <vector>

namespace krav {

/// One balance row of the current branch.
struct ChaveSaldoEstoque {
    QString anoMes;
    int codReduz = 0;
    QString tamanho;
    int codDeposi = 0;
    bool operator<(const ChaveSaldoEstoque& o) const;
};

/// Rebuilds every key (duplicates count once) as one step of the open
/// transaction `tr`: no question, a failed write throws. On PostgreSQL each
/// key is locked for the rest of the transaction as the single-key rebuild
/// locks it. Installations that warn of a negative balance are told so for
/// each key's month. `QTD_FIS` of the products is left alone.
void AtualizaSaldosEstoque(Transacao& tr, const std::vector<ChaveSaldoEstoque>& chaves);

} // namespace krav
