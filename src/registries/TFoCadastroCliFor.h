#pragma once
// "Cadastro de Clientes / Fornecedores": the clients, suppliers, sellers,
// carriers, banks and creditors of the current branch, on the registry
// frame over the client module's cursor (DMClifor().TClifor), so every
// screen using the module sees its position. New codes come from the
// branch's ranges (codigos_clifor.h); the save runs its checks first and
// then writes the client, its personal complement, its account and its
// services in one transaction; a saved client is copied into the other
// companies (replicacao_clifor.h).

#include "ui/cadastro_base.h"

#include <QLineEdit>
#include <functional>

namespace krav {

class TDMClifor;

/// "Situação do Cliente".
enum class SituacaoCliente { Todos, Ativos, Inativos };

/// Declares the side tables the screen reads (observations, contacts,
/// payment terms) until their owners declare them.
void registraTabelasCadastroClientes();

/// The frame's configuration (read for the current installation).
ConfigCadastro configCliFor();
/// The list's search orders.
std::vector<OrdemPesquisa> ordensCliFor();

/// Where an edition of the registry (the simplified one) departs from the
/// full screen's rules.
struct RegrasCliFor {
    bool registraAcesso = true;      ///< the "Acesso Cad Clifor" audit row at show
    bool situacaoDoParametro = true; ///< the list starts as MostrarClientesAtivosCadCli says
    QStringList contabil = {QStringLiteral("S"), QStringLiteral("F")}; ///< FATURCFG.Contabil giving a new client an account
    QString nivelConta = QStringLiteral("Nivel9"); ///< the account field holding the code
    bool exigePais = true;
    bool replica = true;               ///< the saved client is copied into the other companies
    bool senhaFornecedorNoLancador = false; ///< password 131 of a supplier code also in launcher starts
    /// Audit texts: prefix of an include, of an edit, and what comes before the CPF/CNPJ.
    QString textoInclusao = QStringLiteral("Inclusão Cliente | ");
    QString textoEdicao = QStringLiteral("Edição de Cliente | ");
    QString antesCgc = QStringLiteral(" Cgc ");
};

class ClienteLogica : public CadastroLogica {
public:
    explicit ClienteLogica(ConfigCadastro cfg = configCliFor(), RegrasCliFor regras = {});
    ~ClienteLogica() override;

    TDMClifor& dm;
    const RegrasCliFor regrasCliFor;

    /// The opening steps; false when the screen must close.
    bool FormShow() override;
    bool BotaoIncluirClick() override;
    bool BotaoAlterarClick() override;
    bool BotaoGravarClick() override;
    void BotaoCancelarClick() override;
    bool BotaoExcluirClick() override;
    void CarregaCamposTela() override;

    SituacaoCliente situacao() const { return situacao_; }
    /// CbxSituacaoClick: the list again with the branch, the user's
    /// restriction and the situation.
    void mudaSituacao(SituacaoCliente s);

    /// The caption the window shows now.
    const QString& titulo() const { return titulo_; }

    /// The category of the code being included (Tipo).
    int CategoriaCodigo = 0;
    /// The last saved code, as text.
    QString codigoGravado;

    /// The registration date typed cannot be read: "Data Invalida:" and
    /// false.
    static bool ValidaData(const QString& texto);
    /// House number warnings ("Numero invalido : ", "Falta o numero no
    /// endereco ").
    static void VerificaNumeroEndereco(const QString& endereco, const QString& numero);
    /// Leaving a CPF/CNPJ edit: check digits (a warning only) and another
    /// client of the same category with the same number. False when the
    /// number is taken (the focus goes back).
    bool verificaCgc(const QString& texto);

    /// Entering the credit limit: the cash-client notice of installation
    /// 51, the limit remembered on an alteration.
    void entraLimite();
    /// Leaving it: capped at 999,999,999.99; a changed limit of an
    /// alteration needs password 136 (refused: the old limit back, false).
    bool saiLimite(bool paraCancelar);
    /// The ICMS transfer share: a change leaves an audit row.
    void entraTransfIcms();
    void saiTransfIcms();

    /// A CPF or CNPJ with its usual punctuation; other lengths: empty.
    static QString formataCgc(const QString& cgc);
    /// The instalment days of a payment term of the branch, joined by "/".
    QString diasParcelas(const QVariant& prazo);
    /// Fills the values shown beside the row: the punctuated CPF/CNPJ and
    /// state registration, the payment term's days.
    void atualizaRotulos();

    /// The seller may be changed now (not locked by the right, nor by a
    /// refused password 103).
    bool vendedorLivre() const { return !vendedorTravado_; }
    /// Entering the seller: installation 121 asks password 103, a refusal
    /// locks it. Returns whether it may be changed.
    bool entraVendedor();
    /// "-": the seller cleared.
    void limpaVendedor();

    /// The screen is copying the saved client into other companies.
    bool replicando() const { return replicando_; }
    /// Told before each target and at the end (the window repaints its
    /// caption and takes no input meanwhile).
    std::function<void()> aoReplicar;

    /// Writes the screen's own side rows inside the save's transaction,
    /// after the client's (a failure undoes the whole save).
    std::function<void()> aoGravarNaTransacao;

    /// The branch registers personal data (the complement's pages show).
    bool dadosPessoais() const { return dadosPessoais_; }

    /// Rows of the list still without a category get the one of their code;
    /// stops at the first code outside every range.
    void reparaCategorias();

protected:
    void filtroExtra(QString& condicao, QVariantList& valores) override;

private:
    bool salva();
    void voltaLista(qint64 codigo);
    void garanteComplemento(qint64 codigo);
    QVariant texto(const QString& controle) const { return valor(controle); }

    SituacaoCliente situacao_ = SituacaoCliente::Todos;
    QString titulo_;
    QVariant bancoPadrao_;
    QVariant conceitoAnterior_;
    QVariant vendedorAnterior_;
    double limiteAnterior_ = 0;
    QString transfAnterior_;
    bool complementoIncluido_ = false; ///< the include added the CLIFOR2 row
    bool contaPendente_ = false;
    QString refCliente_, refFornecedor_;
    bool vendedorTravado_ = false;
    bool replicando_ = false;
    bool dadosPessoais_ = false;
    // Side tables the screen reads: observations and contacts of the
    // current client, states, lines of business.
    Table tbObsCli{QStringLiteral("ObserCli")};
    Table tbPess{QStringLiteral("CttCliFo")};
    Table tbUF{QStringLiteral("UF")};
    Table tbRamo{QStringLiteral("RamoAtiv")};
    Table tbEnquadra{QStringLiteral("Enquadra")};
};

class TFoCadastroCliFor : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadastroCliFor(QWidget* parent = nullptr);
    explicit TFoCadastroCliFor(std::unique_ptr<ClienteLogica> logica, QWidget* parent = nullptr);

    ClienteLogica& cliente() { return static_cast<ClienteLogica&>(logica()); }

    QComboBox* CbxSituacao = nullptr;
    QPushButton* Button10 = nullptr;        ///< "Pesquisa Avançada"
    QPushButton* btnPesqClifor = nullptr;   ///< the look-up beside the search edit

    QPushButton* BotaoLimpaVendedor = nullptr; ///< "-" beside the seller

    void Button10Click();
    void btnPesqCliforClick();

protected:
    void estadoMudou(bool editando) override;
    QWidget* controleFoco() override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void ligaGuardas();
    void aoSair(QLineEdit* e, std::function<void()> guarda);
    void mostraRotulos();

    bool guardaAtiva_ = false;
};

/// Registers this area's screens in the form registry.
void registraFormulariosCadastros();

/// The opening from the new-invoice dialog: the screen modally; returns
/// ClienteCadastrado (0 when nothing was saved).
int AbreCadastroClientesModal(QWidget* pai = nullptr);

} // namespace krav
