#pragma once
// The item tax engine as a function of plain values: one item with its
// header, product, client, state, tax table, deposit, natures and branch
// goes in; the fields the valuation writes to the item, its extension row
// and the header come out, with the working values and any message. Every
// caller (item save, invoice save, order screen, point of sale) values
// items through it; the cursor wrapper feeds it the current rows.

#include "invoicing/impostos/impostos_dados.h"

#include <QStringList>

namespace krav {

struct EntradaImpostosItem {
    ItemImposto item; ///< quantity in selling units
    ExtensaoImposto extensao;
    CabecalhoImposto cabecalho;
    ProdutoImposto produto;
    bool produtoEncontrado = true;
    ClienteImposto cliente;
    std::optional<EstadoImposto> estado;
    ProcuraAliqBase aliqBase;
    std::optional<DepositoImposto> deposito;
    /// The nature of the item's CFOP (the item's, or the header's when the
    /// item has none); empty when not registered.
    std::optional<NaturezaImposto> natureza;
    /// The nature row of the item's own `Nat_Oper`; empty when none.
    std::optional<NaturezaImposto> naturezaItem;
    FilialImposto filial;
    QString especieDocumento; ///< "PED" for orders
    bool substituicaoGenerica = false; ///< "CalcSubstTributGENERICO"
    bool gravarItemComFoco = false;    ///< the item save button has the focus
};

/// The item's working values; the ones named for the document are the
/// first use of the document accumulators the save fills later.
struct ValoresImpostoItem {
    Moeda baseIcmsTributada, baseIcmsIsenta, baseIcmsOutras;
    Moeda baseIpiTributada, baseIpiIsenta, baseIpiOutras;
    Moeda valorIcms, valorIpi;
    Moeda baseSubstituicao, valorSubstituicao;
    Moeda baseSubstituicaoItem, valorSubstituicaoItem;
    Moeda baseReducaoGaucha;
    QString cstIcmsCalculado;
    Moeda aliquotaIcmsCalculada;
};

struct ResultadoImpostosItem {
    CamposEscritos item, extensao, cabecalho;
    ValoresImpostoItem valores;
    /// Messages shown, in order (a stop message ends the run).
    QStringList mensagens;
    bool parou = false;
    /// An import item: the import routine values it instead.
    bool importacao = false;

    void mescla(const EscritaImposto& e)
    {
        item.mescla(e.item);
        extensao.mescla(e.extensao);
    }
};

/// The CFOP the item is valued under: the item's own, else the header's.
std::pair<int, QString> cfopDoItem(const ItemImposto& item, const CabecalhoImposto& cabecalho);

ResultadoImpostosItem calculaImpostosItem(const EntradaImpostosItem& e);

/// The cost stamp of an item after its valuation: `Dt_Lancam`, `UltimoCust`,
/// `Vlr_Custo` (quantity x cost, not rounded) and the computed CST.
CamposEscritos custoItemNota(Moeda quantidade, Moeda ultimoCusto, const QString& cstIcmsCalculado, const QDate& hoje);

} // namespace krav
