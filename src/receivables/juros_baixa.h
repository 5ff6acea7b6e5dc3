#pragma once
// "Recebimento com Juros": late-payment interest on an overdue receivable
// at settlement, without a window. The monthly rate gives a daily rate held
// to four places, the days a factor, and the total is the balance times the
// factor in cents; what the client pays is split into the principal that
// settles the receivable and the interest, which the settlement writes as
// a row of its own.

#include "core/moeda.h"

#include <QDate>
#include <QString>

namespace krav {

/// The monthly rate (percent) as a daily fraction, to four places: 3.00
/// gives 0.0010, 2.00 gives 0.0007.
Moeda TaxaDiaria(Moeda taxaMes);
/// 1 + days × the daily rate.
Moeda FatorJuros(int dias, Moeda taxaDiaria);

/// What the dialog shows for a value, a monthly rate and days overdue.
struct CalculoJuros {
    Moeda taxaDiaria;
    Moeda fator;
    Moeda total;  ///< "Valor Total": the value × the factor, in cents
    Moeda juros;  ///< "Valor Juros": total − value
};
CalculoJuros calculaJuros(Moeda valor, Moeda taxaMes, int dias);

/// Principal that settles the receivable and interest, once closed.
struct ResultadoJuros {
    Moeda principal;
    Moeda juros;
};
/// "OK": with "Baixa Total" the whole value and the rest as interest; a
/// full payment the value and the computed interest; a partial one the
/// interest its share of the payment, in cents.
ResultadoJuros resultadoJuros(Moeda valor, Moeda aPagar, const CalculoJuros& c, bool baixaTotal);
/// "Sem Juros": no interest, and the value or what is paid when less.
ResultadoJuros resultadoSemJuros(Moeda valor, Moeda aPagar);

class BaixaJurosLogica {
public:
    // ---- what the settlement hands in ---------------------------------------
    Moeda valor;            ///< "Valor Prestação": the settlement's value
    int diasDuplicata = 0;  ///< the receivable's `Dias`
    Moeda taxaMes;          ///< `Taxa_Mes`
    QString duplicata;
    int cliente = 0;
    QDate hoje = QDate::currentDate();

    // ---- the fields ---------------------------------------------------------
    QDate dataPagamento;    ///< "Para pgto. em"
    QString dias;           ///< "Dias em atraso" as typed (`Valor7`)
    Moeda taxa;             ///< "Taxa Mensal" (`Valor1`)
    Moeda juros;            ///< "Valor Juros" (`Valor4`)
    Moeda total;            ///< "Valor Total" (`Valor3`)
    Moeda aPagar;           ///< "Valor a pagar" (`Valor2`)
    Moeda recebido;         ///< "Valor recebido" (`Valor5`)
    Moeda troco;            ///< "Troco" (`Valor6`)
    bool dataEditavel = false;
    bool baixaTotalVisivel = false, baixaTotal = false;
    bool semJurosVisivel = true;

    // ---- results --------------------------------------------------------------
    ResultadoJuros resultado;
    /// The user left without a result (Escape): the settlement ends.
    bool desistiu = false;

    /// Opening: today, the rate and days read, the values computed.
    void abre();
    /// Leaving the rate or the days: computed again.
    void recalcula();
    /// Leaving the payment date: a date from today on adds its days.
    void saiData();
    void entraAPagar();
    void saiAPagar();
    /// Ticking "Baixa Total": password 144; refused, it stays unticked.
    void marcaBaixaTotal(bool marcado);
    /// Leaving "Valor recebido": the change. True when the focus goes to "OK".
    bool saiRecebido();
    /// "OK": true when the dialog closes with the result.
    bool ok();
    /// "Sem Juros": true when it closes (password 144 given).
    bool semJuros();
    /// Escape.
    void desiste();

private:
    CalculoJuros calculo_;
    bool diasDaData_ = false;  ///< the days came from the payment date
    int diasCalculo() const;
    void logSenha() const;
};

} // namespace krav
