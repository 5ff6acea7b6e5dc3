#pragma once
// What the invoice screen asks of the fiscal printer in the coupon kind.
// The printer layer belongs to the point of sale, which this area may not
// use: the start-up fills these calls with the till's printer.

#include "core/fechamento_cupom.h"
#include "core/item_cupom.h"
#include "invoicing/cupom/cupom_nota.h"

#include <functional>

namespace krav {

struct NumeroCupomNota {
    int numero = 0;          ///< 0: nothing was read
    bool liberada = true;    ///< false: the operation stops (message shown)
};

struct ImpressoraNota {
    /// The number the next coupon takes, read as the invoice screen reads it
    /// (messages shown by the printer layer).
    std::function<NumeroCupomNota()> numeroCupom;
    /// Prints the coupon header where the model needs it before the client
    /// is confirmed; 0 or the model's error code.
    std::function<int()> imprimeCabecalho;

    // --- coupon items
    /// The rate tables read when coupon mode opened.
    std::function<TabelasAliquotasCupom()> aliquotas;
    /// Sends one item to the printer; false when a call was refused (shown).
    std::function<bool(const ItemCupom&)> registraItem;
    /// Cancels the coupon's item at place `numero`; false when refused (shown).
    std::function<bool(int numero)> cancelaItem;

    // --- coupon closing
    /// Closes the coupon after the save (questions and dialogs called back
    /// through `FechamentoCupom`); false when the operator gave it up.
    std::function<bool(const FechamentoCupom&)> fechaCupom;
};

/// The calls in force; empty calls read no number and print nothing.
ImpressoraNota& impressoraNota();

} // namespace krav
