#pragma once
// "Ficha de Estoque": the stock card, in its two forms (ficha_estoque.h):
// TFoFichadeEstoque (sizes, deposit range, second unit, prices, orders)
// and TfoConsFichaEstoque2 (colour and size lists). One window class,
// built for its variant. "Proximo" pages through the card already built.

#include "data/dataset.h"
#include "products/ficha_estoque.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace krav {

class CaixasBuscaProduto;
class GradeDados;

class TelaFichaEstoque : public QDialog {
    Q_OBJECT
public:
    TelaFichaEstoque(VarianteFicha variante, QWidget* pai = nullptr);
    ~TelaFichaEstoque() override;

    VarianteFicha variante() const { return variante_; }
    /// The card on a product: its code in the "Codigo" box (the list in
    /// code order and on it) and the month ("mm/yyyy").
    void posiciona(int produto, const QString& mesAno);
    void BotaoIniciarClick();
    void BotaoProximoClick();
    /// The page on screen (0 the first).
    int paginaAtual() const { return pagina_; }

    Table TEstProma;
    GradeDados* DbgProdutos = nullptr;
    CaixasBuscaProduto* busca = nullptr;
    QLineEdit* EdMesAno = nullptr;
    QLineEdit* EdDepositoDe = nullptr;  ///< full card
    QLineEdit* EdDepositoAte = nullptr; ///< full card
    QLineEdit* EdTamanho = nullptr;     ///< full card
    QCheckBox* CbQuant2 = nullptr;      ///< full card
    QComboBox* CbCor = nullptr;         ///< colour card
    QComboBox* CbTamanho = nullptr;     ///< colour card
    QPushButton* BotaoIniciar = nullptr;
    QPushButton* BotaoProximo = nullptr;
    QPushButton* BotaoFechar = nullptr;
    QTableWidget* GradeLinhas = nullptr;
    QLabel* LbAnteriorValor = nullptr;
    QLabel* LbAnteriorQtd = nullptr;
    QLabel* LbFinalQtd = nullptr;
    QLabel* LbFinalValor = nullptr;
    QLabel* LbVales = nullptr;
    QLabel* LbPedidos = nullptr;
    QLabel* LbCompras = nullptr;
    QList<QLabel*> LbPrecos;
    FichaEstoque ficha;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void mostraPagina();
    void produtoMudou();
    VarianteFicha variante_;
    int pagina_ = 0;
};

class TFoFichadeEstoque : public TelaFichaEstoque {
    Q_OBJECT
public:
    explicit TFoFichadeEstoque(QWidget* pai = nullptr) : TelaFichaEstoque(VarianteFicha::Completa, pai) {}
};

class TfoConsFichaEstoque2 : public TelaFichaEstoque {
    Q_OBJECT
public:
    explicit TfoConsFichaEstoque2(QWidget* pai = nullptr) : TelaFichaEstoque(VarianteFicha::Cores, pai) {}
};

} // namespace krav
