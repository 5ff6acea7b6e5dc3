/*
 * Shows the origins held by logica as a five-column table and hands the chosen row back to it by
 * position. Showing the window loads logica and fills the table. Settling by button, double click
 * or Enter goes through Button2Click, which redraws the table and closes the window once logica
 * reports the line done. Row i of the table stands for entry i of logica.origens(), so the table
 * must be redrawn after a settling, before another row is chosen.
 */
#include "invoicing/beneficiamento/TfoEscolheBeneficiamento.h"

#include "core/formato.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

TfoEscolheBeneficiamento::TfoEscolheBeneficiamento(Banco& b, const LinhaBeneficiamento& destino, Moeda quantidade,
                                                   int codReduz, QWidget* parent)
    : QDialog(parent), logica(b, destino, quantidade, codReduz)
{
    setObjectName(QStringLiteral("foEscolheBeneficiamento"));
    setWindowTitle(QStringLiteral("Escolha a nota de remessa"));
    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
    setFixedSize(521, 281);
    auto* raiz = new QVBoxLayout(this);
    DBGrid1 = new QTableWidget(0, 5, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("NOTA"), QStringLiteral("DATA"), QStringLiteral("IT"),
                                        QStringLiteral("PRODUTO"), QStringLiteral("SALDO")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    DBGrid1->installEventFilter(this);
    raiz->addWidget(DBGrid1);
    auto* baixo = new QHBoxLayout;
    lbQuantidade = new QLabel(this);
    lbQuantidade->setObjectName(QStringLiteral("lbQuantidade"));
    baixo->addWidget(lbQuantidade, 1);
    Button2 = new QPushButton(QStringLiteral("Baixar"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Fechar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    baixo->addWidget(Button2);
    baixo->addWidget(Button1);
    raiz->addLayout(baixo);
    connect(Button2, &QPushButton::clicked, this, &TfoEscolheBeneficiamento::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TfoEscolheBeneficiamento::Button1Click);
    // The signal's row and column are dropped: the mouse press has already made the clicked row
    // current, and Button2Click reads the current row.
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { Button2Click(); });
}

void TfoEscolheBeneficiamento::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfoEscolheBeneficiamento::FormShow()
{
    logica.FormShow();
    mostraLista();
    DBGrid1->setFocus();
}

void TfoEscolheBeneficiamento::mostraLista()
{
    const auto& o = logica.origens();
    DBGrid1->setRowCount(int(o.size()));
    for (int i = 0; i < int(o.size()); ++i) {
        const QStringList textos{QString::number(o[size_t(i)].origem.numNota), o[size_t(i)].origem.dataEnt.toString(QStringLiteral("dd/MM/yyyy")),
                                 QString::number(o[size_t(i)].origem.numItem), o[size_t(i)].produto,
                                 FormatFloat(QStringLiteral("###,##0.00"), o[size_t(i)].saldo)};
        for (int c = 0; c < textos.size(); ++c) {
            // setItem gives the item to the table, which deletes the one it replaces, so redrawing
            // over old rows leaks nothing.
            auto* item = new QTableWidgetItem(textos[c]);
            if (c == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            DBGrid1->setItem(i, c, item);
        }
    }
    // selectRow also makes the row current, so Enter can settle at once. After a settling the
    // cursor is back on the first origin.
    if (!o.empty())
        DBGrid1->selectRow(0);
    lbQuantidade->setText(QStringLiteral("A baixar: ") + FormatFloat(QStringLiteral("###,##0.00"), logica.QuantidadeABaixar));
}

void TfoEscolheBeneficiamento::Button2Click()
{
    const int linha = DBGrid1->currentRow();
    // Without a current row the index passed is the list's size rather than -1: with three origins
    // that is 3, while 0 to 2 name a row. A false answer leaves table and window as they are.
    if (!logica.Baixar(linha < 0 ? int(logica.origens().size()) : linha))
        return;
    mostraLista();
    // Closing through Button1Click means a settled line and "Fechar" both end the dialog with
    // accept().
    if (logica.concluido())
        Button1Click();
}

bool TfoEscolheBeneficiamento::eventFilter(QObject* o, QEvent* e)
{
    if (o == DBGrid1 && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Button2Click();
            // The key stops here; passed on, it could reach QDialog, which presses its default
            // button on Enter.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace krav
