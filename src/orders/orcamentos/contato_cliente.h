#pragma once
// The client contact log: for the clients of one seller, dated contacts
// (numbered per client) with the products talked about, on the
// header-and-items frame; and the agenda of the contacts due from a day
// on, one page per seller. It always works on branch 1's rows, whatever
// the branch the user works on, which it leaves as it was.

#include "data/dataset.h"
#include "ui/cabecalho_itens.h"

#include <QDate>

namespace krav {

class MotorImpressao;

/// The branch the contact log keeps its rows in.
inline constexpr int FilialContatos = 1;

class ContatoClienteLogica : public CabecalhoItensLogica {
public:
    explicit ContatoClienteLogica(Banco* banco = nullptr);
    ~ContatoClienteLogica() override;

    bool FormShow() override;

    // ---- the seller panel ------------------------------------------------------
    int vendedor = 0;
    /// "OK": the seller's clients; refused without a seller.
    bool okVendedor();

    // ---- the clients ---------------------------------------------------------------
    Query Clientes;
    /// 0 code, 1 name, 2 city.
    int ordemClientes = 0;
    bool somenteComContatos = false;
    /// Rebuilds the client list (bound seller and branch).
    void AtualizaClientesContato();
    void mudaOrdemClientes(int i);
    /// The code exactly (a text that is no number is refused with the
    /// conversion message), or the name or city by partial match.
    bool pesquisaCliente(const QString& texto);
    /// The contacts of the client the list stands on.
    bool escolheCliente();
    int cliente() const { return cliente_; }

private:
    int cliente_ = 0;
};

ConfigCabecalhoItens configContatoCliente();

/// The agenda of the contacts due from `dia` on (every branch), with the
/// set-up dialog and "Confirma Emissao"; false when given up or failed.
bool ImprimeAgendaContatos(MotorImpressao& m, Banco& b, const QDate& dia);
/// Its pages on an open engine.
void escreveAgendaContatos(MotorImpressao& m, Banco& b, const QDate& dia);

} // namespace krav
