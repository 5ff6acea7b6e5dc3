#pragma once
// The EDI invoice file of the footwear buyers: the invoices one client got
// from the current branch in a range of entry dates and numbers, summed per
// invoice number (the type-1 header and its type-2 twin), written in layout
// A (Azaleia) or in one of the three members of layout B (Bison, Paqueta,
// West Coast), each record a table of fixed-width fields.
//
// The run's summary rows live in the run itself, so two stations never see
// each other's. Every record is built before the file is opened; a value
// that does not fit its field refuses the run (nothing written, nothing
// marked). The headers sent get the run's function code in `TIPO_EDI` only
// after the file was written and closed (all of them or none).

#include "nfe/arquivo_exportacao.h"
#include "nfe/registro_fixo.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace krav {

class Banco;

enum class DestinoEdi { Azaleia, Bison, Paqueta, WestCoast };
enum class FuncaoEdi { Inclusao = 1, Substituicao = 2, Exclusao = 3 };

struct OpcoesEdi {
    DestinoEdi destino = DestinoEdi::Azaleia;
    FuncaoEdi funcao = FuncaoEdi::Inclusao;
    int cliente = 0;
    QDate inicio, fim;
    int notaInicial = 0, notaFinal = 999999;
    /// The save dialog: the path chosen for the proposed name, or nothing.
    std::function<std::optional<QString>(const QString& nomeProposto)> escolheArquivo;
    /// Called at the named points of the run (tests stop a station there):
    /// "resumos" once the summary rows are made, "marca" inside the marking.
    std::function<void(const char*)> marco;
};

struct ResultadoEdi {
    QString arquivo;  ///< empty when no file was written
    int notas = 0;    ///< summary rows written
    int marcadas = 0; ///< headers marked
};

/// The tables the run reads, declared and created when missing.
void garanteTabelasEdi(Banco& b);

/// "AZ", "BZ", "PQ" or "WC", the first number with 6 digits, ".TXT".
QString nomeArquivoEdi(DestinoEdi destino, int notaInicial);

/// The instalment of a receivable of layout A: its letter's position in the
/// branch's receivable letters (`Tipo_Dupl`), else its place among the
/// invoice's receivables by due date (`ordem`, from 1).
int parcelaEdi(const QString& duplicata, const QString& letras, int ordem);

/// The tables of the records (tests read their lengths).
const TabelaRegistro& tabelaEdiAzaleia(char registro);
const TabelaRegistro& tabelaEdiB(DestinoEdi destino, char registro);

ResultadoEdi GeraArquivoEdi(Banco& b, const OpcoesEdi& o, const AndamentoExportacao& andamento = {});

} // namespace krav
