#pragma once
// The client receivables inquiry ("Duplicatas por Cliente / Fornecedor")
// without its window, and the late-payment interest it shares with the
// inquiry across stores.
//
// "OK" rewrites, for every receivable of the client, `Saldo` and `Dias`
// from its settlements: every lock is asked first without a question (a
// receivable another station holds at that moment is being settled there
// and keeps its values), then the rows are read and written in one
// transaction, so a settlement never falls between the read and the write.

#include "core/moeda.h"
#include "data/dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace krav {

class Banco;

/// `Taxa_Mes` ÷ 30 ÷ 100 held to four decimals (3 gives 0.0010).
Moeda taxaDiariaJuros(Moeda taxaMes);
/// The balance with interest: past `diasSemJuro` days the balance plus
/// R2(balance × (days × daily rate, held to four decimals)).
Moeda comJuros(Moeda saldo, int dias, Moeda taxaDiaria, int diasSemJuro);

/// The totals of the client's receivables as the walk rewrote them.
struct TotaisCliente {
    Moeda total;          ///< every `VALOR`
    Moeda pago;           ///< settlements whose history pays
    Moeda saldo;          ///< the balances rewritten (a held row counts in `total` only)
    Moeda saldoComJuros;  ///< the open balances with their interest
    int travadas = 0;     ///< receivables another station held
    /// "Historico nao cadastrado: " + code, one per settlement, said after
    /// the write.
    QStringList mensagens;
};

/// The walk over every receivable of the client of the branch and system
/// (whatever the list shows), in key order.
TotaisCliente RecalculaDuplicatasCliente(Banco& b, int filial, const QString& sistema, int cliente, const QDate& hoje,
                                         int fatModNf);

/// Open sales orders' value still to deliver, split by the half of the
/// month each order was issued in.
struct PedidosCliente {
    Moeda dia15, dia30;
};
PedidosCliente PedidosAEntregar(Banco& b, int filial, int cliente);

class ConsDupliCliForLogica {
public:
    ConsDupliCliForLogica();
    ~ConsDupliCliForLogica();
    ConsDupliCliForLogica(const ConsDupliCliForLogica&) = delete;
    ConsDupliCliForLogica& operator=(const ConsDupliCliForLogica&) = delete;

    QDate hoje = QDate::currentDate();

    // ---- the "Lista" tab ---------------------------------------------------------
    enum class Ordem { Alfabetico, Codigo, Fantasia };
    Ordem ordem = Ordem::Alfabetico;
    QString tipo = QStringLiteral("ABERTO");             ///< "ABERTO", "PAGAS", "TODAS"
    QString duplicatasPor = QStringLiteral("VENCIMENTO"); ///< "DUPLICATA", "EMISSAO", "VENCIMENTO"
    QString desde;                                        ///< "Desde", as typed
    QString rotuloBusca() const;

    bool abre();
    Query& clientes();
    Query& duplicatas();
    Query& baixas();
    void MontaListaClientes();
    /// The search field: positions the client list by the order chosen.
    void buscaAlterada(const QString& texto);
    /// "OK".
    void btnOKClick();
    void duplicataMudou();

    // ---- what the "Duplicatas" tab shows --------------------------------------
    bool abaDuplicatas = false;
    QString total, pago, saldo, limite, saldoLimite, juroMensal, saldoComJuros, dia15, dia30;
    /// `COMJURO` of the listed receivable the list stands on.
    Moeda comJurosAtual();

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
};

} // namespace krav
