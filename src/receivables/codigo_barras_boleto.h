#pragma once
// The machine-readable parts of a bank slip of the four banks printed on
// plain paper: the bank-slip number ("nosso número") with the bank's check
// digit, the 44-digit barcode, the typeable line and the bars of the
// interleaved 2 of 5 symbol. Plain functions over plain values; the only
// one that touches the database is ProximoNossoNumero.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <vector>

namespace krav {

class Banco;

/// The bank row's slip fields (`Banco`).
struct ContaBoleto {
    QString convenio;       ///< `BoletoConvenio`
    QString agencia;        ///< `BoletoAgencia`
    QString conta;          ///< `BoletoConta`
    QString carteira;       ///< `BoletoCarteira`
    QString codigoCedente;  ///< `BoletoCodigoCedente`
    QString especie;        ///< `BoletoEspecie`
    QString agenciaConta;   ///< `Agencia` of the account
    QString numeroConta;    ///< `Bco_Conta`
};

/// Check digits. Characters are read as single digits from the right;
/// each rule returns one character, or an empty text when the weighted sum
/// is zero or a character is not a digit.
/// Weights 2, 1, 2, 1...; "." and " " are skipped without moving the weight.
QString Modulo10(const QString& texto);
/// Weights 9, 8, ..., 2 from the right; remainder 10 is "X".
QString Modulo11Pesos9a2(const QString& texto);
/// Weights 2..7; remainder 1 is "P", 0 is "0", else 11 - remainder.
QString Modulo11Base7(const QString& texto);
/// Weights 2..7 over a text that ends with its Modulo10 digit; remainder 0
/// is "0", else 11 - remainder, except remainder 1: that last digit is
/// raised by one (9 wraps to 0) in `texto` and the rule taken again.
QString Modulo11Banrisul(QString& texto);
/// `texto` followed by its two check digits (Modulo10, then
/// Modulo11Banrisul, the first possibly raised).
QString ComDigitosBanrisul(const QString& texto);

/// Whole days from 1997-10-07, at least four digits; after 2025-02-21
/// (9999) the count starts again at 1000.
QString FatorVencimento(const QDate& vencimento);
/// The 43-digit body with its general check digit as the fifth character
/// (weights 2..9; 11 - remainder, 1 when that is 10 or 11).
QString DigitoCodigoBarras(const QString& corpo);

/// The bank-slip number of sequence `n` for bank "001", "041", "237" or
/// "341"; empty for another bank, an agreement of bank 001 that is neither
/// 6 nor 7 characters long, or a field that is not made of digits.
QString ComporNossoNumero(const QString& banco, const ContaBoleto& conta, qint64 n);

/// The barcode and, when refused, why.
struct CodigoBarras {
    QString codigo;  ///< 44 digits; empty when refused
    QString erro;    ///< the message for the user
};
/// Builds the barcode from the due date, the amount (cut to cents), the
/// bank row and the bank-slip number. A body that is not 43 digits is
/// refused with "Código de barras inválido: " and the body.
CodigoBarras MontaCodigoBarras(const QString& banco, const ContaBoleto& conta, const QDate& vencimento, Moeda valor,
                               const QString& nossoNumero);
/// The typeable line of a barcode (fields joined by one space for bank
/// 001, by two for the others).
QString MontaLinhaDigitavel(const QString& banco, const QString& codigo);

/// One bar of a symbol: its left edge and width, in modules (narrow
/// elements) from the symbol's first bar.
struct BarraSimbolo {
    double x = 0, largura = 0;
};
/// The bars of the interleaved 2 of 5 symbol of an even count of digits, as
/// the barcode library draws it (no check digit of its own: the digits
/// carry ours). Empty for no digits, an odd count or a character that is
/// not a digit.
std::vector<BarraSimbolo> BarrasSimbolo25(const QString& digitos);
/// The same symbol as the widths of its elements, from the start pattern to
/// the stop pattern: one character per element, alternately bar and space,
/// '1' narrow and '3' wide.
QString BarrasIntercalado25(const QString& digitos);

/// The bank code with its check digit: "001-9", "237-2", "041-8", "341-7".
QString CodigoBancoComDigito(const QString& banco);

/// Takes the next sequence number of the bank row (`Filial`, `Cod_Banco`),
/// posts it at once and returns the complete bank-slip number; `conta`
/// receives the row's slip fields and `sequencia` the number taken. Empty
/// when the row is missing, the user gave up its lock or the bank or
/// agreement is not covered (that sequence number is given back at once).
QString ProximoNossoNumero(Banco& b, int filial, qint64 codBanco, const QString& banco, ContaBoleto& conta,
                           qint64* sequencia = nullptr);
/// Gives a slip's number back when the bank row's counter still stands on
/// it (no later slip took one): the row is left as it is when another
/// station holds it or moved it on. True when given back.
bool DevolveNossoNumero(Banco& b, int filial, qint64 codBanco, qint64 sequencia);

} // namespace krav
