#include "ui/edit_dados.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace krav {

EditDados::EditDados(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, [this] { gravaTexto(); });
    // What the user types is a new attempt, reported again if refused.
    connect(this, &QLineEdit::textEdited, this, [this] { recusaAvisada_ = false; });
    mostraCampo();
}

EditDados::~EditDados() = default;

void EditDados::setDataSource(DataSet* ds)
{
    vinculo_.liga(ds);
    mostraCampo();
}

void EditDados::setDataField(const QString& nome)
{
    nomeCampo_ = nome;
    mostraCampo();
}

Field* EditDados::field() const
{
    DataSet* ds = dataSource();
    if (!ds || !ds->Active() || nomeCampo_.isEmpty())
        return nullptr;
    return ds->FindField(nomeCampo_);
}

void EditDados::mostraCampo()
{
    recusaAvisada_ = false;
    Field* f = field();
    setReadOnly(!f || somenteLeitura_);
    const int tamanho = f && f->DataType() == TipoCampo::String && f->Size() > 0 ? f->Size() : 32767;
    setMaxLength(tamanhoMaximo_ > 0 ? std::min(tamanho, tamanhoMaximo_) : tamanho);
    setText(f ? textoDoCampo(*f) : QString());
}

void EditDados::setTamanhoMaximo(int n)
{
    tamanhoMaximo_ = n;
    mostraCampo();
}

bool EditDados::gravaTexto()
{
    Field* f = field();
    if (gravando_ || !f || !isModified())
        return true;
    // Already said for this attempt (the focus change asks again).
    if (recusado())
        return false;
    gravando_ = true;
    // Taken before writing: going into edit state shows the field again.
    const QString digitado = text();
    const bool ok = executaComAviso([&] { escreveTexto(*f, digitado); });
    gravando_ = false;
    const DataSetState estado = f->dataSet().State();
    if (ok || (estado != dsEdit && estado != dsInsert)) {
        // Written, or the row could not be taken for editing: show the field.
        mostraCampo();
    } else {
        // A value the field refused stays for the user to mend.
        setText(digitado);
        setModified(true);
        selectAll();
        recusado_ = digitado;
        recusaAvisada_ = true;
    }
    return ok;
}

bool EditDados::confirmaTexto()
{
    recusaAvisada_ = false;
    return gravaTexto();
}

bool EditDados::focusNextPrevChild(bool next)
{
    // Tab writes before the focus moves.
    if (!confirmaTexto())
        return true;
    return QLineEdit::focusNextPrevChild(next);
}

void EditDados::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        recusaAvisada_ = false;
    QLineEdit::keyPressEvent(e);
}

void EditDados::focusOutEvent(QFocusEvent* e)
{
    const Qt::FocusReason r = e->reason();
    const bool janela = r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
    // Leaving the control (not its window) is a new attempt.
    if (!janela)
        recusaAvisada_ = false;
    QLineEdit::focusOutEvent(e);
    if (janela)
        return;
    // Left some other way (a click, a key of the screen): the write is
    // asked for here too, and a refused text takes the focus back once
    // the focus change is over.
    if (gravaTexto() || !recusado())
        return;
    QTimer::singleShot(0, this, [this] {
        if (recusado() && isVisible() && isEnabled() && window()->isActiveWindow() && QApplication::focusWidget() != this)
            setFocus(Qt::OtherFocusReason);
    });
}

void EditDados::setSomenteLeitura(bool sim)
{
    somenteLeitura_ = sim;
    setReadOnly(!field() || sim);
}

void EditDados::avisoDataSet(DataSet&, AvisoDataSet a)
{
    // While writing, the text shown is settled once the write is over. A
    // change to some other field of the row (a handler filling it) must not
    // wipe what the user is still typing here.
    if (gravando_ || (a == AvisoDataSet::CampoMudou && isModified()))
        return;
    mostraCampo();
}

} // namespace krav
