// An order item: product entry, the client price, the list box, the item
// save, alteration, deletion and cancel.

#include "core/arredondamento.h"
#include "orders/edicao_cursor.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "orders/grade_pedido.h"
#include "orders/instalacoes_pedidos.h"
#include "orders/item_orcamento_pedido.h"
#include "orders/movpedidos_logica.h"
#include "orders/preco_item_pedido.h"
#include "orders/regras_item_pedido.h"
#include "products/saldo_estoque.h"
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "services/registro.h"

namespace krav {

namespace {

// Window name written to the audit log by both the item save and the item deletion.
const QString kJanela = QStringLiteral("foMovPedidos");

using pedidos::emEdicao;

// Positions 1 to 10 match the numbers in the field names, so lista[1] is LISTA1 and lista[2] is
// LISTA2. Position 0 is not filled here.
ListasProduto listasDe(Table& p)
{
    ListasProduto l;
    for (int i = 1; i <= 10; ++i) {
        l.lista[size_t(i)] = Moeda::deDouble(p[QStringLiteral("LISTA%1").arg(i)].AsFloat());
        l.comissao[size_t(i)] = Moeda::deDouble(p[QStringLiteral("PER_COMIS%1").arg(i)].AsFloat());
    }
    return l;
}

QString filialCampo(const char* campo) { return DMFilial().TFilial[QString::fromLatin1(campo)].AsString().trimmed(); }

// The order's key fields of the header, bound in that order.
QVariantList chavePedido(Table& h)
{
    // btnExcluirItensClick also picks values out by position: 0 is the branch, 2 the order number
    // and 3 the client or supplier. Changing this order would break those uses as well as the
    // bound SQL.
    return {h[QStringLiteral("Filial")].Value(), h[QStringLiteral("SISTEMA")].Value(), h[QStringLiteral("Num_PdCp")].Value(),
            h[QStringLiteral("Cod_Clifor")].Value()};
}

} // namespace

// ---- product entry -----------------------------------------------------------------------------

void MovPedidosLogica::DBEditCodRedChange()
{
    // Fills the item from the product the product dataset stands on. The steps build on each
    // other: a general value is set first and the installation rules further down overwrite it, so
    // their order decides the price. Installations 95 and 131 end with a price of 0, which
    // btnGravarItensClick refuses until one is entered. Nothing happens unless the item is being
    // edited and a product is there.
    Table& i = dm_->TPdcpi;
    Table& p = dm_->TEstProma;
    if (!emEdicao(i) || !p.Active() || p.IsEmpty())
        return;
    const Contexto& c = contexto();
    const int inst = c.FatModNf;
    // A SistemaPedido of "1" marks a purchase order; any other value is handled as a sale.
    const bool venda = c.SistemaPedido != QLatin1String("1");
    const auto campo = [&i](const char* n) -> Field& { return i[QString::fromLatin1(n)]; };
    const auto prod = [&p](const char* n) -> Field& { return p[QString::fromLatin1(n)]; };
    // 2, 3, 4, 5
    if (campo("Cod_Reduz").AsInteger() != prod("Cod_Reduz").AsInteger())
        ProdutoAlterado = true;
    // The formula takes part in the client price lookup, so the one of the former product must not
    // survive the change. The comparison that sets ProdutoAlterado stands above because the next
    // line makes both codes equal.
    campo("Formula").SetAsString(QString());
    campo("Cod_Reduz").SetAsInteger(prod("Cod_Reduz").AsInteger());
    campo("DESCR_PROD").SetAsString(prod("NOME1").AsString());
    campo("DESCR_PRO2").SetAsString(prod("NOME2").AsString());
    campo("DESCR_PRO3").SetAsString(prod("NOME3").AsString());
    // These installations sell under the product's second name; a blank one leaves the first name
    // in place.
    if (venda && (inst == 10 || inst == 126) && !prod("NOME2").AsString().trimmed().isEmpty())
        campo("DESCR_PROD").SetAsString(prod("NOME2").AsString());
    // 6
    campo("Unid_Pad").SetAsString(prod("UNID_PAD").AsString());
    if (inst == 150 && prod("Nivel2").AsString().trimmed() == QLatin1String("001"))
        campo("Unid_Pad").SetAsString(QStringLiteral("UN"));
    if (inst == 172)
        campo("Unid_Pad").SetAsString(QStringLiteral("PRS"));
    if (venda && inst == 115)
        campo("COMPLFICHA").SetAsString(QStringLiteral("01"));
    // 7, 8
    const ListasProduto l = listasDe(p);
    Moeda preco;
    if (venda) {
        int n = 1;
        // FatPrecoCl chooses the price list when it is a number from 1 to 6. "3" gives LISTA3,
        // while "C" converts to 0 and so stays at LISTA1; for "C" the client's own price is looked
        // up later, on entering the quantity.
        if (const int f = filialCampo("FatPrecoCl").toInt(); f >= 1 && f <= 6)
            n = f;
        preco = l.lista[size_t(n)];
        // Stored before the seller's discount is taken off, so Lista2 keeps the full list price
        // here.
        campo("Lista2").SetAsFloat(preco.paraDouble());
        if (inst == 74) {
            const double desconto = dm_->TPdcps.banco()
                                        .escalar(QStringLiteral("SELECT Desconto FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
                                                 {c.FilialAtual, dm_->TPdcps[QStringLiteral("Cod_Vend1")].AsInteger()})
                                        .toDouble();
            // The seller's percentage comes off the price, with the discount rounded to four
            // places: 50.00 with 10 % loses 5.00 and becomes 45.00.
            if (desconto != 0)
                preco -= ArredondaAbnt(4, preco * Moeda::deDouble(desconto) / Moeda::deInteiro(100));
        }
        const double custo = prod("ULTIMOCUST").AsFloat();
        // Here LISTA1 works as a divisor of the last cost: a cost of 30 and a list value of 0.6
        // give 50. Both must be nonzero, which avoids a division by zero and keeps the list price
        // when there is no cost.
        if (inst == 113 && custo != 0 && l.lista[1] != Moeda())
            preco = Moeda::deDouble(custo) / l.lista[1];
    } else {
        if (inst != 128)
            campo("PER_IPI").SetAsFloat(prod("PER_IPI_S").AsFloat());
        preco = l.lista[1];
        if (inst == 74) {
            // Purchases of this installation start from the fifth list, and from the second name
            // when there is one.
            preco = l.lista[5];
            if (!prod("NOME2").AsString().trimmed().isEmpty())
                campo("DESCR_PROD").SetAsString(prod("NOME2").AsString());
        }
        // The purchase price starts empty, and since the save refuses a price of 0 the user has to
        // enter one.
        if (inst == 191)
            preco = Moeda();
    }
    // 9
    campo("PRECO_UNIT").SetAsFloat(preco.paraDouble());
    campo("Per_Comis1").SetAsFloat(l.comissao[1].paraDouble());
    // 10
    if (instalacoes::totaisConsumidorSemIpi(inst)) {
        // Replaces the price and commission set above with those of the second list, and drops any
        // earlier discount percentage. The order's financial charge is added to the price only:
        // 200.00 with 3 % becomes 206.00, while Lista2 stays at 200.00.
        Moeda p2 = l.lista[2];
        campo("Per_Comis1").SetAsFloat(l.comissao[2].paraDouble());
        campo("PercDescPreco").SetAsFloat(0);
        campo("Lista2").SetAsFloat(l.lista[2].paraDouble());
        const Moeda despesa = Moeda::deDouble(dm_->TPdcps[QStringLiteral("Desp_Financ")].AsFloat());
        if (despesa != Moeda())
            p2 += ArredondaAbnt(2, despesa * p2 / Moeda::deInteiro(100));
        campo("PRECO_UNIT").SetAsFloat(p2.paraDouble());
    }
    // 11
    if (venda && inst == 192 && AcaoItem == QLatin1String("I") && primeiroItem192) {
        // A further new item repeats the price and commission of item number 1, which
        // btnGravarItensClick remembered after saving it. The values of the product's lists are
        // overwritten.
        campo("PRECO_UNIT").SetAsFloat(primeiroItem192->first);
        campo("Per_Comis1").SetAsFloat(primeiroItem192->second);
    }
    // 12
    if (inst == 95 || inst == 131)
        campo("PRECO_UNIT").SetAsFloat(0);
    // The tool code comes from the product; if it is still 0 at the save, the user is reminded of
    // it.
    if (inst == 95 && c.NomeFilialAtual.toUpper().contains(QLatin1String("GUNRIVAS")))
        campo("Cod_Ferramenta").SetAsInteger(prod("Cod_Ferramenta").AsInteger());
}

// Prepares the quantity and, for a product just changed in a branch priced by client (FatPrecoCl
// "C"), looks up the client's price. ProdutoAlterado is not cleared here, so entering the field
// again during the same edit repeats the lookup with the quantity then present.
void MovPedidosLogica::Dbe_Itens_QuantidadeEnter()
{
    Table& i = dm_->TPdcpi;
    if (!emEdicao(i))
        return;
    const int inst = contexto().FatModNf;
    // A piece count of 0 means that none was given, and the quantity already there is kept.
    const auto pecasNaQuantidade = [&i] {
        if (i[QStringLiteral("Qtd_Pecas")].AsFloat() != 0)
            i[QStringLiteral("QUANTIDADE")].SetAsFloat(i[QStringLiteral("Qtd_Pecas")].AsFloat());
    };
    // These four installations do not take the pieces as the quantity by default; for them the
    // copy waits until the client price lookup asks for it through copiaPecas.
    if (inst != 95 && inst != 131 && inst != 102 && inst != 280)
        pecasNaQuantidade();
    if (!ProdutoAlterado || filialCampo("FatPrecoCl") != QLatin1String("C"))
        return;
    Table& h = dm_->TPdcps;
    // The quantity is passed on as it stands after the copy above, so that copy has to come first.
    // The parts of the result are independent of each other, and an empty one leaves its field or
    // message alone.
    const PrecoClienteItem r = PrecoDoCliente(
        h.banco(), inst, contexto().FilialAtual, int(h[QStringLiteral("Cod_Clifor")].AsInteger()),
        int(i[QStringLiteral("Cod_Reduz")].AsInteger()), i[QStringLiteral("Formula")].AsString(),
        i[QStringLiteral("Unid_Pad")].AsString(), listasDe(dm_->TEstProma), int(h[QStringLiteral("PRZ_VENC1")].AsInteger()),
        Moeda::deDouble(i[QStringLiteral("QUANTIDADE")].AsFloat()), hoje());
    if (!r.mensagem.isEmpty())
        dialogos().mostra(r.mensagem);
    if (!r.aviso.isEmpty())
        tela_->mostraAviso(r.aviso, 2000);
    if (!r.nota.isEmpty())
        tela_->mostraAviso(r.nota, 0);
    if (!r.unidPreco.isEmpty())
        i[QStringLiteral("UnidPreco")].SetAsString(r.unidPreco);
    if (r.copiaPecas)
        pecasNaQuantidade();
    // Without a client price the one set on product entry remains.
    if (r.preco)
        i[QStringLiteral("PRECO_UNIT")].SetAsFloat(r.preco->paraDouble());
}

// Applies a choice in the list box, whose positions mean two different things. For the
// installations of totaisConsumidorSemIpi a position picks a discount percentage; for the others
// it picks one of the product's price lists. Both ways end by writing the first commission and the
// unit price.
void MovPedidosLogica::ComboBox1Change(int posicao, const QList<Moeda>& percentuais)
{
    Table& i = dm_->TPdcpi;
    if (!emEdicao(i))
        return;
    const int inst = contexto().FatModNf;
    const ListasProduto l = listasDe(dm_->TEstProma);
    EscolhaLista e;
    if (instalacoes::totaisConsumidorSemIpi(inst)) {
        e = EscolheListaDescontos(posicao, percentuais, l, Moeda::deDouble(i[QStringLiteral("PercDescPreco")].AsFloat()),
                                  Moeda::deDouble(i[QStringLiteral("DifIcms")].AsFloat()),
                                  Moeda::deDouble(dm_->TPdcps[QStringLiteral("Desp_Financ")].AsFloat()));
        // The position is not a price list in this branch, so ListaPreco is fixed at 1 and the
        // choice is kept in PercDescPreco. Lista2 holds the undiscounted second list.
        i[QStringLiteral("ListaPreco")].SetAsFloat(1);
        i[QStringLiteral("PercDescPreco")].SetAsFloat(e.percentual.paraDouble());
        i[QStringLiteral("Lista2")].SetAsFloat(l.lista[2].paraDouble());
    } else {
        e = EscolheLista(posicao, l);
        i[QStringLiteral("ListaPreco")].SetAsFloat(e.listaPreco);
        // A list that brings no sales code leaves the item's earlier one standing.
        if (!e.codVenda.isEmpty())
            i[QStringLiteral("Cod_Venda")].SetAsString(e.codVenda);
        if (inst == 74) {
            const double desconto = dm_->TPdcps.banco()
                                        .escalar(QStringLiteral("SELECT Desconto FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
                                                 {contexto().FilialAtual, dm_->TPdcps[QStringLiteral("Cod_Vend1")].AsInteger()})
                                        .toDouble();
            // This discount is rounded to two places, unlike the four used on product entry: 5 %
            // of 33.33 is 1.6665, taken as 1.67, which leaves 31.66.
            if (desconto != 0)
                e.preco -= ArredondaAbnt(2, e.preco * Moeda::deDouble(desconto) / Moeda::deInteiro(100));
        }
        i[QStringLiteral("Lista2")].SetAsFloat(e.preco.paraDouble());
    }
    i[QStringLiteral("Per_Comis1")].SetAsFloat(e.comissao1.paraDouble());
    i[QStringLiteral("PRECO_UNIT")].SetAsFloat(e.preco.paraDouble());
}

// Remembers the price the user finds, which Dbe_Itens_PrecoExit compares with the one left behind.
// The reset for installation 131 must come before that, so that a price typed again counts as a
// change even if it equals the old one.
void MovPedidosLogica::Dbe_Itens_PrecoEnter()
{
    Table& i = dm_->TPdcpi;
    if (!emEdicao(i))
        return;
    if (contexto().FatModNf == 131 && AcaoItem == QLatin1String("A"))
        i[QStringLiteral("PRECO_UNIT")].SetAsFloat(0);
    precoNaEntrada = i[QStringLiteral("PRECO_UNIT")].AsFloat();
}

// Lets the user leave the price field, or returns false to hold them there. A changed price on a
// sales order needs an authorisation; when it is refused, the price found on entry is put back and
// the field gets the focus again.
bool MovPedidosLogica::Dbe_Itens_PrecoExit()
{
    Table& i = dm_->TPdcpi;
    if (!emEdicao(i))
        return true;
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    const bool venda = c.SistemaPedido != QLatin1String("1");
    Field& preco = i[QStringLiteral("PRECO_UNIT")];
    // Decided once, before a refused authorisation can put the old price back.
    const bool mudou = preco.AsFloat() != precoNaEntrada;
    const auto pede = [&]() {
        if (autorizaSenha(78))
            return true;
        preco.SetAsFloat(precoNaEntrada);
        tela_->focaPreco();
        return false;
    };
    if (venda && mudou) {
        if (instalacoes::balconistaObrigatorio(inst)) {
            Table& h = dm_->TPdcps;
            // Filled in before the authorisation is asked, so that the order and the client are
            // already in the context when it runs.
            c.TabelaLogSenha = QStringLiteral("CLIFOR");
            c.RegistroLogSenha = QStringLiteral("Pedido: %1 / Cliente: %2")
                                     .arg(h[QStringLiteral("Num_PdCp")].AsInteger())
                                     .arg(h[QStringLiteral("Cod_Clifor")].AsInteger());
            c.OperacaoLogSenha.clear();
        }
        if (!pede())
            return false;
    }
    // For this installation a price changed while altering an item needs the authorisation on
    // purchases too, which the test for sales above lets through.
    if (inst == 51 && AcaoItem == QLatin1String("A") && mudou && !pede())
        return false;
    return true;
}

// ---- production-order number ---------------------------------------------------------------------

std::optional<int> MovPedidosLogica::TomaNumeroOrdemServico()
{
    // Draws the next production-order number from the branch row in a transaction of its own,
    // ahead of the item's. A number drawn for an item that then fails to save is not given back to
    // the branch; it stays in OrdemServicoAtual, where a new attempt finds it and draws no other.
    Table filial(QStringLiteral("Filial"), &dm_->TPdcps.banco());
    int numero = 0;
    const bool ok = GravaCadeia(
        filial.banco(),
        [&](Transacao&) {
            // The row is opened inside the transaction, so that reading the last number, adding
            // one and posting the result belong together. With UltOrdServ at 41, the row is left
            // at 42 and 42 is returned.
            filial.Close();
            filial.SetFiltroIgual({QStringLiteral("Filial")}, {contexto().FilialAtual});
            filial.Open();
            // Throwing here leaves the step before any number has been assigned.
            if (filial.IsEmpty())
                throw ErroBanco(QStringLiteral("Filial não cadastrada"));
            filial.Edit();
            numero = int(filial[QStringLiteral("UltOrdServ")].AsInteger()) + 1;
            filial[QStringLiteral("UltOrdServ")].SetAsInteger(numero);
            filial.Post();
            ponto("ordem");
        },
        {&filial});
    if (!ok)
        return std::nullopt;
    return numero;
}

// ---- item save ---------------------------------------------------------------------------------

bool MovPedidosLogica::btnGravarItensClick()
{
    // Saves the item in four stages: checks and questions, the item's derived fields, one
    // transaction for the rows, then totals and credit. A refused check returns false with the
    // item still being edited, so the user can correct it. A cancelled size or cubic-metre dialog
    // instead drops the edit. Several checks have already written to the item's fields by the time
    // a later one refuses.
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    const bool venda = c.SistemaPedido != QLatin1String("1");
    // Anything but "A" counts as a new item, which matters for the production-order number, the
    // surcharge and the size dialog below.
    const bool novo = AcaoItem != QLatin1String("A");
    Table& h = dm_->TPdcps;
    Table& i = dm_->TPdcpi;
    Table& p = dm_->TEstProma;
    Banco& b = h.banco();
    const auto campo = [&i](const char* n) -> Field& { return i[QString::fromLatin1(n)]; };
    const auto prod = [&p](const char* n) -> Field& { return p[QString::fromLatin1(n)]; };
    if (!emEdicao(i))
        return false;
    const int cliente = int(h[QStringLiteral("Cod_Clifor")].AsInteger());
    const int produto = int(campo("Cod_Reduz").AsInteger());
    const auto para = [](const QString& m) {
        dialogos().mostra(m);
        return false;
    };

    // 1 (whenever the client's price table has the product, as it always did)
    if (produto != 0 && TemPrecoCliente(b, c.FilialAtual, cliente, produto) && !autorizaSenha(218)) {
        dialogos().erro(QStringLiteral("Preço unitário informado menor que tabela de preços por cliente..."));
        return false;
    }
    // 2, 3, 4
    if (instalacoes::balconistaObrigatorio(inst) && campo("QUANTIDADE").AsFloat() <= 0)
        return para(QStringLiteral("Quantidade inválida!"));
    // Installation 172 may save an item without a price.
    if (inst != 172 && campo("PRECO_UNIT").AsFloat() <= 0)
        return para(QStringLiteral("O Preço não pode ser zero"));
    if (produto == 0)
        return para(QStringLiteral("Produto nao pode ser vazio"));
    // Fiscal class, units, commissions and conversion are read from the product dataset, so it has
    // to stand on the item's own product. The checks before step 14 allow for a mismatch; step 14
    // then refuses it, and the code after it reads the product freely.
    const bool produtoNaGrade = p.Active() && !p.IsEmpty() && prod("Cod_Reduz").AsInteger() == produto;
    if (produtoNaGrade && prod("SITUACAO").AsString().trimmed() == QLatin1String("0"))
        return para(QStringLiteral("Produto inativo"));
    // 5
    if (inst == 8 && (produto == 3738 || produto == 3791 || produto == 3792) && !autorizaSenha(197))
        return false;
    // 6: the minimum price of a formula, then the price per package
    if (venda && inst == 95) {
        // The authorisation is asked only when the minimum price is not met, and granting it lets
        // the lower price through.
        if (!RegrasItemPedido(*this, *dm_, *tela_).ValidaPrecoMinimoFormula() && !autorizaSenha(194)) {
            tela_->focaPreco();
            return false;
        }
        const double minimo =
            b.escalar(QStringLiteral("SELECT VlrMinPed FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {c.FilialAtual, cliente})
                .toDouble();
        const double qtd = campo("QUANTIDADE").AsFloat();
        // A client minimum of exactly 1 turns on the price per package for quantities between 0
        // and 1. A quantity of 0.25 at 10.00 becomes a price of 40.00, with "(EMB. 250 gr.)" added
        // to the name. Setting the unit to "EMB" keeps a second save from dividing the price
        // again.
        if (minimo == 1.00 && campo("UnidPreco").AsString().trimmed() != QLatin1String("EMB")
            && prod("REFERENCIA").AsString().trimmed().toUpper() != QLatin1String("CAT") && qtd < 1 && qtd > 0) {
            campo("PRECO_UNIT").SetAsFloat(campo("PRECO_UNIT").AsFloat() / qtd);
            campo("UnidPreco").SetAsString(QStringLiteral("EMB"));
            campo("DESCR_PROD").SetAsString(prod("NOME1").AsString().trimmed() + QStringLiteral(" (EMB. ")
                                            + Format(QStringLiteral("%3d"), {qint64(Trunc(qtd * 1000))})
                                            + QStringLiteral(" gr.)"));
        }
        // A reminder only; the save goes on without the tool code.
        if (c.NomeFilialAtual.toUpper().contains(QLatin1String("GUNRIVAS")) && campo("Cod_Ferramenta").AsInteger() == 0)
            dialogos().mostra(QStringLiteral("Você esqueceu de informar o código da ferramenta."));
    }
    // 7
    if (venda && (inst == 10 || inst == 126) && produtoNaGrade && prod("CLAS_FISC").AsString().trimmed().isEmpty())
        return para(QStringLiteral("Produto sem classificação fiscal!"));
    // 8 (a warning)
    if (inst == 102 && campo("UnidPreco").AsString().trimmed().toUpper() == QLatin1String("LT")) {
        b.garanteTabela(QStringLiteral("Formula"));
        // A formula that is not found also reads as density 0. The user is warned, but the item is
        // still saved.
        if (b.escalar(QStringLiteral("SELECT Densidade FROM Formula WHERE Filial = ? AND Formula = ?"),
                      {c.FilialAtual, campo("Formula").AsString().trimmed()})
                .toDouble()
            == 0)
            dialogos().mostra(QStringLiteral("Fórmula sem densidade. Favor corrigir e regravar este item."));
    }
    // 10, 11
    campo("QUANTIDADE").SetAsFloat(ArredondaAbnt(4, campo("QUANTIDADE").AsFloat()));
    // The quantity has just been rounded to four places, so the second quantity is worked out from
    // the value that will be stored. For an order of type "COZ" it becomes a weight: 20 units with
    // a PESOBRUTO of 1.5 give 30 KG.
    if (venda && inst == 150) {
        campo("Quantid2").SetAsFloat(campo("QUANTIDADE").AsFloat());
        campo("Unid2").SetAsString(campo("Unid_Pad").AsString());
        if (h[QStringLiteral("Tipo")].AsString().trimmed() == QLatin1String("COZ")) {
            campo("Unid2").SetAsString(QStringLiteral("KG"));
            campo("Quantid2").SetAsFloat(campo("QUANTIDADE").AsFloat() * prod("PESOBRUTO").AsFloat());
        }
    }
    // 13: the balance in the product's unit; a conversion of 0 counts as 1
    if (venda && (instalacoes::saldoSempreVerificado(inst)
                  || LeParametroBooleano(b, QString::number(c.FilialAtual), QStringLiteral("BloqLancItSemSaldoPed")))) {
        // Balance of the current month, given as year and month.
        double saldo =
            SaldoEstoque(dm_->TSldProd, hoje().toString(QStringLiteral("yyyyMM")), produto, QString(), 1).paraDouble();
        double conversao = produtoNaGrade ? prod("CONVERSAO").AsFloat() : 1;
        if (conversao == 0)
            conversao = 1;
        // Brings the stock into the unit of the order: a balance of 120 with a conversion of 12 is
        // 10, so an order for 11 is reported as lacking stock.
        saldo /= conversao;
        if (campo("QUANTIDADE").AsFloat() > saldo) {
            dialogos().mostra(QStringLiteral("Produto sem saldo: ") + QString::number(saldo, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')));
            // Installation 7 is only told about the shortage; the others need an authorisation to
            // go on.
            if (inst != 7 && !autorizaSenha(79))
                return false;
        }
    }
    // 14
    if (!produtoNaGrade)
        return para(QStringLiteral("O produto foi alterado"));
    // 15
    if (!venda && inst == 144 && novo && informaItemOrcamento && informaItemOrcamento())
        ItemOrcamentoInformado = true;
    // 16
    const double aberto = campo("QUANTIDADE").AsFloat() - (campo("QT_ENTREGE").AsFloat() + campo("QT_CANCELA").AsFloat());
    // What is still to be delivered: 10 ordered, 3 delivered and 1 cancelled leave 6. Blank
    // delivery fields read as numbers here, while the SQL below needs COALESCE for the same sum.
    campo("Saldo").SetAsFloat(aberto);
    // 17
    if (instalacoes::totaisConsumidorSemIpi(inst) && h[QStringLiteral("Tipo")].AsString().trimmed() != QLatin1String("RES")) {
        QVariantList v{c.FilialAtual, h[QStringLiteral("SISTEMA")].AsString(), cliente, produto,
                       h[QStringLiteral("Num_PdCp")].AsInteger()};
        // Looks for another order of type "RES" of the same client that still has an open quantity
        // of this product. MIN gives a single order number, the lowest, or null when there is
        // none. The message does not stop the save.
        const QVariant reservado = b.escalar(
            QStringLiteral("SELECT MIN(P.Num_PdCp) FROM Pdcps P JOIN Pdcpi I ON I.Filial = P.Filial AND I.SISTEMA = P.SISTEMA "
                           "AND I.Num_Pdcp = P.Num_PdCp AND I.Cod_Clifor = P.Cod_Clifor WHERE P.Filial = ? AND P.SISTEMA = ? "
                           "AND P.Cod_Clifor = ? AND I.Cod_Reduz = ? AND P.Num_PdCp <> ? AND P.Tipo = 'RES' AND "
                           "I.QUANTIDADE - (COALESCE(I.QT_ENTREGE, 0) + COALESCE(I.QT_CANCELA, 0)) > 0"),
            v);
        if (!reservado.isNull())
            dialogos().mostra(QStringLiteral("Este produto esta reservado no pedido: ") + reservado.toString());
    }
    // 18
    int vendedorItens = VendedorItens;
    // The seller rule works on local values. VendedorItens and the header receive them only once
    // the save gets that far, so a refusal further down does not tie the order to a seller.
    std::optional<int> vendedorCabecalho, balconistaCabecalho;
    if (venda && instalacoes::vendedorPorProduto(inst)) {
        b.garanteTabela(QStringLiteral("CLPRVEND"));
        // The assignment is kept per client and product group (Nivel2), not per product.
        const QVariant vinculado = b.escalar(
            QStringLiteral("SELECT Cod_Vende FROM CLPRVEND WHERE Filial = ? AND Cod_Clifor = ? AND Nivel2 = ?"),
            {c.FilialAtual, cliente, prod("Nivel2").AsString()});
        const QString recusa = QStringLiteral("Este produto não pode ser vendido por este vendedor");
        if (!vinculado.isNull()) {
            const int v = vinculado.toInt();
            // The items of one order must agree on the seller. If the first is assigned to seller
            // 12, the order becomes 12's; a later product assigned to 15 is refused, and so is one
            // without an assignment.
            if (vendedorItens != 0 && vendedorItens != v)
                return para(recusa);
            if (vendedorItens == 0) {
                vendedorItens = v;
                vendedorCabecalho = v;
                if (inst == 10) {
                    // Installation 10 also takes the second seller from the assigned seller's
                    // record; a 0 there leaves the header's own value.
                    const int balc = b.escalar(QStringLiteral("SELECT Cod_Vend2 FROM Vendedor WHERE Filial = ? AND "
                                                              "Cod_Vende = ?"),
                                               {c.FilialAtual, v})
                                         .toInt();
                    if (balc != 0)
                        balconistaCabecalho = balc;
                }
            }
        } else if (vendedorItens == 0) {
            // A product without an assignment counts as seller 1's, so it binds a still unbound
            // order to 1 and is accepted later only in an order already bound to 1.
            vendedorItens = 1;
            vendedorCabecalho = 1;
        } else if (vendedorItens != 1) {
            return para(recusa);
        }
    }
    // 19: the production order's number under the branch row's lock
    if (venda && filialCampo("UsaOs") == QLatin1String("S")) {
        // Asked before a number is drawn, so that stopping here uses none up.
        if (preparaOrdemServico && !preparaOrdemServico())
            return false;
        // An altered item keeps the number that btnAlterarItensClick loaded, and a new one draws a
        // number only if none is held yet.
        if (novo && OrdemServicoAtual == 0) {
            const std::optional<int> numero = TomaNumeroOrdemServico();
            if (!numero)
                return false;
            OrdemServicoAtual = *numero;
        }
    }
    // 22 .. 26: the item's own fields
    if (inst == 73 || inst == 83 || inst == 221 || inst == 304)
        campo("Preco_Orig").SetAsFloat(campo("PRECO_UNIT").AsFloat());
    // The item stores the list's code, found through the description shown in the list box. An
    // unknown description leaves the field as it was.
    if (venda && instalacoes::balconistaObrigatorio(inst) && textoListas) {
        b.garanteTabela(QStringLiteral("NomLista"));
        const QVariant lista = b.escalar(QStringLiteral("SELECT Lista FROM NomLista WHERE Filial = ? AND Descricao = ?"),
                                         {c.FilialAtual, textoListas()});
        if (!lista.isNull())
            campo("Lista").SetAsString(lista.toString().trimmed());
    }
    // An item without a Num_Progr of its own takes the header's.
    if ((inst == 168 || inst == 209) && campo("Num_Progr").AsInteger() == 0)
        campo("Num_Progr").SetAsInteger(h[QStringLiteral("Num_Progr")].AsInteger());
    const bool grade = prod("GRADE").AsString().trimmed() == QLatin1String("1");
    bool descartado = false;
    // Fields of an item saved as a single row. A product sold by sizes (GRADE "1") skips this
    // part: a new one goes through the size dialog, and its rows are written by
    // GravaLinhasGradePedido.
    if (!grade) {
        const int vend2 = int(h[QStringLiteral("Cod_Vend2")].AsInteger());
        if ((inst == 10 || inst == 126) && prod("PER_COMIS1").AsFloat() != 0 && vend2 != 205 && vend2 < 300) {
            const double c1 = campo("Per_Comis1").AsFloat();
            // Divides the commission between the two sellers by the product's percentage: with 5 %
            // on the item and 40 on the product, the second seller gets 2 % and the first keeps 3
            // %.
            const double c2 = c1 * prod("PER_COMIS1").AsFloat() / 100;
            campo("Per_Comis2").SetAsFloat(c2);
            campo("Per_Comis1").SetAsFloat(c1 - c2);
        }
        campo("NumOrdServ").SetAsInteger(OrdemServicoAtual);
        if (venda)
            campo("PER_IPI").SetAsFloat(prod("PER_IPI_S").AsFloat());
        // Elsewhere the pieces simply repeat the quantity and the price unit is the product's.
        // Installation 95 is among those left out, so the "EMB" unit set in step 6 survives.
        if (!instalacoes::pecasDoItemMantidas(inst)) {
            campo("Qtd_Pecas").SetAsFloat(campo("QUANTIDADE").AsFloat());
            campo("UnidPreco").SetAsString(prod("UNID_PAD").AsString());
        }
        if (!prod("UNID_PAD").AsString().trimmed().isEmpty())
            campo("Unid_Pad").SetAsString(prod("UNID_PAD").AsString());
        // Compared with the price lists before the payment surcharge below is added; afterwards
        // the price would no longer equal the list it came from.
        campo("TipoPreco").SetAsString(TipoPrecoItem(Moeda::deDouble(campo("PRECO_UNIT").AsFloat()), listasDe(p)));
        // An altered item can still carry a second commission from an earlier save, so it is
        // cleared for these sellers.
        if (vend2 == 205 || vend2 > 300)
            campo("Per_Comis2").SetAsFloat(0);
        // The surcharge of the payment term goes on new items only, otherwise it would be added
        // again with each alteration. At 2.5 %, a price of 80.00 becomes 82.00.
        if (novo) {
            b.garanteTabela(QStringLiteral("Vencto"));
            const double acrescimo =
                b.escalar(QStringLiteral("SELECT VCT_PACRES FROM Vencto WHERE Filial = ? AND Vct_Codigo = ?"),
                          {c.FilialAtual, h[QStringLiteral("Vct_Codigo")].AsInteger()})
                    .toDouble();
            if (acrescimo != 0) {
                const double preco = campo("PRECO_UNIT").AsFloat();
                campo("PRECO_UNIT").SetAsFloat(preco + ArredondaAbnt(4, acrescimo * preco / 100));
            }
        }
        const bool metroCubico = filialCampo("UsaMetrCub") == QLatin1String("S");
        if (!metroCubico) {
            // Dimensions are cleared where the branch does not sell by cubic metre, except in
            // these installations, which keep what was entered.
            if (inst != 75 && inst != 90 && inst != 144)
                for (const char* d : {"Largura2", "Altura", "Compriment"})
                    campo(d).SetAsFloat(0);
        } else if (prod("UNID_PAD").AsString().trimmed() == QLatin1String("M3")) {
            // Cancelling the dimensions dialog discards the whole item. If no dialog is installed,
            // the item goes on with the values it has.
            descartado = dialogoMetroCubico && !dialogoMetroCubico();
        } else if (inst != 144) {
            for (const char* d : {"Largura2", "Altura", "Compriment"})
                campo(d).SetAsFloat(0);
        }
    } else if (novo && inst != 132 && inst != 277 && dialogoGrade && !dialogoGrade()) {
        // Reached when the user leaves the size dialog of a new item without confirming. Altered
        // items and installations 132 and 277 do not open it.
        OperacaoLiberada = false;
        descartado = true;
    }
    if (descartado) {
        // Leaves nothing behind for the next item: the size rows and the quote flag are cleared
        // before the edit is cancelled.
        LinhasGrade.clear();
        ItemOrcamentoInformado = false;
        i.Cancel();
        tela_->mostraItens(false);
        return false;
    }

    // 20, 21, 26.8: the item rows, the production order and its schedule
    // row and the audit line in one transaction.
    // a split item is no longer on the dataset: its first size row speaks for it
    const auto textoItem = [&](const char* n) {
        return LinhasGrade.empty() ? campo(n).AsString() : LinhasGrade.front().value(QString::fromLatin1(n)).toString();
    };
    // The last three texts go in through one arg call, which replaces them in a single pass. A
    // description containing something like "%5" is therefore kept as it is and not filled with
    // the quantity.
    const QString texto = QStringLiteral("%1 de Item Pedido |Numero: %2|Item: %3|Desc: %4|Quant: %5|Preco: %6")
                              .arg(novo ? QStringLiteral("Inclusão") : QStringLiteral("Edição"))
                              .arg(h[QStringLiteral("Num_PdCp")].AsInteger())
                              .arg(produto)
                              .arg(textoItem("DESCR_PROD").trimmed(), textoItem("QUANTIDADE"), textoItem("PRECO_UNIT"));
    // The production order is put together before the transaction opens, so a refusal here leaves
    // the database rows of the item untouched.
    if (venda && filialCampo("UsaOs") == QLatin1String("S") && montaOrdemServico && !montaOrdemServico())
        return false;
    // The seller can be written only to a header being edited, so its lock is taken before the
    // transaction starts.
    if (vendedorCabecalho && !emEdicao(h) && !TravaRegistro(h))
        return false;
    const bool gravado = GravaCadeia(
        b,
        [&](Transacao&) {
            // A new item split by sizes is no longer in edit at this point, and its rows come from
            // LinhasGrade below. For a single item the post comes first, as the steps after it
            // belong to the saved row.
            if (emEdicao(i))
                i.Post();
            if (!LinhasGrade.empty())
                GravaLinhasGradePedido(*this, *dm_);
            else if (ItemOrcamentoInformado && gravaItemOrcamento)
                gravaItemOrcamento();
            ponto("item");
            if (gravaOrdemServico)
                gravaOrdemServico();
            // Installation 161 gets no schedule row even when the hook is set.
            if (gravaPrevisao && inst != 161)
                gravaPrevisao();
            GravaLogSistema(c.FilialAtual, kJanela, novo ? QStringLiteral("I") : QStringLiteral("E"), c.UsuarioAtual,
                            QStringLiteral("Pdcpi"), texto);
            ponto("auditoria");
            // The header is posted inside the transaction, so the item and the seller it binds are
            // saved together or not at all.
            if (vendedorCabecalho) {
                h[QStringLiteral("Cod_Vend1")].SetAsInteger(*vendedorCabecalho);
                if (balconistaCabecalho)
                    h[QStringLiteral("Cod_Vend2")].SetAsInteger(*balconistaCabecalho);
                h.Post();
                ponto("cabecalho");
            }
        },
        {&i});
    ItemOrcamentoInformado = false;
    if (!gravado) {
        LinhasGrade.clear();
        // The header was to receive the seller in this transaction, so its edit is cancelled along
        // with the failed save.
        if (emEdicao(h) && vendedorCabecalho)
            h.Cancel();
        return false;
    }
    if (vendedorCabecalho)
        TravaRegistro(h); // the header goes on being edited
    // From here on the save has succeeded, so the seller worked out above becomes binding for the
    // next items.
    VendedorItens = vendedorItens;
    if (AcaoPedido == QLatin1String("A"))
        PedidoGravado = false;
    // Taken from the dataset after the post, so the remembered values are those of the item just
    // saved.
    memoria.numProgr = int(i[QStringLiteral("Num_Progr")].AsInteger());
    memoria.deposito = int(i[QStringLiteral("Cod_Deposi")].AsInteger());
    memoria.tipoDesconto = i[QStringLiteral("DES_PR_VLR")].AsString();
    memoria.desconto = i[QStringLiteral("VLR_DESCIT")].AsFloat();
    // Only item number 1 sets the pair that DBEditCodRedChange gives to the new items after it.
    if (venda && inst == 192 && novo && i[QStringLiteral("Num_Item")].AsInteger() == 1)
        primeiroItem192 = std::make_pair(i[QStringLiteral("PRECO_UNIT")].AsFloat(), i[QStringLiteral("Per_Comis1")].AsFloat());

    // 28: totals and credit after the commit
    CalculaTotaisPedidoAtual();
    if (c.ControlaLimiteCredito && venda) {
        const double limite =
            b.escalar(QStringLiteral("SELECT LimitCred FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {c.FilialAtual, cliente})
                .toDouble();
        // Uses the order total, so CalculaTotaisPedidoAtual has to run first. A limit of 1000 with
        // 700 open and an order of 350 leaves -50. Reaching exactly 0 already counts as exceeded.
        CreditoDisponivel = Moeda::deDouble(limite) - (SaldoAbertoCliente + ValorTotalPedido);
        tela_->mostraCredito(CreditoDisponivel);
        LimiteCreditoExcedido = false;
        if (CreditoDisponivel <= Moeda()) {
            dialogos().informa(QStringLiteral("LIMITE DE CREDITO DO CLIENTE ULTRAPASSADO"));
            LimiteCreditoExcedido = true;
            // The item is already saved at this point; the authorisation only lifts the mark on
            // the order. Installation 121 has no such way out.
            if (inst != 121 && autorizaSenha(139))
                LimiteCreditoExcedido = false;
        }
    }
    // 29, 30
    if (instalacoes::totaisConsumidorSemIpi(inst))
        tela_->habilitaVendedores(false);
    tela_->mostraItens(AcaoPedido == QLatin1String("I"));
    return true;
}

// Opens the current item for alteration. The refusals come before the lock, so a refused item is
// never left in edit, although AcaoItem already says "A" by then. The product dataset is moved to
// the item's product because the save reads from it and refuses an item whose product is not the
// current one.
bool MovPedidosLogica::btnAlterarItensClick()
{
    Table& i = dm_->TPdcpi;
    const int inst = contexto().FatModNf;
    AcaoItem = QStringLiteral("A");
    if (inst == 138 || inst == 139 || i.IsEmpty())
        return false;
    if (inst == 51 && !autorizaSenha(192))
        return false;
    const double aberto = i[QStringLiteral("QUANTIDADE")].AsFloat()
                          - (i[QStringLiteral("QT_ENTREGE")].AsFloat() + i[QStringLiteral("QT_CANCELA")].AsFloat());
    // An item with nothing left to deliver can no longer be altered in this installation.
    if (inst == 10 && aberto <= 0) {
        dialogos().mostra(QStringLiteral("Item com entrega total"));
        return false;
    }
    if (inst == 131 && i[QStringLiteral("Qtd_Pecas")].AsFloat() != 0) {
        dialogos().mostra(QStringLiteral("Não é possível alterar item por Litro"));
        return false;
    }
    // Cleared so that entering the quantity does not replace the agreed price with the client's
    // table price, unless the product is changed during this edit.
    ProdutoAlterado = false;
    Table& p = dm_->TEstProma;
    if (!p.Active())
        p.Open();
    if (!p.Locate(QStringLiteral("Filial;Cod_Reduz"), {contexto().FilialAtual, i[QStringLiteral("Cod_Reduz")].AsInteger()})) {
        dialogos().mostra(QStringLiteral("Produto nao cadastrado"));
        return false;
    }
    CalculaTotaisPedidoAtual();
    if (!TravaRegistro(i))
        return false;
    // Holding the item's own number keeps the save from losing it: the save writes
    // OrdemServicoAtual back to the item.
    OrdemServicoAtual = int(i[QStringLiteral("NumOrdServ")].AsInteger());
    tela_->mostraEditorItem();
    if (i[QStringLiteral("Qtd_Pecas")].AsFloat() != 0) {
        // The editor works on the piece count, so the stored quantity is replaced by it. For
        // installation 95 the price is emptied as well and has to be entered anew before the item
        // can be saved.
        i[QStringLiteral("QUANTIDADE")].SetAsFloat(i[QStringLiteral("Qtd_Pecas")].AsFloat());
        if (inst == 95)
            i[QStringLiteral("PRECO_UNIT")].SetAsFloat(0);
    }
    return true;
}

// The quote side is written only during a save, so dropping the edit and the flag is enough to
// abandon a link chosen in the dialog.
void MovPedidosLogica::btnCancelarItemClick()
{
    if (emEdicao(dm_->TPdcpi))
        dm_->TPdcpi.Cancel();
    ItemOrcamentoInformado = false;
    tela_->mostraItens(false);
}

// ---- item deletion -----------------------------------------------------------------------------

bool MovPedidosLogica::btnExcluirItensClick()
{
    // Deletes the current item and the rows that depend on it through SQL, in one transaction. The
    // keys and the audit text are copied from the datasets beforehand, while the row still exists.
    // Totals, credit and seller follow after the commit.
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    const bool venda = c.SistemaPedido != QLatin1String("1");
    Table& h = dm_->TPdcps;
    Table& i = dm_->TPdcpi;
    Banco& b = h.banco();
    if (!i.Active() || i.IsEmpty())
        return false;
    if (!autorizaSenha(210))
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma exclusao do item ?")) != Botao::Sim)
        return false;
    QVariantList chave = chavePedido(h);
    const int sequencia = int(i[QStringLiteral("Sequencia")].AsInteger());
    const int numItem = int(i[QStringLiteral("Num_Item")].AsInteger());
    const int numOrdServ = int(i[QStringLiteral("NumOrdServ")].AsInteger());
    // The item and its schedule row are found by Sequencia, while its notes and the quote link go
    // by Num_Item, so the two numbers must not be exchanged.
    QVariantList doItem = chave;
    doItem << sequencia;
    // Shared by the count and the deletion, so the row that blocks installation 116 is the same
    // one the others delete; doItem supplies its five values in this order.
    const QString previsao = QStringLiteral(" FROM PREVPROD WHERE Filial = ? AND Sistema = ? AND Num_PdCp = ? AND "
                                            "Cod_CliFor = ? AND Sequencia = ?");
    if (inst == 116 && b.escalar(QStringLiteral("SELECT COUNT(*)") + previsao, doItem).toInt() > 0) {
        dialogos().mostra(QStringLiteral("Este item está programado, impossível excluir!"));
        return false;
    }
    const QString texto = QStringLiteral("Exclusão de Item Pedido |Numero: %1|Item: %2|Desc: %3|Quant: %4|Preco: %5")
                              .arg(h[QStringLiteral("Num_PdCp")].AsInteger())
                              .arg(i[QStringLiteral("Cod_Reduz")].AsInteger())
                              .arg(i[QStringLiteral("DESCR_PROD")].AsString().trimmed(),
                                   i[QStringLiteral("QUANTIDADE")].AsString(), i[QStringLiteral("PRECO_UNIT")].AsString());
    // Sales orders: the header (its lock taken first) loses its remittance
    // number in the same transaction, its pending changes posted with it.
    if (venda && !emEdicao(h) && !TravaRegistro(h))
        return false;
    // The dependent rows go before the item itself. If a step fails, the item, its notes, its
    // schedule row and the header change are meant to stand or fall together.
    const bool feito = GravaCadeia(
        b,
        [&](Transacao&) {
            b.executa(QStringLiteral("DELETE") + previsao, doItem);
            // A production order is removed only for sales, in branches that use them, and when
            // the item carries a number above 0.
            if (venda && excluiOrdemServico && numOrdServ > 0 && filialCampo("UsaOs") == QLatin1String("S"))
                excluiOrdemServico(numOrdServ);
            QVariantList obs = chave;
            obs << numItem;
            b.executa(QStringLiteral("DELETE FROM ObsPdcpi WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND "
                                     "Cod_Clifor = ? AND Num_Item = ?"),
                      obs);
            // The supplier goes before the order number in this call, hence position 3 ahead of 2.
            if (!venda)
                LiberaPartesOrcamento(b, chave[0].toInt(), chave[3].toInt(), chave[2].toInt(), numItem);
            GravaLogSistema(c.FilialAtual, kJanela, QStringLiteral("X"), c.UsuarioAtual, QStringLiteral("Pdcpi"), texto);
            ponto("auditoria");
            b.executa(QStringLiteral("DELETE FROM Pdcpi WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND "
                                     "Cod_Clifor = ? AND Sequencia = ?"),
                      doItem);
            ponto("itens");
            if (venda) {
                h[QStringLiteral("Num_Progr")].SetAsInteger(0);
                h.Post();
                ponto("cabecalho");
            }
        },
        {});
    // Stands before the test of the result, because the header has to return to edit after a
    // failed deletion as well.
    if (venda && !emEdicao(h))
        TravaRegistro(h); // back into edit, as the screen keeps it
    if (!feito)
        return false;
    // The row was deleted by SQL behind the dataset, which would still show it; the totals and the
    // test for an empty order below need the current rows.
    i.Refresh();
    if (AcaoPedido == QLatin1String("A"))
        PedidoGravado = false;
    CalculaTotaisPedidoAtual();
    if (c.ControlaLimiteCredito) {
        const double limite = b.escalar(QStringLiteral("SELECT LimitCred FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                        {c.FilialAtual, chave[3]})
                                  .toDouble();
        CreditoDisponivel = Moeda::deDouble(limite) - (SaldoAbertoCliente + ValorTotalPedido);
        tela_->mostraCredito(CreditoDisponivel);
        // Worked out anew after the deletion, so the mark can be lifted as well as set. With a
        // limit of 1000 and 700 open, a total falling from 350 to 300 leaves 0, which still counts
        // as exceeded; 299 clears it.
        LimiteCreditoExcedido = CreditoDisponivel <= Moeda();
    }
    if (instalacoes::totaisConsumidorSemIpi(inst) && i.IsEmpty()) {
        // With the last item gone, nothing binds the order to a seller any more: the choice is
        // opened again and the next item may set a new one.
        VendedorItens = 0;
        tela_->habilitaVendedores(true);
    }
    return true;
}

} // namespace krav
