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

/// Opens a registered screen modally with the values of its boxes
/// (`objectName` to value: texts, list indexes, checks); false when no
/// screen is registered under `classe`. `depois` reads the screen before it
/// is freed.
bool AbreTelaRegistrada(const QString& classe, const QVariantMap& valores,
                        const std::function<void(QObject&)>& depois = {});

/// The receivable screens that follow a coupon-mode save.
void TelasDuplicatasCupom(int fatModNf, int modeloNf, int codClifor, int numNota, const QDate& dtEntrada,
                          Moeda vlrNota);

/// Fills the save's coupon-closing step.
void registraFechamentoCupomNota();

} // namespace krav
