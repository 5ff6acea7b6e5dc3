#pragma once
// "Pedidos do Cliente": the window of the open-order picker. Keyboard first:
// Enter on an order opens its lines, Enter on a line opens its sizes, Enter
// in the size grid goes to the next row's quantity, Enter in a box goes to
// the next control, Tab leaves a grid, Alt and a button's letter press it.
// Every decision is in EscolhaPedidosLogica.

#include "invoicing/pedidos/escolha_pedidos.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace krav {

class MovFaturaLogica;
class TelaMovFatura;

/// What closing the picker hands to the invoice screen.
struct FechamentoPedidos {
    int CondicaoPagamentoPedido = 0;
    int TransportadoraPedido = 0;
};

/// "Pedido" of the item list: the picker over the current header's client,
/// its passes transferred into the header's items; on closing the item
/// list is shown again.
FechamentoPedidos abrePedidosAbertos(MovFaturaLogica& logica, TelaMovFatura& tela);

class TfoMovFatPedidoParcial : public QDialog {
    Q_OBJECT
public:
    /// `cliente`: the invoice header's client. `maoDeObra`: the labour
    /// editor's picker ("Mao de Obra do Cliente").
    TfoMovFatPedidoParcial(Banco& b, int cliente, QWidget* parent = nullptr, bool maoDeObra = false);
    ~TfoMovFatPedidoParcial() override;

    EscolhaPedidosLogica logica;

    QLineEdit* Edit3;      ///< order number search
    QLineEdit* Edit4;      ///< client order number search
    QLineEdit* MaskEdit1;  ///< emission date
    QCheckBox* CheckBox1;  ///< "Mostrar todos"
    QTableWidget* DBGrid1; ///< orders
    QTableWidget* DBGrid2; ///< open lines, several may be chosen
    QWidget* Panel1;       ///< sizes and the size grid
    QTableWidget* DBGrid4; ///< size rows of the line
    QTableWidget* SG;      ///< the size grid
    QLineEdit* Edit1;      ///< grid quantity
    QLineEdit* Edit2;      ///< grid value
    QLineEdit* edNomeProd;
    QWidget* Panel2;       ///< discount (installation 8)
    QLineEdit* edDesconto;
    QComboBox* ComboBox1;
    QLabel* lbPreco;
    QLineEdit* DBEdit2;    ///< price of the line (installation 8)
    QPushButton* btnPedido;
    QPushButton* btnItem;
    QPushButton* btnGrade;
    QPushButton* btnFechar;
    QPushButton* btnCopiaGrade;
    QPushButton* btnCopiaItem;

    /// Shows the logic's state again.
    void mostra();

    /// Escape and the window's close leave as "Fechar" does.
    void reject() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraPedidos();
    void mostraLinhas();
    void mostraTamanhos();
    void mostraGrade();
    void mostraTotais();
    void leCaixas();
    void proximoControle(QWidget* w);
    bool mostrando_ = false;
    QObject* letras_ = nullptr; ///< the answer to Alt and a button's letter
};

} // namespace krav
