#pragma once
// "Cadastro de Usuários": the users registry. The checks, the password
// hashing, the groups and the store copies are CadastroUsuarios's; this
// window shows the grid and the edit panel and turns clicks, focus changes
// and keys into its events.

#include "services/usuarios.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace krav {

class EditDados;
class GradeDados;

class TfoCadUsuarios : public QWidget {
    Q_OBJECT
public:
    /// `banco`: the database named by AliasBanco; null is the company's.
    explicit TfoCadUsuarios(Banco* banco = nullptr, QWidget* pai = nullptr);
    ~TfoCadUsuarios() override;

    CadastroUsuarios& logica() { return l_; }

    GradeDados* DBGrid1;
    QFrame* Panel1;  ///< the edit panel, hidden while browsing
    QLineEdit* edCod;
    EditDados* edDescr;
    QLineEdit* edSenha;
    QLineEdit* edConfSenha;
    QGroupBox* DBRadioGroup1;
    QRadioButton* rbUsuario;
    QRadioButton* rbAdministrador;
    QRadioButton* rbSuperUsuario;
    EditDados* DBEdit1;
    EditDados* DBEdit2;
    QCheckBox* DBCheckBox1;
    QPushButton* btnIncluir;
    QPushButton* btnAlterar;
    QPushButton* btnExcluir;
    QPushButton* btnFechar;
    QPushButton* btnGravar;
    QPushButton* btnCancelar;

public slots:
    void FormShow();
    void btnIncluirClick();
    void edCodExit();
    void edDescrEnter();
    void btnAlterarClick();
    void edConfSenhaExit();
    void btnGravarClick();
    void btnCancelarClick();
    void btnExcluirClick();
    void btnFecharClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void modoEdicao(bool editando);
    void mostraLinha();
    bool cancelarComFoco() const;

    CadastroUsuarios l_;
    bool mostrado_ = false;
    bool mostrandoLinha_ = false;
};

/// Registers the prompt (TFormSenha) and the users registry in
/// formularios(); called at start-up.
void registraFormulariosSenhas();

} // namespace krav
