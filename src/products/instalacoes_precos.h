#pragma once
// Which installations (FatModNf) form client prices, and how. Each list is
// copied as the screen has always had it: they overlap but differ (147
// orders by formula and checks the formula's product without forming a
// price, 198 shows information fields, 131 fills them, ...), so none is
// derived from another.

#include <QList>

namespace krav::instalacoes {

/// Cost from the row's colour formula (UltimoCusto / QtdTotal).
inline const QList<int> PrecoFamiliaFormula = {95, 102, 162, 180, 188, 280};
/// Cost from the product's technical sheet.
inline const QList<int> PrecoFamiliaFicha = {172, 184, 191};
/// Without a technical sheet these price from the product's last cost.
inline const QList<int> PrecoFichaOuUltimoCusto = {184, 191};
/// The same in the totals report.
inline const QList<int> PrecoTotaisFichaOuUltimoCusto = {8, 184, 191};
/// The prints treat these as sheet installations too.
inline const QList<int> PrecoFamiliaFichaImpressao = {172, 184, 191, 198};
/// The price grid is ordered by formula, then product name.
inline const QList<int> PrecoGradePorFormula = {95, 102, 147, 162, 180, 188, 280};
/// All five information fields are shown.
inline const QList<int> PrecoInformacoesTodas = {131};
/// Information fields 1, 2, 4 and 5 are shown.
inline const QList<int> PrecoInformacoes1245 = {95, 102, 162, 172, 180, 184, 188, 191, 198, 280};
/// "Marg. Contr." is computed, never typed.
inline const QList<int> PrecoMargemSomenteLeitura = {102};
/// A formula of another product is refused.
inline const QList<int> PrecoFormulaDoProduto = {95, 102, 131, 147, 162, 180, 188, 280};
/// The formula check fills the information fields from the formula.
inline const QList<int> PrecoInformacoesDaFormula = {131, 95, 102, 162, 172, 180, 188, 280};
/// The contribution margin follows every change on the screen.
inline const QList<int> PrecoRecalculaMargem = {95, 102, 162, 172, 180, 188, 280};
/// A suggested price is formed and stored.
inline const QList<int> PrecoSugerido = {95, 102, 162, 172, 180, 184, 188, 191, 280};
/// The save checks the formula margin (15 %) under password 217.
inline const QList<int> PrecoMargemMinimaFormula = {102};
/// The general price goes to the list chosen in "Lista" (1 to 4) rather
/// than list 1.
inline const QList<int> PrecoGeralNaListaEscolhida = {191};
/// Margem is a cost divisor and starts as the product's LISTA2.
inline const QList<int> PrecoMargemDivisor = {131};
/// ICMS from the product's tax rows, contribution margin on the net last
/// cost at the save.
inline const QList<int> PrecoCustoLiquido = {8};
/// The suggested price shown in the prints is divided by LISTA6.
inline const QList<int> PrecoSugeridoPorLista6 = {95};
/// Price per litre ("LT") in the formation sheet.
inline const QList<int> PrecoPorLitro = {280};
/// The text sheet puts level-1 "90" components into services.
inline const QList<int> PrecoServicosNivel90 = {198};
/// The description, not the reference, heads the sheet.
inline const QList<int> PrecoFolhaPelaDescricao = {184, 191};
/// An over-delivered order is closed ("3") rather than open.
inline const QList<int> PedidoExcedidoFechado = {172};

} // namespace krav::instalacoes
