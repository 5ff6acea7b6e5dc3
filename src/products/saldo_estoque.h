#pragma once
// Monthly stock balances. One row of `Sldpr` per branch, month ("YYYYMM"),
// product, size and deposit holds the physical stock at the end of that
// month in the product's two units (`Fisico`, `Fisico2`). A row is never
// incremented: it is rebuilt from the previous month's row and the month's
// items every time, so it is right for the items that exist when it runs.
//
// A month's items are read with one query over the item index "AnoMes"
// (branch, month, product, size, deposit, entry date, parameter), joined
// with the document header, its stock history and the item's complement:
// only that product's items of that month are read, whatever the size of
// the table. Quantities are summed as four-decimal fixed point, each one
// taken to the nearest ten-thousandth (ties to even) before it is added.
//
// Which items count and in which direction:
//   - installation 131: items dated before 31 December 2003 never count;
//   - installation 144: only items of documents whose `ComplNatOp` is "O"
//     or "D";
//   - an item whose complement has `NaoAtualizaSaldos` "S" does not move
//     stock (no complement row: it does);
//   - the document's history parameter gives the direction (historicos.h).
//     An item whose header or history row is missing takes the parameter
//     from its own copy (`Parametro`, written with the item), so an orphan
//     sale still leaves the stock instead of counting as an entry.
//
// Later months follow: when a month is rebuilt, the rows of the months
// after it that exist without a gap are rebuilt in turn, in the same
// transaction, so a balance read for the current month is never left stale
// by a document saved in an earlier one. A month whose previous month has
// no row starts from zero, so the chain stops at the first missing month.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class Table;
class Transacao;

/// One item of a month as the balances and the average cost read it.
struct ItemMovimento {
    int numNota = 0;
    int tipoNota = 0;
    int codClifor = 0;
    int numItem = 0;
    QDate dtEntrada;
    double quantidade = 0;
    double quantidade2 = 0;
    int parametroItem = 0; ///< the item's own copy of its history parameter
    double custoInf = 0;
    double vlrCusto = 0;
    double vlrMedio = 0;
    bool temCabecalho = false;
    QString complNatOp; ///< of the header
    bool temHistorico = false;
    int paramHist = 0;
    QString naoAtualizaSaldos; ///< of the complement; empty without one

    /// The history's parameter, or the item's own copy when the header or
    /// its history row is missing.
    int parametro() const { return temCabecalho && temHistorico ? paramHist : parametroItem; }
    /// "dd/mm/yyyy 123-1/2 4567": the item as the progress window shows it.
    QString legenda() const;
};

/// The items of branch `filial`, month, product, size and deposit, in the
/// index's order (entry date, then parameter). Sizes compare without case.
std::vector<ItemMovimento> itensDoMesEstoque(Banco& b, int filial, const QString& anoMes, int codReduz,
                                             const QString& tamanho, int codDeposi);

/// Whether the item moves stock at all under the installation's rules.
bool itemMovimentaSaldo(const ItemMovimento& item, int fatModNf);

/// "yyyymm", the year to four digits and the month to two, zero-padded
/// (a balance rebuild asks for a few dozen of them per key).
QString textoAnoMes(int ano, int mes);
/// "202401" -> "202312"; "202405" -> "202404".
QString mesAnterior(const QString& anoMes);
/// "202312" -> "202401".
QString mesSeguinte(const QString& anoMes);

struct SaldoMes {
    Moeda fisico;
    Moeda fisico2;
    bool operator==(const SaldoMes&) const = default;
};

/// The month's closing balance: the previous month's plus the items that
/// move stock. `aCadaItem` sees every item read, counted or not.
SaldoMes calculaSaldoMes(SaldoMes anterior, const std::vector<ItemMovimento>& itens, int fatModNf,
                         const std::function<void(const ItemMovimento&)>& aCadaItem = {});

/// A balance row's values as stored (empty reads as 0), when it exists.
struct LinhaSaldo {
    double fisico = 0;
    double fisico2 = 0;
    double medio = 0;
};
std::optional<LinhaSaldo> leLinhaSaldo(Banco& b, int filial, const QString& anoMes, int codReduz, const QString& tamanho,
                                       int codDeposi);
/// `Fisico` and `Fisico2` of one balance row, when it exists.
std::optional<SaldoMes> leSaldoMes(Banco& b, int filial, const QString& anoMes, int codReduz, const QString& tamanho,
                                   int codDeposi);

/// Rebuilds the balance row of the current branch for the month, product,
/// size and deposit (created when missing), then the rows of the following
/// months as described above, all in one transaction. With
/// `atualizaQtdFis` the product's `QTD_FIS` receives the month's `Fisico`
/// (of this size and deposit only). Installations 73, 83, 221 and 304 are
/// told "Produto sem saldo: " and the balance when the month ends below
/// zero. `TSldpr` (the balance table, left on the month's row) and
/// `TEstProma` are the callers' cursors; `TNotai` is not used. The chain
/// asks nothing while it runs (GravaCadeia): a refused lock or a failed
/// post undoes every row it wrote and is reported after the rollback.
void AtualizaSaldoEstoque(const QString& anoMes, int codReduz, const QString& tamanho, int codDeposi, Table& TSldpr,
                          Table& TNotai, Table& TEstProma, bool atualizaQtdFis);

/// The same rebuild as one step of the caller's open transaction `tr` (a
/// document's save): no question and no progress window; a refused lock
/// or a failed post throws, and the caller's transaction decides what is
/// kept. The negative-balance warning is held until the transaction ends.
/// On PostgreSQL the balance key (all months) is locked for the rest of the
/// transaction before the month is read, so two saves of one product
/// rebuild the row one after the other, the second seeing the first's items.
/// Returns the month's balance.
SaldoMes AtualizaSaldoEstoque(Transacao& tr, const QString& anoMes, int codReduz, const QString& tamanho, int codDeposi,
                              Table& TSldpr, Table& TEstProma, bool atualizaQtdFis);

/// One balance row of the current branch: month, product, size, deposit.
struct ChaveSaldo {
    QString anoMes;
    int codReduz = 0;
    QString tamanho;
    int codDeposi = 0;
    bool operator<(const ChaveSaldo& o) const;
    bool operator==(const ChaveSaldo& o) const = default;
};

/// The rebuild of several balance rows (and of the months after each) as
/// one step of the caller's open transaction, in key order, with one read
/// of each key's months, one read of each month's items and one write per
/// row: the month's row always, a later one when it changes. No record
/// lock is taken: every writer of the balances rebuilds them this way
/// inside a transaction, which holds the whole database on SQLite; on
/// PostgreSQL each balance key is locked for the rest of the transaction
/// before its months are read, so two saves of one product rebuild it one
/// after the other, the second seeing the first's items. Asks and warns
/// nothing; a failure throws. A key given more than once is rebuilt once.
/// Returns each distinct key's month balance, in the order of its first
/// appearance in `chaves`.
std::vector<SaldoMes> AtualizaSaldosEstoque(Transacao& tr, const std::vector<ChaveSaldo>& chaves);

/// Takes, for the rest of the caller's open transaction, the locks the
/// rebuild above takes (one per product, size and deposit, whatever the
/// month), all in one statement and in the one order every writer uses. A
/// chain that writes balance rows before it rebuilds them (a transfer's
/// valuation) takes them all here first, so two such chains over the same
/// products never hold one each while waiting for the other's.
void TravaSaldosEstoque(Transacao& tr, const std::vector<ChaveSaldo>& chaves);

/// The same locks without waiting, for a chain that already holds others
/// taken out of that order: false as soon as one is held by another
/// transaction (those taken stay until the transaction ends).
bool TravaSaldosEstoqueSeLivres(Transacao& tr, const std::vector<ChaveSaldo>& chaves);

/// Installations 73, 83, 221 and 304: "Produto sem saldo: " and the
/// balance when a month ends below zero.
void avisaSaldoNegativo(const SaldoMes& saldo);

/// Sum of `Fisico` of the current branch's rows of the month and product
/// whose size is `tamanho` (empty: every size) and whose deposit is
/// `codDeposi` (0: every deposit); 0 without rows. Only reads: a caller that
/// needs a fresh value calls AtualizaSaldoEstoque first.
Moeda SaldoEstoque(Table& TSldpr, const QString& anoMes, int codReduz, const QString& tamanho, int codDeposi);

/// The company parameter that makes document saves leave the balances for
/// later ("NaoAtualizaSaldoDuranteMovimento"), for the current branch.
bool SaldoAdiadoDuranteMovimento();

// ---- the progress window ------------------------------------------------------

/// What the recomputation shows while it reads a month's items.
class AndamentoSaldo {
public:
    virtual ~AndamentoSaldo() = default;
    /// The current item; lets the interface process pending events.
    virtual void mostra(const QString& legenda) = 0;
};
using FabricaAndamentoSaldo = std::function<std::unique_ptr<AndamentoSaldo>()>;
/// Replaces the window's maker (tests, batch tools); an empty maker shows
/// nothing. Returns the previous one. By default: the "Andamento..." window,
/// 300 by 32 and centred, when the program has a graphical interface.
FabricaAndamentoSaldo defineAndamentoSaldo(FabricaAndamentoSaldo fabrica);

} // namespace krav
