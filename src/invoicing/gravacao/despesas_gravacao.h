#pragma once
// The save's expense and item-tax step (`DespesasEImpostos`): while the
// save prepares, the expenses are spread over the items, each item's
// contributions, service tax, Simples credit, substitution and IRRF are
// recomputed on values and the header totals closed; the NSU's row is
// locked and a transfer's deposit asked. Inside the save's transaction the
// items' shares and taxes, the header's weights, volumes and NSU, a
// transfer's counterpart and a processing origin are written.

#include "core/moeda.h"
#include "invoicing/gravacao/despesas_nota.h"
#include "invoicing/impostos/impostos_dados.h"
#include "products/TfoEscolheDeposito.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class MovFaturaLogica;
class Transacao;
struct ChaveDocumento;
class ReservaNsu;
struct ItemNotaGravacao;

/// One item's writes: its row (`Vlr_Pis`, `Vlr_irrf`...) and its extension
/// row (expense shares, bases, codes).
struct ItemDespesaPreparado {
    int numItem = 0;
    EscritaImposto escrita;
};

struct PreparoDespesas {
    std::vector<ItemDespesaPreparado> itens;
    /// Header fields set before the totals (weights, volumes, time).
    QVariantMap cabecalho;
    /// The NSU's row, locked while preparing, raised in the transaction.
    std::shared_ptr<ReservaNsu> nsu;
    /// A transfer's deposit (stock history parameter 19 or 69).
    std::optional<EscolhaDeposito> transferencia;
    int parametroTransferencia = 0;
    bool beneficiamento = false; ///< header `ComplNatOp` "O"
    /// For the receivables: the goods' IRRF (or the header's) and the INSS
    /// retention.
    Moeda totalIrrf, retencaoInss;
    /// The freight, insurance and other expenses the items did not take
    /// (all of them when the document has no item).
    Moeda restoFrete, restoSeguro, restoOutras;
};

/// The header percentages an item pass takes instead of the items' own.
struct PercentuaisCabecalhoItens {
    Moeda pCredSN, percPis, percCofins;
};

/// An item pass: the expenses spread over `itens` and each item's taxes,
/// on values. `totais` holds what the items add up (contributions and
/// their bases, Simples credit, service tax, substitution).
struct PassagemItens {
    RateioDespesas rateio;
    TotaisNota totais;
    std::vector<ItemDespesaPreparado> escritas;
};
/// The pass over `itens` (of the screen's current document) with the
/// expenses `frete`, `seguro` and `outras`; `cabecalho`, when given,
/// replaces each item's Simples credit, PIS and COFINS percentages and is
/// written on its extension row.
PassagemItens passagemItensNota(MovFaturaLogica& l, std::vector<ItemNotaGravacao>& itens, Moeda frete, Moeda seguro,
                                Moeda outras, const std::optional<PercentuaisCabecalhoItens>& cabecalho);
/// Writes the items' rows and extension rows of `escritas` (the extension
/// row is created when missing).
void gravaEscritasItens(MovFaturaLogica& l, const std::vector<ItemDespesaPreparado>& escritas);

/// The record locks of a transfer's counterpart items, for the save to
/// take with its own before anything is written: the counterpart's
/// earlier items (its chain deletes them) and one per item of the document
/// (it writes them), as the counterpart's chain locks them. None unless
/// the document's stock history is a transfer's (19 or 69).
QList<std::pair<QString, QString>> travasContrapartida(Banco& b, const ChaveDocumento& documento,
                                                       const std::vector<ItemNotaGravacao>& itens, int paramHist);

bool preparaDespesasEImpostos(MovFaturaLogica& l);
void gravaDespesasEImpostos(MovFaturaLogica& l, Transacao& tr);
/// After the commit: the remittance registry over the document when its
/// stock history's `Tipo_Edi` is "01" or "03".
void depoisDespesasEImpostos(MovFaturaLogica& l);

} // namespace krav
