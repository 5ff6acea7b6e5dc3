#pragma once
// Where each store of an installation keeps its data. Stores that read or
// receive another store's rows (balances of every store, transfers moved
// into a store, products copied out) find that store's company directory
// here and open it through the data layer, never by a path in SQL.
//
// A store's directory is a setting: `<installation>/Lojas.ini`, section
// [Diretorios], key the store number ("0" the head office). Without it the
// installation's usual layout is assumed:
//   - installation 123: "Tirvel\Wumol0" and the one-digit number (0 to 2);
//   - installation 167: "TIRVEL\SIPELU\LOJA" and the two-digit number;
//   - every other one: "Tirvel\Loja" and the two-digit number, or
//     "Tirvel\Matriz" for the head office.
// A row of the company list names its directory itself.

#include <QString>
#include <memory>

namespace krav {

class Banco;
struct EntradaEmpresa;

/// The data directory of store `loja` (0: the head office).
QString DiretorioDaLoja(int loja, int fatModNf);
/// The data directory a company-list row names.
QString DiretorioDaEmpresa(const EntradaEmpresa& empresa);
/// Opens store `loja`'s database on this run's engine.
std::unique_ptr<Banco> abreBancoDaLoja(int loja, int fatModNf);

} // namespace krav
