#pragma once
// Rows the item save's dialogs add to an item not yet stored: the size rows
// before the last one, the observation lines and the import row. They wait
// here, and reach
// the company's tables only in the item's own write transaction; a cancelled
// item takes them away with it. So a document never keeps a row of an item
// it does not have, even when the station stops half way.

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class Table;

/// One size row waiting for the item's transaction: the item's fields and
/// those of its extension row (without the key; empty: none).
struct LinhaGradePendente {
    QVariantMap item;
    QVariantMap extensao;
    int naImpressora = 0; ///< coupon mode: its place on the coupon; 0 not sent
};

class PendentesItem {
public:
    /// The size rows before the last, in item order; quantities in selling
    /// units, as typed.
    std::vector<LinhaGradePendente> grade;
    /// The grid already spread the open item: the panel holds its last row.
    bool gradeDistribuida = false;
    /// Observation lines wait in the station's work table
    /// (`tabelaObservacoesPendentes()`).
    bool observacoes = false;
    /// The import data typed for it (`Nfe_notai_imp`): its key fields, as
    /// that table names them, and the values typed.
    std::optional<QVariantMap> importacao;

    bool vazio() const { return grade.empty() && !observacoes && !importacao; }
    /// Forgets them all (the item was cancelled, or they were written).
    void limpa(Banco* b = nullptr);
    /// Writes them inside the caller's transaction, right after the post
    /// of `item` (the stored item, on its connection): each size row (its
    /// quantity times `conversao`, as the item's own) with its extension
    /// row, the observation lines, and the import row when it was typed
    /// for this very item (same key and product).
    void grava(Table& item, double conversao);
};

/// The open item's rows of the invoice screen.
PendentesItem& pendentesItem();

/// The work table that holds the observation lines of an item not yet
/// stored (the layout of `ObsNotai`).
QString tabelaObservacoesPendentes();

/// The fields of `t`'s current row (calculated ones left out), skipping
/// `sem`.
QVariantMap valoresDaLinha(Table& t, const QStringList& sem = {});

} // namespace krav
