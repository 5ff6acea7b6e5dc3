#pragma once
// The members of the invoice layout family and their entries by routine
// name, as the print dispatcher calls them.

#include "invoiceprint/familia_leiaute.h"

#include <functional>
#include <map>

namespace krav {

class MotorImpressao;

/// A layout routine: prints the document on the engine.
using RotinaImpressaoNota = std::function<void(const EntradaImpressaoNota&, MotorImpressao&)>;

/// The layout routines by name ("ImprimeNotaModelo187"); a routine not
/// built yet has no entry. Filled by registraLeiautesNota(); tests replace
/// entries with recorders.
std::map<QString, RotinaImpressaoNota>& rotinasImpressaoNota();
void registraLeiautesNota();

/// Model 187's form (`ImprimeNotaModelo187Formulario`), 66 x 136 with its
/// page header routine.
const ConfigLeiauteNota& configModelo187();

/// Model 71's form, 88 x 132, one page printed at once.
const ConfigLeiauteNota& configModelo71();

/// Model 86's full form (88 x 136, previewed) and consumer form (68 x 85).
const ConfigLeiauteNota& configModelo86Unica();
const ConfigLeiauteNota& configModelo86Consumidor();
/// Model 86's entry: the full form for a branch named "ZQ..." (any case),
/// else the selector's choice.
void ImprimeNotaModelo86(const EntradaImpressaoNota& e, MotorImpressao& m);

/// The selector of installations with two forms: the model dialog
/// (`TfoEscolheNota`) shown only when it was never made in this run, its
/// item index read whether confirmed or not.
int EscolhaFormularioNota();

} // namespace krav
