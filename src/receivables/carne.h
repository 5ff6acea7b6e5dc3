#pragma once
// The payment booklet of one invoice: a coupon per receivable, up to four
// side by side on an 80-column text page, the latest due date first. Each
// page is a stub column and two strips: the upper coupons carry an empty
// stub, the lower ones a stub naming the client, the invoice, the purchase
// date and amount, the seller and the number of coupons on the page. Only
// the first ten receivables get a coupon; the purchase amount counts all.
//
// Every coupon segment is 16 characters wide and every stub 15, padded
// where a name, a number or a due text is shorter, so a short name never
// shifts the coupons to its right.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class MotorImpressao;

/// The invoice the booklet is printed for, with its client.
struct NotaCarne {
    int filial = 0;
    QString sistema = QStringLiteral("0");
    int numNota = 0;
    int cliente = 0;
    QDate entrada;   ///< `Dt_Entrada`
    QDate emissao;   ///< `Dt_Emissao`
    int vendedor = 0;  ///< `Cod_Vend1`
    QString nomeCliente;
};

/// One instalment as its coupon shows it.
struct ParcelaCarne {
    QString duplicata;
    Moeda valor;
    QDate vencimento;
    QString tipoVencimento;  ///< `Tipo_Vcto`: "P" on presentation, "A" cash
};

/// The coupons of the booklet at most.
constexpr int MaximoParcelasCarne = 10;

/// The pages of a booklet as text rows (row 1 first, 33 rows each): the
/// composition alone, for the print and its tests.
std::vector<std::vector<QString>> PaginasCarne(const NotaCarne& n, const std::vector<ParcelaCarne>& parcelas);

/// The invoice's receivables in due-date order (its branch, system, client,
/// entry date and number).
std::vector<ParcelaCarne> ParcelasDaNota(Banco& b, const NotaCarne& n);

/// Invoice `numNota` (type 1) of the branch with its client; nothing when it
/// does not exist.
std::optional<NotaCarne> NotaDoCarne(Banco& b, int filial, int numNota, int cliente, const QDate& entrada);

/// Prints the booklet: the print set-up dialog, then every page in text
/// mode; the output is closed. False when the output failed.
bool EmiteCarne(MotorImpressao& m, Banco& b, const NotaCarne& n);

} // namespace krav
