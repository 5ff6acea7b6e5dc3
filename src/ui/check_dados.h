#pragma once
// The data-aware check box: a QCheckBox bound to one Boolean field. It
// shows the field's value and writes a click at once, putting the dataset
// into edit state first (a row held by another station is asked about
// through TravaRegistro, and giving up leaves the box as the field is).

#include "ui/campo_dados.h"

#include <QCheckBox>

namespace krav {

class CheckDados : public QCheckBox, private ObservadorDataSet {
    Q_OBJECT
public:
    explicit CheckDados(const QString& texto = QString(), QWidget* parent = nullptr);
    ~CheckDados() override;

    void setDataSource(DataSet* ds);
    DataSet* dataSource() const { return vinculo_.dataSet(); }
    void setDataField(const QString& nome);
    const QString& dataField() const { return nomeCampo_; }
    Field* field() const;
    /// Shows the field's value again.
    void mostraCampo();

private:
    void avisoDataSet(DataSet& ds, AvisoDataSet a) override;
    void marcado(bool valor);

    VinculoDataSet vinculo_{this};
    QString nomeCampo_;
    bool mostrando_ = false;
};

} // namespace krav
