#pragma once
// The documents printed with an invoice of dangerous goods: the emergency
// sheet of one product and the sheets per UN number (graphic, on Letter
// paper over the pre-printed emergency form) and the envelope that lists
// what travels with the load (a text page). The dialogs that show them are
// in TfoFichaEmergencia.h; here what they print and read.

#include "print/relatorio_grafico.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace krav {

class Banco;
class MotorImpressao;

/// Millimetres in report units.
double mm(double milimetros);

/// The risk class of a product's class text: 3 for "3", "3 ", " 3" and
/// "03", 9 for "9", "9 ", " 9" and "09", else 0.
int classeRiscoProduto(const QString& classe);

/// The sheet of one product; the class-3 texts only for class 3.
RelatorioGrafico relatorioFichaEmergencia(const QString& nome1, const QString& formula, const QString& nome2, bool classe3);

/// The document the sheets per UN number read.
struct ChaveFichaOnu {
    int filial = 0, numNota = 0, tipoNota = 0, codClifor = 0;
    QDate dtEntrada;
};

/// The distinct UN numbers of the document's products ("", "0" to "0000"
/// left out), each value bound.
QStringList onusDaNota(Banco& b, const ChaveFichaOnu& k);
/// The descriptions of the document's items whose product has `onu`.
QStringList itensDoOnu(Banco& b, const ChaveFichaOnu& k, const QString& onu);

/// The sheet of one UN number: one line per item, the number on the first.
RelatorioGrafico relatorioFichaOnu(const QStringList& descricoes, const QString& onu);

/// The envelope's boxes and texts.
struct DadosEnvelope {
    bool conhecimento = true, ficha = true, nota = true;
    QString numero, transportadora, destinatario, cidade;
};
/// Composes the envelope on the engine's page (80 rows of 136 columns).
void compoeEnvelope(MotorImpressao& m, const DadosEnvelope& d);
/// The envelope as printed: the set-up dialog, then the page out.
bool imprimeEnvelope(MotorImpressao& m, const DadosEnvelope& d);

/// Installs the sheets' dialogs as the document save's emergency-sheet call.
void registraFichasEmergencia();

} // namespace krav
