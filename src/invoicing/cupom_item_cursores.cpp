// The coupon item's tax code and printer call from the invoice screen's
// current rows: the item, its product, client, state, natures and deposit.

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/campo_moeda.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/cupom_nota.h"
#include "invoicing/gravacao_item.h"
#include "invoicing/impostos_cursores.h"
#include "invoicing/impressora_nota.h"
#include "products/tabelas_produtos.h"

namespace krav {

namespace {

// One slot for the whole program carries the tax code between the two steps of an item:
// CodigoTributacaoCupomItem fills it and RegistraItemCupomAtual reads it. The first must therefore
// succeed for an item before the second runs for it.
CodigoCupom& codigoDoItem()
{
    static CodigoCupom c;
    return c;
}

QString texto(DataSet& d, const char* campo) { return d.FieldByName(QString::fromLatin1(campo)).AsString().trimmed(); }
Moeda valor(DataSet& d, const char* campo) { return leMoeda(d.FieldByName(QString::fromLatin1(campo))); }

} // namespace

// Collects the rates and flags of the current rows into one input and lets CodigoTributacaoCupom
// decide. When that finds no code, its message is shown and false is returned, with the slot still
// holding the code of an earlier item.
bool CodigoTributacaoCupomItem()
{
    TDMMovPed& m = DMMovPed();
    const EntradaImpostosItem ei = leEntradaImpostosItem();
    const int filial = contexto().FilialAtual;
    EntradaCodigoCupom e;
    e.modelo = contexto().ModeloEcf;
    e.tipoTribut = ei.filial.tipoTributo;
    e.icmsNatureza = ei.natureza ? ei.natureza->icms : QString();
    e.issqnNaturezaItem = ei.naturezaItem ? ei.naturezaItem->issqn.trimmed() : QString();
    e.substTribProduto = ei.produto.substTrib.trimmed();
    // Without a found product the TEstProma row says nothing about this item, so the level stays
    // empty.
    if (ei.produtoEncontrado)
        e.nivel1Produto = texto(m.TEstProma, "Nivel1");
    registraTabelasProdutos();
    Table& a = m.TAliqBase;
    if (!a.Active())
        a.Open();
    // The key is branch, product and the state's fiscal region, which is an empty string when
    // there is no state. With no matching row aliqBase keeps its initial value.
    if (a.FindKey({filial, ei.item.codReduz, ei.estado ? ei.estado->regiaoFisc : QString()}))
        e.aliqBase = LinhaAliqBaseCupom{valor(a, "BASEICMS"), valor(a, "ALIQCUPOM")};
    // The deposit's own tax flags are read only for the tax type "DP".
    if (e.tipoTribut == QLatin1String("DP")) {
        Table d(QStringLiteral("DEPOSITO"), &m.TNotai.banco());
        d.Open();
        if (d.FindKey({filial, ei.item.codDeposi}))
            e.deposito = LinhaDepositoCupom{texto(d, "Subst_Trib"), texto(d, "Nao_Trib"), valor(d, "BaseIcms"),
                                            valor(d, "AliqCupom")};
    }
    e.aliquotaPadrao = valoresImpostoItem().aliquotaIcmsCalculada;
    Table& f = DMFilial().TFilial;
    // The branch table is not opened here; while it is closed percIssqn keeps its default.
    if (f.Active())
        e.percIssqn = valor(f, "PERC_ISSQN");
    const ImpressoraNota& imp = impressoraNota();
    const CodigoCupom c = CodigoTributacaoCupom(e, imp.aliquotas ? imp.aliquotas() : TabelasAliquotasCupom());
    if (!c.encontrado) {
        dialogos().mostra(c.mensagem);
        return false;
    }
    codigoDoItem() = c;
    return true;
}

bool RegistraItemCupomAtual()
{
    const ImpressoraNota& imp = impressoraNota();
    // With no printer call plugged in there is nothing to register, and true lets the caller carry
    // on.
    if (!imp.registraItem)
        return true;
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
    // The total is rebuilt from the three ICMS amounts of the row: 80, 20 and 0 give 100.
    it.totalItem = valor(i, "BT_ICMS") + valor(i, "BI_ICMS") + valor(i, "BO_ICMS");
    it.cgcCliente = texto(m.TClifor, "CGC");
    Table& f = DMFilial().TFilial;
    if (f.Active())
        it.tipoDescIt = texto(f, "TIPODESCIT");
    it.codigoTributario = codigoDoItem().codigo;
    it.slot = codigoDoItem().slot;
    return imp.registraItem(it);
}

} // namespace krav

namespace krav {

// The item save's coupon steps, unless a screen plugs in others.
bool DialogosItemNota::codigoTributacaoCupom() { return CodigoTributacaoCupomItem(); }
bool DialogosItemNota::registraItemCupom() { return RegistraItemCupomAtual(); }
} // namespace krav
