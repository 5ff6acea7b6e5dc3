#pragma once
// The fiscal operator's commands around the printer, apart from their
// windows: the cancel of the last coupon printed (the printer first, the
// document's deletion only once it took it), the opening / withdrawal /
// supply voucher (a SWEDA printer only, each reply checked), and the
// fiscal-memory reading between two dates.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace krav {

struct BibliotecasEcf;

/// The listed document the cancel works on.
struct DocumentoListado {
    int filial = 0, numNota = 0, tipoNota = 0, codClifor = 0;
    QDate entrada;
    QString sistema;
};

/// "Excluir" of "Cancela Ultimo Cupom".
class CancelaUltimoCupom {
public:
    CancelaUltimoCupom();
    /// The wait between the printer's cancel and the deletion (3000 ms).
    std::function<void(int ms)> espera;
    /// The invoice screen's deletion of the document (its own questions
    /// and reason); true when it deleted.
    std::function<bool(const DocumentoListado&)> excluiNota;
    /// Today, for the check that the coupon is today's.
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    /// Runs the command; true when the screen closes (done, or a document
    /// that is not the last coupon printed: nothing said, nothing done),
    /// false when it stays open (no port or model, the printer refused).
    bool BotaoExcluirClick(const DocumentoListado& doc);
    /// Whether the last run deleted the document.
    bool excluido = false;
};

/// The voucher's kinds, in the screen's order.
enum class TipoAberturaSangria { Abertura, Sangria, Suprimento };
inline const QStringList kTiposAberturaSangria = {QStringLiteral("Abertura"), QStringLiteral("Sangria"),
                                                  QStringLiteral("Suprimento")};

/// The SWEDA commands of the voucher for `valor`, in order.
QStringList ComandosAberturaSangria(TipoAberturaSangria tipo, Moeda valor);

/// Prints the voucher on the station's printer: models other than SWEDA
/// refuse with a message; a refused command stops (shown). True when
/// printed.
bool EmiteAberturaSangria(const QString& modelo, BibliotecasEcf& b, TipoAberturaSangria tipo, Moeda valor);

/// Where the EPSON fiscal-memory reading writes its data (without the
/// ".txt" the printer adds): the station setting `SaidaMemoriaFiscalEpson`
/// of section `ECF` in "Estacao.ini" of the station folder, or else
/// "saida" in the station folder.
QString ArquivoSaidaMemoriaEpson();

/// The reading between two typed dates ("dd/MM/yyyy"), per model; the
/// result told. True when the printer took it; other models do nothing.
bool EmiteLeituraMemoriaFiscal(const QString& modelo, BibliotecasEcf& b, const QString& inicio, const QString& fim);

} // namespace krav
