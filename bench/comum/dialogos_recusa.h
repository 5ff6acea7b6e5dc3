#pragma once
// Nobody at the keyboard: every question is declined, every input left
// empty and every window closed, so a benchmark runs the no-answer path.

#include "core/dialogos.h"

namespace krav::bench {

class DialogosRecusa : public Dialogos {
public:
    Botao mensagem(const Pergunta&) override { return Botao::Cancelar; }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }
};

} // namespace krav::bench
