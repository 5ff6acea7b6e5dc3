#pragma once
// Taxes and totals of the simplified processing-service invoice. Its lines
// are valued by rules of their own (not the item tax engine): returned
// goods with ICMS from the nature and the product's base row, IPI on the
// undiscounted value, the document bonus and the client's IPI suspension;
// labour lines carry ICMS only under two natures. The rules are plain
// functions over values; `CalculaTotaisNotaSimples` reads a document in a
// few queries, computes every line, takes the locks and writes lines and
// header in one transaction.

#include "core/moeda.h"
#include "invoicing/gravacao/gravacao_nota.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace krav {

class Banco;

/// One line of the document with what its valuation reads and writes.
struct LinhaNotaSimples {
    int numItem = 0;
    int codReduz = 0;
    Moeda quantidade, precoUnit, vlrDescit, perComis1;
    QString descitPv; ///< "P": `vlrDescit` is a percentage
    // The product (absent: empty code, no substitution, no IPI).
    QString sitTributProduto;
    bool substTrib = false;
    Moeda perIpiS;
    Moeda conversao, peso, pesoBruto;
    // The product's ICMS base row for the client's fiscal region, if any.
    bool temBase = false;
    Moeda baseIcms, aliquotaBase;
    // Read and summed, never computed here.
    Moeda btSubstit, vlrIcmSub;

    // Written by the valuation.
    Moeda btIcms, biIcms, boIcms, vlrIcms, aliqIcms;
    Moeda btIpi, biIpi, boIpi, vlrIpi;
    Moeda vlrComiss;
    QString sitTribut;

    Moeda valor() const { return btIcms + biIcms + boIcms; }
};

/// What the valuation reads of the header, the nature, the client, its
/// state and the branch.
struct CabecalhoNotaSimples {
    int natOper = 0;
    QString complNatOp;
    QString icmsNatureza, ipiNatureza; ///< "T", "I", "O" (others: no base)
    QString geraDupl;                  ///< the nature's `Gera_Dupl`
    Moeda percIcms, percBonif;
    QDate entrada;
    Moeda frete, despesTri;
    Moeda perTribFre;       ///< the branch's taxed share of the freight
    Moeda icmsSaiEstado;    ///< the client state's `Icms_Sai`
    QString regiaoFiscal;   ///< the client state's `RegiaoFisc`
    bool clienteIpiSuspenso = false;
    int fatModNf = 0;
};

/// Values a product line (its fields written in place). Sets
/// `ipiSuspenso` when the client's suspension applied.
void CalculaItemProdutoSimples(LinhaNotaSimples& l, const CabecalhoNotaSimples& c, bool& ipiSuspenso);
/// Values a labour line (only ICMS, and only under natures 694 and 6902).
void CalculaItemMaoDeObraSimples(LinhaNotaSimples& l, const CabecalhoNotaSimples& c);

/// The header's figures after a pass.
struct TotaisNotaSimples {
    Moeda btIcms, biIcms, boIcms, vlrIcms, btIpi, biIpi, boIpi, vlrIpi, btSubstit, vlrIcmSub;
    Moeda vlrNota; ///< the returned goods; the labour is `totalMaoDeObra`
    Moeda pesoBruto, pesoLiquido;
    std::optional<Moeda> comissao; ///< `Comis1_dupli` when the pass gives one
    bool ipiSuspenso = false;
    Moeda totalMaoDeObra, icmsMaoDeObra;
    Moeda totalNota() const { return vlrNota + totalMaoDeObra; }
};

/// The discount typed on the screen and whether it falls on the labour
/// (then the goods keep their values and the receivables deduct it).
struct DescontoNotaSimples {
    Moeda valor;
    bool naMaoDeObra = false;
};

/// "Desconto maior que o valor do item".
inline constexpr char16_t DescontoMaiorQueItemSimples[] = u"Desconto maior que o valor do item";

/// The whole pass over values: lines of quantity 0 are dropped from both
/// lists, the rest valued, the discount spread over the goods, the header
/// summed. A discount that cannot be spread (nothing to spread it over, or
/// a rounding rest larger than the largest line) gives its message and no
/// figures; the lists are then left half-computed and must not be written.
std::optional<TotaisNotaSimples> calculaTotaisSimples(std::vector<LinhaNotaSimples>& produtos,
                                                      std::vector<LinhaNotaSimples>& maoDeObra,
                                                      const CabecalhoNotaSimples& c, const DescontoNotaSimples& d,
                                                      QString& erro);

/// The stored pass on one document: reads it, values it, locks its header
/// and lines, and writes lines (deleting those of quantity 0) and header
/// (with `DT_LANCAM` := `hoje`) in one transaction. Nothing is written
/// when the nature is missing (its two messages), the discount cannot be
/// spread, or a row is held by another station (its message); then
/// nullopt.
std::optional<TotaisNotaSimples> CalculaTotaisNotaSimples(Banco& b, const ChaveDocumento& k,
                                                          const DescontoNotaSimples& d, const QDate& hoje);

/// Reads the header, nature, client state and branch values of a document;
/// nullopt when the header is missing. `naturezaExiste` tells whether the
/// nature row was found.
std::optional<CabecalhoNotaSimples> leCabecalhoNotaSimples(Banco& b, const ChaveDocumento& k, bool& naturezaExiste);

} // namespace krav
