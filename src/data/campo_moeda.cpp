/*
 * Converts between Float fields and Moeda through double; a null field gives Moeda().
 */
#include "data/campo_moeda.h"

#include "data/dataset.h"

namespace krav {

Moeda leMoeda(const Field& campo) { return campo.IsNull() ? Moeda() : Moeda::deDouble(campo.AsFloat()); }

void gravaMoeda(Field& campo, Moeda valor) { campo.SetAsFloat(valor.paraDouble()); }

} // namespace krav
