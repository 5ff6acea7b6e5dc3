#pragma once
// Alt and a letter at the keyboard: which letters of a set of captions the
// captions take (none twice), a window's buttons lettered that way, and a
// window's answer to the keys, pressing the button of that letter whatever
// control has the focus.

#include <QChar>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QEvent;
class QObject;
class QTabWidget;
class QWidget;

namespace krav {

/// The caption with "&" before the character at `posicao` (-1: none); a
/// "&" of the caption stays one ("&&").
QString legendaMarcada(const QString& legenda, int posicao);

/// The position of each caption's letter, in the captions' order (-1: it
/// gets none): every caption first takes the first letter of one of its
/// words not yet taken, then those left any other letter or digit of
/// theirs; one still without takes a letter of another caption that can
/// move to a letter of its own left free, so only a caption every way of
/// giving the letters leaves short goes without. Only A-Z and digits are
/// given. `tomadas` holds the letters not to give (lower case) and
/// receives those given.
QList<int> letrasDasLegendas(const QStringList& legendas, QSet<QChar>& tomadas);

/// Each caption `letrasDasLegendas` left without a letter (more captions
/// than their letters) shares the letter of its own that the fewest of the
/// captions hold, a word's initial before the others; that letter then
/// moves among its holders instead of choosing one.
void partilhaLetrasQueFaltam(const QStringList& legendas, QList<int>& posicoes);

/// The Alt letter a caption marked by "&" gives (lower case); null when none.
QChar letraDoAtalho(const QString& legenda);

/// Gives an Alt letter to every push button of `janela` (a window, or a
/// frame held inside one; a dialog it owns keeps its own) that has none,
/// none twice where both can answer at once: the buttons outside the tabs
/// of `abas` (all of them when null) are one set, each page's another. A
/// page's button of the same caption as one outside takes its letter (the
/// page shows its own command where the window's is off); the others take
/// letters no button outside took. Buttons shown now come first, in the
/// order they were made; a letter a caption already marks stays. The
/// letters of `reservadas` are never given.
void daLetrasAosBotoes(QWidget* janela, QTabWidget* abas, const QString& reservadas);

/// What Alt and `tecla` reach in `janela`, in the order the controls were
/// made: the buttons, and the boxes labels name, shown and enabled, on the
/// page `abas` shows; none there, those outside the tabs (`abas` null:
/// anywhere in the window).
QList<QWidget*> alvosDaLetra(QWidget* janela, QTabWidget* abas, int tecla);

/// The window's answer to Alt and a letter, for its application filter:
/// the key is taken before the shortcut map when something answers it, and
/// pressed at once (or the box focused) whatever control of `janela` has
/// the focus, even when the window is not the active one; a letter nothing
/// answers is not typed into the field. A letter several controls answer
/// moves the focus to the next of them instead (round, from the one with
/// the focus), pressing none. True when the event was taken.
bool trataLetraAlt(QWidget* janela, QTabWidget* abas, QObject* alvo, QEvent* e);

/// The application filter that gives `janela` that answer over `abas`
/// (null: no tabs), from now until it is deleted; its owner deletes it
/// before the window's controls go.
QObject* respondeLetrasAlt(QWidget* janela, QTabWidget* abas);

} // namespace krav
