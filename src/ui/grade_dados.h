#pragma once
// The data-aware grid: a QTableView over a ModeloDataSet, with the view's
// current row and the dataset's current row kept together both ways, and
// Enter moving to the next column (from the last back to the first), as
// the screens' keyboard use expects; the current row stays in sight when
// the grid grows shorter or taller (a panel opened above it, the window
// resized).

#include "ui/modelo_dataset.h"

#include <QHash>
#include <QTableView>

namespace krav {

class GradeDados : public QTableView {
    Q_OBJECT
public:
    explicit GradeDados(QWidget* parent = nullptr);

    /// The dataset shown; it must outlive the grid or be unbound first.
    void setDataSource(DataSet* ds) { modelo_.setDataSet(ds); }
    DataSet* dataSource() const { return modelo_.dataSet(); }
    /// Fields shown as columns; empty shows every data field.
    void setCampos(const QStringList& nomes) { modelo_.setCampos(nomes); }
    ModeloDataSet& modelo() { return modelo_; }
    /// A list to choose from: Enter is left to the window (to take the row)
    /// instead of moving to the next column.
    void setEnterEscolhe(bool sim) { enterEscolhe_ = sim; }
    /// Columns typed into in their cell (ModeloDataSet::setCamposEditaveis):
    /// typing or F2 opens the cell, Enter or leaving it writes the row,
    /// Escape drops what was typed. Other grids stay read-only.
    void setCamposEditaveis(const QStringList& nomes);
    /// Rows the grid has room for at its present height (at least 1).
    int linhasVisiveis() const;
    /// The dataset's first page and the grid's reads sized to what the grid
    /// shows (`linhas`, or linhasVisiveis() when 0) and one more: opening
    /// the dataset then reads its rows once, for the cursor and the grid.
    void ajustaPaginas(int linhas = 0);
    /// Puts titles of the screen's own (a searched column painted yellow)
    /// in place of the plain ones, the columns still sized from their fields.
    void setTitulos(QHeaderView* titulos);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void linhaDaGradeMudou(const QModelIndex& atual, const QModelIndex& anterior);
    void linhaDoDataSetMudou(int linha);
    void guardaLarguras();
    void dimensionaColunas();

    ModeloDataSet modelo_;
    bool sincronizando_ = false;
    bool enterEscolhe_ = false;
    int alturaVista_ = 0; ///< the rows' area's height when last sized
    QHash<QString, int> larguras_; ///< each field's column width, kept across reloads
    QStringList colunas_;          ///< the fields shown, by name, as last sized
};

} // namespace krav
