#pragma once
// The remote coupon hand-off: the sale as two Paradox tables (a header row
// and its item rows, each with its primary index) that a program beside the
// remote fiscal printer reads from the client's drive. Both writers (the
// till's finish and the invoice save) build the rows in memory; the four
// files are written fresh into a temporary folder and copied to the client.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace krav {

struct CabecalhoCupomRemoto {
    int filial = 0, numNota = 0, tipoNota = 0, codClifor = 0;
    QDate dtEntrada;
    int codVend1 = 0;
    Moeda vlrNota;
    QString icms, cgc, nomeVende, cliente, endereco, numero, bairro, cidade, estado, cep, telefone, cnpj, inscrEst;
    QString observ, tipoPagAlf, linhaVenc, formaPag;
    int tipoPagNum = 0, numValeTroco = 0;
    Moeda vlrDinheiro, vlrTicket, vlrValeAberto;
};

struct ItemCupomRemoto {
    int numItem = 0, codReduz = 0;
    double quantidade = 0;
    Moeda vlrDescit, precoUnit;
    QString unidPad, nivel1, substTrib, descrProd;
    std::optional<Moeda> btIcms, biIcms, boIcms;  ///< the till's only
    Moeda baseIcms;
    std::optional<Moeda> aliqCupom;               ///< none without a tax row
    Moeda aliqIcms;
};

/// The four files, in copy order.
inline const QStringList kArquivosCupomRemoto{QStringLiteral("cfCabec.db"), QStringLiteral("cfCabec.px"),
                                              QStringLiteral("cfItens.db"), QStringLiteral("cfItens.px")};

/// Writes the two tables and their primary indexes into `pasta` (text in
/// Windows-1252); the error text, empty on success.
QString EscreveCupomRemoto(const QString& pasta, const CabecalhoCupomRemoto& cab,
                           const std::vector<ItemCupomRemoto>& itens);

/// Where the hand-off goes: `raiz` when set, else "C/ECF" under the client
/// share (`KRAV_CLIENTE_REMOTO`), each step found in any letter case and
/// never created; empty when there is no share.
QString DestinoCupomRemoto(const QString& raiz);

/// Writes the hand-off and copies the four files to the destination under
/// temporary names, then puts them in place of the last hand-off; each
/// copy that fails shows "Erro na criação do cupom fiscal: " and its file,
/// the next is still tried, and then none is put in place (the last whole
/// hand-off stays). The number of failures (4 when the tables could not be
/// written, after showing why).
int EntregaCupomRemoto(const QString& raiz, const CabecalhoCupomRemoto& cab, const std::vector<ItemCupomRemoto>& itens);

} // namespace krav
