#pragma once
// The windows of the production order's component dialogs.

#include "orders/ordem_producao_pedido.h"

#include <optional>
#include <vector>

class QWidget;

namespace krav {

/// "Confirmação do Componente" (the shared one-pick list of products,
/// opened on the row's component, or on the last chosen name where the
/// installation lists by name) and "Comprimento" (on the kept-values frame).
DialogosComponentes DialogosComponentesTela(QWidget* dono);

} // namespace krav

namespace krav {

class Banco;

/// The three orders of the component confirmation's product list.
enum class OrdemComponente { Codigo, Referencia, Descricao };
/// The order it opens in: by name where the installation lists by name.
OrdemComponente OrdemInicialComponente(int instalacao);
struct ProdutoComponente {
    int codigo = 0;
    QString referencia, nome;
};
/// Up to `limite` products (every branch's rows) in the chosen order from
/// where the typed text stands: from the code on (the code itself first
/// when it exists); by reference or name, the rows holding the text, any
/// case, as typed (bound).
std::vector<ProdutoComponente> ListaProdutosComponente(Banco& b, OrdemComponente ordem, const QString& texto,
                                                       int limite = 100);

/// 130's component list on the plan in memory: "Gravar" of an altered row
/// (the product must exist: else its message) and "Excluir".
std::optional<QString> AlteraComponentePlano(Banco& b, PlanoOrdemProducao& plano, size_t linha, const QString& componente,
                                             const QString& quantidade);
void ExcluiComponentePlano(PlanoOrdemProducao& plano, size_t linha);
/// The consumption grid's row edited: kept in the plan, which the item
/// save writes; a consumption that is no number is refused.
std::optional<QString> AlteraConsumoPlano(PlanoOrdemProducao& plano, size_t linha, const QString& tamanho,
                                          const QString& grupo, const QString& consumo);

} // namespace krav
