#pragma once
// Tables of the stock side kept by this area: the monthly balances
// (`Sldpr`), the stock histories (`HISTEST`) and the processing links
// (`BENEF`).
//
// The movement modules declare these tables too, with the fields their
// cursors read, only while nobody else has. This registration runs theirs
// first and then puts the full layouts in their place, so whichever runs
// first, these layouts are the ones in force once it has run. Every routine
// of this area calls it before it touches a table; a table created from the
// shorter layout gains the missing columns when it is next opened.

namespace krav {

/// Declares the tables in the catalogue. Safe to call again.
void registraTabelasEstoque();

} // namespace krav
