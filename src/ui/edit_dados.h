#pragma once
// The data-aware edit: a QLineEdit bound to one field of a dataset. It
// shows the field's display text while the dataset browses and its
// editable text while it edits; what the user typed is written when the
// editing finishes (Enter or leaving the control), putting the dataset
// into edit state first, and a refusal (a row locked by another station,
// a text that is not a valid value) is reported through the dialogs.
// Tab writes before the focus moves: a text the field refuses keeps the
// focus in the control, and so does leaving it by other means (the focus
// comes back). One attempt is reported once, however many handlers of the
// focus change ask for the write.

#include "ui/campo_dados.h"

#include <QLineEdit>

namespace krav {

class EditDados : public QLineEdit, private ObservadorDataSet {
    Q_OBJECT
public:
    explicit EditDados(QWidget* parent = nullptr);
    ~EditDados() override;

    /// The dataset; it must outlive the control or be unbound first.
    void setDataSource(DataSet* ds);
    DataSet* dataSource() const { return vinculo_.dataSet(); }
    void setDataField(const QString& nome);
    const QString& dataField() const { return nomeCampo_; }
    /// The bound field, null when unbound, closed or not found.
    Field* field() const;

    /// Writes what the user typed, as finishing the editing does. False
    /// when it was refused (already reported); true when there was nothing
    /// to write.
    bool gravaTexto();
    /// gravaTexto for a key or button of the user's (Enter, Tab, a screen's
    /// own key, "Gravar"): a new attempt, so a refusal is said again.
    bool confirmaTexto();
    /// Shows the field's value again, dropping what was typed.
    void mostraCampo();
    /// Read-only by the screen's choice, kept when the field is shown again
    /// (QLineEdit::setReadOnly alone is undone by the next change of the
    /// dataset).
    void setSomenteLeitura(bool sim);
    /// At most this many characters whatever the field (0: the field's
    /// size), kept when the field is shown again.
    void setTamanhoMaximo(int n);

    /// The text typed was refused and is still in the control.
    bool recusado() const { return recusaAvisada_ && isModified() && text() == recusado_; }

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void avisoDataSet(DataSet& ds, AvisoDataSet a) override;

    VinculoDataSet vinculo_{this};
    QString nomeCampo_;
    /// The text last refused; reported already for the current attempt.
    QString recusado_;
    bool recusaAvisada_ = false;
    bool gravando_ = false;
    bool somenteLeitura_ = false;
    int tamanhoMaximo_ = 0;
};

} // namespace krav
