#pragma once
// The labour companion of a processing-service invoice: the type 2
// document with the same branch, number, client and entry date that carries
// the labour, written by the save after the print. Itemizing installations
// move the labour lines onto it (1001 becomes 1, ...) and off the goods
// document; the others give it one summary line and keep the labour lines
// where they are. Every lock is taken first (the user may give up, and then
// nothing is written), then everything is written in one transaction.

#include "core/moeda.h"
#include "invoicing/gravacao/gravacao_nota.h"

#include <QString>

namespace krav {

class Banco;

/// Installations whose companion lists the labour line by line.
bool companheiraDetalhada(int fatModNf);

/// The labour figures the save hands over (after a labour discount).
struct MaoDeObraCompanheira {
    Moeda total, icms, desconto;
    Moeda icmsSaiEstado; ///< the client state's rate
    QString estado;      ///< the client's state
};

/// Nature of the companion: 5124 / 6124 after 2002, 513 / 613 before, the
/// first for a client in "RS".
int naturezaCompanheira(const QString& estado, const QDate& entrada);

/// "Nota de mao de obra nao gravada": the user gave up a held row.
inline constexpr char16_t CompanheiraNaoGravada[] = u"Nota de mao de obra nao gravada";

/// Writes the companion of the goods document `k` (type 1). Nothing when
/// the labour total is 0 (true). False, with nothing written, when the user
/// gave up at a held row or the transaction failed (each says so).
bool GravaCompanheiraNotaSimples(Banco& b, const ChaveDocumento& k, const MaoDeObraCompanheira& mo, int fatModNf);

} // namespace krav
