#pragma once
// The controlled-medicines transfer file: the purchases and sales of
// controlled medicines of a period of at most seven days, gathered into the
// station's work table tmp077 and written as the health agency's XML
// message (ISO-8859-1, one element per line, CR LF between lines). The XML
// is made by libxml2's text writer, which escapes every value; before the
// file is written it is parsed back and validated against the message's
// schema (`EsquemaSngpc`).

#include <QByteArray>
#include <QDate>
#include <QString>

namespace krav {

class Banco;

struct OpcoesSngpc {
    QDate inicio, fim;
    QString cpfResponsavel;
    /// Stock histories of the five choices; 0 where none was chosen.
    int compra = 0, transferenciaEntrada = 0, venda = 0, transferenciaSaida = 0, perda = 0;
};

/// The period's refusal, empty when it is accepted.
QString VerificaPeriodoSngpc(const QDate& inicio, const QDate& fim);

/// Empties the work table tmp077 of this connection and fills it with the
/// controlled items of the chosen histories' documents: purchases (1),
/// sales (2), exit transfers (3) and losses (4). Answers the row count.
int ColetaSngpc(Banco& b, const OpcoesSngpc& o);

/// The message built from the work table. `erro` receives why it does not
/// validate against the schema (the bytes are then not to be written).
QByteArray MontaXmlSngpc(Banco& b, const OpcoesSngpc& o, QString* erro);

/// The message's schema, written for the check after writing.
const char* EsquemaSngpc();

/// Validates XML bytes against a schema; the error text, empty when valid.
QString ValidaXml(const QByteArray& xml, const char* esquema);

/// Builds, checks and writes the file (asked over with "Regravar" when it
/// exists). False when nothing was written.
bool GravaArquivoSngpc(Banco& b, const OpcoesSngpc& o, const QString& caminho);

} // namespace krav
