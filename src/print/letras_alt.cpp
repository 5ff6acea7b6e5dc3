#include "print/letras_alt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <functional>

namespace krav {

namespace {

bool letraDeAtalho(QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }

/// The positions of the caption's letters that may be given, the word
/// initials when `iniciais`, else the others.
QList<int> candidatas(const QString& legenda, bool iniciais)
{
    QList<int> r;
    for (int i = 0; i < legenda.size(); ++i) {
        const bool inicio = i == 0 || !legenda[i - 1].isLetterOrNumber();
        if (letraDeAtalho(legenda[i]) && inicio == iniciais)
            r << i;
    }
    return r;
}

/// Every position that may be given, the word initials first.
QList<int> todasCandidatas(const QString& legenda) { return candidatas(legenda, true) + candidatas(legenda, false); }

/// The caption as shown, without its mark ("&&" shows one "&").
QString semMarca(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != QLatin1Char('&'))
            r += texto[i];
        else if (i + 1 < texto.size())
            r += texto[++i];
    }
    return r;
}

/// Shown unless it or a holder up to `raiz` was hidden.
bool mostradoEm(const QWidget* w, const QWidget* raiz)
{
    for (; w && w != raiz; w = w->parentWidget())
        if (w->isHidden())
            return false;
    return true;
}

/// Letters for the buttons of one set: those already marked keep theirs,
/// the others, shown ones first, take the letters left.
void letraOsBotoes(const QList<QPushButton*>& botoes, QSet<QChar>& tomadas, const QWidget* raiz)
{
    QList<QPushButton*> sem;
    for (QPushButton* b : botoes) {
        const QChar c = letraDoAtalho(b->text());
        if (c.isNull())
            sem << b;
        else
            tomadas.insert(c);
    }
    std::stable_partition(sem.begin(), sem.end(), [raiz](QPushButton* b) { return mostradoEm(b, raiz); });
    QStringList legendas;
    for (QPushButton* b : std::as_const(sem))
        legendas << semMarca(b->text());
    const QList<int> posicoes = letrasDasLegendas(legendas, tomadas);
    for (qsizetype i = 0; i < sem.size(); ++i)
        if (posicoes[i] >= 0)
            sem[i]->setText(legendaMarcada(legendas[i], posicoes[i]));
}

} // namespace

QString legendaMarcada(const QString& legenda, int posicao)
{
    QString r;
    r.reserve(legenda.size() + 2);
    for (int i = 0; i < legenda.size(); ++i) {
        if (i == posicao)
            r += QLatin1Char('&');
        r += legenda[i];
        if (legenda[i] == QLatin1Char('&'))
            r += QLatin1Char('&');
    }
    return r;
}

QList<int> letrasDasLegendas(const QStringList& legendas, QSet<QChar>& tomadas)
{
    QList<int> r(legendas.size(), -1);
    const QSet<QChar> reservadas = tomadas;
    QHash<QChar, qsizetype> dono; // each letter given here, to its caption
    // Word initials first for every caption, then any letter for those left.
    for (bool iniciais : {true, false})
        for (qsizetype i = 0; i < legendas.size(); ++i) {
            if (r[i] >= 0)
                continue;
            for (int p : candidatas(legendas[i], iniciais)) {
                const QChar c = legendas[i][p].toLower();
                if (tomadas.contains(c))
                    continue;
                tomadas.insert(c);
                dono.insert(c, i);
                r[i] = p;
                break;
            }
        }
    // A caption whose letters all went to others takes one of them when
    // its holder can move on to another letter of its own (and so on down
    // the chain): the order above would leave "CT" without a letter once
    // "C" and "T" are taken, where "Carimbos" could have had its "a".
    const std::function<bool(qsizetype, QSet<QChar>&)> cede = [&](qsizetype i, QSet<QChar>& vistas) {
        for (int p : todasCandidatas(legendas[i])) {
            const QChar c = legendas[i][p].toLower();
            if (reservadas.contains(c) || vistas.contains(c))
                continue;
            vistas.insert(c);
            const auto d = dono.constFind(c);
            if (d != dono.cend() && (*d == i || !cede(*d, vistas)))
                continue;
            if (r[i] >= 0)
                dono.remove(legendas[i][r[i]].toLower());
            dono.insert(c, i);
            tomadas.insert(c);
            r[i] = p;
            return true;
        }
        return false;
    };
    for (qsizetype i = 0; i < legendas.size(); ++i)
        if (r[i] < 0) {
            QSet<QChar> vistas;
            cede(i, vistas);
        }
    return r;
}

void partilhaLetrasQueFaltam(const QStringList& legendas, QList<int>& posicoes)
{
    QHash<QChar, int> donos;
    for (qsizetype i = 0; i < legendas.size(); ++i)
        if (posicoes[i] >= 0)
            ++donos[legendas[i][posicoes[i]].toLower()];
    for (qsizetype i = 0; i < legendas.size(); ++i) {
        if (posicoes[i] >= 0)
            continue;
        const QString& l = legendas[i];
        for (int p : todasCandidatas(l))
            if (posicoes[i] < 0 || donos.value(l[p].toLower()) < donos.value(l[posicoes[i]].toLower()))
                posicoes[i] = p;
        if (posicoes[i] >= 0)
            ++donos[l[posicoes[i]].toLower()];
    }
}

QChar letraDoAtalho(const QString& legenda)
{
    for (int i = 0; i + 1 < legenda.size(); ++i) {
        if (legenda[i] != QLatin1Char('&'))
            continue;
        if (legenda[i + 1] != QLatin1Char('&'))
            return legenda[i + 1].toLower();
        ++i; // "&&" is a "&" shown
    }
    return QChar();
}

void daLetrasAosBotoes(QWidget* janela, QTabWidget* abas, const QString& reservadas)
{
    QSet<QChar> reserva;
    for (QChar c : reservadas)
        reserva.insert(c.toLower());
    // The window's own buttons (not a dialog's it holds), by the set each
    // belongs to: outside the tabs, or a page's.
    QList<QPushButton*> fora;
    QHash<QWidget*, QList<QPushButton*>> daPagina;
    QList<QWidget*> paginas;
    for (QPushButton* b : janela->findChildren<QPushButton*>()) {
        if (b->window() != janela->window())
            continue;
        QWidget* pagina = nullptr;
        if (abas && abas->isAncestorOf(b))
            for (int i = 0; i < abas->count() && !pagina; ++i)
                if (abas->widget(i)->isAncestorOf(b))
                    pagina = abas->widget(i);
        if (!pagina) {
            fora << b;
            continue;
        }
        if (!daPagina.contains(pagina))
            paginas << pagina;
        daPagina[pagina] << b;
    }
    QSet<QChar> deFora = reserva;
    letraOsBotoes(fora, deFora, janela);
    QHash<QString, QChar> letraDaLegenda;
    for (QPushButton* b : std::as_const(fora))
        if (const QChar c = letraDoAtalho(b->text()); !c.isNull())
            letraDaLegenda.insert(semMarca(b->text()).toLower(), c);
    for (QWidget* pagina : std::as_const(paginas)) {
        QSet<QChar> tomadas = deFora;
        QList<QPushButton*> resto;
        QSet<QChar> gemeas;
        for (QPushButton* b : std::as_const(daPagina[pagina])) {
            const QString legenda = semMarca(b->text()).toLower();
            const QChar c = letraDaLegenda.value(legenda);
            if (!c.isNull() && letraDoAtalho(b->text()).isNull() && !gemeas.contains(c)) {
                gemeas.insert(c);
                b->setText(legendaMarcada(semMarca(b->text()), int(legenda.indexOf(c))));
            } else
                resto << b;
        }
        letraOsBotoes(resto, tomadas, pagina);
    }
}

QList<QWidget*> alvosDaLetra(QWidget* janela, QTabWidget* abas, int tecla)
{
    const QKeySequence procurada(QKeyCombination(Qt::AltModifier, Qt::Key(tecla)));
    auto procura = [&](QWidget* raiz, QWidget* fora) {
        QList<QWidget*> achados;
        for (QWidget* c : raiz->findChildren<QWidget*>()) {
            if (fora && (c == fora || fora->isAncestorOf(c)))
                continue;
            if (!c->isVisible() || !c->isEnabled())
                continue;
            if (auto* b = qobject_cast<QAbstractButton*>(c); b && QKeySequence::mnemonic(b->text()) == procurada)
                achados << b;
            else if (auto* l = qobject_cast<QLabel*>(c); l && l->buddy() && l->buddy()->isVisible() &&
                                                         l->buddy()->isEnabled() && QKeySequence::mnemonic(l->text()) == procurada)
                achados << l->buddy();
        }
        return achados;
    };
    // The page shown first, then what the window holds beside the tabs.
    if (abas)
        if (QWidget* pagina = abas->currentWidget())
            if (QList<QWidget*> achados = procura(pagina, nullptr); !achados.isEmpty())
                return achados;
    return procura(janela, abas);
}

bool trataLetraAlt(QWidget* janela, QTabWidget* abas, QObject* alvo, QEvent* e)
{
    const bool atalho = e->type() == QEvent::ShortcutOverride;
    if ((e->type() != QEvent::KeyPress && !atalho) || !alvo->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(alvo);
    // Its own controls only: a registry held inside another window answers
    // for what it holds (isAncestorOf stays within one window).
    if (w != janela && !janela->isAncestorOf(w))
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // The window takes the key before the shortcut map, so a clash with a
    // hidden page or a control of its own cannot turn it into a typed letter.
    const bool letra = (k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z) || (k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9);
    if (!letra || (k->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    const QList<QWidget*> destinos = alvosDaLetra(janela, abas, k->key());
    if (atalho) {
        if (destinos.isEmpty())
            return false;
        e->accept(); // the key comes here as a key press
        return true;
    }
    if (destinos.size() > 1) {
        // A letter more than one control answers moves the focus to the
        // next of them, round, and presses nothing: each stays in reach,
        // Space or Enter pressing the one reached.
        const qsizetype atual = destinos.indexOf(janela->window()->focusWidget());
        destinos[(atual + 1) % destinos.size()]->setFocus(Qt::ShortcutFocusReason);
    } else if (auto* b = qobject_cast<QAbstractButton*>(destinos.value(0)))
        b->click();
    else if (!destinos.isEmpty())
        destinos[0]->setFocus(Qt::ShortcutFocusReason);
    return true;
}

namespace {

class FiltroLetrasAlt : public QObject {
public:
    FiltroLetrasAlt(QWidget* janela, QTabWidget* abas) : janela_(janela), abas_(abas) { qApp->installEventFilter(this); }
    ~FiltroLetrasAlt() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        return janela_ && trataLetraAlt(janela_, abas_, alvo, e);
    }

private:
    QPointer<QWidget> janela_;
    QPointer<QTabWidget> abas_;
};

} // namespace

QObject* respondeLetrasAlt(QWidget* janela, QTabWidget* abas) { return new FiltroLetrasAlt(janela, abas); }

} // namespace krav
