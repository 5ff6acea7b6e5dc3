#pragma once
// The payment-term split the save opens once it knows the amount of the
// receivables: the usual split, or (parameter
// "NovoDesdobramentoDuplicataFaturamento") the split that keeps
// settlements, filled with the document's old instalments scaled to the
// new amount. The screens belong to the receivables area and are plugged
// in at start-up; the save shows them while it asks its questions and
// writes the plan they return inside its transaction. Without a screen the
// plan is empty, as after a cancelled split.

#include "core/moeda.h"
#include "invoicing/gravacao/baixa_duplicatas.h"
#include "invoicing/gravacao/duplicatas_nota.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class MovFaturaLogica;
class Table;
class Transacao;

/// The order a document is invoiced from (`ModoFaturamento` "PED").
struct PedidoDesdobramento {
    int vencimento = 0;  ///< `Vct_Codigo`
    Moeda comissao;      ///< `Comis1`
    QString numero;      ///< `Num_Pdcp`
};

/// What the split screens receive.
struct EntradaDesdobramento {
    /// The document's receivables: branch, system, the client that owes
    /// them (a CIF transport document's sender), number, entry date.
    DocumentoDuplicatas documento;
    /// The header's fields as the save holds them.
    QVariantMap cabecalho;
    QString modoEdicao;
    Moeda totalMaoDeObra;
    std::optional<PedidoDesdobramento> pedido;
    /// The document was filled from the client's orders by the list's
    /// "Pedido" button.
    bool pedidosCliente = false;
    Moeda valor;
    Moeda retencaoInss;
    Moeda comissaoVendedor1, comissaoVendedor2; ///< percentages
    Moeda transferenciaIcms;
    /// What the removal of the old receivables found.
    bool DuplicatasNotaEncontradas = false;
    bool DuplicataNotaBaixada = false;
    /// Filled for the split that keeps settlements.
    std::optional<TelaBaixaDuplicatas> baixa;
};

/// One audit row of the split (window "FoDesdobDupli" unless named).
struct AuditoriaDesdobramento {
    AuditoriaDesdobramento(QString a, QString t, QString j = QString())
        : acao(std::move(a)), texto(std::move(t)), janela(std::move(j))
    {
    }
    QString acao;
    QString texto;
    QString janela;
};

/// The document's accounting lot: its earlier lines (`Num_Baixa` 1 under
/// the document key) are removed, the day's lot header added when missing
/// and the new lines written.
struct LoteContabilPlano {
    int filial = 0;
    int cliente = 0;
    QString documento;  ///< number*type*yyyymmdd
    int numLote = 0;    ///< the entry date as yyyymmdd
    int tipoLote = 2;
    QDate dtMovim;
    std::vector<QVariantMap> itens;  ///< `Loteictb` rows by field name
};

/// What they return: rows of `Duplicat` and `Baixadpl` by field name, the
/// sellers chosen, header and extension fields, and the audit rows; all
/// written in the save's transaction.
struct PlanoDesdobramento {
    std::vector<QVariantMap> duplicatas;
    std::vector<QVariantMap> baixas;
    QVariant vendedor1, vendedor2;
    QVariantMap cabecalho;  ///< `Notas` fields
    QVariantMap extensao;   ///< `NOTAS3` fields
    std::vector<AuditoriaDesdobramento> auditoria;
    /// Every receivable of this document, with its settlements and key
    /// copies, is deleted before the plan's rows are written.
    std::optional<DocumentoDuplicatas> substitui;
    /// The split was cancelled: the document keeps the receivables it had.
    bool cancelado = false;
    /// Writes the settlements of the plan's receivables inside the save's
    /// transaction, after them (the receivables area's settlement writer);
    /// without it the rows of `baixas` are inserted as they stand.
    std::function<void(Transacao&)> gravaBaixas;
    /// Each receivable gets its due-date key copy.
    bool chavesVencimento = false;
    std::optional<LoteContabilPlano> lote;
};

/// One row by field name into `tabela` (of another company when `prefixo`,
/// from Banco::anexa, is given), its fields checked against the catalogue;
/// with `substitui` the row of its key is deleted first.
void insereLinhaPlano(Banco& b, const QString& tabela, const QVariantMap& linha, bool substitui = false,
                      const QString& prefixo = QString());

/// The split screens; empty until the receivables area plugs them in.
std::function<PlanoDesdobramento(const EntradaDesdobramento&)>& telaDesdobramento();

/// The save's split, while it asks its questions: with an amount to split,
/// the screen is shown and its plan kept for the transaction. Off the main
/// route (`rotaCurta`) the payment-term split is shown, without the
/// retention, commissions and transfer base only the main route computes.
void abreDesdobramento(MovFaturaLogica& l, bool rotaCurta = false);

/// Inside the save's transaction: the plan's rows, and the sellers into
/// the header (the second one except at installation 10).
void gravaDesdobramento(MovFaturaLogica& l, Transacao& tr);

} // namespace krav
