/*
 * Plans the accounting lot of an invoice in memory and returns it, without storing anything. The
 * header values come from the entry data, and the cash, term and labour amounts each become a pair
 * of rows sharing lot, document and value.
 */
#include "receivables/lote_contabil.h"

#include "invoicing/alteracao/exclusao_nota.h"

namespace krav {

LoteContabilPlano loteContabilNota(const EntradaLoteContabil& e, Moeda maoDeObra, Moeda aPrazo, Moeda aVista)
{
    LoteContabilPlano l;
    l.filial = e.filial;
    l.cliente = e.cliente;
    l.documento = documentoLoteContabil(e.numNota, e.tipoNota, e.entrada);
    // The entry date doubles as the lot number: 5 March 2024 gives 20240305.
    l.numLote = e.entrada.toString(QStringLiteral("yyyyMMdd")).toInt();
    l.dtMovim = e.entrada;
    int negocio = e.negocio ? *e.negocio : 1;
    // Invoice type 3 overrides even a business code that was given; the default 1 serves the other
    // types.
    if (e.tipoNota == 3)
        negocio = 88;
    const std::pair<Moeda, int> pares[] = {{aVista, e.contas[0]}, {aPrazo, e.contas[1]}, {maoDeObra, e.contas[2]}};
    for (const auto& [valor, conta] : pares) {
        // A zero amount gets no rows, so with all three at zero the plan has no items.
        if (valor == Moeda())
            continue;
        // D_C 0 goes to the client's code and 1 to the amount's account, both with the same value,
        // which keeps the lot balanced.
        for (int dc = 0; dc < 2; ++dc)
            l.itens.push_back({{QStringLiteral("Filial"), e.filial},
                               {QStringLiteral("Num_Lote"), l.numLote},
                               {QStringLiteral("Tipo_Lote"), l.tipoLote},
                               {QStringLiteral("DT_MOVIM"), e.entrada},
                               {QStringLiteral("Cod_Reduz"), dc == 0 ? e.cliente : conta},
                               {QStringLiteral("VLR_CONTAB"), valor.paraDouble()},
                               {QStringLiteral("DOCUMENTO"), l.documento},
                               {QStringLiteral("Num_Baixa"), 1},
                               {QStringLiteral("HISTORICO"), QStringLiteral("NOTA FISCAL NUMERO: %1").arg(e.numNota)},
                               {QStringLiteral("D_C"), dc},
                               {QStringLiteral("Cod_Clifor"), e.cliente},
                               {QStringLiteral("DT_LANCAM"), e.hoje},
                               {QStringLiteral("ANO_MES"), e.entrada.toString(QStringLiteral("yyyyMM"))},
                               {QStringLiteral("CodNegocio"), negocio}});
    }
    return l;
}

} // namespace krav
