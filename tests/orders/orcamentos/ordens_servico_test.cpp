// Service orders on the header-and-items frame: the save and its print
// question, the list, the items' checks, the sales order generated from an
// order (questions first, then all or nothing), and a station killed inside
// the generation or the delete.
#include "orders/orcamentos/documentos_fixture.h"

#include "orders/inclusao_pedido.h"
#include "orders/orcamentos/ordem_servico.h"
#include "orders/TfoIncluirPedido.h"
#include "support/estacao_auxiliar.h"

#include "orders/orcamentos/TFoCadOrdServ.h"
#include "ui/edit_dados.h"
#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;

namespace {

class OrdensServico : public teste::EmpresaDocumentos {
protected:
    void SetUp() override
    {
        EmpresaDocumentos::SetUp();
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "VENDEDOR TRES"}, {"UltiPedido", 40}});
        gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 1}, {"Descricao", "30/60"}, {"VCT_VENC1", 30}, {"VCT_VENC2", 60}});
        banco().garanteTabela("Pdcps");
        banco().garanteTabela("Pdcpi");
    }
    std::unique_ptr<OrdemServicoLogica> logica(Banco* b = nullptr)
    {
        auto l = std::make_unique<OrdemServicoLogica>(b);
        l->autorizaSenha = [](int) { return true; };
        l->imprime = [this](int f, int n) { impressos << QStringLiteral("%1/%2").arg(f).arg(n); };
        l->escolheGeracao = [this](int cliente) -> std::optional<EscolhaGeracaoPedido> {
            clientesEscolha << cliente;
            return escolha;
        };
        EXPECT_TRUE(l->FormShow());
        return l;
    }
    void ordem(int numero, int cliente, const QVariantMap& campos = {})
    {
        QVariantMap r{{"Filial", 1}, {"Num_OS", numero}, {"Cod_CliFor", cliente}, {"Data_Cad", QDate(2026, 12, 1)},
                      {"Nome_Clifor", "CLIENTE"}};
        r.insert(campos);
        gravaLinha("OrdSer_C", r);
    }
    void item(int numero, int n, double quantidade, double preco)
    {
        gravaLinha("OrdSer_I", {{"Filial", 1}, {"Num_OS", numero}, {"Num_Item", n}, {"Cod_Reduz", 1}, {"Descr_Prod", "PECA"},
                                {"Quantidade", quantidade}, {"Preco_Unit", preco}});
    }
    QStringList listados(OrdemServicoLogica& l)
    {
        QStringList r;
        Query& q = *l.Lista();
        for (q.First(); !q.Eof(); q.Next())
            r << q["Num_OS"].AsString();
        return r;
    }
    QStringList impressos;
    QList<int> clientesEscolha;
    std::optional<EscolhaGeracaoPedido> escolha = EscolhaGeracaoPedido{3, 0, 1};
};

/// The save: a name is required; the client typed must be registered;
/// an empty billing date takes the first invoice's; "Confirma emissao"
/// follows and only "Sim" prints; the list shows the order at once.
TEST_P(OrdensServico, GravarPerguntaEImprime)
{
    ordem(1, 5);
    auto l = logica();
    ASSERT_TRUE(l->BotaoIncluirClick());
    EXPECT_EQ(l->numero(), 2);
    EXPECT_FALSE(l->Tabela["Ligar_Antes"].AsBoolean());
    roteiro.mensagem(Casa::texto("O Cliente não foi informado!"), Botao::Ok);
    EXPECT_FALSE(l->BotaoGravarClick());
    l->Tabela["Cod_CliFor"].SetAsInteger(6);
    ASSERT_TRUE(l->escolheCliente(6));
    EXPECT_EQ(l->Tabela["Nome_Clifor"].AsString(), "CLIENTE SEIS");
    l->Tabela["Data_Nota1"].SetAsDate(QDate(2026, 12, 5));
    roteiro.mensagem(Casa::texto("Confirma emissao"), Botao::Nao);
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_TRUE(impressos.isEmpty());
    EXPECT_EQ(banco().escalar("SELECT Data_Fatura FROM OrdSer_C WHERE Num_OS = 2").toString().left(10), "2026-12-05");
    EXPECT_EQ(listados(*l), QStringList({"1", "2"}));

    l->Lista()->Locate("Num_OS", QVariantList{2});
    ASSERT_TRUE(l->BotaoAlterarClick());
    roteiro.mensagem(Casa::texto("Confirma emissao"), Botao::Sim);
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(impressos, QStringList({"1/2"}));

    // Another branch's numbers do not count.
    contexto().FilialAtual = 2;
    auto l2 = logica();
    ASSERT_TRUE(l2->BotaoIncluirClick());
    EXPECT_EQ(l2->numero(), 1);
    l2->BotaoCancelarClick();
    EXPECT_EQ(conta("OrdSer_C", "WHERE Filial = 2"), 0);
}

/// The list: one join with the clients (an order without client row is
/// left out); "Mostra somente não executadas" counts only once rebuilt;
/// orders by name then number down; the search by number and by the start
/// of the name, case-sensitive.
TEST_P(OrdensServico, ListaFiltroOrdemEPesquisa)
{
    ordem(1, 5, {{"Data_Exec", QDate(2026, 12, 2)}});
    ordem(2, 6);
    ordem(3, 5);
    ordem(4, 99);
    auto l = logica();
    EXPECT_EQ(listados(*l), QStringList({"1", "2", "3"}));
    l->somenteNaoExecutadas = true;
    EXPECT_EQ(listados(*l), QStringList({"1", "2", "3"}));
    l->atualizaLista();
    EXPECT_EQ(listados(*l), QStringList({"2", "3"}));
    l->somenteNaoExecutadas = false;
    l->mudaOrdemLista(1);
    EXPECT_EQ(listados(*l), QStringList({"3", "1", "2"}));
    EXPECT_TRUE(l->pesquisaLista("CLIENTE S"));
    EXPECT_EQ(l->Lista()->FieldByName("Num_OS").AsInteger(), 2);
    EXPECT_FALSE(l->pesquisaLista("cliente s"));
    l->mudaOrdemLista(0);
    EXPECT_TRUE(l->pesquisaLista("3"));
    EXPECT_EQ(l->Lista()->FieldByName("Num_OS").AsInteger(), 3);
    EXPECT_FALSE(l->pesquisaLista("x"));
}

/// Items: quantity and price above 0, both told "Campo com conteúdo
/// inválido!"; the product's list 1 price by its choice, list 10 by the
/// combo; the total by one sum; the inclusion's cancel and the delete take
/// header and items together.
TEST_P(OrdensServico, ItensCancelarEExcluir)
{
    auto l = logica();
    ASSERT_TRUE(l->BotaoIncluirClick());
    ASSERT_TRUE(l->incluirItem());
    EXPECT_EQ(l->Itens()["Num_Item"].AsInteger(), 1);
    ASSERT_TRUE(l->Produtos()->Locate("Filial;Cod_Reduz", {1, 2}));
    EXPECT_TRUE(l->Itens()["Cod_Reduz"].IsNull()); // moving is no choice
    l->produtoMudou();
    EXPECT_EQ(l->Itens()["Descr_Prod"].AsString(), "PRODUTO 2");
    EXPECT_DOUBLE_EQ(l->Itens()["Preco_Unit"].AsFloat(), 10.0);
    l->escolheLista(10);
    EXPECT_DOUBLE_EQ(l->Itens()["Preco_Unit"].AsFloat(), 19.0);
    roteiro.mensagem(Casa::texto("Campo com conteúdo inválido!"), Botao::Ok);
    EXPECT_FALSE(l->gravarItem());
    EXPECT_EQ(l->campoRecusado(), "Quantidade");
    l->Itens()["Quantidade"].SetAsFloat(2);
    l->Itens()["Preco_Unit"].SetAsFloat(0);
    roteiro.mensagem(Casa::texto("Campo com conteúdo inválido!"), Botao::Ok);
    EXPECT_FALSE(l->gravarItem());
    EXPECT_EQ(l->campoRecusado(), "Preco_Unit");
    l->Itens()["Preco_Unit"].SetAsFloat(1.255);
    ASSERT_TRUE(l->gravarItem());
    EXPECT_EQ(l->textoTotal(), "          2,51");
    const int n = l->numero();
    l->BotaoCancelarClick();
    EXPECT_EQ(conta("OrdSer_C"), 0);
    EXPECT_EQ(conta("OrdSer_I"), 0);

    ordem(7, 5);
    item(7, 1, 1, 1);
    item(7, 2, 1, 1);
    l->atualizaLista();
    ASSERT_TRUE(l->Lista()->Locate("Num_OS", QVariantList{7}));
    roteiro.mensagem(Casa::texto("Confirma exclusao do registro"), Botao::Sim);
    EXPECT_TRUE(l->BotaoExcluirClick());
    EXPECT_EQ(conta("OrdSer_C"), 0);
    EXPECT_EQ(conta("OrdSer_I"), 0);
    EXPECT_TRUE(listados(*l).isEmpty());
    (void)n;
}

/// The header's client grid: code order first, a title changes it, the
/// search goes to the nearest code (other text refused) or name; a double
/// click takes name and contact; the save links the order to the client
/// the grid stands on, even under a name typed by hand; "Alterar" puts the
/// grid on the order's client; "Histórico" lists that client's orders,
/// newest first.
TEST_P(OrdensServico, GradeDeClientesEHistorico)
{
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 8}, {"NOME", "ANA OITO"}, {"NOM_CONTAT", "BIA"}, {"SISTEMA", "0"}});
    gravaLinha("Clifor", {{"Filial", 2}, {"Cod_Clifor", 7}, {"NOME", "OUTRA FILIAL"}, {"SISTEMA", "0"}});
    ordem(1, 5, {{"Data_Cad", QDate(2026, 11, 2)}, {"Descr_Equip", "BOMBA"}, {"Serv_Exec", "TROCA DO SELO"}});
    ordem(2, 8);
    ordem(3, 5, {{"Data_Cad", QDate(2026, 12, 3)}, {"Descr_Equip", "MOTOR"}});
    auto l = logica();
    EXPECT_EQ(l->ordemClientes(), 0);
    EXPECT_EQ(l->Clientes()["Cod_Clifor"].AsInteger(), 5);
    ASSERT_TRUE(l->pesquisaCliente("7")); // nearest code of the branch
    EXPECT_EQ(l->Clientes()["Cod_Clifor"].AsInteger(), 8);
    roteiro.mensagem(Casa::texto("'x' is not a valid integer value"), Botao::Ok);
    EXPECT_FALSE(l->pesquisaCliente("x"));
    l->mudaOrdemClientes(1);
    EXPECT_EQ(l->ordemClientes(), 1);
    ASSERT_TRUE(l->pesquisaCliente("cliente s"));
    EXPECT_EQ(l->Clientes()["Cod_Clifor"].AsInteger(), 6);

    ASSERT_TRUE(l->BotaoIncluirClick());
    ASSERT_TRUE(l->pesquisaCliente("ANA"));
    ASSERT_TRUE(l->escolheClienteDaGrade());
    EXPECT_EQ(l->Tabela["Nome_Clifor"].AsString(), "ANA OITO");
    EXPECT_EQ(l->Tabela["Contato"].AsString(), "BIA");
    ASSERT_TRUE(l->pesquisaCliente("CLIENTE C"));
    l->Tabela["Nome_Clifor"].SetAsString("DIGITADO");
    roteiro.mensagem(Casa::texto("Confirma emissao"), Botao::Nao);
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(banco().escalar("SELECT Cod_CliFor FROM OrdSer_C WHERE Num_OS = 4").toInt(), 5);

    ASSERT_TRUE(l->Lista()->Locate("Num_OS", QVariantList{2}));
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_EQ(l->ordemClientes(), 0);
    EXPECT_EQ(l->Clientes()["Cod_Clifor"].AsInteger(), 8);
    l->BotaoCancelarClick();

    ASSERT_TRUE(l->pesquisaCliente("5"));
    ASSERT_TRUE(l->abreHistorico());
    EXPECT_EQ(l->nomeClienteHistorico(), "CLIENTE CINCO");
    QStringList h;
    for (l->Historico.First(); !l->Historico.Eof(); l->Historico.Next())
        h << l->Historico["Descr_Equip"].AsString() + "/" + l->Historico["Serv_Exec"].AsString();
    EXPECT_EQ(h, QStringList({"/", "MOTOR/", "BOMBA/TROCA DO SELO"})) << h.join(";").toStdString();
}

/// The sales order: header from the service order, client, seller, term
/// and carrier; nature 5 + the branch's within the state, 6 outside; items
/// in order with quantities and prices to four decimals and the value;
/// the seller's counter and the service order's link.
TEST_P(OrdensServico, GeraPedido)
{
    ordem(7, 5);
    item(7, 1, 2, 1.23456);
    item(7, 2, 0.5, 10);
    ordem(8, 6);
    auto l = logica();
    ASSERT_TRUE(l->Lista()->Locate("Num_OS", QVariantList{7}));
    EXPECT_EQ(l->geraPedido(), 41);
    EXPECT_EQ(clientesEscolha, QList<int>({5}));
    QSqlQuery h = banco().executa("SELECT Cod_Clifor, Cod_Vend1, Nat_Oper, Est_Hist, Vct_Codigo, PRZ_VENC1, PRZ_VENC2, FRT_CIFFOB,"
                                  " SITUACAO, VLR_PDCP FROM Pdcps WHERE Filial = 1 AND SISTEMA = '0' AND Num_PdCp = 41");
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 5);
    EXPECT_EQ(h.value(1).toInt(), 3);
    EXPECT_EQ(h.value(2).toInt(), 512);
    EXPECT_EQ(h.value(3).toInt(), 51);
    EXPECT_EQ(h.value(4).toInt(), 1);
    EXPECT_EQ(h.value(5).toInt(), 30);
    EXPECT_EQ(h.value(6).toInt(), 60);
    EXPECT_EQ(h.value(7).toInt(), 1);
    EXPECT_EQ(h.value(8).toString(), "0");
    EXPECT_DOUBLE_EQ(h.value(9).toDouble(), 7.4692); // 2 x 1,2346 + 0,5 x 10
    QSqlQuery i = banco().executa("SELECT Num_Item, Sequencia, QUANTIDADE, Saldo, PRECO_UNIT, Unid_Pad, Cod_Deposi FROM Pdcpi"
                                  " WHERE Num_Pdcp = 41 ORDER BY Num_Item");
    ASSERT_TRUE(i.next());
    EXPECT_EQ(i.value(0).toInt(), 1);
    EXPECT_EQ(i.value(1).toInt(), 1);
    EXPECT_DOUBLE_EQ(i.value(3).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(i.value(4).toDouble(), 1.2346);
    EXPECT_EQ(i.value(5).toString(), "UN");
    EXPECT_EQ(i.value(6).toInt(), 1);
    ASSERT_TRUE(i.next());
    EXPECT_EQ(i.value(0).toInt(), 2);
    EXPECT_FALSE(i.next());
    EXPECT_EQ(banco().escalar("SELECT UltiPedido FROM Vendedor").toInt(), 41);
    EXPECT_EQ(banco().escalar("SELECT Num_Pedido FROM OrdSer_C WHERE Num_OS = 7").toInt(), 41);

    // Another state: nature 6..; an order without items has value 0.
    ASSERT_TRUE(l->Lista()->Locate("Num_OS", QVariantList{8}));
    EXPECT_EQ(l->geraPedido(), 42);
    EXPECT_EQ(banco().escalar("SELECT Nat_Oper FROM Pdcps WHERE Num_PdCp = 42").toInt(), 612);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT VLR_PDCP FROM Pdcps WHERE Num_PdCp = 42").toDouble(), 0.0);
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Pdcp = 42"), 0);
}

/// Without a hook the screen asks "Geração Pedido" (carrier and term, the
/// first in name order until another is picked) and then the seller; the
/// order gets what was picked, and giving up the first question writes
/// nothing and never asks the seller.
TEST_P(OrdensServico, GeracaoPedidoPerguntaTransporteECondicao)
{
    gravaLinha("Transpor", {{"Tr_Codigo", 2}, {"TR_NOME", "BETA"}});
    gravaLinha("Transpor", {{"Tr_Codigo", 9}, {"TR_NOME", "ALFA"}});
    gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 4}, {"Descricao", "A VISTA"}, {"VCT_VENC1", 0}});
    ordem(7, 5);
    auto l = logica();
    l->escolheGeracao = nullptr;
    ASSERT_TRUE(l->Lista()->Locate("Num_OS", QVariantList{7}));
    QStringList vistos;
    roteiro.dialogo("TfoGeracaoPedido", [&](QDialog& d) {
        auto& g = static_cast<TfoGeracaoPedido&>(d);
        vistos << g.CbTransportador->currentText() << g.CbVencimento->currentText();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(l->geraPedido(), 0);
    EXPECT_EQ(vistos, QStringList({"ALFA", "30/60"}));
    EXPECT_EQ(conta("Pdcps"), 0);
    EXPECT_EQ(banco().escalar("SELECT UltiPedido FROM Vendedor").toInt(), 40);

    roteiro.dialogo("TfoGeracaoPedido", [](QDialog& d) {
        auto& g = static_cast<TfoGeracaoPedido&>(d);
        g.CbTransportador->setCurrentIndex(g.CbTransportador->findData(2));
        g.CbVencimento->setCurrentIndex(g.CbVencimento->findData(4));
        return int(QDialog::Accepted);
    });
    roteiro.dialogo("TfoEscolheVendedor", [](QDialog& d) {
        auto& v = static_cast<TfoEscolheVendedor&>(d);
        v.DBLookupComboBox1->setCurrentIndex(v.DBLookupComboBox1->findData(3));
        v.BotaoConfirmar->click();
        return d.result();
    });
    EXPECT_EQ(l->geraPedido(), 41);
    QSqlQuery h = banco().executa("SELECT Tr_Codigo, Vct_Codigo, Cod_Vend1 FROM Pdcps WHERE Num_PdCp = 41");
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 2);
    EXPECT_EQ(h.value(1).toInt(), 4);
    EXPECT_EQ(h.value(2).toInt(), 3);
}

/// Generating again: "Não" stops; "Sim" and then giving up the choices
/// leaves the old order and the counter as they were (nothing is deleted
/// before the new order is written with it); a post that breaks the key
/// ("Pedido já existe") takes back the counter and keeps the old order;
/// the full run deletes the recorded order only, and writes the next.
TEST_P(OrdensServico, GerarDeNovoTudoOuNada)
{
    ordem(7, 5, {{"Num_Pedido", 30}});
    item(7, 1, 1, 5);
    for (int n : {30, 31})
        gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", n}, {"Cod_Clifor", 5}});
    gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 30}, {"Cod_Clifor", 5}, {"Num_Item", 1}});
    const QString pergunta = "Já foi gerado pedido para esta O.Serviço. Queres gerar outro ?";
    auto l = logica();
    ASSERT_TRUE(l->Lista()->Locate("Num_OS", QVariantList{7}));
    roteiro.mensagem(Casa::texto(pergunta), Botao::Nao);
    EXPECT_EQ(l->geraPedido(), 0);
    EXPECT_TRUE(clientesEscolha.isEmpty());

    escolha.reset();
    roteiro.mensagem(Casa::texto(pergunta), Botao::Sim);
    EXPECT_EQ(l->geraPedido(), 0);
    EXPECT_EQ(conta("Pdcps", "WHERE Num_PdCp = 30"), 1);
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Pdcp = 30"), 1);

    escolha = EscolhaGeracaoPedido{3, 0, 1};
    banco().executa("UPDATE Vendedor SET UltiPedido = 30");
    roteiro.mensagem(Casa::texto(pergunta), Botao::Sim).mensagem(Casa::contem("Pedido já existe"), Botao::Ok);
    EXPECT_EQ(l->geraPedido(), 0);
    EXPECT_EQ(banco().escalar("SELECT UltiPedido FROM Vendedor").toInt(), 30);
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Pdcp = 30"), 1);
    EXPECT_EQ(banco().escalar("SELECT Num_Pedido FROM OrdSer_C WHERE Num_OS = 7").toInt(), 30);

    banco().executa("UPDATE Vendedor SET UltiPedido = 40");
    ASSERT_TRUE(l->Lista()->Locate("Num_OS", QVariantList{7}));
    roteiro.mensagem(Casa::texto(pergunta), Botao::Sim);
    EXPECT_EQ(l->geraPedido(), 41);
    EXPECT_EQ(conta("Pdcps", "WHERE Num_PdCp = 30"), 0);
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Pdcp = 30"), 0);
    EXPECT_EQ(conta("Pdcps", "WHERE Num_PdCp = 31"), 1);
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Pdcp = 41"), 1);
    EXPECT_EQ(banco().escalar("SELECT Num_Pedido FROM OrdSer_C WHERE Num_OS = 7").toInt(), 41);
}

/// A station killed inside the generation (after the old order's delete,
/// the counter, the header, the items) or inside the delete of a service
/// order leaves everything as it was; one left alone finishes.
TEST_P(OrdensServico, EstacaoMortaTudoOuNada)
{
    ordem(7, 5, {{"Num_Pedido", 30}});
    item(7, 1, 1, 5);
    item(7, 2, 1, 5);
    gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", 30}, {"Cod_Clifor", 5}});
    gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 30}, {"Cod_Clifor", 5}, {"Num_Item", 1}});
    const auto intacto = [&] {
        EXPECT_EQ(conta("Pdcps"), 1);
        EXPECT_EQ(conta("Pdcpi"), 1);
        EXPECT_EQ(banco().escalar("SELECT UltiPedido FROM Vendedor").toInt(), 40);
        EXPECT_EQ(banco().escalar("SELECT Num_Pedido FROM OrdSer_C WHERE Num_OS = 7").toInt(), 30);
        EXPECT_EQ(conta("OrdSer_I"), 2);
    };
    const struct {
        const char* acao;
        const char* ponto;
    } casos[] = {{"gera-pedido-os", "pedido-anterior"}, {"gera-pedido-os", "vendedor"}, {"gera-pedido-os", "cabecalho"},
                 {"gera-pedido-os", "itens"},           {"exclui-os", "itens"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.acao) + " " + c.ponto);
        teste::OutraEstacao outra({c.acao, "EMPRESA", "7", QStringLiteral("mata:") + QLatin1String(c.ponto)}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        intacto();
    }
    {
        teste::OutraEstacao outra({"gera-pedido-os", "EMPRESA", "7", "nenhum"}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_TRUE(outra.processo().readAllStandardOutput().contains("feito"));
    }
    EXPECT_EQ(conta("Pdcps", "WHERE Num_PdCp = 41"), 1);
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Pdcp = 41"), 2);
    EXPECT_EQ(conta("Pdcps", "WHERE Num_PdCp = 30"), 0);
    {
        teste::OutraEstacao outra({"exclui-os", "EMPRESA", "7", "nenhum"}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_TRUE(outra.processo().readAllStandardOutput().contains("feito"));
    }
    EXPECT_EQ(conta("OrdSer_C"), 0);
    EXPECT_EQ(conta("OrdSer_I"), 0);
}

KRAV_NOS_DOIS_MOTORES(OrdensServico);

} // namespace

/// The window's "Itens", pressed from the keyboard with a header of two
/// pages (the order and its complement): the items' page alone, the focus
/// on the item grid, Tab on to "Incluir"; "Encerrar" goes back to the
/// order's pages without saving.
TEST_P(OrdensServico, JanelaItensMostraAPaginaComOFocoNaGrade)
{
    auto* w = new TFoCadOrdServ;
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->BotaoIncluir->click();
    ASSERT_TRUE(w->logica().editando());
    w->BotaoItens->setFocus();
    QTest::keyClick(w->BotaoItens, Qt::Key_Space);
    EXPECT_TRUE(w->logicaItens().mostrandoItens());
    EXPECT_EQ(w->Paginas->currentWidget(), w->PaginaItens);
    for (int i = 0; i < w->Paginas->count(); ++i)
        EXPECT_EQ(w->Paginas->isTabVisible(i), w->Paginas->widget(i) == w->PaginaItens) << i;
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->GradeItens));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->BotaoIncItem));
    // "Encerrar": the order's pages again, the focus on "Gravar", nothing
    // saved or asked yet.
    QTest::keyClick(w->BotaoEncerrar, Qt::Key_Space);
    EXPECT_TRUE(w->logica().editando());
    EXPECT_FALSE(w->logicaItens().mostrandoItens());
    EXPECT_EQ(w->Paginas->currentIndex(), 1);
    EXPECT_TRUE(w->Paginas->isTabVisible(1));
    EXPECT_TRUE(w->Paginas->isTabVisible(2));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->BotaoGravar));
    w->BotaoCancelar->click();
    w->close();
    QCoreApplication::processEvents();
}
