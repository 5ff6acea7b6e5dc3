#pragma once
// "Emissão de Nota Fiscal": the invoice window, a configuration of the
// document-window frame. Its seven tabs follow the document's workflow:
// "Lista" alone while browsing; "Cabecalho", "Escrita", "Lista Itens" and
// "Observações" while a document is open; "Itens" and "Beneficiamento"
// while an item is. Keyboard first: Enter moves on as Tab does; the
// buttons take Enter and Space; a close is refused only by the close rules.
// The handlers are MovFaturaLogica's and JanelaFaturaLogica's.

#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/movfatura_logica.h"
#include "ui/janela_documento.h"

#include <QHash>
#include <memory>

class QCheckBox;
class QGridLayout;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace krav {

class EditDados;
class GradeDados;
struct GrupoCampos;
class PainelListaNotas;
class PainelObservacoesNota;
class PainelRetornoBeneficiamento;
class TDMMovPed;

class TfoMovFatura : public JanelaDocumento, public TelaMovFatura {
    Q_OBJECT
public:
    explicit TfoMovFatura(TDMMovPed& dm, QWidget* pai = nullptr);
    ~TfoMovFatura() override;

    MovFaturaLogica logica;
    JanelaFaturaLogica janela;

    // ---- "Lista" --------------------------------------------------------------------------
    PainelListaNotas* lista;
    QPushButton *BotaoIncluir, *BotaoAlterar, *BotaoExcluir, *BotaoImprimir, *BotaoConsultar, *BotaoAtualizar,
        *BotaoListar, *BotaoFechar, *BotaoAjuda;
    QPushButton* Image1; ///< the NF-e manager
    QFrame* PFiltros;
    QPushButton* Label160; ///< " + Mais opções de filtros..."
    QLineEdit *EfD1, *Efd2, *EfNum1, *EfNum2, *EfCodClifor, *EfCfop, *EfTipoNf;
    QComboBox *EfSistema, *EfSituacao, *cbxEntrega;
    QCheckBox* ChkSomenteExibirEletronicas;
    QPushButton *BotaoPesquisaCliente, *BotaoFiltrar, *BotaoLimpaFiltros, *BotaoOcultarFiltro;

    // The controls of the tabs below are built with the first document
    // (montaDocumento): null until then.
    // ---- "Cabecalho" and "Escrita" --------------------------------------------------------
    QHash<QString, QGroupBox*> paineis; ///< the panels the block rights freeze, by objectName
    QHash<QString, EditDados*> cabecalho; ///< the header's boxes, by field
    QWidget* PCab_CstNF = nullptr;
    EditDados *CsosnNf = nullptr, *CstIcmsNf = nullptr;
    QCheckBox* ChkAPrazo = nullptr;
    QPushButton *CabecalhoBotaoGravar = nullptr, *CabecalhoBotaoCancelar = nullptr, *CabecalhoBotaoItens = nullptr;
    QPushButton *EscritaBotaoGravar = nullptr, *EscritaBotaoCancelar = nullptr, *EscritaBotaoItens = nullptr;

    // ---- "Lista Itens" ----------------------------------------------------------------------
    GradeDados* DbGrid_foMovFatura_ListaItens = nullptr;
    QLabel *edValorNota = nullptr, *edQtdNota = nullptr;
    QPushButton *ListaBotaoIncluir = nullptr, *ListaBotaoAlterar = nullptr, *ListaBotaoExcluir = nullptr,
                *ListaBotaoPedido = nullptr, *ListaBotaoGravaNota = nullptr;

    // ---- "Itens" ------------------------------------------------------------------------------
    QComboBox* ComboBoxOrdem = nullptr;  ///< the search order (Shift+Tab from the text)
    QLineEdit* EditPesq = nullptr;       ///< the search text
    QPushButton* BtnConsultaProduto = nullptr;
    QPushButton* JvXPButton9 = nullptr; ///< "Calc": the program of KRAV_CALCULADORA
    GradeDados* DbGrid_foMovFatura_ItensPesquisa = nullptr;
    EditDados *Dbe_Itens_Desc{}, *Dbe_Itens_Quantidade{}, *Dbe_Itens_Preco{}, *Dbe_Itens_UnidadePadrao{},
        *Dbe_Itens_Comissao{}, *Dbe_Itens_Largura{}, *Dbe_Itens_Volumes{}, *Dbe_Itens_Lote{}, *Dbe_Itens_Tamanho{},
        *Dbe_Itens_Quantidade2{}, *Dbe_Itens_Desconto{}, *Dbe_Itens_Deposito{}, *Dbe_Itens_BaseIcms{}, *Dbe_Itens_BaseIpi{};
    QComboBox* ComboBox2 = nullptr;
    QPushButton *ItensBotaoOK = nullptr, *ItensBotaoCancelar = nullptr;

    // ---- "Observações" ----------------------------------------------------------------------
    QPushButton* btObsGravarNota = nullptr;
    PainelObservacoesNota* observacoes = nullptr;
    PainelRetornoBeneficiamento* beneficiamento = nullptr;

    // ---- buttons and look-ups to other screens, the item's fiscal boxes (TfoMovFatura_botoes.cpp)
    QPushButton* JvXPButton5 = nullptr; ///< "Saldo"
    QPushButton* JvXPButton8 = nullptr; ///< "Cadastro"
    EditDados *DBEdit46 = nullptr, *DBEdit49 = nullptr; ///< the item's CFOP and complement
    EditDados* DbeNcmItem = nullptr;
    QPushButton* BotaoPesquisaNcmItem = nullptr;
    EditDados* DbeCListServi = nullptr; ///< double click: the service-list look-up
    EditDados* DbeDespAduaneiraITEM = nullptr;
    QPushButton* JvXPButton1 = nullptr; ///< "P..."
    QPushButton* JvXPButton4 = nullptr; ///< "Observações do Item"
    QPushButton* BotaoPesquisarCfopCab = nullptr;
    QComboBox* DblVendedorNf = nullptr;  ///< the header's seller, listed by name
    QComboBox* DblCstIcmsItem = nullptr; ///< the item's CST
    /// The seller list read again and standing on the header's seller.
    void carregaVendedores();
    EditDados* DbeNfeReferenciada = nullptr;
    QPushButton* JvXPButton3 = nullptr; ///< "?"
    QPlainTextEdit* InformaTxtManual_Memo = nullptr;
    QPushButton* JvXPButton6 = nullptr; ///< "Insere Carimbo"
    void mostraCadastroProduto(int produto) override;
    void mostraTextoManual(const QString& texto) override;

    /// The filter panel's boxes as typed.
    FiltroNotas filtroDigitado() const;

    // ---- TelaMovFatura ------------------------------------------------------------------------
    void habilitaItensLista(bool sim) override;
    void habilitaLista(bool sim) override;
    void listaPorOrdem(const QString& ordem) override;
    void mostraPainelCstNf(bool sim) override;
    void abasDoDocumento(bool semItens) override;
    void habilitaVendedor(bool sim) override;
    void mostraVendedor(int vendedor) override;
    void limpaTotais() override;
    QString descricaoItem() override;
    void mostraDescricaoItem(const QString& texto) override;
    QString unidadeItem() override;
    void mostraUnidadeItem(const QString& texto) override;
    QString ncmItem() override;
    void focaQuantidadeItem() override;
    bool naoSolicitaDadosImportacao() override { return false; }
    void abasDoItem(bool beneficiamento) override;
    void abasDaListaItens() override;
    void habilitaBasesItem(bool sim) override;
    void precosDoItem(const QStringList& entradas) override;
    void primeiroTipoDesconto() override {}
    void focaCancelarItem() override;
    void mostraTotais(const QString& valor, const QString& quantidade) override;
    void aplicaOrdemItens(const OrdemTabulacao& ordem) override;
    void bipe() override;
    void fecha() override;
    void mostraSoLista() override;
    void habilitaHistorico() override;
    void habilitaHistoricoEstoque(bool sim) override;
    void restauraPosicaoLista(const QString& ordem, const ChaveNota& chave) override;
    void escolhePrecoItem(int entrada) override;
    void focaCampoItem(const QString& campo) override;

protected:
    bool podeFechar() override;
    void aoFechar() override;
    bool salvaColunas() const override { return janela.GravarColunasAoFechar; }
    void aoMostrarAba(const QString& titulo) override;
    void aoMontarAba(const QString& titulo) override;
    bool enterProprio(QWidget* w) override;
    void showEvent(QShowEvent* e) override;

private:
    /// The document's tabs and their shared controls, once.
    void montaDocumento();
    void mostraCstDaNota();
    QWidget* montaLista();
    QWidget* montaCabecalho();
    QWidget* montaEscrita();
    QWidget* montaListaItens();
    QWidget* montaItens();
    QWidget* montaBeneficiamento();
    QWidget* montaObservacoes();
    void montaBotoesExtras();
    /// `acao` runs when the focus leaves `e` for another control, once
    /// what was typed is written (the box's exit).
    void aoSair(EditDados* e, std::function<void()> acao);
    void montaPaineis(QWidget* p, QGridLayout* grade, const std::vector<GrupoCampos>& grupos, int porLinha,
                      bool primeiroInteiro);
    EditDados* campo(QWidget* pai, DataSet& ds, const QString& nome, const QString& objeto = QString());
    void colunasItens();
    void gravaNota();
    void gravaItem();
    void confirmaEdicoes(QWidget* pagina);
    void produtoMudou();
    void focoMudou(QWidget* antes, QWidget* agora);
    bool noPainelPesquisa(QWidget* w) const;
    void BtnConsultaProdutoClick();
    void ordemSincronizada();
    void limpaFiltrosClick();
    void filtroAberto(bool aberto);
    void bloqueiaPaineis(const QString& aba);

    TDMMovPed& dm_;
    bool mostrada_ = false;
    bool abasCriadas_ = false;
    bool documentoMontado_ = false;
    bool titulosItens_ = false;
};

/// Registers "TfoMovFatura" in the form registry.
void registraTelaMovFatura();

} // namespace krav
