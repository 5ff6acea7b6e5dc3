#pragma once
// The till's remote coupon: when the printer stands at the remote client
// (counter kind 6), the finished sale is handed over as the two coupon
// tables, with the customer block, payment form and amounts the closing
// screen left.

#include "services/cupom_remoto.h"

#include <QDate>
#include <QVariantMap>

namespace krav {

class Banco;

/// What the last closing screen left for the coupon (the customer block
/// as edited there, the payment form and installation 150's amounts).
struct ResultadoFechamentoCaixa {
    QVariantMap clienteBloco;  ///< Nome, Endereco, Numero, Bairro, Cidade, Estado, Cep, Telefone, Cgc, Insc_Est, Observacao
    QString letraForma = QStringLiteral(" ");
    int posicaoForma = -1;
    QString textoForma;
    Moeda valorValeDinheiro, valorTicketVenda, valorValeTroco, valorRecebido;
    int numeroValeTroco = 0;
};
ResultadoFechamentoCaixa& UltimoFechamentoCaixa();

/// The due-date line of the hand-off (`MontaLinhaVencCF`): each receivable
/// of the sale, "dd/mm/yyyy", two blanks, its value in seven places, two
/// blanks.
QString MontaLinhaVencCF(Banco& b, int filial, int numero, int cliente, const QDate& entrada);

/// The hand-off's rows: the header with the closing's values; the items
/// at their unit price after every discount, their three ICMS bases, a
/// base of -1 and no coupon rate without a tax row, and the sale's last
/// ICMS rate on every row (installation 51 drops the description's last
/// word).
CabecalhoCupomRemoto LeCabecalhoCupomRemotoCaixa(Banco& b, int filial, int numero, int cliente, const QDate& entrada,
                                                 const ResultadoFechamentoCaixa& f);
std::vector<ItemCupomRemoto> LeItensCupomRemotoCaixa(Banco& b, int filial, int numero, int cliente, const QDate& entrada,
                                                     int fatModNf);

/// Writes and copies the hand-off of the sale (to `RaizClienteTs` or the
/// client share); the number of files not handed over.
int EntregaCupomRemotoCaixa(Banco& b, int numero, int cliente, const QDate& entrada);

} // namespace krav
