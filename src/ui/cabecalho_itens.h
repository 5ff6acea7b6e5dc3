#pragma once
// The frame of the documents made of one header row and its numbered items
// (quotes, service orders, the contact log, the till's delivery vouchers):
// the registry frame (cadastro_base.h) for the list with its search orders
// and the header's pages, the detail-list frame (lista_detalhe.h) for the
// items, and an item panel over a product list with its own search orders.
//
//   Incluir        the branch's highest number + 1, the header inserted and
//                  committed at once in its own short transaction (taken
//                  again when another station posted that number first),
//                  then held under its record lock for the edit
//   Alterar        the header's lock (TravaRegistro, with its question)
//   Cancelar       an alteration drops its edits; an inclusion removes the
//                  header and every item of it in one transaction
//   Excluir        password, lock, question, then header and items in one
//                  transaction
//   items          numbered by one MAX query; posted one by one
//   total          one SUM query over the items, kept as Moeda
//
// A configuration (ConfigCabecalhoItens) names the tables, the number field,
// the item panel's fields and the hooks where a document has rules of its
// own. The logic runs without a window; FormCabecalhoItens builds one.

#include "core/moeda.h"
#include "ui/cadastro_base.h"
#include "ui/lista_detalhe.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace krav {

class CabecalhoItensLogica;
class EditDados;
class GradeDados;
class TitulosAmarelos;

/// A refusal of an item's save: the message and the field to focus.
struct RecusaItem {
    QString mensagem;
    QString campo;
};

struct ConfigCabecalhoItens {
    /// The header: table, branch field, list, search orders, pages and
    /// fields. The frame adds the items' page and its rules.
    ConfigCadastro cabecalho;
    /// The header's number field (the key after the branch and the extra
    /// fields).
    QString campoNumero;
    /// The documents' branch field and, when above 0, the one branch the
    /// screen works on whatever the current one (otherwise the current).
    QString campoFilialDocumento = QStringLiteral("Filial");
    int filialFixa = 0;
    /// Key fields between the branch and the number (a client's contacts
    /// are numbered per client) and their values now.
    QStringList camposExtra;
    std::function<QVariantList()> valoresExtra;
    /// The items: table, master fields (branch, number), ordinal field.
    ConfigListaDetalhe itens;
    /// Caption of the items' page.
    QString paginaItens = QStringLiteral("Itens");
    /// What the total sums per item (fields of the items' table); empty:
    /// the document has no total (none is read or shown).
    QString expressaoTotal = QStringLiteral("Quantidade * Preco_Unit");
    /// The items' grid: (field, title).
    std::vector<std::pair<QString, QString>> colunasItens;
    /// How the items' numbers show in the grid: (field, format such as
    /// "###,###,##0.00"); a field not named shows as stored.
    std::vector<std::pair<QString, QString>> formatosItens;
    /// The item panel's edits: (field, caption).
    std::vector<std::pair<QString, QString>> camposItem;
    /// Fields of `camposItem` edited as a memo (Enter makes a new line,
    /// Tab leaves it); written into the item by its save.
    QStringList memosItem;
    /// The header's first page sits under the list, on the list's page:
    /// the list usable while browsing, the fields while editing.
    bool edicaoSobLista = false;
    /// The items are reached while browsing: "Itens" stands with the
    /// list's commands (not while the header is edited), the items are
    /// written one by one under the document the list stands on, "Voltar"
    /// goes back to the list, and the item panel shows, disabled, while no
    /// item is edited (the contact log).
    bool itensAoNavegar = false;
    /// "Encerrar" (the items left while the header is edited) saves the
    /// document (the quotes); false: the header's pages again with the
    /// focus on "Gravar", nothing saved yet (the service orders).
    bool encerrarGrava = true;
    QString perguntaExcluirItem = QStringLiteral("Confirma eliminação deste item ?");

    /// The product list of the item panel; empty: the panel has none.
    QString tabelaProdutos;
    QString filtroProdutos;  ///< condition besides the branch (":F" none)
    std::vector<OrdemPesquisa> ordensProduto;
    int ordemProdutoInicial = 0;
    std::vector<std::pair<QString, QString>> colunasProduto;
    /// The product list's order is chosen by a click on a column's title
    /// (the chosen one yellow; the n-th of `colunasProduto` orders by the
    /// n-th of `ordensProduto`), not from a drop-down.
    bool ordemProdutoPeloTitulo = false;

    /// Fields of a new header besides the branch and the number.
    std::function<void(CabecalhoItensLogica&, Table& cabecalho)> novoCabecalho;
    /// The header's checks before its post; false stays in edit (told).
    std::function<bool(CabecalhoItensLogica&)> validaCabecalho;
    /// After the header was saved (the print that follows a save).
    std::function<void(CabecalhoItensLogica&)> aposGravar;
    /// Fields of a new item besides its key.
    std::function<void(CabecalhoItensLogica&, Table& item)> novoItem;
    /// The item's checks; a message keeps it in edit.
    std::function<RecusaItem(CabecalhoItensLogica&, Table& item)> validaItem;
    /// The product list moved while an item is edited: fill the item.
    std::function<void(CabecalhoItensLogica&, Table& item, Table& produto)> preencheItem;
    /// After an item was saved (inclusao: it was new).
    std::function<void(CabecalhoItensLogica&, Table& item, bool inclusao)> aposGravarItem;
    /// The item takes the product chosen when it is saved (not before).
    bool preencheAoGravar = false;
    /// The product list moving fills the item; false: only produtoMudou()
    /// does (a double click or Enter on the product).
    bool preencheAoMover = true;
    /// How many times a number another station took first is taken again.
    int tentativasNumero = 10;
};

/// The product list's orders: "Codigo" (the key, a whole number; other text
/// is no search), "Nome" (index "Nome") and, with `referencia`,
/// "Referencia" (index "referencia do produto"); captions as given.
std::vector<OrdemPesquisa> ordensProduto(const QString& codigo, const QString& nome, const QString& referencia = {});

class CabecalhoItensLogica : public CadastroLogica {
public:
    explicit CabecalhoItensLogica(ConfigCabecalhoItens cfg, Banco* banco = nullptr);
    ~CabecalhoItensLogica() override;

    const ConfigCabecalhoItens& configuracao() const { return cfgItens_; }
    ListaDetalheLogica& itens() { return *itens_; }
    Table& Itens() { return itens_->tabela(); }
    /// The product list of the item panel (null without one).
    Table* Produtos() { return produtos_.get(); }

    /// The branch's highest number + 1 (1 for the first).
    int proximoNumero();
    /// The header's number now (0 without a row).
    int numero();
    /// The branch the documents are of (filialFixa, or the current one).
    int filialDocumento() const;
    /// The key before the number: branch and extra fields' values.
    QVariantList chaveDocumento() const;

    bool FormShow() override;
    bool BotaoIncluirClick() override;
    bool BotaoAlterarClick() override;
    bool BotaoGravarClick() override;
    void BotaoCancelarClick() override;
    bool BotaoExcluirClick() override;

    // ---- the pages ---------------------------------------------------------
    /// The items' page shows instead of the header's ("Itens").
    void mostraItens(bool sim);
    bool mostrandoItens() const { return mostraItens_; }
    /// Items may be written now: the header is edited, or its items are
    /// shown while browsing (itensAoNavegar).
    bool itensLiberados() const { return editando() || (cfgItens_.itensAoNavegar && mostraItens_); }

    // ---- items ---------------------------------------------------------------
    bool incluirItem();
    bool alterarItem();
    bool gravarItem();
    void cancelarItem();
    bool excluirItem();
    bool editandoItem() const { return itens_->editando(); }
    /// The field the last refused item save names.
    const QString& campoRecusado() const { return campoRecusado_; }

    /// The product list moved: fills the item being edited.
    void produtoMudou();
    int ordemProduto() const { return ordemProduto_; }
    void mudaOrdemProduto(int i);
    /// Moves the product list to the nearest row of the text.
    bool pesquisaProduto(const QString& texto);

    // ---- total ---------------------------------------------------------------
    /// Sums the items again (one query).
    void atualizaTotal();
    Moeda total() const { return total_; }
    /// "%14.2n".
    QString textoTotal() const;

    /// The client `codigo` of the documents' branch chosen on the header:
    /// each (client field, header field) pair copied, cut to the header
    /// field's size; false when there is no such client.
    bool copiaCliente(int codigo, const std::vector<std::pair<QString, QString>>& campos);

    /// Told when the items, the total or the pages change.
    std::function<void()> aoMudarItens;
    /// Named points inside the writes ("itens": a document's items deleted,
    /// its header not yet), where tests stop a second station.
    std::function<void(const char*)> marco;

protected:
    bool validaGravacao() override;

private:
    void avisaItens();
    /// Deletes the header `numero` of the current branch and its items in
    /// one transaction; `cabecalhoNaTabela`: through the cursor, which
    /// stands on it.
    void removeDocumento(int numero, bool cabecalhoNaTabela);
    QVariantList chaveItens(int numero) const { return chaveDocumento() + QVariantList{numero}; }
    /// "Filial = ? AND ..." over the branch and extra fields, and the number.
    QString condicaoDocumento(bool comNumero) const;

    ConfigCabecalhoItens cfgItens_;
    std::unique_ptr<ListaDetalheLogica> itens_;
    std::unique_ptr<Table> produtos_;
    int incluido_ = 0;  // the number an inclusion took, for its cancel
    bool mostraItens_ = false;
    int ordemProduto_ = 0;
    Moeda total_;
    QString campoRecusado_;
};

// ---- the window ---------------------------------------------------------------

class FormCabecalhoItens : public FormCadastro {
    Q_OBJECT
public:
    explicit FormCabecalhoItens(std::unique_ptr<CabecalhoItensLogica> logica, QWidget* parent = nullptr);
    ~FormCabecalhoItens() override;

    CabecalhoItensLogica& logicaItens() { return static_cast<CabecalhoItensLogica&>(logica()); }

    QPushButton* BotaoItens;      ///< on the header's page row: shows the items
    QWidget* PaginaItens;
    GradeDados* GradeItens;
    QPushButton *BotaoIncItem, *BotaoAltItem, *BotaoExcItem, *BotaoEncerrar;
    QLabel* RotuloTotal;
    QWidget* PainelItem;          ///< the item panel, shown while an item is edited
    GradeDados* GradeProdutos = nullptr;
    QComboBox* ComboOrdemProduto = nullptr;
    TitulosAmarelos* TitulosProduto = nullptr; ///< with the order chosen by title
    QLineEdit* EdProduto = nullptr;
    QWidget* ExtrasItem;          ///< a configuration's own controls of the panel
    QPushButton *BotaoGravarItem, *BotaoCancelarItem;
    EditDados* editItem(const QString& campo) const;

    void mostraItens();

protected:
    void estadoMudou(bool editando) override;
    QWidget* controleFoco() override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void focaRecusado();
    /// "Itens" while browsing needs a document the list stands on.
    void habilitaItens();
    /// The item memos' texts into the item (before its save).
    void gravaMemosItem();
    std::vector<EditDados*> edits_;
    std::vector<std::pair<QString, QPlainTextEdit*>> memosItem_;
    QWidget* paginaSobLista_ = nullptr;
    bool itemEmEdicao_ = false;
    bool paginaItensVista_ = false;
};

} // namespace krav
