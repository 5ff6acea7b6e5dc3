/*
 * Adds up list prices times quantities over a searchable product list and shows the running total.
 * The grid and the search boxes are given the same table, produtos_, and Soma takes the price from
 * that table's current record. Focus runs in a circle: a search box confirms into the quantity,
 * Enter there adds, and Soma returns to the description. The sum itself lives in logica, whose
 * text is copied to lTotal after every change.
 */
#include "pos/TfoOrcamento.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "products/busca_produto.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace krav {

// Brazilian format with two decimals, padded on the left to 10 characters: 1234.5 becomes
// "1.234,50" with two spaces before it. A longer text is not cut.
QString SomaOrcamento::texto() const
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(total_.paraDouble(), 'f', 2).rightJustified(10);
}

TfoOrcamento::TfoOrcamento(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoOrcamento"));
    setWindowTitle(QString::fromUtf8("ORÇAMENTO"));
    auto* raiz = new QVBoxLayout(this);
    // The table needs its database before montaListaProdutos is given it.
    produtos_.setBanco(&bancoEmpresa());
    DBGrid1 = new GradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    montaListaProdutos(*DBGrid1, produtos_, contexto().FilialAtual,
                       {{QStringLiteral("Cod_Reduz"), QStringLiteral("Código")}, {QStringLiteral("NOME1"), QStringLiteral("Nome")},
                        {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")}, {QStringLiteral("LISTA1"), QStringLiteral("Preço")}});
    busca = new CaixasBuscaProduto(produtos_, contexto().FilialAtual, this);
    raiz->addWidget(busca);
    raiz->addWidget(DBGrid1, 1);
    auto* baixo = new QHBoxLayout;
    baixo->addWidget(new QLabel(QStringLiteral("Quantidade"), this));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // The minimum of 1 means a sum can neither skip the price nor subtract it.
    SpinEdit1->setRange(1, 99999);
    baixo->addWidget(SpinEdit1);
    btSoma = new QPushButton(QStringLiteral("Soma"), this);
    btSoma->setObjectName(QStringLiteral("btSoma"));
    btZera = new QPushButton(QStringLiteral("Zera"), this);
    btZera->setObjectName(QStringLiteral("btZera"));
    btFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    for (QPushButton* b : {btSoma, btZera, btFechar}) {
        // The spin box passes Enter on to the dialog after handling it; a default button would
        // then be pressed as well.
        b->setAutoDefault(false);
        baixo->addWidget(b);
    }
    baixo->addStretch(1);
    baixo->addWidget(new QLabel(QStringLiteral("Total"), this));
    lTotal = new QLabel(logica.texto(), this);
    lTotal->setObjectName(QStringLiteral("lTotal"));
    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 5);
    grande.setBold(true);
    lTotal->setFont(grande);
    baixo->addWidget(lTotal);
    raiz->addLayout(baixo);
    // Enter in a search box goes to the quantity; Enter there adds (and
    // goes back to the description).
    busca->aoConfirmar = [this] {
        SpinEdit1->setFocus();
        SpinEdit1->selectAll();
    };
    connect(SpinEdit1, &QSpinBox::editingFinished, this, [this] {
        // editingFinished comes both on Enter and when the focus leaves. The test lets only Enter
        // add: without it, tabbing away would add, and so would Soma's own move of the focus,
        // counting the product twice.
        if (SpinEdit1->hasFocus())
            Soma();
    });
    connect(btSoma, &QPushButton::clicked, this, &TfoOrcamento::Soma);
    connect(btZera, &QPushButton::clicked, this, &TfoOrcamento::Zera);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    busca->EdDescricao->setFocus();
    resize(900, 520);
}

// produtos_ is destroyed before the base class deletes the child widgets, so the grid must let go
// of the table while it still exists.
TfoOrcamento::~TfoOrcamento() { DBGrid1->setDataSource(nullptr); }

void TfoOrcamento::Soma()
{
    // With no record there is no price to read; total and quantity stay as they are.
    if (!produtos_.Active() || produtos_.IsEmpty())
        return;
    // A price of 12.50 with quantity 3 adds 37.50, so a total of 10.00 becomes 47.50.
    logica.soma(Moeda::deDouble(produtos_[QStringLiteral("LISTA1")].AsFloat()), SpinEdit1->value());
    lTotal->setText(logica.texto());
    SpinEdit1->setValue(1);
    busca->EdDescricao->setFocus();
}

void TfoOrcamento::Zera()
{
    // The quantity and the current product are left alone; only the sum restarts.
    logica.zera();
    lTotal->setText(logica.texto());
}

} // namespace krav
