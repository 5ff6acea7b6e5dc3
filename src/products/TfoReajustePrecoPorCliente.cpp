/*
 * Collects a level-4 code and a percentage and passes them to ConfirmaReajuste, which does the
 * adjustment and reports its progress back to the bar. The controls are created without a parent;
 * adding them to the form layout gives them to the window, which deletes itself on close.
 */
#include "products/TfoReajustePrecoPorCliente.h"

#include "core/arredondamento.h"
#include "core/formato.h"
#include "products/reajuste_precos.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace krav {

TfoReajustePrecoPorCliente::TfoReajustePrecoPorCliente(QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("foReajustePrecoPorCliente"));
    setWindowTitle(QStringLiteral("Reajuste Preco Por Cliente Produto"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* f = new QFormLayout(this);
    Edit1 = new QLineEdit(QStringLiteral("000"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(3);
    DBEdit1 = new QLineEdit;
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    f->addRow(QStringLiteral("Nivel 4"), Edit1);
    f->addRow(QStringLiteral("Percentual"), DBEdit1);
    ProgressBar1 = new QProgressBar;
    f->addRow(ProgressBar1);
    auto* b = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("OK"));
    Button2 = new QPushButton(QStringLiteral("Cancelar"));
    b->addWidget(Button1);
    b->addWidget(Button2);
    f->addRow(b);
    connect(Button1, &QPushButton::clicked, this, &TfoReajustePrecoPorCliente::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
}

void TfoReajustePrecoPorCliente::Button1Click()
{
    // Shown "##0.00": the percentage is kept to cents.
    const Moeda percentual = ArredondaAbnt(2, LeMoeda(DBEdit1->text()).value_or(Moeda()));
    // The maximum is set before the value because QProgressBar ignores a value outside its range:
    // with the initial maximum of 100, step 150 of 250 would not show. A percentage that cannot be
    // read arrives here as a default Moeda.
    const bool fecha = ConfirmaReajuste(Edit1->text(), percentual, [this](int feitos, int total) {
        ProgressBar1->setMaximum(total);
        ProgressBar1->setValue(feitos);
    });
    // The window stays open, with its entries, when ConfirmaReajuste returns false.
    if (fecha)
        close();
}

} // namespace krav
