#pragma once
// The order screen's logic, without a window: the order list's query and
// the order totals. The window (to come) fills the inputs from its boxes
// and shows what comes back.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace krav {

class Query;

/// The list's filter boxes.
struct FiltroListaPedidos {
    int filial = 0;
    QString sistema = QStringLiteral("0"); ///< "0" sales orders, "1" purchase orders
    QString situacao;   ///< the situation box's text; empty: all but cancelled
    QString clientes;   ///< comma-separated client codes
    QString vendedores; ///< comma-separated seller codes
    QDate emissaoDe, emissaoAte; ///< both filled or the dates are ignored
    QDate entregaDe, entregaAte;
    QString campoPesquisa = QStringLiteral("Num_Pdcp"); ///< the list's search field
    bool operator==(const FiltroListaPedidos&) const = default;
};

/// The list query: SQL text with named parameters and their values.
struct ConsultaListaPedidos {
    QString sql;
    std::vector<std::pair<QString, QVariant>> parametros;
};

/// The most codes one list box may hold (each one is a bound value).
inline constexpr int MaximoCodigosLista = 1000;

/// The order list's query for the filter, or the Portuguese message that
/// refuses it (a code list with something other than whole numbers).
std::variant<ConsultaListaPedidos, QString> MontaListaPedidos(const FiltroListaPedidos& f);

/// The columns of the list, in the grid's order.
const QStringList& ColunasListaPedidos();

/// One order item as the totals read it.
struct ItemTotalPedido {
    Moeda quantidade, qtEntregue, qtCancelada, precoUnit, perIpi, vlrDescIt, qtdPecas;
    QString desPrVlr;      ///< "V": the discount is a value; else a percentage
    QString unidPreco;     ///< the item's price unit
    QString unidPadProduto; ///< the product's standard unit
};

struct TotaisPedido {
    Moeda valorTotal; ///< ValorTotalPedido
    Moeda ipi;
    Moeda valorEntregue, valorSaldo;
    Moeda quantidade, qtdEntregue, qtdSaldo;
};

/// The totals of an order's items in four-decimal fixed point.
TotaisPedido CalculaTotaisPedido(const std::vector<ItemTotalPedido>& itens, const QString& tipoPedido,
                                 int instalacao);

class Banco;

/// The items of one order as the totals read them, in item order: one
/// query over the order's items with their products' standard unit.
std::vector<ItemTotalPedido> LeItensTotalPedido(Banco& b, int filial, const QString& sistema, int numero, int cliente);

/// The value of the client's open voucher orders (type "VAL") of the
/// branch and system: each item still open adds its full quantity at its
/// price, with its IPI, less its discount. Entries of the client's order
/// index whose order is gone are deleted first. When an item was open the
/// total is shown ("Vales em aberto: ").
Moeda TotalValesEmAberto(Banco& b, int filial, const QString& sistema, int cliente);

class TDMMovPed;

/// What the order handlers ask of the window.
class TelaMovPedidos {
public:
    virtual ~TelaMovPedidos() = default;
    /// The header's situation box: the position chosen (-1: none) and a move.
    virtual int situacaoEscolhida() = 0;
    virtual void escolheSituacao(int posicao) = 0;
    /// The texts of the seller, counter-clerk and payment-term boxes.
    virtual QString textoVendedor() = 0;
    virtual QString textoBalconista() = 0;
    virtual QString textoPrazo() = 0;
    /// The list's "Incluir".
    virtual void habilitaIncluir(bool sim) = 0;
    /// Only "Lista" shown and active; the list reopened on order `numero`
    /// (0: where it stands).
    virtual void mostraLista(int numero) = 0;
    /// "Pedido", "Itens", "Observações" and "Produção" shown, "Itens"
    /// active, the editor hidden; `focaIncluir`: the focus on the item
    /// "Incluir" and the header's "Gravar" and "Encerrar" enabled.
    virtual void mostraItens(bool focaIncluir) = 0;
    /// The item editor shown alone and active.
    virtual void mostraEditorItem() = 0;
    /// The items tab's boxes and "Vlr.Total".
    virtual void mostraTotais(const TotaisPedido& t, Moeda vlrTotal) = 0;
    /// "Saldo Crédito".
    virtual void mostraCredito(Moeda disponivel) = 0;
    /// The seller and counter-clerk boxes.
    virtual void habilitaVendedores(bool sim) = 0;
    /// The note panel with `texto` for `ms` milliseconds.
    virtual void mostraAviso(const QString& texto, int ms) = 0;
    /// The focus on the item's price box.
    virtual void focaPreco() = 0;
};

/// Records what was asked of the window, for the tests and the stations
/// without one.
class TelaMovPedidosSemJanela : public TelaMovPedidos {
public:
    QStringList chamadas;
    int situacao = -1;
    QString vendedor, balconista, prazo;
    int situacaoEscolhida() override { return situacao; }
    void escolheSituacao(int posicao) override;
    QString textoVendedor() override { return vendedor; }
    QString textoBalconista() override { return balconista; }
    QString textoPrazo() override { return prazo; }
    void habilitaIncluir(bool sim) override;
    void mostraLista(int numero) override;
    void mostraItens(bool focaIncluir) override;
    void mostraEditorItem() override;
    void mostraTotais(const TotaisPedido& t, Moeda vlrTotal) override;
    void mostraCredito(Moeda disponivel) override;
    void habilitaVendedores(bool sim) override;
    void mostraAviso(const QString& texto, int ms) override;
    void focaPreco() override;
};

/// Creates the order tables the screen writes where the company lacks them.
void garanteTabelasPedido(Banco& b);

/// The situation box's entries; position i writes SituacoesCaixa()[i].
const QStringList& TextosSituacaoCaixa();
const QStringList& SituacoesCaixa();

/// The screen's logic over its data.
class MovPedidosLogica {
public:
    /// The list alone (a query of its own).
    explicit MovPedidosLogica(Query& lista) : lista_(lista) {}
    /// The screen: the list is the module's `QPdcps`, the order `TPdcps`.
    MovPedidosLogica(TelaMovPedidos& tela, TDMMovPed& dm);

    /// Rebuilds and opens the list query; false (and the message) when the
    /// filter is refused, the list then left as it was.
    bool CarregaListaPedidos(const FiltroListaPedidos& f, QString* erro = nullptr);
    /// The label under the list.
    QString rotuloContagem() const;

    // ---- the screen's state -----------------------------------------------
    QString AcaoPedido;            ///< "I" inclusion, "A" alteration, "C" consultation
    bool PedidoGravado = true;     ///< the screen may be left
    bool PedidoLiberado = true;
    bool LimiteCreditoExcedido = false;
    bool ItensEntradosNaAlteracao = false; ///< the items tab was entered during an alteration
    Moeda ValorTotalPedido, TotalIpiPedido, QuantidadeTotalItens;
    Moeda CreditoDisponivel, SaldoAbertoCliente;

    /// The operation password (AutorizaSenhaFuncao; tests put their own).
    std::function<bool(int)> autorizaSenha;
    /// A named point of a write, inside its transaction (the tests stop
    /// a station there).
    std::function<void(const char*)> marco;
    /// Removes an item's production order (empty until production orders
    /// are built); called inside the transaction that removes the item.
    std::function<void(int numOrdServ)> excluiOrdemServico;

    // ---- header ------------------------------------------------------------
    /// "Gravar" / "Encerrar" of the header: true when the order was saved
    /// (the list shown again); false when a check stopped it, the header
    /// left in edit.
    bool btnGravarPedidoClick();
    /// "Cancelar" of the header; true when the order tabs were left.
    bool btnCancelarPedidoClick();
    /// `CalculaTotaisPedido` of the current order, shown; keeps the totals.
    TotaisPedido CalculaTotaisPedidoAtual();

    // ---- items ---------------------------------------------------------------
    QString AcaoItem;              ///< "I" new item, "A" alteration
    bool ProdutoAlterado = false;  ///< the item's product changed since the editor opened
    int VendedorItens = 0;         ///< 0 none yet, 1 none assigned, else the seller the items bound
    int OrdemServicoAtual = 0;
    bool OperacaoLiberada = true;  ///< cleared by a cancelled size grid
    /// What the next new item is offered (Num_Progr, deposit, discount).
    struct MemoriaItem {
        int numProgr = 0, deposito = 0;
        QString tipoDesconto = QStringLiteral("P");
        double desconto = 0;
    } memoria;
    /// Installation 192: the first item's price and commission.
    std::optional<std::pair<double, double>> primeiroItem192;
    double precoNaEntrada = 0;
    /// The clock of the 2 s panels (tests put their own).
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    /// Dialogs and production steps of the item save, run before its
    /// transaction; each returns false to stop (empty: go on).
    std::function<bool()> dialogoMetroCubico;   ///< "M3" items; false: the item is discarded
    std::function<bool()> dialogoGrade;         ///< size-grid items; false: cancelled
    /// The size rows a closed grid left in place of the typed item; posted
    /// in the item save's transaction.
    std::vector<QVariantMap> LinhasGrade;
    /// 144's quote item: true when the list had parts to choose from.
    std::function<bool()> informaItemOrcamento;
    /// The quote side of the item's link, inside the item's transaction;
    /// run only when the dialog ran on the item (`ItemOrcamentoInformado`).
    std::function<void()> gravaItemOrcamento;
    bool ItemOrcamentoInformado = false;
    std::function<bool()> preparaOrdemServico;  ///< the production order's questions
    /// The production order built in memory (its dialogs), once the item's
    /// own dialogs are through and just before the transaction.
    std::function<bool()> montaOrdemServico;
    /// Run inside the item save's transaction (empty: nothing).
    std::function<void()> gravaOrdemServico;    ///< the production order and its date
    std::function<void()> gravaPrevisao;        ///< the production-schedule row
    /// The text of the price-list box (the list letter of 86 and 239).
    std::function<QString()> textoListas;

    /// The product entry of the item being edited from the grid's product.
    void DBEditCodRedChange();
    /// Entering the quantity (client price once the product changed).
    void Dbe_Itens_QuantidadeEnter();
    /// Entering and leaving the item's price: a changed price of a sales
    /// order needs password 78 (refused: the price on entry comes back);
    /// false when the focus must stay on the price.
    void Dbe_Itens_PrecoEnter();
    bool Dbe_Itens_PrecoExit();
    /// The price-list box.
    void ComboBox1Change(int posicao, const QList<Moeda>& percentuais = {});
    /// "Gravar Item": true when the item was saved.
    bool btnGravarItensClick();
    /// "Alterar" of the items: true when the editor opened.
    bool btnAlterarItensClick();
    /// "Excluir" of the items: true when the item was deleted.
    bool btnExcluirItensClick();
    /// "Cancelar" of the item editor.
    void btnCancelarItemClick();
    /// The next production-order number of the branch (`UltOrdServ`),
    /// taken under the record's lock in one short transaction; nothing
    /// when the user gives up on a held record.
    std::optional<int> TomaNumeroOrdemServico();

    // ---- the list's commands ----------------------------------------------------
    /// "Incluir": a new order of `cliente` numbered from the branch's
    /// counter (sales `PEDIDCFG`, purchases `COMPRCFG`), its header and
    /// client index row written at once; false (and the message) when the
    /// client is unknown or the number cannot be taken.
    bool IncluiPedido(int cliente);
    /// "Alterar" / "Consultar" of the order under the list: `acao` "A" or "C".
    bool AbrePedido(const QString& acao);
    /// "Excluir" of the list: the order and all that hangs on it, after the
    /// question, in one transaction.
    bool ExcluiPedido();

private:
    bool removePedido(int filial, const QString& sistema, int numero, int cliente, bool devolveNumero);
    Query& lista_;
    /// The last filter and its query: the same filter again (a reload after
    /// a save) is not built again.
    std::optional<std::pair<FiltroListaPedidos, ConsultaListaPedidos>> ultimaLista_;
    TelaMovPedidos* tela_ = nullptr;
    TDMMovPed* dm_ = nullptr;
    void ponto(const char* nome) const
    {
        if (marco)
            marco(nome);
    }
};

} // namespace krav
