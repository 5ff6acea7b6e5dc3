#pragma once
// "Mao de Obra / Serviços :": the window of the labour items editor.
// Keyboard first: Enter goes to the next control (in the item grid, to the
// next column); in the product search Enter picks the product and Esc
// hides the search. Every decision is in MaoDeObraItens, which outlives the
// window; the enabled controls follow its browse and edit states.

#include "invoicing/mao_de_obra/mao_de_obra_itens.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace krav {

class CaixasBuscaProduto;
class GradeDados;
class MovFaturaLogica;
class Table;

class TfoMaodeObraItens : public QDialog {
    Q_OBJECT
public:
    /// Opens on `editor` (FormShow runs here); closing runs its FormClose.
    TfoMaodeObraItens(MaoDeObraItens& editor, QWidget* parent = nullptr);
    ~TfoMaodeObraItens() override;

    MaoDeObraItens& editor;

    QTableWidget* DBGrid1;   ///< the labour items
    QWidget* Panel1;         ///< the item panel
    QLineEdit* edCodReduz;
    QLineEdit* edDescricao;
    QLineEdit* edQuantidade;
    QLineEdit* edPreco;
    QLineEdit* edDesconto;
    QLineEdit* edUnidade;
    QLineEdit* edCListServ;
    QCheckBox* chkIssqnRetido;
    QCheckBox* chkIndTotal;
    QPushButton* Button1;    ///< "Pesquisar"
    QWidget* Panel2;         ///< the product search
    CaixasBuscaProduto* busca;
    GradeDados* DBGrid4;
    QLineEdit* edDescontoTotal;
    QLineEdit* Edit1;        ///< labour CFOP
    QLineEdit* Edit2;        ///< its complement
    QPushButton* btnPedidoParcial;
    QPushButton* btnIncluir;
    QPushButton* btnAlterar;
    QPushButton* btnExcluir;
    QPushButton* btnGravar;
    QPushButton* btnCancelar;
    QPushButton* btnFechar;

    /// Shows the editor's items and state again.
    void mostra();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    void leItem();
    void leCfop();
    void mostraItem();
    int itemAtual() const;
    void escolheDaBusca();
    std::unique_ptr<Table> produtos_;
    bool fechado_ = false;
};

/// The editor over the invoice screen's current header, shown modally;
/// its "Pedido parcial" opens the labour picker on the header's client.
void abreMaoDeObraItens(MaoDeObraItens& editor, MovFaturaLogica& logica);

} // namespace krav
