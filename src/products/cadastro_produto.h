#pragma once
// The product registry's logic, free of widgets: its search orders and
// their keys, the additional filters, the tabs each action shows, the code
// proposal, the reference check, the service-order commitment and the
// screen state (ProdutoLogica, on the registry frame). The window is
// TFoCadProduto.h; the price rules are precos_produto.h.

#include "core/moeda.h"
#include "products/precos_produto.h"
#include "ui/cadastro_base.h"

#include <QSet>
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
    QString nivel1Antes_, nivel2Antes_, producaoAntes_;
};

} // namespace krav
