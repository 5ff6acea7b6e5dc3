#pragma once
// The invoice item save's pieces that stand apart from the screen: who
// started it, the dialogs it opens (each plugged in by its own screen and
// doing nothing until then) and the rules it applies to plain values.

#include "core/moeda.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace krav {

class Table;

/// Who pressed the button that runs an item handler: the item panel's own
/// button, the partial-order dialog's `btnPedido`, or another caller.
enum class OrigemItem { Botao, PedidoParcial, Outro };

struct DimensoesItem {
    double largura = 0, altura = 0, comprimento = 0;
    bool operator==(const DimensoesItem&) const = default;
};

/// The dialogs of the item save, in its order. Each works on the movement
/// module's current item (in insert or edit) and writes what it writes
/// itself. The defaults do nothing and let the save go on.
class DialogosItemNota {
public:
    virtual ~DialogosItemNota() = default;
    /// The item's observation lines.
    virtual void observacoesItem();
    /// The import data of the item; `importacao` is the item's import row
    /// in edit or insert, already filled with the header's defaults. A row
    /// the dialog leaves unposted is dropped. By default the import data
    /// dialog (TfoMovFatura_mt_dados_imp_item.h).
    virtual void dadosImportacaoItem(Table& importacao);
    /// The size grid: withdraws the typed item and writes one row per size.
    /// True (OK): the save goes on with the last size row in edit; false
    /// (Cancel): the typed item is gone.
    virtual bool gradeTamanhos();
    /// Coupon mode: the item's tax code on the fiscal printer; false when
    /// there is none.
    virtual bool codigoTributacaoCupom();
    /// Coupon mode: the item registered on the fiscal printer; false when
    /// the printer refused it.
    virtual bool registraItemCupom();
    /// The cubic-metre dialog on the item's width, height and length; false
    /// when cancelled.
    virtual bool metragemCubica() { return true; }
    /// The processing remittance picker on the current item: shown for the
    /// user, or (`baixaDireto`) its settlement run once and closed.
    virtual void escolheBeneficiamento(bool baixaDireto);
    /// Whether the hidden partial-order dialog exists; it is created by the
    /// first item save.
    virtual bool pedidoParcialExiste() { return false; }
    virtual void criaPedidoParcial() {}
};

/// Price kind of an item: "*", "C" from `Lista2` up, then "B", "A", "a",
/// "Q" at exactly `Lista3` .. `Lista6`; a later match wins.
QString tipoPrecoItem(Moeda preco, const QList<Moeda>& lista2a6);

/// The price box entries: "PREÇO UNIT." and each non-zero `Lista3` ..
/// `Lista10` as "%5.2f".
QStringList precosDoItem(const QList<double>& lista3a10);

/// Installation 172: the stored weight of `pecas` pieces of a unit (PRS,
/// GZS, PCS by the size, other units by the piece weight, KG unchanged).
/// Empty when the unit needs a size and `tamanho` gives none.
std::optional<double> quantidadePorPeso(const QString& unidade, const QString& tamanho, double peso, double pecas);

/// Items a document may hold, after the overrides of the installations and
/// of the coupon mode.
int limiteItensNota(int limite, int fatModNf, bool cupom, int natOper, const QString& complNatOp, int tipoNota);

/// Installation 176: the deposit the stock history 51, 52, 53 gives; 0 for
/// any other history.
int depositoDoHistorico(int fatModNf, int estHist);

} // namespace krav
