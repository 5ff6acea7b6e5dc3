#pragma once
// Average cost: the stock valued by moving average cost, month by month.
// For every balance row of a month it replays the month's items in the
// order of the items' "AnoMes" index from the previous month's quantity and
// value, writes into each item the cost at which it entered or left the
// stock (`Vlr_Custo`) and the unit average after it (`Vlr_Medio`), writes
// the month's closing value (`Medio`) into the row and keeps the product's
// unit average (`CustoMedio`) from deposit 1.
//
// The balance row's `Fisico` and `Fisico2` follow the one rule of the
// monthly balances (saldo_estoque.h): whichever of the two routines ran
// last, the stored quantities are the same. The valuation walks the same
// items with the same direction rule, so an item that does not move stock
// (`NaoAtualizaSaldos` "S", parameter 50) neither adds nor takes value, and
// every parameter below 50 is an entry.

#include "core/moeda.h"

#include <QString>
#include <functional>

namespace krav {

class Table;
class Transacao;

/// Running values of one balance row while its items are replayed.
struct ValoresCusto {
    double q = 0;  ///< quantity, main unit
    double q2 = 0; ///< quantity, second unit
    double v = 0;  ///< stock value
};

/// One item's effect on the running values and on its own `Vlr_Custo` and
/// `Vlr_Medio` (in: the stored values; out: the new ones). `ultimoCust`
/// and `custoMedio` are the product's, used by a history-2 entry into a
/// stock without value.
void valorizaItem(ValoresCusto& run, int paramHist, double quantidade, double quantidade2, double custoInf,
                  double ultimoCust, double custoMedio, double& vlrCusto, double& vlrMedio);

/// Revalues the month `periodo` ("MMYYYY") of the current branch for the
/// products `primeiro` to `ultimo`. Installation 121 refuses periods up to
/// December 2004 ("Periodo indisponível"), 74 and 131 ignore periods up to
/// December 2003, 101 leaves items before 19 March 2002 unvalued. An item
/// without its document header is reported ("Nota nao cadastrada:...") and
/// not valued. The whole period is written in one transaction that takes
/// every lock first: the balance locks of its rows (TravaSaldosEstoque),
/// then in one statement the record locks of every row it rewrites (other
/// documents' items, the balance rows, the product). A record another
/// station holds undoes the transaction before anything is written and
/// asks "Existe outro usuário alterando este registro" (OK runs it again).
/// The tables passed are the callers' cursors: the balance table and the
/// product table are positioned and posted; the items are walked and
/// written with cursors of the routine's own, so the callers' item, header
/// and history cursors keep their order and links.
void RecalculaCustoMedio(const QString& periodo, int primeiro, int ultimo, Table& TNotas, Table& TNotai, Table& TEstProma,
                         Table& TSldpr, Table& THistEst);

/// The same valuation as one step of the caller's open transaction `tr` (a
/// transfer's chain): the same locks, taken before its writes; a record
/// held elsewhere throws ErroRegistroBloqueado with nothing of the step
/// written, and the caller's transaction decides. Its messages are held
/// until the transaction ends. The record locks are given back when the
/// step ends, so the caller's cursors may edit the same rows after it.
void RecalculaCustoMedio(Transacao& tr, const QString& periodo, int primeiro, int ultimo, Table& TNotai, Table& TEstProma,
                         Table& TSldpr);

/// Points of the valuation where tests act ("chaves", after each reading
/// of the period's balance keys); nothing by default.
std::function<void(const char*)>& marcoCustoMedio();

/// Margin of the price over the cost in percent, to four decimals; 0 when
/// either is 0.
Moeda MargemSobreCusto(Moeda custo, Moeda preco);

} // namespace krav
