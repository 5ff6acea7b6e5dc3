// The invoice screen's item handlers: opening a new item or an existing
// one, abandoning it, the running totals, the item tab order and "Fechar".
// The item save itself is in gravacao_item.cpp.

#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/itens/pendentes_item.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/nome_literal.h"
#include "data/campo_por_literal.h"
#include "data/sem_valor.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/itens/itens_nota.h"
#include "print/layouts.h"
#include "data/sessao.h"
#include "services/parametros.h"
#include "services/registro.h"

namespace krav {

// ---- the window without a window ---------------------------------------------

void TelaMovFaturaSemJanela::mostraDescricaoItem(const QString& t)
{
    // Without a window, each screen call is logged in `chamadas` in the order it happens;
    // description and unit also keep their latest text.
    descricao = t;
    chamadas << QStringLiteral("descricao ") + t;
}
void TelaMovFaturaSemJanela::mostraUnidadeItem(const QString& t)
{
    unidade = t;
    chamadas << QStringLiteral("unidade ") + t;
}
void TelaMovFaturaSemJanela::focaQuantidadeItem() { chamadas << QStringLiteral("focaQuantidade"); }
void TelaMovFaturaSemJanela::abasDoItem(bool b) { chamadas << QStringLiteral("abasItem %1").arg(b); }
void TelaMovFaturaSemJanela::abasDaListaItens() { chamadas << QStringLiteral("abasLista"); }
void TelaMovFaturaSemJanela::habilitaBasesItem(bool sim) { chamadas << QStringLiteral("bases %1").arg(sim); }
void TelaMovFaturaSemJanela::precosDoItem(const QStringList& e) { chamadas << QStringLiteral("precos ") + e.join(QLatin1Char('|')); }
void TelaMovFaturaSemJanela::primeiroTipoDesconto() { chamadas << QStringLiteral("tipoDesconto"); }
void TelaMovFaturaSemJanela::focaCancelarItem() { chamadas << QStringLiteral("focaCancelar"); }
void TelaMovFaturaSemJanela::mostraTotais(const QString& v, const QString& q) { chamadas << QStringLiteral("totais [%1] [%2]").arg(v, q); }
void TelaMovFaturaSemJanela::aplicaOrdemItens(const OrdemTabulacao& o)
{
    ordemItens = o.linhas;
    chamadas << QStringLiteral("ordemItens");
}
void TelaMovFaturaSemJanela::bipe() { chamadas << QStringLiteral("bipe"); }
void TelaMovFaturaSemJanela::fecha() { chamadas << QStringLiteral("fecha"); }

// ---- helpers ------------------------------------------------------------------

namespace {

Field& fil(const char* nome) { return campoPorLiteral(DMFilial().TFilial, nome); }

// Tests the first digit of the nature as text: 3102 counts as import, 1302 does not.
bool naturezaImportacao(Table& notas) { return campoPorLiteral(notas, "Nat_Oper").AsString().startsWith(QLatin1Char('3')); }

/// A value a text key part compares as text: none, or a text.
bool textoOuNada(const QVariant& v) { return semValor(v) || v.metaType().id() == QMetaType::QString; }

/// Positions `t` (opened on its current index) on the key.
bool posiciona(Table& t, const QVariantList& chave)
{
    if (!t.Active())
        t.Open();
    return t.FindKey(chave);
}

} // namespace

bool parametroTelaFatura(const QString& nome)
{
    // Without a company database the answer is false and the parameter is not read.
    return temBancoEmpresa() && LeParametroBooleano(bancoEmpresa(), QString::number(contexto().FilialAtual), nome);
}

OrdemTabulacao ordemItensNotaPadrao()
{
    // Each entry pairs a control's name with its caption, split by a semicolon; the stop marker
    // fills both halves with itself.
    return OrdemTabulacao(QStringLiteral("CfgTabOrder_ItensNota.ini"),
                          {QStringLiteral("Dbe_Itens_Desc;Descrição do Item"), QStringLiteral("Dbe_Itens_Quantidade;Quantidade do Item"),
                           QStringLiteral("Dbe_Itens_Preco;Preço Unitario do Item"), QStringLiteral("ItensBotaoOK;Botão Gravar do Item"),
                           OrdemTabulacao::PararAqui + QLatin1Char(';') + OrdemTabulacao::PararAqui,
                           QStringLiteral("Dbe_Itens_UnidadePadrao;Unidade do Item"), QStringLiteral("Dbe_Itens_Comissao;Comissão do Item"),
                           QStringLiteral("Dbe_Itens_Largura;Largura do Item"), QStringLiteral("Dbe_Itens_Volumes;Volume do Item"),
                           QStringLiteral("Dbe_Itens_Lote;Lote do Item"), QStringLiteral("Dbe_Itens_Tamanho;Tamanho do Item"),
                           QStringLiteral("Dbe_Itens_Quantidade2;Quantidade 2 do Item")});
}

// ---- opening an item ------------------------------------------------------------

void MovFaturaLogica::ListaBotaoIncluirClick(OrigemItem origem)
{
    // Runs the refusals first, then takes number and deposit from the document's summary, and
    // finally opens the item and its `TNotai_3` row in insert with their defaults. Neither row is
    // posted here.
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    Table& notas = dm_.TNotas;
    Table& itens = dm_.TNotai;
    auto n = [&](const char* nome) -> Field& { return campoPorLiteral(notas, nome); };

    // All five conditions must hold to block the insert; a document not in mode "A", or of a type
    // other than 1, passes.
    if (ModoEdicaoNota == QLatin1String("A") && n("Tipo_Nota").AsInteger() == 1 && ctx.LoginExterno && ctx.UsuarioLogado &&
        temPermissao(QStringLiteral("Bloqueia(o)IncItNfTp1emAlteracao"), true))
        return;
    if (naturezaImportacao(notas) && n("Vlr_TotProd").AsFloat() == 0) {
        dialogos().avisa(QStringLiteral("ATENÇÃO : NOTA DE IMPORTAÇÃO, favor preencher o campo valor total dos produtos no "
                                        "cabeçalho antes de continuar...!"));
        return;
    }
    // Cleared before the next check, so a click ignored there has still reset both flags.
    ItensDePedido = false;
    ProdutoEscolhido = false;
    // In these two installations the item panel's button works only until the partial-order dialog
    // exists; from then on new items must come from that dialog.
    if ((fat == 10 || fat == 126) && dialogosItem->pedidoParcialExiste() && origem != OrigemItem::PedidoParcial)
        return;

    Table& produtos = dm_.TEstProma;
    // The index name is remembered before the switch, since afterwards the table no longer reports
    // the earlier one.
    indiceProduto_ = produtos.IndexName();
    if (!TrocaIndiceTabela(produtos, QString()))
        return;
    // During a pass over many items the running summary stands in for a query per item; otherwise
    // the document is read again.
    const ResumoItens resumo = resumoDaPassagem ? *resumoDaPassagem : resumoItens();
    // The printed line the new item would start on: 9 lines used gives 10.
    LinhasNota = resumo.linhas + 1;

    // Deposit by precedence: the one the stock history dictates, else the last item's, else the
    // branch's, else 1. With a last deposit of 4 and no answer from the history it is 4; with no
    // items and a branch value of 0 it is 1.
    int deposito = resumo.ultimoDeposito;
    if (const int d = depositoDoHistorico(fat, int(n("Est_Hist").AsInteger())))
        deposito = d;
    if (deposito == 0)
        deposito = fil("Cod_Deposi").AsInteger() != 0 ? int(fil("Cod_Deposi").AsInteger()) : 1;

    MaxItensNota = limiteItensNota(MaxItensNota, fat, ctx.ModoFaturamento == QLatin1String("CUP"), int(n("Nat_Oper").AsInteger()),
                                   n("COMPLNATOP").AsString(), int(n("Tipo_Nota").AsInteger()));
    if (MaxItensNota < LinhasNota) {
        dialogos().informa(QStringLiteral("Itens da Nota Fiscal completo"));
        return;
    }

    // The nature is sought before the insert because `IndTotal` below is derived from this table's
    // current row.
    posicionaNaPassagem(dm_.TNatuOper, {"Cod_NatOpe", "COMPLNATOP"}, {n("Nat_Oper").Value(), n("COMPLNATOP").Value()});
    ModoEdicaoItem = QStringLiteral("I");
    if (!itens.Active())
        itens.Open();
    if (!IncluiRegistro(itens))
        return;
    // Cleared only once the insert has succeeded, so a refused insert leaves the pending data as
    // it was.
    pendentesItem().limpa(&itens.banco());
    auto i = [&](const char* nome) -> Field& { return campoPorLiteral(itens, nome); };
    i("Filial").SetAsInteger(ctx.FilialAtual);
    // Follows the highest number rather than the count, so gaps are not reused: items 1, 2 and 5
    // lead to 6.
    i("Num_Item").SetAsInteger(resumo.ultimoItem + 1);
    // The item must carry the header's key exactly, because totals and summary find a document's
    // items by these fields.
    for (const char* k : {"Cod_Clifor", "Num_Nota", "Tipo_Nota", "DT_ENTRADA", "Nat_Oper"})
        i(k).SetValue(n(k).Value());
    i("ComplNatOp").SetValue(n("COMPLNATOP").Value());
    i("VLR_DESCIT").SetAsFloat(0);
    i("DifIcms").SetAsFloat(0);
    // IPI starts outside the ICMS base; the installation and customer rules further down may turn
    // this to "S".
    i("CalcIcmIpi").SetAsString(QStringLiteral("N"));

    Table& ext = dm_.TNotai_3;
    if (!ext.Active())
        ext.Open();
    ext.Append();
    auto e = [&](const char* nome) -> Field& { return campoPorLiteral(ext, nome); };
    // Copied from the item, not the header, because the key includes `Num_Item`; the item's key
    // must therefore be filled before this loop.
    for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"})
        e(k).SetValue(i(k).Value());
    e("CSOSN_pCredSN").SetValue(n("PercIcmsSimples").Value());
    e("PercPis").SetValue(n("PercPis").Value());
    e("PercCofins").SetValue(n("PercCofins").Value());
    e("PercIssqn").SetValue(n("PERC_ISSQN").Value());
    // With the nature table closed or empty the item counts towards the total, the same as a
    // nature without the "S" mark.
    const bool naoSoma = dm_.TNatuOper.Active() && !dm_.TNatuOper.IsEmpty() &&
                         dm_.TNatuOper["NaoSomaTotalProdServ"].AsString() == QLatin1String("S");
    e("IndTotal").SetAsString(naoSoma ? QStringLiteral("N") : QStringLiteral("S"));
    e("IssqnRetido").SetAsString(QStringLiteral("N"));

    // Import documents keep "N". Elsewhere installation 21 takes "S" for every customer, while the
    // four listed ones take it only when the customer is found and marked `Revenda`.
    if (!naturezaImportacao(notas)) {
        bool revenda = false;
        if (fat == 73 || fat == 83 || fat == 221 || fat == 304) {
            // A table of its own, so the lookup moves no cursor that other code is using.
            Table cli(QStringLiteral("Clifor"), &notas.banco());
            revenda = posiciona(cli, {ctx.FilialAtual, n("Cod_Clifor").Value()}) && cli[QStringLiteral("Revenda")].AsBoolean();
        }
        if (fat == 21 || revenda)
            i("CalcIcmIpi").SetAsString(QStringLiteral("S"));
    }
    if (fat == 90) {
        i("Per_Comis1").SetAsFloat(UltimaComissao);
        i("LARGURA").SetAsFloat(1);
        // Only a price still at zero becomes 1; a price already there is kept.
        if (n("Tipo_Nota").AsInteger() == 3 && i("PRECO_UNIT").AsFloat() == 0)
            i("PRECO_UNIT").SetAsFloat(1);
    }
    // The last discount type and value carry over to the new item, replacing the zero discount set
    // above.
    i("DESCIT_PV").SetAsString(UltimoTipoDesconto);
    i("VLR_DESCIT").SetAsFloat(UltimoValorDesconto.paraDouble());
    if (fat == 10 || fat == 121 || fat == 126) {
        tela_.primeiroTipoDesconto();
        // Must follow the carried-over type, which it overrides; the carried value stays.
        i("DESCIT_PV").SetAsString(QStringLiteral("P"));
    }
    // Six digits with the year first, so periods sort in time order even as text.
    i("ANO_MES").SetAsString(n("DT_ENTRADA").AsDate().toString(QStringLiteral("yyyyMM")));
    Table& hist = dm_.THistEst;
    // A history that is not found gives 0, rather than the parameter of whatever row the table
    // stood on.
    i("Parametro").SetAsInteger(posicionaNaPassagem(hist, {"Est_Hist"}, {n("Est_Hist").Value()}) ? hist[QStringLiteral("Param_Hist")].AsInteger()
                                                                                                 : 0);
    i("Cod_Deposi").SetAsInteger(deposito);

    tela_.abasDoItem(n("COMPLNATOP").AsString() == QLatin1String("D"));
    ItemEmAlteracao = false;
    RecalculaImpostosItem = false;
}

namespace {

// Used both for reading the summary and for counting into it, so that the two always follow the
// same rules.
bool resumoTresNomes() { return fil("Usa3NomeNF").AsString() == QLatin1String("S"); }
bool resumoObservacoes() { return contexto().FatModNf == 158; }

} // namespace

ResumoItens MovFaturaLogica::resumoItens()
{
    return resumoItensNota(dm_.TNotas.banco(), documentoDoCabecalho(dm_.TNotas), resumoTresNomes(), resumoObservacoes());
}

bool MovFaturaLogica::posicionaNaPassagem(Table& t, std::initializer_list<const char*> campos, const QVariantList& chave)
{
    // Spares the seek when the table already stands on the wanted row, as when item after item
    // shares the header's nature. It applies only during a pass and in browse state. `campos` must
    // name the fields in the order of `chave`, as they are compared pair by pair.
    if (resumoDaPassagem && t.Active() && t.State() == dsBrowse && !t.IsEmpty() && qsizetype(campos.size()) == chave.size()) {
        bool mesma = true;
        qsizetype k = 0;
        for (const char* c : campos) {
            const Field& f = campoPorLiteral(t, c);
            const QVariant atual = f.Value();
            const QVariant& pedido = chave[k++];
            // Only a value equal in kind and content counts; anything else
            // is sought as before. A text part of no value and an empty one
            // are one key: the seek compares both as the empty text, and a
            // row's empty text reads as no value (a header without a nature
            // complement beside an order's empty one).
            if (tipoTexto(f.DataType()) && textoOuNada(atual) && textoOuNada(pedido))
                mesma = mesma && atual.toString() == pedido.toString();
            else
                mesma = mesma && !semValor(atual) && !semValor(pedido) && atual == pedido;
        }
        if (mesma)
            return true;
    }
    // The seek receives only the values, so `campos` must match the key fields of the table's
    // current index.
    return posiciona(t, chave);
}

void MovFaturaLogica::contaNoResumo(const ItemDoResumo& item)
{
    // Outside a pass there is nothing to maintain, since the next new item reads the document
    // again.
    if (resumoDaPassagem)
        krav::contaNoResumo(*resumoDaPassagem, dm_.TNotas.banco(), item, resumoTresNomes(), resumoObservacoes());
}

void MovFaturaLogica::ListaBotaoAlterarClick(OrigemItem)
{
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    Table& notas = dm_.TNotas;
    Table& itens = dm_.TNotai;
    if (!itens.Active() || itens.IsEmpty())
        return;
    auto i = [&](const char* nome) -> Field& { return itens.FieldByName(nomeLiteral(nome)); };

    if (ModoEdicaoNota == QLatin1String("A") && notas[QStringLiteral("Tipo_Nota")].AsInteger() == 1 && ctx.LoginExterno &&
        ctx.UsuarioLogado && temPermissao(QStringLiteral("Bloqueia(o)AltItNfTp1emAlteracao"), true))
        return;
    ProdutoEscolhido = false;
    ItensDePedido = false;
    if (fat == 10 || fat == 126)
        return;
    const bool dePedido = i("Ord_Compra").AsInteger() != 0;
    // An item taken from an order is refused unless `PermiteAlterarItensNfComPedido` is set, and
    // then only a notice appears. Import documents and the four listed installations skip both.
    if (!naturezaImportacao(notas) && dePedido && !QList<int>{90, 8, 178, 135}.contains(fat)) {
        if (!PermiteAlterarItensNfComPedido) {
            dialogos().mostra(QStringLiteral("Item referente a pedido nao pode ser alterado"));
            return;
        }
        dialogos().informa(QStringLiteral("ATENÇÃO : este item faz referência a pedido!"));
    }
    // The bases are locked only in installation 8, and there only for items that come from an
    // order.
    tela_.habilitaBasesItem(!(fat == 8 && dePedido));

    Table& produtos = dm_.TEstProma;
    indiceProduto_ = produtos.IndexName();
    if (!TrocaIndiceTabela(produtos, QString()))
        return;
    // Brings up the item's product, whose conversion factor and list prices are read further down.
    produtos.FindKey({i("Filial").Value(), i("Cod_Reduz").Value()});

    ModoEdicaoItem = QStringLiteral("A");
    // The lock comes before the first field is written, so an item that cannot be locked stays
    // unchanged.
    if (!TravaRegistro(itens))
        return;
    // The item's value before the edit, taken while its fields are still as stored: bases of 100
    // and 20 with an IPI of 10 give 130. IPI counts here whatever `CalcIcmIpi` holds.
    valorGuardadoItem_ = Moeda::deDouble(i("BT_ICMS").AsFloat()) + Moeda::deDouble(i("BI_ICMS").AsFloat()) +
                         Moeda::deDouble(i("BO_ICMS").AsFloat()) + Moeda::deDouble(i("VLR_IPI").AsFloat());
    tela_.mostraDescricaoItem(i("DESCR_PROD").AsString());
    tela_.mostraUnidadeItem(i("Unid_Pad").AsString());

    // Must precede the division below, which then works on the second quantity instead of the
    // stored one.
    if (fat == 172)
        i("QUANTIDADE").SetValue(i("Quantidade2").Value());
    // A product without a conversion counts one to one, as the save makes it.
    double conversao = produtos[QStringLiteral("CONVERSAO")].AsFloat();
    if (conversao == 0)
        conversao = 1;
    // Turns the stored quantity back into the one typed: 24 stored with a factor of 12 shows 2.
    i("QUANTIDADE").SetAsFloat(i("QUANTIDADE").AsFloat() / conversao);
    // A piece count, where there is one, wins over the converted figure: 5 pieces show 5 whatever
    // the division gave.
    if (i("QTD_PECAS").AsFloat() != 0)
        i("QUANTIDADE").SetAsFloat(i("QTD_PECAS").AsFloat());
    // Matches a flag of exactly one blank; an explicit "N" is left alone.
    if (fat == 21 && i("CalcIcmIpi").AsString() == QLatin1String(" ") && !naturezaImportacao(notas))
        i("CalcIcmIpi").SetAsString(QStringLiteral("S"));

    tela_.abasDoItem(notas[QStringLiteral("COMPLNATOP")].AsString() == QLatin1String("D"));
    if (fat == 10 || fat == 121 || fat == 126) {
        QList<double> listas;
        for (int k = 3; k <= 10; ++k)
            listas << produtos[QStringLiteral("LISTA%1").arg(k)].AsFloat();
        tela_.precosDoItem(krav::precosDoItem(listas));
    }
    RecalculaImpostosItem = false;
    ItemEmAlteracao = true;
    posiciona(dm_.TNatuOper, {notas[QStringLiteral("Nat_Oper")].Value(), notas[QStringLiteral("COMPLNATOP")].Value()});
}

void MovFaturaLogica::ItensBotaoCancelarClick()
{
    tela_.focaCancelarItem();
    // A failure while cancelling the `TNotai_3` row is swallowed, so that the item itself is still
    // cancelled and the screen returns to the list.
    try {
        dm_.TNotai_3.Cancel();
    } catch (...) {
    }
    dm_.TNotai.Cancel();
    // What its dialogs added goes with it.
    pendentesItem().limpa(&dm_.TNotai.banco());
    tela_.abasDaListaItens();
}

// ---- totals, tab order, closing --------------------------------------------------

void MovFaturaLogica::MostraTotaisNota()
{
    // Zeroed first, so a failed read shows zeros instead of totals left from an earlier call; both
    // fields are set only after the query has succeeded.
    TotalItensNota = QuantidadeItensNota = Moeda();
    try {
        const TotaisItens t = totaisItensNota(dm_.TNotas.banco(), documentoDoCabecalho(dm_.TNotas));
        TotalItensNota = t.valor;
        QuantidadeItensNota = t.quantidade;
    } catch (const std::exception&) {
        // As the walk it replaces: an unreadable total shows what it has.
    }
    tela_.mostraTotais(textoTotalNota(TotalItensNota), textoTotalNota(QuantidadeItensNota));
}

void MovFaturaLogica::ConfigTabOrderItens()
{
    // The saved order must be loaded before it is applied, as the screen receives the contents of
    // `OrdemItens` at that moment.
    OrdemItens.carrega(DiretorioIni());
    tela_.aplicaOrdemItens(OrdemItens);
}

void MovFaturaLogica::BotaoFecharClick()
{
    // Set before the close is requested, so that whatever consults the flag during closing already
    // finds it true.
    SaidaPermitida = true;
    tela_.fecha();
}

} // namespace krav
