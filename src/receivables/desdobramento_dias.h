#pragma once
// "Desdobramento de duplicatas (Dias)": the amount split into equal
// instalments due after the typed numbers of days, with an optional
// ICMS-transfer receivable, without a window. The rows are rebuilt each
// time a field is left and shown in the grid; "Gravar" checks the total
// and returns them as the plan the save writes.

#include "invoicing/gravacao/desdobramento_nota.h"
#include "receivables/desdobramento_tela.h"

#include <array>
#include <optional>

namespace krav {

struct EntradaDias {
    DocumentoDuplicatas documento;
    QVariantMap cabecalho;  ///< the header, names in capitals
    QVariantMap filial;     ///< the branch row, names in capitals
    Moeda valor;            ///< the amount to split
    bool DuplicataNotaBaixada = false;
    /// Chosen on the term screen: they go to every row and to the header.
    std::optional<int> banco, tipoDocumento, vendedor1, vendedor2;
};

class DuplDiasLogica {
public:
    explicit DuplDiasLogica(Banco& b);

    /// "Prazo" `ed1`..`ed12` and "Tr.Icms" as typed.
    std::array<QString, 12> dias;
    QString transfIcms;

    /// The grid: `Duplicat` rows by field name.
    std::vector<QVariantMap> linhas;
    /// The days as three-digit groups, for the header's `Prazo`.
    QString prazo;

    /// Fills the fields from the header and rebuilds once.
    void mostra(const EntradaDias& e);
    /// A field left: the rows made again. False (grid unchanged, message
    /// shown) on a settled receivable or a field that is not a number.
    bool reconstroi();
    /// "-": the selected row out of the grid.
    void exclui(int linha);
    /// "Gravar": true when the rows add up to the amount; then `plano`.
    bool grava();

    PlanoDesdobramento plano;

private:
    Banco& b_;
    EntradaDias e_;
    Moeda percentual_;
};

} // namespace krav
