#pragma once
// Parameter store: per-branch named switches and texts in the company's
// `ParametrosEmpresa` table, read by name (letter case included) through a
// cache so that reads inside screen creation and item loops cost a search
// in memory. A parameter without a row reads as false or empty text.
//
// The cache holds one set of rows per database and branch, filled at that
// branch's first read; a write through GravaParametro drops the database's
// sets, so the next read sees the value just written. LiberaCacheParametros
// drops everything (the company choice calls it).
//
// `banco` is the company's database (the "Tirvel" alias: bancoEmpresa());
// `filial` is the branch number as text (FilialAtual), or "-ZERO-" for the
// rows of every branch.

#include <QString>
#include <QStringList>
#include <vector>

namespace krav {

class Banco;

/// Fills the cache of this database and branch unless it is filled. An
/// error shows "Erro na abertura da sessão de parametros : <message>"; the
/// cache stays empty and is tried again at the next read.
void CarregaParametros(Banco& banco, const QString& filial);

/// `ValorBoolean` of the first row named `nome`; false when there is none.
bool LeParametroBooleano(Banco& banco, const QString& filial, const QString& nome);

/// `ValorStr` of the first row named `nome` into `valor`; empty when there
/// is none. On an error `valor` is left as it was.
void LeParametroTexto(Banco& banco, const QString& filial, const QString& nome, QString& valor);
QString LeParametroTexto(Banco& banco, const QString& filial, const QString& nome);

/// What one parameter holds: its switch and its text.
struct ValorParametroLido {
    bool booleano = false;
    QString texto;
};

/// Several parameters of one branch with one look-up of its rows, in the
/// order of `nomes`; a name without a row reads as false and empty text.
/// An error shows as in the single reads and leaves every value empty.
std::vector<ValorParametroLido> LeParametros(Banco& banco, const QString& filial, const QStringList& nomes);

/// Writes the branch's row named `nome` (creating the table when missing):
/// updates it when it exists, else inserts it with code `codigo`. Name and
/// description both take `nome`. An error shows "Erro na atualização da
/// tabela de parametros <message>" and the statement.
void GravaParametro(Banco& banco, const QString& filial, const QString& nome, int codigo, bool valorBooleano,
                    qint64 valorNumerico, const QString& valorTexto);

/// Empties every cache; the next read reloads from the table.
void LiberaCacheParametros();

} // namespace krav
