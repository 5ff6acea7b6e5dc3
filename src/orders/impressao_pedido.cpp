/*
 * Keeps a process-wide table that maps print names to callable prints and runs them on request.
 * The name list and the table are separate: listing a name registers nothing, so a caller must be
 * ready for a false from ChamaImpressaoPedido. The dispatcher is a single extra slot run by
 * ImprimePedido.
 */
#include "orders/impressao_pedido.h"

namespace krav {

// Built on the first call and shared by reference, so prints registered by one caller are seen by
// the others.
ImpressoesPedido& impressoesPedido()
{
    static ImpressoesPedido t;
    return t;
}

const QStringList& NomesImpressoesPedido()
{
    static const QStringList n = [] {
        // Built once by the lambda; the number lists become names, so 5 gives
        // ImprimePedidoModelo5, while prints with a suffix are written out.
        QStringList l;
        // text mode
        for (int m : {5, 10, 33, 53, 62, 66, 74, 83, 86, 92, 102, 113, 115, 130, 131, 147, 163, 165, 170, 239, 280})
            l << QStringLiteral("ImprimePedidoModelo%1").arg(m);
        l << QStringLiteral("ImprimePedidoModelo176Vale") << QStringLiteral("ImprimePedidoInternoModelo102");
        // graphic and report forms
        l << QStringLiteral("ImprimePedidoModelo7Grafico") << QStringLiteral("ImprimePedidoModelo175Grafico");
        for (int m : {73, 178, 185, 191, 221})
            l << QStringLiteral("ImprimePedidoModelo%1").arg(m);
        l << QStringLiteral("ImprimePedidoInternoModelo73") << QStringLiteral("ImprimePedidoInternoModelo74")
          << QStringLiteral("ImprimeOrdemCompraModelo74") << QStringLiteral("ImprimeOrdemCompraModelo128");
        for (const char* f : {"TFoQREmitePedidoMesgabuvo.PedidoMesgabuvo", "TFoQREmitePedidoDuspOvrilameton.PedidoDuspOvrilameton",
                              "TFoQrEmitePedidoSarvimol.PedidoSarvimol", "TFoQrEmitePedidoDufMareq.Or_DufMareq",
                              "TFoQREmitePedidoTovime.PedidoTovime", "TFoQREmitePedidoTovime.OrTovime",
                              "TFoQREmiPedVetul.Ped_Vetul", "TFoQREmitePedidoSorvia.PedidoSorvia",
                              "TFoQREmitePedidoTormelu.PedidoTormelu", "TFoQREmitePedidoGisupo.PedidoGisupo",
                              "TFoQREmitePedidoVDolu.PedidoVDolu", "TFoQREmitePedidoTulimoVesk.PedidoTulimoDaVesk",
                              "TFoQREmitePedidoBemuro.PedidoBemuro", "TFoQREmitePedidoQuilberno.PedidoQuilberno",
                              "TFoQREmitePedidoTizGarnulespa.PedidoTizGarnulespa", "TFoQREmitePedidoSumDro.PedidoSumDro",
                              "TFoQREmitePedidoModelo1.PedidoModelo1", "TFoQREmitePedidoSekun.OCSekun",
                              "TFoQREmiteOrGudTesi.OR_Gudtesi"})
            l << QString::fromLatin1(f);
        return l;
    }();
    return n;
}

bool ChamaImpressaoPedido(const QString& nome)
{
    // constFind leaves the table as it is, where operator[] would insert an empty entry. An empty
    // function counts as missing, since calling one throws std::bad_function_call.
    const auto it = impressoesPedido().entradas.constFind(nome);
    if (it == impressoesPedido().entradas.constEnd() || !*it)
        return false;
    (*it)();
    return true;
}

void ImprimePedido()
{
    if (impressoesPedido().despacho)
        impressoesPedido().despacho();
}

QStringList FormulariosImpressaoPedido(int instalacao)
{
    // An installation not listed here gets an empty list, so no form for it.
    switch (instalacao) {
    case 73:
    case 83:
    case 304:
        return {QStringLiteral("TFoQREmissaoPedido"), QStringLiteral("TFoQREmiPedidoInternoETilvun"),
                QStringLiteral("TFoQREmiPedETilvun")};
    case 221:
        return {QStringLiteral("TFoQREmiPedidoInternoETilvun"), QStringLiteral("TFoQREmissaoPedido")};
    default:
        return {};
    }
}

} // namespace krav
