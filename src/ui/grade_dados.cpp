#include "ui/grade_dados.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

namespace krav {

GradeDados::GradeDados(QWidget* parent) : QTableView(parent)
{
    setModel(&modelo_);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    // Enter walks the columns; Tab leaves the grid for the next control,
    // so the keyboard reaches the screen's buttons.
    setTabKeyNavigation(false);
    // One line per row, whatever the column's width.
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(&modelo_, &QAbstractItemModel::modelAboutToBeReset, this, &GradeDados::guardaLarguras);
    connect(&modelo_, &QAbstractItemModel::modelReset, this, &GradeDados::dimensionaColunas);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &GradeDados::linhaDaGradeMudou);
    connect(&modelo_, &ModeloDataSet::linhaAtualMudou, this, &GradeDados::linhaDoDataSetMudou);
}

void GradeDados::setTitulos(QHeaderView* titulos)
{
    setHorizontalHeader(titulos);
    // New titles start their sections over on each reload: the columns are
    // sized after them, as they were after the plain titles.
    disconnect(&modelo_, &QAbstractItemModel::modelAboutToBeReset, this, &GradeDados::guardaLarguras);
    disconnect(&modelo_, &QAbstractItemModel::modelReset, this, &GradeDados::dimensionaColunas);
    connect(&modelo_, &QAbstractItemModel::modelAboutToBeReset, this, &GradeDados::guardaLarguras);
    connect(&modelo_, &QAbstractItemModel::modelReset, this, &GradeDados::dimensionaColunas);
    dimensionaColunas();
}

void GradeDados::setCamposEditaveis(const QStringList& nomes)
{
    modelo_.setCamposEditaveis(nomes);
    setEditTriggers(nomes.isEmpty() ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed);
}

int GradeDados::linhasVisiveis() const
{
    const int altura = verticalHeader()->defaultSectionSize();
    return altura > 0 ? std::max(1, (viewport()->height() + altura - 1) / altura) : 1;
}

void GradeDados::ajustaPaginas(int linhas)
{
    const int n = (linhas > 0 ? linhas : linhasVisiveis()) + 1;
    modelo_.setTamanhoPagina(n);
    if (DataSet* ds = dataSource())
        ds->SetPaginaInicial(n);
}

static int larguraDoCampo(const Field& f, const QFontMetrics& fm)
{
    int caracteres = 12;
    switch (f.DataType()) {
    case TipoCampo::String:
        caracteres = std::clamp(f.Size(), 2, 40);
        break;
    case TipoCampo::Smallint:
        caracteres = 6;
        break;
    // Dates and times by their widest text: digits are wider than the
    // font's average character, which would cut them.
    case TipoCampo::Date:
        return fm.horizontalAdvance(QStringLiteral("00/00/0000")) + 16;
    case TipoCampo::Time:
        return fm.horizontalAdvance(QStringLiteral("00:00:00")) + 16;
    case TipoCampo::DateTime:
        return fm.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16;
    case TipoCampo::Boolean:
        caracteres = 5;
        break;
    case TipoCampo::Memo:
        caracteres = 30;
        break;
    default:
        break;
    }
    return fm.averageCharWidth() * caracteres + 12;
}

void GradeDados::guardaLarguras()
{
    // A closed dataset leaves the grid without columns, and the titles then
    // forget their sizes: each field's width is kept here, before a reload.
    // By the names last shown: the fields themselves may be gone by now.
    QHeaderView* h = horizontalHeader();
    for (int c = 0; c < colunas_.size() && c < h->count(); ++c)
        if (!colunas_[c].isEmpty() && !h->isSectionHidden(c))
            larguras_.insert(colunas_[c], h->sectionSize(c));
}

void GradeDados::dimensionaColunas()
{
    // Each field is sized once, from its type and title; a reopening (the
    // same dataset closed and opened again, new titles) keeps what the
    // user or a saved layout made of it.
    const QFontMetrics fm = fontMetrics();
    QHeaderView* h = horizontalHeader();
    colunas_.clear();
    for (int c = 0; c < modelo_.columnCount(); ++c) {
        const Field* f = modelo_.campo(c);
        colunas_ << (f ? f->FieldName().toUpper() : QString());
        if (!f || c >= h->count())
            continue;
        auto it = larguras_.constFind(colunas_.back());
        if (it == larguras_.cend()) {
            const QString titulo = modelo_.headerData(c, Qt::Horizontal).toString();
            it = larguras_.insert(colunas_.back(), std::max(larguraDoCampo(*f, fm), fm.horizontalAdvance(titulo) + 16));
        }
        if (h->sectionSize(c) != *it)
            h->resizeSection(c, *it);
    }
}

void GradeDados::keyPressEvent(QKeyEvent* e)
{
    // The keypad's Enter is Enter: without a modifier but the keypad's.
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && enterEscolhe_) {
        e->ignore();
        return;
    }
    // A grid started again at a sought row goes back a row at a time.
    if (e->key() == Qt::Key_Up && e->modifiers() == Qt::NoModifier && modelo_.recomecaNoAtual() && currentIndex().row() == 0) {
        if (DataSet* ds = dataSource(); ds && ds->Active() && !ds->Bof())
            executaComAviso([ds] { ds->Prior(); });
        e->accept();
        return;
    }
    // A grid shown from a row down the list (a reload landed there): going
    // up from its first row reads the rows before it, and the view moves on
    // into them.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_PageUp) && e->modifiers() == Qt::NoModifier
        && !modelo_.recomecaNoAtual() && !modelo_.noInicio() && currentIndex().row() == 0)
        executaComAviso([this] { modelo_.leAntesDaPrimeira(); });
    if (enter && modelo_.columnCount() > 0) {
        const QModelIndex atual = currentIndex();
        if (atual.isValid()) {
            const int proxima = (atual.column() + 1) % modelo_.columnCount();
            setCurrentIndex(modelo_.index(atual.row(), proxima));
        }
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void GradeDados::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    // With no rows there is no current cell to draw the focus on: the grid
    // marks the first row's place instead, so the keyboard is not lost.
    if (!hasFocus() || modelo_.rowCount() > 0)
        return;
    QPainter p(viewport());
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    const int altura = std::min(verticalHeader()->defaultSectionSize(), viewport()->height());
    p.drawRect(QRect(0, 0, viewport()->width(), altura).adjusted(1, 1, -1, -1));
}

void GradeDados::focusInEvent(QFocusEvent* e)
{
    QTableView::focusInEvent(e);
    if (modelo_.rowCount() == 0)
        viewport()->update();
}

void GradeDados::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    if (modelo_.rowCount() == 0)
        viewport()->update();
}

void GradeDados::resizeEvent(QResizeEvent* e)
{
    // The row in sight before the change is kept in sight after it; one
    // the clerk scrolled away from is left where it is.
    const QModelIndex atual = currentIndex();
    const int altura = viewport()->height();
    bool aVista = false;
    if (atual.isValid() && altura != alturaVista_) {
        const int y = rowViewportPosition(atual.row());
        aVista = alturaVista_ <= 0 || (y >= 0 && y < alturaVista_);
    }
    QTableView::resizeEvent(e);
    alturaVista_ = altura;
    if (aVista) {
        // Only up or down: the columns stay as the clerk scrolled them.
        const int horizontal = horizontalScrollBar()->value();
        scrollTo(atual);
        horizontalScrollBar()->setValue(horizontal);
    }
}

void GradeDados::linhaDaGradeMudou(const QModelIndex& atual, const QModelIndex&)
{
    if (sincronizando_ || !atual.isValid())
        return;
    const int linha = atual.row();
    // A refused move (the pending edit could not be posted) leaves the grid
    // on the row the dataset is still on.
    if (!executaComAviso([&] { modelo_.vaiParaLinha(linha); }))
        linhaDoDataSetMudou(modelo_.linhaAtual());
}

void GradeDados::linhaDoDataSetMudou(int linha)
{
    const QModelIndex atual = currentIndex();
    if (linha >= 0 && atual.isValid() && atual.row() == linha)
        return;
    sincronizando_ = true;
    if (linha < 0) {
        selectionModel()->clear();
    } else {
        const int coluna = atual.isValid() ? atual.column() : 0;
        const QModelIndex novo = modelo_.index(linha, coluna);
        // A grid of whole rows marks the whole row the dataset went to, as
        // the user's own moves do: a single cell is easily missed.
        QItemSelectionModel::SelectionFlags marca = QItemSelectionModel::ClearAndSelect;
        if (selectionBehavior() == QAbstractItemView::SelectRows)
            marca |= QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(novo, marca);
        scrollTo(novo);
    }
    sincronizando_ = false;
}

} // namespace krav
