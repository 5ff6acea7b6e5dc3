#pragma once
// The product registry's logic, free of widgets: its search orders and
// their keys, the additional filters, the tabs each action shows, the code
// proposal, the reference check, the service-order commitment and the
// screen state (ProdutoLogica, on the registry frame). The window is
// TFoCadProduto.h; the price rules are precos_produto.h.

#include "core/moeda.h"
#include "products/precos_produto.h"
#include "ui/cadastro_base.h"

#include <QDate>
#include <QSet>
#include <array>
#include <optional>

namespace krav {

class AbaPrecosCompra;

/// Declares the tables the registry reads besides Estproma (levels,
/// purchase prices, margins, indexes, client prices, service orders)
/// until their owners declare them. Safe to call again.
void registraTabelasCadastroProduto();

// ---- search ---------------------------------------------------------------------

/// The typed classification cut into the level widths 2, 3, 4, 3, 6 and 6
/// (`niveis` parts; a short text leaves the rest empty).
QVariantList cortaClassificacao(const QString& texto, int niveis);
/// The nine orders of "Ordem de Pesquisa", in the combo's order.
std::vector<OrdemPesquisa> ordensProduto();
/// The order the list opens with for the installation.
int ordemInicialProduto(int fatModNf);

// ---- filters --------------------------------------------------------------------

enum class SituacaoProduto { Ativos, Inativos, Todos };

/// "... Filtros Adicionais": every non-empty text must equal the field.
struct FiltroProdutos {
    SituacaoProduto situacao = SituacaoProduto::Ativos;
    QString referencia, refFornec, nome2, nome3, ncm, unidade, marca;
    /// "Sem Filtro": the branch alone, every situation.
    static FiltroProdutos semFiltro();
};
/// Appends the filter's conditions (" AND ...", values bound) to `condicao`.
void condicaoFiltroProdutos(const Banco& b, const FiltroProdutos& f, QString& condicao, QVariantList& valores);

// ---- tabs -----------------------------------------------------------------------

enum class AcaoProduto { Incluir, Alterar, Consultar };

/// What the tab rules read of the screen's situation.
struct SituacaoAbas {
    int fatModNf = 0;
    int loja = 0;
    QString nivelUsuario;
    bool acessoAltPreco = true;      ///< "AcessoAltPrecoCadProd" granted
    bool bloqueiaEstatisticos = false; ///< "Bloqueia(o)AbaEsttistcProd" granted
    bool listasLiberadas = false;      ///< 193's "Preços" granted while altering
};

/// The tabs an action shows and what the main tab's "Lista 1" becomes.
struct AbasProduto {
    QStringList visiveis; ///< "TabSheet2".."TabSheet11", in order
    bool lista1Desabilitada = false;
    QString rotuloLista1 = QStringLiteral("Lista 1");
};
AbasProduto abasDaAcao(const SituacaoAbas& s, AcaoProduto acao);

// ---- codes and references -------------------------------------------------------

/// The code "Incluir Novo" proposes for the branch.
int propoeCodigoProduto(Banco& b, int filial, int fatModNf);
/// Another product of the branch has this reference (a keyed query).
bool referenciaDuplicada(Banco& b, int filial, int codReduz, const QString& referencia);
/// The quantity of the product in open service orders of the branch.
Moeda compromissoOrdensServico(Banco& b, int filial, int codReduz);

// ---- the screen's logic ---------------------------------------------------------

/// The frame's configuration of the registry.
ConfigCadastro configProduto();

class ProdutoLogica : public CadastroLogica {
public:
    explicit ProdutoLogica(Banco* banco = nullptr);
    ~ProdutoLogica() override;

    bool FormShow() override;
    bool BotaoIncluirClick() override;
    bool BotaoAlterarClick() override;
    bool BotaoGravarClick() override;
    void BotaoCancelarClick() override;
    /// "Consultar": the record, its tabs and its balance.
    bool consulta();

    // ---- the list
    FiltroProdutos filtro;
    /// "Filtrar": the list again with `filtro` (password 171 where asked).
    bool BotaoFiltrarClick();
    /// "Sem Filtro": the branch alone.
    void BotaoSemFiltrosClick();
    /// "Pesquisa Avançada": the products whose name holds the text (case
    /// as typed); the list goes to the one picked. Returns its code.
    std::optional<int> pesquisaAvancada(const QString& texto);
    /// The name of a level-3 code for the grid (read with the level list).
    QString nomeNivel3(const QString& nivel3) const { return niveis3_.value(nivel3); }

    // ---- the record
    /// The state of the screen's tabs, set by each action.
    const AbasProduto& abas() const { return abas_; }
    SituacaoAbas situacaoAbas() const;
    /// The unbound reference edit ("edReferencia").
    QString referencia;
    /// Leaving the reference edit; false when the reference is another
    /// product's ("Referencia ja cadastrada" told; the focus goes back).
    bool edReferenciaExit(bool paraCancelar);
    /// The physical balance shown on the tabs, "%14.6n".
    QString saldoFisico;
    /// Read-only mode (installation 8 without password 23).
    bool somenteLeitura() const { return somenteLeitura_; }
    /// Incluir / Alterar may be used at all (head office, level, shared registry).
    bool incluirPermitido() const;
    bool alterarPermitido() const;
    /// "Excluir" shows: "PermiteExcluirProdutos", or the price-list company of 83.
    bool excluirVisivel() const { return excluirVisivel_; }
    /// First paint: password 23.
    bool primeiraPintura();

    // ---- prices
    /// Runs a price rule on the record being edited: writes back the lists
    /// it changed and remembers those the client prices follow.
    void aplicaRegraPreco(ListasAlteradas (*regra)(PrecosProduto&, int));
    /// Leaving "Lista 1" of the price-list tab.
    void DBEdit35Exit();
    /// A list typed by hand (1..10).
    void listaDigitada(int n);
    const PrecosClientePendentes& precosCliente() const { return precosCliente_; }
    /// The "Preços" tab, for the installations that have it (else null).
    AbaPrecosCompra* abaPrecos() { return abaPrecos_.get(); }
    /// Entering "Lista 1" of the main tab outside include: password 196.
    bool DBEdit80Enter();
    /// The price lists are locked ("Bloqueia(o)AltListaPrCadProd").
    bool listasBloqueadas() const { return listasBloqueadas_; }
    /// Locks lists 1 to 10, the margins and the purchase-price grid.
    void BloqListasPrecos() { listasBloqueadas_ = true; }
    /// 193's "Preços" of the main tab: password 196, then the price-list
    /// tab shown while altering. Leaving that tab hides it again.
    bool Button8Click();
    void TabSheet5Exit();

    // ---- leaving and entering the record's controls
    /// What leaving a control did.
    struct Saida {
        bool mudou = false; ///< other values of the record changed
        QString proximo;    ///< the control that takes the focus, if any
    };
    /// Leaving control `controle` of the record (its value already in the
    /// row): the price rules bound to it, a list typed by hand, level 5
    /// into MARCA, RefFornec into the reference, the installation's jumps.
    Saida saiCampo(const QString& controle);
    /// Entering a control: the guards of "Lista 1" (password 196) and of
    /// the NCM (password 128). Empty when it may be edited; else the
    /// control the focus goes to.
    QString entraCampo(const QString& controle);
    /// The NCM look-up ("!"): the code picked goes into CLAS_FISC.
    bool Button11Click();
    /// The units of the DIPI list, as shown (the first three characters
    /// are what UNID_DIPI keeps).
    static QStringList unidadesDipi();
    /// The captions of lists 1 to 10 on the price-list tab (the branch's
    /// list names; "Lista 10" keeps its own).
    const QStringList& nomesListas() const { return nomesListas_; }
    /// "Desde" of the "Entradas" tab at opening.
    static QDate desdeEntradas(int fatModNf, const QDate& hoje);
    /// The lookup beside the search box: the order becomes "Codigo" and
    /// the code picked among every product is searched.
    std::optional<int> BotaoPesquisaProdutoClick();
    /// The tool field shows (installation and branch name).
    bool ferramentaVisivel() const;
    /// "$" of the statistics tab: the markup registry may open.
    bool SpeedButton1Click() const { return direito(QStringLiteral("AcessoCadMarkup")); }
    /// The supplier boxes' list: the branch's clients and suppliers by
    /// name, read once for the six boxes.
    QList<QPair<int, QString>> listaFornecedores();

    // ---- the "Pesquisa" tab (installations of ProdutoAbaPesquisa)
    /// Every product: code, NOME1, NOME3, in the order of the box used last.
    Query qrProd;
    /// Entering the tab (order by NOME3) or box `caixa` (0 code, 1 NOME1,
    /// 2 NOME3): the query in that order when another box was used last.
    void AbrePesquisaProdutos(int caixa);
    /// Typing in box `caixa`: the code itself, or the first name starting
    /// with the text, ignoring case.
    bool pesquisaProdutos(int caixa, const QString& texto);
    /// Double click on the tab's grid: the list in the "Codigo" order on
    /// the branch and the code picked.
    bool DBGrid4DblClick();

    /// Values of the last product saved since the screen opened.
    struct Lembrados {
        QVariantList niveis, marca, nome1, clasFisc;
        bool vazio = true;
    };
    const Lembrados& lembrados() const { return lembrados_; }

    /// Told when the action has set the tabs (the window shows them).
    std::function<void()> aoMudarAbas;

    // ---- save, delete, copies and clone (gravacao_produto.h, replicacao_produto.h)
    bool BotaoExcluirClick() override;
    /// "Clonar Produto": a copy of the current product under the branch's
    /// next code, left in "Alterar" with "Cancelar" disabled. True when made.
    bool ClonarProduto1Click();
    /// "Cancelar" may leave the edit (false after a clone).
    bool cancelarHabilitado() const { return cancelarHabilitado_; }
    /// Entering "Empenho 1" (QTD_EMP1): false leaves it read-only (160
    /// while altering, without password 58).
    bool DBEdit67Enter();
    /// The caption while the saved product is copied into the stores.
    std::function<void(const QString&)> aoMudarTitulo;

protected:
    void novoRegistro() override;
    void filtroExtra(QString& condicao, QVariantList& valores) override;
    bool validaGravacao() override;

private:
    // save, delete and copies
    bool verificaGravacao();
    void copiaParaLojas(const QString& modo);
    void ligaLogDescricao();
    QString nomeAntesEdicao_;
    bool edicaoIniciada_ = false;
    bool cancelarHabilitado_ = true;

    void semFiltroLocaliza();
    void mostraSaldo(bool todosDepositos);
    void mudaAbas(AcaoProduto acao);
    void leNiveis3();

    AbasProduto abas_;
    PrecosClientePendentes precosCliente_;
    std::unique_ptr<AbaPrecosCompra> abaPrecos_;
    Lembrados lembrados_;
    QHash<QString, QString> niveis3_;
    bool somenteLeitura_ = false;
    bool senha142_ = false;
    bool copiaNcm_ = false;
    bool permiteMesmaRef_ = false;
    bool excluirVisivel_ = false;
    bool listasBloqueadas_ = false;
    bool listasLiberadas_ = false; ///< 193's "Preços" granted in this alteration
    /// Lists 1 to 6 as last seen, so leaving an untouched list does not
    /// rewrite the client prices.
    std::array<Moeda, 7> listasVistas_{};
    QStringList nomesListas_;
    int ordemPesquisaProdutos_ = -1;
    void lembraListas();
    void leNomesListas();
    QString nivel1Antes_, nivel2Antes_, producaoAntes_;
};

} // namespace krav
