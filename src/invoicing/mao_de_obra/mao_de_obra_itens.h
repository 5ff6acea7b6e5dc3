#pragma once
// "Mao de Obra / Serviços" (TfoMaodeObraItens): the labour items of an
// invoice. They are ordinary `Notai` rows of the document numbered above
// 1000 (shown from 1), each with its `NOTAI3` extension row. The editor
// proposes them when it opens (from the product items, or from the
// companion service invoice of a document being altered), lets the user
// include, alter and delete them, and values them when it closes.
//
// The editor outlives its window: the invoice save, the companion service
// invoice and the print layouts read its CFOP, history and totals after it
// closed. Each proposal, item save, deletion and the closing valuation is
// one transaction; the list itself (`itens()`) is a read of the document's
// labour rows only.

#include "core/moeda.h"
#include "ui/cadastro_base.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class MovFaturaLogica;

/// Labour items start after the product items' range.
constexpr int kPrimeiroItemMaoDeObra = 1001;

/// The labour CFOP proposed for a document: the branch's three digits
/// (`MOCFOP`; installation 144 takes "560" when the header's nature holds
/// it), behind "5" for a header nature starting with 5 and "6" otherwise;
/// installation 207 takes the header's nature less 4000. Empty `mocfop`
/// leaves only the prefix.
QString cfopMaoDeObra(const QString& mocfop, int natCabecalho, int fat);

/// Whether the labour items are proposed from the product items.
bool propoeDosProdutos(bool parametroLigado, int fat, const QString& complNatCabecalho, int histCabecalho);

/// One product item as the proposal walks it.
struct ItemProdutoMaoDeObra {
    double quantidade = 0;
    double baseIcms = 0; ///< `Bt_Icms` + `Bi_Icms` + `Bo_Icms`
};
/// The product items that become labour items, with the quantity each
/// carries: the items without ICMS bases pass theirs on to the next one
/// that has them.
std::vector<std::pair<int, double>> quantidadesPropostas(const std::vector<ItemProdutoMaoDeObra>& itens);

/// One labour item valued on closing.
struct ValorItemMaoDeObra {
    double valor = 0;   ///< after the item's discount
    double btIcms = 0, biIcms = 0, boIcms = 0, vlrIcms = 0, aliqIcms = 0;
    QString sitTribut;
    bool naturezaDoEditor = false; ///< the item takes the editor's CFOP
};
/// `quantidade` x `preco` to cents less the item's discount (percent with
/// "P", value otherwise); the ICMS by the nature's letter unless the branch
/// is in the Simples regime.
ValorItemMaoDeObra valoraItemMaoDeObra(double quantidade, double preco, double desconto, const QString& tipoDesconto,
                                       const QString& letraIcms, bool simples, double icmsSaida);

class MaoDeObraItens {
public:
    explicit MaoDeObraItens(MovFaturaLogica& logica);

    // ---- the bottom bar --------------------------------------------------------
    QString Cfop;             ///< `Edit1`
    QString ComplementoCfop;  ///< `Edit2`
    int Historico = 0;        ///< the history combo
    Moeda DescontoTotal;      ///< "Desconto total" (installations 82 and 90)

    // ---- what the closing leaves for the save and the layouts -----------------
    Moeda DescontoMaoDeObra;
    QString DescricaoMaoDeObra, DescricaoMaoDeObra2;

    // ---- the item open in the panel ------------------------------------------
    QString Modo;             ///< "I" include, "A" alter; empty while browsing
    QVariantMap item;         ///< `Notai` fields by name
    QVariantMap extensao;     ///< `NOTAI3` fields: CListServ, IssqnRetido, IndTotal
    /// Browsing or editing, as the registry screens show them.
    EstadoTela estado() const;
    bool buscaVisivel = false; ///< the product search panel (`Panel2`)

    /// The document's labour items in number order.
    std::vector<QVariantMap> itens() const;

    // ---- handlers -----------------------------------------------------------------
    /// Opening: the bar's defaults and the proposal (2a or 2b).
    void FormShow();
    /// A new item in the panel. `doPedido`: the order dialog prepares it
    /// and nothing else changes on the screen.
    void btnIncluirClick(bool doPedido = false);
    /// The item of that number in the panel, its value taken off the
    /// client's credit until it is saved again; false when it is gone.
    bool btnAlterarClick(int numItem);
    /// Asks, then deletes the item and its extension row in one transaction.
    bool btnExcluirClick(int numItem);
    /// The checks, then the item and its extension row in one transaction;
    /// false leaves the item open.
    bool btnGravarClick();
    void btnCancelarClick();
    /// Values every labour item (one transaction) and leaves the totals.
    void FormClose();
    /// A product picked in the combo or the search list.
    void escolheProduto(int codReduz);
    /// Leaving the CFOP boxes; false sends the focus back.
    bool Edit1Exit();
    bool Edit2Exit();
    /// "Pedido parcial": refused without a CFOP, else `abrePedidoParcial`.
    bool btnPedidoParcialClick();
    std::function<void()> abrePedidoParcial;
    /// The service-code look-up button: the code chosen, if any.
    std::function<std::optional<QString>()> pesquisaCodigoServico;
    void BotaoBuscaClistServClick();

    /// Writes a labour item and, when given, its extension row, under the
    /// caller's transaction.
    void gravaItem(Banco& b, const QVariantMap& item, const QVariantMap& extensao);
    Banco& banco() const;

    /// The value a labour item counts against the client's credit.
    static Moeda valorItem(const QVariantMap& item);

private:
    QVariantList chave() const;
    QVariant cab(const char* campo) const;
    int ultimoItem() const;
    std::optional<QVariantMap> natureza(int cfop, const QString& complemento) const;
    bool issqnRetido(int codReduz, const QString& issqnNatureza) const;
    void propostaNova();
    void propostaAlterada();

    MovFaturaLogica& logica_;
    Moeda valorRetirado_; ///< the altered item's value taken off the credit
};

} // namespace krav
