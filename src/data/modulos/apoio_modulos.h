#pragma once
// What the data modules share when they declare their tables and wire their
// cursors: compact table declarations, the design-time order of a cursor,
// and queries whose parameters follow the current row of another dataset.

#include "data/catalogo.h"
#include "data/dataset.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace krav {

/// A table from a compact field list ("Nome:S40;Valor:F", see
/// camposCompactos), a ';' list of key fields and its secondary indexes.
DefTabela tabelaCompacta(const QString& nome, const QString& campos, const QString& chave,
                         std::vector<DefIndice> indices = {});

/// A secondary index from a ';' list of fields.
DefIndice indiceCompacto(const QString& nome, const QString& campos, bool semCaixa = false);

/// Declares (or redeclares) a table from a compact field list.
void defineCompacta(const QString& nome, const char* campos, const QString& chave, std::vector<DefIndice> indices = {});

/// Declares a table whose full layout belongs to another module: the fields
/// given here are the ones this module's cursors rely on, and they stand
/// only until the owner declares the table (declared first, the owner's
/// layout is kept).
void defineSeAusente(const DefTabela& t);
/// The same from a compact field list, which is only parsed when the table
/// is not declared yet: modules built again and again (a window's at each
/// opening) pay a look-up, not a layout.
void defineCompactaSeAusente(const QString& nome, const QString& campos, const QString& chave,
                             std::vector<DefIndice> indices = {});

/// The order a cursor has when the program starts (a ';' list of fields, or
/// an index name), so a module may name tables that another module declares
/// later; what a screen sets afterwards wins. The list of fields is matched
/// to the layout when the cursor first needs it (Table::ordemAoAbrir); the
/// index name is applied at once when the table is declared, else at the
/// cursor's first open.
void ordemInicial(Table& t, const QString& campos);
void indiceInicial(Table& t, const QString& indice);

/// Runs `antes` before every open of the dataset, ahead of the BeforeOpen
/// handler it already has.
void antesDeAbrir(DataSet& d, std::function<void()> antes);

/// The tables a query reads are created, as a table cursor creates its own,
/// when the query opens (those the catalogue knows).
void garanteTabelasAoAbrir(Query& q, const QStringList& tabelas);

/// A query whose parameters take the values of the same-named fields of the
/// current row of `mestre`: set before every open, and the query is run
/// again (when open) each time the master moves to another row.
class ParametrosDoMestre : public ObservadorDataSet {
public:
    ParametrosDoMestre(Query& consulta, DataSet& mestre);
    ~ParametrosDoMestre() override;
    ParametrosDoMestre(const ParametrosDoMestre&) = delete;
    ParametrosDoMestre& operator=(const ParametrosDoMestre&) = delete;

    void avisoDataSet(DataSet& ds, AvisoDataSet a) override;

private:
    void copiaParametros();
    Query& consulta_;
    DataSet& mestre_;
};

/// The one instance of a data module for the whole run, created on first
/// use and freed by liberaModulo (before the databases close).
template <class T>
std::unique_ptr<T>& instanciaModulo()
{
    static std::unique_ptr<T> m;
    return m;
}

template <class T>
T& modulo()
{
    auto& m = instanciaModulo<T>();
    if (!m)
        m = std::make_unique<T>();
    return *m;
}

template <class T>
void liberaModulo()
{
    instanciaModulo<T>().reset();
}

} // namespace krav
