#pragma once
// "Tirvel - Informa Cheques / Cartão :": the cheque or card a settlement
// records for the cash-flow forecast. The row is prepared with the
// settlement's values, completed by the user and checked on "Confirma";
// it is not written here: the settlement writes it in its own transaction,
// so a settlement given up afterwards leaves no forecast behind.

#include "core/moeda.h"
#include "receivables/desdobramento_tela.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace krav {

class Banco;

/// One `Cheque` row.
struct ChequeCartao {
    int filial = 0;
    int banco = 0;        ///< `Cod_Banco`
    QString numCheque;    ///< "Cheque / Doc"
    QDate emissao;
    QString documento;    ///< the receivable settled
    Moeda valor;
    int cliente = 0;
    QString observacoes;
    QString conta;
    QString agencia;
    QString sistema;
    QDate vencimento;     ///< invalid: the date edit left empty
    int loja = 0;
    int notaFiscal = 0;   ///< `Num_Nota`

    QVariantMap linha() const;
};

class InformaPrevCaixaLogica {
public:
    explicit InformaPrevCaixaLogica(Banco& b);

    /// The row as `InformaChequeCartao` prepares it: today for the issue
    /// and due dates, the store of the company.
    void prepara(int filial, int banco, int cliente, int notaFiscal, const QString& numCheque, const QString& documento,
                 const QString& sistema, Moeda valor, const QDate& hoje);

    ChequeCartao cheque;
    std::vector<ItemLista> bancos;  ///< the branch's banks (code, name)
    QString nomeCliente;

    /// "Confirma": the first check that fails shows its message and the
    /// dialog stays; true when the row may be kept.
    bool confirma();

private:
    Banco& b_;
};

/// Shows the dialog for a settlement; the row when the user confirmed it.
std::optional<ChequeCartao> InformaChequeCartao(Banco& b, int filial, int banco, int cliente, int notaFiscal,
                                                const QString& numCheque, const QString& documento, const QString& sistema,
                                                Moeda valor, const QDate& hoje = QDate::currentDate());

} // namespace krav
