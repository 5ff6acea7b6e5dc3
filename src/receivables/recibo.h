#pragma once
// The generic receipt "*** R E C I B O ***": 80 columns on the text page
// engine. A receivable receipt ("0") has the branch declare it received the
// amount from a client; a payable one ("1") has the supplier declare it
// received it from the branch. In graphic mode two receivable copies share
// a page (rows 1 and 34).
//
// Callers that open the screen for an invoice fill the presets first; they
// keep their values for the whole run.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <optional>

namespace krav {

class Banco;
class MotorImpressao;

struct PresetsRecibo {
    int ReciboClientePadrao = 0;  ///< 0: none
    Moeda ReciboValorPadrao;
};
PresetsRecibo& presetsRecibo();

/// Name, address and registrations of the branch or of the client.
struct PessoaRecibo {
    int codigo = 0;
    QString nome, endereco, numero, cidade, estado, cgc, inscEst, fone;
};

struct ReciboGenerico {
    QString sistema = QStringLiteral("0");  ///< "0" receivable, "1" payable
    PessoaRecibo filial;
    PessoaRecibo clifor;
    Moeda valor;
    QString cheque, banco, agencia;
    QString referencia1, referencia2;
    int vias = 2;
    QDate data;  ///< invalid: the blank date form
};

/// The date line's text after the city: " 05 DE MARÇO DE 2026", or the blank form.
QString dataRecibo(const QString& cidade, const QDate& data);

/// Writes one copy's rows from base row `base` (receivables) or the payable
/// rows (base ignored).
void EscreveRecibo(MotorImpressao& m, const ReciboGenerico& r, int base);

/// Steps of "Imprimir": set-up dialog, "Confirma Emissao", the copies and
/// one audit row per copy. False when not confirmed (nothing printed) or
/// when the output failed.
bool ImprimeRecibo(MotorImpressao& m, const ReciboGenerico& r);

/// The branch's row for the receipt heading.
PessoaRecibo filialRecibo(Banco& b, int filial);
/// The client on the nearest key of the branch's list for a typed code
/// (the first code at or after it, else the last); nothing when the code
/// is not a number or the branch has no client.
std::optional<PessoaRecibo> clienteRecibo(Banco& b, int filial, const QString& codigoDigitado);

/// The screen "Emissão de Recibo Genérico" without its window: the boxes'
/// texts and the client found for the typed code.
class EmiteReciboLogica {
public:
    explicit EmiteReciboLogica(Banco& b);

    QString codigo;                       ///< "Codigo" box
    std::optional<PessoaRecibo> cliente;  ///< the list's client for it
    Moeda valor;
    QString cheque, banco, agencia, referencia1, referencia2;
    QString vias = QStringLiteral("2");
    QString data;  ///< "dd/mm/yyyy" or empty

    /// Opening: today's date and the presets.
    void FormShow(const QDate& hoje);
    /// The code typed: the list goes to the nearest client.
    void codigoAlterado(const QString& texto);
    /// "Imprimir": false when the boxes hold bad values (told to the user),
    /// when not confirmed, or when the output failed; the screen then stays.
    bool BotaoImprimirClick(MotorImpressao& m);

private:
    Banco& banco_;
};

} // namespace krav
