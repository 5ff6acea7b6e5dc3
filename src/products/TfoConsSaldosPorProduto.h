#pragma once
// "Consulta de Saldos por Produto": a product list with its search boxes,
// the month, and the balance grid of the product by colour, store and size
// (saldos_por_produto.h holds the query).

#include "data/dataset.h"
#include "products/saldos_por_produto.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace krav {

class CaixasBuscaProduto;
class GradeDados;

class TfoConsSaldosPorProduto : public QDialog {
    Q_OBJECT
public:
    explicit TfoConsSaldosPorProduto(QWidget* pai = nullptr);
    ~TfoConsSaldosPorProduto() override;

    /// How every caller opens the screen on a product: its code in the
    /// "Codigo" box (the list on it, kept there as the screen shows) and
    /// the month ("mm/yyyy").
    void posiciona(int produto, const QString& mesAno);
    /// "OK": the query for the product under the list's cursor.
    void BotaoOkClick();
    /// Column visibility from the two "Ocultar" boxes.
    void aplicaOcultos();

    Table TEstProma;
    GradeDados* DbgProdutos = nullptr;
    CaixasBuscaProduto* busca = nullptr;
    QLineEdit* EdMesAno = nullptr;
    QCheckBox* CbTodasLojas = nullptr;
    QCheckBox* CbOcultaCor = nullptr;
    QCheckBox* CbOcultaTamanhos = nullptr;
    QPushButton* BotaoOk = nullptr;
    QPushButton* BotaoFechar = nullptr;
    QTableWidget* GradeSaldos = nullptr;
    QProgressBar* ProgressBar1 = nullptr; ///< counts the company list's stores read
    SaldosPorProduto ultimo;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<QObject> letras_; ///< the answer to Alt and a button's letter
};

} // namespace krav
