#pragma once
// The cursors of the monthly stock-balance recomputation: a month's items in
// "AnoMes" order, each followed by its document header, the header's stock
// history and the item's complement. The routines that rebuild balances set
// the position and the work query; the module adds no behaviour.

#include "data/dataset.h"

namespace krav {

/// Declares the tables the chain reads (those of the movement module). Safe to call again.
void registraTabelasAS();

class TDMAS {
public:
    TDMAS();
    TDMAS(const TDMAS&) = delete;
    TDMAS& operator=(const TDMAS&) = delete;

    Table TNotai{QStringLiteral("Notai")};
    Table TNotas{QStringLiteral("Notas")};
    Table THistEst{QStringLiteral("HISTEST")};
    Table TNotai3{QStringLiteral("NOTAI3")};
    /// Text set by the stock routines.
    Query Query1;
};

TDMAS& DMAS();
void liberaDMAS();

} // namespace krav
