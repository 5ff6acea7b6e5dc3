#pragma once
// Which installations (FatModNf) the order screen treats apart, each list
// read through a named predicate.

#include <QList>

namespace krav::instalacoes {

/// Walk-in consumer orders ("CON") add 6.8 % to the totals and orders of
/// type "OUT" carry no IPI; their list offers discount percentages.
inline const QList<int> TotaisConsumidorSemIpi = {10, 121, 126};
inline bool totaisConsumidorSemIpi(int instalacao) { return TotaisConsumidorSemIpi.contains(instalacao); }

/// The counter clerk is required and an order over the credit limit is
/// kept "Não Liberado".
inline bool balconistaObrigatorio(int instalacao) { return instalacao == 86 || instalacao == 239; }

/// A client price missing for the item's formula is looked up again
/// without formula, converted by the dollar rate.
inline const QList<int> PrecoClienteSemFormula = {95, 102, 147, 180, 188, 280};
inline bool precoClienteSemFormula(int instalacao) { return PrecoClienteSemFormula.contains(instalacao); }

/// The client price table's note, litre unit and pieces.
inline const QList<int> PrecoClienteComNota = {95, 131, 102, 10, 280};
inline bool precoClienteComNota(int instalacao) { return PrecoClienteComNota.contains(instalacao); }

/// Stock checked on every sales-order item save, whatever the parameter.
inline const QList<int> SaldoSempreVerificado = {7, 10, 121, 126, 137};
inline bool saldoSempreVerificado(int instalacao) { return SaldoSempreVerificado.contains(instalacao); }

/// Items bound to the client-product-seller assignments.
inline bool vendedorPorProduto(int instalacao) { return instalacao == 10 || instalacao == 126; }

/// Item pieces and price unit kept as entered (not reset from the product).
inline const QList<int> PecasDoItemMantidas = {95, 131, 144, 10, 102, 280};
inline bool pecasDoItemMantidas(int instalacao) { return PecasDoItemMantidas.contains(instalacao); }

} // namespace krav::instalacoes
