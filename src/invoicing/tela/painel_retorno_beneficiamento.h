#pragma once
// The "Beneficiamento" tab of the invoice window: the client's open
// remittance items, the item's quantity, price, deposit and order boxes,
// the description box and "Confirma"; installation 144 adds the product
// filter and the origin barcode box. What each control does is
// RetornoBeneficiamento's.

#include "invoicing/itens/retorno_beneficiamento.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace krav {

class EditDados;
class MovFaturaLogica;

class PainelRetornoBeneficiamento : public QWidget {
    Q_OBJECT
public:
    PainelRetornoBeneficiamento(MovFaturaLogica& l, QWidget* pai = nullptr);

    RetornoBeneficiamento logica;
    QTableWidget* grade;
    EditDados *Quant, *Qtd2, *Preco, *Dep, *OrdCompra;
    QLineEdit* descricao;
    QCheckBox* CheckBox1;
    QLineEdit* produto;
    QLineEdit* Edit2;
    QPushButton* btnGravaBenef;

    /// The tab shown (`TabSheet7Show`).
    void mostrada();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraLista();
    bool preenchendo_ = false;
};

} // namespace krav
