#pragma once
// Names spelled in the code as C strings ("Cod_Reduz"), made a QString once
// per thread: code that asks a cursor for a couple of hundred fields per
// row spent more converting each name every time than finding its field.

#include <QString>

namespace krav {

/// The QString of `nome`, kept for the thread's life. Found by its address
/// first and checked against the text, so a name built on the spot is as
/// good as a literal.
const QString& nomeLiteral(const char* nome);

} // namespace krav
