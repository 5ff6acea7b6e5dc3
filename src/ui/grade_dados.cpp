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
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &GradeDados::linhaDaGradeMudou);
    connect(&modelo_, &ModeloDataSet::linhaAtualMudou, this, &GradeDados::linhaDoDataSetMudou);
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

void GradeDados::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier && enterEscolhe_) {
        e->ignore();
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
