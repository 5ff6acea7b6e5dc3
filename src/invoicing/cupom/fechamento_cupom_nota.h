#pragma once
// The coupon's closing after the invoice save, and the instalment texts the
// closing and the remote coupon's header print.
//
// After a coupon-mode save commits, a new coupon is closed on the station's
// printer (through `impressoraNota()`), with its questions and dialogs;
// then, for alterations too, installation 19 and invoice model 47 open
// their receivable print screens, found in the form registry.

#include "core/fechamento_cupom.h"
#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <vector>

namespace krav {

class Banco;
class MovFaturaLogica;

/// One receivable of the document, as the instalment texts read it.
struct ParcelaCupom {
    QDate vencimento;
    QString tipoVcto;  ///< "P" on presentation, "A" cash
    Moeda valor;
};

/// The document's receivables in due order: branch, system, client, number
/// and entry date (one query).
std::vector<ParcelaCupom> ParcelasCupom(Banco& b, int filial, const QString& sistema, int cliente, int numNota,
                                        const QDate& entrada);

/// The closing text: "DD/MM/YY" ("APRESENT", "A VISTA"), two blanks, the
/// value with two decimals, three blanks, per receivable.
QString TextoParcelasNota(const std::vector<ParcelaCupom>& parcelas);
/// The remote coupon's line: "dd/mm/yyyy", two blanks, the value with
/// thousands separators in at least seven places, two blanks.
QString MontaLinhaVencimentos(const std::vector<ParcelaCupom>& parcelas);

/// The header's and the client's values of the closing (no callbacks).
struct DocumentoCupom {
    int filial = 0, numNota = 0, tipoNota = 0, codClifor = 0, codVend1 = 0;
    QDate dtEntrada;
    QString sistemaDuplicata;
};
FechamentoCupom LeFechamentoCupom(Banco& b, const DocumentoCupom& d);
/// The key and seller of the header the save just posted.
DocumentoCupom DocumentoCupomAtual(MovFaturaLogica& l);

/// Creates a registered screen with the values of its boxes (as
/// AbreTelaRegistrada), not shown; null when no screen is registered under
/// `classe`. The caller owns it.
QObject* CriaTelaRegistrada(const QString& classe, const QVariantMap& valores);
/// Opens a registered screen modally with the values of its boxes
/// (`objectName` to value: texts, list indexes, checks); false when no
/// screen is registered under `classe`. `depois` reads the screen before it
/// is freed.
bool AbreTelaRegistrada(const QString& classe, const QVariantMap& valores,
                        const std::function<void(QObject&)>& depois = {});

/// The presets of the receivable-note screen (`boleto` false) or of the
/// bank-slip screen (with due dates up to a year after the entry) for one
/// invoice's receivables: issue dates, client, receivable numbers, document
/// range 0 to `docFinal`, every bank.
QVariantMap presetsTelaReceber(bool boleto, int codClifor, int numNota, const QDate& dtEntrada, const QString& docFinal);

/// What the note and slip screens open with after the print chooser (empty:
/// their own defaults).
struct PresetsTelasReceber {
    QVariantMap escolha; ///< the chooser's ("Cod_Clifor", "Vlr_Nota": the receipt's proposal)
    QVariantMap duplicata, boleto;
};
/// The print chooser `TfoEscolheDupBole` and the screen it picks, modally:
/// "Imprime Boleto" the slip screen on bank item 5, "Imprime Duplicata" the
/// note screen, otherwise the receipt, which for installation 47 refers to
/// the document.
void EscolheImpressaoReceber(int fatModNf, int numNota, const QDate& dtEntrada, const PresetsTelasReceber& presets);

/// The receivable screens that follow a coupon-mode save.
void TelasDuplicatasCupom(int fatModNf, int modeloNf, int codClifor, int numNota, const QDate& dtEntrada,
                          Moeda vlrNota);

/// Fills the save's coupon-closing step.
void registraFechamentoCupomNota();

} // namespace krav
