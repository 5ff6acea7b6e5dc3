#pragma once
// The service-order registry: a configuration of the header-and-items frame
// over OrdSer_C / OrdSer_I, its list as one bound join with the clients,
// the print question after a save and the sales order generated from a
// service order.

#include "registries/listas_clifor.h"
#include "ui/cabecalho_itens.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QPushButton;

namespace krav {

/// "Geração Pedido": the carrier and the payment term of the sales order,
/// each preselected on the first in name order.
class TfoGeracaoPedido : public QDialog {
    Q_OBJECT
public:
    TfoGeracaoPedido(Banco& banco, int filial, QWidget* pai = nullptr);
    QComboBox* CbTransportador; ///< carriers by TR_NOME, data Tr_Codigo
    QComboBox* CbVencimento;    ///< the branch's terms by DESCRICAO, data Vct_Codigo
    QPushButton *Button2, *Button3; ///< "OK", "Cancelar"
    int transportador() const;
    int vencimento() const;
};

/// What "Gerar Pedido" asks before it writes anything.
struct EscolhaGeracaoPedido {
    int vendedor = 0;
    int transportador = 0;
    int vencimento = 0;
};

class OrdemServicoLogica : public CabecalhoItensLogica {
public:
    explicit OrdemServicoLogica(Banco* banco = nullptr);

    bool FormShow() override;

    // ---- the list ------------------------------------------------------------
    /// "Mostra somente não executadas": read by the next rebuild.
    bool somenteNaoExecutadas = false;
    /// 0 number, 1 client name, 2 client telephone, 3 entry card.
    int ordemLista = 0;
    /// Rebuilds the list (one query bound to the branch).
    void atualizaLista();
    void mudaOrdemLista(int i);
    /// Moves the list to the order of that number (a whole number), or to
    /// the first row whose name, telephone or card starts with the text.
    bool pesquisaLista(const QString& texto);

    /// The client `codigo` into the order: its name and contact come and
    /// the client grid stands on it.
    bool escolheCliente(int codigo);

    // ---- the header's client grid ---------------------------------------------
    /// The current branch's clients, in code or name order.
    Table& Clientes() { return clientes_->clientes(); }
    /// 0 code, 1 name (the title clicked).
    int ordemClientes() const { return clientes_->ordem() == EscolhaClienteLogica::Ordem::Nome ? 1 : 0; }
    void mudaOrdemClientes(int i);
    /// The nearest client of that code (a whole number: other text is
    /// refused with the conversion message) or name, in the order chosen.
    bool pesquisaCliente(const QString& texto);
    /// A double click: the grid's client into the order.
    bool escolheClienteDaGrade();
    /// "Histórico": the earlier orders of the grid's client, newest first
    /// (one bound query); false without a client.
    Query Historico;
    bool abreHistorico();
    /// The client whose history is open: its name.
    QString nomeClienteHistorico() const { return nomeHistorico_; }
    bool BotaoAlterarClick() override;
    /// "Listas": the item's price from list 1 to 10 of the product.
    void escolheLista(int lista);
    bool permiteGerarPedido() const { return permiteGerarPedido_; }
    bool listaPrecoHabilitada() const { return listaPrecoHabilitada_; }

    // ---- after a save --------------------------------------------------------
    /// The print of the saved order ("Confirma emissao" answered yes).
    std::function<void(int filial, int numero)> imprime;

    // ---- the sales order ----------------------------------------------------
    /// The seller ("TfoEscolheVendedor", client preselected), the carrier
    /// and the payment term; nothing when the user gave up. Unset: the
    /// seller dialog and the first carrier and term in name order.
    std::function<std::optional<EscolhaGeracaoPedido>(int cliente)> escolheGeracao;
    /// "Gerar Pedido" on the list's order: every question first, then the
    /// old order's deletion, the seller's counter, the new order with its
    /// items and the service order's link in one transaction. The new
    /// order's number, or 0 when nothing was written.
    int geraPedido();

private:
    std::unique_ptr<EscolhaClienteLogica> clientes_;
    QString nomeHistorico_;
    bool permiteGerarPedido_ = false;
    bool listaPrecoHabilitada_ = false;
};

ConfigCabecalhoItens configOrdemServico();

} // namespace krav
