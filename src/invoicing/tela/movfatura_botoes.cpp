// The invoice screen's buttons and look-ups that open other screens: the
// product's balances and registry, the items from orders, the item's
// observations, the service-list and NCM codes, the referenced NF-e, the
// stamps of the observations and the nature picker of the header.

#include "invoicing/tela/movfatura_logica.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/itens/obs_itens_nota.h"
#include "invoicing/pedidos/TfoPedidosAbertos.h"
#include "invoicing/tela/acoes_nfe_fatura.h"
#include "print/selecao_multipla.h"
#include "products/TfoConsSaldosPorProduto.h"
#include "products/cadastro_produto.h"
#include "registries/TFoCadNatuOper.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/campo_dados.h"

namespace krav {

// Without a window the call is only noted as text, in the order it came: product 12 leaves
// "cadastro 12" in `chamadas`.
void TelaMovFaturaSemJanela::mostraCadastroProduto(int produto) { chamadas << QStringLiteral("cadastro %1").arg(produto); }
void TelaMovFaturaSemJanela::mostraTextoManual(const QString& texto) { chamadas << QStringLiteral("memo ") + texto; }

namespace {

int codigoDe(Table& t)
{
    // A closed or empty table gives 0, which the callers pass on as "no product" instead of
    // reading a field with no row under it.
    return t.Active() && !t.IsEmpty() ? int(t[QStringLiteral("Cod_Reduz")].AsInteger()) : 0;
}

/// The code of a one-pick look-up, without the quotes of a text code.
std::optional<QString> escolheUm(Banco& b, PedidoSelecaoMultipla p)
{
    // `p` is a copy, so forcing a single pick does not touch the caller's request.
    p.maximo = 1;
    std::optional<QString> r;
    // The answer is carried out through `r` because executaComAviso itself only reports success. A
    // failed query and a look-up closed without a choice both end as nullopt.
    if (!executaComAviso([&] { r = PesquisaSelecaoMultipla(&b, p, nullptr); }) || !r)
        return std::nullopt;
    QString codigo = r->trimmed();
    // One pair of quotes is taken off: 'AB12' has six characters, and mid(1, 4) leaves AB12. The
    // size test keeps a lone quote from counting as both ends of a pair.
    if (codigo.size() >= 2 && codigo.startsWith(QLatin1Char('\'')) && codigo.endsWith(QLatin1Char('\'')))
        codigo = codigo.mid(1, codigo.size() - 2);
    // A blank answer, or one that held just the pair of quotes, counts as no choice.
    if (codigo.isEmpty())
        return std::nullopt;
    return codigo;
}

} // namespace

// ---- the product's look-up, balances and registry --------------------------------------------------

std::optional<QString> MovFaturaLogica::BtnConsultaProdutoClick()
{
    // The look-up returns a Cod_Reduz, so the product search is first put back on its code order.
    if (OrdemPesquisa != OrdemPesquisaItens::Codigo)
        ComboBoxOrdemChange(0);
    PedidoSelecaoMultipla p;
    p.selectPart = QStringLiteral(" SELECT Cod_Reduz as Codigo, Nome1 as Descricao FROM Estproma Estproma ");
    p.wherePart = QStringLiteral(" Where Filial = :FILIAL and Situacao = '1'");
    p.colunaCodigo = QStringLiteral("Cod_Reduz");
    p.colunaDescricao = QStringLiteral("Nome1");
    p.parametros.insert(QStringLiteral("FILIAL"), contexto().FilialAtual);
    return escolheUm(dm_.TEstProma.banco(), p);
}


void MovFaturaLogica::JvXPButton5Click()
{
    // Shows the balances of the product of the current item in TNotai, for the present month.
    if (!temPermissao(QStringLiteral("AcessoConsultaSaldoProduto"), true))
        return;
    const QString hoje = this->hoje().toString(QStringLiteral("dd/MM/yyyy"));
    TfoConsSaldosPorProduto saldos;
    // Month and year are cut out of the date text: "05/03/2024" gives "03" from position 3 and
    // "2024" from position 6, joined as "03/2024".
    saldos.posiciona(codigoDe(dm_.TNotai), hoje.mid(3, 2) + QLatin1Char('/') + hoje.mid(6, 4));
    // The query runs before the dialog is shown, and needs the product and month set just above.
    saldos.BotaoOkClick();
    dialogos().executa(saldos);
}

void MovFaturaLogica::JvXPButton8Click()
{
    // Takes the product from the search table TEstProma; ConsultaCadastrodeProdutos1Click does the
    // same for the product of the invoice item.
    if (!temPermissao(QStringLiteral("AcessoCadProdutos"), true))
        return;
    contexto().ProdutoCadastrado = codigoDe(dm_.TEstProma);
    tela_.mostraCadastroProduto(contexto().ProdutoCadastrado);
}

void MovFaturaLogica::ConsultaCadastrodeProdutos1Click()
{
    if (!temPermissao(QStringLiteral("AcessoCadProdutos"), true))
        return;
    // The code is left in the shared context as well as passed to the screen; with no item under
    // the cursor both get 0.
    contexto().ProdutoCadastrado = codigoDe(dm_.TNotai);
    tela_.mostraCadastroProduto(contexto().ProdutoCadastrado);
}

// ---- items from orders and the item's observations ------------------------------------------------

void MovFaturaLogica::ListaBotaoPedidoClick()
{
    // Set before the window opens and kept whatever it returns; BotaoIncluirClick clears it for
    // the next document.
    NotaComPedidosCliente = true;
    const FechamentoPedidos f = abrePedidosAbertos(*this, tela_);
    Contexto& c = contexto();
    // Copied even when zero, so that the values of an earlier order do not stay in the context.
    c.CondicaoPagamentoPedido = f.CondicaoPagamentoPedido;
    c.TransportadoraPedido = f.TransportadoraPedido;
    Table& n = dm_.TNotas;
    // Zero means the orders brought no such code. With neither present the header is not put into
    // edit at all.
    if (f.CondicaoPagamentoPedido > 0 || f.TransportadoraPedido > 0) {
        executaComAviso([&] {
            // Edit is called only when the header is not already being written, which keeps
            // changes in progress. Nothing is posted here; the header stays in edit.
            if (n.State() != dsInsert && n.State() != dsEdit)
                n.Edit();
            if (f.CondicaoPagamentoPedido > 0)
                n[QStringLiteral("Vct_Codigo")].SetAsInteger(f.CondicaoPagamentoPedido);
            if (f.TransportadoraPedido > 0)
                n[QStringLiteral("Tr_Codigo")].SetAsInteger(f.TransportadoraPedido);
        });
    }
    MostraTotaisNota();
}

void MovFaturaLogica::JvXPButton4Click()
{
    // Observations belong to an item, so without a current row there is nothing to attach them to.
    Table& i = dm_.TNotai;
    if (!i.Active() || i.IsEmpty()) {
        dialogos().erro(QStringLiteral(
            "Nenhum item lançado na nota : Para inserir observações do item, primeiro insira o item na nota..."));
        return;
    }
    ObservacoesItemNota();
}

// ---- codes of the item's extension -----------------------------------------------------------------

void MovFaturaLogica::DbeCListServiDblClick()
{
    Banco& b = dm_.TNotai.banco();
    PedidoSelecaoMultipla p = pedidoCodigoDescricao(b, QStringLiteral("CodListaServicos"), QStringLiteral("CListServ"),
                                                    QStringLiteral("Descricao"));
    // The code is text, so the look-up is told to quote it; escolheUm takes the quotes off again
    // before the value is stored.
    p.aspas = QStringLiteral("'");
    executaComAviso([&] { b.garanteTabela(QStringLiteral("CodListaServicos")); });
    const auto codigo = escolheUm(b, p);
    // The look-up may be used just to consult: the chosen code is written only while the item is
    // being edited, and dropped otherwise.
    if (codigo && itemEmEdicao())
        executaComAviso([&] { extensaoItem()[QStringLiteral("CListServ")].SetAsString(*codigo); });
}

void MovFaturaLogica::BotaoPesquisaNcmItemClick()
{
    Banco& b = dm_.TNotai.banco();
    registraTabelasCadastroProduto();
    executaComAviso([&] { b.garanteTabela(QStringLiteral("EstpromaNCM")); });
    PedidoSelecaoMultipla p = pedidoCodigoDescricao(b, QStringLiteral("EstpromaNCM"), QStringLiteral("NCM"), QStringLiteral("Descricao"));
    p.aspas = QStringLiteral("'");
    const auto codigo = escolheUm(b, p);
    if (codigo && itemEmEdicao())
        executaComAviso([&] { extensaoItem()[QStringLiteral("Ncm")].SetAsString(*codigo); });
}

// ---- header and observation tabs --------------------------------------------------------------------

void MovFaturaLogica::JvXPButton3Click()
{
    // The search is an installed action; where none is installed the button does nothing.
    if (const auto& acao = acoesNfeFatura().PesquisaNfeReferenciada)
        acao(*this);
}

std::optional<QString> MovFaturaLogica::JvXPButton6Click()
{
    // Lets the clerk pick a stamp, reads its row again by code and returns its joined lines, also
    // showing them on the screen. Returns nullopt when there was no choice, no such row or a
    // failed read.
    Banco& b = dm_.TNotas.banco();
    executaComAviso([&] { b.garanteTabela(QStringLiteral("Carimbo")); });
    PedidoSelecaoMultipla p = pedidoCodigoDescricao(b, QStringLiteral("Carimbo"), QStringLiteral("Car_Codigo"), QStringLiteral("Descricao"));
    // The list shows the stamp's lines beside its code and description.
    QStringList linhas;
    // The number of lines comes from the catalogue: with CAR_DESC1 to CAR_DESC3 defined, k = 4
    // ends the loop. The numbering must have no gap, since the first missing number stops it.
    for (int k = 1; Catalogo::global().obtem(QStringLiteral("Carimbo")).campo(QStringLiteral("CAR_DESC%1").arg(k)); ++k)
        linhas << b.nomeSql(QStringLiteral("CAR_DESC%1").arg(k));
    // Replaces the prepared SELECT but keeps its Codigo and Descricao aliases. It needs at least
    // one description line, or the column list would end in a comma.
    p.selectPart = QStringLiteral(" SELECT %1 as Codigo, %2 as Descricao, %3 FROM %4 ")
                       .arg(p.colunaCodigo, p.colunaDescricao, linhas.join(QStringLiteral(", ")), b.nomeSql(QStringLiteral("Carimbo")));
    const auto codigo = escolheUm(b, p);
    // `ok` stays false both when nothing was chosen and when the code is not a number, so 0 is
    // never taken for a chosen stamp by accident.
    bool ok = false;
    const int car = codigo ? codigo->toInt(&ok) : 0;
    if (!ok)
        return std::nullopt;
    // Every line the stamp's catalogue has, in order, with nothing between.
    std::optional<QString> texto;
    executaComAviso([&] {
        Table t(QStringLiteral("Carimbo"), &b);
        t.Open();
        // Leaving the lambda here keeps `texto` empty, which the caller sees as nullopt.
        if (!t.FindKey({car}))
            return;
        QString r;
        for (int k = 1; Field* f = t.FindField(QStringLiteral("CAR_DESC%1").arg(k)); ++k)
            r += f->AsString();
        texto = r;
    });
    // A stamp whose lines are all blank still gives an empty text, not nullopt, and is therefore
    // still sent to the screen.
    if (texto)
        tela_.mostraTextoManual(*texto);
    return texto;
}

void MovFaturaLogica::BotaoPesquisarCfopCabClick()
{
    // The picker starts from the nature now in the header, that is code and complement together,
    // since the two form the key of a nature.
    Table& n = dm_.TNotas;
    const auto escolhida = SelecionaNatureza(nullptr, int(n[QStringLiteral("Nat_Oper")].AsInteger()),
                                             n[QStringLiteral("COMPLNATOP")].AsString());
    Table& nat = dm_.TNatuOper;
    executaComAviso([&] {
        // The registry may have changed the natures meanwhile.
        if (nat.Active())
            nat.Close();
        nat.Open();
    });
    if (escolhida) {
        // Both fields are written under one guard: if either fails, `escrito` is false and the
        // steps that follow a change of nature are skipped.
        const bool escrito = executaComAviso([&] {
            if (n.State() != dsInsert && n.State() != dsEdit)
                n.Edit();
            n[QStringLiteral("Nat_Oper")].SetAsInteger(escolhida->first);
            n[QStringLiteral("COMPLNATOP")].SetAsString(escolhida->second);
        });
        // Values set from code do not pass through the input field, so its exit handler is called
        // by hand.
        if (escrito)
            DbeNaturezaNotaExit();
    }
    // Runs even when nothing was picked, because the reopening above lost the nature's position
    // and TNatuOper must stand again on the header's nature.
    executaComAviso([&] {
        nat.Locate(QStringLiteral("Cod_NatOpe;COMPLNATOP"), {n[QStringLiteral("Nat_Oper")].Value(), n[QStringLiteral("COMPLNATOP")].Value()});
    });
}

} // namespace krav
