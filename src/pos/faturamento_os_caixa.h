#pragma once
// "F7 - OS" on the till's item screen: one of the client's open workshop
// service orders (`OrcaOfic`, kind "Osv", situation "E" or "B") is typed
// into the sale line by line through the item entry's own Enter, so every
// check, password and printer registration of a typed item applies; the
// items carry the order's number and line, and the order is marked billed
// ("F") after its last line. A shortage found by the stock check bills
// nothing and leaves the order open.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace krav {

class ItensFrenteCaixa;
class TelaItensCaixa;

/// One open service order as the choice lists it.
struct OrdemServicoCaixa {
    int codigo = 0;
    double valorPecas = 0, valorMO = 0, valorTotal = 0;
    QDate dataFimOS;
    QString tipoServ;
};

/// The client's open orders of the current branch, by number (the
/// statement recorded in the till's query trace first).
std::vector<OrdemServicoCaixa> OrdensServicoAbertas(int cliente);

/// "Ordens de serviço": the chosen order's number, or nothing on "Fechar"
/// or Esc (also when the list is empty).
std::optional<int> EscolheOrdemServicoCaixa(int cliente, QWidget* pai = nullptr);

/// Declares the service-order tables with the fields the billing reads.
void registraTabelasOrdemServicoCaixa();

class FaturamentoOSCaixa {
public:
    FaturamentoOSCaixa(ItensFrenteCaixa& itens, TelaItensCaixa& tela, int cliente);
    /// The order chosen for the sale's client; default the dialog.
    std::function<std::optional<int>(int cliente)> escolheOrdem;
    /// The pause installation 160 makes before each line; default a wait
    /// that keeps the window painted.
    std::function<void(int ms)> espera;

    /// The whole command; true when the order was marked billed.
    bool btnFaturaOSClick();

private:
    ItensFrenteCaixa& itens_;
    TelaItensCaixa& tela_;
    int cliente_;
};

} // namespace krav
