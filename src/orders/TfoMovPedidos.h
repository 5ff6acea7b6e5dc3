#pragma once
// "Manutenção de Pedidos": the order window, the second configuration of
// the document-window frame. Its six tabs follow the order's workflow:
// "Lista" alone while browsing; "Pedido", "Itens", "Observações" and
// "Produção" while an order is open; "Manutenção dos itens" alone while an
// item is edited. Keyboard first: Enter moves on as Tab does (memos keep
// theirs), the buttons take Enter and Space. The handlers are
// MovPedidosLogica's.

#include "orders/configuracao_pedidos.h"
#include "orders/editores_cabecalho_pedido.h"
#include "orders/movpedidos_logica.h"
#include "orders/observacoes_pedido.h"
#include "orders/regras_item_pedido.h"
#include "ui/ordem_tabulacao.h"
#include "ui/janela_documento.h"

#include <QHash>
#include <QPointer>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace krav {

class BarraPedidos;
class DespachoImpressaoPedido;
class OrdemProducaoPedido;
struct ChavePedido;
struct ServicosComandosPedido;
class CaixasBuscaProduto;
class EditDados;
class GradeDados;
class TDMMovPed;
class TitulosAmarelos;

class TfoMovPedidos : public JanelaDocumento, public TelaMovPedidos, public TelaCabecalhoPedido {
    Q_OBJECT
    TDMMovPed& dm_; // first: the logic objects below are built over it

public:
    explicit TfoMovPedidos(TDMMovPed& dm, QWidget* pai = nullptr);
    ~TfoMovPedidos() override;

    MovPedidosLogica logica;
    EditoresCabecalhoPedido editores{logica, dm_, *this};
    RegrasItemPedido regras{logica, dm_, *this};
    ObservacoesPedido observacoes{dm_};
    std::unique_ptr<BarraPedidos> barra; ///< the list's commands
    std::unique_ptr<DespachoImpressaoPedido> despacho; ///< the order prints
    std::unique_ptr<OrdemProducaoPedido> producao; ///< the items' production orders
    ParametrosTelaPedidos parametros;
    /// The tab orders of the item editor and of the header.
    OrdemTabulacao ordemItens = OrdemCamposItensPedido();
    OrdemTabulacao ordemCabecalho = OrdemCamposCabecalhoPedido();
    void AplicaOrdemCamposItens();
    void AplicaOrdemCamposCabecalho();

    // ---- "Lista" --------------------------------------------------------------------------------
    GradeDados* DbGrid_foMovPedidos;
    TitulosAmarelos* titulosLista;
    QLabel *lbPesquisa, *lbContagem;
    QLineEdit* edPesquisa;
    QComboBox* cbSituacaoFiltro;
    QLineEdit *edClientesFiltro, *edVendedoresFiltro;
    QPushButton* LblOpcoesFiltroExtra; ///< " + Mais opções de filtros..."
    QWidget* painelFiltroExtra;
    QLineEdit *edEmissaoDe, *edEmissaoAte, *edEntregaDe, *edEntregaAte;
    QPushButton *btnFiltrar, *btnIncluir, *btnAlterar, *btnConsultar, *btnExcluir, *btnFechar;

    // ---- "Pedido" -------------------------------------------------------------------------------
    QHash<QString, EditDados*> cabecalho; ///< the header's boxes, by objectName
    QComboBox *DblTipoPedido, *cbSituacao;
    QPushButton *btnGravarPedido, *btnCancelarPedido, *btnEncerrar, *btnItensPedido;
    QPushButton *btnPesqTransportadora, *btnLimpaBalconista;
    QLabel* lbEnderecoEntrega;

    // ---- "Itens" --------------------------------------------------------------------------------
    GradeDados* DbgListaItensPedido;
    QLabel *lbTotais, *lbVlrTotal, *lbCredito;
    QPushButton *btnIncluirItens, *btnAlterarItens, *btnExcluirItens;

    // ---- "Manutenção dos itens" -------------------------------------------------------------------
    GradeDados* DbGridProdutos;
    CaixasBuscaProduto* busca;
    QHash<QString, EditDados*> item; ///< the item's boxes, by objectName
    QComboBox* ComboBox1;            ///< "Listas"
    QLabel* lbAviso;
    QPushButton *btnGravarItens, *btnCancelarItem;
    QPushButton *Button4, *btnAlteraDescrProd, *Button2; ///< "!" discount, "!" description, "Saldo =>"
    QPushButton* btnItemOrcamentoItem = nullptr; ///< 144's purchase orders, item alteration
    QLabel *lbSaldo, *lbContabil;
    QLineEdit* edContabil;

    // ---- "Observações" ---------------------------------------------------------------------------
    QPlainTextEdit* ObservMemo;
    GradeDados* DbgObservacoes;
    EditDados* DbeObservacao;
    QPushButton *btnIncluirObs, *btnAlterarObs, *btnGravarObs, *btnCancelarObs;

    // ---- TelaMovPedidos --------------------------------------------------------------------------
    int situacaoEscolhida() override;
    void escolheSituacao(int posicao) override;
    QString textoVendedor() override;
    QString textoBalconista() override;
    QString textoPrazo() override;
    void habilitaIncluir(bool sim) override;
    void mostraLista(int numero) override;
    void mostraItens(bool focaIncluir) override;
    void mostraEditorItem() override;
    void mostraTotais(const TotaisPedido& t, Moeda vlrTotal) override;
    void mostraCredito(Moeda disponivel) override;
    void habilitaVendedores(bool sim) override;
    void mostraAviso(const QString& texto, int ms) override;
    void focaPreco() override;

    // ---- TelaCabecalhoPedido ----------------------------------------------------------------------
    void focaCaixa(const QString& nome) override;
    void habilitaCaixa(const QString& nome, bool sim) override;

protected:
    bool podeFechar() override;
    void aoFechar() override;
    bool salvaColunas() const override { return !restauraPadrao_; }
    void aoMostrarAba(const QString& titulo) override;
    bool enterProprio(QWidget* w) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    bool restauraPadrao_ = false;
    QString campoPesquisa_ = QStringLiteral("Num_Pdcp");
    QList<Moeda> percentuaisLista_;
    QTimer* avisoTempo_;
    QList<QPointer<QWidget>> formulariosImpressao_;
    QPointer<QWidget> janelaItemOrcamento_; ///< the quote link, shown without waiting

    void montaLista(QWidget* p);
    void montaCabecalho(QWidget* p);
    void montaItens(QWidget* p);
    void montaEditor(QWidget* p);
    void formShow();
    void carregaLista();
    /// The order in the header, and what the order commands ask of the window.
    ChavePedido chaveAtual() const;
    ServicosComandosPedido servicosComandos();
    void pesquisaNaLista(const QString& texto);
    void abasDoPedido();
    void incluiClick();
    void abreClick(const QString& acao);
    void gravaPedidoClick();
    void incluiItemClick();
    void abreItens();
    void preencheListas();
    void montaObservacoes(QWidget* p);
    void mostraBotoesObservacoes();
    bool eventoCabecalho(QObject* alvo, QEvent* e);
    bool eventoItem(QObject* alvo, QEvent* e);
    QVariant prazoNaEntrada_;
    bool pronta_ = false; ///< every control built (the frame calls in before)
};

/// Registers the window under "TfoMovPedidos" (the orders menu items).
void registraTelaMovPedidos();

} // namespace krav
