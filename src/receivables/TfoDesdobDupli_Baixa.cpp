/*
 * Splits a sale into instalments and lets the user adjust each one in a grid. The rows live in
 * logica.linhas and the grid is just their picture: the two folding panels hand days or a payment
 * term to the logic and mostraGrade() rebuilds the grid, while a typed cell goes through
 * celulaMudou() into its row, which is then drawn again. preenchendo_ marks the window's own
 * writes to the cells, so they are not taken for typing. Continuar and Cancelar close the window
 * only when the logic allows it.
 */
#include "receivables/TfoDesdobDupli_Baixa.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "receivables/janelas_receber.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace krav {

namespace {

// Tells which columns take typing; the document number and the descriptions are derived. Both the
// cell flags and the path of Enter use it, so Enter does not stop on a cell that cannot be edited.
bool editavel(int coluna)
{
    using C = TfoDesdobDupli_Baixa;
    return coluna == C::ColValor || coluna == C::ColVencimento || coluna == C::ColFormaPag || coluna == C::ColNroCheque ||
           coluna == C::ColBanco || coluna == C::ColHistBaixa;
}

// Gives an empty text for a code that is not in the list, which celulaMudou() takes as an unknown
// code.
QString textoDaLista(const std::vector<ItemLista>& l, int codigo)
{
    for (const ItemLista& i : l)
        if (i.codigo == codigo)
            return i.texto;
    return QString();
}

} // namespace

// Moves to the next editable cell when no editor is open. From Forma Pag (3) it skips the
// description (4) and stops at the cheque number (5); from Hist Baixa (8) it passes 9, reaches the
// column count 10 and goes to Valor in the next row. After the last row the focus leaves the grid.
void GradeBaixa::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState) {
        int l = currentRow(), c = currentColumn() + 1;
        while (c < columnCount() && !editavel(c))
            ++c;
        if (c >= columnCount()) {
            c = TfoDesdobDupli_Baixa::ColValor;
            ++l;
        }
        if (l < rowCount())
            setCurrentCell(l, c);
        else
            focusNextChild();
        return;
    }
    QTableWidget::keyPressEvent(e);
}

// Enter in a cell's editor arrives here as SubmitModelCache. The base class closes the editor
// first, because keyPressEvent() moves on only once the editing state is over; then an Enter is
// passed to it by hand. Other endings, such as Escape or Tab, keep their own hint and do not
// advance this way.
void GradeBaixa::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableWidget::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache ? QAbstractItemDelegate::NoHint : hint);
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        keyPressEvent(&enter);
    }
}

TfoDesdobDupli_Baixa::TfoDesdobDupli_Baixa(krav::Banco& b, const EntradaDesdobramento& e, QWidget* parent)
    : QDialog(parent), logica(b)
{
    setObjectName(QStringLiteral("TfoDesdobDupli_Baixa"));
    setWindowTitle(QStringLiteral("Tirvel - Fechamento de Venda :"));
    auto* raiz = new QVBoxLayout(this);

    PainelDias = new QToolButton(this);
    PainelDias->setText(QStringLiteral("Lançar por dia..."));
    // Without focus the panel titles stay out of the Tab order, so the keyboard goes from field to
    // field.
    PainelDias->setFocusPolicy(Qt::NoFocus);
    raiz->addWidget(PainelDias);
    CorpoDias = new QWidget(this);
    auto* gd = new QGridLayout(CorpoDias);
    gd->addWidget(new QLabel(QStringLiteral("Prazo"), CorpoDias), 0, 0);
    // Column 0 holds the label, so field i sits in column i + 1 and the button follows in 13. The
    // object names count from 1: ed[0] is "ed1".
    for (int i = 0; i < 12; ++i) {
        ed[i] = new QLineEdit(CorpoDias);
        ed[i]->setObjectName(QStringLiteral("ed%1").arg(i + 1));
        ed[i]->setMaxLength(4);
        gd->addWidget(ed[i], 0, i + 1);
    }
    btnSimulaDia = botaoJanela(QStringLiteral("Simular..."), CorpoDias);
    gd->addWidget(btnSimulaDia, 0, 13);
    raiz->addWidget(CorpoDias);

    PainelVencimento = new QToolButton(this);
    PainelVencimento->setText(QStringLiteral("Lançar por Vencimento"));
    PainelVencimento->setFocusPolicy(Qt::NoFocus);
    raiz->addWidget(PainelVencimento);
    CorpoVencimento = new QWidget(this);
    auto* gv = new QHBoxLayout(CorpoVencimento);
    gv->addWidget(new QLabel(QStringLiteral("Vencimento"), CorpoVencimento));
    cbVencimento = new QComboBox(CorpoVencimento);
    cbVencimento->setObjectName(QStringLiteral("cbVencimento"));
    gv->addWidget(cbVencimento, 1);
    btnSimulaVencimento = botaoJanela(QStringLiteral("Simular..."), CorpoVencimento);
    gv->addWidget(btnSimulaVencimento);
    raiz->addWidget(CorpoVencimento);

    grdDuplicatas = new GradeBaixa(0, ColColunas, this);
    grdDuplicatas->setObjectName(QStringLiteral("grdDuplicatas"));
    grdDuplicatas->setHorizontalHeaderLabels({QStringLiteral("Documento"), QStringLiteral("Valor"), QStringLiteral("Vencimento"),
                                              QStringLiteral("Forma Pag"), QStringLiteral("Desc Forma Pag."),
                                              QStringLiteral("Num Cheque / Tef"), QStringLiteral("Banco"),
                                              QStringLiteral("Desc Banco"), QStringLiteral("Hist Baixa"),
                                              QStringLiteral("Desc Hist")});
    // Selecting a cell does not open its editor; typing, a double click or the edit key does.
    // Enter on a selected cell is thus free to move on.
    grdDuplicatas->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::EditKeyPressed);
    raiz->addWidget(grdDuplicatas, 1);

    auto* rodape = new QHBoxLayout;
    lTotalLancado = new QLabel(this);
    LTotalNf = new QLabel(this);
    rodape->addWidget(lTotalLancado);
    rodape->addWidget(LTotalNf);
    rodape->addStretch();
    btnContinuar = botaoJanela(QStringLiteral("Continuar..."), this);
    btnCancelar = botaoJanela(QStringLiteral("Cancelar"), this);
    rodape->addWidget(btnContinuar);
    rodape->addWidget(btnCancelar);
    raiz->addLayout(rodape);

    // Create and show.
    logica.mostra(e);
    // The blank first entry becomes the current one, so the window opens with no term chosen.
    cbVencimento->addItem(QString());
    for (const Vencimento& v : logica.vencimentos)
        cbVencimento->addItem(v.descricao, v.codigo);
    CorpoDias->setVisible(false);
    CorpoVencimento->setVisible(false);
    mostraGrade();
    btnCancelar->setEnabled(logica.cancelarHabilitado);
    grdDuplicatas->setFocus();

    connect(PainelDias, &QToolButton::clicked, this, [this] { abrePainel(CorpoDias); });
    connect(PainelVencimento, &QToolButton::clicked, this, [this] { abrePainel(CorpoVencimento); });
    // The twelve texts are copied, empty ones included, so a day erased since the last simulation
    // does not linger in the logic. If simulaPorDia() returns false, the grid keeps its rows.
    connect(btnSimulaDia, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < 12; ++i)
            logica.dias[i] = ed[i]->text();
        if (logica.simulaPorDia())
            mostraGrade();
    });
    connect(btnSimulaVencimento, &QPushButton::clicked, this, [this] {
        logica.vencimento = escolhidoNaLista(*cbVencimento);
        if (logica.simulaPorVencimento())
            mostraGrade();
    });
    // Connected after the first filling; later fillings are kept out by preenchendo_.
    connect(grdDuplicatas, &QTableWidget::itemChanged, this, &TfoDesdobDupli_Baixa::celulaMudou);
    connect(btnContinuar, &QPushButton::clicked, this, &TfoDesdobDupli_Baixa::btnContinuarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfoDesdobDupli_Baixa::reject);
    // The search goes down into both panels. Cell editors do not exist yet and so get no filter;
    // their Enter is handled by GradeBaixa.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w))
            w->installEventFilter(this);
}

// Folds or unfolds one panel and always folds the other, so at most one is open. The focus goes to
// the first day field or, in the panel without line edits, to the term list.
void TfoDesdobDupli_Baixa::abrePainel(QWidget* corpo)
{
    QWidget* outro = corpo == CorpoDias ? CorpoVencimento : CorpoDias;
    corpo->setVisible(!corpo->isVisible());
    outro->setVisible(false);
    if (corpo->isVisible())
        if (QWidget* w = corpo->findChild<QLineEdit*>())
            w->setFocus();
        else if (QWidget* c = corpo->findChild<QComboBox*>())
            c->setFocus();
}

// Writes one row of the logic into its cells, and is used both for filling the grid and after an
// edit. Callers set preenchendo_ around it, since setText() fires itemChanged.
void TfoDesdobDupli_Baixa::mostraLinha(int l)
{
    const LinhaBaixaDuplicata& d = logica.linhas[size_t(l)];
    const FormaPagamento* f = logica.forma(d.formaPag);
    // The order must match the Coluna enum. A code of 0 means none and is shown blank, which
    // celulaMudou() reads back as 0.
    const QString textos[ColColunas] = {d.duplicata,
                                     Format(QStringLiteral("%.2f"), {d.valor}),
                                     DateToStr(d.dataVen),
                                     d.formaPag ? QString::number(d.formaPag) : QString(),
                                     f ? f->descricao : QString(),
                                     d.nroCheque,
                                     d.codBanco ? QString::number(d.codBanco) : QString(),
                                     textoDaLista(logica.bancos, d.codBanco),
                                     d.codHistBaixa ? QString::number(d.codHistBaixa) : QString(),
                                     textoDaLista(logica.historicos, d.codHistBaixa)};
    for (int c = 0; c < ColColunas; ++c) {
        // A cell's item is kept: it may be the one whose change is being
        // handled.
        if (QTableWidgetItem* item = grdDuplicatas->item(l, c)) {
            item->setText(textos[c]);
            continue;
        }
        auto* item = new QTableWidgetItem(textos[c]);
        if (!editavel(c))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grdDuplicatas->setItem(l, c, item);
    }
}

// Rebuilds the grid from the logic. Setting the row count to 0 deletes the items, so this must not
// run while a cell's change is being handled; celulaMudou() redraws its one row instead.
void TfoDesdobDupli_Baixa::mostraGrade()
{
    preenchendo_ = true;
    grdDuplicatas->setRowCount(0);
    grdDuplicatas->setRowCount(int(logica.linhas.size()));
    for (int l = 0; l < int(logica.linhas.size()); ++l)
        mostraLinha(l);
    preenchendo_ = false;
    lTotalLancado->setText(logica.totalLancado);
    LTotalNf->setText(logica.totalNf);
    btnContinuar->setEnabled(logica.continuarHabilitado);
    if (!logica.linhas.empty())
        grdDuplicatas->setCurrentCell(0, ColValor);
}

// Takes a typed cell into its row. With 7 typed under Forma Pag, the code is stored if
// logica.forma(7) finds it, and redrawing the row brings in its description. A refused text leaves
// the row untouched, so the same redraw puts the old value back.
void TfoDesdobDupli_Baixa::celulaMudou(QTableWidgetItem* item)
{
    if (preenchendo_)
        return;
    const int l = item->row(), c = item->column();
    LinhaBaixaDuplicata& d = logica.linhas[size_t(l)];
    const QString t = item->text().trimmed();
    bool aceito = true;
    switch (c) {
    case ColValor:
        if (const std::optional<Moeda> v = LeMoeda(t))
            d.valor = *v;
        else
            aceito = false;
        break;
    case ColVencimento:
        if (const std::optional<QDate> v = LeData(t); v && v->isValid())
            d.dataVen = *v;
        else
            aceito = false;
        break;
    case ColNroCheque:
        // Cut to ten characters; the redraw below shows the user what was kept.
        d.nroCheque = t.left(10);
        break;
    case ColFormaPag:
    case ColBanco:
    case ColHistBaixa: {
        bool ok = true;
        const int v = t.isEmpty() ? 0 : t.toInt(&ok);
        // An empty cell gives 0, which clears the code without a lookup. Any other number must be
        // found in the list of its column, and text such as "12a" fails in toInt().
        aceito = ok && (v == 0 || (c == ColFormaPag ? logica.forma(v) != nullptr
                                                 : !textoDaLista(c == ColBanco ? logica.bancos : logica.historicos, v).isEmpty()));
        // The nested choice yields the field itself, not a copy, so the assignment lands in the
        // row.
        if (aceito)
            (c == ColFormaPag ? d.formaPag : c == ColBanco ? d.codBanco : d.codHistBaixa) = v;
        break;
    }
    default:
        break;
    }
    if (!aceito) {
        const QString titulo = grdDuplicatas->horizontalHeaderItem(c)->text();
        dialogos().erro(QStringLiteral("Valor inválido em \"%1\": %2").arg(titulo, t));
    }
    // Redrawing sets the text of the very cell being handled; without the flag that would call
    // this method again.
    preenchendo_ = true;
    mostraLinha(l);
    preenchendo_ = false;
    logica.mostraTotal();
    lTotalLancado->setText(logica.totalLancado);
}

// setText() fires itemChanged, so the text passes the same checks as typing. The cell must already
// exist. In a derived column the text is dropped and the row redrawn.
void TfoDesdobDupli_Baixa::digita(int linha, int coluna, const QString& texto)
{
    grdDuplicatas->item(linha, coluna)->setText(texto);
}

void TfoDesdobDupli_Baixa::btnContinuarClick()
{
    // The slot is public and can be called without a click, so the button's state is checked here
    // too.
    if (!btnContinuar->isEnabled())
        return;
    const bool fecha = logica.continua();
    // Shown even when the window stays open, as continua() may have changed the total.
    lTotalLancado->setText(logica.totalLancado);
    if (fecha)
        accept();
}

// Escape and the window's close box also end up here, so while Cancelar is disabled they do
// nothing either. Otherwise the logic has the last word on closing.
void TfoDesdobDupli_Baixa::reject()
{
    if (!btnCancelar->isEnabled())
        return;
    const bool fecha = logica.cancela();
    lTotalLancado->setText(logica.totalLancado);
    if (fecha)
        QDialog::reject();
}

bool TfoDesdobDupli_Baixa::eventFilter(QObject* o, QEvent* e)
{
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

} // namespace krav
