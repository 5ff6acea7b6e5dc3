#pragma once
// What the print of one invoice reads, gathered before anything is printed:
// the header, its items with their products, the client, nature, carrier,
// sellers, observations, the document's own receivables, the stamp texts
// and the branch row, in a few reads. The layouts write from these values
// only, so a print needs no window and no cursor left where a look-up put
// it: a look-up that finds nothing leaves its value empty (never another
// record's).
//
// The stamps (`CarimbosNota`) and the labour values are gathered from the
// printed document by the save's rule, so a reprint of an older document
// prints its own; the dialogs' values (complementary lines, carrier
// dialog) stay as the user last left them.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace krav {

class Banco;

struct ChaveImpressaoNota {
    int filial = 0, numNota = 0, tipoNota = 0, codClifor = 0;
    QDate dtEntrada;
};

struct ProdutoImpressao {
    QString clasFisc, unidPad, nome2, nome3, referencia;
    bool substituicao = false; ///< `Subst_Trib` "S": sold under ICMS substitution
    QString classeRisco, codOnu, nivel1, nivel2, nivel3, nivel4; ///< dangerous goods' class and UN number; product levels
    QString observacao; ///< the product's first observation line (`ObseProd`)
    /// The quantity divisor; a stored 0 reads as 1 (a quantity is never
    /// divided by zero).
    double conversao = 1;
};

struct ItemImpressao {
    int numItem = 0, codReduz = 0, carCodigo = 0, ordCompra = 0, itOrdComp = 0;
    QString natOper, descrProd, descrPro2, unidPad, unidPreco, sitTribut, tamanho, formula, ordCompCli;
    double quantidade = 0, qtdPecas = 0, largura = 0, altura = 0, compriment = 0, aliqIcms = 0, aliquotaIpi = 0;
    Moeda precoUnit, btIcms, biIcms, boIcms, btIpi, vlrIpi, vlrIcms, vlrDescit;
    std::optional<ProdutoImpressao> produto;
    /// The item's observation lines (`ObsNotai`), in order.
    QStringList observacoes;
    /// Stamp of the product's tax row for the client's region, when that
    /// stamp is registered; 0 otherwise.
    int carimboAliqBase = 0;
    /// The tax row's ICMS base (per cent), when the product has a row for
    /// the client's region.
    std::optional<double> baseIcmsRegra;
    /// A quote item points at this item's order item (read for items with
    /// an order only).
    bool noOrcamento = false;
    /// The batch (`Lote`) of the item whose goods this item returns from
    /// processing; read by `LeLotesOrigem` only.
    QString loteOrigem;
    /// The colour of the item's formula (`Formula.COR`), when the formula
    /// is registered.
    std::optional<QString> corFormula;

    Moeda bases() const { return btIcms + biIcms + boIcms; }
    bool temBase() const { return btIcms != Moeda() || biIcms != Moeda() || boIcms != Moeda(); }
    bool maoDeObra() const { return numItem > 1000; }
};

struct ParcelaImpressao {
    int codClifor = 0, codBanco = 0;
    QString duplicata, tipoVcto;
    QDate dataVen;
    Moeda valor;
    double perDesc = 0;
};

struct ClienteImpressao {
    QString nome, fantasia, cgc, inscEst, endereco, numero, complemento, bairro, cidade, estado, cep;
    QString ddd, telefone1, telefone2;
    QString endEnt, numEnt, complEnt, baiEnt, cidEnt, estEnt, cepEnt;
};

struct NaturezaImpressao {
    QString codNatOpe, descNatOp, complNatOp, icms;
    int carCodigo = 0;
};

struct TransportadoraImpressao {
    int codigo = 0;
    QString nome, cgc, endereco, cidade, estado, inscEst;
};

struct CarimboImpressao {
    QString desc1, desc2, desc3;
    QString texto() const { return desc1 + desc2 + desc3; }
};

struct FilialImpressao {
    QString nome, cgc, inscEst, fone, inscMun;
    double percIssqn = 0, percIcmsSimples = 0, percMp135 = 0;
    bool simples = false; ///< taxed under the Simples regime
    QString tipoDescIt;   ///< "P": item discounts are percentages
};

/// The values the invoice screen kept for the last saved document, as
/// gathered from the printed one.
struct ValoresDocumento {
    Moeda totalMaoDeObra, descontoMaoDeObra, icmsMaoDeObra, totalProdutos;
    /// A goods item has a discount of its own.
    bool comDescontoItem = false;
    std::array<int, 10> carimbos{};
    /// Puts a code in the first free slot unless it is listed; 0 is ignored.
    void adicionaCarimbo(int codigo);
};

struct EntradaImpressaoNota {
    ChaveImpressaoNota chave;
    // header
    QString natOper, complNatOp, ocDoClie, especVolu, marca, numerVolu, qtVolume, pesoBrut, pesoLiqui, chaveAcesso;
    QString frtCifFob, observacao;
    int codVend1 = 0, codVend2 = 0, estHist = 0, codBanco = 0;
    double comis1Dupli = 0;
    /// The retentions the save wrote: IRRF, INSS, the federal contributions.
    Moeda vlrIrrf, vlrInss, vlrMp135;
    Moeda vlrNota, vlrBonifi, vlrDescon, btIcms, biIcms, boIcms, vlrIcms, vlrOutIcm, freteNo, despesTri, vlrIpi;
    Moeda btSubstit, vlrIcmSub, vlrSeguro, valorIcmsSimples, transfIcms;
    double percBonif = 0, percIcmsSimples = 0;
    QDate dtEmissao;
    bool ipiSuspenso = false;

    std::optional<ClienteImpressao> cliente;
    std::optional<NaturezaImpressao> natureza;
    std::optional<TransportadoraImpressao> transportadora;
    std::optional<QString> vendedor1, vendedor2;
    FilialImpressao filial;
    std::vector<ItemImpressao> itens;
    QStringList observacoes, observacoesComplementares;
    /// An observation line of the document (whatever its sequence) holds
    /// the delivery address the invoice screen wrote ("End de Entrega: ").
    bool enderecoEntregaNasObservacoes = false;
    /// The receivables of the document (its date and number) of the client
    /// the print opened, in due-date order.
    std::vector<ParcelaImpressao> parcelas;
    std::map<int, CarimboImpressao> carimbos;
    std::map<int, QString> bancos; ///< short names (`Abrev`) of the receivables' banks; empty when not found
    std::map<int, QString> nomesBancos; ///< the same banks' names, only for the banks found
    ValoresDocumento valores;
    /// The labour items' nature (the first labour item's CFOP) and its
    /// description; empty without labour items.
    QString cfopMaoDeObra, descMaoDeObra;

    /// The instalment walk: the receivables that belong to the document
    /// (its client's), at most `maximo`.
    std::vector<ParcelaImpressao> parcelasDoDocumento(int maximo) const;
    /// The entry/exit test of the layouts: `Nat_Oper` as text at or above "500".
    bool saida() const { return natOper >= QLatin1String("500"); }
};

/// Reads everything a print of document `k` needs; the receivables are
/// those of `clienteDuplicatas` in system `sistema`. Throws the data
/// layer's errors.
EntradaImpressaoNota LeEntradaImpressao(Banco& b, const ChaveImpressaoNota& k, int clienteDuplicatas,
                                        const QString& sistema);

/// The statements of the document's two large reads: the header with its
/// client, nature, carrier, sellers and branch (bound: branch, number, type,
/// client, entry date) and the items with their product, tax base, stamp
/// and formula (bound: the client's fiscal region, then the same key).
const QString& TextoCabecalhoImpressao();
const QString& TextoItensImpressao();

/// The batches of the items that return goods from processing: for each
/// item its processing link, the origin's own row and the origin item's
/// `Lote`, in one read; an item without them keeps an empty batch.
void LeLotesOrigem(Banco& b, EntradaImpressaoNota& e);

/// The receivables of document `nota` entered on `dataEntrada` of one
/// client, in due-date order.
std::vector<ParcelaImpressao> LeParcelasImpressao(Banco& b, int filial, const QString& sistema, int cliente,
                                                  const QDate& dataEntrada, int nota);

/// The stamps and labour values of the document by the save's rule: goods
/// items give their tax row's stamp (when the nature's ICMS is "T" or "S")
/// and their own; labour items (above 1000) give the labour total (their
/// bases), discount and ICMS; the products total is the goods items' bases.
ValoresDocumento valoresDoDocumento(const EntradaImpressaoNota& e);

} // namespace krav
