#pragma once
// Small routines shared by the screens: ini values, text splitting, date
// texts, digits of a text, the guard of stock-history deletion and the IBGE
// code of a municipality.

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace krav {

class Banco;

/// The value of `chave` in `[secao]` of an ini file, empty when the file,
/// the section or the key is missing. The file name and the section and key
/// names are compared without regard to case, as the older stations wrote
/// them; blanks around the value and a pair of quotes around it go.
QString LeStringIni(const QString& arquivo, const QString& secao, const QString& chave);

/// The pieces of `texto` between the separators, empty ones included; an
/// empty last piece only when `mantemUltimoVazio`. An empty separator cuts
/// nothing.
QStringList SeparaTexto(const QString& texto, const QString& separador, bool mantemUltimoVazio);

/// A date text as it goes inside query texts: every "/" becomes ".".
QString FormataDataSql(const QString& data);

/// Portuguese month name of a "dd/mm/yyyy" text ("Março"); empty when the
/// characters 4 and 5 are not a month.
QString NomeMesData(const QString& data);

/// Days from `inicial` to `atual` as text, or the program's message when
/// `atual` comes before `inicial`.
QString DiasEntreDatas(const QDate& atual, const QDate& inicial);

/// True when no invoice of the company uses the stock history; otherwise
/// tells the user how many do and answers false.
bool PodeExcluirHistoricoEstoque(int historico);

/// Only the digits "0" to "9" of the text (two names, one routine).
QString FiltraDigitos(const QString& texto);
QString ExtraiNumeros(const QString& texto);

/// IBGE code of the municipality named `cidade` in the state `uf`; empty
/// when the state or the municipality is not known.
QString CodigoMunicipioIbge(const QString& cidade, const QString& uf);

} // namespace krav
