#pragma once
// "Informações Cadastrais de Clientes": one client's relation with the
// current branch over a period (purchases, receivables and how they were
// paid, credit against the open balance) beside its registry data. The
// figures come from a few ordered reads of the client's own rows, so the
// cost follows the client and not the company.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace krav {

struct InfCadastrais {
    // Registry data (the client's row in the list's branch).
    QString nome, fantasia, cgc, fone, email, observacao, observacao2;
    QDate clienteDesde;
    QString banco;     ///< "Cobrança"
    QString conceito;  ///< code and description
    QString prazo;     ///< the ten instalment days, blank-separated
    QString condicao;  ///< the payment term's description

    // Figures of the current branch in the period.
    QDate primeiraCompra;
    Moeda valorPrimeiraCompra;
    QDate ultimaCompra;
    Moeda valorUltimaCompra;
    QDate maiorFatura;
    Moeda valorMaiorFatura;
    int notas = 0;       ///< invoices with receivables
    int abertos = 0;     ///< receivables still open
    int antecipados = 0; ///< settlements before the due date
    int emDia = 0;       ///< settlements on the due date
    int pagamentos = 0;  ///< settlements counted
    qint64 somaAtrasos = 0;
    qint64 mediaAtraso = 0;
    QString pagamento;   ///< "A VISTA", "Pontual" or "Média de N dias de atraso"
    QStringList atrasos; ///< "N dia(s) - M título(s)", in order of first occurrence
    QDate ultimoPagamento;
    Moeda valorUltimoPagamento;

    // Credit.
    Moeda limite;
    /// Empty when the open balance could not be read (the error was shown).
    std::optional<Moeda> saldoAberto;
    Moeda saldoLimite;
    bool limiteAbaixoDoSaldo = false;
};

/// The amounts' display format.
QString formataValorInf(Moeda v);

/// The invoices' filter typed in "Historicos - Notas": the stock histories,
/// or nothing when the text is empty or not a comma-separated list of codes.
std::optional<QList<qint64>> historicosNotas(const QString& texto);

/// The query for the client `cliente` of the list's branch `filialCliente`;
/// every figure is the current branch's. `progresso(i, n)` is told once per
/// invoice walked. Throws the data layer's errors.
InfCadastrais ConsultaInfCadastrais(int filialCliente, int cliente, const QDate& inicio, const QDate& fim,
                                    const QString& historicos,
                                    const std::function<void(int, int)>& progresso = {});

} // namespace krav
