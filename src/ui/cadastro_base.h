#pragma once
// The frame of the small registry screens: a grid over one table, an edit
// area, the row of buttons, a browse and an edit state, the prompt for the
// code of a new row, the gates by named right and by operation password,
// audit rows, the help page, the copy of the current row into another
// company and the remembered window placement.
//
// Each registry is a configuration of this frame (ConfigCadastro) plus, when
// it has checks or extras of its own, a subclass of CadastroLogica and of
// FormCadastro. All the decisions live in CadastroLogica, which runs without
// a window; FormCadastro only binds the controls and forwards clicks and
// keys to it.
//
//   FormShow          gate "at show"; opens the table (branch filter, order)
//   FormPaint         gate "on first paint"
//   BotaoIncluirClick right; "Incluir Novo" / "Codigo"; the new row
//   BotaoAlterarClick right; password; the row's lock; edit state
//   BotaoGravarClick  password on an alter; checks; post; audit; browse
//   BotaoCancelarClick drops the edit; an include is taken back whole
//   BotaoExcluirClick right; password; question; audit; delete
//   FormClose         an open edit is cancelled; the table closes

#include "data/dataset.h"
#include "services/copia.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QAction;
class QPushButton;

namespace krav {

class CadastroLogica;
class GradeDados;

/// How "Incluir" makes the new row.
enum class EstiloInclusao {
    ChavePostada,     ///< appended with its key and posted at once, then edited
    InsercaoPendente, ///< stays in insert state until "Gravar"
};

/// When the screen's own operation password is asked.
enum class MomentoSenha { Nenhum, NaExibicao, NaPrimeiraPintura };

struct ConfigCadastro {
    QString classe;        ///< "TFoCadDeposito": the form registry's name
    QString nomeForm;      ///< "FoCadDeposito": help page and placement file
    QString titulo;        ///< caption

    QString tabela;        ///< catalogue name
    QString indice;        ///< order of the grid (index name; empty: key)
    QString campoFilial;   ///< rows of the current branch only; new rows get it
    QString campoCodigo;   ///< the key field the new-code prompt fills
    bool codigoNumerico = true;
    bool codigoSemCaixa = false; ///< a text code exists whatever its case
    QStringList colunasGrade;    ///< empty: every field
    QString campoFoco;           ///< control focused on entering edit

    EstiloInclusao estilo = EstiloInclusao::ChavePostada;
    QString tituloNovo = QStringLiteral("Incluir Novo");
    QString rotuloNovo = QStringLiteral("Codigo");
    QString mensagemExiste;      ///< the key exists (information box)
    std::function<QString()> propoeCodigo; ///< pre-fill of the prompt

    QString direitoIncluir, direitoAlterar, direitoExcluir;

    int senhaAbertura = 0;
    MomentoSenha momentoSenha = MomentoSenha::Nenhum;
    int senhaAlterar = 0;          ///< asked by "Alterar"
    int senhaGravarAlteracao = 0;  ///< asked by "Gravar" of an alter
    int senhaExcluir = 0;

    QString perguntaExcluir;       ///< empty: deleted without a question

    /// Audit window; empty writes no audit row. The text of each action
    /// ("A" access, "I" include, "E" edit, "X" delete) comes from
    /// textoAuditoria; an empty text writes no row for that action.
    QString janelaAuditoria;
    std::function<QString(CadastroLogica&, const QString& acao)> textoAuditoria;

    QString areaAjuda;             ///< "Cadastros", "Fiscal", ...; empty: no help

    QStringList camposCopia;       ///< key fields of the copy; empty: no copy

    bool enterProximoControle = false; ///< Enter moves to the next control
    bool enterColunaGrade = false;     ///< ... and to the next grid column
    bool guardaPosicao = false;
    bool modal = false;
};

/// What is enabled in each state.
struct EstadoTela {
    bool grade = true;
    bool edicao = false;
    bool incluir = true, alterar = true, excluir = true, fechar = true;
    bool gravar = false, cancelar = false;
};

// ---- help -----------------------------------------------------------------

/// The help site's base address: setting KRAV_AJUDA, default the
/// installation folder.
QUrl enderecoBaseAjuda();
/// base + "Help/" + area + "/Hlp_" + form + ".html".
QUrl enderecoAjuda(const QString& area, const QString& nomeForm);
/// Opens an address in the desktop's browser (QDesktopServices); tests
/// replace it to see the address. Returns the previous opener.
using AbridorEndereco = std::function<void(const QUrl&)>;
AbridorEndereco defineAbridorEndereco(AbridorEndereco abridor);
void abreEndereco(const QUrl& url);

// ---- the logic ----------------------------------------------------------------

class CadastroLogica : public DonoDataSets {
public:
    explicit CadastroLogica(ConfigCadastro cfg, Banco* banco = nullptr);
    ~CadastroLogica() override;
    CadastroLogica(const CadastroLogica&) = delete;
    CadastroLogica& operator=(const CadastroLogica&) = delete;

    const ConfigCadastro& config() const { return cfg_; }

    Table Tabela;
    /// "I" include, "A" alter; empty while browsing.
    QString Modo;

    bool acessoLiberado() const { return acesso_; }
    bool editando() const { return editando_; }
    EstadoTela estado() const;

    // ---- events --------------------------------------------------------------
    /// False when the screen must close (password refused at show).
    virtual bool FormShow();
    /// False when the screen must close (refused now or at show).
    bool FormPaint();
    /// True when the edit state was entered.
    bool BotaoIncluirClick();
    bool BotaoAlterarClick();
    /// True when saved and back in browse.
    bool BotaoGravarClick();
    void BotaoCancelarClick();
    /// True when the row was deleted.
    bool BotaoExcluirClick();
    /// Opens the help page; returns its address (empty when there is none).
    QUrl BotaoAjudaClick();
    /// "Clonar Registro P/ Outra Empresa".
    void ClonarRegistroClick(QWidget* dono);
    void FormClose();

    /// The operation password prompt (AutorizaSenhaFuncao by default).
    std::function<bool(int)> autorizaSenha;
    /// Told after every change of state.
    std::function<void()> aoMudarEstado;

    std::vector<DataSet*> dataSetsDoFormulario() override { return {&Tabela}; }

protected:
    /// Fields of a new row besides the branch and the code.
    virtual void novoRegistro() {}
    /// The screen's checks before a post; false stays in edit.
    virtual bool validaGravacao() { return true; }

    bool direito(const QString& nome) const;
    bool senha(int codigo);
    void auditoria(const QString& acao);
    void mudaEstado(bool editando);

private:
    bool codigoExiste(const QVariant& codigo);
    void desfazInclusao();

    ConfigCadastro cfg_;
    bool acesso_ = true;
    bool pintou_ = false;
    bool editando_ = false;
    bool inclusaoPostada_ = false;
};

// ---- the window ---------------------------------------------------------------

class FormCadastro : public QDialog {
    Q_OBJECT
public:
    explicit FormCadastro(std::unique_ptr<CadastroLogica> logica, QWidget* parent = nullptr);
    ~FormCadastro() override;

    CadastroLogica& logica() { return *logica_; }

    GradeDados* Grade;
    QWidget* PainelEdicao; ///< the screen's controls go here
    QPushButton* BotaoIncluir;
    QPushButton* BotaoAlterar;
    QPushButton* BotaoExcluir;
    QPushButton* BotaoGravar;
    QPushButton* BotaoCancelar;
    QPushButton* BotaoFechar;
    QPushButton* BotaoAjuda;
    QAction* AcaoClonar; ///< the grid's pop-up item; null without copy

    void BotaoIncluirClick();
    void BotaoAlterarClick();
    void BotaoGravarClick();
    void BotaoCancelarClick();
    void BotaoExcluirClick();
    void BotaoAjudaClick();
    void BotaoFecharClick() { close(); }

    /// Applies the logic's state to the controls.
    void mostraEstado();

protected:
    /// Extras of a screen on each change of state.
    virtual void estadoMudou(bool /*editando*/) {}
    /// The control focused on entering edit (default: campoFoco's edit).
    virtual QWidget* controleFoco();

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void done(int r) override;

private:
    /// Writes what was typed in the edits; false at the first refusal.
    bool gravaEdicoes();
    void fecha();

    std::unique_ptr<CadastroLogica> logica_;
    bool mostrado_ = false;
    bool fechado_ = false;
};

/// Mechanic 1: creates the registry screen of `classe` when none is open
/// (else brings the open one to the front) and shows it; a modal screen is
/// created and run on each call. Closing frees it. Null when nothing was
/// shown (class not registered, or the screen closed itself at once).
QWidget* abreCadastro(const QString& classe, QWidget* pai = nullptr);

/// Installs the lookup window as the copies' single-choice lookup.
void instalaEscolhaUnicaJanela();

} // namespace krav
