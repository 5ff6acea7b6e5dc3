#include "ui/janela_documento.h"

#include "print/layouts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace krav {

namespace {

bool eEnter(int k) { return k == Qt::Key_Return || k == Qt::Key_Enter; }

} // namespace

JanelaDocumento::JanelaDocumento(const QString& nomeForm, QWidget* pai) : QWidget(pai), nomeForm_(nomeForm)
{
    setObjectName(nomeForm);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    Legenda = new QLabel(this);
    Legenda->setObjectName(QStringLiteral("Label1"));
    QFont f = Legenda->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    Legenda->setFont(f);
    raiz->addWidget(Legenda);
    Abas = new QTabWidget(this);
    Abas->setObjectName(QStringLiteral("PageControl1"));
    raiz->addWidget(Abas, 1);
    connect(Abas, &QTabWidget::currentChanged, this, [this](int i) {
        if (!mudandoAbas_ && i >= 0)
            aoMostrarAba(Abas->tabText(i));
    });
    // The window sees the keys before its controls.
    qApp->installEventFilter(this);
}

JanelaDocumento::~JanelaDocumento()
{
    qApp->removeEventFilter(this);
}

int JanelaDocumento::adicionaAba(QWidget* pagina, const QString& titulo)
{
    if (pagina->objectName().isEmpty())
        pagina->setObjectName(titulo);
    return Abas->addTab(pagina, titulo);
}

QWidget* JanelaDocumento::aba(const QString& titulo) const
{
    for (int i = 0; i < Abas->count(); ++i)
        if (Abas->tabText(i) == titulo)
            return Abas->widget(i);
    return nullptr;
}

QString JanelaDocumento::abaAtual() const
{
    return Abas->currentIndex() >= 0 ? Abas->tabText(Abas->currentIndex()) : QString();
}

void JanelaDocumento::mostraAbas(const QStringList& visiveis, const QString& ativa)
{
    {
        mudandoAbas_ = true;
        for (int i = 0; i < Abas->count(); ++i)
            Abas->setTabVisible(i, visiveis.contains(Abas->tabText(i)));
        mudandoAbas_ = false;
    }
    ativaAba(ativa);
}

void JanelaDocumento::ativaAba(const QString& titulo)
{
    for (int i = 0; i < Abas->count(); ++i) {
        if (Abas->tabText(i) != titulo)
            continue;
        Abas->setTabVisible(i, true);
        if (Abas->currentIndex() == i)
            aoMostrarAba(titulo);
        else
            Abas->setCurrentIndex(i);
        return;
    }
}

void JanelaDocumento::registraGrade(QTableView* grade, const std::function<void(int)>& pesquisa)
{
    grades_ << grade;
    RestauraColunasGrid(*grade);
    if (pesquisa) {
        grade->horizontalHeader()->setSectionsClickable(true);
        connect(grade->horizontalHeader(), &QHeaderView::sectionClicked, this, [pesquisa](int c) { pesquisa(c); });
    }
}

void JanelaDocumento::guardaPosicao(const QList<QWidget*>& guardados)
{
    ConfiguraPosicaoForm(nomeForm_, *this, guardados);
}

void JanelaDocumento::closeEvent(QCloseEvent* e)
{
    if (!podeFechar()) {
        e->ignore();
        return;
    }
    const bool salva = salvaColunas();
    for (QTableView* g : grades_)
        SalvaColunasGrid(salva, *g);
    aoFechar();
    e->accept();
}

bool JanelaDocumento::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || !alvo->isWidgetType())
        return QWidget::eventFilter(alvo, e);
    auto* w = static_cast<QWidget*>(alvo);
    if (w->window() != this || !isAncestorOf(w))
        return QWidget::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Ctrl+PgDn / Ctrl+PgUp: the next or previous tab of the step, wherever
    // the focus is (a grid keeps them otherwise).
    if (k->modifiers() == Qt::ControlModifier && (k->key() == Qt::Key_PageDown || k->key() == Qt::Key_PageUp)) {
        const int passo = k->key() == Qt::Key_PageDown ? 1 : -1;
        for (int i = Abas->currentIndex() + passo; i >= 0 && i < Abas->count(); i += passo)
            if (Abas->isTabVisible(i)) {
                Abas->setCurrentIndex(i);
                QWidget* pagina = Abas->currentWidget();
                QWidget* foco = QApplication::focusWidget();
                if (foco && pagina->isAncestorOf(foco))
                    break; // the page's own handler chose it
                for (QWidget* c = pagina->nextInFocusChain(); c && c != pagina; c = c->nextInFocusChain())
                    if (pagina->isAncestorOf(c) && c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
                        c->setFocus(Qt::TabFocusReason);
                        break;
                    }
                break;
            }
        return true;
    }
    if (!eEnter(k->key()) || (k->modifiers() & ~Qt::KeypadModifier))
        return QWidget::eventFilter(alvo, e);
    if (enterProprio(w))
        return true;
    // Buttons, grids, memos and open lists keep their own Enter.
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w->parentWidget()) ||
        w->property("enterProprio").toBool())
        return QWidget::eventFilter(alvo, e);
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->view() && c->view()->isVisible())
        return QWidget::eventFilter(alvo, e);
    // Tab to the control itself, so its own moves (its tab order, a
    // refused value keeping the focus) are the ones Tab makes.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w, &tab);
    // A button beside a box (property "enterPassa") is a Tab stop that
    // Enter's walk passes by. Bounded: a ring of such buttons must not spin.
    for (int i = 0; i < 16; ++i) {
        QWidget* f = w->window()->focusWidget(); // the window's, active or not
        if (!f || f == w || !f->property("enterPassa").toBool())
            break;
        QKeyEvent outro(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(f, &outro);
    }
    return true;
}

} // namespace krav
