/*
 * Checks how order items are priced, saved and deleted, and how the order screen is configured per
 * installation number. The plain tests call pricing and set-up functions on values built in
 * memory. The parameterized ones seed tables through the fixture, put an installation number in
 * the context, drive the order logic as the screen would, and then compare rows, requested
 * passwords and audit lines. Dialogs are scripted before the click that opens them, since the
 * click does not return until they are answered. A second process plays the other station when a
 * lock or a sudden death is needed.
 */
#include "invoicing/gravacao/gravacao_nota.h"
#include "support/moeda_teste.h"
#include "orders/configuracao_pedidos.h"
#include "orders/pedido_fixture.h"
#include "orders/preco_item_pedido.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::EmpresaPedido;

namespace {

using krav::teste::m;

// Fills the price lists from index 1, leaving index 0 and the lists not given at their defaults.
// The commission of a list is its own number, so listas({10, 20}) gives lista[2] = 20 and
// comissao[2] = 2, and a test can tell from the commission which list was taken.
ListasProduto listas(std::initializer_list<double> valores)
{
    ListasProduto p;
    int i = 1;
    for (double v : valores) {
        p.lista[size_t(i)] = m(v);
        p.comissao[size_t(i)] = m(i);
        ++i;
    }
    return p;
}

// ---------------------------------------------------------------- pure pricing

TEST(PrecoItemPedido, FaixasTipoDePrecoEListas)
{
    // Lists 3 and 6 both hold 30 on purpose of the later checks: a result has to be told apart by
    // list number or commission, not by price. With term 0 the quantities sit on both sides of the
    // limits: 5 still gives 30, 5.01 gives 20 (list 2), 15 still gives 20, and 15.5 gives 50 (list
    // 5). With term 30 the quantity stops mattering and list 4 gives 40.
    const ListasProduto p = listas({10, 20, 30, 40, 50, 30});
    const struct {
        int prazo;
        double quantidade, preco;
    } faixas[] = {{0, 5, 30}, {0, 5.01, 20}, {0, 15, 20}, {0, 15.5, 50}, {30, 1, 40}, {30, 100, 40}};
    for (const auto& f : faixas)
        EXPECT_EQ(PrecoPorFaixa95(f.prazo, m(f.quantidade), p), m(f.preco)) << f.quantidade << " " << f.prazo;

    // An exact match with list 3, 4 or 5 gives its own letter, and the case of "A" and "a"
    // matters. Other prices depend on list 2: 20 and 25 give "C", while 19.99, one cent below it,
    // gives "*".
    const struct {
        double preco;
        const char* tipo;
    } tipos[] = {{30, "Q"}, {40, "A"}, {50, "a"}, {25, "C"}, {19.99, "*"}, {20, "C"}};
    for (const auto& t : tipos)
        EXPECT_EQ(TipoPrecoItem(m(t.preco), p), QLatin1String(t.tipo)) << t.preco;

    // The position counts from 0 and the list from 1, so position 3 means list 4; position -1,
    // nothing chosen, falls back to list 1 just as position 0 does. Positions 2 and 5 both cost 30
    // yet must return lists 3 and 6, which shows that the choice follows the position and not the
    // price.
    const struct {
        int posicao;
        double preco;
        int lista;
        const char* venda;
        double comissao;
    } escolhas[] = {{-1, 10, 1, "", 1}, {0, 10, 1, "", 1}, {1, 20, 2, "1", 2}, {2, 30, 3, "1", 3}, {3, 40, 4, "2", 4},
                    {5, 30, 6, "2", 6}};
    for (const auto& e : escolhas) {
        const EscolhaLista r = EscolheLista(e.posicao, p);
        EXPECT_EQ(r.preco, m(e.preco)) << e.posicao;
        EXPECT_EQ(r.listaPreco, e.lista);
        EXPECT_EQ(r.codVenda, QLatin1String(e.venda));
        EXPECT_EQ(r.comissao1, m(e.comissao));
    }
}

// Installations 10, 121, 126: each step rounded to cents, in order.
TEST(PrecoItemPedido, ListaDeDescontosPassoAPasso)
{
    // Here the lists do not all hold prices: list 2 is the base price 33.33, and lists 3 and 4 are
    // discount percentages. The lists left at zero produce no entry, so the texts are the title
    // plus two percentages.
    ListasProduto p = listas({0, 33.33, 5, 7.5});
    const EntradasDesconto e = EntradasListaDescontos(p);
    EXPECT_EQ(e.textos, (QStringList{QStringLiteral("PREÇO UNIT."), QStringLiteral(" 5,00"), QStringLiteral(" 7,50")}));
    const struct {
        int posicao;
        double percDesc, difIcms, despesa, preco, percentual, comissao;
    } casos[] = {
        // 33.33 - 1.67 (5 %: 1.6665) = 31.66; + 2 % (0.6332) = 32.29; - 1 % (0.3229) = 31.97
        {1, 0, 1, 2, 31.97, 5, 3},
        // position 0: + 2 % = 34.00 (0.6666 -> 0.67), - 1 % (0.34) = 33.66
        {0, 9, 1, 2, 33.66, 0, 2},
        // none: - 10 % (3.333 -> 3.33) = 30.00, nothing else
        {-1, 10, 0, 0, 30.00, 10, 1},
        // 7.5 %: 33.33 - 2.50 (2.49975) = 30.83
        {2, 0, 0, 0, 30.83, 7.5, 4},
    };
    // The commission comes from list position + 2: position 1 gives 3, and -1 gives 1. The typed
    // percentage counts just for position -1; at position 0 the 9 is ignored and the returned
    // percentual is 0.
    for (const auto& c : casos) {
        const EscolhaLista r = EscolheListaDescontos(c.posicao, e.percentuais, p, m(c.percDesc), m(c.difIcms), m(c.despesa));
        EXPECT_EQ(r.preco, m(c.preco)) << c.posicao << " " << r.preco.paraDouble();
        EXPECT_EQ(r.percentual, m(c.percentual)) << c.posicao;
        EXPECT_EQ(r.comissao1, m(c.comissao)) << c.posicao;
    }
}

// ---------------------------------------------------------------- set-up

TEST(ConfiguracaoPedidos, ListasEOrdens)
{
    // Trailing zero terms are dropped, but a zero ahead of a filled term is kept and written with
    // two digits, hence "00/30".
    EXPECT_EQ(DescricaoPrazo({30, 60, 90, 0, 0, 0, 0, 0, 0, 0}), QStringLiteral("30/60/90"));
    EXPECT_EQ(DescricaoPrazo({0, 30, 0, 0, 0, 0, 0, 0, 0, 0}), QStringLiteral("00/30"));
    EXPECT_EQ(TiposPedido(185, false, {}).size(), 9);
    EXPECT_EQ(TiposPedido(185, false, {}).mid(7), (QStringList{"REPOSICAO", "FALTAS"}));
    EXPECT_EQ(TiposPedido(150, false, {}), (QStringList{"COZINHA", "ESPECIAL", "TELE ENTREGA", "OUTROS"}));
    // The flag adds three order types for installation 150, from four to seven.
    EXPECT_EQ(TiposPedido(150, true, {}).size(), 7);
    EXPECT_EQ(TiposPedido(95, false, QStringLiteral("Gunrivas Centro")), (QStringList{"PEDIDO", "AMOSTRA"}));
    EXPECT_EQ(OrdemPesquisaProdutos(128, {}), QStringLiteral("NOME"));
    // A stored order is recognised whatever its letter case and comes back in capitals. An unknown
    // one, such as OUTRA below, is not passed through: installation 7 gets CODIGO instead.
    EXPECT_EQ(OrdemPesquisaProdutos(128, QStringLiteral("referencia")), QStringLiteral("REFERENCIA"));
    EXPECT_EQ(OrdemPesquisaProdutos(7, QStringLiteral("OUTRA")), QStringLiteral("CODIGO"));
    const OrdemTabulacao itens = OrdemCamposItensPedido();
    EXPECT_EQ(itens.nomeArquivo(), QStringLiteral("CfgTabOrder_ItensPedido.ini"));
    // The sizes and the stop marker at index 5 pin the default tab order, so adding, removing or
    // moving a field in it means updating these numbers too.
    EXPECT_EQ(itens.padrao().size(), 25);
    EXPECT_EQ(itens.padrao()[5], QStringLiteral("Parar Aqui...;Parar Aqui..."));
    EXPECT_EQ(OrdemCamposCabecalhoPedido().padrao().size(), 21);
    const EstadoTelaPedidos e121 = EstadoTelaPedidosDe(121, false, {});
    EXPECT_FALSE(e121.depositoHabilitado);
    EXPECT_FALSE(e121.comissao1Habilitada);
    EXPECT_TRUE(e121.alteraDescricaoVisivel);
    EXPECT_EQ(EstadoTelaPedidosDe(131, true, {}).rotuloFormula, QStringLiteral("REF."));
    EXPECT_EQ(EstadoTelaPedidosDe(7, true, {}).rotuloBalconista, QStringLiteral("Comprador"));
}

// The return value is the number of rows filled in. The first call completes rows 1 and 2 and
// returns 2; the second finds nothing blank and returns 0. Row 3 keeps "A VISTA" although its term
// of 7 would describe it differently, so a description typed by hand is not overwritten.
TEST_P(EmpresaPedido, DescricoesDosPrazosUmaVez)
{
    teste::gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 1}, {"VCT_VENC1", 30}, {"VCT_VENC2", 60}, {"VCT_VENC3", 90}});
    teste::gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 2}, {"VCT_VENC2", 30}});
    teste::gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 3}, {"VCT_VENC1", 7}, {"Descricao", "A VISTA"}});
    EXPECT_EQ(CompletaDescricoesPrazos(banco(), 1), 2);
    EXPECT_EQ(CompletaDescricoesPrazos(banco(), 1), 0);
    QStringList d;
    QSqlQuery q = banco().executa(QStringLiteral("SELECT Descricao FROM Vencto ORDER BY Vct_Codigo"));
    while (q.next())
        d << q.value(0).toString().trimmed();
    EXPECT_EQ(d, (QStringList{"30/60/90", "00/30", "A VISTA"}));
}

// ---------------------------------------------------------------- client price

TEST_P(EmpresaPedido, PrecoDoClientePorInstalacao)
{
    produto(10);
    // One client row serves the whole table of cases: price 2.0, list 3 and a dollar date.
    // Depending on the installation it is read as 2.0 directly, as 2.0 x 5.25 = 10.50 through the
    // rate stored below, or as a pointer to list 3, which is 30.
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 10}, {"Formula", ""}, {"PRECO", 2.0},
                                   {"Data_Dolar", QDate(2026, 1, 10)}, {"Lista", "3"}, {"Observacao", "NOTA"}});
    registraTabelasGravacaoNota();
    teste::gravaLinha("Valores", {{"Cod_Moeda", "1"}, {"Data", QDate(2026, 1, 10)}, {"Valor", 5.25}});
    const ListasProduto p = listas({10, 20, 30, 40, 50, 60});
    // Later than the stored rate's date, so the conversion has to work without a rate registered
    // for this day.
    const QDate hoje(2026, 2, 1);
    struct Caso {
        const char* nome;
        int instalacao;
        const char* formula;
        std::optional<double> preco;
        const char* aviso;
    };
    // The formula AZUL has no row of its own. Installation 7 then returns no price and a notice,
    // while 147 goes back to the row with the blank formula and converts it to 10.50. An absent
    // price is nullopt, which is not the same as a price of zero.
    const Caso casos[] = {
        {"sem formula", 7, "", 2.0, ""},
        {"formula sem linha fora da regra", 7, "AZUL", std::nullopt, "Cliente Sem Preço Cadastrado"},
        {"formula sem linha volta a linha sem formula em dolar", 147, "AZUL", 10.5, ""},
        {"95 em dolar arredondado", 95, "", 10.5, ""},
        {"86 lista da linha", 86, "", 30.0, ""},
    };
    for (const Caso& c : casos) {
        const PrecoClienteItem r =
            PrecoDoCliente(banco(), c.instalacao, 1, 5, 10, QString::fromLatin1(c.formula), "UN", p, 0, m(3), hoje);
        EXPECT_EQ(r.preco.has_value(), c.preco.has_value()) << c.nome;
        if (r.preco && c.preco) {
            EXPECT_EQ(*r.preco, m(*c.preco)) << c.nome << " " << r.preco->paraDouble();
        }
        EXPECT_EQ(r.aviso, QString::fromUtf8(c.aviso)) << c.nome;
    }
    // 95 without any row: the quantity bands; a row whose rate is missing says so
    const PrecoClienteItem faixa = PrecoDoCliente(banco(), 95, 1, 6, 10, {}, "UN", p, 0, m(16), hoje);
    // Client 6 has no row, so the price comes from the bands: 16 units at term 0 is above 15 and
    // takes list 5, 50. The notice is still given although a price was found.
    EXPECT_EQ(faixa.preco, m(50));
    EXPECT_EQ(faixa.aviso, QStringLiteral("Cliente Sem Preço Cadastrado"));
    banco().executa(QStringLiteral("DELETE FROM Valores"));
    // Client 5 does have a row, but its rate has just been deleted. This is reported in mensagem,
    // a different field from the aviso used for a missing client price.
    const PrecoClienteItem semDolar = PrecoDoCliente(banco(), 95, 1, 5, 10, {}, "UN", p, 0, m(3), hoje);
    EXPECT_EQ(semDolar.mensagem, QStringLiteral("valor do dolar nao cadastrado"));
}

// ---------------------------------------------------------------- item save

TEST_P(EmpresaPedido, GravacaoDoItemParaOndeDeve)
{
    produto(10);
    produto(3738);
    produto(20, {{"Nivel2", "777"}});
    // One attempt to save an item. saldo is the stock written beforehand, with 0 meaning no stock
    // row at all; senha is the answer given to password requests; mensagens are the dialogs
    // expected, in order; senhas are the password numbers that must have been asked for, an empty
    // list meaning none.
    struct Caso {
        const char* nome;
        int instalacao;
        int produto;
        double quantidade, preco, saldo;
        std::function<void()> prepara;
        bool senha;
        QStringList mensagens;
        QList<int> senhas;
        bool gravado;
    };
    // The same shortage, 5 wanted with 3 in stock, is handled in two ways: installation 7 warns
    // and saves, while 10 warns and then saves only if password 79 is accepted. In the client
    // price cases the message appears after password 218 is refused, so the accepted case scripts
    // no dialog.
    const std::vector<Caso> casos = {
        {"simples", 1, 10, 2, 12, 0, [] {}, true, {}, {}, true},
        {"preco do cliente recusado", 1, 10, 2, 12, 0,
         [] { teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 10}, {"Formula", "X"}}); },
         false, {QStringLiteral("Preço unitário informado menor que tabela de preços por cliente...")}, {218}, false},
        {"preco do cliente liberado", 1, 10, 2, 12, 0,
         [] { teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 10}, {"Formula", "X"}}); },
         true, {}, {218}, true},
        {"preco zero", 1, 10, 2, 0, 0, [] {}, true, {QStringLiteral("O Preço não pode ser zero")}, {}, false},
        {"8 produto reservado recusado", 8, 3738, 1, 12, 0, [] {}, false, {}, {197}, false},
        {"7 sem saldo avisa e grava", 7, 10, 5, 12, 3, [] {}, false, {QStringLiteral("Produto sem saldo: 3")}, {}, true},
        {"10 sem saldo pede a 79", 10, 10, 5, 12, 3, [] {}, false, {QStringLiteral("Produto sem saldo: 3")}, {79},
         false},
        {"10 sem saldo liberado pela 79", 10, 10, 5, 12, 3, [] {}, true, {QStringLiteral("Produto sem saldo: 3")}, {79},
         true},
        // without stock and a conversion of 0 the check still stops it
        {"10 conversao zero conta como um", 10, 10, 2, 12, 0,
         [this] { banco().executa(QStringLiteral("UPDATE Estproma SET CONVERSAO = 0")); }, false,
         {QStringLiteral("Produto sem saldo: 0")}, {79}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The order is set up again for each case, because a case that saved has left an item 3
        // behind and the count below expects exactly one.
        pedido();
        // The table is ensured first, since the DELETE would fail if no earlier step had created
        // it.
        banco().garanteTabela(QStringLiteral("Precocli"));
        banco().executa(QStringLiteral("DELETE FROM Precocli"));
        banco().executa(QStringLiteral("UPDATE Estproma SET CONVERSAO = 1"));
        banco().garanteTabela(QStringLiteral("Sldpr"));
        banco().executa(QStringLiteral("DELETE FROM Sldpr"));
        if (c.saldo > 0)
            teste::gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", QDate::currentDate().toString("yyyyMM")},
                                        {"Cod_Reduz", c.produto}, {"Cod_Deposi", 1}, {"Fisico", c.saldo}});
        // Must run after the resets above: they would otherwise delete the client price row or put
        // back the conversion that the case has just set.
        c.prepara();
        liberaDMMovPed();
        contexto().FatModNf = c.instalacao;
        // The fixture gathers the password numbers asked for, so the list is emptied to hold just
        // those of this case.
        senhas_.clear();
        senhaAceita_ = c.senha;
        MovPedidosLogica& l = logica("A");
        novoItem(l, c.produto, c.quantidade, c.preco);
        bool gravou = false;
        {
            DialogosRoteiro r;
            for (const QString& msg : c.mensagens)
                r.mensagem(Casa::texto(msg), Botao::Ok);
            gravou = l.btnGravarItensClick();
        }
        EXPECT_EQ(gravou, c.gravado);
        EXPECT_EQ(senhas_, c.senhas);
        // The order starts with two items, which makes the new one number 3.
        EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 3"), c.gravado ? 1 : 0);
        if (c.gravado) {
            EXPECT_FALSE(l.PedidoGravado); // an alteration's item: the header must be saved
            EXPECT_EQ(auditoria().size(), 1);
            EXPECT_TRUE(auditoria().value(0).startsWith(QStringLiteral("I Inclusão de Item Pedido |Numero: 12|Item: %1")
                                                            .arg(c.produto)));
        } else {
            EXPECT_NE(DMMovPed().TPdcpi.State(), dsBrowse); // left in edit
        }
        // The audit checks expect a single line at position 0, so the log is emptied between
        // cases. The table may not exist yet when nothing has been logged.
        if (banco().existeTabela(TabelaLogSistema(QDate::currentDate())))
            banco().executa(QStringLiteral("DELETE FROM %1").arg(TabelaLogSistema(QDate::currentDate())));
    }
}

// Installation 10: the client's first item without an assignment binds
// the order to seller 1; an item assigned to another seller is refused.
TEST_P(EmpresaPedido, VendedorDoProdutoNaInstalacao10)
{
    produto(10);
    produto(20, {{"Nivel2", "777"}});
    teste::gravaLinha("CLPRVEND", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Nivel2", "777"}, {"Cod_Vende", 9}});
    contexto().FatModNf = 10;
    MovPedidosLogica& l = logica("I");
    // Both products get 100 in stock, so that a shortage cannot be what stops the second item on
    // installation 10.
    banco().garanteTabela(QStringLiteral("Sldpr"));
    for (int p : {10, 20})
        teste::gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", QDate::currentDate().toString("yyyyMM")}, {"Cod_Reduz", p},
                                    {"Cod_Deposi", 1}, {"Fisico", 100.0}});
    novoItem(l, 10, 1, 12);
    EXPECT_TRUE(l.btnGravarItensClick());
    EXPECT_EQ(l.VendedorItens, 1);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Cod_Vend1 FROM Pdcps")).toInt(), 1);
    // Product 20 is in group 777, which CLPRVEND assigns to seller 9 for this client. The first
    // item already bound the order to seller 1, so this one is refused.
    novoItem(l, 20, 1, 12, 4);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Este produto não pode ser vendido por este vendedor")), Botao::Ok);
        EXPECT_FALSE(l.btnGravarItensClick());
    }
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 4"), 0);
}

// The branch row held elsewhere when an item needs its production-order
// number: the lock is asked about, and giving up saves no item.
TEST_P(EmpresaPedido, NumeroDaOrdemDeProducaoSobATrava)
{
    produto(10);
    contexto().FatModNf = 1;
    banco().executa(QStringLiteral("UPDATE Filial SET UsaOs = 'S', UltOrdServ = 40"));
    // The UPDATE went straight to the database, so the open data set has to be read again to see
    // UsaOs and the last number, 40.
    DMFilial().TFilial.Refresh();
    MovPedidosLogica& l = logica("I");
    {
        // Holds the lock on the branch row from another process until libera() is called.
        teste::OutraEstacao outra({"trava", "EMPRESA", "Filial", "1"});
        novoItem(l, 10, 1, 12);
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Existe outro usuário alterando este registro")), Botao::Cancelar);
        EXPECT_FALSE(l.btnGravarItensClick());
        outra.libera();
    }
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 3"), 0);
    // The refused item is still being edited, so a second click saves it without typing it again.
    // It gets 40 + 1 = 41, which shows that the attempt given up used no number.
    EXPECT_TRUE(l.btnGravarItensClick());
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT NumOrdServ FROM Pdcpi WHERE Num_Item = 3")).toInt(), 41);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltOrdServ FROM Filial")).toInt(), 41);
}

// A changed price of a sales order needs password 78; refused, the price
// on entry comes back. Purchase orders and unchanged prices ask nothing.
TEST_P(EmpresaPedido, PrecoAlteradoPedeSenha78)
{
    produto(10);
    const struct {
        const char* sistema;
        double novo;
        bool senha;
        QList<int> senhas;
        double fica;
    } casos[] = {{"0", 15, false, {78}, 12}, {"0", 15, true, {78}, 15}, {"0", 12, false, {}, 12}, {"1", 15, false, {}, 15}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.sistema) + " " + std::to_string(c.novo));
        pedido(c.sistema);
        liberaDMMovPed();
        senhas_.clear();
        senhaAceita_ = c.senha;
        MovPedidosLogica& l = logica("A", c.sistema);
        novoItem(l, 10, 1, 12);
        // Entering the field records the price that the exit compares with and restores on
        // refusal, so it must come before the change. The exit returns true when the typed price
        // stands: with 15 typed over 12 and the password refused, it returns false and 12 is back.
        l.Dbe_Itens_PrecoEnter();
        DMMovPed().TPdcpi["PRECO_UNIT"].SetAsFloat(c.novo);
        EXPECT_EQ(l.Dbe_Itens_PrecoExit(), c.fica == c.novo);
        EXPECT_EQ(senhas_, c.senhas);
        EXPECT_DOUBLE_EQ(DMMovPed().TPdcpi["PRECO_UNIT"].AsFloat(), c.fica);
        // Drops the unsaved item so that the next case does not begin with a data set in edit.
        DMMovPed().TPdcpi.Cancel();
    }
}

// ---------------------------------------------------------------- item deletion

TEST_P(EmpresaPedido, ExcluiTodosOsTamanhosDoItem)
{
    // item 2 has three sizes (rows 2, 5, 6 share Sequencia 2)
    for (int n : {5, 6})
        teste::gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5}, {"Num_Item", n},
                                    {"Sequencia", 2}, {"TAMANHO", QString::number(n)}, {"QUANTIDADE", 1.0}});
    // Gives the order a programming number to lose: the deletion must also clear PREVPROD and set
    // this field back to 0.
    banco().executa(QStringLiteral("UPDATE Pdcps SET Num_Progr = 77"));
    MovPedidosLogica& l = logica("A");
    abreItens();
    // Stands on the last size rather than the first. The deletion has to reach the rows through
    // the shared Sequencia: of four rows, 2, 5 and 6 go and one remains.
    ASSERT_TRUE(DMMovPed().TPdcpi.Locate(QStringLiteral("Num_Item"), 6));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Confirma exclusao do item ?")), Botao::Sim);
        EXPECT_TRUE(l.btnExcluirItensClick());
    }
    EXPECT_EQ(senhas_, QList<int>{210});
    EXPECT_EQ(conta("Pdcpi"), 1);
    EXPECT_EQ(conta("PREVPROD"), 0);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Num_Progr FROM Pdcps")).toInt(), 0);
    // The deletion changes the header as well, so the order counts as unsaved and its header stays
    // in edit until it is saved.
    EXPECT_FALSE(l.PedidoGravado);
    EXPECT_EQ(DMMovPed().TPdcps.State(), dsEdit);
    EXPECT_TRUE(auditoria().value(0).startsWith(QStringLiteral("X Exclusão de Item Pedido |Numero: 12")));
    // refused password or answer: nothing
    senhaAceita_ = false;
    // No dialog is scripted here: with the password refused, the confirmation is not expected to
    // appear.
    EXPECT_FALSE(l.btnExcluirItensClick());
    EXPECT_EQ(conta("Pdcpi"), 1);
}

// A station killed inside the item save or the item deletion leaves the
// order's items as they were.
TEST_P(EmpresaPedido, EstacaoMortaNosItens)
{
    produto(10);
    // The other process dies at the named point of the save. CrashExit proves that it really died
    // there instead of finishing or reporting an error; the item and its audit line must then both
    // be absent, as they are written together or not at all.
    for (const char* ponto : {"item", "auditoria"}) {
        SCOPED_TRACE(ponto);
        teste::OutraEstacao outra({"grava-item", "EMPRESA", "12", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        EXPECT_EQ(conta("Pdcpi"), 2);
        EXPECT_TRUE(auditoria().isEmpty());
    }
    // The same for the deletion, whose steps also touch the header and PREVPROD, so the PREVPROD
    // row must survive as well.
    for (const char* ponto : {"auditoria", "itens", "cabecalho"}) {
        SCOPED_TRACE(ponto);
        teste::OutraEstacao outra({"exclui-item-pedido", "EMPRESA", "12", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        EXPECT_EQ(conta("Pdcpi"), 2);
        EXPECT_EQ(conta("PREVPROD"), 1);
        EXPECT_TRUE(auditoria().isEmpty());
    }
    // The same two actions without a kill. They must succeed, otherwise the unchanged rows above
    // could simply mean that the actions never did anything.
    for (const char* acao : {"grava-item", "exclui-item-pedido"}) {
        teste::OutraEstacao outra({acao, "EMPRESA", "12", "nenhum"}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitCode(), 0) << outra.processo().readAllStandardOutput().constData();
    }
    EXPECT_EQ(conta("Pdcpi"), 2); // one added, one deleted
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 3"), 1);
    EXPECT_EQ(conta("PREVPROD"), 0);
    EXPECT_EQ(auditoria().size(), 2);
}

} // namespace
