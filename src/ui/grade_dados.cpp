#include "ui/grade_dados.h"

#include <QHeaderView>
#include <QKeyEvent>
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
    connect(&modelo_, &QAbstractItemModel::modelReset, this, &GradeDados::dimensionaColunas);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &GradeDados::linhaDaGradeMudou);
    connect(&modelo_, &ModeloDataSet::linhaAtualMudou, this, &GradeDados::linhaDoDataSetMudou);
}

void GradeDados::setTitulos(QHeaderView* titulos)
{
    setHorizontalHeader(titulos);
    // New titles start their sections over on each reload: the columns are
    // sized after them, as they were after the plain titles.
    disconnect(&modelo_, &QAbstractItemModel::modelReset, this, &GradeDados::dimensionaColunas);
    connect(&modelo_, &QAbstractItemModel::modelReset, this, &GradeDados::dimensionaColunas);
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

void GradeDados::dimensionaColunas()
{
    // Each set of columns is sized once, from its fields and titles; a
    // reopening keeps what the user (or a saved layout) made of it.
    QStringList nomes;
    for (int c = 0; c < modelo_.columnCount(); ++c)
        nomes << (modelo_.campo(c) ? modelo_.campo(c)->FieldName() : QString());
    if (nomes.isEmpty() || nomes == dimensionadas_)
        return;
    dimensionadas_ = nomes;
    const QFontMetrics fm = fontMetrics();
    for (int c = 0; c < modelo_.columnCount(); ++c) {
        const Field* f = modelo_.campo(c);
        if (!f)
            continue;
        const QString titulo = modelo_.headerData(c, Qt::Horizontal).toString();
        horizontalHeader()->resizeSection(c, std::max(larguraDoCampo(*f, fm), fm.horizontalAdvance(titulo) + 16));
    }
}

void GradeDados::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier && enterEscolhe_) {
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
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier
        && modelo_.columnCount() > 0) {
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
        selectionModel()->setCurrentIndex(novo, QItemSelectionModel::ClearAndSelect);
        scrollTo(novo);
    }
    sincronizando_ = false;
}

} // namespace krav
