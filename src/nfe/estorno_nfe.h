#pragma once
// The NF-e reversal ("Estorno NF-e"), the item import of an import
// document ("Importar Itens de Arquivo Xml") and the correction letter
// ("Gerar CC-e") of the invoice screen.
//
// A reversal copies every document with the source's number, client and
// entry date (each type) under a new number of the branch's series, dated
// today, its CFOPs turned between entry and exit, ready to be sent as an
// NF-e that references the reversed one. The questions, the stock-history
// choice and the branch row's lock come first; the number, the copies, the
// mark on the source and the reason all go in one transaction, so a
// failure leaves neither a number used nor a document half written.

#include <QDate>
#include <QString>

namespace krav {

class Banco;
class MovFaturaLogica;
class Transacao;

/// A reversal's CFOP: below 5001 (entries) plus 4000, otherwise minus
/// 4000 (5102 -> 1102, 1102 -> 5102, 5001 -> 1001). An item without a
/// nature of its own (0) keeps 0.
int cfopEstorno(int cfop);

/// What a reversal copies and with what.
struct PedidoEstorno {
    int filial = 0, numNota = 0, tipoNota = 0, codClifor = 0;
    QDate dtEntrada;
    QString chaveAcesso;  ///< the reversed NF-e's key, referenced by the copies
    int estHist = 0;      ///< the stock history picked
    int paramHist = 0;    ///< its `Param_Hist`
    QString motivo;
    QDate hoje;
};

/// Inside the caller's transaction: every document of the source's number,
/// client and entry date copied under `numero` (headers, extensions,
/// items, item extensions with their IPI code, PIS and COFINS worked out
/// again for the turned CFOP), the source marked "Estornada" and the
/// reason written as the new document's first observation line. Returns
/// the documents written.
int GravaEstornoNfe(Banco& b, Transacao& tr, const PedidoEstorno& p, int numero);

/// "Estorno NF-e".
void BotaoEstornoNFeClick(MovFaturaLogica& l);
/// "Importar Itens de Arquivo Xml" of the item list's pop-up.
void ImportarItensArquivoXmlClick(MovFaturaLogica& l);
/// "Gerar CC-e".
void JvXPButton2Click(MovFaturaLogica& l);

} // namespace krav
