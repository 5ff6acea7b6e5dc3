/*
 * Turns the colour rule into painted rows and keeps the grid's column layout and row marking.
 * While a cell is painted, the delegate asks the grid for its row's class; the grid reads balance
 * and due date from the loaded record and hands them, with today, to the rule. Nothing is cached,
 * so a changed balance shows at the next repaint.
 */
#include "receivables/grade_duplicatas.h"

#include "print/layouts.h"

#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <algorithm>

namespace krav {

CorDuplicata corDuplicata(Moeda saldo, const QDate& vencimento, const QDate& hoje)
{
    // Zero is tested first, so a paid receivable never looks overdue, whatever its due date. A
    // negative balance passes both tests and stays default.
    if (saldo == Moeda())
        return CorDuplicata::Paga;
    // An invalid QDate sorts before every valid one, so without this check a row lacking a due
    // date would turn red.
    if (saldo > Moeda() && vencimento.isValid()) {
        if (vencimento == hoje)
            return CorDuplicata::VenceHoje;
        if (vencimento < hoje)
            return CorDuplicata::Vencida;
    }
    return CorDuplicata::Padrao;
}

namespace {

class DelegadoCor : public QStyledItemDelegate {
public:
    explicit DelegadoCor(GradeDuplicatas* g) : QStyledItemDelegate(g), g_(g) {}

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override
    {
        // The base call fills the palette and font from the model, so the colour must be set after
        // it or it would be overwritten.
        QStyledItemDelegate::initStyleOption(o, i);
        switch (g_->cor(i.row())) {
        case CorDuplicata::Paga:
            o->palette.setColor(QPalette::Text, Qt::blue);
            break;
        case CorDuplicata::VenceHoje:
            o->palette.setColor(QPalette::Text, Qt::darkGreen);
            o->font.setBold(true);
            break;
        case CorDuplicata::Vencida:
            o->palette.setColor(QPalette::Text, Qt::red);
            break;
        case CorDuplicata::Padrao:
            break;
        }
    }

private:
    GradeDuplicatas* g_;
};

} // namespace

GradeDuplicatas::GradeDuplicatas(QWidget* parent) : GradeDados(parent) { setItemDelegate(new DelegadoCor(this)); }

CorDuplicata GradeDuplicatas::cor(int linha) const
{
    auto& m = const_cast<GradeDuplicatas*>(this)->modelo();
    DataSet* ds = m.dataSet();
    // Without a dataset or outside the loaded rows there is no record to read.
    if (!ds || linha < 0 || linha >= m.rowCount())
        return CorDuplicata::Padrao;
    const DataSet::Registro& r = m.registro(linha);
    return corDuplicata(Moeda::deDouble(ds->valorEm(r, campoSaldo).toDouble()), ds->valorEm(r, campoVencimento).toDate(), hoje());
}

void GradeDuplicatas::guardaColunas()
{
    RestauraColunasGrid(*this);
    salvar_ = true;
}

void GradeDuplicatas::salvaColunas() { SalvaColunasGrid(salvar_, *this); }

void GradeDuplicatas::restauraPadrao() { RestauraPadraoColunasGrid(*this, salvar_, true); }

void GradeDuplicatas::setMarcacaoMultipla(bool sim)
{
    // Whole-row selection matters to linhasMarcadas(), since selectedRows() returns only rows
    // selected in every column.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(sim ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QList<int> GradeDuplicatas::linhasMarcadas() const
{
    QList<int> r;
    if (!selectionModel())
        return r;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        r << i.row();
    // Qt returns the selection in no promised order.
    std::sort(r.begin(), r.end());
    return r;
}

void GradeDuplicatas::marcaTodas()
{
    // The whole list, not only the rows read so far.
    while (modelo().canFetchMore(QModelIndex()))
        modelo().fetchMore(QModelIndex());
    selectAll();
}

void GradeDuplicatas::desmarcaTodas() { clearSelection(); }

} // namespace krav
