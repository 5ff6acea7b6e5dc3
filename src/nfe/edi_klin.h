#pragma once
// The EDI invoice files of the one buyer: a file per invoice of one client
// in a range of entry dates and numbers, with a header record "C" (the
// invoice and its type-2 twin summed), item records "I" each closing a
// group of items and followed by the group's size records "G", and one
// receivable record "V". Nothing is marked on the invoices.
//
// Every record of an invoice is built before its file is asked for: a
// value that does not fit its field leaves that invoice's file unwritten
// (the clerk is told) and the run goes on with the next invoice.

#include "nfe/arquivo_exportacao.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace krav {

class Banco;

struct OpcoesEdiKlin {
    int cliente = 0;
    QDate inicio, fim;
    int notaInicial = 0, notaFinal = 999999;
    /// The file of one invoice for its proposed name, or nothing (that
    /// invoice is not sent).
    std::function<std::optional<QString>(const QString& nomeProposto)> escolheArquivo;
};

struct ResultadoEdiKlin {
    QStringList arquivos; ///< the files written, in order
};

/// "KD" for installation 135, the number with 7 digits, ".TXT".
QString nomeArquivoEdiKlin(int numero);

/// The client's name in the current branch; nothing when it is not there.
std::optional<QString> clienteEdiKlin(Banco& b, int cliente);

ResultadoEdiKlin GeraArquivosEdiKlin(Banco& b, const OpcoesEdiKlin& o, const AndamentoExportacao& andamento = {});

} // namespace krav
