#pragma once
// The delivery-voucher screens: the registry (the header-and-items window
// with the client's open orders and their items in the item panel) and the
// open-voucher listing.

#include "orders/orcamentos/vales_entrega.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace krav {

class GradeDados;

class TFoCadVales : public FormCabecalhoItens {
    Q_OBJECT
public:
    explicit TFoCadVales(QWidget* parent = nullptr);
    ~TFoCadVales() override;
    ValeLogica& vale() { return static_cast<ValeLogica&>(logica()); }

    GradeDados* GradePedidos;
    GradeDados* GradeItensPedido;
    QLineEdit* EdPesquisaPedido;
    QPushButton* BtnTodos;

protected:
    void estadoMudou(bool editando) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    int clienteCopiado_ = -1;
};

/// "Relação de vales em aberto": the period, the kind and the client.
class TfoRelValesEmAberto : public QDialog {
    Q_OBJECT
public:
    explicit TfoRelValesEmAberto(QWidget* parent = nullptr);
    QLineEdit *EdInicial, *EdFinal, *EdCliente;
    QComboBox* CbTipo;
    QPushButton *BtnOK, *BtnCancelar;
    /// Reads the fields (a bad date stops with its message) and prints;
    /// true when the screen is done.
    bool BtnOKClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

/// Registers TFoCadVales and TfoRelValesEmAberto.
void registraFormulariosVales();

} // namespace krav
