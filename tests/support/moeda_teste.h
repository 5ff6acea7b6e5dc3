#pragma once
// Amounts for the fixtures, written as decimals.
#include "core/moeda.h"

namespace krav::teste {

inline Moeda m(double v) { return Moeda::deDouble(v); }

} // namespace krav::teste
