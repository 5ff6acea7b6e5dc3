#include "ui/janela_documento.h"

#include "print/layouts.h"
#include "ui/foco_teclado.h"
#include "print/letras_alt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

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
        if (mudandoAbas_ || i < 0)
            return;
        montaAba(Abas->tabText(i));
        aoMostrarAba(Abas->tabText(i));
    });
    // The window sees the keys before its controls.
    qApp->installEventFilter(this);
    devolveTecladoAoFechar(*this);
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

int JanelaDocumento::adicionaAba(const QString& titulo, std::function<QWidget*()> monta)
{
    auto* recipiente = new QWidget;
    recipiente->setObjectName(QStringLiteral("recipiente ") + titulo);
    auto* l = new QVBoxLayout(recipiente);
    l->setContentsMargins(0, 0, 0, 0);
    adiadas_.insert(titulo, AbaAdiada{recipiente, std::move(monta), nullptr, false});
    return Abas->addTab(recipiente, titulo);
}

QWidget* JanelaDocumento::aba(const QString& titulo)
{
    if (adiadas_.contains(titulo))
        return montaAba(titulo);
    for (int i = 0; i < Abas->count(); ++i)
        if (Abas->tabText(i) == titulo)
            return Abas->widget(i);
    return nullptr;
}

bool JanelaDocumento::abaMontada(const QString& titulo) const
{
    const auto it = adiadas_.constFind(titulo);
    return it == adiadas_.constEnd() ? aba_(titulo) != nullptr : it->pagina != nullptr;
}

QWidget* JanelaDocumento::aba_(const QString& titulo) const
{
    for (int i = 0; i < Abas->count(); ++i)
        if (Abas->tabText(i) == titulo)
            return Abas->widget(i);
    return nullptr;
}

QWidget* JanelaDocumento::montaAba(const QString& titulo)
{
    auto it = adiadas_.find(titulo);
    if (it == adiadas_.end())
        return aba_(titulo);
    if (it->pagina || it->montando)
        return it->pagina;
    it->montando = true;
    QWidget* pagina = it->monta();
    // The builder may have built other pages: look the entry up again.
    it = adiadas_.find(titulo);
    it->montando = false;
    it->pagina = pagina;
    if (pagina->objectName().isEmpty())
        pagina->setObjectName(titulo);
    it->recipiente->layout()->addWidget(pagina);
    aoMontarAba(titulo);
    return pagina;
}

QString JanelaDocumento::abaAtual() const
{
    return Abas->currentIndex() >= 0 ? Abas->tabText(Abas->currentIndex()) : QString();
}

void JanelaDocumento::mostraAbas(const QStringList& visiveis, const QString& ativa)
{
    {
        // A page is built before its tab first shows.
        for (const QString& t : visiveis)
            montaAba(t);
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
        montaAba(titulo);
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

void JanelaDocumento::guardaPosicao(const QList<QWidget*>& guardados) { ConfiguraPosicaoForm(nomeForm_, *this, guardados); }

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

void JanelaDocumento::vaiParaAba(int passo, bool circula, bool focaPagina)
{
    const int n = Abas->count();
    int i = Abas->currentIndex();
    for (int volta = 0; volta < n; ++volta) {
        i += passo;
        if (i < 0 || i >= n) {
            if (!circula)
                return;
            i = i < 0 ? n - 1 : 0;
        }
        if (i == Abas->currentIndex())
            return;
        if (Abas->isTabVisible(i) && Abas->isTabEnabled(i))
            break;
    }
    if (i == Abas->currentIndex() || !Abas->isTabVisible(i) || !Abas->isTabEnabled(i))
        return;
    Abas->setCurrentIndex(i);
    if (!focaPagina)
        return;
    QWidget* pagina = Abas->currentWidget();
    QWidget* foco = QApplication::focusWidget();
    if (foco && pagina->isAncestorOf(foco))
        return; // the page's own handler chose it
    for (QWidget* c = pagina->nextInFocusChain(); c && c != pagina; c = c->nextInFocusChain())
        if (pagina->isAncestorOf(c) && c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
            c->setFocus(Qt::TabFocusReason);
            return;
        }
}

bool JanelaDocumento::eventFilter(QObject* alvo, QEvent* e)
{
    // The wheel over the tab bar steps through the tabs shown, as the keys
    // do (the bar's own would stop on hidden ones).
    if (e->type() == QEvent::Wheel && alvo == Abas->tabBar()) {
        const QPoint d = static_cast<QWheelEvent*>(e)->angleDelta();
        const int delta = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
        if (delta != 0)
            vaiParaAba(delta > 0 ? -1 : 1, false, false);
        return true;
    }
    const bool atalho = e->type() == QEvent::ShortcutOverride;
    if ((e->type() != QEvent::KeyPress && !atalho) || !alvo->isWidgetType())
        return QWidget::eventFilter(alvo, e);
    auto* w = static_cast<QWidget*>(alvo);
    if (w->window() != this || !isAncestorOf(w))
        return QWidget::eventFilter(alvo, e);
    // Alt and a letter: the button of that letter on the page shown (or
    // the box a label of that letter names), pressed at once whatever
    // control has the focus.
    if (trataLetraAlt(this, Abas, alvo, e))
        return true;
    auto* k = static_cast<QKeyEvent*>(e);
    if (atalho)
        return QWidget::eventFilter(alvo, e);
    // Ctrl+Tab / Ctrl+Shift+Tab round the tabs of the step; Ctrl+PgDn /
    // Ctrl+PgUp go to the next or previous one, wherever the focus is (a
    // grid keeps them otherwise). Hidden and disabled tabs are passed by.
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && k->key() == Qt::Key_Tab) {
        vaiParaAba(1, true);
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
        vaiParaAba(-1, true);
        return true;
    }
    if (mods == Qt::ControlModifier && (k->key() == Qt::Key_PageDown || k->key() == Qt::Key_PageUp)) {
        vaiParaAba(k->key() == Qt::Key_PageDown ? 1 : -1, false);
        return true;
    }
    // The arrows on the tab bar itself, which would stop on hidden tabs.
    if (w == Abas->tabBar() && mods == Qt::NoModifier && (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right)) {
        const bool direita = (k->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
        vaiParaAba(direita ? 1 : -1, false, false);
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
