/*
 * Marks a batch of invoice headers in three stages: one lock request for the whole list, one
 * transaction with an UPDATE per header, and the release of the locks. The owner number drawn at
 * the start ties the stages together, so the same list and owner must reach the request and each
 * release.
 */
#include "nfe/marcas_exportacao.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/resultado.h"

#include <atomic>

namespace krav {

namespace {

quint64 donoMarcas()
{
    // Static and atomic, so calls from different threads draw different owners too.
    static std::atomic<quint64> dono{0xED150000ULL};
    return ++dono;
}

} // namespace

int MarcaNotasExportadas(Banco& b, const std::vector<ChaveNotaExportada>& notas, const QString& campo, const QVariant& valor,
                         const std::function<void(const char*)>& marco)
{
    if (notas.empty())
        return 0;
    const int filial = contexto().FilialAtual;
    const quint64 dono = donoMarcas();
    QList<Banco::RegistroTrava> travas;
    // A lock key for branch 1, note 500, type 2, client 30 and 31 January 2024 reads
    // 1|500|2|30|2024-01-31.
    for (const ChaveNotaExportada& n : notas)
        travas.append({QStringLiteral("Notas"), QStringLiteral("%1|%2|%3|%4|%5")
                                                     .arg(filial)
                                                     .arg(n.numero)
                                                     .arg(n.tipo)
                                                     .arg(n.cliente)
                                                     .arg(n.entrada.toString(Qt::ISODate))});
    const QList<Banco::RegistroTrava> recusadas = b.travaRegistros(travas, dono);
    if (!recusadas.isEmpty()) {
        // Gives back the whole list, so a header granted beside the refused one does not stay
        // locked.
        b.liberaRegistros(travas, dono);
        dialogos().avisa(QStringLiteral("Arquivo gravado, mas as notas nao foram marcadas: nota em uso em outra estacao (%1).")
                             .arg(recusadas.first().second));
        return 0;
    }
    try {
        Transacao t(b);
        // One statement kept prepared for every header.
        const QString sql = QStringLiteral("UPDATE Notas SET %1 = ? WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? "
                                           "AND Cod_Clifor = ? AND DT_ENTRADA = ?")
                                .arg(campo);
        for (const ChaveNotaExportada& n : notas) {
            rodaPreparada(b, sql, {valor, filial, n.numero, n.tipo, n.cliente, b.paraMotor(n.entrada)});
            if (marco)
                marco("marca");
        }
        t.confirma();
    } catch (...) {
        // Unwinding has already destroyed the Transacao here, so on failure too the locks outlast
        // the transaction.
        b.liberaRegistros(travas, dono);
        throw;
    }
    b.liberaRegistros(travas, dono);
    return int(notas.size());
}

} // namespace krav
