#pragma once
// The payment-term split as arithmetic on values: the amount of a saved
// document turned into the instalments of a payment term, with the down
// payment, the ICMS-transfer instalment, the IPI and freight in the first
// instalment, and the receivable rows that result. The screen's logic
// (`desdobramento_tela.h`) gathers the values and hands the save the rows.

#include "core/moeda.h"
#include "invoicing/gravacao/duplicatas_nota.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <vector>

namespace krav {

/// A payment term (`Vencto`): per position its days after the entry date
/// (0 and 666 cash, 999 on presentation) and its percentage; the term's
/// discount and surcharge percentages.
struct Vencimento {
    int codigo = 0;
    QString descricao;
    std::array<int, 12> dias{};
    std::array<Moeda, 12> percentual{};
    Moeda desconto;   ///< `VCT_PDESC`
    Moeda acrescimo;  ///< `VCT_PACRES`
};

/// The description a term without one is shown with: its days joined by
/// "/", "00" first when the first position is below 1 day.
QString descricaoVencimento(const Vencimento& v);

/// The receivable number: the document number in seven digits, the
/// separator and the suffix.
QString numeroDuplicata(int numNota, const QString& sufixo);

/// Everything the split computes from.
struct DadosDesdobramento {
    int fatModNf = 0;
    Moeda valor;              ///< the amount to split
    Moeda retencaoInss;
    Moeda comissao2;          ///< percentage
    Moeda baseTransferencia;  ///< the items' ICMS-transfer base
    DocumentoDuplicatas documento;
    Vencimento vencimento;
    // the header
    Moeda vlrIcms, vlrIpi, freteNo, vlrNota;
    Moeda transfIcms;         ///< percentage
    Moeda vlrEntrada;
    QDate dtEntrada;
    Moeda comissao1;          ///< percentage
    Moeda descVenc;
    int diasDesc = 0;
    // the branch, the client, the company
    QString tipoDupl;
    bool ratearIpi = false;
    Moeda transfCliente;      ///< the client's `Transf_ICMS`
    // values every row takes
    int tdocCod = 0, codHisto = 0, codCCusto = 0, reduzido = 0;
    QVariant banco, vendedor1, vendedor2;  ///< null when not chosen
    QString observacao;
    QString pedido;           ///< the order's number, when invoiced from one
    Moeda totalMaoDeObra;
};

struct ResultadoDesdobramento {
    Moeda valor;             ///< after discount and surcharge
    Moeda desconto, acrescimo, transferencia;
    /// `Duplicat` rows by field name: transfer, down payment, instalments.
    std::vector<QVariantMap> linhas;
    /// The header's commission after the average-term adjustment, kept
    /// unrounded (the average of the days is not cut to any decimals).
    double comissao1 = 0;
    /// Accounting totals, the labour taken out.
    Moeda aVista, aPrazo;
    /// A number two rows share (the branch's letters ran out); the rows
    /// cannot be written.
    QString repetida;
};

ResultadoDesdobramento calculaDesdobramento(const DadosDesdobramento& d);

/// The labour out of the accounting totals: out of cash first, as far as
/// it goes, the rest out of term; neither below 0.
void tiraMaoDeObra(Moeda& aVista, Moeda& aPrazo, Moeda maoDeObra);

/// The transfer instalment's due date: the last day of the month before
/// the one in which the entry date plus 31 days falls.
QDate vencimentoTransferencia(const QDate& entrada);

} // namespace krav
