#pragma once
// Nobody at the keyboard: `DialogosRecusa` declines every question, leaves
// every input empty and closes every window, so a benchmark runs the
// no-answer path; `DialogosSemPerguntas` stops the run at any question.

#include "core/dialogos.h"

#include <cstdio>
#include <cstdlib>

namespace krav::bench {

class DialogosRecusa : public Dialogos {
public:
    Botao mensagem(const Pergunta&) override { return Botao::Cancelar; }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }
};

/// A question would mean the case did not pass its checks and the figures
/// would measure something else: the run stops there, naming the question.
class DialogosSemPerguntas : public Dialogos {
public:
    Botao mensagem(const Pergunta& p) override { falha(p.texto); }
    std::optional<QString> entrada(const QString&, const QString& rotulo, const QString&, bool) override { falha(rotulo); }
    int executa(QDialog&) override { falha(QStringLiteral("diálogo")); }

private:
    [[noreturn]] static void falha(const QString& t)
    {
        std::fprintf(stderr, "pergunta inesperada: %s\n", qPrintable(t));
        std::abort();
    }
};

} // namespace krav::bench
