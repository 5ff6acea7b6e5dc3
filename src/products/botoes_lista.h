#pragma once
// The "OK" / "Cancelar" row of the price-list screens.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <utility>

namespace krav {

/// Adds the row at `linha` of `g`, `colunas` wide; "Cancelar" closes.
inline std::pair<QPushButton*, QPushButton*> botoesOkCancelar(QWidget* janela, QGridLayout* g, int linha, int colunas)
{
    auto* botoes = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), janela);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), janela);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    botoes->addWidget(ok);
    botoes->addWidget(cancelar);
    g->addLayout(botoes, linha, 0, 1, colunas);
    QObject::connect(cancelar, &QPushButton::clicked, janela, &QWidget::close);
    return {ok, cancelar};
}

} // namespace krav
