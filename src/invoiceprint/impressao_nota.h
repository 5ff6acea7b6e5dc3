#pragma once
// The invoice print dispatcher (`ImprimeNotaFiscal`): the one entry point
// that prints the current fiscal document. It reads the document once
// (entrada_impressao.h), hands consult mode to the consult listing, hands
// the document to the NF-e manager when the company generates electronic
// invoices automatically, and otherwise calls the layout routine that the
// branch's layout number (`ModeloNF`) selects in one table; then it offers
// the receivable prints of the listed layouts.
//
// What it needs of the invoice screen comes through `fonteImpressaoNota()`,
// filled at start-up, so the save, the processing-service invoice and the
// point of sale print without a window.

#include "invoicing/cupom/ofertas_receber.h"
#include "invoiceprint/entrada_impressao.h"

#include <QString>
#include <functional>
#include <vector>

namespace krav {

class MotorImpressao;

/// How a case picks between two routines.
enum class DivisaoCaso {
    Nenhuma,
    NomeFilial, ///< the branch name contains `texto` (case-sensitive): `rotina`, else `alternativa`
    Variante,   ///< the document variant is `texto`: `rotina`, else `alternativa`
    TipoNota3,  ///< `Tipo_Nota` 3: `rotina`, else `alternativa`
};

struct CasoLeiauteNota {
    std::vector<int> modelos;
    QString rotina;
    DivisaoCaso divisao = DivisaoCaso::Nenhuma;
    QString texto;
    QString alternativa;
};

/// The layout table, one row per routine choice.
const std::vector<CasoLeiauteNota>& tabelaLeiautesNota();
/// Layout numbers that print nothing on purpose but get their offers.
bool modeloSoOfertas(int modeloNf);
/// The routine the table gives a document; empty for a number without a
/// case (and for the graphic forms no routine prints).
QString rotinaDoModelo(int modeloNf, const QString& nomeFilial, const QString& variante, int tipoNota);
/// The receivable prints after a layout, in order: pre-fill, the note
/// screen shown, the print chooser, the slip on "BANRISUL".
const std::vector<LinhaOfertasReceber>& tabelaOfertasImpressao();
/// Installations that keep the printer chosen at the previous print.
bool mantemImpressora(int fatModNf, int modeloNf);

struct FonteImpressaoNota {
    /// The invoice screen's action mode (`ModoEdicaoNota`); "C" consult.
    std::function<QString()> modoEdicaoNota;
    /// "Gerar Nota Fiscal Eletrônica" on the current document.
    std::function<void()> geraNotaFiscalEletronica;
};
FonteImpressaoNota& fonteImpressaoNota();

/// Prints document `k` on engine `m` with the working context's layout.
void ImprimeNotaFiscal(const ChaveImpressaoNota& k, MotorImpressao& m);
/// Prints the current header of the sale-documents module on the program's engine.
void ImprimeNotaFiscal();

/// Fills the save's print hook and the layout routines.
void registraImpressaoNota();

inline constexpr char16_t SemLeiauteNota[] = u"Não há layout de impressão para o modelo de nota fiscal ";

} // namespace krav
