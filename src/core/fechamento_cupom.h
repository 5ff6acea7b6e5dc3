#pragma once
// What the invoice save hands to the point of sale's printer layer to close
// the coupon whose items were registered while the document was typed: the
// amounts, the recipient, the seller, the instalments and the items of the
// mirror report. The questions and dialogs of the closing stay with the
// invoice screen: the printer layer calls them back at their place in each
// model's sequence.

#include "core/moeda.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace krav {

/// The recipient lines of the closing (the side dialog's nine boxes).
struct DestinatarioCupom {
    QString nome, cgc, inscEst, endereco, numero, cep, bairro, cidade, estado;
};

/// One line of the mirror report.
struct ItemEspelhoCupom {
    int numItem = 0;
    int codReduz = 0;
    QString descricao, unidade, aliqIcms;
    Moeda quantidade, precoUnit;
    Moeda bases;  ///< the item's three ICMS bases together
};

struct FechamentoCupom {
    int numNota = 0;
    int codClifor = 0;
    int fatModNf = 0;
    QString filCidade;          ///< the branch's city, for the delivery receipt
    Moeda valorNota;            ///< the document's computed value (SCHALTER2's payment)
    Moeda vlrNota;              ///< the header's `Vlr_Nota`
    Moeda baseIcmsTributada, valorIcms;
    QString codVend1;           ///< empty: no seller
    QString nomeVendedor;
    QString textoParcelas;      ///< the instalment text
    DestinatarioCupom destinatario;
    /// Installation 96's lines: the carrier dialog's plate and the volumes.
    QString placaTransportadora, qtVolume, especVolu, marca, pesoBrut, pesoLiqui;
    std::vector<ItemEspelhoCupom> itens;
    QString dataHoje;           ///< "dd/MM/yyyy" of the mirror report

    // --- called back at their place in the sequence
    /// The recipient as the lines print it (the walk-in client types it in
    /// the side dialog first).
    std::function<DestinatarioCupom()> confirmaDestinatario;
    /// "Placa: ...  Km: ..." from the plate and mileage dialog.
    std::function<QString()> linhaPlacaKilo;
    /// The payment form chosen in the raw-command model's closing dialog.
    std::function<QString(Moeda total)> formaPagamento;
};

} // namespace krav
