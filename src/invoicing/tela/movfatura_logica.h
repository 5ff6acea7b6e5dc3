#pragma once
// The invoice screen's logic ("Emissão de Nota Fiscal", TfoMovFatura): the
// state the inclusion, the items and the save share, and the handlers. The
// window is reached through TelaMovFatura (tabs, buttons, focus, list
// position); TelaMovFaturaSemJanela records what was asked of it, so the
// handlers run in tests without a window.

#include "core/moeda.h"
#include "invoicing/itens/gravacao_item.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/itens/itens_nota.h"
#include "invoicing/tela/entrada_produto.h"
#include "ui/ordem_tabulacao.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace krav {

class Table;
class TDMMovPed;
class Transacao;
struct PreparoGravacaoNota;
std::shared_ptr<PreparoGravacaoNota> novoPreparoGravacaoNota();

/// Key of a document of the list.
struct ChaveNota {
    int Filial = 0;
    int Num_Nota = 0;
    int Tipo_Nota = 0;
    int Cod_Clifor = 0;
    QDate Dt_Entrada;
};

/// What the handlers ask of the window.
class TelaMovFatura {
public:
    virtual ~TelaMovFatura() = default;
    /// The item list's "Incluir" and "Pedido" buttons.
    virtual void habilitaItensLista(bool sim) = 0;
    /// The list grid and its Incluir, Alterar, Excluir, Imprimir, Fechar and
    /// Consultar buttons.
    virtual void habilitaLista(bool sim) = 0;
    /// The sort combo `CbxOrdena` shows `ordem`; the list filters cleared.
    virtual void listaPorOrdem(const QString& ordem) = 0;
    /// The panel `PCab_CstNF`.
    virtual void mostraPainelCstNf(bool sim) = 0;
    /// "Cabecalho", "Escrita", "Lista Itens" (unless `semItens`) and
    /// "Observações" shown, "Lista" hidden, "Cabecalho" active, the focus on
    /// the nature field; pending window messages processed.
    virtual void abasDoDocumento(bool semItens) = 0;
    /// The seller combo `DblVendedorNf`.
    virtual void habilitaVendedor(bool sim) = 0;
    virtual void mostraVendedor(int vendedor) = 0;
    /// The totals labels `edValorNota` and `edQtdNota` cleared.
    virtual void limpaTotais() = 0;

    // ---- item entry, totals, tab order and closing --------------------------
    /// The item panel's description, unit and NCM boxes.
    virtual QString descricaoItem() = 0;
    virtual void mostraDescricaoItem(const QString& texto) = 0;
    virtual QString unidadeItem() = 0;
    virtual void mostraUnidadeItem(const QString& texto) = 0;
    virtual QString ncmItem() = 0;
    /// The quantity box takes the focus.
    virtual void focaQuantidadeItem() = 0;
    /// The check box `ChkNaoSolicitaDadosDesembaracoItensImportNfe`.
    virtual bool naoSolicitaDadosImportacao() = 0;
    /// Item state: "Cabecalho", "Escrita", "Lista Itens" and "Observações"
    /// hidden, "Itens" and "Beneficiamento" shown, "Itens" and its first tax
    /// tab active; the search panel and the item refreshed from the current
    /// product (search order, product code and price box handlers, search
    /// text assigned again). `beneficiamento`: "Beneficiamento" active with
    /// the focus on its quantity box; else the focus on the search box with
    /// its text selected.
    virtual void abasDoItem(bool beneficiamento) = 0;
    /// List state: the four document tabs shown, "Itens" and
    /// "Beneficiamento" hidden, "Lista Itens" active.
    virtual void abasDaListaItens() = 0;
    /// The ICMS and IPI base boxes enabled or not.
    virtual void habilitaBasesItem(bool sim) = 0;
    /// The price box `ComboBox2` refilled with these entries.
    virtual void precosDoItem(const QStringList& entradas) = 0;
    /// The discount-kind box on its first entry.
    virtual void primeiroTipoDesconto() = 0;
    /// The cancel button of the item panel takes the focus.
    virtual void focaCancelarItem() = 0;
    /// The labels `edValorNota` and `edQtdNota`.
    virtual void mostraTotais(const QString& valor, const QString& quantidade) = 0;
    /// The item entry controls in the order and with the tab stops given.
    virtual void aplicaOrdemItens(const OrdemTabulacao& ordem) = 0;
    virtual void bipe() = 0;
    /// The screen closes (its close handler may still refuse).
    virtual void fecha() = 0;

    // ---- the save (movfatura_gravacao.cpp) ------------------------------------
    /// End of a save: "Lista" the only tab shown, and the active one.
    virtual void mostraSoLista() = 0;

    // ---- the save's checks (verificacoes_nota.cpp) ----------------------------
    /// The history box enabled: the document's history is not registered.
    virtual void habilitaHistorico() {}
    /// The discount page shown (`TabSheet3` visible, the second page) before
    /// the discount password is asked.
    virtual void mostraPaginaDesconto() {}
    /// The focus on the discount box after the password was refused.
    virtual void focaDesconto() {}

    // ---- alteration, header cancel (alteracao_nota.h, exclusao_nota.h) -------
    /// The header's stock-history combo enabled or not.
    virtual void habilitaHistoricoEstoque(bool sim) { (void)sim; }
    /// The list back on a position saved by its "Consultar": the sort combo
    /// on `ordem` (its change handler run), then the row of `chave` when it
    /// still exists.
    virtual void restauraPosicaoLista(const QString& ordem, const ChaveNota& chave)
    {
        (void)ordem;
        (void)chave;
    }

    // ---- electronic invoice (nfe/acoes_nfe.h) ---------------------------------
    /// Ctrl+Alt+E granted: the document list and the item list become
    /// editable (editing, always show editor, titles, column resize, column
    /// and row lines, tabs, always show selection, confirm delete, cancel
    /// on exit).
    virtual void liberaEdicaoGrades() {}

    // ---- product search and item fields (movfatura_produto.cpp) --------------
    /// The price-list choice `ComboBox2` on `entrada` (its handler not run).
    virtual void escolhePrecoItem(int entrada) { (void)entrada; }
    /// The focus back in the item box bound to `campo` (or "EditPesq").
    virtual void focaCampoItem(const QString& campo) { (void)campo; }

    // ---- buttons and look-ups of the item, list and header tabs (movfatura_botoes.cpp)
    /// The product registry shown without waiting, on its list alone, on
    /// the product `ProdutoCadastrado` names.
    virtual void mostraCadastroProduto(int produto) { (void)produto; }
    /// The observation tab's memo `InformaTxtManual_Memo` takes `texto`.
    virtual void mostraTextoManual(const QString& texto) { (void)texto; }
};

/// The window as tests see it: every call as a line of text.
class TelaMovFaturaSemJanela : public TelaMovFatura {
public:
    QStringList chamadas;
    /// The item tab's order as last handed over: the window keeps it too
    /// and applies it to its controls once they are built.
    QStringList ordemItens;
    void habilitaItensLista(bool sim) override;
    void habilitaLista(bool sim) override;
    void listaPorOrdem(const QString& ordem) override;
    void mostraPainelCstNf(bool sim) override;
    void abasDoDocumento(bool semItens) override;
    void habilitaVendedor(bool sim) override;
    void mostraVendedor(int vendedor) override;
    void limpaTotais() override;

    // ---- item entry, totals, tab order and closing --------------------------
    QString descricao, unidade, ncm;
    bool semDadosImportacao = false;
    QString descricaoItem() override { return descricao; }
    void mostraDescricaoItem(const QString& texto) override;
    QString unidadeItem() override { return unidade; }
    void mostraUnidadeItem(const QString& texto) override;
    QString ncmItem() override { return ncm; }
    void focaQuantidadeItem() override;
    bool naoSolicitaDadosImportacao() override { return semDadosImportacao; }
    void abasDoItem(bool beneficiamento) override;
    void abasDaListaItens() override;
    void habilitaBasesItem(bool sim) override;
    void precosDoItem(const QStringList& entradas) override;
    void primeiroTipoDesconto() override;
    void focaCancelarItem() override;
    void mostraTotais(const QString& valor, const QString& quantidade) override;
    void aplicaOrdemItens(const OrdemTabulacao& ordem) override;
    void bipe() override;
    void fecha() override;

    void mostraSoLista() override;
    void escolhePrecoItem(int entrada) override;
    void focaCampoItem(const QString& campo) override;
    void mostraCadastroProduto(int produto) override;
    void mostraTextoManual(const QString& texto) override;
};

/// A boolean company parameter of the current branch, False without a
/// company database.
bool parametroTelaFatura(const QString& nome);
/// The item panel's tab-order list with its default lines, bound to
/// "CfgTabOrder_ItensNota.ini".
OrdemTabulacao ordemItensNotaPadrao();

class MovFaturaLogica {
public:
    MovFaturaLogica(TelaMovFatura& tela, TDMMovPed& dm);

    // ---- the screen's state --------------------------------------------------
    QString ModoEdicaoNota;          ///< "I" inclusion, "A" alteration
    bool SaidaPermitida = false;     ///< the header may be cancelled, the screen left
    ChaveNota ChaveNotaLista;        ///< the list row last opened
    QString ChaveNotaIncluida;       ///< key of the included header, as text
    bool OperacaoLiberada = false;   ///< go-ahead of the current operation
    bool RegravaDuplicatas = false;
    int MaxItensNota = 0;
    bool ItensDePedido = false;
    /// The document was filled from the client's orders by the list's
    /// "Pedido" button; cleared by "Incluir" and "Alterar".
    bool NotaComPedidosCliente = false;
    Moeda TotalMaoDeObra;
    Moeda ValorRetencaoMP135;
    Moeda CreditoUtilizadoCliente;
    QString UltimoTipoDesconto;
    Moeda UltimoValorDesconto;
    Moeda TotalItensNota;
    Moeda QuantidadeItensNota;

    // ---- handlers ---------------------------------------------------------------
    /// "Incluir" of the list tab: number, series, header dialog, header
    /// posted with its defaults, then the client checks.
    void BotaoIncluirClick();
    /// Gives the current header's number back to the counter that produced
    /// it, only while the counter still equals it.
    void RetornaNumUltimaNota();

    // ---- item entry, item save, totals, tab order ------------------------------
    QString ModoEdicaoItem;          ///< "I" new item, "A" item under alteration
    bool ItemEmAlteracao = false;
    bool ProdutoEscolhido = false;   ///< set by the product-code entry
    bool RecalculaImpostosItem = false;
    int LinhasNota = 0;              ///< printed lines the document uses
    double UltimaComissao = 0;
    DimensoesItem UltimasDimensoes;
    /// "PermiteAlterarItensNfComPedido", read when the screen is created.
    bool PermiteAlterarItensNfComPedido = parametroTelaFatura(QStringLiteral("PermiteAlterarItensNfComPedido"));
    /// The item-entry tab-order list, with its default lines until
    /// ConfigTabOrderItens reads the station's file.
    OrdemTabulacao OrdemItens = ordemItensNotaPadrao();
    /// The dialogs the item save opens; each does nothing until its screen
    /// plugs in.
    std::shared_ptr<DialogosItemNota> dialogosItem = std::make_shared<DialogosItemNota>();
    /// The item tax engine and the cost stamp on the current item.
    std::function<void()> calculaImpostosItem = CalculaImpostosItem;
    std::function<void()> custoItemNota = CustoItemNota;

    /// "Incluir" of the item list, or the partial-order dialog's button.
    void ListaBotaoIncluirClick(OrigemItem origem = OrigemItem::Botao);
    /// The document's item summary a new item starts from, read from its
    /// items with this screen's settings.
    ResumoItens resumoItens();
    /// Held while a pass adds many items: the inclusion starts from it in
    /// place of reading the items again, and the pass counts in
    /// (contaNoResumo) each item it writes. Empty otherwise.
    std::optional<ResumoItens> resumoDaPassagem;
    /// Counts a written item into `resumoDaPassagem`, when one is held.
    void contaNoResumo(const ItemDoResumo& item);
    /// Positions `t` (opened when closed) on `chave`, the values of
    /// `campos` in its order. While a pass is held the row is sought only
    /// when the cursor stands on another: the header's nature and history
    /// are the same for every line of the pass. The row was found.
    bool posicionaNaPassagem(Table& t, std::initializer_list<const char*> campos, const QVariantList& chave);
    /// "Alterar" of the item list: the grid's current item.
    void ListaBotaoAlterarClick(OrigemItem origem = OrigemItem::Botao);
    /// The item save; only the item panel's "Gravar" posts and returns to
    /// the list.
    void ItensBotaoOKClick(OrigemItem origem = OrigemItem::Botao);
    void ItensBotaoCancelarClick();
    /// "Excluir" of the item list: the grid's current item (exclusao_item.h).
    void ListaBotaoExcluirClick();
    /// Writes that join the next item save's transaction once the item is
    /// posted (a processing return's link and origin balance); a throw
    /// rolls the whole save back. Cleared by its caller.
    std::function<void(Transacao&)> GravacaoNoItem;
    /// Recomputes and shows `TotalItensNota` and `QuantidadeItensNota`.
    void MostraTotaisNota();
    /// Reads the station's tab-order file, when there is one, and applies
    /// the list to the item panel.
    void ConfigTabOrderItens();
    /// "Fechar" of the list tab.
    void BotaoFecharClick();

    // ---- the save (movfatura_gravacao.cpp, gravacao_nota.h) -------------------
    /// Key, nature and sellers of the last header the save posted.
    struct NotaGravada {
        ChaveNota chave;
        int Nat_Oper = 0;
        QString ComplNatOp;
        int Cod_Vend1 = 0, Cod_Vend2 = 0;
    };
    /// A save is running; a second "Gravar" meanwhile does nothing.
    bool GravacaoEmAndamento = false;
    bool ClonagemEmAndamento = false;
    /// "1" for entries (nature below 500 as text), "0" otherwise.
    QString SistemaDuplicata;
    /// `Tipo_Nota` of the header when the recalculation began.
    int TipoNotaOrigem = 0;
    NotaGravada ChaveUltimaNotaGravada;
    /// The current document's instalments as the remote coupon's header
    /// line (fechamento_cupom_nota.h), left by MontaLinhaVencimentosCupom.
    QString LinhaVencimentosCupom;
    void MontaLinhaVencimentosCupom();
    /// The current document's instalments as the coupon's closing text.
    QString MontaTextoParcelasCupom();
    Moeda IcmsMaoDeObra;
    /// "Gravar" of the header, the fiscal-book, observations and item-list
    /// tabs, and the order screen's invoicing.
    void CabecalhoBotaoGravarClick();
    friend class GravacaoNota;

    // ---- the save's checks, expenses and receivables -------------------------
    // (verificacoes_nota.h, despesas_nota.h, duplicatas_nota.h)
    /// What those steps prepared for the save's transaction.
    PreparoGravacaoNota& preparoGravacao() { return *preparoGravacao_; }
    /// The movement module the screen works on.
    TDMMovPed& moduloMovimento() { return dm_; }
    /// The window the handlers drive.
    TelaMovFatura& tela() { return tela_; }

    // ---- what the logic asks outside (replaceable in tests) ------------------
    std::function<bool(int)> autorizaSenha;
    std::function<bool(const QString&, bool)> temPermissao;
    std::function<QDate()> hoje;

    // ---- orders brought in: delivery address, item description --------------
    // (endereco_entrega.h, descricao_item.h)
    /// Delivery address code of the order being invoiced; 0 the client's own.
    int EnderecoEntregaPedido = 0;
    /// The observation lines the save's transaction writes, from `primeiraSeq` on.
    struct ObservacoesEntrega {
        int primeiraSeq = 0;
        QStringList linhas;
    };
    ObservacoesEntrega EnderecoEntregaPendente;
    /// Composes the current item's description; `formulaPedido` is the
    /// formula of the order line the picker is bringing in, if any.
    void ComporDescricaoItem(const QString& formulaPedido = QString());
    /// The item panel's search box (`Edit1`) takes a text.
    std::function<void(const QString&)> mostraPesquisaItem;

    // ---- product search and entry, item and header fields (movfatura_produto.cpp)
    OrdemPesquisaItens OrdemPesquisa = OrdemPesquisaItens::Codigo;
    /// The partial-order dialog moves the product table itself meanwhile.
    bool PreenchendoItensPedido = false;
    /// The copy of "ListaPrecosFaturamentoPadrao" the window takes when it
    /// is created.
    QString ListaPrecosFaturamentoPadrao;
    /// The price-list choice's entries and the selected one (-1: none).
    QStringList EntradasPrecoItem;
    int EntradaPrecoItem = -1;
    /// The copy of "ControlarDescontoItemPercVendedor" the window takes when
    /// it is created.
    bool ControlarDescontoItemPercVendedor = false;
    /// The tax situation picked in the item's CST list.
    QString CstIcmsItem;
    /// The search order box changed: the product table on its index.
    void ComboBoxOrdemChange(int entrada);
    /// The search text changed: one seek of the product table; the item
    /// takes a colour and a size of the extended code. False when nothing
    /// was sought (empty text, a code that is no number): the grid stays.
    bool EditPesqChange(const QString& texto);
    /// Leaving the search text: the default price list.
    void EditPesqExit();
    /// The product table's row changed: the item takes the product.
    void DBEditCodReduzChange();
    /// Enter in the search panel: an item still without a product takes
    /// the one the grid stands on, as if the row had just been reached.
    /// False when the item is left without one (no product to take): the
    /// focus stays in the panel.
    bool EnterPesquisaProduto();
    /// Leaving the search panel: the client's price for the product.
    void PTopPesquisaItensExit();
    /// The price-list choice changed to `entrada`.
    void ComboBox2Change(int entrada);
    /// Leaving the price: the minimum-price check. False: refused.
    bool Dbe_Itens_PrecoExit();
    /// Leaving the quantity, discount, commission or description.
    bool Dbe_Itens_QuantidadeExit();
    /// Leaving the second quantity (and the item's rates).
    void Dbe_Itens_Quantidade2Exit();
    void Dbe_Itens_VolumesExit();
    /// Leaving the item's CFOP and its complement. False: refused.
    bool DBEdit46Exit();
    bool DBEdit49Exit();
    /// The CST list: its entry's first three characters.
    void DblCstIcmsItemClick(const QString& entrada);
    /// The CST list's entries: origin and tax situation, then the text.
    static QStringList entradasCstIcms();
    /// "P...": the item's net weight from its customs expense.
    void JvXPButton1Click();
    /// "Configurar Ordem dos Campos": the editor over the item fields' order;
    /// saved, the order is written to the station's file and applied.
    void ConfigurarOrdemdosCampos1Click();
    /// Leaving the header's CFOP and its complement. False: not registered.
    bool DbeNaturezaNotaExit();
    bool DBEdit6Exit();
    /// The seller list `DblVendedorNf`: the branch's sellers (code, name),
    /// sorted by name, read in one query whenever the list is entered.
    std::vector<std::pair<int, QString>> VendedoresPorNome();
    /// A seller picked in the list: its code into the header's `Cod_Vend1`
    /// while the header is in edit; false (nothing written) otherwise.
    bool DblVendedorNfEscolhe(int vendedor);

    // ---- buttons and look-ups of the item, list and header tabs (movfatura_botoes.cpp)
    /// F5 or "Pesquisar" of the search panel: the order back to "CODIGO",
    /// then the look-up of the branch's active products; the code picked
    /// (the window writes it into the search text and seeks it).
    std::optional<QString> BtnConsultaProdutoClick();
    /// "Saldo": the product's balances of this month, modal.
    void JvXPButton5Click();
    /// "Cadastro": the registry on the search grid's product.
    void JvXPButton8Click();
    /// "Consulta Cadastro de Produtos": the registry on the current item's product.
    void ConsultaCadastrodeProdutos1Click();
    /// "Pedido" of the item list: items brought from the client's orders;
    /// the order's payment term and carrier go into the header.
    void ListaBotaoPedidoClick();
    /// "Observações do Item": the current item's observation lines.
    void JvXPButton4Click();
    /// Double click on the item's service-list code: the code picked.
    void DbeCListServiDblClick();
    /// The NCM look-up of the item: the code picked into the extension.
    void BotaoPesquisaNcmItemClick();
    /// "?" beside the referenced NF-e key.
    void JvXPButton3Click();
    /// "Insere Carimbo": the picked stamp's lines, joined, into the memo.
    /// The text put there; nothing when the look-up was cancelled.
    std::optional<QString> JvXPButton6Click();
    /// The search button beside the header's CFOP: the nature picked in the
    /// registry's picking mode goes into the header and its exit runs.
    void BotaoPesquisarCfopCabClick();

private:
    bool itemEmEdicao();
    /// The current item's extension row in edit (found or appended with
    /// the item's key); the item save writes it.
    Table& extensaoItem();
    bool naturezaCadastrada(const QVariant& cfop, const QVariant& complemento);
    void valoraItem();
    void pesoLiquido43();
    void colorETamanho(const CodigoDigitado& c);
    int numeroDaImpressora();
    bool escolheSerie();
    int mostraCabecalho(int numero);
    bool ajustaNumeroDigitado(int numero);
    void atualizaQtdFisica();
    void preencheCabecalho(QVariantMap& notas3);
    bool gravaCabecalho(const QVariantMap& notas3);
    void confereCliente();
    void liberaDocumento();
    void recusa();
    void saldosBeneficiamento();
    bool travaFilialParaRetorno();
    void devolveNumero();
    void encerra();

    // item entry, item save (movfatura_itens.cpp, gravacao_item.cpp)
    bool passosAntesDaGravacao(OrigemItem origem);
    void dadosImportacaoItem();
    bool gravaCadeiaItem(OrigemItem origem, bool& postado);
    void depoisDaGravacao(OrigemItem origem, bool postado);
    Moeda valorGuardadoItem_;        ///< value the altered item had when opened
    Moeda valorItemGravado_;         ///< value of the item the chain posted
    QString indiceProduto_;          ///< product index to restore after the save
    /// The document's client as product entry needs it (state and
    /// municipality), read at the item's first product, not per keystroke.
    struct ClienteDoItem {
        QVariant codigo;
        bool existe = false;
        QString uf, municipio;
    } clienteDoItem_;
    /// The header's nature and the client's state as the item's product
    /// entry found them (or not): read again only when their key changes
    /// or a new item starts, not at each product the search lands on.
    struct RegistroDoItem {
        QVariantList chave;
        bool achou = false;
    } naturezaDoItem_, estadoDoItem_;

    TelaMovFatura& tela_;
    TDMMovPed& dm_;
    std::shared_ptr<PreparoGravacaoNota> preparoGravacao_ = novoPreparoGravacaoNota();

public:
    // ---- deletion (exclusao_nota.h) --------------------------------------------
    /// Set by a caller before "Excluir": no NF-e warning, right, passwords,
    /// confirmation or reason for that one deletion; cleared however it ends.
    bool ExclusaoSilenciosa = false;
    /// The last deletion removed the header.
    bool NotaExcluida = false;
    /// The invoice a clone was made from: Filial, Num_Nota, Cod_Clifor, Dt_Entrada.
    ChaveNota ChaveNotaOrigemClonagem;
    /// Writes that join the next deletion's transaction after the document's
    /// rows are gone (the annulled record of an annulment); a failure rolls
    /// the deletion back. Cleared however the deletion ends.
    std::function<void(Transacao&)> GravacaoNaExclusao;
    /// "Excluir" of the list tab: the list's current document.
    void BotaoExcluirClick();
    /// After a clone's save: the invoice it was cloned from is deleted.
    void ExcluiNotaOrigemClonada();
    /// "Cancelar" of the header and fiscal-book tabs: an alteration drops
    /// the header's pending changes, an inclusion is undone
    /// (`cancelaInclusaoCorrente`); then the list.
    void CabecalhoBotaoCancelarClick();

    // ---- alteration (alteracao_nota.h) -------------------------------------------
    /// "Alterar" of the list tab: the list's current document opened for
    /// editing under its lock.
    void BotaoAlterarClick();
    /// The list position saved by the list action that opened the document
    /// now being left ("Consultar", "Incluir", "Alterar": sort text and the
    /// row's key); put back by a deletion and by the header cancel.
    struct PosicaoLista {
        QString ordem;
        ChaveNota chave;
    };
    std::optional<PosicaoLista> PosicaoListaSalva;
    void restauraPosicaoListaSalva();
    /// The list's current row as the position a later cancel goes back to
    /// (none on an empty list). Each action that opens a document saves its
    /// own, so a position an earlier action left unused (a consult that only
    /// printed) never takes the list away from the document just left.
    void guardaPosicaoLista();

    // ---- labour of the save (mao_de_obra_gravacao.h) ------------------------------
    /// The labour dialogs' results, the items editor kept after its window.
    std::shared_ptr<struct DadosMaoDeObra> DadosMaoDeObraNota;

    // ---- electronic invoice (nfe/acoes_nfe.h) -------------------------------------
    /// "EmiteBoletosAposNfe", read when the screen is created.
    bool EmiteBoletosAposNfe = parametroTelaFatura(QStringLiteral("EmiteBoletosAposNfe"));
};

/// Filial, Num_Nota, Tipo_Nota, Cod_Clifor and Dt_Entrada as texts, joined.
QString textoChaveNota(Table& notas);

} // namespace krav
