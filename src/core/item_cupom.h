#pragma once
// One item of a coupon on the fiscal printer, as the invoice screen hands it
// to the point of sale's printer layer (which the invoice area may not use):
// the values each model formats into its item call.

#include "core/moeda.h"

#include <QString>

namespace krav {

struct ItemCupom {
    int numItem = 0;
    int codReduz = 0;
    QString descricao;   ///< `Descr_Prod`
    QString unidade;     ///< the product's `UNID_PAD`
    Moeda quantidade;    ///< in entry units
    Moeda precoUnit;
    Moeda vlrDescit;
    QString descitPv;    ///< "V" value, "P" percentage (EPSON's discount kind)
    QString tipoDescIt;  ///< the branch's `TipoDescIt`
    /// The item's total as its three ICMS bases (SCHALTER2's amount).
    Moeda totalItem;
    QString cgcCliente;
    QString codigoTributario;  ///< as the tax-code derivation gave it
    int slot = -1;             ///< SCHALTER models: the slot
    /// The document's first item on the printer: the coupon opens with it.
    bool abreCupom = false;
};

} // namespace krav
