#pragma once
// "OK" of the processing-service invoice: the receivables' key copies, the
// observation lines (from `Seq_Obs` 1001) and the header's discount in one
// transaction; then the remittance registry for the stock histories that
// ask for it, the print question and the print (while the labour lines
// are still on the goods document, as the layouts read them), and last the
// labour companion.

#include "core/moeda.h"
#include "invoicing/gravacao/gravacao_nota.h"

#include <QStringList>
#include <functional>

namespace krav {

class Banco;

/// What the screen hands to the save.
struct EntradaGravacaoSimples {
    ChaveDocumento chave;
    QStringList observacoes;     ///< the memo's lines
    Moeda desconto;
    bool descontoNaMaoDeObra = false;
    Moeda totalMaoDeObra, icmsMaoDeObra; ///< of the last totals pass
    int fatModNf = 0;
};

/// The labour figures the print layouts read while the document prints.
struct ValoresImpressaoSimples {
    Moeda totalMaoDeObra, icmsMaoDeObra;
};
ValoresImpressaoSimples& valoresImpressaoSimples();

/// Installations whose save never asks to print.
bool semPerguntaImpressaoSimples(int fatModNf);

/// Runs the save. False when the first transaction failed (its message
/// shown, nothing written) or the companion was not written (its own
/// message); the document and its print stand in that case.
bool GravaNotaSimples(Banco& b, const EntradaGravacaoSimples& e);

} // namespace krav
