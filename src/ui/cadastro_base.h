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
#include "ui/campos_cadastro.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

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
    /// The list shows the rows of every branch; campoFilial still gives a
    /// new row the current branch, and its code is checked within it.
    bool listaTodasFiliais = false;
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
    /// Pre-fill of the prompt read from the screen's logic (comProposta).
    std::function<QString(CadastroLogica&)> propoeCodigoDaTela;
    /// The new row's key from the prompt's text; nothing: "Codigo invalido".
    /// Unset: a whole number (codigoNumerico) or the text as typed.
    std::function<std::optional<QVariant>(const QString& texto)> leCodigo;
    /// Tells an answer the code could not be read from (unset: "Codigo
    /// invalido" in an error box).
    std::function<void(const QString& resposta)> avisaCodigoInvalido;
    /// The list's order once a new code has been looked up (empty: kept).
    QString indiceAposProcura;
    /// A dialog of the screen's own instead of the prompt: it starts the
    /// new row with its key and posts it, leaving it in edit; false when
    /// nothing was posted (the dialog has told why).
    std::function<bool(CadastroLogica&)> dialogoNovo;
    /// No prompt: the new row's key is typed in the panel like any field
    /// (with EstiloInclusao::InsercaoPendente).
    bool codigoNoPainel = false;

    QString direitoIncluir, direitoAlterar, direitoExcluir;

    int senhaAbertura = 0;
    MomentoSenha momentoSenha = MomentoSenha::Nenhum;
    int senhaAlterar = 0;          ///< asked by "Alterar"
    int senhaGravarAlteracao = 0;  ///< asked by "Gravar" of an alter
    bool senhaAposVerificacoes = false; ///< ... after the screen's checks, not before them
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

    // ---- the field list (campos_cadastro.h) --------------------------------
    /// The controls of the edit area and the grid's columns; when it has
    /// grid entries they replace colunasGrade.
    std::vector<CampoCadastro> campos;
    /// Edit pages; empty: one edit panel below the grid. With pages the
    /// grid sits on a list page of its own, shown only while browsing.
    std::vector<PaginaCadastro> paginas;
    QString tituloLista = QStringLiteral("Lista");
    /// Second cursors the entries name (CampoCadastro::cursor).
    std::map<QString, CursorCadastro> cursores;
    /// The rules the entries and pages name.
    std::map<QString, RegraCadastro> regras;
    /// The list's search orders; empty: no search edit.
    std::vector<OrdemPesquisa> ordens;
    /// A bar of search edits, one per order, instead of the order list and
    /// one edit: entering an edit empties them all and puts the list in
    /// its order; the screen opens with the first focused.
    bool barraPesquisa = false;
    int ordemInicial = 0;
    /// The search text after the order list takes the focus when the list
    /// is browsed (at the show, after a save or a cancel); otherwise the
    /// grid does.
    bool focoNaPesquisa = false;
    /// The label before the order list: screens word it differently.
    QString rotuloOrdem = QStringLiteral("Ordem de Pesquisa");
    /// "Consultar": the row shown on the edit pages, nothing editable.
    bool consulta = false;
    /// "Imprimir": the standardized report of the grid with this title
    /// (layout name: nomeForm); empty: no button.
    QString tituloRelatorio;
    /// The grid's column layout is restored at show and saved at close,
    /// with the grid's ">> Colunas do Grid - Restaurar Padrão".
    bool colunasGuardadas = false;
    /// Restoring the columns says the screen "será fechada" and closes it;
    /// otherwise it says "deverá ser fechada" and the screen stays open.
    bool avisoTelaSeraFechada = false;
    /// A data module's cursor the screen drives instead of a table of its
    /// own (the module keeps it, with its links and handlers).
    std::function<Table&()> tabelaDoModulo;
    /// In place: no list, include or delete. The screen opens on its row
    /// already in edit (the lock held from show to close); "Gravar" saves
    /// and closes, "Cancelar" drops the edits and closes.
    bool emLugar = false;
    /// Each edit page scrolls inside its tab (the window opens no larger
    /// than the screen's free area either way).
    bool paginasRolaveis = true;

    // ---- a list query (lista_cadastro.cpp) -----------------------------------
    /// The grid shows this query of the table's rows (":CodFilial" bound to
    /// the current branch), ordered by `ordemLista`, rather than the table.
    /// "Alterar" and "Excluir" first find the list's row in the table by
    /// `chaveLista` (gone: `mensagemSemLinha`); a save or delete opens the
    /// list again on the row.
    QString sqlLista;
    QString ordemLista;
    QString chaveLista;
    QString mensagemSemLinha;

    // ---- a master's rows, numbered in sequence (cadastro_mestre.cpp) -------
    /// The list holds only the rows whose fields `camposMestre` (a ';'-list)
    /// equal `valoresMestre()`, and a new row gets those values. Empty:
    /// every row, as before.
    QString camposMestre;
    std::function<QVariantList()> valoresMestre;
    /// "Incluir" asks no code: the new row takes in this field the highest
    /// number among the master's rows plus one (1 for none), read by one
    /// aggregate query; numbers of deleted rows are not given again.
    QString campoSequencia;
};

/// The audit texts of the include ("I"), edit ("E") and delete ("X"): each
/// prefix followed by the row's parts (given the action); no row for the
/// others.
std::function<QString(CadastroLogica&, const QString&)>
textosAuditoria(const QString& inclusao, const QString& edicao, const QString& exclusao,
                std::function<QString(CadastroLogica&, const QString& acao)> partes);

/// The configuration with the prompt's proposal read from the screen's
/// logic (its codigoProposto()) each time the prompt opens.
template <class Logica>
ConfigCadastro comProposta(ConfigCadastro c)
{
    c.propoeCodigoDaTela = [](CadastroLogica& l) { return QString::number(static_cast<Logica&>(l).codigoProposto()); };
    return c;
}

/// What is enabled in each state.
struct EstadoTela {
    bool grade = true;
    bool edicao = false;
    bool incluir = true, alterar = true, excluir = true, fechar = true;
    bool gravar = false, cancelar = false;
    bool consultar = true;
    bool imprimir = true; ///< off while editing; a consult keeps it
    bool lista = true;   ///< the list page shows (the edit pages otherwise)
    bool paginas = false; ///< the edit pages show (edit or consult)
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
    /// A configuration shared by the screen's instances (configUnica).
    explicit CadastroLogica(std::shared_ptr<const ConfigCadastro> cfg, Banco* banco = nullptr);
    /// A configuration as every instance uses it, ready to be shared.
    static std::shared_ptr<const ConfigCadastro> partilha(ConfigCadastro cfg);
    ~CadastroLogica() override;
    CadastroLogica(const CadastroLogica&) = delete;
    CadastroLogica& operator=(const CadastroLogica&) = delete;

    const ConfigCadastro& config() const { return cfg_; }
    /// Rows of the list read at its opening until a window tells the grid's
    /// height (and one more).
    static constexpr int kLinhasLista = 30;

private:
    /// The list's titles and formats from the field list, set on every
    /// open of the table after the hook it found there; it holds the
    /// configuration itself, since a module's table outlives the screen.
    struct TitulosAoAbrir {
        const CadastroLogica* dono; ///< only to find the hook again
        std::shared_ptr<const ConfigCadastro> cfg;
        std::function<void(DataSet&)> anterior;
        void operator()(DataSet& ds) const;
    };
    std::unique_ptr<Table> propria_; // unless the screen drives a module's cursor
public:
    Table& Tabela;
    /// "I" include, "A" alter, "C" consult; empty while browsing.
    QString Modo;

    bool acessoLiberado() const { return acesso_; }
    bool editando() const { return editando_; }
    bool consultando() const { return consultando_; }
    EstadoTela estado() const;

    // ---- the field list ------------------------------------------------------
    /// A rule of the configuration by name; an empty name holds, an unknown
    /// one does not.
    bool regra(const QString& nome) const;
    bool campoVisivel(const CampoCadastro& c) const { return regra(c.visivel); }
    /// Editable now: the screen edits (not consults), and its rule holds.
    bool campoHabilitado(const CampoCadastro& c) const;
    /// The edit pages shown now (by title), in their order.
    QStringList paginasVisiveis() const;
    /// Typed text is upper-cased (entries whose case is free).
    bool maiusculas = false;

    /// The unbound values, by control name.
    QVariant valor(const QString& controle) const { return buffer_.value(controle); }
    void defineValor(const QString& controle, const QVariant& v) { buffer_[controle] = v; }
    /// Fills the unbound values from the current row: dates as dd/mm/yyyy,
    /// whole numbers as integers.
    virtual void CarregaCamposTela();
    /// Writes the unbound values into the row (which must be editing), and
    /// those of second cursors into theirs.
    void escreveValores();
    /// The cursor an entry's field belongs to: the screen's table, or the
    /// second cursor it names (null while that one is not open).
    Table* tabelaDoCampo(const CampoCadastro& c);
    /// A second cursor's row, ready to be written: a keyed one's row of the
    /// screen's row put into edit (appended with the key when missing)
    /// unless it already is; a screen-held one as it stands.
    Table& editaCursor(const QString& nome);
    /// Told when CarregaCamposTela has filled the values (the window shows them).
    std::function<void()> aoCarregarCampos;

    // ---- the list's search -----------------------------------------------------
    int ordem() const { return ordem_; }
    /// Changes the order, keeping the current row.
    void mudaOrdem(int i);
    /// Moves the list to the nearest row of the typed text in the current
    /// order; false when the text was refused.
    bool pesquisa(const QString& texto);
    /// Entering the search edit: the order's dialog, when it has one.
    /// Returns the code to put into the search edit (0: none).
    int entraPesquisa();
    /// Applies the branch filter and the screen's own conditions again,
    /// reopening the table in its current order.
    void reaplicaFiltro();

    // ---- events --------------------------------------------------------------
    /// False when the screen must close (password refused at show).
    virtual bool FormShow();
    /// False when the screen must close (refused now or at show).
    bool FormPaint();
    /// True when the edit state was entered.
    virtual bool BotaoIncluirClick();
    virtual bool BotaoAlterarClick();
    /// True when saved and back in browse.
    virtual bool BotaoGravarClick();
    virtual void BotaoCancelarClick();
    /// True when the row was deleted.
    virtual bool BotaoExcluirClick();
    /// "Consultar": the row on the edit pages, nothing editable.
    bool BotaoConsultarClick();
    /// Opens the help page; returns its address (empty when there is none).
    QUrl BotaoAjudaClick();
    /// "Clonar Registro P/ Outra Empresa".
    void ClonarRegistroClick(QWidget* dono);
    void FormClose();

    /// The operation password prompt (AutorizaSenhaFuncao by default).
    std::function<bool(int)> autorizaSenha;
    /// Told after every change of state.
    std::function<void()> aoMudarEstado;
    /// An in-place screen is done (saved or cancelled): the window closes.
    std::function<void()> aoConcluir;

    std::vector<DataSet*> dataSetsDoFormulario() override { return {&Tabela}; }

    // ---- the list query (ConfigCadastro::sqlLista) ---------------------------
    /// The list (null without one).
    Query* Lista() { return lista_.get(); }
    /// The list's order now ("Class_Ini, Nome").
    const QString& ordemDaLista() const { return ordemLista_; }
    /// Opens the list again in `ordem`, on the row whose key (chaveLista's
    /// fields) is `chave` (empty or missing: the first row).
    void abreLista(const QString& ordem, const QVariantList& chave = {});
    /// The key of the list's current row (empty on an empty list).
    QVariantList chaveDaLista();
    /// Puts the table on the list's current row; false when the list is
    /// empty or the row is gone (told with mensagemSemLinha).
    bool posicionaDaLista();

protected:
    /// Fields of a new row besides the branch and the code.
    virtual void novoRegistro() {}
    /// The screen's checks before a post; false stays in edit.
    virtual bool validaGravacao() { return true; }
    /// After the delete question: further consent (a reason typed); false
    /// stops the delete.
    virtual bool confirmaExclusao() { return true; }
    /// Conditions of the list besides the branch.
    virtual void filtroExtra(QString& /*condicao*/, QVariantList& /*valores*/) {}
    /// The current row was copied into the company of `diretorio`.
    virtual void copiouPara(const QString& /*diretorio*/) {}
    /// In place: finds the row of the current branch (campoFilial; the
    /// module's cursor already stands on it) and locks it; false closes
    /// the screen with nothing held.
    virtual bool entraEdicaoNoLugar();
    /// The post of "Gravar"; false stays in edit (the failure was told).
    virtual bool gravaEdicao();

    bool direito(const QString& nome) const;
    bool senha(int codigo);
    void auditoria(const QString& acao);
    void mudaEstado(bool editando);

    void mudaConsulta(bool consultando);
    /// Sets the table's filter: the branch and filtroExtra; true when an
    /// open table was read again.
    bool aplicaFiltro();

private:
    void preparaLista();
    void abreListaNaLinha(); ///< on the table's row
    bool codigoExiste(const QVariant& codigo);
    bool gravaComCursores();
    void codigoInvalido(const QString& resposta);
    void desfazInclusao();

    std::shared_ptr<const ConfigCadastro> configuracao_;
    const ConfigCadastro& cfg_;
    bool acesso_ = true;
    bool pintou_ = false;
    bool editando_ = false;
    bool consultando_ = false;
    bool inclusaoPostada_ = false;
    bool fechando_ = false;
    int ordem_ = 0;
    QHash<QString, QVariant> buffer_;
    std::unique_ptr<Query> lista_;
    QString ordemLista_;

    // ---- a master's rows (cadastro_mestre.cpp) ---------------------------------
public:
    /// The number the next row of the master would take (campoSequencia).
    int proximaSequencia();
protected:
    /// Fills a new row's master fields and its number.
    void preencheMestre();
private:
    void filtroMestre(QString& condicao, QVariantList& valores);
    /// The master's fields as the list's held-equal fields.
    void igualdadesMestre(QStringList& campos, QVariantList& valores);
};

/// The configuration `monta` builds, built once and shared by every
/// instance of the screen: `monta` must read nothing of the run's state.
template <ConfigCadastro (*monta)()>
std::shared_ptr<const ConfigCadastro> configUnica()
{
    static const std::shared_ptr<const ConfigCadastro> c = CadastroLogica::partilha(monta());
    return c;
}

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
    QPushButton* BotaoConsultar; ///< hidden unless the screen consults
    QPushButton* BotaoImprimir;  ///< hidden unless the screen prints its list
    QHBoxLayout* LinhaBotoes;    ///< the row of buttons, for a screen's own
    QAction* AcaoClonar; ///< the grid's pop-up item; null without copy
    QTabWidget* Paginas = nullptr;   ///< with edit pages: list page first
    QComboBox* ComboOrdem = nullptr; ///< the order list (ConfigCadastro::rotuloOrdem); null without orders
    QLabel* RotuloPesquisa = nullptr;
    QLineEdit* EdPesquisa = nullptr;
    QList<QLineEdit*> EdsPesquisa; ///< the search bar's edits, by order

    /// A control the field list built, by its name.
    QWidget* controle(const QString& nome) const;
    /// The row a built control sits on, for a screen's extra buttons.
    QHBoxLayout* linhaDoControle(const QString& nome) const { return linhas_.value(nome); }
    /// Puts `w` (a button or list beside a field) at the end of the row of
    /// the control `nome`, and after that row's fields in the Tab order; a
    /// button there is passed by Enter's walk through the fields. False
    /// when the control has no row.
    bool acrescentaNaLinha(const QString& nome, QWidget* w);

    void BotaoIncluirClick();
    void BotaoAlterarClick();
    void BotaoGravarClick();
    void BotaoCancelarClick();
    void BotaoExcluirClick();
    void BotaoAjudaClick();
    void BotaoConsultarClick();
    void BotaoImprimirClick();
    void BotaoFecharClick() { close(); }
    /// ">> Colunas do Grid - Restaurar Padrão": forgets the saved columns
    /// and closes the screen (avisoTelaSeraFechada) or tells it must be.
    void ColunasdoGridRestaurarPadro1Click();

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

    /// Writes what was typed into the unbound values and the bound fields;
    /// false at the first value a field refuses.
    bool gravaEdicoes();

private:
    void fecha();
    /// The window at its wanted size, cut to the screen's free area.
    void cabeNaTela();
    void montaCampos();
    void montaLista(QWidget* pai, QVBoxLayout* raiz);
    void mostraValores(bool soLigados);
    void carregaListas();
    void carregaLista(const CampoCadastro& c, QComboBox* cb);
    void mostraCampos();
    /// Browsing's own control: the first search box, else the list grid;
    /// false when neither is there to take the keyboard.
    bool focaNavegacao();

    std::unique_ptr<CadastroLogica> logica_;
    QObject* letras_ = nullptr; // Alt and a letter press the buttons
    bool mostrado_ = false;
    bool linhasAjustadas_ = false;
    bool fechado_ = false;
    bool editandoAntes_ = false;
    bool salvaColunas_ = false;
    bool colunasSalvas_ = false;
    std::unique_ptr<ObservadorDataSet> vigia_; // the list controls follow the row

    std::vector<std::pair<const CampoCadastro*, QWidget*>> controles_;
    QHash<QString, QHBoxLayout*> linhas_;
    QSet<QWidget*> aoLado_; // buttons beside fields: Enter passes them by
    void avancaComEnter();
    QHash<QString, QLabel*> rotulos_; // an entry's caption hides with it
};

/// Mechanic 1: creates the registry screen of `classe` when none is open
/// (else brings the open one to the front) and shows it; a modal screen is
/// created and run on each call. Closing frees it. Null when nothing was
/// shown (class not registered, or the screen closed itself at once).
/// Any registered screen opens this way: `prepara` fills it before it
/// shows (the open one too), and `modal` runs it modally.
QWidget* abreCadastro(const QString& classe, QWidget* pai = nullptr,
                      const std::function<void(QObject&)>& prepara = {}, bool modal = false);

/// Installs the lookup window as the copies' single-choice lookup.
void instalaEscolhaUnicaJanela();

} // namespace krav
