#pragma once
// Which installations (FatModNf) the stock routines treat apart: every list
// of installation numbers the balances and the average cost depend on, in
// one place.

#include <QList>

namespace krav::instalacoes {

// ---- monthly balances ---------------------------------------------------------
/// The balance recomputation runs without its progress window.
inline const QList<int> SaldoSemAndamento = {135, 144, 167};
/// Items dated up to 30 December 2003 never count in a balance.
inline const QList<int> SaldoIgnoraAte2003 = {131};
/// Only items of documents whose operation complement is "O" or "D" count.
inline const QList<int> SaldoSoComplementoOD = {144};
/// A month ending below zero is told to the user.
inline const QList<int> AvisaSaldoNegativo = {73, 83, 221, 304};

// ---- average cost ---------------------------------------------------------------
/// Items dated before 19 March 2002 are not valued.
inline const QList<int> CustoIgnoraAte2002 = {101};
/// Periods up to December 2004 are refused with a message.
inline const QList<int> CustoRecusaAte2004 = {121};
/// Periods up to December 2003 are left alone without a message.
inline const QList<int> CustoIgnoraAte2003 = {74, 131};
/// Only items of documents whose operation complement is "O" or "D" are valued.
inline const QList<int> CustoSoComplementoOD = {144};

} // namespace krav::instalacoes

namespace krav::instalacoes {

// ---- transfers between deposits ---------------------------------------------------
/// No deposit is asked: the counterpart keeps the items' deposits.
inline const QList<int> TransferenciaSemEscolha = {51, 207};
/// The counterpart's items keep the document items' deposits.
inline const QList<int> TransferenciaMantemDeposito = {51, 167, 207};
/// The counterpart moves into the data directory of the document's store.
inline const QList<int> TransferenciaNaLoja = {51};

} // namespace krav::instalacoes

namespace krav::instalacoes {

// ---- stock card ---------------------------------------------------------------------
/// Months before January 2004 are refused ("Periodo Sem Acesso").
inline const QList<int> FichaRecusaAte2003 = {112, 177};
/// Months before January 2008 are refused.
inline const QList<int> FichaRecusaAte2007 = {160};
/// The colour card refuses months before January 2004.
inline const QList<int> FichaCoresRecusaAte2003 = {51};
/// The product registry opens the colour card instead of the full one.
inline const QList<int> FichaPorCores = {51, 132, 142, 148, 167, 277};

} // namespace krav::instalacoes

namespace krav::instalacoes {

// ---- classification levels ----------------------------------------------------------
/// The level rows are kept alike in the installation's sibling companies.
inline const QList<int> NiveisReplicados = {123};
/// The stores whose companies hold those copies.
inline const QList<int> LojasComNiveis = {0, 1, 2};
/// Level 2 has the free-text observations ("Observ.").
inline const QList<int> ObservacoesNivel2 = {73, 83, 221, 304};

} // namespace krav::instalacoes
