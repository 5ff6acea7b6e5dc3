// The coupon item's tax code and printer call from the invoice screen's
// current rows: the item, its product, client, state, natures and deposit.

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/campo_moeda.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/cupom/cupom_nota.h"
#include "invoicing/itens/gravacao_item.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/cupom/impressora_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/itens/pendentes_item.h"
#include "products/tabelas_produtos.h"

namespace krav {

namespace {

// Keeps the code found by the last successful CodigoTributacaoCupomItem. itemDoPainel reads it
// back, so that step has to succeed for the current item before RegistraItemCupomAtual sends it.
CodigoCupom& codigoDoItem()
{
    static CodigoCupom c;
    return c;
}

QString texto(DataSet& d, const char* campo) { return d.FieldByName(QString::fromLatin1(campo)).AsString().trimmed(); }
Moeda valor(DataSet& d, const char* campo) { return leMoeda(d.FieldByName(QString::fromLatin1(campo))); }

} // namespace

// Gathers the inputs from the current rows, lets CodigoTributacaoCupom decide and stores the
// answer in codigoDoItem. When no code is found it shows the message, returns false and leaves the
// stored code as it was.
bool CodigoTributacaoCupomItem(VarianteCupom variante)
{
    TDMMovPed& m = DMMovPed();
    const EntradaImpostosItem ei = leEntradaImpostosItem();
    const int filial = contexto().FilialAtual;
    EntradaCodigoCupom e;
    e.modelo = contexto().ModeloEcf;
    e.variante = variante;
    e.tipoTribut = ei.filial.tipoTributo;
    e.icmsNatureza = ei.natureza ? ei.natureza->icms : QString();
    e.issqnNaturezaItem = ei.naturezaItem ? ei.naturezaItem->issqn.trimmed() : QString();
    e.substTribProduto = ei.produto.substTrib.trimmed();
    if (ei.produtoEncontrado)
        e.nivel1Produto = texto(m.TEstProma, "Nivel1");
    registraTabelasProdutos();
    Table& a = m.TAliqBase;
    if (!a.Active())
        a.Open();
    // The row is keyed by branch, product and the client's fiscal region. Without a match aliqBase
    // stays empty, and a taxed item then takes aliquotaPadrao.
    if (a.FindKey({filial, ei.item.codReduz, ei.estado ? ei.estado->regiaoFisc : QString()}))
        e.aliqBase = LinhaAliqBaseCupom{valor(a, "BASEICMS"), valor(a, "ALIQCUPOM")};
    // The deposit's row is read only under "DP"; when it is not found, e.deposito stays empty and
    // a taxed nature falls back on aliquotaPadrao.
    if (e.tipoTribut == QLatin1String("DP")) {
        Table d(QStringLiteral("DEPOSITO"), &m.TNotai.banco());
        d.Open();
        if (d.FindKey({filial, ei.item.codDeposi}))
            e.deposito = LinhaDepositoCupom{texto(d, "Subst_Trib"), texto(d, "Nao_Trib"), valor(d, "BaseIcms"),
                                            valor(d, "AliqCupom")};
    }
    e.aliquotaPadrao = valoresImpostoItem().aliquotaIcmsCalculada;
    Table& f = DMFilial().TFilial;
    if (f.Active())
        e.percIssqn = valor(f, "PERC_ISSQN");
    const ImpressoraNota& imp = impressoraNota();
    // A printer that plugs in no aliquotas reader is searched with default-built tables.
    const CodigoCupom c = CodigoTributacaoCupom(e, imp.aliquotas ? imp.aliquotas() : TabelasAliquotasCupom());
    if (!c.encontrado) {
        dialogos().mostra(c.mensagem);
        return false;
    }
    codigoDoItem() = c;
    return true;
}

namespace {

/// The document whose coupon the printer holds open, and how many places
/// the items took on it.
struct CupomAberto {
    QString documento;
    int lugares = 0;
};

// Shared by all sends: registra compares its document to decide whether a coupon must be opened,
// and CupomEncerrado clears it.
CupomAberto& cupomAberto()
{
    static CupomAberto c;
    return c;
}

/// The place the open item itself took; 0 while not sent.
int& lugarDoItem()
{
    static int n = 0;
    return n;
}

ItemCupom itemDoPainel()
{
    TDMMovPed& m = DMMovPed();
    Table& i = m.TNotai;
    ItemCupom it;
    it.numItem = int(i.FieldByName(QStringLiteral("Num_Item")).AsInteger());
    it.codReduz = int(i.FieldByName(QStringLiteral("Cod_Reduz")).AsInteger());
    it.descricao = i.FieldByName(QStringLiteral("DESCR_PROD")).AsString();
    it.unidade = texto(m.TEstProma, "UNID_PAD");
    it.quantidade = valor(i, "QUANTIDADE");
    it.precoUnit = valor(i, "PRECO_UNIT");
    it.vlrDescit = valor(i, "VLR_DESCIT");
    it.descitPv = texto(i, "DESCIT_PV");
    // The item total is the sum of its three bases: 80, 20 and 0 give 100.
    it.totalItem = valor(i, "BT_ICMS") + valor(i, "BI_ICMS") + valor(i, "BO_ICMS");
    it.cgcCliente = texto(m.TClifor, "CGC");
    Table& f = DMFilial().TFilial;
    if (f.Active())
        it.tipoDescIt = texto(f, "TIPODESCIT");
    it.codigoTributario = codigoDoItem().codigo;
    it.slot = codigoDoItem().slot;
    return it;
}

/// Sends one item; its place on the coupon, 0 when refused.
int registra(ItemCupom it)
{
    const QString documento = textoChaveNota(DMMovPed().TNotas);
    it.abreCupom = cupomAberto().documento != documento;
    // A refusal leaves cupomAberto untouched, so the next attempt on a new document asks again for
    // the coupon to be opened.
    if (!impressoraNota().registraItem(it))
        return 0;
    if (it.abreCupom)
        cupomAberto() = {documento, 0};
    // Places count from 1 and are not given back by a cancellation: after three items with the
    // second cancelled, the next one gets 4.
    return ++cupomAberto().lugares;
}

// Zeroing the caller's place makes a second call do nothing, so the same item is not cancelled
// twice.
void cancelaNaImpressora(int& lugar)
{
    if (lugar > 0 && impressoraNota().cancelaItem)
        impressoraNota().cancelaItem(lugar);
    lugar = 0;
}

void cancelaOItem()
{
    for (LinhaGradePendente& l : pendentesItem().grade)
        cancelaNaImpressora(l.naImpressora);
    cancelaNaImpressora(lugarDoItem());
}

} // namespace

// Sends the pending size rows first and the open item last. With no registraItem plugged in there
// is nothing to send and the save goes on.
bool RegistraItemCupomAtual()
{
    const ImpressoraNota& imp = impressoraNota();
    if (!imp.registraItem)
        return true;
    const ItemCupom painel = itemDoPainel();
    const bool grade = pendentesItem().gradeDistribuida;
    // Each size row is a line of its own: its quantity at the item's price
    // (the item's bases stand on the last row only).
    auto linhaDaGrade = [](ItemCupom it, Moeda quantidade, int numItem) {
        it.numItem = numItem;
        it.quantidade = quantidade;
        it.vlrDescit = Moeda();
        // The total is rebuilt from the row's own quantity, with the discount cleared: 3 at 10.00
        // goes out as 30.00.
        it.totalItem = quantidade * it.precoUnit;
        return it;
    };
    for (LinhaGradePendente& l : pendentesItem().grade) {
        // A row that already holds a place is on the coupon; sending it again would print it
        // twice.
        if (l.naImpressora > 0)
            continue;
        l.naImpressora = registra(linhaDaGrade(painel, Moeda::deDouble(l.item.value(QStringLiteral("QUANTIDADE")).toDouble()),
                                               l.item.value(QStringLiteral("Num_Item")).toInt()));
        // The item goes out whole or not at all: one refused row also withdraws the rows sent
        // before it.
        if (l.naImpressora == 0) {
            cancelaOItem();
            return false;
        }
    }
    // With a distributed grid the open item is itself one size row, so it is valued like the
    // others instead of with the panel's discount and bases.
    lugarDoItem() = registra(grade ? linhaDaGrade(painel, painel.quantidade, painel.numItem) : painel);
    if (lugarDoItem() == 0) {
        cancelaOItem();
        return false;
    }
    return true;
}

// Forgetting the document makes the next item open a new coupon, even for the same document key,
// and restarts the places at 1.
void CupomEncerrado()
{
    cupomAberto() = CupomAberto();
    lugarDoItem() = 0;
}

// Unless confirma ran first, leaving the scope withdraws from the printer whatever the item had
// sent.
ItemNaImpressora::~ItemNaImpressora()
{
    if (ativo_)
        cancelaOItem();
}

// Clearing the place as well keeps a later cancelaOItem, run for another item, from cancelling
// this one.
void ItemNaImpressora::confirma()
{
    ativo_ = false;
    lugarDoItem() = 0;
}

} // namespace krav

namespace krav {

// The item save's coupon steps, unless a screen plugs in others.
bool DialogosItemNota::codigoTributacaoCupom() { return CodigoTributacaoCupomItem(); }
bool DialogosItemNota::registraItemCupom() { return RegistraItemCupomAtual(); }
} // namespace krav
