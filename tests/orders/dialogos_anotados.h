#pragma once
// A dialogs service for the order tests that answers every question (Yes
// where offered, else OK) and keeps the texts asked, in order.

#include "core/dialogos.h"

#include <QDialog>
#include <QStringList>

namespace krav::teste {

class DialogosAnotados : public Dialogos {
public:
    explicit DialogosAnotados(QStringList& textos) : textos_(textos) {}
    Botao mensagem(const Pergunta& p) override
    {
        textos_ << p.texto;
        return p.botoes & Botao::Sim ? Botao::Sim : Botao::Ok;
    }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }

private:
    QStringList& textos_;
};

} // namespace krav::teste
