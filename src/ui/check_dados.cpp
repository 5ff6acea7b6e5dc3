/*
 * Keeps a tick box equal to a Boolean field: binding, dataset notices and finished clicks all go
 * through mostraCampo, which reads the field afresh.
 */
#include "ui/check_dados.h"

#include "services/registro.h"

namespace krav {

CheckDados::CheckDados(const QString& texto, QWidget* parent) : QCheckBox(texto, parent)
{
    connect(this, &QCheckBox::toggled, this, &CheckDados::marcado);
    mostraCampo();
}

CheckDados::~CheckDados() = default;

void CheckDados::setDataSource(DataSet* ds)
{
    vinculo_.liga(ds);
    mostraCampo();
}

void CheckDados::setDataField(const QString& nome)
{
    nomeCampo_ = nome;
    mostraCampo();
}

Field* CheckDados::field() const
{
    DataSet* ds = dataSource();
    if (!ds || !ds->Active() || nomeCampo_.isEmpty())
        return nullptr;
    return ds->FindField(nomeCampo_);
}

void CheckDados::mostraCampo()
{
    // setChecked emits toggled, which calls marcado; the flag keeps that from being taken for a
    // click and written back.
    mostrando_ = true;
    Field* f = field();
    setChecked(f && f->AsBoolean());
    mostrando_ = false;
}

void CheckDados::marcado(bool valor)
{
    Field* f = field();
    if (mostrando_ || !f)
        return;
    executaComAviso([&] {
        DataSet& ds = f->dataSet();
        // Only a browsing row has to be taken first; when that is refused, Abort skips the write
        // and the mostraCampo below restores the tick.
        if (ds.State() == dsBrowse && !TravaRegistro(ds))
            Abort();
        f->SetAsBoolean(valor);
    });
    mostraCampo();
}

void CheckDados::avisoDataSet(DataSet&, AvisoDataSet) { mostraCampo(); }

} // namespace krav
