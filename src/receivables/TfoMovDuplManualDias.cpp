/*
 * Shows a dialog where up to twelve day counts and a "Tr.Icms" value produce the rows of a split.
 * The window keeps no data of its own: the constructor fills the fields from `logica`, saiCampo
 * copies them back and asks for new rows, and mostraGrade redraws the grid from `logica.linhas`.
 * Deleting a row and saving also go through `logica`, and the dialog is accepted when the save
 * succeeds.
 */
#include "receivables/TfoMovDuplManualDias.h"

#include "core/formato.h"
#include "receivables/janelas_receber.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace krav {

TfoMovDuplManualDias::TfoMovDuplManualDias(Banco& b, const EntradaDias& e, QWidget* parent) : QDialog(parent), logica(b)
{
    setObjectName(QStringLiteral("TfoMovDuplManualDias"));
    setWindowTitle(QStringLiteral("Desdobramento de duplicatas (Dias)"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Prazo"), this), 0, 0);
    for (int n = 0; n < 12; ++n) {
        ed[n] = new QLineEdit(this);
        ed[n]->setObjectName(QStringLiteral("ed%1").arg(n + 1));
        ed[n]->setMaxLength(3);
        // Six fields to a row: n = 7 (`ed8`) lands on grid row 1 + 7 / 6 = 2, column 7 % 6 = 1.
        g->addWidget(ed[n], 1 + n / 6, n % 6);
    }
    g->addWidget(new QLabel(QStringLiteral("Tr.Icms"), this), 3, 0);
    edTricms = new QLineEdit(this);
    edTricms->setObjectName(QStringLiteral("edTricms"));
    edTricms->setMaxLength(6);
    g->addWidget(edTricms, 3, 1);
    grade = new QTableWidget(0, 3, this);
    grade->setObjectName(QStringLiteral("grade"));
    grade->setHorizontalHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Valor"), QStringLiteral("Vencimento")});
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->verticalHeader()->setVisible(false);
    g->addWidget(grade, 4, 0, 1, 6);
    BotaoExclui = botaoJanela(QStringLiteral("-"), this);
    BotaoExclui->setToolTip(QStringLiteral("Exclui lançamento selecionado"));
    BotaoGravar = botaoJanela(QStringLiteral("Gravar"), this);
    BotaoCancelar = botaoJanela(QStringLiteral("Cancelar"), this);
    g->addWidget(BotaoExclui, 5, 0);
    g->addWidget(BotaoGravar, 5, 4);
    g->addWidget(BotaoCancelar, 5, 5);

    // `logica` must take the input first, because the fields and the grid below are filled from
    // it. setText does not emit editingFinished, so filling them starts no rebuild.
    logica.mostra(e);
    for (int n = 0; n < 12; ++n)
        ed[n]->setText(logica.dias[n]);
    edTricms->setText(logica.transfIcms);
    mostraGrade();
    ed[0]->setFocus();

    for (QLineEdit* c : ed)
        connect(c, &QLineEdit::editingFinished, this, &TfoMovDuplManualDias::saiCampo);
    connect(edTricms, &QLineEdit::editingFinished, this, &TfoMovDuplManualDias::saiCampo);
    connect(BotaoExclui, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when the grid has no current cell. Otherwise it is also the index in
        // `logica.linhas`, since mostraGrade writes row i from element i.
        if (grade->currentRow() < 0)
            return;
        logica.exclui(grade->currentRow());
        mostraGrade();
    });
    connect(BotaoGravar, &QPushButton::clicked, this, &TfoMovDuplManualDias::BotaoGravarClick);
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w))
            w->installEventFilter(this);
}

void TfoMovDuplManualDias::saiCampo()
{
    // One slot serves all the fields and does not know which was left, so it copies every one
    // before rebuilding. When reconstroi returns false the grid stays as it is.
    for (int n = 0; n < 12; ++n)
        logica.dias[n] = ed[n]->text();
    logica.transfIcms = edTricms->text();
    if (logica.reconstroi())
        mostraGrade();
}

void TfoMovDuplManualDias::mostraGrade()
{
    // Shrinking the row count drops the surplus rows; setItem takes ownership of the new item and
    // deletes the one it replaces.
    grade->setRowCount(int(logica.linhas.size()));
    for (int i = 0; i < int(logica.linhas.size()); ++i) {
        const QVariantMap& l = logica.linhas[i];
        grade->setItem(i, 0, new QTableWidgetItem(l.value(QStringLiteral("DUPLICATA")).toString()));
        grade->setItem(i, 1, new QTableWidgetItem(
                                 Format(QStringLiteral("%.2n"), {Moeda::deDouble(l.value(QStringLiteral("VALOR")).toDouble())})));
        grade->setItem(i, 2, new QTableWidgetItem(DateToStr(l.value(QStringLiteral("DATA_VEN")).toDate())));
    }
}

void TfoMovDuplManualDias::BotaoGravarClick()
{
    // After a failed save the dialog stays open with its rows, and focus goes to the grid.
    if (logica.grava())
        accept();
    else
        grade->setFocus();
}

bool TfoMovDuplManualDias::eventFilter(QObject* o, QEvent* e)
{
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

} // namespace krav
