#pragma once
// The invoice save in three phases, so no transaction is ever held across
// a question:
//   prepare  - re-entrancy, the checks, every question and dialog, every
//              record lock (header, items, client, extension), the
//              recalculation in memory;
//   write    - one transaction, no question, no dialog, no event
//              processing: audit row, items, later blocks' writes, stock
//              balances, header totals, client statistics, header posted;
//   after    - print confirmation and dispatcher, emergency sheets, NF-e,
//              labour companion, end steps.
// A stop in the prepare phase writes nothing; a failure in the write phase
// takes everything back and is reported after the rollback, the header
// left in edit as it was so the save can be tried again.
//
// Blocks that other parts of the program add to the save are named steps
// (`EtapaGravacao`), each with the three phases; the services of later
// areas (print dispatcher, NF-e generation, split screens, emergency
// sheets, carrier dialog) are calls filled at start-up.

#include "core/moeda.h"
#include "invoicing/gravacao/totais_nota.h"

#include <QString>
#include <functional>
#include <vector>

namespace krav {

class MovFaturaLogica;
class Transacao;

/// One item of the document as the save reads it, with its extension row,
/// product and packaging.
struct ItemNotaGravacao {
    int numItem = 0;
    int codReduz = 0;
    int codDeposi = 0;
    int parametro = 0;
    int carCodigo = 0;
    int codEmbal = 0;
    int natOper = 0;
    QString anoMes, tamanho, calcIcmIpi, formula;
    QDate dtEntrada;
    Moeda quantidade, quantidade2, qtVolumes, precoUnit, vlrDescit;
    Moeda btIcms, biIcms, boIcms, vlrIcms;
    Moeda btIpi, biIpi, boIpi, vlrIpi, vlrCreIpi;
    Moeda btSubstit, vlrIcmSub, biSGaucho, vlrImpImport, vlrPis, vlrCofins;
    Moeda perComis1, perComis2, vlrComiss, vlrComis2;
    // extension row
    Moeda baseStRetida, valorStRetido, basePis, baseCofins;
    Moeda vlrIssqnRetido, baseIssqnRetido, vlrIssqn, baseIssqn;
    bool issqnRetido = false;
    bool foraDoTotal = false; ///< IndTotal "N"
    // product
    bool temProduto = false;
    Moeda conversao, peso, pesoBruto, transfIcm, lista1, perComis1Produto;
    QString unidPad, codOnu;
    // packaging of Cod_Embal
    bool temEmbalagem = false;
    Moeda pesoLiq, pesoEmbal;
    /// Stamp of the product's tax row for the client's region, when the
    /// stamp is registered; 0 otherwise.
    int carimboAliqBase = 0;

    /// What the write phase must store of the item.
    bool basesMudaram = false;
    bool comissaoMudou = false;

    bool maoDeObra() const { return numItem > 1000; }
    Moeda baseIcms() const { return btIcms + biIcms + boIcms; }
};

// ---- the recalculation, on values --------------------------------------------

/// Spreads the header discount over the items' ICMS bases and ICMS values
/// (each rounded to cents); the rounding difference goes to the first
/// non-zero base of the item with the largest base. False ("Desconto maior
/// que o valor do item!!!") when that difference is more than the item's
/// three bases, or when no item has a base to take the discount.
bool rateiaDescontoNota(std::vector<ItemNotaGravacao>& itens, Moeda desconto);

/// What the goods walk needs of the header and the installation.
struct ParametrosCaminhada {
    int fatModNf = 0;
    Moeda frete, seguro;
    bool bonificacao = false;  ///< header Perc_Bonif not 0
    bool comissoes = false;    ///< "CalcComissoesPorItemFat" or an installation that computes them
    bool icmsNaturezaTributa = false; ///< the nature's Icms "T" or "S": the tax row's stamp counts
    /// Installation 7's commission below 1.5 %: operation password 16;
    /// false stops the save.
    std::function<bool()> senhaComissao;
};

/// Walks the goods items (labour items, numbered above 1000, are left
/// out), adding to `t` the totals, weights, volumes, stamps and
/// commissions, and returns the control total (freight + insurance + each
/// item's ICMS bases, + its IPI when not inside the base). Items whose
/// commission changed are marked. False when a commission's password was
/// refused.
bool percorreItensMercadoria(std::vector<ItemNotaGravacao>& itens, const ParametrosCaminhada& p, TotaisNota& t,
                             Moeda& totalControle);

/// The first and second sellers' commission percentages over the ICMS
/// base total (0 when it is 0).
void percentuaisComissao(TotaisNota& t);

// ---- steps and services of other areas ---------------------------------------

/// A block of the save that another part of the program fills. Each phase
/// is optional: `prepara` asks and locks (false stops the save, nothing
/// written), `grava` writes inside the save's transaction and fails by
/// exception, `depois` runs after the commit.
struct EtapaGravacao {
    std::function<bool(MovFaturaLogica&)> prepara;
    std::function<void(MovFaturaLogica&, Transacao&)> grava;
    std::function<void(MovFaturaLogica&)> depois;
};

struct EtapasGravacaoNota {
    EtapaGravacao Verificacoes;        ///< the checks of the document
    EtapaGravacao EnderecoEntrega;     ///< delivery address of the order
    EtapaGravacao DespesasEImpostos;   ///< expense apportionment, item taxes, header totals
    EtapaGravacao MaoDeObra;           ///< labour amounts, retentions and their dialog
    EtapaGravacao Duplicatas;          ///< receivables
    EtapaGravacao FechamentoCupom;     ///< fiscal coupon closing
    EtapaGravacao CupomRemoto;         ///< remote coupon tables
    EtapaGravacao SituacaoPedidos;     ///< order situation of each item
    EtapaGravacao ExclusaoDuplicatas;  ///< short route: the receivables removed
    EtapaGravacao Transporte;          ///< transport data dialog
    EtapaGravacao NotaMaoDeObra;       ///< labour companion invoice (its own chain)
    EtapaGravacao ExclusaoOrigemClonada; ///< a clone's original deleted (its own chain)
};
EtapasGravacaoNota& etapasGravacaoNota();

/// What an emergency sheet is filled with.
struct DadosFichaEmergencia {
    int numNota = 0;
    QString transportadora, cliente, cidade;
};

struct ServicosGravacaoNota {
    /// The print dispatcher.
    std::function<void()> ImprimeNotaFiscal;
    /// The action mode (`ModoEdicaoNota`) of the invoice screen whose print
    /// is running ("C" for its consult listing); empty for a print the save,
    /// the processing-service invoice or the till asks for.
    QString ModoEdicaoNotaImpressao;
    /// "Gerar Nota Fiscal Eletrônica" of the screen's menu, on the screen's
    /// current document.
    std::function<void(MovFaturaLogica&)> GeraNotaFiscalEletronica;
    /// An emergency sheet by its form class.
    std::function<void(const QString&, const DadosFichaEmergencia&)> FichaEmergencia;
    /// A named point of the write phase ("auditoria", "itens", "saldos",
    /// "cabecalho", "confirmada"): where a test station stops dead.
    std::function<void(const char*)> marco;
};
ServicosGravacaoNota& servicosGravacaoNota();

// ---- texts ---------------------------------------------------------------------

inline constexpr char16_t DescontoMaiorQueItem[] = u"Desconto maior que o valor do item!!!";
inline constexpr char16_t ConfirmaEmissao[] = u"Confirma emissao da nota fiscal";
inline constexpr char16_t PerguntaMP135[] =
    u"Valor do faturamneto inferior a R$ 5.000,00, deseja omitir valor da MP 135?";

} // namespace krav

namespace krav {

class Banco;

/// Declares the tables the save reads that no module owns yet (packaging,
/// stamps, client prices, currency values).
void registraTabelasGravacaoNota();

/// The document's key in the header's order: Filial, Num_Nota, Tipo_Nota,
/// Cod_Clifor, DT_ENTRADA.
struct ChaveDocumento {
    int filial = 0, numNota = 0, tipoNota = 0, codClifor = 0;
    QDate dtEntrada;
    /// The key of one of its items as the record locks write it.
    QString textoItem(int numItem) const;
};

/// Every item of the document with its extension row, product, packaging
/// and the stamp of its tax row for `regiao`, in one read.
std::vector<ItemNotaGravacao> leItensNota(Banco& b, const ChaveDocumento& k, const QString& regiao);

/// Writes what the recalculation changed of each item (discounted bases,
/// commissions); inside the caller's transaction.
void gravaItensNota(Banco& b, const ChaveDocumento& k, const std::vector<ItemNotaGravacao>& itens);

} // namespace krav
