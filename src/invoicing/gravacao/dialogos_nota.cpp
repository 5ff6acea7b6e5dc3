/*
 * Holds each dialog's boxes as named text values in a DialogoValores and shows them through a
 * JanelaValores, the window built from the holder's field list, so the rules work on names and
 * values instead of widgets. Around a rule, recolhe copies the boxes into the holder, the rule
 * reads and alters the holder, and atualiza writes the result back. DialogosNota defines the
 * invoice dialogs and their rules. Its mostra methods fill a holder, run it and read the answers
 * back. Rules that index a carrier or address list, or test fatModNf_, depend on those members
 * being set before the dialog is shown.
 */
#include "invoicing/gravacao/dialogos_nota.h"

#include "core/dialogos.h"
#include "core/digitos.h"
#include "core/extenso.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "print/selecao_multipla.h"
#include "ui/TFoSelecaoMultipla.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace krav {

namespace {

/// The window of one showing. Enter moves to the next box (on the button it
/// presses it); the rules run through the holder.
class JanelaValores : public QDialog {
public:
    // Builds one widget per field, in field order, which is also the order the focus walks.
    // Starting texts and choices are read from the holder, so it must be filled first; it must
    // also outlive the window, which keeps a reference to it.
    JanelaValores(DialogoValores& d, const QString& textoOk) : d_(d)
    {
        setObjectName(d.nomeClasse());
        setWindowTitle(d.titulo());
        auto* raiz = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        raiz->addLayout(form);
        for (const CampoValores& c : d.campos()) {
            QWidget* w = nullptr;
            if (c.botao) {
                auto* b = new QPushButton(c.rotulo, this);
                // QDialog would otherwise let Enter press an auto-default button while the focus
                // is in another box; here Enter belongs to eventFilter.
                b->setAutoDefault(false);
                b->setEnabled(!c.somenteLeitura);
                // A cancelling button rejects directly, without running aoMudar; other buttons
                // report themselves to the rule by name.
                if (c.cancela)
                    connect(b, &QPushButton::clicked, this, &QDialog::reject);
                else
                    connect(b, &QPushButton::clicked, this, [this, nome = c.nome] { mudou(nome); });
                w = b;
            } else if (c.grade) {
                auto* t = new QTableWidget(this);
                t->setColumnCount(int(c.colunas.size()));
                t->setHorizontalHeaderLabels(c.colunas);
                t->setEditTriggers(QAbstractItemView::NoEditTriggers);
                t->setSelectionBehavior(QAbstractItemView::SelectRows);
                t->setSelectionMode(QAbstractItemView::SingleSelection);
                t->setTabKeyNavigation(false);
                t->verticalHeader()->setVisible(false);
                t->horizontalHeader()->setStretchLastSection(true);
                t->setMinimumHeight(160);
                // 110 pixels a column plus 24, capped: three columns ask for 354, seven would ask
                // for 794 and get 760.
                t->setMinimumWidth(qMin(760, 110 * int(c.colunas.size()) + 24));
                enche(t, c);
                // Filling the table also moves its current cell. Without the enchendo_ test those
                // moves would overwrite the holder's choice before enche reads it back.
                connect(t, &QTableWidget::currentCellChanged, this, [this, nome = c.nome](int linha) {
                    if (!enchendo_)
                        d_.defineEscolha(nome, linha);
                });
                // recolhe does not read tables, so the row must be stored in the holder here,
                // before the rule runs and asks for it.
                connect(t, &QTableWidget::cellDoubleClicked, this, [this, nome = c.nome](int linha) {
                    d_.defineEscolha(nome, linha);
                    mudou(nome);
                });
                w = t;
            } else if (c.lista) {
                auto* combo = new QComboBox(this);
                combo->addItems(c.itens);
                combo->setCurrentIndex(d.escolha(c.nome));
                combo->setEnabled(!c.somenteLeitura);
                // activated is emitted for a choice made by the user and not for setCurrentIndex,
                // so atualiza can move the selection without starting the rule again.
                connect(combo, &QComboBox::activated, this, [this, nome = c.nome](int i) {
                    d_.defineEscolha(nome, i);
                    mudou(nome);
                });
                w = combo;
            } else {
                auto* edit = new QLineEdit(this);
                if (c.maximo > 0)
                    edit->setMaxLength(c.maximo);
                edit->setText(d.valor(c.nome));
                edit->setReadOnly(c.somenteLeitura);
                if (c.fixa)
                    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                // Half the width of a "W" per character, for at most 50 characters, plus 16. With
                // a "W" of 12 pixels and a limit of 30, that is 12 * 30 / 2 + 16 = 196.
                if (c.maximo > 0)
                    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('W')) * qMin(c.maximo, 50) / 2 + 16);
                // textEdited, unlike textChanged, stays silent on setText. That keeps the setText
                // in atualiza from calling mudou in a loop.
                connect(edit, &QLineEdit::textEdited, this, [this, nome = c.nome](const QString& t) {
                    d_.define(nome, t);
                    mudou(nome);
                });
                w = edit;
            }
            // The object name is the key that ties the widget to its field: widget() searches by
            // it and the rules receive it.
            w->setObjectName(c.nome);
            w->installEventFilter(this);
            widgets_.push_back(w);
            if (c.botao && c.cancela) {
                // Beside the confirming button and after it, so Enter walks
                // to OK before it reaches the button that gives up.
                rodape_.push_back(w);
                w->setVisible(c.visivel);
                // Footer buttons never enter the form layout, which is why later visibility
                // changes must treat them apart from form rows.
                continue;
            }
            QLabel* rotulo = c.rotulo.isEmpty() || c.botao ? nullptr : new QLabel(c.rotulo, this);
            if (rotulo) {
                rotulo->setObjectName(QStringLiteral("rotulo_") + c.nome);
                form->addRow(rotulo, w);
            } else {
                form->addRow(w);
            }
            form->setRowVisible(w, c.visivel);
        }
        ok_ = new QPushButton(textoOk, this);
        ok_->setObjectName(QStringLiteral("btOK"));
        ok_->setAutoDefault(false);
        ok_->installEventFilter(this);
        if (rodape_.empty()) {
            raiz->addWidget(ok_);
        } else {
            auto* pe = new QHBoxLayout;
            pe->addWidget(ok_, 1);
            // Chains the Tab order from OK through the footer buttons. They were created before
            // OK, so creation order alone would reach them first.
            QWidget* antes = ok_;
            for (QWidget* b : rodape_) {
                pe->addWidget(b, 1);
                QWidget::setTabOrder(antes, b);
                antes = b;
            }
            raiz->addLayout(pe);
        }
        connect(ok_, &QPushButton::clicked, this, [this] { confirma(); });
        habilitaOk();
        focaInicial();
    }

    /// A later showing: the boxes as a window built now would have them,
    /// from the holder (values, choices, rows, states), the focus on the
    /// first box again.
    void reabre(const QString& textoOk)
    {
        // The window is reused, so flags left from the previous showing are put back before any
        // box is filled.
        saindo_ = enchendo_ = false;
        setResult(QDialog::Rejected);
        ok_->setText(textoOk);
        auto* form = findChild<QFormLayout*>();
        for (const CampoValores& c : d_.campos()) {
            QWidget* w = widget(c.nome);
            if (!w)
                continue;
            if (c.botao) {
                w->setEnabled(!c.somenteLeitura);
            } else if (auto* t = qobject_cast<QTableWidget*>(w)) {
                enche(t, c);
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                if (itensCombo(combo) != c.itens) {
                    combo->clear();
                    combo->addItems(c.itens);
                }
                // Set after any refill, because clear loses the selection and adding items to an
                // empty combo may select the first one. A choice of -1 leaves nothing selected.
                combo->setCurrentIndex(d_.escolha(c.nome));
                combo->setEnabled(!c.somenteLeitura);
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                edit->setText(d_.valor(c.nome));
                edit->setReadOnly(c.somenteLeitura);
            }
            if (std::find(rodape_.begin(), rodape_.end(), w) != rodape_.end())
                w->setVisible(c.visivel);
            else if (form)
                form->setRowVisible(w, c.visivel);
        }
        habilitaOk();
        focaInicial();
    }

    // Finds a box by field name and gives null when there is none. Callers test for that, since a
    // rule may name a box that does not exist.
    QWidget* widget(const QString& nome) const
    {
        for (QWidget* w : widgets_)
            if (w->objectName() == nome)
                return w;
        return nullptr;
    }

    // Runs on OK: values are gathered, the focused box's leaving rule may refuse, then aoConfirmar
    // decides. An empty optional from it accepts the dialog; a box name refuses, keeps the window
    // open and moves the focus to that box.
    void confirma()
    {
        recolhe();
        // A box the focus is about to leave has its rule first.
        if (QWidget* f = focusWidget(); f && f != ok_ && !sai(f))
            return;
        if (d_.aoConfirmar) {
            if (const std::optional<QString> foco = d_.aoConfirmar(d_)) {
                atualiza();
                if (QWidget* w = widget(*foco))
                    w->setFocus();
                return;
            }
        }
        accept();
    }

protected:
    // Watches the boxes and the OK button. Returning true consumes the event, so neither the box
    // nor the dialog acts on that key.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // aoTecla sees the key before the box does, so the values gathered here do not yet
            // contain the character being typed. When the rule returns true the key goes no
            // further.
            if (w != ok_ && d_.aoTecla) {
                recolhe();
                if (d_.aoTecla(d_, w->objectName(), k->key(), k->text())) {
                    atualiza();
                    focaPedido();
                    habilitaOk();
                    if (d_.fecharJanela)
                        reject();
                    return true;
                }
            }
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (w == ok_)
                    confirma();
                else if (auto* b = qobject_cast<QPushButton*>(w))
                    b->click();  // a box's button is pressed, not walked past
                else if (qobject_cast<QTableWidget*>(w)) {
                    // The row is taken; the walk goes on unless the rule moved the focus.
                    const QWidget* antes = focusWidget();
                    // The table has already stored its current row through currentCellChanged, so
                    // the rule can read the choice at once.
                    mudou(w->objectName());
                    if (focusWidget() == antes)
                        focusNextChild();
                }
                else if (sai(w))
                    focusNextChild();
                // Enter stops here even when the leaving rule refused; passed on, it could reach
                // QDialog's own default-button handling.
                return true;
            }
        } else if (e->type() == QEvent::FocusOut && w != ok_ && !saindo_) {
            auto* fe = static_cast<QFocusEvent*>(e);
            // Leaving by Tab, Shift+Tab or mouse runs the rule; focus moved by a plain setFocus or
            // lost to another window does not. On refusal the focus is still changing hands, so
            // its return is queued until this event is finished.
            if (fe->reason() == Qt::TabFocusReason || fe->reason() == Qt::BacktabFocusReason ||
                fe->reason() == Qt::MouseFocusReason)
                if (!sai(w))
                    QMetaObject::invokeMethod(w, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        }
        return QDialog::eventFilter(o, e);
    }

private:
    // Asks the leaving rule whether the focus may go; without a rule it may. The holder is written
    // back even after a refusal, since the rule may have changed values before saying no.
    bool sai(QWidget* w)
    {
        if (!w || !d_.aoSair)
            return true;
        recolhe();
        // Stays set while the rule runs, so a focus change caused by the rule does not start a
        // leaving rule from eventFilter.
        saindo_ = true;
        const bool vai = d_.aoSair(d_, w->objectName());
        saindo_ = false;
        atualiza();
        return vai;
    }

    // Common path after a box changes or a button is pressed. A rule that sets fecharJanela closes
    // the window as rejected, so mostra then returns false and the outcome has to be read from the
    // holder.
    void mudou(const QString& nome)
    {
        recolhe();
        if (d_.aoMudar) {
            d_.aoMudar(d_, nome);
            atualiza();
            focaPedido();
        }
        habilitaOk();
        if (d_.fecharJanela)
            reject();
    }

    // Falls back to the first field's box when focoInicial names no existing box.
    void focaInicial()
    {
        if (QWidget* f = widget(d_.focoInicial))
            f->setFocus();
        else if (!widgets_.empty())
            widgets_.front()->setFocus();
    }

    static QStringList itensCombo(const QComboBox* combo)
    {
        QStringList r;
        for (int k = 0; k < combo->count(); ++k)
            r << combo->itemText(k);
        return r;
    }

    /// The box a rule asked to focus (`focoInicial` set while shown).
    void focaPedido()
    {
        if (d_.focoInicial.isEmpty())
            return;
        if (QWidget* w = widget(d_.focoInicial))
            w->setFocus();
        // A request is used once; left in place, it would pull the focus back after the next
        // change of any box.
        d_.focoInicial.clear();
    }

    // Rebuilds the rows from the field and then restores the holder's choice. A row with fewer
    // texts than columns gives blank cells. The table owns the items handed to it.
    void enche(QTableWidget* t, const CampoValores& c)
    {
        enchendo_ = true;
        t->setRowCount(int(c.linhas.size()));
        for (int l = 0; l < int(c.linhas.size()); ++l)
            for (int k = 0; k < t->columnCount(); ++k) {
                auto* celula = new QTableWidgetItem(c.linhas[size_t(l)].value(k));
                if (c.colunasNumericas.contains(k))
                    celula->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                t->setItem(l, k, celula);
            }
        // Remembers which version of the rows is on screen, so atualiza can tell whether a refill
        // is due.
        versoes_[c.nome] = c.versaoLinhas;
        // Read after the rows are in place; a choice outside them leaves the table without a
        // current row.
        const int atual = d_.escolha(c.nome);
        if (atual >= 0 && atual < t->rowCount())
            t->setCurrentCell(atual, 0);
        else
            t->setCurrentCell(-1, -1);
        enchendo_ = false;
    }

    // Without an okHabilitado rule the button's state is left alone. Otherwise it must be called
    // again after each change of values, as mudou does.
    void habilitaOk()
    {
        if (d_.okHabilitado)
            ok_->setEnabled(d_.okHabilitado(d_));
    }

public:
    /// The boxes' values into the holder, before a rule reads them.
    void recolhe()
    {
        // Tables are passed over because their choices reach the holder through their own signals.
        // Walking the field list while storing works because define changes the values and leaves
        // the fields alone.
        for (const CampoValores& c : d_.campos()) {
            QWidget* w = widget(c.nome);
            if (auto* e = qobject_cast<QLineEdit*>(w))
                d_.define(c.nome, e->text());
            else if (auto* cb = qobject_cast<QComboBox*>(w))
                d_.defineEscolha(c.nome, cb->currentIndex());
        }
    }

private:
    /// The holder's values back into the boxes after a rule changed them.
    void atualiza()
    {
        // A rule may change the caption while the window is open, for instance after a choice.
        if (ok_ && ok_->text() != d_.textoOk())
            ok_->setText(d_.textoOk());
        auto* form = findChild<QFormLayout*>();
        for (const CampoValores& c : d_.campos()) {
            QWidget* w = widget(c.nome);
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                // Written only on a difference: setText moves the cursor to the end, which would
                // disturb someone typing in the middle of the box.
                if (e->text() != d_.valor(c.nome))
                    e->setText(d_.valor(c.nome));
            } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
                QStringList atuais;
                for (int k = 0; k < cb->count(); ++k)
                    atuais << cb->itemText(k);
                if (atuais != c.itens) {
                    // Keeps the refill's intermediate selections from being signalled; the
                    // holder's choice is applied right after.
                    const QSignalBlocker parado(cb);
                    cb->clear();
                    cb->addItems(c.itens);
                }
                cb->setCurrentIndex(d_.escolha(c.nome));
            } else if (auto* t = qobject_cast<QTableWidget*>(w)) {
                // Comparing the version counter replaces comparing cells: a refill follows a
                // defineLinhas call, and otherwise at most the current row moves.
                if (versoes_.value(c.nome) != c.versaoLinhas)
                    enche(t, c);
                else if (d_.escolha(c.nome) != t->currentRow() && d_.escolha(c.nome) < t->rowCount()) {
                    enchendo_ = true;
                    t->setCurrentCell(d_.escolha(c.nome), 0);
                    enchendo_ = false;
                }
            }
            // A text box becomes read-only, so its content can still be selected and copied; other
            // widgets are disabled.
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->setReadOnly(!d_.campoHabilitado(c.nome));
            else if (w)
                w->setEnabled(d_.campoHabilitado(c.nome));
            if (std::find(rodape_.begin(), rodape_.end(), w) != rodape_.end())
                w->setVisible(d_.campoVisivel(c.nome));
            else if (form)
                form->setRowVisible(w, d_.campoVisivel(c.nome));
        }
    }

    // Not owned: the holder must exist as long as the window does.
    DialogoValores& d_;
    // Boxes in field order, footer buttons included and OK left out. The window owns them as their
    // parent.
    std::vector<QWidget*> widgets_;
    std::vector<QWidget*> rodape_;  ///< the cancel buttons, after OK
    QPushButton* ok_ = nullptr;
    // True while a leaving rule runs; eventFilter then ignores focus changes.
    bool saindo_ = false;
    // True while code moves a table's current cell; the table's signal is then not taken as a user
    // choice.
    bool enchendo_ = false;
    // Per table name, the versaoLinhas last shown.
    QHash<QString, int> versoes_;
};

} // namespace

// limpa creates one blank value per field. The accessors index valores_ by field position, so the
// two lists must keep the same length.
DialogoValores::DialogoValores(QString nomeClasse, QString titulo, std::vector<CampoValores> campos, QString textoOk)
    : nomeClasse_(std::move(nomeClasse)), titulo_(std::move(titulo)), textoOk_(std::move(textoOk)),
      campos_(std::move(campos))
{
    limpa();
}

// Position of a field by name, or -1; with repeated names the first one answers.
int DialogoValores::indice(const QString& nome) const
{
    for (size_t k = 0; k < campos_.size(); ++k)
        if (campos_[k].nome == nome)
            return int(k);
    return -1;
}

QString DialogoValores::valor(const QString& nome) const
{
    const int k = indice(nome);
    return k < 0 ? QString() : valores_[k];
}

// Stores a value, cut to the field's limit: with a maximum of 2, "SPX" becomes "SP". List values
// are exempt because they hold an index and not text. An unknown name is ignored.
void DialogoValores::define(const QString& nome, const QString& v)
{
    const int k = indice(nome);
    if (k < 0)
        return;
    const int max = campos_[size_t(k)].maximo;
    valores_[k] = max > 0 && !campos_[size_t(k)].lista ? v.left(max) : v;
}

// A choice is kept as the decimal text of its index among the ordinary values, so blank or
// non-numeric content reads as -1, no choice.
int DialogoValores::escolha(const QString& nome) const
{
    bool ok = false;
    const int i = valor(nome).toInt(&ok);
    return ok ? i : -1;
}

void DialogoValores::defineEscolha(const QString& nome, int i)
{
    define(nome, i < 0 ? QString() : QString::number(i));
}

// Changes the holder alone. An open window follows at its next atualiza, a closed one when it is
// shown again; habilitaCampo and defineItens work the same way.
void DialogoValores::mostraCampo(const QString& nome, bool visivel)
{
    if (const int k = indice(nome); k >= 0)
        campos_[size_t(k)].visivel = visivel;
}

bool DialogoValores::campoVisivel(const QString& nome) const
{
    const int k = indice(nome);
    return k >= 0 && campos_[size_t(k)].visivel;
}

void DialogoValores::habilitaCampo(const QString& nome, bool sim)
{
    if (const int k = indice(nome); k >= 0)
        campos_[size_t(k)].somenteLeitura = !sim;
}

bool DialogoValores::campoHabilitado(const QString& nome) const
{
    const int k = indice(nome);
    return k >= 0 && !campos_[size_t(k)].somenteLeitura;
}

// The stored index is not adjusted to the new items, so a caller that reorders them must also set
// the choice.
void DialogoValores::defineItens(const QString& nome, const QStringList& itens)
{
    if (const int k = indice(nome); k >= 0)
        campos_[size_t(k)].itens = itens;
}

void DialogoValores::defineLinhas(const QString& nome, std::vector<QStringList> linhas)
{
    if (const int k = indice(nome); k >= 0) {
        campos_[size_t(k)].linhas = std::move(linhas);
        // Raising the counter is what makes an open window refill its table; rows changed without
        // it would stay unseen until the next showing.
        ++campos_[size_t(k)].versaoLinhas;
    }
}

const std::vector<QStringList>& DialogoValores::linhas(const QString& nome) const
{
    // Lets an unknown name return a reference to a list that stays alive.
    static const std::vector<QStringList> nenhuma;
    const int k = indice(nome);
    return k < 0 ? nenhuma : campos_[size_t(k)].linhas;
}

// Blanks the values but leaves items, rows, visibility and read-only states as they are.
void DialogoValores::limpa()
{
    valores_ = QStringList();
    for (size_t k = 0; k < campos_.size(); ++k)
        valores_ << QString();
}

// Shows the dialog and waits, returning true when it was accepted. aoMostrar runs before the
// window reads the holder and aoFechar after the typed values are back in it, so both can rely on
// the holder.
bool DialogoValores::mostra()
{
    // Without this reset, a close requested in an earlier showing would shut the window at its
    // first change.
    fecharJanela = false;
    if (aoMostrar)
        aoMostrar(*this);
    std::unique_ptr<JanelaValores> propria;
    JanelaValores* janela = nullptr;
    // The kept window is already on screen when a dialog is shown again from inside one of its own
    // rules. That inner showing gets a window of its own, destroyed on return.
    if (janela_.emUso) {
        propria = std::make_unique<JanelaValores>(*this, textoOk_);
        janela = propria.get();
    } else if (janela_.janela) {
        janela = static_cast<JanelaValores*>(janela_.janela.data());
        janela->reabre(textoOk_);
    } else {
        janela = new JanelaValores(*this, textoOk_);
        janela_.janela = janela;
    }
    // The window has already used it for its first focus; from here on a non-empty name means that
    // a rule asks for the focus.
    focoInicial.clear();
    const bool mantida = !propria;
    if (mantida)
        janela_.emUso = true;
    const bool ok = dialogos().executa(*janela) == QDialog::Accepted;
    if (mantida)
        janela_.emUso = false;
    // The boxes keep what was typed, however the window closed.
    janela->recolhe();
    if (aoFechar)
        aoFechar(*this, ok);
    return ok;
}

DialogoValores::JanelaMantida& DialogoValores::JanelaMantida::operator=(const JanelaMantida&)
{
    // The holder takes other boxes: its window no longer matches them.
    descarta();
    return *this;
}

DialogoValores::JanelaMantida::~JanelaMantida() { descarta(); }

void DialogoValores::JanelaMantida::descarta()
{
    // Widgets cannot be destroyed once the application object is gone, which can happen to a
    // holder with static lifetime. In that case the pointer is just dropped.
    if (janela && QCoreApplication::instance())
        delete janela.data();
    janela.clear();
}

// Shows the dialog and returns at once. Ownership of the holder passes to the window's lifetime:
// it is deleted when the window is destroyed, by closing or along with dono, so callers must not
// keep pointers to it.
QWidget* DialogoValores::mostraSemEsperar(std::unique_ptr<DialogoValores> d, QWidget* dono)
{
    d->fecharJanela = false;
    if (d->aoMostrar)
        d->aoMostrar(*d);
    DialogoValores* v = d.release();
    auto* janela = new JanelaValores(*v, v->textoOk_);
    v->focoInicial.clear();
    // Qt::Window keeps it a window of its own although it now has a parent.
    janela->setParent(dono, Qt::Window);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->setModal(false);
    // "OK" that the rules let through closes it as Esc does
    QObject::connect(janela, &QDialog::finished, janela, [janela] { janela->close(); });
    // By the time destroyed is emitted the boxes can no longer be read, so aoFechar works with
    // what the edits and rules already stored. It receives false however the window closed, OK
    // included.
    QObject::connect(janela, &QObject::destroyed, [v] {
        if (v->aoFechar)
            v->aoFechar(*v, false);
        delete v;
    });
    janela->show();
    return janela;
}

QString LinhaEntrega(const QString& endereco, const QString& numero, const QString& complemento, const QString& cidade,
                     const QString& estado)
{
    // "Rua A", "10", "Fundos", "Recife", "PE" give "ENTREGA: Rua A, 10 - Fundos - Recife - PE"; an
    // empty complement drops out together with its dash.
    QString linha = QStringLiteral("ENTREGA: ") + endereco + QStringLiteral(", ") + numero + QStringLiteral(" - ");
    if (!complemento.isEmpty())
        linha += complemento + QStringLiteral(" - ");
    return linha + cidade + QStringLiteral(" - ") + estado;
}

// Turns a freight code into its position in the "Rg_FretePorContaDe" list, whose item order must
// match. Code 9 is position 3; an unlisted code gives -1, no choice.
int ItemFrete(int codigo)
{
    switch (codigo) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 9: return 3;
    default: return -1;
    }
}

// Inverse of ItemFrete: position 3 gives 9, and a position outside the list gives 0.
int CodigoFrete(int item)
{
    static const int codigos[] = {1, 2, 3, 9};
    return item >= 0 && item < 4 ? codigos[item] : 0;
}

namespace {

using campos::botao;
using campos::campo;
using campos::fixa;
using campos::lista;
using campos::oculto;
using campos::somenteLeitura;

// The order is that of the values passed to mostraDadosConsumidor: the value at position k goes to
// the box at position k, so neither side can be reordered alone.
const char* const kConsumidor[] = {"edNome", "edEndereco", "edNumero", "edBairro", "edCidade",
                                   "edEstado", "edCgc", "edInscEst", "edTelefone", "edCep"};

// Built on first use and then shared. Codes are padded on the right to three characters, as in "CJ
// - Conjunto", so the transport rule can cut the code from the text with left(3).
const QStringList& unidadesEancom()
{
    static const QStringList itens = [] {
        const char* pares[][2] = {{"", "Sem Unidade"}, {"CMT", "Centimetro"}, {"CJ", "Conjunto"}, {"GLI", "Galao"},
                                  {"GRM", "Grama"}, {"GR", "Grosa"}, {"YRD", "Jarda"}, {"KWH", "Kwh"},
                                  {"LTR", "Litro"}, {"MTR", "Metro"}, {"MTQ", "Metro Cubico"},
                                  {"MTK", "Metro Quadrado"}, {"MIL", "Milheiro"}, {"MMT", "Milimetro"},
                                  {"INH", "Polegada"}, {"KGM", "Quilograma"}, {"NRL", "Rolo"}, {"TNE", "Tonelada"},
                                  {"PCE", "Peca"}, {"PAR", "Par"}, {"EA", "Unidade"}, {"MLT", "Mililitro"},
                                  {"FOT", "Pe"}};
        QStringList l;
        for (const auto& p : pares)
            l << QStringLiteral("%1 - %2").arg(QString::fromLatin1(p[0]), -3).arg(QString::fromLatin1(p[1]));
        return l;
    }();
    return itens;
}

// Zero becomes a blank box, and leNumero reads blank as 0, so the pair round-trips. The text uses
// a decimal point: 1.5 with three places is "1.500", which leNumero reads back as 1.5.
QString numero(double v, int casas)
{
    return v == 0 ? QString() : QString::number(v, 'f', casas);
}

// Brazilian format padded on the left to 14 characters: 1234.5 becomes "1.234,50" after six
// blanks.
QString ValorFechamentoBematech(double v)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2).rightJustified(14);
}

// A comma decides how dots are read. "1.234,50" loses its dot and gives 1234.5, while "1.234" has
// no comma and gives 1.234. Blank or unreadable text gives 0.
double leNumero(const QString& t)
{
    QString s = t.trimmed();
    if (s.contains(QLatin1Char(','))) {
        s.remove(QLatin1Char('.'));
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return s.toDouble();
}

// A date mask holding nothing but its slashes counts as blank too.
bool dataEmBranco(const QString& t)
{
    return t.trimmed().isEmpty() || t == QLatin1String("  /  /    ");
}

} // namespace

// The order of the fields sets both the layout and the focus walk, and their names are the keys
// used by the rules below. Several rules capture this object, so they are bound to its address.
DialogosNota::DialogosNota()
    : placaKilo(QStringLiteral("TFoPlacaKilo"), QString::fromUtf8("Informações Complementares"),
                {campo("Edit1", "Placa"), campo("Edit2", "Kilometragem")}),
      dadosCadCliFor(QStringLiteral("TFoDadosCadCliFor"), QStringLiteral("Dados Cadastrais"),
                     {campo("Edit1", "Nome", 30), campo("Edit2", "Cgc"), campo("Edit3", "Insc.Estadual"),
                      campo("Edit4", "Endereco", 25), campo("Edit9", "Numero", 5), campo("Edit5", "Cep", 8),
                      campo("Edit6", "Bairro", 17), campo("Edit7", "Cidade", 17), campo("Edit8", "Estado", 2)}),
      dadosComplementares(QStringLiteral("TFoDadosComplementares"), QStringLiteral("Dados Complementares"),
                          {fixa(campo("Edit1", "", 70)), fixa(campo("Edit2", "", 70)),
                           oculto(fixa(campo("Edit3", "", 70))), oculto(fixa(campo("Edit4", "", 70))),
                           oculto(lista("DBLookupComboBox1", "Entrega", {}))}),
      dadosConsumidor(QStringLiteral("TfoDadosConsumidor"), QStringLiteral("Dados do Consumidor"),
                      {campo("edNome", "Nome", 40), campo("edEndereco", "Endereco", 40),
                       campo("edNumero", "Numero", 5), campo("edBairro", "Bairro", 20),
                       campo("edCidade", "Cidade", 20), campo("edEstado", "Estado", 2), campo("edCgc", "Cpf", 11),
                       campo("edInscEst", "Insc.Estadual", 12), campo("edTelefone", "Telefone", 15),
                       campo("edCep", "Cep")}),
      transporte(QStringLiteral("TFoTranspor"), QStringLiteral("Tirvel : Dados de Transporte da Nota Fiscal :"),
                 {lista("DBLookupComboBox1", "Transportadora", {}),
                  somenteLeitura(campo("DbeCodTransportadora", "Código")), botao("BotaoPesquisaTranspor", "Pesquisar"),
                  botao("BotaoLimpaTranspor", "X"), campo("edTransporRedespacho", "Redespacho", 30),
                  campo("EPlacaVeiculo", "Placa", 7), campo("EUfVeiculo", "UF", 2), campo("edMotorista", "Motorista"),
                  lista("Rg_FretePorContaDe", "Frete por conta",
                        {QStringLiteral("1 - Emitente"), QString::fromUtf8("2 - Destinatário"),
                         QStringLiteral("3 - Terceiros"), QStringLiteral("4 - Sem Frete")}),
                  campo("DBEdit1", "Quantidade"), campo("DBEdit2", "Espécie", 15), campo("DBEdit3", "Marca", 10),
                  campo("DBEdit4", "Numeração", 15), campo("DBEdit5", "Peso Bruto"),
                  campo("DBEdit6", "Peso Líquido"), campo("DBDataSaida", "Data de Saída", 10),
                  campo("DbeHoraSaida", "Hora de Saída", 5), oculto(lista("ComboBox1", "Padrao EANCOM", unidadesEancom())),
                  oculto(somenteLeitura(campo("Extenso", "")))},
                 QStringLiteral("Continuar")),
      fechamentoBematech(QStringLiteral("TfoFechamentoBematech"), QStringLiteral("Fechamento"),
                         {somenteLeitura(campo("Edit12", "TOTAL GERAL")), campo("dbValorRecebido", "VALOR RECEBIDO"),
                          oculto(somenteLeitura(campo("Label2", ""))), oculto(somenteLeitura(campo("Edit11", ""))),
                          lista("ComboBox1", "FORMA PAGAMENTO",
                                {QStringLiteral("Dinheiro"), QStringLiteral("A Prazo "), QStringLiteral("Cheque"),
                                 QStringLiteral("Cheque-Pre"), QStringLiteral("Cartao"), QStringLiteral("Ticket")})})
{
    // The change ("TROCO"), or what is still owed ("SALDO DEVEDOR", the
    // difference negative), once the amount received is typed.
    fechamentoBematech.aoSair = [](DialogoValores& d, const QString& c) {
        if (c != QLatin1String("dbValorRecebido"))
            return true;
        const double diferenca = leNumero(d.valor(c)) - leNumero(d.valor(QStringLiteral("Edit12")));
        // The tolerance keeps floating-point noise around an exact payment from being called a
        // debt. Receiving 50 on 80 gives -30 and "SALDO DEVEDOR"; receiving 100 gives 20 and
        // "TROCO".
        d.define(QStringLiteral("Label2"), diferenca < -0.004 ? QStringLiteral("SALDO DEVEDOR") : QStringLiteral("TROCO"));
        d.define(QStringLiteral("Edit11"), ValorFechamentoBematech(diferenca));
        d.mostraCampo(QStringLiteral("Label2"), true);
        d.mostraCampo(QStringLiteral("Edit11"), true);
        return true;
    };

    // The kilometre reading starts blank at each showing, while the plate is whatever
    // mostraPlacaKilo put there.
    placaKilo.aoMostrar = [](DialogoValores& d) { d.define(QStringLiteral("Edit2"), QString()); };

    dadosComplementares.aoMostrar = [this](DialogoValores& d) {
        static const QList<int> comEntrega{73, 83, 221, 304};
        // The delivery list appears for these values alone; fatModNf_ must already be set, which
        // mostraDadosComplementares does before showing.
        d.mostraCampo(QStringLiteral("DBLookupComboBox1"), comEntrega.contains(fatModNf_));
        d.defineEscolha(QStringLiteral("DBLookupComboBox1"), -1);
        d.focoInicial = QStringLiteral("Edit1");
    };
    dadosComplementares.aoSair = [this](DialogoValores& d, const QString& c) {
        if (c == QLatin1String("DBLookupComboBox1")) {
            const int i = d.escolha(c);
            // The list shows addresses in the order of enderecosEntrega, so its index serves
            // directly. An entry without a positive codigo leaves the first line as typed.
            if (i >= 0 && size_t(i) < enderecosEntrega.size() && enderecosEntrega[size_t(i)].codigo > 0) {
                const EnderecoEntrega& e = enderecosEntrega[size_t(i)];
                d.define(QStringLiteral("Edit1"), LinhaEntrega(e.endereco, e.numero, e.complemento, e.cidade, e.estado));
            }
        }
        return true;
    };

    // A CPF that fails its check keeps the focus, an empty box too (silently).
    dadosConsumidor.aoSair = [](DialogoValores& d, const QString& c) {
        if (c != QLatin1String("edCgc"))
            return true;
        return ValidaCpf(d.valor(c).trimmed(), !d.valor(c).trimmed().isEmpty());
    };
    dadosConsumidor.aoConfirmar = [this](DialogoValores& d) -> std::optional<QString> {
        // The CPF is demanded on confirmation, and handed to the caller, just for these two
        // values; otherwise the dialog is accepted here without it.
        if (fatModNf_ != 10 && fatModNf_ != 126)
            return std::nullopt;
        const QString cpf = d.valor(QStringLiteral("edCgc"));
        if (cpf.isEmpty())
            return QStringLiteral("edCgc");
        // Points into the caller's data and is set for the duration of one showing.
        if (cpfCabecalho_)
            *cpfCabecalho_ = cpf;
        return std::nullopt;
    };

    transporte.define(QStringLiteral("Extenso"), QStringLiteral("ZERO REAIS"));
    // The database is reached when the search button is pressed, not when the dialogs are built.
    pesquisaTransportadora = [] {
        Banco& b = bancoEmpresa();
        b.garanteTabela(QStringLiteral("Transpor"));
        return PesquisaSelecaoMultipla(
            &b, pedidoCodigoDescricao(b, QStringLiteral("Transpor"), QStringLiteral("Tr_Codigo"), QStringLiteral("TR_NOME")),
            nullptr);
    };
    // The carrier shown: its code in the code box, its plate and state in
    // theirs; the recipient carrying the goods sends the focus to the driver.
    auto escolheTransportadora = [this](DialogoValores& d, int i) {
        d.defineEscolha(QStringLiteral("DBLookupComboBox1"), i);
        // No carrier clears the code and leaves the plate and state boxes alone.
        if (i < 0 || size_t(i) >= transportadoras.size()) {
            d.define(QStringLiteral("DbeCodTransportadora"), QString());
            return;
        }
        const TransportadoraLista& t = transportadoras[size_t(i)];
        d.define(QStringLiteral("DbeCodTransportadora"), QString::number(t.codigo));
        d.define(QStringLiteral("EPlacaVeiculo"), t.placa);
        d.define(QStringLiteral("EUfVeiculo"), t.uf);
        // A request: focaPedido moves the focus after the rule has returned.
        if (t.nome.trimmed() == QLatin1String("DESTINATARIO"))
            d.focoInicial = QStringLiteral("edMotorista");
    };
    transporte.aoMudar = [this, escolheTransportadora](DialogoValores& d, const QString& c) {
        if (c == QLatin1String("DBLookupComboBox1")) {
            if (d.escolha(c) >= 0)
                escolheTransportadora(d, d.escolha(c));
        } else if (c == QLatin1String("BotaoPesquisaTranspor")) {
            // Without a result nothing changes, so a cancelled search keeps the current carrier.
            const std::optional<QString> r = pesquisaTransportadora ? pesquisaTransportadora() : std::nullopt;
            if (!r)
                return;
            const int codigo = r->trimmed().toInt();
            int achada = -1;
            for (size_t k = 0; k < transportadoras.size() && codigo > 0; ++k)
                if (transportadoras[k].codigo == codigo)
                    achada = int(k);
            // A result that is not a positive number clears the carrier. A positive code absent
            // from the loaded list changes nothing.
            if (codigo <= 0)
                escolheTransportadora(d, -1);
            else if (achada >= 0)
                escolheTransportadora(d, achada);
        } else if (c == QLatin1String("BotaoLimpaTranspor")) {
            if (dialogos().confirma(QStringLiteral("Deseja emitir esta nota fiscal sem selecionar transportadora?")) ==
                Botao::Sim)
                escolheTransportadora(d, -1);
        } else if (c == QLatin1String("ComboBox1")) {
            d.define(QStringLiteral("DBEdit2"), unidadesEancom().value(d.escolha(c)).left(3));
        }
    };
    transporte.aoConfirmar = [this](DialogoValores& d) -> std::optional<QString> {
        const QString data = d.valor(QStringLiteral("DBDataSaida"));
        const QString hora = d.valor(QStringLiteral("DbeHoraSaida")).trimmed();
        const QString placa = d.valor(QStringLiteral("EPlacaVeiculo")).trimmed();
        const QString uf = d.valor(QStringLiteral("EUfVeiculo")).trimmed();
        // Tells the user what is missing and returns the box to focus; returning a name is what
        // refuses the confirmation.
        auto recusa = [](const char* texto, const char* foco) -> std::optional<QString> {
            dialogos().informa(QString::fromUtf8(texto));
            return QString::fromLatin1(foco);
        };
        // Departure date and time go together, both filled or both blank; the checks on plate and
        // state below follow the same pattern.
        if (dataEmBranco(data) && !hora.isEmpty())
            return recusa("Preencha o campo Data de Saída!", "DBDataSaida");
        if (!dataEmBranco(data) && hora.isEmpty())
            return recusa("Preencha o campo Hora de Saída!", "DbeHoraSaida");
        if (!placa.isEmpty() && uf.isEmpty())
            return recusa("Se preencher a PLACA do veiculo, favor preencher a UF do veículo!", "EUfVeiculo");
        if (placa.isEmpty() && !uf.isEmpty())
            return recusa("Se preencher a UF do veiculo, favor preencher a PLACA do veículo!", "EPlacaVeiculo");
        if (d.escolha(QStringLiteral("Rg_FretePorContaDe")) < 0)
            return recusa("Seleconar o tipo de frete!", "Rg_FretePorContaDe");
        const QDate saida = QDate::fromString(data.trimmed(), QStringLiteral("dd/MM/yyyy"));
        const QDate& entrada = dtEntradaTransporte_;
        // Compared only when both dates are valid; leaving on the entry date itself is accepted.
        if (!dataEmBranco(data) && saida.isValid() && entrada.isValid() && saida < entrada)
            return recusa("Data de saída deve ser maior ou igual a data da nota fiscal!", "DBDataSaida");
        return std::nullopt;
    };
}

bool DialogosNota::mostraPlacaKilo(const QString& placaTransportadora)
{
    placaKilo.define(QStringLiteral("Edit1"), placaTransportadora);
    return placaKilo.mostra();
}

QString DialogosNota::linhaPlacaKilo() const
{
    return QStringLiteral("Placa: ") + placaKilo.valor(QStringLiteral("Edit1")) + QStringLiteral("  ") +
           QStringLiteral("Km: ") + placaKilo.valor(QStringLiteral("Edit2"));
}

// The values pass through the holder even when nothing is shown, so they come back cut to the
// boxes' limits, for example the name to 30 characters. Cancelling does not restore the originals.
// The number sits in "Edit9" but is returned right after the address.
DestinatarioCupom DialogosNota::confirmaDestinatario(const DestinatarioCupom& c, bool mostrar)
{
    DialogoValores& d = dadosCadCliFor;
    const std::pair<const char*, const QString*> boxes[] = {
        {"Edit1", &c.nome},   {"Edit2", &c.cgc},    {"Edit3", &c.inscEst}, {"Edit4", &c.endereco}, {"Edit5", &c.cep},
        {"Edit6", &c.bairro}, {"Edit7", &c.cidade}, {"Edit8", &c.estado},  {"Edit9", &c.numero}};
    for (const auto& [nome, valor] : boxes)
        d.define(QString::fromLatin1(nome), *valor);
    if (mostrar)
        d.mostra();
    auto v = [&](const char* nome) { return d.valor(QString::fromLatin1(nome)); };
    return {v("Edit1"), v("Edit2"), v("Edit3"), v("Edit4"), v("Edit9"), v("Edit5"), v("Edit6"), v("Edit7"), v("Edit8")};
}

// Returns the text of the chosen payment form however the window closed, with "Dinheiro" when
// nothing is chosen. Items come back exactly as listed, including the blank at the end of "A Prazo
// ".
QString DialogosNota::mostraFechamentoBematech(Moeda total)
{
    DialogoValores& d = fechamentoBematech;
    // The amount received starts as the total; the change is shown once
    // it is typed; the payment form starts on the first.
    d.define(QStringLiteral("Edit12"), ValorFechamentoBematech(total.paraDouble()));
    // A comma and no thousands separator, as in "1234,50": easy to edit, and read correctly by
    // leNumero.
    d.define(QStringLiteral("dbValorRecebido"), QString::number(total.paraDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    d.define(QStringLiteral("Label2"), QString());
    d.mostraCampo(QStringLiteral("Label2"), false);
    d.mostraCampo(QStringLiteral("Edit11"), false);
    d.defineEscolha(QStringLiteral("ComboBox1"), 0);
    d.focoInicial = QStringLiteral("dbValorRecebido");
    d.mostra();
    for (const CampoValores& c : d.campos())
        if (c.nome == QLatin1String("ComboBox1"))
            return c.itens.value(d.escolha(c.nome), QStringLiteral("Dinheiro"));
    return QStringLiteral("Dinheiro");
}

bool DialogosNota::mostraDadosComplementares(int fatModNf, std::vector<EnderecoEntrega> enderecos)
{
    fatModNf_ = fatModNf;
    // Stored before the showing because the leaving rule looks the chosen address up here by its
    // list position.
    enderecosEntrega = std::move(enderecos);
    QStringList itens;
    for (const EnderecoEntrega& e : enderecosEntrega)
        itens << e.endereco + QStringLiteral("; ") + e.numero;
    dadosComplementares.defineItens(QStringLiteral("DBLookupComboBox1"), itens);
    return dadosComplementares.mostra();
}

bool DialogosNota::mostraDadosConsumidor(int fatModNf, const QStringList& origem, QString* cpfCabecalho)
{
    fatModNf_ = fatModNf;
    cpfCabecalho_ = cpfCabecalho;
    // Removes the previous consumer, so a short origem leaves blanks instead of old data.
    dadosConsumidor.limpa();
    for (int k = 0; k < 10 && k < origem.size(); ++k)
        dadosConsumidor.define(QString::fromLatin1(kConsumidor[k]), origem[k]);
    const bool ok = dadosConsumidor.mostra();
    // Cleared at once, since the caller's variable may not outlive this call.
    cpfCabecalho_ = nullptr;
    return ok;
}

// Fills the boxes from dados, adjusts them by fatModNf, shows the dialog and copies the answers
// back. The adjustments to dados come before its boxes are filled, and those to the freight choice
// after its stored code is applied; another order would lose them.
bool DialogosNota::mostraTransporte(DadosTransporte& dados, int fatModNf, bool inclusao,
                                    const QString& chaveDocumento, std::vector<TransportadoraLista> lista)
{
    DialogoValores& d = transporte;
    // The names below are listed in this same order, so a list index is also an index into
    // transportadoras.
    transportadoras = std::move(lista);
    QStringList nomes;
    int escolhida = -1;
    for (size_t k = 0; k < transportadoras.size(); ++k) {
        nomes << transportadoras[k].nome;
        if (transportadoras[k].codigo == dados.trCodigo)
            escolhida = int(k);
    }
    d.defineItens(QStringLiteral("DBLookupComboBox1"), nomes);
    d.defineEscolha(QStringLiteral("DBLookupComboBox1"), escolhida);
    d.define(QStringLiteral("DbeCodTransportadora"), dados.trCodigo > 0 ? QString::number(dados.trCodigo) : QString());
    d.defineEscolha(QStringLiteral("Rg_FretePorContaDe"), ItemFrete(dados.frtCifFob));
    d.define(QStringLiteral("edTransporRedespacho"), dados.redespacho);
    // A new document starts with these four blank, but just once: remembering its key lets a
    // second showing for the same document keep what was typed.
    if (inclusao && inclusaoLimpa_ != chaveDocumento) {
        inclusaoLimpa_ = chaveDocumento;
        d.define(QStringLiteral("EPlacaVeiculo"), QString());
        d.define(QStringLiteral("EUfVeiculo"), QString());
        dados.especVolu.clear();
        dados.marca.clear();
    }
    auto frete = [&](int item) { d.defineEscolha(QStringLiteral("Rg_FretePorContaDe"), item); };
    // Code 0 means no freight choice was stored, so a default may be applied without overriding
    // one.
    const bool semFrete = dados.frtCifFob == 0;
    d.mostraCampo(QStringLiteral("ComboBox1"), false);
    // Some values force the freight choice and others only supply a default. With 10, a stored
    // code 2 is replaced by the first item; with 121, it stays on the second item.
    if (fatModNf == 121) {
        if (semFrete)
            frete(0);
    } else if (fatModNf == 10 || fatModNf == 126) {
        frete(0);
    } else if (fatModNf == 21 || fatModNf == 176) {
        frete(1);
    } else if (fatModNf == 90) {
        if (semFrete)
            frete(1);
        d.mostraCampo(QStringLiteral("ComboBox1"), true);
        // Setting the choice from code does not run aoMudar, so "DBEdit2" still receives
        // dados.especVolu below.
        d.defineEscolha(QStringLiteral("ComboBox1"), 0);
    } else if (fatModNf == 133) {
        dados.qtVolume = 1;
        dados.especVolu = QStringLiteral("VOL");
    } else if (fatModNf == 86 || fatModNf == 239) {
        dados.pesoBrut = 0;
        dados.pesoLiqui = 0;
    }
    d.define(QStringLiteral("DBEdit1"), numero(dados.qtVolume, 0));
    d.define(QStringLiteral("DBEdit2"), dados.especVolu);
    d.define(QStringLiteral("DBEdit3"), dados.marca);
    d.define(QStringLiteral("DBEdit4"), dados.numerVolu);
    d.define(QStringLiteral("DBEdit5"), numero(dados.pesoBrut, 3));
    d.define(QStringLiteral("DBEdit6"), numero(dados.pesoLiqui, 3));
    d.define(QStringLiteral("DBDataSaida"), dados.dataSaida.isValid() ? dados.dataSaida.toString(QStringLiteral("dd/MM/yyyy"))
                                                                      : QString());
    d.define(QStringLiteral("DbeHoraSaida"), dados.horaSaida);
    // Read by the confirmation rule, so it must be set before the showing.
    dtEntradaTransporte_ = dados.dtEntrada;

    const bool ok = d.mostra();

    // The bound boxes reach the rows however the window closed; the caller
    // posts or cancels them.
    dados.trCodigo = d.valor(QStringLiteral("DbeCodTransportadora")).toInt();
    dados.qtVolume = leNumero(d.valor(QStringLiteral("DBEdit1")));
    dados.especVolu = d.valor(QStringLiteral("DBEdit2"));
    dados.marca = d.valor(QStringLiteral("DBEdit3"));
    dados.numerVolu = d.valor(QStringLiteral("DBEdit4"));
    dados.pesoBrut = leNumero(d.valor(QStringLiteral("DBEdit5")));
    dados.pesoLiqui = leNumero(d.valor(QStringLiteral("DBEdit6")));
    const QString data = d.valor(QStringLiteral("DBDataSaida"));
    // A blank or unreadable date comes back as an invalid QDate.
    dados.dataSaida = dataEmBranco(data) ? QDate() : QDate::fromString(data.trimmed(), QStringLiteral("dd/MM/yyyy"));
    dados.horaSaida = d.valor(QStringLiteral("DbeHoraSaida"));
    // Freight, plate, state and redespacho are returned on confirmation alone; after a cancel,
    // dados keeps its earlier values for them, unlike the fields copied above.
    if (ok) {
        dados.frtCifFob = CodigoFrete(d.escolha(QStringLiteral("Rg_FretePorContaDe")));
        dados.placa = d.valor(QStringLiteral("EPlacaVeiculo")).trimmed();
        dados.ufPlaca = d.valor(QStringLiteral("EUfVeiculo"));
        dados.redespacho = d.valor(QStringLiteral("edTransporRedespacho"));
    }
    return ok;
}

// Also stores the text in the transport dialog's hidden box, replacing the "ZERO REAIS" it starts
// with.
QString DialogosNota::extenso(double valor)
{
    const QString t = TValorPorExtenso::porExtenso(valor);
    transporte.define(QStringLiteral("Extenso"), t);
    return t;
}

DialogosNota& dialogosNota()
{
    // Built on the first call; the same object serves the whole program.
    static DialogosNota d;
    return d;
}

void reiniciaDialogosNota()
{
    // Rebuilt in place: the rules of a set made elsewhere and assigned
    // here would point at that other set.
    DialogosNota& d = dialogosNota();
    // Destroying the set also discards the windows its holders kept, so none of its dialogs may be
    // on screen. The new set is built at the same address, where dialogosNota keeps finding it.
    d.~DialogosNota();
    new (&d) DialogosNota();
}

} // namespace krav
