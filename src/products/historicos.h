#pragma once
// Stock histories: the kind of movement a document is (sale, purchase,
// return, transfer ...). Its parameter `Param_Hist` says for all the
// document's items whether they enter the stock, leave it or do not move
// it; the balances and the average cost read it through here.

#include <QString>
#include <QStringList>

namespace krav {

enum class SentidoEstoque { Entrada, Nenhum, Saida };

/// Below 50 the items enter the stock (1 and 2 ordinary entries, 19 the
/// entry side of a transfer), 50 they do not move it, above 50 they leave
/// it (51 ordinary exit, 69 the exit side of a transfer).
SentidoEstoque sentidoDoHistorico(int paramHist);

/// Values offered for `Param_Hist` ("1 - Entrada normal ..."); any number
/// may be typed besides them.
struct OpcaoParametroHistorico {
    int valor;
    QString texto;
};
const QList<OpcaoParametroHistorico>& opcoesParametroHistorico();

/// Values offered for `Tipo_SNGPC` ("CP - COMPRA", ...); the field keeps the
/// two letters.
const QStringList& opcoesTipoSngpc();

} // namespace krav
