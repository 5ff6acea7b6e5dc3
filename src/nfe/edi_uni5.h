#pragma once
// The Uni5 EDI invoice file: the invoices of a period of entry dates whose
// client carries a given EDI code and whose stock history is one of the
// sale or processing codes, as fixed-width records "C" (header), "I"
// (items with the client's purchase order) and "V" (receivables).
//
// Every record of the run is built before the file is asked for: a value
// that does not fit its field, a product without a conversion factor or an
// item with IPI and no IPI base refuses the run (nothing written, nothing
// marked). The headers are marked (`Emissao_AE`) only after the file was
// written and closed: their locks first, then one transaction.

#include "nfe/arquivo_exportacao.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace krav {

class Banco;

struct OpcoesEdiUni5 {
    QDate inicio, fim;
    QString codigoEdi;
    std::array<int, 3> vendas{};
    std::array<int, 3> beneficiamento{};
    /// The save dialog: the path chosen for the proposed name, or nothing.
    std::function<std::optional<QString>(const QString& nomeProposto)> escolheArquivo;
    /// Called at the named points of the marking (tests stop a station there).
    std::function<void(const char*)> marco;
};

struct ResultadoEdiUni5 {
    QString arquivo;       ///< empty when no file was written
    int notas = 0;         ///< headers written
    int marcadas = 0;      ///< headers marked
};

/// The proposed file name: the abbreviation's letters and digits, the start
/// date as ddmm, ".TXT".
QString nomeArquivoEdiUni5(const QString& sigla, const QDate& inicio);

ResultadoEdiUni5 GeraArquivoEdiUni5(Banco& b, const OpcoesEdiUni5& o, const AndamentoExportacao& andamento = {});

} // namespace krav
