#pragma once
// "Autenticação": the authentication line of a payment just taken, on a
// narrow receipt strip, numbered from the receivables configuration's
// counter; or a second copy of the receivable's payment coupon.

#include "core/moeda.h"

#include <QDate>
#include <QString>

namespace krav {

class Banco;
class MotorImpressao;

/// What the pages print: the settlement, its receivable and client.
struct DadosAutenticacao {
    int filial = 0;         ///< the receivable's branch (its counter row)
    QString nomeLoja;       ///< the installation's store name (setting)
    QString nomeFilial;     ///< `NomeFilialAtual`
    Moeda valorBaixa;       ///< the settlement's `VALOR`
    Moeda juros;            ///< the interest of the settlement
    QString duplicataBaixa; ///< the settlement's `DUPLICATA`
    QString operador;       ///< the operator's code
    // the receivable
    int nota = 0;
    QString duplicata;
    Moeda valor;
    QDate vencimento;
    Moeda saldo;
    Moeda taxaMes;          ///< `Taxa_Mes`
    // the client
    int cliente = 0;
    QString nome, endereco, cep, bairro, cidade, estado;
};

/// The authentication page: 5 rows of 40 columns, the line at row 1 from
/// column 5 for the installations that print it; `numero` is the
/// authentication number (installation 167 prints the receivable's number).
void EscreveAutenticacao(MotorImpressao& m, const DadosAutenticacao& d, int fatModNf, qint64 numero, const QDate& hoje);
/// The second copy: the two-part coupon (167) or the booklet coupon.
void EscreveSegundaVia(MotorImpressao& m, const DadosAutenticacao& d, int fatModNf);

class ImprAutenticacaoLogica {
public:
    explicit ImprAutenticacaoLogica(Banco& b);

    DadosAutenticacao dados;
    /// 0 "Autenticação", 1 "2ª Via Duplicata ".
    int escolha = 0;
    /// The choice cannot be changed (the second copy of "2ª Via Carnê").
    bool escolhaTravada = false;
    QDate hoje = QDate::currentDate();
    /// The number of the last authentication printed.
    qint64 numeroAutenticacao = 0;

    /// "Imprimir": an authentication raises the counter first (under its
    /// lock, so two stations never print one number), then the page goes
    /// out. False when the output failed or the counter could not be read.
    bool imprime(MotorImpressao& m);

private:
    Banco& b_;
};

/// Shows the dialog after a settlement (choice "Autenticação") or for a
/// second copy (choice locked on "2ª Via Duplicata ").
void MostraAutenticacao(Banco& b, const DadosAutenticacao& d, bool segundaVia);

} // namespace krav
