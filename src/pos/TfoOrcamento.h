#pragma once
// "ORÇAMENTO" (F11 of the till): a price adding machine over the branch's
// products that records nothing. "Soma" adds the chosen product's list
// price times the quantity to the total and sets the quantity back to 1;
// "Zera" empties the total.

#include "core/moeda.h"
#include "data/dataset.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace krav {

class CaixasBuscaProduto;
class GradeDados;

/// The running total.
class SomaOrcamento {
public:
    void soma(Moeda lista1, int quantidade) { total_ += lista1 * Moeda::deDouble(quantidade); }
    void zera() { total_ = Moeda(); }
    Moeda total() const { return total_; }
    /// The total as shown ("%10.2n").
    QString texto() const;

private:
    Moeda total_;
};

class TfoOrcamento : public QDialog {
    Q_OBJECT
public:
    explicit TfoOrcamento(QWidget* parent = nullptr);
    ~TfoOrcamento() override;

    GradeDados* DBGrid1;
    CaixasBuscaProduto* busca;
    QSpinBox* SpinEdit1;
    QLabel* lTotal;
    QPushButton *btSoma, *btZera, *btFechar;
    SomaOrcamento logica;

    void Soma();
    void Zera();

private:
    Table produtos_{QStringLiteral("Estproma")};
};

} // namespace krav
