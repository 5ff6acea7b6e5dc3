#pragma once
// The members of the invoice layout family and their entries by routine
// name, as the print dispatcher calls them.

#include "invoiceprint/familia_leiaute.h"

#include <functional>
#include <map>

namespace krav {

class Banco;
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

/// Model 56's form, 68 x 136, printed at once.
const ConfigLeiauteNota& configModelo56();
/// Model 137's form, 66 x 136, previewed, with its size grid.
const ConfigLeiauteNota& configModelo137();
/// The labour CFOP model 137 prints beside "MAO DE OBRA".
QString cfopMaoDeObraModelo137(const EntradaImpressaoNota& e);

/// Model 62's form, 96 x 136, previewed.
const ConfigLeiauteNota& configModelo62();
/// Model 65's form, 72 x 132, printed at once.
const ConfigLeiauteNota& configModelo65();
/// Model 65's labour total: the document's value for a labour document
/// (type 2), else the labour items' total.
Moeda totalMaoDeObraModelo65(const EntradaImpressaoNota& e);
/// Model 65's nature line: empty for a document of no value (unless type
/// 4); the labour CFOP and description joined when there is labour.
struct LinhaNaturezaModelo65 {
    QString descricao, cfop;
};
LinhaNaturezaModelo65 linhaNaturezaModelo65(const EntradaImpressaoNota& e);

/// Models 75 (66 x 136) and 82 (96 x 136), previewed: the processing
/// firms' forms with the goods and services sections.
const ConfigLeiauteNota& configModelo75();
const ConfigLeiauteNota& configModelo82();
/// The description models 75 and 82 print: for a return ("D"), a goods
/// item's description with " S/NF" and the client's document number.
QString descricaoImpressaModelos75e82(const EntradaImpressaoNota& e, const ItemImpressao& i);

/// Models 13 (88 x 136) and 43 (68 x 132) full forms and model 83's
/// (72 x 134), previewed.
const ConfigLeiauteNota& configModelo13Unica();
const ConfigLeiauteNota& configModelo43Unica();
const ConfigLeiauteNota& configModelo83();
/// Models 13 and 43: the full form for the selector's first choice, the
/// shared quote for the other.
void ImprimeNotaModelo13e43(const ConfigLeiauteNota& unica, const EntradaImpressaoNota& e, MotorImpressao& m);
/// Model 83's line of a cubic-metre product: sold by the piece (the
/// pieces and one piece's price) when the product is kept in "M3" and the
/// item has pieces; priced per piece, the price per cubic metre from the
/// piece's dimensions. Without pieces or a dimension the plain line.
struct LinhaMetroCubico {
    double quantidade = 0, unitario = 0;
    Moeda total;
};
LinhaMetroCubico linhaMetroCubicoModelo83(const ItemImpressao& i);

/// Model 90's form, 96 x 136, items on rows 26-57 of as many pages as
/// they need, the last one previewed.
const ConfigLeiauteNota& configModelo90();

/// Model 95's full form ("UNICA"), 72 x 136, previewed.
const ConfigLeiauteNota& configModelo95Unica();
/// Model 95's selector: the full form for the first choice; for the
/// other, the "VALE:" voucher for a branch "GUNRIVAS".
void ImprimeNotaModelo95(const EntradaImpressaoNota& e, MotorImpressao& m);
/// Model 95's graphic consumer form (Letter, Courier New): the title with
/// the document, freight, carrier and instalments two a line; a line per
/// item ("LT" priced by the pieces, below one unit as one at the line's
/// value); the total of the lines, the observation and the signature.
struct RelatorioGrafico;
RelatorioGrafico relatorioConsumidorModelo95(const EntradaImpressaoNota& e);
/// The branch's name, in capitals, contains "GUNRIVAS".
bool filialGunrivas(const EntradaImpressaoNota& e);
/// The installation's own lines of model 95's form for the branches
/// "VORTELUNHA": the new address (row 61) and who answers for the
/// packaging (row 63).
struct TextosModelo95 {
    QString enderecoNovo, embalagem;
};
TextosModelo95& textosModelo95();

/// Model 207's form, 88 x 136, items on rows 27-53 of as many pages as
/// they need; a one-page document previewed.
const ConfigLeiauteNota& configModelo207();
/// Model 207's graphic form for type-3 documents (A4, previewed, printed
/// from the preview): the branch, the document and its page, the client
/// and the column heads on every page; a line per item; the products
/// total, the discount, the document's total, up to eight instalments and
/// the observations.
RelatorioGrafico relatorioNotaModelo207Grafico(const EntradaImpressaoNota& e);
void ImprimeNotaModelo207Grafico(const EntradaImpressaoNota& e, MotorImpressao& m);

/// Model 187's sisters: model 198's form (also model 209's), 66 x 136,
/// items on rows 22-39; model 191's, 72 x 136, items on rows 27-45. A
/// one-page document previewed.
const ConfigLeiauteNota& configModelo198();
const ConfigLeiauteNota& configModelo191();
/// Model 194's, 66 x 136, items on rows 20-39 with their size lines, the
/// last page always previewed.
const ConfigLeiauteNota& configModelo194();

/// Model 191's road transport document, one page of 36 x 136 printed at
/// once, from the document's transport row; the instalments listed are
/// those of the freight payer (`sistema` the receivables' system). The
/// second form reads the program's company.
bool ImprimeConhecimentoModelo191(Banco& b, const EntradaImpressaoNota& e, const QString& sistema, MotorImpressao& m);
void ImprimeConhecimentoModelo191(const EntradaImpressaoNota& e, MotorImpressao& m);

/// Model 45's full form ("UNICA"), 88 x 136, items on rows 28-54 of as
/// many pages as they need, the last one previewed; its selector: the
/// full form for the first choice, the quote for the other.
const ConfigLeiauteNota& configModelo45Unica();
void ImprimeNotaModelo45(const EntradaImpressaoNota& e, MotorImpressao& m);
/// Model 99's quote with the batches of the returned goods (the second
/// form reads the program's company).
bool ImprimeNotaModelo99Consumidor(Banco& b, const EntradaImpressaoNota& e, MotorImpressao& m);
void ImprimeNotaModelo99Consumidor(const EntradaImpressaoNota& e, MotorImpressao& m);

/// Models 101 and 102 (also 147 and 180), one page of 66 x 136 each,
/// previewed.
const ConfigLeiauteNota& configModelo101();
const ConfigLeiauteNota& configModelo102();

/// Model 190's form, 88 x 136, products on rows 27-48 of as many pages
/// as they need, the labour lines from row 52; a one-page document
/// previewed.
const ConfigLeiauteNota& configModelo190();

/// Model 7's form, 72 x 136, product lines on rows 25-36 of as many pages
/// as they need, the labour block and the notices; printed at once.
const ConfigLeiauteNota& configModelo7();

/// The selector of installations with two forms: the model dialog
/// (`TfoEscolheNota`) shown only when it was never made in this run, its
/// item index read whether confirmed or not.
int EscolhaFormularioNota();

} // namespace krav
