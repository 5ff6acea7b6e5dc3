#pragma once
// A table name as the catalogue and a connection's known tables key it.

#include <QString>

namespace krav {

/// The name in lower case. Cursors are opened on the same few tables over
/// and over: the last names asked are kept with their keys, so asking again
/// costs a comparison, not a new string.
QString chaveTabela(const QString& nome);

} // namespace krav
