#pragma once
// The item tax routines on the movement module's current rows: each reads
// the item (in edit), its extension row, header, product, client, state and
// tax table, runs the pure routine and writes the fields back. Nothing is
// posted here: the item save posts the item and its extension together.

#include "invoicing/impostos/impostos_item.h"

#include <functional>
#include <memory>

namespace krav {

class DataSet;
void CalculaImpostosImportacaoItem();

/// Process-wide settings of the engine.
struct AmbienteImpostos {
    /// "CalcSubstTributGENERICO": read by the invoice screen when it is
    /// created, false until then.
    bool substituicaoGenerica = false;
    /// True while the invoice screen's item save button has the focus.
    std::function<bool()> gravarItemComFoco;
    /// The kind of document being valued ("PED" on the order screen).
    QString especieDocumento;
    /// Values an import item (CFOP beginning with "3") in place of the engine.
    std::function<void()> importacaoItem = CalculaImpostosImportacaoItem;
};
AmbienteImpostos& ambienteImpostos();

/// The working values of the last item valued: `CstIcmsCalculado` and
/// `AliquotaIcmsCalculada` are read after the run (the cost stamp, the
/// coupon item), the substitution pair by the save.
ValoresImpostoItem& valoresImpostoItem();

/// Values the current item of `DMMovPed().TNotai` (in edit or insert).
void CalculaImpostosItem();
/// Stamps the item's cost and carries the computed CST into it.
void CustoItemNota();

void CalculaPisItem();
void CalculaCofinsItem();
void CalculaIssqnItem(Moeda base);
void CalculaCreditoSimplesItem(Moeda base);
void CalculaIcmsSubstItem(Moeda baseSubstituicao, Moeda basePropria);
void CstIpiItem(int cfop, QString& codigo);

/// Writes the fields a routine wrote to the row (in edit), leaving alone
/// those that already hold the value.
void gravaCamposEscritos(DataSet& d, const CamposEscritos& campos);

/// The valuation's inputs as the current rows give them (for the engine,
/// the point of sale and the benchmarks).
EntradaImpostosItem leEntradaImpostosItem();

class CacheImpostosDocumento;
/// What every item of one document is valued under: its header, client
/// and state as the module's current rows give them, the branch, and the
/// natures and deposits its items name, each looked up once. A loop over a
/// document's items reads it once and hands it to each item.
struct DocumentoImpostos {
    CabecalhoImposto cabecalho;
    ClienteImposto cliente;
    std::optional<EstadoImposto> estado;
    FilialImposto filial;
    std::shared_ptr<CacheImpostosDocumento> cache;
};
/// The document of the module's current header.
DocumentoImpostos leDocumentoImpostos();
/// The inputs of one item of `documento`, its rows read elsewhere than on
/// the module's cursors: the extension row (none: the item has none), the
/// product (none: not found) and the tax table's look-up given.
EntradaImpostosItem leEntradaImpostosItem(const DocumentoImpostos& documento, ItemImposto item,
                                          std::optional<ExtensaoImposto> extensao, std::optional<ProdutoImposto> produto,
                                          ProcuraAliqBase aliqBase);
/// The inputs of one document's items, one item after another, in one
/// entry: what every item shares is set once, and a nature asked for again
/// is not copied again. Each entry is the one `leEntradaImpostosItem`
/// gives for the same rows, valid until the next call.
class EntradasDocumento {
public:
    explicit EntradasDocumento(const DocumentoImpostos& documento);
    /// `extensao`: none when the item has none; `produto`: none when not
    /// found.
    EntradaImpostosItem& de(const ItemImposto& item, const ExtensaoImposto* extensao, const ProdutoImposto* produto,
                            ProcuraAliqBase aliqBase);

private:
    // Sets `alvo` to the nature of (cfop, complemento) unless it already
    // holds that one (`posta`: the one it holds).
    void natureza(std::optional<NaturezaImposto>& alvo, std::optional<std::pair<int, QString>>& posta, int cfop,
                  const QString& complemento);
    const DocumentoImpostos& documento_;
    EntradaImpostosItem e_;
    std::optional<std::pair<int, QString>> natureza_, naturezaItem_;
};
/// A product row as the engine reads it.
ProdutoImposto leProdutoImposto(DataSet& produto);

class LinhaConsulta;
/// An item, extension or product row as the engine reads it, from a read
/// whose columns from `primeira` on are those of impostos_colunas.h, in
/// their order.
ItemImposto leItemImposto(const LinhaConsulta& linha, int primeira);
ExtensaoImposto leExtensaoImposto(const LinhaConsulta& linha, int primeira);
ProdutoImposto leProdutoImposto(const LinhaConsulta& linha, int primeira);

} // namespace krav
