/*
 * Asks once whether to print the receivables of an invoice and, on Yes, runs what the table lists
 * for the layout number. The Table overload takes the values from the current row and the context
 * and hands them to the other one, which fills the receipt presets before the offers run.
 */
#include "nfe/impressoes_apos_nfe.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/campo_moeda.h"
#include "data/dataset.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "receivables/recibo.h"

#include <QWidget>
#include <algorithm>

namespace krav {

const std::vector<LinhaOfertasReceber>& tabelaImpressoesAposNfe()
{
    using O = OfertaReceber;
    // Layout 73 is in the first two rows and gets Presets, then MostraDuplicata; 75 is in the
    // first row alone.
    static const std::vector<LinhaOfertasReceber> t{
        {{8, 19, 47, 73, 75, 81, 83, 86, 89, 128, 129, 130, 133, 166, 172, 273, 304, 309}, O::Presets},
        {{73, 83, 130, 133, 153, 172, 304}, O::MostraDuplicata},
        {{47, 86, 129, 178, 309, 313}, O::Escolha},
        {{8, 19, 81, 89, 128, 136, 166, 273}, O::BoletoBanrisul},
    };
    return t;
}

void OfereceImpressoesAposNfe(int modeloNf, int fatModNf, const DocumentoImpressoesNfe& d)
{
    if (dialogos().confirma(QStringLiteral("Deseja emitir as duplicatas ref. a esta nota fiscal?")) != Botao::Sim)
        return;
    // A layout outside the Presets row leaves the shared receipt presets as they were.
    for (OfertaReceber e : impressoesAposNfe(modeloNf))
        if (e == OfertaReceber::Presets)
            presetsRecibo() = {d.codClifor, d.vlrNota};
    ExecutaOfertasReceber(tabelaImpressoesAposNfe(), modeloNf, fatModNf, {d.codClifor, d.numNota, d.dtEntrada, d.vlrNota},
                          QStringLiteral("9999999"));
}

void OfereceImpressoesAposNfe(Table& n)
{
    const Contexto& ctx = contexto();
    OfereceImpressoesAposNfe(ctx.ModeloNF, ctx.FatModNf,
                             {int(n[QStringLiteral("Cod_Clifor")].AsInteger()), int(n[QStringLiteral("Num_Nota")].AsInteger()),
                              n[QStringLiteral("DT_ENTRADA")].AsDate(), leMoeda(n[QStringLiteral("VLR_NOTA")])});
}

} // namespace krav
