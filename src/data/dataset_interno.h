#pragma once
// What the cursors' files share and nobody else uses: page sizes, how
// values the engine gave back are read, reads of rows for Table.

#include "data/dataset.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVarLengthArray>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace krav {

class PaginaBruta;

namespace cursores {

constexpr int kPaginaInicial = 16;
/// First page of a read bounded by a range or a master row (a document's
/// items): most such sets come whole in one read.
constexpr int kPaginaLimitada = 64;
/// The same for a detail following its master on PostgreSQL, whose every
/// page is also a round trip: a document's items are walked whole (opened,
/// valued, saved, printed) far more often than shown in part, and a grid
/// that shows part sizes its own pages.
constexpr int kPaginaDetalhePg = 128;
constexpr int kPaginaMaxima = 1024;
/// A walk's pages on PostgreSQL grow further: each page is a round trip and
/// a scan started again on the server. On SQLite a larger page no longer
/// stays in the processor's cache between its copy and its reads.
constexpr int kPaginaMaximaPg = 4096;
constexpr size_t kMaxLinhas = 8192;

/// A number the engine gave back as text (decimal point, never typed).
bool leNumeroDoMotor(const QString& texto, double& r);
/// A date as the engine gave it back (ISO text on SQLite), else typed text.
QDate leData(const QVariant& v);
/// Whether a value holds an integer of any width (not a boolean).
inline bool valorInteiro(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}
/// The value a QVariant holds in its own space when it is certainly a T
/// there, read or written without a call into Qt (a grid's rows, at every
/// keystroke); null when that is not certain, and the caller goes the usual
/// way: never a test that a value is not a T.
template<typename T>
const T* proprioDoTipo(const QVariant& v)
{
    // a null of the type (an engine's null) holds no value to use
    const QVariant::Private& d = v.data_ptr();
    if (d.is_shared || d.is_null || d.typeInterface() != QMetaType::fromType<T>().iface())
        return nullptr;
    return static_cast<const T*>(d.storage());
}
template<typename T>
T* proprioDoTipo(QVariant& v)
{
    // in its own space, so no other QVariant shares what is written
    return const_cast<T*>(proprioDoTipo<T>(std::as_const(v)));
}
/// "A;B;C" as a list of field names.
QStringList listaCampos(const QString& s);
/// listaCampos kept per text, for lists read on every row (look-up keys).
QStringList listaCamposGuardada(const QString& s);
[[noreturn]] void erroEstado(const DataSet& ds);

/// A read on the engine's own interface, its rows kept as the engine gave
/// them; null while the Qt driver still streams on a PostgreSQL connection.
std::shared_ptr<PaginaBruta> lePagina(Banco& b, const QString& sql, const QVariantList& valores, int colunas, int previstas);
/// The same through Qt, for the statement that meets a streaming read.
void leQt(Banco& b, const QString& sql, const QVariantList& valores, const std::function<void(QSqlQuery&)>& linha);

/// A look-up key value's text, appended as QVariant::toString writes it
/// (the key of a look-up field's cache).
void acrescentaChave(QVarLengthArray<char16_t, 64>& ck, const QVariant& v);
/// An integer key's digits, as acrescentaChave writes an integer.
void acrescentaInteiro(QVarLengthArray<char16_t, 64>& ck, qint64 n);

} // namespace cursores

/// A table layout's field names, looked up as FindField does: built once
/// per layout and shared by every cursor opened on it.
struct IndiceNomes {
    QHash<QString, int> porNome;      // lower-cased
    QHash<QString, int> porNomeExato; // as declared
    /// The same with a cursor's calculated and look-up fields after the
    /// layout's, per list of their names: the cursors of one layout a
    /// module makes at every creation add the same few, and each would
    /// otherwise copy the layout's whole index to add them.
    struct ComExtras {
        QStringList nomes;
        QHash<QString, int> porNome, porNomeExato;
    };
    mutable std::mutex mExtras;
    mutable std::vector<ComExtras> comExtras;
};

/// The data layer's own access to a dataset's field list.
class Mestre {
public:
    /// Declares the layout's data fields on `ds` (whose data fields are
    /// cleared first), taking the layout's name index instead of folding
    /// every name again; calculated and look-up fields keep their names.
    static void declaraCampos(DataSet& ds, const DefTabela& d, const IndiceNomes& ix);
    /// The values of the data fields `campos` in the rows `ds` holds from
    /// the current one on, at most `n` rows (a master's walk ahead).
    static std::vector<QVariantList> valoresAdiante(DataSet& ds, const QStringList& campos, int n);
};

/// While DataSet::mestreMudou reloads a detail because its master moved
/// (not a Refresh): that detail, else null.
const DataSet* detalheQueSegueOMestre();
/// How many times a dataset with details has read its first page (open,
/// Refresh, First, its own master's move): what a detail keeps of the
/// master's rows stands only until the next one.
quint32 recargasDoMestre(const DataSet* mestre);

/// Drops the locks handed to a cursor that goes away (travas_adotadas.h).
void esqueceAdocao(const Table* t);

} // namespace krav
