#pragma once
// Which installations (FatModNf) the production orders and the order item
// dialogs treat apart, each list read through a named predicate.

#include <QList>

namespace krav::instalacoes {

/// The production order is generated only on a Yes to "Gerar Ordem de
/// Serviço ?", and never for a quote ("ORC").
inline const QList<int> OrdemServicoPerguntada = {62, 74, 95, 131};
inline bool ordemServicoPerguntada(int instalacao) { return OrdemServicoPerguntada.contains(instalacao); }

/// Component quantities follow the item's quantity (a component made to
/// measure, `Producao` "M", keeps the sheet's).
inline const QList<int> QuantidadeOrdemPorItem = {62, 74, 113, 117};
inline bool quantidadeOrdemPorItem(int instalacao) { return QuantidadeOrdemPorItem.contains(instalacao); }

/// Components whose application says so put their second name into the
/// item description.
inline const QList<int> OrdemMontaNome = {138, 139, 140, 172};
inline bool ordemMontaNome(int instalacao) { return OrdemMontaNome.contains(instalacao); }

/// The component confirmation opens on the name list at the last chosen
/// component instead of the code list at the row's component.
inline const QList<int> ConfirmaComponentePorNome = {53, 130, 135, 138, 139, 140, 161, 168, 172, 209};
inline bool confirmaComponentePorNome(int instalacao) { return ConfirmaComponentePorNome.contains(instalacao); }

} // namespace krav::instalacoes
