/*
 * Asks for the number of copies and stores it in the print engine. Every change of the spin goes
 * to copiasDialogo at once, while QuantidadeCopias changes only on OK.
 */
#include "print/TfoQtdCopias.h"

#include "print/motor_impressao.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace krav {

TfoQtdCopias::TfoQtdCopias(MotorImpressao& motor, QWidget* parent)
    : QDialog(parent)
    , motor_(motor)
{
    setObjectName(QStringLiteral("foQtdCopias"));
    setWindowTitle(QStringLiteral("Quantidade de Copias"));
    spnQtdCopias = new QSpinBox(this);
    spnQtdCopias->setRange(1, 99);
    // Runs after setRange, so a stored value outside 1 to 99 is clamped, and before the connect
    // below, so presetting does not write back.
    FormShow();
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Quantidade de Copias"), this));
    l->addWidget(spnQtdCopias);
    l->addWidget(Button1);
    connect(spnQtdCopias, &QSpinBox::valueChanged, this, [this](int v) { motor_.copiasDialogo = v; });
    connect(Button1, &QPushButton::clicked, this, &TfoQtdCopias::Button1Click);
}

void TfoQtdCopias::FormShow() { spnQtdCopias->setValue(motor_.copiasDialogo); }

void TfoQtdCopias::Button1Click()
{
    motor_.QuantidadeCopias = spnQtdCopias->value();
    accept();
}

} // namespace krav
