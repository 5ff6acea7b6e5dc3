#pragma once
// The windows of the production order's component dialogs.

#include "orders/ordem_producao_pedido.h"

class QWidget;

namespace krav {

/// "Confirmação do Componente" (the shared one-pick list of products,
/// opened on the row's component, or on the last chosen name where the
/// installation lists by name) and "Comprimento" (on the kept-values frame).
DialogosComponentes DialogosComponentesTela(QWidget* dono);

} // namespace krav
