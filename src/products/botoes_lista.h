#pragma once
// The "OK" / "Cancelar" row of the price-list screens.

#include "print/letras_alt.h"

#include <QGridLayout>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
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
    // A box shows the whole text it starts with (a range of 24 digits): the
    // clerk changing a range sees all of it. The box's usual width is made
    // for 17 "x"; it grows by what its text needs beyond that.
    bool cresceu = false;
    for (QLineEdit* e : janela.findChildren<QLineEdit*>()) {
        const QFontMetrics fm(e->font());
        const int falta = fm.horizontalAdvance(e->text() + QLatin1Char('0')) - 17 * fm.horizontalAdvance(QLatin1Char('x'));
        if (falta > 0 && e->sizeHint().width() + falta > e->minimumWidth()) {
            e->setMinimumWidth(e->sizeHint().width() + falta);
            cresceu = true;
        }
    }
    if (cresceu)
        janela.adjustSize();
    if (const QScreen* tela = janela.screen()) {
        const QRect area = tela->availableGeometry();
        janela.move(area.center() - QPoint(janela.width() / 2, janela.height() / 2));
    }
    return respondeLetrasAlt(&janela, nullptr);
}

} // namespace krav
