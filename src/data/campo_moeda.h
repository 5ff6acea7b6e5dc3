#pragma once
// Money kept in Float fields is read and written through here, so every
// amount enters and leaves the fixed-point type the same way: the decimal
// the double stands for, to four places, ties to even.

#include "core/moeda.h"

namespace krav {

class Field;

/// The field's value as money; an empty field reads as zero.
Moeda leMoeda(const Field& campo);
/// Stores the amount in the field.
void gravaMoeda(Field& campo, Moeda valor);

} // namespace krav
