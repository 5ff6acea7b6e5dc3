#pragma once
// Reads over the items of one document that the invoice screen needs while
// items are typed: the running totals and what a new item starts from.
// Each is one query on the item key's leading fields, so its cost follows
// the document's items, never the table's.

#include "core/moeda.h"

#include <QString>
#include <QVariant>

namespace krav {

class Banco;
class Table;

struct ChaveNota;

/// The key of the header `notas` stands on.
ChaveNota documentoDoCabecalho(Table& notas);

/// The value of the items (their three ICMS bases, plus the IPI where it is
/// outside the ICMS base, `CalcIcmIpi` not "S") and the sum of their
/// stored quantities.
struct TotaisItens {
    Moeda valor;
    Moeda quantidade;
};
TotaisItens totaisItensNota(Banco& b, const ChaveNota& d);

/// A total as the list tab shows it: "%14.2n".
QString textoTotalNota(Moeda v);

/// What a new item of the document starts from.
struct ResumoItens {
    int linhas = 0;     ///< printed lines the items use
    int ultimoItem = 0; ///< highest `Num_Item`, 0 without items
    int ultimoDeposito = 0;
};
/// One line per item whose ICMS bases are not all 0; with `tresNomes` one
/// more per non-empty second and third product name; with `observacoes`
/// one more per observation line of the item's product.
ResumoItens resumoItensNota(Banco& b, const ChaveNota& d, bool tresNomes, bool observacoes);

/// One item just written to the document, as its summary counts it.
struct ItemDoResumo {
    int numItem = 0;
    int deposito = 0;
    double bases = 0; ///< its three ICMS bases summed (null as 0)
    int filial = 0;
    QVariant codReduz; ///< its product (null: none)
};
/// Counts `item` into `r` as resumoItensNota, read again, would count it:
/// what a pass that writes many items keeps current in place of reading
/// the document's items again for each one. Reads only the product's names
/// and observation lines, and only when those count.
void contaNoResumo(ResumoItens& r, Banco& b, const ItemDoResumo& item, bool tresNomes, bool observacoes);

/// Observation lines of one product of the current branch.
int linhasObservacaoProduto(Banco& b, int filial, int codReduz);

} // namespace krav
