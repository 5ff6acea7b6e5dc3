/*
 * Gives the exchange-file dialogs their common behaviour: a grid of fields, the reading or refusal
 * of typed values, and a run that can be stopped from its own window. A derived window adds its
 * fields through campo(), whose call order becomes both the tab order and the Enter order. OK
 * calls the derived executa(), while the functions handed out by andamento() update the progress
 * line and let a Cancel click through. While rodando_ is set, a second run is turned away and
 * Cancel, Escape or closing just sets cancelado_.
 */
#include "nfe/tela_exportacao.h"

#include "core/dialogos.h"
#include "data/erros.h"
#include "nfe/telas_nfe.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace krav {

TelaExportacao::TelaExportacao(const QString& titulo, QWidget* pai) : QDialog(pai)
{
    setWindowTitle(titulo);
    auto* raiz = new QVBoxLayout(this);
    grade_ = new QGridLayout;
    grade_->setColumnStretch(1, 1);
    raiz->addLayout(grade_);
    Label4 = new QLabel(QStringLiteral("Andamento..."), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    raiz->addWidget(Label4);
    Button1 = botaoTelaNfe(this, "Button1", QStringLiteral("OK"), QStyle::SP_DialogOkButton);
    Button2 = botaoTelaNfe(this, "Button2", QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    raiz->addLayout(botoes);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

QLineEdit* TelaExportacao::edita(const char* nome, int largura, const char* mascara, const char* inicial)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(nome));
    e->setFixedWidth(largura);
    if (mascara)
        e->setInputMask(QString::fromLatin1(mascara));
    // Set after the mask, so that the starting text is fitted into it.
    e->setText(QString::fromLatin1(inicial));
    return e;
}

void TelaExportacao::campo(const QString& rotulo, QWidget* w)
{
    const int linha = grade_->rowCount();
    auto* r = new QLabel(rotulo, this);
    r->setBuddy(w);
    // Adding w to the grid brings it into this window, which setTabOrder below needs: both its
    // widgets must share one window.
    grade_->addWidget(r, linha, 0);
    grade_->addWidget(w, linha, 1, Qt::AlignLeft);
    w->installEventFilter(this);
    if (!campos_.isEmpty())
        setTabOrder(campos_.last(), w);
    campos_ << w;
}

// destino is written only on success, so a refused entry leaves the caller's date as it was.
bool TelaExportacao::leData(QLineEdit* campo, const QString& rotulo, QDate& destino)
{
    const DataDigitada d = leDataDigitada(rotulo, campo->text());
    if (!d.erro.isEmpty()) {
        recusa(d.erro, campo);
        return false;
    }
    destino = d.valor;
    return true;
}

bool TelaExportacao::leInteiro(QLineEdit* campo, const QString& rotulo, int& destino)
{
    const Faixa n = leInteiroDigitado(rotulo, campo->text().trimmed());
    if (!n.erro.isEmpty()) {
        recusa(n.erro, campo);
        return false;
    }
    destino = *n.valor;
    return true;
}

// The first unreadable date ends the check, so one refusal is shown at a time, and both results
// are written together at the end. Equal dates pass as a one-day period; the 10th to the 9th is
// refused.
bool TelaExportacao::lePeriodo(QLineEdit* campoInicio, const QString& rotuloInicio, QLineEdit* campoFim, const QString& rotuloFim,
                               QDate& inicio, QDate& fim)
{
    QDate de, ate;
    if (!leData(campoInicio, rotuloInicio, de) || !leData(campoFim, rotuloFim, ate))
        return false;
    if (ate < de) {
        recusa(QStringLiteral("%1 anterior à %2.").arg(rotuloFim, rotuloInicio), campoFim);
        return false;
    }
    inicio = de;
    fim = ate;
    return true;
}

// Takes a new row in the field column, under what was added before. The widget stays out of
// campos_, so Enter passes over it.
void TelaExportacao::aoLado(QWidget* w)
{
    grade_->addWidget(w, grade_->rowCount(), 1, Qt::AlignLeft);
}

void TelaExportacao::secao(const QString& titulo)
{
    auto* r = new QLabel(titulo, this);
    QFont f = r->font();
    f.setBold(true);
    r->setFont(f);
    grade_->addWidget(r, grade_->rowCount(), 0, 1, 2);
}

void TelaExportacao::Button1Click()
{
    if (rodando_)
        return;
    rodando_ = true;
    // Without this reset, a Cancel from an earlier run would stop the new one at its first check.
    cancelado_ = false;
    bool fecha = false;
    // Clears rodando_ on leaving the function, also when executa() throws something not caught
    // below; a flag left set would block OK and closing for good.
    struct FimDaExecucao {
        bool& rodando;
        ~FimDaExecucao() { rodando = false; }
    } fim{rodando_};
    try {
        fecha = executa();
    } catch (const ErroBanco& e) {
        // The database refused a read: the files written so far stay, the
        // window stays open for another try.
        dialogos().erro(e.mensagem());
    }
    if (fecha)
        accept();
}

// Names QDialog::reject() explicitly because the override below calls back here; a virtual call
// would recurse without end.
void TelaExportacao::Button2Click()
{
    if (rodando_)
        cancelado_ = true;
    else
        QDialog::reject();
}

// Both functions capture this window, so the result must not outlive it. cancelado_ changes only
// when a click, Escape or close is handled, which the event processing in mostra makes possible
// during a run.
AndamentoExportacao TelaExportacao::andamento()
{
    AndamentoExportacao a;
    a.mostra = [this](const QString& texto) {
        Label4->setText(texto);
        // Lets the label paint and the Cancel button be pressed; the
        // window refuses a second run meanwhile.
        QCoreApplication::processEvents();
    };
    a.cancelado = [this] { return cancelado_; };
    return a;
}

void TelaExportacao::recusa(const QString& texto, QWidget* campo)
{
    dialogos().avisa(texto);
    if (!campo)
        return;
    campo->setFocus(Qt::TabFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(campo)) {
        if (e->inputMask().isEmpty())
            e->selectAll();
        else
            e->setCursorPosition(0);
    }
}

bool TelaExportacao::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == Button1 || o == Button2) {
                static_cast<QPushButton*>(o)->click();
                return true;
            }
            // With three fields, Enter on index 0 goes to index 1, and on index 2 to the OK
            // button, where a further Enter starts the run.
            qsizetype i = campos_.indexOf(static_cast<QWidget*>(o));
            if (i < 0 && o->parent()) // a button inside a field's group
                i = campos_.indexOf(qobject_cast<QWidget*>(o->parent()));
            if (i >= 0) {
                if (i + 1 < campos_.size())
                    campos_[i + 1]->setFocus(Qt::TabFocusReason);
                else
                    Button1->setFocus(Qt::TabFocusReason);
                // Swallowed here, so the dialog's own Enter handling does not act on the same key.
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TelaExportacao::showEvent(QShowEvent* e)
{
    // Every opening starts on the first field, also when the menu shows
    // the window it kept from an earlier opening.
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // keep the focus where the user left it.
    if (!e->spontaneous() && !campos_.isEmpty())
        campos_.first()->setFocus(Qt::TabFocusReason);
}

// QDialog sends Escape here, so that key too stops a run before it can close the window.
void TelaExportacao::reject() { Button2Click(); }

void TelaExportacao::closeEvent(QCloseEvent* e)
{
    if (rodando_) {
        cancelado_ = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace krav
