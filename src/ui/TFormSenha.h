#pragma once
// "Senha de Entrada": the operation-password prompt. The decisions are in
// AutorizaSenhaFuncao; this window only collects the operation password
// and, for codes that ask for a user, the user's code and password.

#include "services/senhas.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class TFormSenha : public QDialog, public JanelaSenha {
    Q_OBJECT
public:
    explicit TFormSenha(QWidget* pai = nullptr);

    QLabel* Rotulo;
    QLineEdit* EdSenha;
    QFrame* Panel1;
    QLabel* Label1;
    QLineEdit* edUsuario;
    QLabel* Label2;
    QLineEdit* edSenhaUsu;
    QPushButton* btnOK;
    QPushButton* btnCancelar;

    // JanelaSenha
    QDialog& dialogo() override { return *this; }
    void prepara(const QString& titulo, bool pedeUsuario) override;
    QString senha() const override;
    QString usuario() const override;
    QString senhaUsuario() const override;

public slots:
    void btnOKClick();
    void btnCancelarClick();
    /// Enter: to the user code when the user part shows, else OK.
    void EdSenhaKeyPress();
    void edUsuarioKeyPress();
    void edSenhaUsuKeyPress();

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;
};

/// Registers the prompt in formularios(), where AutorizaSenhaFuncao
/// creates it. Called at start-up (and by tests that show prompts).
void registraTFormSenha();

} // namespace krav
