#pragma once
// Audit log: one row per significant user action (opening a screen,
// inserting, editing, deleting, printing, authenticating) in the monthly
// table "LogSys_MM_YYYY" of the company's database, and the word list
// `LogSys_Tipos` of the window names, action words and table names seen,
// for the viewers' filters. Tables are created on first use. A failure to
// log is shown and never stops the user's operation.

#include <QDateTime>
#include <QString>

namespace krav {

/// Word of an action letter ("I" -> "Inserir"); empty for an unknown one.
QString PalavraAcaoLog(const QString& acao);

/// Monthly table of a date: "LogSys_03_2012".
QString TabelaLogSistema(const QDate& data);

/// Appends the action to the month's table of `quando` (default: now) in
/// the company's database. An empty user is written as "Nenhum"; texts
/// longer than their fields are cut.
void GravaLogSistema(int filial, const QString& janela, const QString& acao, const QString& usuario,
                     const QString& tabela, const QString& log, const QDateTime& quando = QDateTime());

} // namespace krav
