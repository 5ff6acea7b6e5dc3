#pragma once
// What every data-aware control does with its field, kept apart from the
// widgets so it can be driven without a window: the text a control shows,
// the write of what the user typed, and the report of a refused operation.

#include "data/dataset.h"

#include <QString>
#include <functional>

namespace krav {

/// Text a control shows for the field: the editable text while the dataset
/// is in edit or insert state, the display text otherwise; empty when the
/// dataset is closed.
QString textoDoCampo(const Field& f);

/// Writes what the user typed into the field, putting the dataset into
/// edit state first when it is browsing: a row held elsewhere is asked
/// about through TravaRegistro, and giving up aborts silently.
void escreveTexto(Field& f, const QString& texto);

/// Runs an operation a control started on the user's behalf. A failure is
/// shown through the dialogs service (never swallowed) and false returned;
/// Abort() stops it silently.
bool executaComAviso(const std::function<void()>& operacao);

/// Makes a control follow a dataset for its lifetime: registers the
/// watcher on bind and unregisters on rebind and on destruction; a dataset
/// destroyed first is simply forgotten.
class VinculoDataSet : private ObservadorDataSet {
public:
    explicit VinculoDataSet(ObservadorDataSet* dono) : dono_(dono) {}
    ~VinculoDataSet() override { liga(nullptr); }
    VinculoDataSet(const VinculoDataSet&) = delete;
    VinculoDataSet& operator=(const VinculoDataSet&) = delete;

    void liga(DataSet* ds)
    {
        if (ds == ds_)
            return;
        if (ds_)
            ds_->removeObservador(this);
        ds_ = ds;
        if (ds_)
            ds_->adicionaObservador(this);
    }
    DataSet* dataSet() const { return ds_; }

private:
    void avisoDataSet(DataSet& ds, AvisoDataSet a) override { dono_->avisoDataSet(ds, a); }
    void dataSetDestruido(DataSet& ds) override
    {
        if (&ds == ds_)
            ds_ = nullptr;
    }

    ObservadorDataSet* dono_;
    DataSet* ds_ = nullptr;
};

} // namespace krav
