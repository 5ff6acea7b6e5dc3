#pragma once
// Work tables of one station. Each is a TEMP table of the station's own
// connection: created empty, seen by no other station, gone when the
// connection ends. Two stations may use the same work-table name at once.

#include "data/dataset.h"

#include <QString>

namespace krav {

/// The station's work folder ("TmpDb" under the station folder), created
/// when missing and remembered in the working context's `DiretorioTmpDb`.
/// The tables themselves live in the connection; the folder is kept for the
/// files the callers put beside them.
QString PreparaDiretorioTmpDb();

/// Creates the work table `nome` afresh with the catalogue's layout of that
/// name and points `tabela` at it (closed). A table of that name made
/// earlier by this connection is dropped with its rows.
void CriaTabelaTemporaria(const QString& nome, Table& tabela);
/// The same with a layout given by the caller, which is declared in the
/// catalogue under its name first.
void CriaTabelaTemporaria(const DefTabela& definicao, Table& tabela);

} // namespace krav
