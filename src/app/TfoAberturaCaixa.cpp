/*
 * Shows a cash opening for one day and lets a user confirm or decline it, leaving the record and
 * the checks to AberturaCaixa. The caller gives the day and amount through prepara before the
 * show; showEvent then calls FormShow, which has the row proposed and displays its value. Both
 * buttons, and an error while proposing, end in done, where the logic is closed. The flag
 * proposta_ spans that whole session, so one session proposes one row.
 */
#include "app/TfoAberturaCaixa.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "services/tabelas_servicos.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace krav {

TfoAberturaCaixa::TfoAberturaCaixa(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("foAberturaCaixa"));
    setWindowTitle(QStringLiteral("Abertura de Caixa"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    lbData = new QLabel(this);
    lbData->setObjectName(QStringLiteral("lbData"));
    QFont negrito = lbData->font();
    negrito.setBold(true);
    lbData->setFont(negrito);
    lbData->setAlignment(Qt::AlignCenter);

    edValor = new QLineEdit(this);
    edValor->setObjectName(QStringLiteral("edValor"));
    edValor->setReadOnly(true);
    edValor->setAlignment(Qt::AlignRight);
    edUsuario = new QLineEdit(this);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    // Six characters is also the width of Usu_Abertura, where the name is stored.
    edUsuario->setMaxLength(6);
    edSenha = new QLineEdit(this);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);

    Button1 = new QPushButton(QStringLiteral("Abrir"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Não Abrir"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Enter moves between the controls; the buttons answer clicks and Space.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TfoAberturaCaixa::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfoAberturaCaixa::Button2Click);

    auto* grade = new QGridLayout;
    grade->addWidget(new QLabel(QStringLiteral("Valor"), this), 0, 0);
    grade->addWidget(edValor, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Usuário"), this), 1, 0);
    grade->addWidget(edUsuario, 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Senha"), this), 2, 0);
    grade->addWidget(edSenha, 2, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    auto* tudo = new QVBoxLayout(this);
    tudo->addWidget(lbData);
    tudo->addLayout(grade);
    tudo->addLayout(botoes);
    tudo->setSizeConstraint(QLayout::SetFixedSize);
}

TfoAberturaCaixa::~TfoAberturaCaixa() = default;

void TfoAberturaCaixa::prepara(const QDate& dia, double valorAnterior)
{
    // FormShow reads these two at the show, so values given later would not reach the proposed
    // row.
    dia_ = dia;
    valorAnterior_ = valorAnterior;
    lbData->setText(DateToStr(dia));
}

void TfoAberturaCaixa::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Showing the dialog again within one session must not insert a second row; done clears the
    // flag for the next session.
    if (!e->spontaneous() && !proposta_)
        FormShow();
}

void TfoAberturaCaixa::FormShow()
{
    // Set before the attempt, so a show that happens while an error message is up does not propose
    // again. On failure reject leads to done, which clears it.
    proposta_ = true;
    try {
        l_.FormShow(dia_, valorAnterior_);
    } catch (const std::exception& ex) {
        dialogos().erro(mensagemErro(ex));
        reject();
        return;
    }
    // Taken from the field and not from valorAnterior_, so the text carries the display mask: 150
    // appears with two decimals.
    edValor->setText(l_.tbFech[QStringLiteral("Vlr_Abertura")].DisplayText());
    // The focus starts on the read-only amount, and Enter then moves on to the user.
    edValor->setFocus();
}

void TfoAberturaCaixa::Button1Click()
{
    // Any other result keeps the window open with the typed texts; nothing is reported here
    // because AberturaCaixa shows its own messages.
    if (l_.Button1Click(edUsuario->text(), edSenha->text()) == AberturaCaixa::Resultado::Aberto)
        accept();
}

void TfoAberturaCaixa::Button2Click()
{
    l_.Button2Click();
    reject();
}

void TfoAberturaCaixa::keyPressEvent(QKeyEvent* e)
{
    // Return and the keypad's Enter have separate key codes. Neither is passed on to QDialog,
    // which handles them as a press of the default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfoAberturaCaixa::done(int resultado)
{
    // Closing by any road but "Abrir" drops the proposed row.
    try {
        // Accept and reject both pass through here. After a successful opening the row is already
        // posted, so this closes the table without undoing it; a failure to close must not keep
        // the dialog up.
        l_.FormClose();
    } catch (const std::exception&) {
    }
    proposta_ = false;
    QDialog::done(resultado);
}

} // namespace krav
