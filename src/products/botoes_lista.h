#pragma once
// The "OK" / "Cancelar" row of the price-list screens.

#include "print/letras_alt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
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

/// At the window's first show: its buttons lettered and answering Alt and
/// their letter as the other print windows' do (M stays the menu strip's),
/// and the window centred on its screen, as the house's dialogs open,
/// rather than over the menu strip. The answer returned is the window's to
/// delete before its controls go.
inline QObject* preparaJanelaLista(QWidget& janela)
{
    daLetrasAosBotoes(&janela, nullptr, QStringLiteral("M"));
    if (const QScreen* tela = janela.screen()) {
        const QRect area = tela->availableGeometry();
        janela.move(area.center() - QPoint(janela.width() / 2, janela.height() / 2));
    }
    return respondeLetrasAlt(&janela, nullptr);
}

} // namespace krav
