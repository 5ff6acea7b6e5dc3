#pragma once
// Small routines every part of the program calls: CNPJ and CPF check
// digits, month names, date parts, text clean-up and the closed-period test
// of postings. None keeps state.

#include <QDate>
#include <QString>
#include <QStringList>

namespace krav {

/// The text is exactly a CNPJ's 14 digits with correct check digits. A
/// non-digit or missing character among the first 12 answers false without
/// a message; a wrong digit or anything after the 14 digits answers false
/// with "C.G.C. Invalido" when `mostraMensagem` is set. Repeated digits are
/// not refused.
bool ValidaCnpj(const QString& texto, bool mostraMensagem);
/// The same for a CPF's 11 digits ("CPF Invalido").
bool ValidaCpf(const QString& texto, bool mostraMensagem);

/// Sorts elements 0..ultimo in place by plain code-unit comparison (capitals
/// before small letters, no locale); a negative `ultimo` sorts nothing and
/// one beyond the list stops at its end.
void OrdenaVetorTexto(QStringList& vetor, int ultimo);

QString RemoveCaractere(const QString& texto, QChar caractere);
/// The first `tamanho` characters of the month's name, upper case without
/// accents, padded with blanks to 9 ("MARCO    "); empty for another month.
QString NomeMes(int mes, int tamanho);
int DiaData(const QDate& data);
int MesData(const QDate& data);
int AnoData(const QDate& data);
/// `texto` repeated `vezes` times; empty for zero or less.
QString ReplicaTexto(const QString& texto, int vezes);
/// 1-based position of the first `parte` in `texto`; 0 when absent or empty.
int PosicaoTexto(const QString& texto, const QString& parte);
/// Only "0".."9" of the text, in order.
QString SomenteDigitos(const QString& texto);

/// A posting dated `data` for `modulo` ("ESTOQUE", "FATURAMENTO",
/// "FINANCEIRO") is not before the branch's processing date nor before the
/// module's own closing date (`dataModulo`, the Data of its configuration
/// row; ignored for another module name). Each failed test shows its message
/// and both always run; a null limit date does not limit. Changes nothing.
bool ValidaDataProcessamento(const QString& modulo, const QDate& data, const QDate& dataProcesFilial,
                             const QDate& dataModulo);

} // namespace krav
