#pragma once
// "Reajuste Preco Por Cliente Produto": a level-4 code and a percentage;
// "OK" adjusts list 1 and the client prices of that level's products
// (reajuste_precos.h).

#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace krav {

class TfoReajustePrecoPorCliente : public QWidget {
    Q_OBJECT
public:
    explicit TfoReajustePrecoPorCliente(QWidget* pai = nullptr);

    QLineEdit* Edit1 = nullptr;   ///< "Nivel 4"
    QLineEdit* DBEdit1 = nullptr; ///< "Percentual"
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void Button1Click();
};

} // namespace krav
