#pragma once
// Whether a cursor holds a record being edited or inserted, the test the
// order screens make before they post or cancel.

#include "data/dataset.h"

namespace krav::pedidos {

inline bool emEdicao(const DataSet& ds) { return ds.emEdicao(); }

} // namespace krav::pedidos
