/*
 * Builds a fixed-size frameless window from three stacked labels and controls when it may go away.
 * mostraJa puts it on screen at once, encerra sets podeFechar_ and hides it, and closeEvent
 * consults that flag.
 */
#include "app/TFormSplash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace krav {

TFormSplash::TFormSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormSplash"));
    setFixedSize(397, 355);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* topo = new QLabel(QStringLiteral("FATURAMENTO"), this);
    topo->setObjectName(QStringLiteral("PanelTopo"));
    QFont fonte = topo->font();
    fonte.setBold(true);
    fonte.setPointSize(24);
    topo->setFont(fonte);
    topo->setAlignment(Qt::AlignCenter);
    topo->setFrameShape(QFrame::Panel);
    topo->setMinimumHeight(60);
    layout->addWidget(topo);

    auto* figura = new QLabel(QStringLiteral("KRAV"), this);
    figura->setObjectName(QStringLiteral("Imagem"));
    QFont fonteFigura = figura->font();
    fonteFigura.setPointSize(40);
    figura->setFont(fonteFigura);
    figura->setAlignment(Qt::AlignCenter);
    layout->addWidget(figura, 1);

    auto* rodape = new QLabel(QStringLiteral("Tirvel"), this);
    rodape->setObjectName(QStringLiteral("PanelRodape"));
    rodape->setAlignment(Qt::AlignCenter);
    rodape->setFrameShape(QFrame::Panel);
    rodape->setMinimumHeight(30);
    layout->addWidget(rodape);
}

void TFormSplash::mostraJa()
{
    // Centres on the area left free by system bars; without a primary screen the position is left
    // to the window system.
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    show();
    repaint();
    // Handles the pending window events but leaves user input queued, so no click or key is acted
    // on during start-up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormSplash::encerra()
{
    // Set before hiding, so any close request from here on is accepted.
    podeFechar_ = true;
    hide();
}

void TFormSplash::closeEvent(QCloseEvent* evento)
{
    if (podeFechar_)
        evento->accept();
    else
        evento->ignore();
}

} // namespace krav
