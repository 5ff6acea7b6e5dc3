#include "core/dialogos.h"
namespace krav {
namespace { std::unique_ptr<Dialogos> g_atual; }
Dialogos& dialogos() { return *g_atual; }
std::unique_ptr<Dialogos> instalaDialogos(std::unique_ptr<Dialogos> novo) { auto v = std::move(g_atual); g_atual = std::move(novo); return v; }
}
