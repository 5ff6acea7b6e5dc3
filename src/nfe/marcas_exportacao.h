#pragma once
// The marks an exchange file leaves on the invoice headers it sent. They
// are set only after the file was written and closed: every header's lock
// first (one held by another station marks nothing and the clerk is told),
// then one transaction, so a station that dies on the way leaves all the
// headers marked or none.

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace krav {

class Banco;

struct ChaveNotaExportada {
    int numero = 0, tipo = 0, cliente = 0;
    QDate entrada;
    bool operator==(const ChaveNotaExportada&) const = default;
};

/// Sets `campo` = `valor` on the headers of the current branch; answers how
/// many were marked (all or none). `marco` is called with "marca" after each
/// header's change inside the transaction (tests stop a station there).
int MarcaNotasExportadas(Banco& b, const std::vector<ChaveNotaExportada>& notas, const QString& campo, const QVariant& valor,
                         const std::function<void(const char*)>& marco = {});

} // namespace krav
