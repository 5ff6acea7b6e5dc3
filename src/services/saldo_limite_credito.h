#pragma once
// A client's receivables as the credit checks read them: the open balance
// compared with the client's limit, and the walk the overdue-days count
// shares.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

/// Declares the settlement histories' table where nobody declared it yet.
void defineTabelasSaldoCliente();

/// One receivable of a client with its settlements.
struct DuplicataCliente {
    struct Baixa {
        int historico = 0;
        double valor = 0;
        bool historicoExiste = false;
        QString tipoHistorico;
        QDate pagamento;
    };
    QString duplicata;
    double valor = 0;
    int nota = 0;
    QDate entrada;       ///< `DATA_ENT`, the last field of the key
    QDate vencimento;
    QString tipoVencimento; ///< `TIPO_VCTO`
    QDate inicioLimite;  ///< the client's `DtIniLimAt`
    std::vector<Baixa> baixas;
};

/// Walks the client's receivables (`Sistema` "0") of the working branch in
/// key order, with their settlements, in one read: the cost follows the
/// client, not the tables. Throws the data layer's errors.
void PercorreDuplicatasCliente(int cliente, const std::function<void(const DuplicataCliente&)>& cada);

/// Open amount of the client's receivables in the working branch, due after
/// the client's `DtIniLimAt`, each less its settlements under histories of
/// type "1"; the receivables of invoice `notaExcluida` (0: none) count
/// nothing. A settlement whose history is not registered zeroes its
/// receivable and is listed in an error box after the walk.
///
/// A read error is shown and answers nothing: a check built on it must fail,
/// never pass as if the client owed nothing.
std::optional<Moeda> SaldoLimiteCredito(int cliente, int notaExcluida);

} // namespace krav
