/*
 * Asks for an operation password and, when requested, for a user's code and password as well. The
 * caller runs prepara first, which sets the title, shows or hides the user part and empties the
 * edits, and reads the typed texts once the dialog was accepted. Enter is caught by the event
 * filter and walks through the edits towards OK. Nothing is checked here: OK accepts whatever was
 * typed, even empty texts.
 */
#include "ui/TFormSenha.h"

#include "core/formularios.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

TFormSenha::TFormSenha(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("FormSenha"));
    setWindowTitle(QStringLiteral("Senha de Entrada"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Rotulo = new QLabel(QStringLiteral("Senha"), this);
    EdSenha = new QLineEdit(this);
    EdSenha->setObjectName(QStringLiteral("EdSenha"));
    EdSenha->setEchoMode(QLineEdit::Password);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Label1 = new QLabel(QStringLiteral("Usuário"), Panel1);
    edUsuario = new QLineEdit(Panel1);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->setMaxLength(6);
    Label2 = new QLabel(QStringLiteral("Senha"), Panel1);
    edSenhaUsu = new QLineEdit(Panel1);
    edSenhaUsu->setObjectName(QStringLiteral("edSenhaUsu"));
    edSenhaUsu->setMaxLength(8);
    edSenhaUsu->setEchoMode(QLineEdit::Password);
    auto* grade = new QGridLayout(Panel1);
    grade->addWidget(Label1, 0, 0);
    grade->addWidget(edUsuario, 0, 1);
    grade->addWidget(Label2, 1, 0);
    grade->addWidget(edSenhaUsu, 1, 1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    connect(btnOK, &QPushButton::clicked, this, &TFormSenha::btnOKClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFormSenha::btnCancelarClick);

    auto* linhaSenha = new QHBoxLayout;
    linhaSenha->addWidget(Rotulo);
    linhaSenha->addWidget(EdSenha);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    auto* tudo = new QVBoxLayout(this);
    tudo->addLayout(linhaSenha);
    tudo->addWidget(Panel1);
    tudo->addLayout(botoes);
    // The window always follows its layout's size, so it grows and shrinks by itself when prepara
    // shows or hides Panel1.
    tudo->setSizeConstraint(QLayout::SetFixedSize);

    // Key preview: Enter in an edit is the form's, never the default button's.
    for (QLineEdit* e : {EdSenha, edUsuario, edSenhaUsu})
        e->installEventFilter(this);
    Panel1->hide();
}

// Clears all three edits, so a window used again does not come up with the previous passwords.
// Call it before each showing.
void TFormSenha::prepara(const QString& titulo, bool pedeUsuario)
{
    setWindowTitle(titulo);
    Panel1->setVisible(pedeUsuario);
    EdSenha->clear();
    edUsuario->clear();
    edSenhaUsu->clear();
    EdSenha->setFocus();
}

QString TFormSenha::senha() const { return EdSenha->text(); }
QString TFormSenha::usuario() const { return edUsuario->text(); }
QString TFormSenha::senhaUsuario() const { return edSenhaUsu->text(); }

void TFormSenha::btnOKClick() { accept(); }
void TFormSenha::btnCancelarClick() { reject(); }

void TFormSenha::EdSenhaKeyPress()
{
    // isHidden tells whether the panel itself was hidden, even while the dialog is not on screen;
    // isVisible would be false then and Enter would skip the user part.
    if (!Panel1->isHidden())
        edUsuario->setFocus();
    else
        btnOKClick();
}

void TFormSenha::edUsuarioKeyPress() { edSenhaUsu->setFocus(); }
// Stops at the button instead of accepting; a second Enter, which the filter does not catch there,
// presses it.
void TFormSenha::edSenhaUsuKeyPress() { btnOK->setFocus(); }

bool TFormSenha::eventFilter(QObject* alvo, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (alvo == EdSenha)
                EdSenhaKeyPress();
            else if (alvo == edUsuario)
                edUsuarioKeyPress();
            else if (alvo == edSenhaUsu)
                edSenhaUsuKeyPress();
            // Consumes the key, or QDialog would click its default button and accept before the
            // user part was filled in.
            return true;
        }
    }
    return QDialog::eventFilter(alvo, evento);
}

void registraTFormSenha()
{
    // The factory makes a new window without a parent at each call, so whoever asks for it has to
    // take care of its lifetime.
    formularios().registra(ClasseFormSenha, [] { return new TFormSenha; });
}

} // namespace krav
