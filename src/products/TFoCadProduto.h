#pragma once
// "Cadastro de Produtos": the products of the current branch on the
// registry frame. The decisions live in ProdutoLogica (cadastro_produto.h);
// this window adds the list's extras (advanced search, additional filters),
// the reference edit's check, the keys of the list and the tabs each
// action shows. One instance at a time, held in FoCadProduto.

#include "products/cadastro_produto.h"

#include <QPointer>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace krav {

class AbasProdutoTela;
class PainelInformacoesProduto;

class TFoCadProduto : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadProduto(QWidget* parent = nullptr);
    explicit TFoCadProduto(std::unique_ptr<ProdutoLogica> logica, QWidget* parent = nullptr);
    ~TFoCadProduto() override;

    ProdutoLogica& produto() { return static_cast<ProdutoLogica&>(logica()); }

    QPushButton* Button9 = nullptr;           ///< "Pesquisa Avançada"
    QComboBox* CbxSituacao = nullptr;         ///< "Situação do Produto"
    QLineEdit* EdFiltro[7] = {};              ///< Referência .. Marca
    QPushButton* BotaoFiltrar = nullptr;
    QPushButton* BotaoSemFiltros = nullptr;
    QLineEdit* edReferencia = nullptr;
    GradeDados* DbgAlteraListaPrecos = nullptr; ///< the "Preços" grid
    QLineEdit* EdPesqPrecos[3] = {};            ///< code, description, brand under the grid
    QComboBox* DBLookupComboBox12 = nullptr;    ///< the row's wholesale index
    QPushButton* BotaoPesquisaProduto = nullptr; ///< lookup beside the search box
    QPushButton* Button8 = nullptr;              ///< 193's "Preços" of the main tab
    QPushButton* Button11 = nullptr;             ///< "!" beside the NCM
    QPushButton* SpeedButton1 = nullptr;         ///< "$": the markup registry
    QGroupBox* JvGroupHeader2 = nullptr;         ///< "... Filtros Adicionais"
    QLineEdit* EdPesqProdutos[3] = {};           ///< the "Pesquisa" tab: code, Nome 1, Nome 3
    GradeDados* DBGrid4 = nullptr;               ///< the "Pesquisa" tab's grid
    QGroupBox* GrupoMargens = nullptr;           ///< the seven margins common to every product
    QLineEdit* EdMargem[8] = {};                 ///< 1..7

    // ---- detail tabs, copies and clone (abas_produto_tela.h)
    AbasProdutoTela* abasDetalhe = nullptr;
    QAction* ClonarProduto1 = nullptr; ///< "Clonar Produto" of the list

    // ---- the list's information panel and consultations (painel_informacoes_produto.h, consultas_produto.h)
    PainelInformacoesProduto* JvGroupHeader1 = nullptr;
    QPushButton* JvXPButton1 = nullptr; ///< "Imp Importação"
    QPushButton* JvXPButton2 = nullptr; ///< "Movimentação"

    void Button9Click();
    void BotaoPesquisaProdutoClick();
    void Button8Click();
    void SpeedButton1Click();
    /// A click on the filter panel's header: 20 pixels or 100.
    void JvGroupHeader2Click();
    /// The margins group shows the stored margins again.
    void mostraMargens();
    void BotaoFiltrarClick();
    void BotaoSemFiltrosClick();

protected:
    void estadoMudou(bool editando) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void monta();
    void leFiltro();
    void montaPrecos();
    void montaGravacao();
    void montaConsultas();
    /// F11 / F12 on a margin column of the "Preços" grid.
    bool teclaPrecos(QKeyEvent* k);
    void montaBotoes();
    void montaPesquisa();
    void montaFornecedores();
    void mostraNomesListas();
    /// Focus to the control named (or the bottom button of that name).
    void focaControle(const QString& nome);
    QString abaAnterior_;
    bool aberta_ = false;
};

/// The open registry, or null.
extern QPointer<TFoCadProduto> FoCadProduto;

/// Opens the registry (or raises the open one) on its list and puts the
/// product of the branch and code under the cursor; an inactive product
/// leaves the list where it is.
TFoCadProduto* AbreCadastroProduto(int filial, int codigo);

/// Registers the screen in the form registry.
void registraFormularioCadProduto();

} // namespace krav
