#pragma once
// The checks that open the invoice save, before anything is recomputed:
// referenced document, history, seller, complementary documents, import
// and export data, client against nature, nature digits, zero bases, the
// seller's discount limit, the nature the items agree on, and credit.
// Every question, message and password is asked here, in the prepare
// phase; what they prepare (the document's stamps, each item's stock
// history parameter, the header's nature) is written by the save's
// transaction, so a stopped save writes nothing.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace krav {

class MovFaturaLogica;
class Transacao;

/// One item as the checks read it.
struct ItemVerificado {
    int numItem = 0;
    int natOper = 0;
    QString complNatOp, tamanho;
    int carCodigo = 0;        ///< the item's own stamp
    int carimboNatureza = 0;  ///< its nature's stamp
    int carimboAliqBase = 0;  ///< its tax row's stamp for the client's region
    Moeda btIcms, biIcms, boIcms, btIpi, biIpi, boIpi, vlrDescit, vlrIpi;
    Moeda baseIcms() const { return btIcms + biIcms + boIcms; }
};

/// The document as the checks read it: header, its companion row (the
/// referenced-document, fiscal-book, import and export boxes are bound to
/// it), the client, the branch and the registries consulted.
struct DocumentoVerificado {
    int tipoNota = 0, natOper = 0, estHist = 0, codVend1 = 0, codClifor = 0, numNota = 0;
    QString complNatOp, resiscomex;
    QDate dtEntrada;
    Moeda vlrDescon;
    QString refModelo, refChave, refSerie;
    int refNumero = 0, refNEcf = 0, refNCoo = 0;
    QDate refData;
    QString cstIcms, cstIpi, cstPis, cstCofins, tipoDI;
    QDate dataDI;
    int finalidadeNFe = 0;
    QString ufEmbarq, locEmbarq;
    QString sistemaCliente, codPais, estadoCliente, estadoFilial;
    Moeda limiteCredito;
    bool filialLimiteCredito = false; ///< the branch's `FatLimCred` "S"
    std::optional<int> paramHist;     ///< the history's `Param_Hist`; none: not registered
    std::optional<Moeda> descontoVendedor; ///< the seller's maximum discount; none: no seller row
    int carimboNatureza = 0;          ///< the header nature's stamp
    std::vector<ItemVerificado> itens;
};

/// Settings and the calls the checks make outside.
struct ParametrosVerificacao {
    int fatModNf = 0;
    QString modoFaturamento, subModoFaturamento;
    bool obrigaVendedor = false;        ///< "ObrigaSelVendedorNfFat"
    bool bloqueiaVendaFornecedor = false; ///< "BloqueiaVendaFornecedores"
    bool controlaDescontoVendedor = false; ///< "ControlarDescontoItemPercVendedor"
    /// Operation passwords 122, 134 and 139.
    std::function<bool(int)> senha;
    /// Sets the log context of password 134 (the order and client).
    std::function<void()> contextoSenhaCredito;
    /// The nature's `Gera_Dupl` when the nature (code, complement) is
    /// registered.
    std::function<std::optional<QString>(int, const QString&)> geracaoDuplicatas;
    /// The client's open balance; none after a read error (already shown).
    std::function<std::optional<Moeda>()> saldoCliente;
    /// The window: an unknown history, the discount page before password
    /// 122, the discount box after its refusal.
    std::function<void()> historicoInvalido, paginaDesconto, descontoRecusado;
};

/// What the checks leave for the save.
struct ResultadoVerificacao {
    /// The document's stamps in order, each with its origin text.
    std::vector<std::pair<int, QString>> carimbos;
    int paramHist = 0;
    Moeda valorBruto, somaBases, somaCredito;
    int maiorItem = -1; ///< index of the item with the largest ICMS base
    /// The header's nature, changed when every item agrees on another one.
    bool naturezaMudou = false;
    int natOper = 0;
    QString complNatOp;
    std::optional<Moeda> creditoUtilizado;
};

/// Runs the checks in order, showing their messages; false when one stops
/// the save (nothing to write then).
bool verificaDocumento(const DocumentoVerificado& d, const ParametrosVerificacao& p, ResultadoVerificacao& r);

/// The save's check step: reads the document, runs the checks, keeps what
/// they prepared for the write (`Verificacoes` of the save's steps).
bool preparaVerificacoes(MovFaturaLogica& l);
/// Writes the prepared stamps and the items' stock history parameter
/// inside the save's transaction.
void gravaVerificacoes(MovFaturaLogica& l, Transacao& tr);

} // namespace krav
