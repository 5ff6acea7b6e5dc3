#pragma once
// The product screens' texts are written in the source as UTF-8 literals.

#include <QString>

namespace krav::produtos {

inline QString S(const char* s) { return QString::fromUtf8(s); }

} // namespace krav::produtos
