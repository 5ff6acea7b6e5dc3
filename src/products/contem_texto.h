#pragma once
// "Contains, exactly as typed": the typed text found anywhere in a column
// with its case and accents, on both engines (SQLite's LIKE would fold
// ASCII case). The text is bound, never part of the statement. Searches
// that fold case use buscaTexto (data/busca_texto.h).

#include <QString>

namespace krav {

class Banco;

/// The condition; bind the typed text to `marcador`.
QString condicaoContemExato(const Banco& b, const QString& coluna, const QString& marcador = QStringLiteral("?"));

} // namespace krav
