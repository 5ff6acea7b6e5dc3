#include "ui/foco_teclado.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace krav {

namespace {

bool janelaComum(const QWidget* w)
{
    const Qt::WindowType tipo = w->windowType();
    return tipo == Qt::Window || tipo == Qt::Dialog;
}

/// Decided once the closing is over: a window the closing made active (a
/// window manager's choice) is kept.
void devolve(const QPointer<QWidget>& abridor, const QPointer<QWidget>& fechada)
{
    if (QWidget* ativa = QApplication::activeWindow(); ativa && ativa != fechada && ativa->isVisible())
        return;
    QWidget* alvo = QApplication::activeModalWidget();
    if (!alvo && abridor && abridor->isVisible() && abridor != fechada)
        alvo = abridor->window();
    if (!alvo)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != fechada && w->isVisible() && janelaComum(w)) {
                alvo = w;
                break;
            }
    if (alvo)
        alvo->activateWindow();
}

const char* const NomeVigia = "devolveTeclado";

class DevolveTeclado : public QObject {
public:
    explicit DevolveTeclado(QWidget& janela) : QObject(&janela), janela_(&janela)
    {
        setObjectName(QLatin1String(NomeVigia));
        janela.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        // A frame placed inside another window leaves the keyboard to it.
        if (alvo != janela_ || !janela_->isWindow())
            return false;
        if (e->type() == QEvent::Show) {
            QWidget* ativa = QApplication::activeWindow();
            if (ativa && ativa != janela_)
                abridor_ = ativa;
            else if (QWidget* pai = janela_->parentWidget())
                abridor_ = pai->window();
            // Shown while no window has the keyboard (the program's first
            // window, or one shown after every other went): nobody would
            // hand it over without a window manager. Looked at once the
            // show is over, so a window manager's own choice comes first.
            if (!ativa)
                QTimer::singleShot(0, qApp, [janela = QPointer<QWidget>(janela_)] {
                    if (janela && janela->isVisible() && !QApplication::activeWindow())
                        janela->activateWindow();
                });
        } else if (e->type() == QEvent::Hide && !e->spontaneous() &&
                   (janela_->isActiveWindow() || !QApplication::activeWindow())) {
            // After the closing: the window may be deleted by then.
            QTimer::singleShot(0, qApp, [abridor = abridor_, fechada = QPointer<QWidget>(janela_)] { devolve(abridor, fechada); });
        }
        return false;
    }

private:
    QWidget* janela_;
    QPointer<QWidget> abridor_;
};

} // namespace

void devolveTecladoAoFechar(QWidget& janela)
{
    // One watch a window, however many places ask for it (its frame, the
    // menu that brings it forward again and again).
    if (janela.findChild<QObject*>(QLatin1String(NomeVigia), Qt::FindDirectChildrenOnly))
        return;
    new DevolveTeclado(janela);
}

void trazComTeclado(QWidget& janela)
{
    devolveTecladoAoFechar(janela);
    janela.setWindowState(janela.windowState() & ~Qt::WindowMinimized);
    janela.show();
    janela.raise();
    janela.activateWindow();
}

} // namespace krav
