#pragma once
// A Query that only moves forward, for walks by First, Next and Eof (the
// text listings): its result is read from the engine page by page (SQLite:
// the statement stepped; PostgreSQL: a cursor of the server's) and no row
// passed is kept. Prior, Last, MoveBy back and a First once past the first
// page are refused with an error instead of handing out wrong rows.

namespace krav {

class Query;

/// Turns the mode on or off; kept when the text changes. May be turned on
/// while open (PostgreSQL then hands out the result it already read whole);
/// turned off only while the first page is still held, else refused.
void defineSoAvanca(Query& q, bool s);
bool soAvanca(const Query& q);

} // namespace krav
