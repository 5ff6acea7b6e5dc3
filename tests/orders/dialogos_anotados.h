#pragma once
// A dialogs service for the order tests that answers every question (Yes
// where offered, else OK) and keeps the texts asked, in order.

#include "core/dialogos.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

namespace krav::teste {

class DialogosAnotados : public Dialogos {
public:
    explicit DialogosAnotados(QStringList& textos) : textos_(textos) {}
    /// Answers other than the default, by the question's text.
    QHash<QString, Botao> respostas;
    Botao mensagem(const Pergunta& p) override
    {
        textos_ << p.texto;
        if (respostas.contains(p.texto))
            return respostas.value(p.texto);
        return p.botoes & Botao::Sim ? Botao::Sim : Botao::Ok;
    }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }

private:
    QStringList& textos_;
};

} // namespace krav::teste
