#include "ui/menu_teclado.h"

#include "core/dialogos.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace krav {

bool teclaDeMenu(const QKeyEvent& k)
{
    const Qt::KeyboardModifiers m = k.modifiers() & ~Qt::KeypadModifier;
    return (k.key() == Qt::Key_Menu && m == Qt::NoModifier) || (k.key() == Qt::Key_F10 && m == Qt::ShiftModifier);
}

namespace {

class MenuPeloTeclado final : public QObject {
public:
    explicit MenuPeloTeclado(QWidget* painel) : QObject(painel), painel_(painel) { vigia(painel); }

    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(alvo);
        if (!w)
            return false;
        switch (e->type()) {
        case QEvent::ChildPolished:
            if (auto* filho = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
                vigia(filho);
            return false;
        case QEvent::KeyPress: {
            if (!teclaDeMenu(*static_cast<QKeyEvent*>(e)))
                return false;
            // A key a field left reaches the panel: the field decides.
            QWidget* campo = QApplication::focusWidget();
            if (!campo || (campo != painel_ && !painel_->isAncestorOf(campo)))
                campo = w;
            if (!doPainel(campo))
                return false;
            mostra(campo);
            return true;
        }
        case QEvent::ContextMenu:
            // The Menu key's own menu event (the platform sends one after
            // the key): the key has shown the panel's menu already.
            return static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard && doPainel(w);
        default:
            return false;
        }
    }

private:
    void vigia(QWidget* w)
    {
        w->installEventFilter(this);
        for (QWidget* f : w->findChildren<QWidget*>())
            f->installEventFilter(this);
    }
    /// Whether the menu asked over `w` is the panel's: the panel itself and
    /// fields whose menu would be their own default one.
    bool doPainel(const QWidget* w) const
    {
        return w == painel_ || w->contextMenuPolicy() == Qt::DefaultContextMenu;
    }
    void mostra(QWidget* w)
    {
        QList<QAction*> acoes;
        for (QAction* a : painel_->actions())
            if (a->isVisible())
                acoes << a;
        if (acoes.isEmpty())
            return;
        const FocoDeVolta volta;
        QMenu::exec(acoes, w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2)), nullptr, painel_);
    }

    QWidget* painel_;
};

} // namespace

void menuDoPainelPeloTeclado(QWidget* painel)
{
    if (painel)
        new MenuPeloTeclado(painel);
}

} // namespace krav
