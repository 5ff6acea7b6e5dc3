#pragma once
// Which installations (FatModNf) the order screen treats apart, each list
// read through a named predicate.

#include <QList>

namespace krav::instalacoes {

/// Walk-in consumer orders ("CON") add 6.8 % to the totals and orders of
/// type "OUT" carry no IPI.
inline const QList<int> TotaisConsumidorSemIpi = {10, 121, 126};

inline bool totaisConsumidorSemIpi(int instalacao) { return TotaisConsumidorSemIpi.contains(instalacao); }

} // namespace krav::instalacoes
