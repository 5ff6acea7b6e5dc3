#pragma once
// The "Beneficiamento" tab of the invoice window: the client's open
// remittance items, the item's quantity, price, deposit and order boxes,
// the description box and "Confirma"; installation 144 adds the product
// filter (a list of the branch's products by name, with the product search
// boxes under the other product lists) and the origin barcode box. What
// each control does is RetornoBeneficiamento's.

#include "invoicing/itens/retorno_beneficiamento.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace krav {

class CaixasBuscaProduto;
class EditDados;
class GradeDados;
class MovFaturaLogica;
class Table;

class PainelRetornoBeneficiamento : public QWidget {
    Q_OBJECT
public:
    PainelRetornoBeneficiamento(MovFaturaLogica& l, QWidget* pai = nullptr);
    ~PainelRetornoBeneficiamento() override;

    RetornoBeneficiamento logica;
    QTableWidget* grade;
    EditDados *Quant, *Qtd2, *Preco, *Dep, *OrdCompra;
    QLineEdit* descricao;
    QCheckBox* CheckBox1;
    /// Installation 144's product list (`DBLookupComboBox7`) and its
    /// search boxes; null elsewhere. Enter or a double click on a product
    /// filters the remittance list by it.
    GradeDados* produtos = nullptr;
    CaixasBuscaProduto* buscaProduto = nullptr;
    QLineEdit* Edit2;
    QPushButton* btnGravaBenef;

    /// The tab shown (`TabSheet7Show`).
    void mostrada();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraLista();
    void marcaProduto(bool marcado);
    void escolheProduto();
    bool preenchendo_ = false;
    std::unique_ptr<Table> tabelaProdutos_;
};

} // namespace krav
