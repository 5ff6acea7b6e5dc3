#include "ui/campo_dados.h"

#include "services/registro.h"

#include "core/dialogos.h"
#include "data/erros.h"

#include <exception>

namespace krav {

QString textoDoCampo(const Field& f)
{
    const DataSet& ds = f.dataSet();
    switch (ds.State()) {
    case dsInactive:
        return QString();
    case dsEdit:
    case dsInsert:
        return f.AsString();
    default:
        return f.DisplayText();
    }
}

void escreveTexto(Field& f, const QString& texto)
{
    DataSet& ds = f.dataSet();
    // A row held by another station is asked about, as everywhere else;
    // giving up leaves the row as it was.
    if (ds.State() == dsBrowse && !TravaRegistro(ds))
        Abort();
    f.SetAsString(texto);
}

bool executaComAviso(const std::function<void()>& operacao)
{
    try {
        operacao();
        return true;
    } catch (const Abortar&) {
        return false;
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace krav
