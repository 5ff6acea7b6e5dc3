/*
 * Chooses and runs the print of one order, then its accompanying papers, by the installation
 * number in FatModNf. ImprimePedido positions the header and the records the prints read, finds
 * the installation's row in the sales or the purchase table, and lets roda turn that row into a
 * call to a named print entry. Purchases without a direct entry go to a dialog through the
 * dialogoCompra hook. marcaImpresso follows the main print and moves the situation on. A print
 * entry is given just its name, so the cursors of the shared TDMMovPed must stay on the order
 * while it runs.
 */
#include "orders/despacho_impressao_pedido.h"
#include "orders/edicao_cursor.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "orders/impressao_pedido.h"
#include "orders/movpedidos_logica.h"
#include "print/motor_impressao.h"
#include "services/registro.h"

namespace krav {

namespace {

using Forma = ImpressaoDaInstalacao::Forma;

// The number is the model's, not the installation's: installations 8 and 19 both print with
// modelo(5), "ImprimePedidoModelo5".
QString modelo(int n) { return QStringLiteral("ImprimePedidoModelo%1").arg(n); }

using pedidos::emEdicao;

} // namespace

const std::vector<ImpressaoDaInstalacao>& ImpressoesVendaPorInstalacao()
{
    // Built once, on the first call, and kept until the program ends, so row pointers taken from
    // it stay valid. An installation belongs in one row at most, because the search stops at the
    // first match. The fourth value is read just for PerguntaGrafico and Vale; Entrada rows leave
    // it empty.
    static const std::vector<ImpressaoDaInstalacao> t = {
        {{5, 8, 19, 75, 128, 146, 166}, Forma::Entrada, modelo(5), {}},
        {{7}, Forma::PerguntaGrafico, QStringLiteral("ImprimePedidoModelo7Grafico"), modelo(5)},
        {{175}, Forma::PerguntaGrafico, QStringLiteral("ImprimePedidoModelo175Grafico"), modelo(5)},
        {{176}, Forma::Vale, QStringLiteral("ImprimePedidoModelo176Vale"), modelo(5)},
        {{10, 121, 192}, Forma::Entrada, modelo(10), {}},
        {{11}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoMesgabuvo.PedidoMesgabuvo"), {}},
        {{33}, Forma::Entrada, modelo(33), {}},
        {{53, 135}, Forma::Entrada, modelo(53), {}},
        {{62}, Forma::Entrada, modelo(62), {}},
        {{66}, Forma::Entrada, modelo(66), {}},
        {{73}, Forma::Entrada, modelo(73), {}},
        {{74}, Forma::Entrada, modelo(74), {}},
        {{81}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoDuspOvrilameton.PedidoDuspOvrilameton"), {}},
        {{83}, Forma::Entrada, modelo(83), {}},
        {{86, 129}, Forma::Entrada, modelo(86), {}},
        {{90}, Forma::Entrada, QStringLiteral("TFoQrEmitePedidoSarvimol.PedidoSarvimol"), {}},
        {{92}, Forma::Entrada, modelo(92), {}},
        {{102, 180, 188}, Forma::Entrada, modelo(102), {}},
        {{113, 117}, Forma::Entrada, modelo(113), {}},
        {{115}, Forma::Entrada, modelo(115), {}},
        {{130, 184}, Forma::Entrada, modelo(130), {}},
        {{131, 187, 198}, Forma::Entrada, modelo(131), {}},
        {{147}, Forma::Entrada, modelo(147), {}},
        {{163}, Forma::Entrada, modelo(163), {}},
        {{165}, Forma::Entrada, modelo(165), {}},
        {{170}, Forma::Entrada, modelo(170), {}},
        {{178}, Forma::Entrada, modelo(178), {}},
        {{185}, Forma::Entrada, modelo(185), {}},
        {{191}, Forma::Entrada, modelo(191), {}},
        {{205}, Forma::Entrada, QStringLiteral("TFoQrEmitePedidoDufMareq.Or_DufMareq"), {}},
        {{213}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoTovime.PedidoTovime"), {}},
        {{221}, Forma::Entrada, modelo(221), {}},
        {{232}, Forma::Entrada, QStringLiteral("TFoQREmiPedVetul.Ped_Vetul"), {}},
        {{239}, Forma::Entrada, modelo(239), {}},
        {{241}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoSorvia.PedidoSorvia"), {}},
        {{251}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoTormelu.PedidoTormelu"), {}},
        {{273}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoGisupo.PedidoGisupo"), {}},
        {{280}, Forma::Entrada, modelo(280), {}},
        {{282, 291}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoVDolu.PedidoVDolu"), {}},
        {{294}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoTulimoVesk.PedidoTulimoDaVesk"), {}},
        {{298}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoBemuro.PedidoBemuro"), {}},
        {{302}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoQuilberno.PedidoQuilberno"), {}},
        {{305}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoTizGarnulespa.PedidoTizGarnulespa"), {}},
        {{313}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoSumDro.PedidoSumDro"), {}},
        {{319}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoModelo1.PedidoModelo1"), {}},
    };
    return t;
}

const std::vector<ImpressaoDaInstalacao>& ImpressoesCompraPorInstalacao()
{
    // An installation absent from this table still gets a print: ImprimePedido opens the generic
    // purchase dialog for it. Adding an Entrada row therefore replaces that dialog with a direct
    // print.
    static const std::vector<ImpressaoDaInstalacao> t = {
        {{11}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoMesgabuvo.PedidoMesgabuvo"), {}},
        {{74}, Forma::Entrada, QStringLiteral("ImprimeOrdemCompraModelo74"), {}},
        {{81}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoDuspOvrilameton.PedidoDuspOvrilameton"), {}},
        {{128}, Forma::Entrada, QStringLiteral("ImprimeOrdemCompraModelo128"), {}},
        {{132, 277}, Forma::Dialogo, QStringLiteral("TfoEmitePedComprRulbem"), {}},
        {{144}, Forma::Dialogo, QStringLiteral("TfoEmitePedComprVJWP"), {}},
        {{191}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoSekun.OCSekun"), {}},
        {{207}, Forma::Entrada, QStringLiteral("TFoQREmiteOrGudTesi.OR_Gudtesi"), {}},
        {{213}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoTovime.OrTovime"), {}},
        {{298}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoBemuro.PedidoBemuro"), {}},
        {{302}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoQuilberno.PedidoQuilberno"), {}},
        {{313}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoSumDro.PedidoSumDro"), {}},
        {{319}, Forma::Entrada, QStringLiteral("TFoQREmitePedidoModelo1.PedidoModelo1"), {}},
    };
    return t;
}

const ImpressaoDaInstalacao* ImpressaoDe(const std::vector<ImpressaoDaInstalacao>& tabela, int instalacao)
{
    // The pointer returned leads into `tabela` itself, so the table must outlive it. The two
    // static tables do; a temporary vector would not.
    for (const ImpressaoDaInstalacao& l : tabela)
        if (l.instalacoes.contains(instalacao))
            return &l;
    return nullptr;
}

// Both arguments are kept as references, so the order logic and the data module must outlive this
// object.
DespachoImpressaoPedido::DespachoImpressaoPedido(MovPedidosLogica& logica, TDMMovPed& dm) : l_(logica), dm_(dm) {}

// Runs one row of a table; true when a print ran.
bool DespachoImpressaoPedido::roda(const ImpressaoDaInstalacao* linha, const QString& tipo)
{
    // The null test lets the sales path pass the result of ImpressaoDe straight in, with no check
    // of its own.
    if (!linha)
        return false;
    switch (linha->forma) {
    case Forma::Entrada:
        return ChamaImpressaoPedido(linha->entrada);
    case Forma::PerguntaGrafico:
        return ChamaImpressaoPedido(dialogos().confirma(QStringLiteral("Imprimir modelo grafico")) == Botao::Sim
                                        ? linha->entrada
                                        : linha->alternativa);
    // The comparison is exact and relies on ImprimePedido having trimmed the type. For
    // installation 176, "VAL" prints ImprimePedidoModelo176Vale and another type prints
    // ImprimePedidoModelo5.
    case Forma::Vale:
        return ChamaImpressaoPedido(tipo == QLatin1String("VAL") ? linha->entrada : linha->alternativa);
    // A dialog needs a filled DialogoOrdemCompra, which this method does not have, so
    // ImprimePedido opens these rows itself and here they count as not printed.
    case Forma::Dialogo:
        break;
    }
    return false;
}

// "0" becomes "1" under the header's lock; a refused lock changes nothing.
void DespachoImpressaoPedido::marcaImpresso()
{
    Table& h = dm_.TPdcps;
    // A reprint stops here: a situation other than "0" is left as it stands, with no lock taken.
    if (h[QStringLiteral("SITUACAO")].AsString() != QLatin1String("0"))
        return;
    // When the header is already being edited, the lock and the save are both skipped. The "1"
    // then joins the pending edit, and saving or dropping it stays with whoever began that edit.
    const bool jaEmEdicao = emEdicao(h);
    if (!jaEmEdicao && !TravaRegistro(h))
        return;
    h[QStringLiteral("SITUACAO")].SetAsString(QStringLiteral("1"));
    // A save that fails drops the edit begun here, so the header is not left open with an unsaved
    // "1".
    if (!jaEmEdicao && !GravaRegistro(h))
        h.Cancel();
}

// The header decides everything that follows, so it is positioned before any of its fields is
// read. Sales leave at the return that closes their block; what comes after it is for purchases.
void DespachoImpressaoPedido::ImprimePedido(bool reposicionar)
{
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    Table& h = dm_.TPdcps;
    Banco& b = h.banco();
    ImpressoesPedido& flags = impressoesPedido();
    if (reposicionar) {
        Query& lista = dm_.QPdcps;
        if (!h.Active())
            h.Open();
        // The order of the tests matters: with a closed or empty list there is no record to take
        // the four key values from, so Locate is not tried. On failure the list is closed and
        // reopened, which runs its query again and refreshes what the user sees.
        if (!lista.Active() || lista.IsEmpty()
            || !h.Locate(QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor"),
                         {lista[QStringLiteral("Filial")].Value(), lista[QStringLiteral("Sistema")].Value(),
                          lista[QStringLiteral("Num_Pdcp")].Value(), lista[QStringLiteral("Cod_Clifor")].Value()})) {
            dialogos().mostra(QStringLiteral("Pedido não existe"));
            lista.Close();
            lista.Open();
            return;
        }
    }
    // The lambda holds the table by reference and reads the current record at each call, so moving
    // the header cursor later would change what it returns.
    const auto fh = [&h](const char* n) -> Field& { return h[QString::fromLatin1(n)]; };
    const int filial = int(fh("Filial").AsInteger());
    // "1" marks a purchase order; any other value is handled as a sale.
    const bool venda = fh("SISTEMA").AsString() != QLatin1String("1");
    const QString tipo = fh("Tipo").AsString().trimmed();
    const int pedido = int(fh("Num_PdCp").AsInteger());

    // 1: what the prints read
    for (Table* t : {&dm_.TVendedor, &dm_.TVencto, &dm_.TClifor})
        if (!t->Active())
            t->Open();
    // The results of these two searches are ignored: a missing seller or payment term does not
    // stop the print. The missing customer tested next does.
    dm_.TVendedor.Locate(QStringLiteral("Filial;Cod_Vende"), {filial, fh("Cod_Vend1").Value()});
    dm_.TVencto.Locate(QStringLiteral("Filial;Vct_Codigo"), {filial, fh("Vct_Codigo").Value()});
    if (!dm_.TClifor.Locate(QStringLiteral("Filial;Cod_Clifor"), {filial, fh("Cod_Clifor").Value()})) {
        dialogos().mostra(QStringLiteral("Cliente nao cadastrado"));
        return;
    }
    const int natureza = int(fh("Nat_Oper").AsInteger());
    const QString complemento = fh("COMPLNATOP").AsString().trimmed();
    b.garanteTabela(QStringLiteral("Natuoper"));
    // COALESCE lets a null complement in the table match the empty text that a header without
    // complement yields. A count of zero just warns the user, and the print goes on.
    if (!b.escalar(QStringLiteral("SELECT COUNT(*) FROM Natuoper WHERE Cod_NatOpe = ? AND COALESCE(COMPLNATOP, '') = ?"),
                   {natureza, complemento})
             .toInt())
        dialogos().mostra(QStringLiteral("Natureza de operacao nao cadastrada: %1-%2").arg(natureza).arg(complemento));
    flags.PedidoExibidoNoVideo = false;
    // An uninstalled abreFormulario hook makes these calls do nothing, so the callers need no
    // test.
    const auto abre = [this](const char* classe, bool modal, int tag) {
        if (abreFormulario)
            abreFormulario(QString::fromLatin1(classe), modal, tag);
    };

    if (venda) {
        // 2
        flags.PedidoFoiImpresso = false;
        // The return value is ignored for sales. PedidoFoiImpresso decides instead; it is cleared
        // just above so that an earlier order's print cannot mark this one.
        roda(ImpressaoDe(ImpressoesVendaPorInstalacao(), inst), tipo);
        if (inst == 95)
            abre("TfoOr_VorTelunha", true, 0);
        // The installation number completes the entry name, as in "TFoQREmiteOrdemProducao.53".
        if ((inst == 53 || inst == 203)
            && dialogos().confirma(QStringLiteral("Confirma impressão de Ordem de Produção ?")) == Botao::Sim)
            ChamaImpressaoPedido(QStringLiteral("TfoQREmiteOrdemProducao.%1").arg(inst));
        if (inst == 102 || inst == 180 || inst == 188 || inst == 280) {
            dialogos().mostra(QStringLiteral("Emitir pedido"));
            ChamaImpressaoPedido(QStringLiteral("ImprimePedidoInternoModelo102"));
        }
        // The place of this test matters: the prints above it can still lead to the mark, while
        // the internal orders, labels and forms below cannot.
        if (flags.PedidoFoiImpresso)
            marcaImpresso();
        // 3, 4
        if (inst == 74 && tipo != QLatin1String("ORC")) {
            ChamaImpressaoPedido(QStringLiteral("ImprimePedidoInternoModelo74"));
            // The first digit is tested on the text, whatever the length of the code: 7102 opens
            // the form and 5102 does not.
            if (QString::number(natureza).startsWith(QLatin1Char('7')))
                abre("TfoEmiteProforma", true, 0);
        }
        if (inst == 73 || inst == 83 || inst == 221 || inst == 304)
            ChamaImpressaoPedido(QStringLiteral("ImprimePedidoInternoModelo73"));
        // 5
        if (inst == 95 && dialogos().confirma(QStringLiteral("Imprimir rótulos?")) == Botao::Sim)
            abre("TfoEmiteRotuloVorTelunha", false, 1);
        // Each installation appears once, so at most one label form opens, non-modal and with tag
        // 1.
        const std::pair<int, const char*> rotulos[] = {{102, "TfoEmiteRotuloNebralToscuda"},
                                                        {147, "TfoEmiteRotuloPomiDertuva"},
                                                        {131, "TfoEmiteRotuloDornaMistu"},
                                                        {180, "TfoEmiteRotulo7KDelgora"},
                                                        {188, "TfoEmiteRotuloPXBosmira"}};
        for (const auto& [i, classe] : rotulos)
            if (inst == i)
                abre(classe, false, 1);
        // The values are matched to the members of DialogoOrdemCompra by position, so reordering
        // that struct would break this call. Its result is not used, hence a print from this
        // dialog does not mark the order.
        if (inst == 97 && dialogoCompra)
            dialogoCompra({QStringLiteral("TfoEmitePedComprVJWP"), QStringLiteral("Emite Pedido"), hoje(), pedido,
                           QStringLiteral("Codigo"), true, 33, QStringLiteral("Modelo 4"), 0});
        if ((inst == 191 || inst == 319)
            && dialogos().confirma(QStringLiteral("Imprimir ordem produção ou carregamento ?")) == Botao::Sim)
            abre("TfoEmiteOrdensSekun", false, 0);
        return;
    }

    // 6: purchase orders (144 only released and not yet printed)
    if (inst == 144 && !(l_.PedidoLiberado && fh("SITUACAO").AsString() == QLatin1String("0")))
        return;
    const ImpressaoDaInstalacao* linha = ImpressaoDe(ImpressoesCompraPorInstalacao(), inst);
    bool imprimiu = false;
    bool dialogo = false;
    // The else branch serves two cases: a row of form Dialogo, which names its own window class,
    // and no row at all, which takes "TfoEmitePedCompr".
    if (linha && linha->forma != Forma::Dialogo) {
        // For purchases the returned value, not PedidoFoiImpresso, tells whether the order
        // printed.
        imprimiu = roda(linha, tipo);
    } else {
        dialogo = true;
        DialogoOrdemCompra d;
        d.classe = linha ? linha->entrada : QStringLiteral("TfoEmitePedCompr");
        d.titulo = QStringLiteral("Emite Ord.Compra");
        d.emissao = hoje();
        d.pedido = pedido;
        d.linhas = (inst == 8 || inst == 113 || inst == 146) ? 66 : 33;
        if (inst == 144)
            d.modelo = QStringLiteral("Modelo 4");
        // Without an installed hook this is false, so the order stays unmarked.
        imprimiu = dialogoCompra && dialogoCompra(d);
        // The second run reuses `d` with the date, order and line count of the first, changing
        // just title, model and tag. It can set `imprimiu` but does not clear it, so a print in
        // either run is enough. The label form opens even when neither printed.
        if (!linha && (inst == 95 || (inst == 131 && tipo != QLatin1String("ORC")))) {
            d.titulo = QStringLiteral("Emite Pedido Interno");
            d.modelo = QStringLiteral("Modelo 3");
            d.tag = 1;
            if (dialogoCompra && dialogoCompra(d))
                imprimiu = true;
            abre("TfoEmiteRotuloVorTelunha", false, 1);
        }
    }
    // The dialog may have been opened for 33 lines, so the shared print engine is put at 66
    // afterwards, whether or not anything printed.
    if (dialogo)
        motorImpressao().QtdLinhasPagina = 66;
    // only an order that printed becomes "Impresso"
    if (imprimiu && l_.AcaoPedido == QLatin1String("I"))
        marcaImpresso();
}

} // namespace krav
