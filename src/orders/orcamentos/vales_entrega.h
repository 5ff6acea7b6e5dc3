#pragma once
// Delivery vouchers: goods handed to a client against its open sales
// orders, kept in the quote tables (Orcam_C / Orcam_I, the quotes' numbers)
// with each item pointing at the order item it delivers. The registry is a
// configuration of the header-and-items frame whose item panel picks order
// items instead of products; the open-voucher listing follows the period's
// vouchers to their order items.

#include "data/dataset.h"
#include "ui/cabecalho_itens.h"

#include <QDate>
#include <functional>

namespace krav {

class MotorImpressao;

class ValeLogica : public CabecalhoItensLogica {
public:
    explicit ValeLogica(Banco* banco = nullptr);
    ~ValeLogica() override;

    bool FormShow() override;
    bool BotaoGravarClick() override;

    /// The client's open orders of the branch (situation below "3" or "4").
    Query Pedidos;
    /// The current order's items with their balance `Qtd_Saldo`.
    Query ItensPedido;

    /// The header's client chosen: the requester takes its name; false when
    /// the branch has no such client.
    bool escolheCliente(int codigo);
    /// "Ítens": the chosen client's open orders, the items' page shown.
    bool abreItens();
    /// "Pesquisar": the order list on the typed order number.
    bool pesquisaPedido(const QString& texto);
    /// The order list moved: its items are read.
    void pedidoMudou();
    /// A double click (or Enter) on an order item: the item being entered
    /// takes it; false when it was refused (the entry then cancelled).
    bool escolheItemPedido();
    /// "Todos": every item of the current order with something left to
    /// deliver becomes a voucher item, all in one transaction.
    bool todos();

    /// After a save: the quote print screen on this voucher.
    std::function<void(int filial, int numero)> abreEmissao;

private:
    /// Fills `item` from the current order item (the production check done
    /// by the caller).
    void preencheDoPedido(Table& item);
    /// Whether the current order item has production postings.
    bool temProducao();
    bool semChecagem_ = false;
    friend ConfigCabecalhoItens configVale();
};

ConfigCabecalhoItens configVale();

// ---- the open-voucher listing ------------------------------------------------------

struct FiltroValesEmAberto {
    int filial = 1;
    QDate inicio, fim;
    /// "TODOS": every voucher with an order link, at 0,00.
    bool todos = false;
    /// 0: every client.
    int cliente = 0;
};

/// The title's period, the column line and one line per voucher, with the
/// client's and the grand total, on `m` (page set up and open).
void escreveValesEmAberto(MotorImpressao& m, Banco& b, const FiltroValesEmAberto& f);
/// The whole run: set-up dialog, "Confirma Emissao", 80 columns, pages.
bool ImprimeValesEmAberto(MotorImpressao& m, Banco& b, const FiltroValesEmAberto& f);

} // namespace krav
