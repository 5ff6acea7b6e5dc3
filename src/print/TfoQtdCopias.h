#pragma once
// Copies dialog "Quantidade de Copias": 1 to 99; the engine keeps the spin's
// value between prints.

#include <QDialog>

class QPushButton;
class QSpinBox;

namespace krav {

class MotorImpressao;

class TfoQtdCopias : public QDialog {
    Q_OBJECT
public:
    explicit TfoQtdCopias(MotorImpressao& motor, QWidget* parent = nullptr);

    QSpinBox* spnQtdCopias;
    QPushButton* Button1;

    /// Presets the spin to the engine's value (the window is kept between prints).
    void FormShow();

public slots:
    /// OK: QuantidadeCopias takes the spin's value.
    void Button1Click();

private:
    MotorImpressao& motor_;
};

} // namespace krav
