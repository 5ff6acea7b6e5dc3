#pragma once
// Installation rules of the item tax engine, by the installation's invoice
// model number (FatModNf). Each rule keeps its own list here.

#include <QString>
#include <algorithm>
#include <initializer_list>

namespace krav::instalacoes {

inline bool naLista(int fatModNf, std::initializer_list<int> lista)
{
    return std::find(lista.begin(), lista.end(), fatModNf) != lista.end();
}

/// The item is valued on its second quantity (`Quantidade2`).
inline bool valorPelaQuantidade2(int f) { return naLista(f, {172}); }
/// The item is valued on its piece count (`Qtd_Pecas`) when it has one.
inline bool valorPelasPecas(int f) { return naLista(f, {102, 280}); }
/// Orders of products sold by the cubic metre are valued by their dimensions.
inline bool valorPorMetroCubico(int f) { return naLista(f, {73, 83, 221}); }
/// An item of value zero may be saved without the warning.
inline bool aceitaItemSemValor(int f) { return naLista(f, {103}); }
/// "Other" ICMS items get code 60 whatever the product.
inline bool outrasSempreCst60(int f) { return naLista(f, {7}); }
/// The region of the client's own region code 9 is "9".
inline bool regiaoNovePeloCliente(int f) { return naLista(f, {90}); }
/// Substituted items without base keep no ICMS rate, and taxed IPI without
/// a rate counts as exempt.
inline bool substituidoSemAliquota(int f) { return naLista(f, {8}); }
/// IPI suspension only for the branch's own production.
inline bool suspensaoIpiSoProducao(int f) { return naLista(f, {121, 90, 313}); }
/// Sale code "X" on every item, and the warning on items without ICMS base.
inline bool marcaVendaEConfereBases(int f) { return naLista(f, {95, 147}); }

// Substitution computed by the installation's own rule.
inline bool substituicaoPorMultiplicador(int f) { return naLista(f, {150}); }
inline bool substituicaoPelaLista6(int f) { return naLista(f, {41}); }
inline bool substituicaoPorPauta(int f) { return naLista(f, {99}); }
inline bool substituicaoIndustria(int f) { return naLista(f, {191}); }
inline bool substituicaoComIpi(int f) { return naLista(f, {11}); }

/// The branch of installation 191 that manufactures.
inline bool filialIndustria(const QString& nomeFilial) { return nomeFilial.contains(QLatin1String("INDUSTRIA")); }

} // namespace krav::instalacoes
