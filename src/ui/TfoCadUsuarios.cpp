/*
 * Runs the users screen: a grid for browsing and a panel for editing, both over the table of the
 * CadastroUsuarios in l_. Including or altering first puts the row in edit through l_, and only
 * then does modoEdicao open the panel and lock the grid. Focus changes caught by eventFilter
 * trigger the code check, the default name and the password comparison. Name, store and signature
 * are bound edits, level and active flag are written to the row by their own handlers, while code
 * and passwords stay in plain edits until Gravar receives them. The Falha that Gravar returns
 * decides where the focus goes.
 */
#include "ui/TfoCadUsuarios.h"

#include "core/formularios.h"
#include "ui/TFormSenha.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace krav {

namespace {

QPushButton* botao(const QString& texto, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    // Enter on a button is then no click; it reaches keyPressEvent and moves to the next control.
    b->setAutoDefault(false);
    return b;
}

EditDados* editDados(DataSet& ds, const QString& campo, QWidget* pai)
{
    auto* e = new EditDados(pai);
    e->setDataSource(&ds);
    e->setDataField(campo);
    return e;
}

QLineEdit* editSenha(QWidget* pai)
{
    auto* e = new QLineEdit(pai);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(8);
    e->setToolTip(QStringLiteral("MÁXIMO DE 8 CARACTERES PARA SENHA"));
    return e;
}

} // namespace

TfoCadUsuarios::TfoCadUsuarios(Banco* banco, QWidget* pai) : QWidget(pai, Qt::Window), l_(banco)
{
    setObjectName(QStringLiteral("foCadUsuarios"));
    setWindowTitle(QStringLiteral("Cadastro de Usuários"));
    // Closing the window also deletes it, so no pointer to it may be used after close().
    setAttribute(Qt::WA_DeleteOnClose);

    DBGrid1 = new GradeDados(this);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setCampos({QStringLiteral("Codigo"), QStringLiteral("Nome"), QStringLiteral("Ativo")});
    DBGrid1->setDataSource(&l_.tbUsu);

    btnIncluir = botao(QStringLiteral("Incluir"), this);
    btnAlterar = botao(QStringLiteral("Alterar"), this);
    btnExcluir = botao(QStringLiteral("Excluir"), this);
    btnFechar = botao(QStringLiteral("Fechar"), this);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    edCod = new QLineEdit(Panel1);
    edCod->setObjectName(QStringLiteral("edCod"));
    edCod->setMaxLength(6);
    connect(edCod, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = edCod->cursorPosition();
        edCod->setText(t.toUpper());
        edCod->setCursorPosition(pos);
    });
    edDescr = editDados(l_.tbUsu, QStringLiteral("Nome"), Panel1);
    edSenha = editSenha(Panel1);
    edConfSenha = editSenha(Panel1);
    DBRadioGroup1 = new QGroupBox(QStringLiteral(" Nível "), Panel1);
    rbUsuario = new QRadioButton(QStringLiteral("Usuário"), DBRadioGroup1);
    rbAdministrador = new QRadioButton(QStringLiteral("Administrador"), DBRadioGroup1);
    rbSuperUsuario = new QRadioButton(QStringLiteral("Super Usuário"), DBRadioGroup1);
    auto* niveis = new QGridLayout(DBRadioGroup1);
    niveis->addWidget(rbUsuario, 0, 0);
    niveis->addWidget(rbAdministrador, 0, 1);
    niveis->addWidget(rbSuperUsuario, 1, 0);
    // The level codes stored in the row for each button. mostraLinha compares with the same three,
    // so a new level has to be added in both places.
    const std::pair<QRadioButton*, QString> valores[] = {{rbUsuario, QStringLiteral("USU")},
                                                         {rbAdministrador, QStringLiteral("ADM")},
                                                         {rbSuperUsuario, QStringLiteral("SUP")}};
    for (const auto& [rb, valor] : valores) {
        // A change of level fires toggled twice. Going from Usuário to Administrador, rbUsuario
        // reports false and is ignored, then rbAdministrador reports true and writes "ADM". The
        // other two tests keep mostraLinha from writing back what it reads and keep a row that is
        // only browsed untouched.
        connect(rb, &QRadioButton::toggled, this, [this, valor = valor](bool marcado) {
            if (marcado && !mostrandoLinha_ && l_.tbUsu.State() != dsBrowse)
                l_.tbUsu["Nivel"].SetAsString(valor);
        });
    }
    DBEdit1 = editDados(l_.tbUsu, QStringLiteral("Loja"), Panel1);
    DBEdit2 = editDados(l_.tbUsu, QStringLiteral("AssinaturaEmail"), Panel1);
    DBCheckBox1 = new QCheckBox(QStringLiteral("Ativo"), Panel1);
    connect(DBCheckBox1, &QCheckBox::toggled, this, [this](bool marcado) {
        if (!mostrandoLinha_ && l_.tbUsu.State() != dsBrowse)
            l_.tbUsu["Ativo"].SetAsString(marcado ? QStringLiteral("S") : QStringLiteral("N"));
    });
    btnGravar = botao(QStringLiteral("Gravar"), Panel1);
    btnCancelar = botao(QStringLiteral("Cancelar"), Panel1);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Código"), edCod);
    campos->addRow(QStringLiteral("Usuário"), edDescr);
    campos->addRow(QStringLiteral("Senha"), edSenha);
    campos->addRow(QStringLiteral("Confirma Senha"), edConfSenha);
    campos->addRow(DBRadioGroup1);
    campos->addRow(QStringLiteral("Loja"), DBEdit1);
    campos->addRow(QStringLiteral("AssinaturaEmail"), DBEdit2);
    campos->addRow(DBCheckBox1);
    auto* botoesPainel = new QHBoxLayout;
    botoesPainel->addStretch();
    botoesPainel->addWidget(btnGravar);
    botoesPainel->addWidget(btnCancelar);
    auto* painel = new QVBoxLayout(Panel1);
    painel->addLayout(campos);
    painel->addLayout(botoesPainel);

    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {btnIncluir, btnAlterar, btnExcluir, btnFechar})
        botoes->addWidget(b);
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(DBGrid1);
    esquerda->addLayout(botoes);
    auto* tudo = new QHBoxLayout(this);
    tudo->addLayout(esquerda, 3);
    tudo->addWidget(Panel1, 2);

    connect(btnIncluir, &QPushButton::clicked, this, &TfoCadUsuarios::btnIncluirClick);
    connect(btnAlterar, &QPushButton::clicked, this, &TfoCadUsuarios::btnAlterarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfoCadUsuarios::btnExcluirClick);
    connect(btnFechar, &QPushButton::clicked, this, &TfoCadUsuarios::btnFecharClick);
    connect(btnGravar, &QPushButton::clicked, this, &TfoCadUsuarios::btnGravarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfoCadUsuarios::btnCancelarClick);
    for (QWidget* w : std::initializer_list<QWidget*>{edCod, edDescr, edConfSenha})
        w->installEventFilter(this);
    Panel1->hide();
}

// The child widgets are deleted by the QWidget base after l_ and its table are gone, so the grid
// and bound edits must let go of the table here, while it still exists.
TfoCadUsuarios::~TfoCadUsuarios()
{
    DBGrid1->setDataSource(nullptr);
    edDescr->setDataSource(nullptr);
    DBEdit1->setDataSource(nullptr);
    DBEdit2->setDataSource(nullptr);
}

void TfoCadUsuarios::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A window can receive several show events, for example when hidden and shown again; the flag
    // keeps the table opening and its audit row to the first.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TfoCadUsuarios::FormShow()
{
    Panel1->hide();
    l_.FormShow();
    DBGrid1->setFocus();
}

// Switches between browsing and editing. Call it with true only after Incluir or Alterar
// succeeded, since mostraLinha reads the row they prepared. The grid is disabled meanwhile so that
// the current row cannot change under the panel, and the password edits start empty so that
// nothing typed for another user remains.
void TfoCadUsuarios::modoEdicao(bool editando)
{
    DBGrid1->setEnabled(!editando);
    Panel1->setVisible(editando);
    for (QPushButton* b : {btnIncluir, btnAlterar, btnExcluir, btnFechar})
        b->setEnabled(!editando);
    if (editando) {
        edSenha->clear();
        edConfSenha->clear();
        mostraLinha();
    } else {
        DBGrid1->setFocus();
    }
}

void TfoCadUsuarios::mostraLinha()
{
    // setChecked emits toggled, whose handlers would write to the row while it is in edit; the
    // flag holds them off until all controls are set.
    mostrandoLinha_ = true;
    const QString nivel = l_.tbUsu["Nivel"].AsString();
    rbUsuario->setChecked(nivel == QLatin1String("USU"));
    rbAdministrador->setChecked(nivel == QLatin1String("ADM"));
    rbSuperUsuario->setChecked(nivel == QLatin1String("SUP"));
    DBCheckBox1->setChecked(l_.tbUsu["Ativo"].AsString() == QLatin1String("S"));
    mostrandoLinha_ = false;
}

// Qt has already moved the focus when FocusOut is delivered, so this tells the exit checks that
// the user is heading for Cancelar and must not be held back.
bool TfoCadUsuarios::cancelarComFoco() const { return QApplication::focusWidget() == btnCancelar; }

void TfoCadUsuarios::btnIncluirClick()
{
    if (!l_.Incluir())
        return;
    modoEdicao(true);
    // The code edit may still be disabled from an earlier accepted code or an Alterar, and a
    // disabled edit cannot take the focus, so enabling comes first.
    edCod->setEnabled(true);
    edCod->clear();
    edCod->setFocus();
}

// Strips the blanks, so "AB C" becomes "ABC", and while including looks the code up. An existing
// code brings the focus back; a new one locks the edit, so the code that was checked is the one
// that gets saved.
void TfoCadUsuarios::edCodExit()
{
    edCod->setText(CadastroUsuarios::CodigoSemBrancos(edCod->text()));
    if (cancelarComFoco() || l_.modo != QLatin1String("I"))
        return;
    if (l_.CodigoExistente(edCod->text()))
        edCod->setFocus();
    else
        edCod->setEnabled(false);
}

void TfoCadUsuarios::edDescrEnter()
{
    // The default name is set through the logic, not in the edit, so the edit has to show its
    // field again.
    l_.NomeAoEntrar(edCod->text());
    edDescr->mostraCampo();
}

void TfoCadUsuarios::btnAlterarClick()
{
    if (!l_.Alterar())
        return;
    modoEdicao(true);
    // edCod is not bound to the table and must be filled by hand. It stays disabled because
    // altering works on an existing code.
    edCod->setText(l_.tbUsu["Codigo"].AsString());
    edCod->setEnabled(false);
    edDescr->setFocus();
}

// Holds the user in the confirmation until it matches the password, unless the focus went to
// Cancelar.
void TfoCadUsuarios::edConfSenhaExit()
{
    if (cancelarComFoco())
        return;
    if (!l_.ConfirmacaoConfere(edSenha->text(), edConfSenha->text()))
        edConfSenha->setFocus();
}

void TfoCadUsuarios::btnGravarClick()
{
    // The bound edits confirm their texts before Gravar posts the row. The first one that refuses
    // ends the save, with the panel open and nothing posted.
    for (EditDados* e : {edDescr, DBEdit1, DBEdit2})
        if (!e->confirmaTexto())
            return;
    using Falha = CadastroUsuarios::Falha;
    switch (l_.Gravar(edCod->text(), edSenha->text(), edConfSenha->text())) {
    case Falha::Nenhuma:
        modoEdicao(false);
        break;
    case Falha::Codigo:
        // edCodExit may have locked the code, so it is unlocked before it gets the focus for
        // correction.
        edCod->setEnabled(true);
        edCod->setFocus();
        break;
    case Falha::Nome:
        edDescr->setFocus();
        break;
    case Falha::Senha:
        edSenha->setFocus();
        break;
    case Falha::Confirmacao:
        edConfSenha->setFocus();
        break;
    // The panel stays open with the typed data and the focus is not moved, so the user can try
    // again or cancel.
    case Falha::Gravacao:
        break;
    }
}

void TfoCadUsuarios::btnCancelarClick()
{
    l_.Cancelar();
    modoEdicao(false);
}

// The result is not needed: right, confirmation and deletion belong to the logic, and this screen
// has no mode to change afterwards.
void TfoCadUsuarios::btnExcluirClick() { l_.Excluir(); }

void TfoCadUsuarios::btnFecharClick() { close(); }

void TfoCadUsuarios::closeEvent(QCloseEvent* e)
{
    // btnFechar is disabled during an edit, but the window can still be closed by its frame. The
    // pending edit is therefore dropped before the table closes.
    l_.Cancelar();
    l_.tbUsu.Close();
    QWidget::closeEvent(e);
}

void TfoCadUsuarios::keyPressEvent(QKeyEvent* e)
{
    // Enter works like Tab. Leaving a field this way fires the same focus events, so the checks in
    // eventFilter run as well.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TfoCadUsuarios::eventFilter(QObject* alvo, QEvent* e)
{
    // A code already locked is not looked up again when the focus leaves it.
    if (e->type() == QEvent::FocusOut && alvo == edCod && edCod->isEnabled())
        edCodExit();
    else if (e->type() == QEvent::FocusOut && alvo == edConfSenha)
        edConfSenhaExit();
    else if (e->type() == QEvent::FocusIn && alvo == edDescr)
        edDescrEnter();
    // The event is passed on after the check, so the edit still does its own focus handling.
    return QWidget::eventFilter(alvo, e);
}

// Registers the password prompt and this screen by class name; each request for the screen builds
// a new one with default arguments.
void registraFormulariosSenhas()
{
    registraTFormSenha();
    formularios().registra(QStringLiteral("TfoCadUsuarios"), [] { return new TfoCadUsuarios; });
}

} // namespace krav
