/*
 * Shows a branch's sellers in a grid and keeps the code of the one picked as the till's operator.
 * The constructor only builds the widgets; showEvent reads the branch names and the sellers each
 * time the dialog is shown. Row l of Grade stands for vendedores_[l], and BotaoOkClick relies on
 * that to turn the current row into a seller code. The OK button, a double click and Enter in the
 * grid all end in BotaoOkClick, which writes through the reference that
 * VendedorOperadorEscolhido() returns.
 */
#include "pos/TfoFrenteCaixaOperador.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/sessao.h"
#include "pos/frente_caixa.h"
#include "ui/campo_dados.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

std::vector<VendedorOperador> VendedoresOperador(Banco& b, int filial)
{
    std::vector<VendedorOperador> r;
    // The query's order becomes the order of the grid rows. A branch without sellers gives an
    // empty vector, which the callers must expect.
    ConsultaLinhas(b, QStringLiteral("SELECT Cod_Vende, NOME_VENDE FROM Vendedor WHERE Filial = ? ORDER BY Cod_Vende"), {filial},
                   [&](const LinhaConsulta& q) { r.push_back({int(q.inteiro(0)), q.texto(1).trimmed()}); });
    return r;
}

TfoFrenteCaixaOperador::TfoFrenteCaixaOperador(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoFrenteCaixaOperador"));
    setWindowTitle(QStringLiteral("Operador"));
    // The dialog deletes itself when it closes, so it must be created with new, as the registered
    // factory does, and never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 4);
    grande.setBold(true);
    lFantasia1 = new QLabel(this);
    lFantasia1->setObjectName(QStringLiteral("lFantasia1"));
    lFantasia1->setFont(grande);
    lFantasia2 = new QLabel(this);
    lFantasia2->setObjectName(QStringLiteral("lFantasia2"));
    raiz->addWidget(lFantasia1);
    raiz->addWidget(lFantasia2);
    Grade = new QTableWidget(this);
    Grade->setObjectName(QStringLiteral("Grade"));
    Grade->setColumnCount(2);
    Grade->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome")});
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    Grade->verticalHeader()->setVisible(false);
    Grade->horizontalHeader()->setStretchLastSection(true);
    Grade->setTabKeyNavigation(false);
    // Key presses of the grid pass through eventFilter first, so that Enter there confirms the
    // row.
    Grade->installEventFilter(this);
    raiz->addWidget(Grade, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BotaoOk"));
    auto* cancela = new QPushButton(QStringLiteral("Cancelar"), this);
    cancela->setObjectName(QStringLiteral("BotaoCancelar"));
    for (QPushButton* b : {ok, cancela}) {
        // Without this, QDialog could make one of the buttons the default and press it on Enter.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    raiz->addLayout(botoes);
    connect(ok, &QPushButton::clicked, this, &TfoFrenteCaixaOperador::BotaoOkClick);
    connect(cancela, &QPushButton::clicked, this, &QDialog::reject);
    // The first press of a double click already makes that cell current, so BotaoOkClick needs no
    // row argument.
    connect(Grade, &QTableWidget::cellDoubleClicked, this, &TfoFrenteCaixaOperador::BotaoOkClick);
    resize(460, 420);
}

void TfoFrenteCaixaOperador::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Both queries and the filling of the grid run inside one executaComAviso call; the focus is
    // set after it.
    executaComAviso([this] {
        Banco& b = bancoEmpresa();
        const int filial = contexto().FilialAtual;
        ConsultaLinhas(b, QStringLiteral("SELECT Fantasia1, Fantasia2 FROM Filial WHERE Filial = ?"), {filial},
                       [&](const LinhaConsulta& q) {
                           lFantasia1->setText(q.texto(0).trimmed());
                           lFantasia2->setText(q.texto(1).trimmed());
                       });
        vendedores_ = VendedoresOperador(b, filial);
        Grade->setRowCount(int(vendedores_.size()));
        // Row 0 is the fallback when the stored code is not among the branch's sellers. With codes
        // 3, 7, 12 and 7 stored, atual becomes 1; with 9 stored it stays 0.
        int atual = 0;
        for (int l = 0; l < int(vendedores_.size()); ++l) {
            // The table owns its items and deletes the old one when a cell is set again, so
            // showing the dialog twice leaks nothing.
            Grade->setItem(l, 0, new QTableWidgetItem(QString::number(vendedores_[size_t(l)].codigo)));
            Grade->setItem(l, 1, new QTableWidgetItem(vendedores_[size_t(l)].nome));
            if (vendedores_[size_t(l)].codigo == VendedorOperadorEscolhido())
                atual = l;
        }
        // An empty list leaves no valid row, and BotaoOkClick then asks for a selection instead of
        // closing.
        if (!vendedores_.empty())
            Grade->setCurrentCell(atual, 0);
    });
    Grade->setFocus();
}

void TfoFrenteCaixaOperador::BotaoOkClick()
{
    const int l = Grade->currentRow();
    // currentRow() is -1 when no cell is current; the upper bound keeps the index inside
    // vendedores_.
    if (l < 0 || l >= int(vendedores_.size())) {
        dialogos().mostra(QStringLiteral("Selecione o operador."));
        Grade->setFocus();
        return;
    }
    // The code is stored before accept(), so whoever waits for the dialog finds the new operator
    // already in place.
    VendedorOperadorEscolhido() = vendedores_[size_t(l)].codigo;
    accept();
}

bool TfoFrenteCaixaOperador::eventFilter(QObject* o, QEvent* e)
{
    if (o == Grade && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            BotaoOkClick();
            // Returning true keeps the key from the grid and the dialog, so one Enter confirms
            // once.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void registraFormularioOperadorCaixa()
{
    formularios().registra(QStringLiteral("TfoFrenteCaixaOperador"), [] { return new TfoFrenteCaixaOperador; });
}

} // namespace krav
