#pragma once
// The small screens of the price reports: the client price list, the
// price-versus-cost report and the one-product-at-a-time price list.

#include "products/listas_preco.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace krav {

/// "Lista de preços por cliente / produto": stays open after printing.
class TfoListaPrecoClienteProduto : public QWidget {
    Q_OBJECT
public:
    explicit TfoListaPrecoClienteProduto(QWidget* pai = nullptr);
    void Button1Click();
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

/// "Diferença entre preço de venda e custo": closes after printing.
class TfoRelDiferencaPreco : public QWidget {
    Q_OBJECT
public:
    explicit TfoRelDiferencaPreco(QWidget* pai = nullptr);
    void Button1Click();
    std::array<QComboBox*, 6> inicial{}, final_{}; ///< levels 1..5 at [1]..[5]
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool mostrada_ = false;
};

/// "Lista de Preço Avulsa": one product per "OK", "Fechar" ends the list.
class TfoListaPrecoAvulsa : public QWidget {
    Q_OBJECT
public:
    explicit TfoListaPrecoAvulsa(QWidget* pai = nullptr);
    ~TfoListaPrecoAvulsa() override;
    void Button1Click();
    void Button2Click();
    QLineEdit *edCodReduz = nullptr, *Edit1 = nullptr;
    std::array<QCheckBox*, 4> CheckBox{}; ///< lists 1..3 at [1]..[3]
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    std::unique_ptr<ListaAvulsa> lista_;
};

/// Registers the screens of the price lists and price reports.
void registraFormulariosRelatoriosPrecos();

} // namespace krav
