#pragma once
// "Exportação de nota específica para analise TIRVEL": for the support
// team, the listed document with the registries it was computed from, as
// Paradox tables (BKP_*.db and two memo files) in the folder
// TmpDb/ExpTabelas of the company's data folder. Only a supervisor runs
// it; it changes no data.

#include <QDate>
#include <QString>
#include <QStringList>

namespace krav {

class Banco;
class JanelaFaturaLogica;

/// The document the export follows: branch, number, client and entry
/// date (the type is not part of it: siblings of other types come along).
struct DocumentoExportado {
    int filial = 0;
    int numNota = 0;
    int codClifor = 0;
    QDate dtEntrada;
};

/// The files of an export, in the order they are written.
QStringList arquivosExportacaoNota();

/// The export folder of a company data folder.
QString pastaExportacaoNota(const QString& diretorioDados);

/// Writes the fifteen tables into `pasta` (created when missing), each
/// file replaced. Every value reaches the engine bound; the files are
/// written straight into the folder, nothing beside the program. The
/// error of the table that failed (the ones before stay), or empty.
QString ExportaNotaSuporte(Banco& b, const DocumentoExportado& doc, const QString& pasta);

class ExportacaoNota {
public:
    explicit ExportacaoNota(JanelaFaturaLogica& j) : j_(j) {}
    /// The command; true when every file was written.
    bool Exportaodenotaespecficaparaanalisetirvel1Click();

private:
    JanelaFaturaLogica& j_;
};

} // namespace krav
