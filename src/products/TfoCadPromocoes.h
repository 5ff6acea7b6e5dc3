/*
 * Declares the promotions window, whose public widgets and logic object form one state: the
 * handlers write the fields into logica and redraw from it, so both must be kept in step.
 */
#pragma once
// "Cadastro de Promoções": the list of promotions, a promotion's data and
// its products, one page at a time; the logic is PromocoesLogica.

#include "products/promocoes.h"

#include <QWidget>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QWidget;

namespace krav {

class TfoCadPromocoes : public QWidget {
    Q_OBJECT
public:
    explicit TfoCadPromocoes(QWidget* pai = nullptr);

    // Holds the promotion and the item being edited; the private show methods read from it.
    PromocoesLogica logica;

    // "Lista"
    QTableWidget* GradePromocoes = nullptr;
    QPushButton *BtnIncluir = nullptr, *BtnAlterar = nullptr, *BtnExcluir = nullptr, *BtnFechar = nullptr;
    // "Cadastro"
    QLineEdit *EdCodigo = nullptr, *EdNome = nullptr, *EdInicio = nullptr, *EdFim = nullptr;
    QPushButton *BtnProdutos = nullptr, *BtnGravar = nullptr, *BtnCancelar = nullptr;
    // "Produtos"
    QWidget *Panel1 = nullptr, *Panel2 = nullptr;
    QTableWidget* GradeItens = nullptr;
    QPushButton *BtnIncluirItem = nullptr, *BtnAlterarItem = nullptr, *BtnExcluirItem = nullptr, *BtnFinalizar = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *EdPreco = nullptr, *EdDesconto = nullptr;
    QPushButton *BtnGravarItem = nullptr, *BtnCancelarItem = nullptr;
    QStackedWidget* Paginas = nullptr;

    void recarregaLista();
    // Needs the branch and code in logica.promocao.
    void recarregaItens();

private:
    void mostraCadastro();
    // Saves the form; true goes on to the products page, false returns to the list.
    void gravaCadastro(bool produtos);
    // True opens the item form and locks the item list; false does the reverse.
    void habilitaEntrada(bool entrada);
    void mostraItem();
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace krav
