// Delivery vouchers: numbering shared with the quotes, the inclusion's
// cancel, the order-item pick per installation, the item checks, "Todos",
// stations numbering at once, and the open-voucher listing's pages.
#include "orders/orcamentos/documentos_fixture.h"

#include "core/formato.h"
#include "orders/orcamentos/TFoCadVales.h"
#include "orders/orcamentos/cadastro_orcamento.h"
#include "orders/orcamentos/vales_entrega.h"
#include "support/estacao_auxiliar.h"

#include <QFile>

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;

namespace {

class Vales : public teste::EmpresaDocumentos {
protected:
    void SetUp() override
    {
        EmpresaDocumentos::SetUp();
        for (const char* t : {"BxPrvPrd", "Formula"})
            banco().garanteTabela(QString::fromLatin1(t));
    }
    std::unique_ptr<ValeLogica> logica()
    {
        auto l = std::make_unique<ValeLogica>();
        l->autorizaSenha = [](int) { return true; };
        EXPECT_TRUE(l->FormShow());
        return l;
    }
    void pedido(int numero, int cliente = 5, const QString& situacao = "1")
    {
        gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", numero}, {"Cod_Clifor", cliente},
                             {"SITUACAO", situacao}, {"DT_EMISSAO", QDate(2026, 12, 1)}});
    }
    void itemPedido(int numero, int item, double quantidade, double preco, const QVariantMap& campos = {}, int cliente = 5)
    {
        QVariantMap r{{"Filial", 1},        {"SISTEMA", "0"},     {"Num_Pdcp", numero},
                      {"Cod_Clifor", cliente}, {"Num_Item", item}, {"Cod_Reduz", item},
                      {"DESCR_PROD", QStringLiteral("PRODUTO %1").arg(item)}, {"QUANTIDADE", quantidade},
                      {"QT_CANCELA", 0.0},  {"QT_ENTREGE", 0.0},  {"PRECO_UNIT", preco}};
        r.insert(campos);
        gravaLinha("Pdcpi", r);
    }
    void producao(int numero, int item)
    {
        gravaLinha("BxPrvPrd", {{"Filial", 1}, {"Sistema", "0"}, {"Cod_CliFor", 5}, {"Num_PdCp", numero}, {"Sequencia", item},
                                {"Seq_Prev", 1}, {"Seq_Baixa", 1}, {"Quantidade", 1.0}});
    }
    /// A new voucher of client 5 with its open orders listed.
    std::unique_ptr<ValeLogica> novoVale()
    {
        auto l = logica();
        EXPECT_TRUE(l->BotaoIncluirClick());
        l->Tabela["Cod_Clifor"].SetAsInteger(5);
        EXPECT_TRUE(l->escolheCliente(5));
        EXPECT_TRUE(l->abreItens());
        return l;
    }
};

/// "Incluir" takes the quotes' next number and saves the header before
/// anything is typed; "Gravar" without items saves nothing and keeps the
/// header page; "Cancelar" gives the number back.
TEST_P(Vales, InclusaoGravarSemItensECancelar)
{
    gravaLinha("Orcam_C", {{"Filial", 1}, {"Num_Orcam", 7}, {"Data_Cad", QDate(2026, 12, 1)}});
    gravaLinha("Orcam_C", {{"Filial", 2}, {"Num_Orcam", 50}});
    pedido(10);
    auto l = logica();
    ASSERT_TRUE(l->BotaoIncluirClick());
    EXPECT_EQ(l->numero(), 8);
    EXPECT_EQ(conta("Orcam_C", "WHERE Filial = 1 AND Num_Orcam = 8"), 1);
    l->Tabela["Cod_Clifor"].SetAsInteger(5);
    ASSERT_TRUE(l->escolheCliente(5));
    EXPECT_EQ(l->Tabela["Nome_Solic"].AsString(), "CLIENTE CINCO");
    ASSERT_TRUE(l->abreItens());
    EXPECT_TRUE(l->mostrandoItens());
    EXPECT_FALSE(l->BotaoGravarClick());
    EXPECT_TRUE(l->editando());
    EXPECT_FALSE(l->mostrandoItens());
    EXPECT_EQ(conta("Orcam_I"), 0);
    l->BotaoCancelarClick();
    EXPECT_FALSE(l->editando());
    EXPECT_EQ(conta("Orcam_C", "WHERE Filial = 1"), 1);
    EXPECT_EQ(roteiro.pendentes(), 0);
}

/// The order-item pick per installation: balance, lot pieces, the formula's
/// density and the production check.
TEST_P(Vales, ItemDoPedidoPorInstalacao)
{
    struct Caso {
        const char* nome;
        int inst;
        bool lote, producao, densidade;
        double quantidade, preco; // expected; quantidade < 0: refused
    };
    // Order item: quantity 12, cancelled 1, delivered 1 (balance 10), price
    // 3,00, 4 pieces when a lot.
    const Caso casos[] = {
        {"saldo", 7, false, false, false, 10, 3},
        {"lote fora das instalacoes", 7, true, false, false, 10, 3},
        {"102 em pecas", 102, true, false, true, 4, 3},
        {"280 em pecas", 280, true, false, true, 4, 3},
        {"95 densidade", 95, true, true, true, 4, 7.5},
        {"95 sem densidade", 95, true, true, false, 4, 3},
        {"95 sem producao", 95, false, false, false, -1, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"Orcam_C", "Orcam_I", "Pdcps", "Pdcpi", "BxPrvPrd", "Formula"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        contexto().FatModNf = c.inst;
        pedido(10);
        itemPedido(10, 1, 12, 3,
                   {{"QT_CANCELA", 1.0}, {"QT_ENTREGE", 1.0}, {"UnidPreco", c.lote ? "LT" : "UN"}, {"Qtd_Pecas", 4.0},
                    {"Formula", "F1"}});
        gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F1"}, {"Cod_Reduz", 1}, {"Densidade", c.densidade ? 1.2 : 0.0}});
        if (c.producao)
            producao(10, 1);
        auto l = novoVale();
        ASSERT_TRUE(l->incluirItem());
        if (c.quantidade < 0) {
            roteiro.mensagem(Casa::texto("Item sem quantidade produzida."), Botao::Ok);
            EXPECT_FALSE(l->escolheItemPedido());
            EXPECT_FALSE(l->editandoItem());
            l->BotaoCancelarClick();
            continue;
        }
        ASSERT_TRUE(l->escolheItemPedido());
        EXPECT_DOUBLE_EQ(l->Itens()["Quantidade"].AsFloat(), c.quantidade);
        EXPECT_DOUBLE_EQ(l->Itens()["Preco_Unit"].AsFloat(), c.preco);
        ASSERT_TRUE(l->gravarItem());
        EXPECT_EQ(banco().escalar("SELECT Num_Pedido * 100 + It_Pedido FROM Orcam_I").toInt(), 1001);
        EXPECT_EQ(banco().escalar("SELECT Formula FROM Orcam_I").toString(), "F1");
        EXPECT_EQ(l->total(), Moeda::deDouble(c.quantidade * c.preco));
        ASSERT_TRUE(l->BotaoGravarClick());
    }
    EXPECT_EQ(roteiro.pendentes(), 0);
}

/// An item saved one by one needs a quantity, a price and an order link,
/// each refused with its message and field.
TEST_P(Vales, ItemRecusado)
{
    struct Caso {
        double quantidade, preco;
        int pedido;
        const char* mensagem;
        const char* campo;
    };
    const Caso casos[] = {{0, 3, 10, "Quantidade inválida!", "Quantidade"},
                          {-1, 3, 10, "Quantidade inválida!", "Quantidade"},
                          {2, 0, 10, "Preço zerado!", "Preco_Unit"},
                          {2, 3, 0, "Não foi selecionado item de pedido!", "Descr_Prod"}};
    auto l = novoVale();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        ASSERT_TRUE(l->incluirItem());
        l->Itens()["Quantidade"].SetAsFloat(c.quantidade);
        l->Itens()["Preco_Unit"].SetAsFloat(c.preco);
        l->Itens()["Num_Pedido"].SetAsInteger(c.pedido);
        roteiro.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        EXPECT_FALSE(l->gravarItem());
        EXPECT_EQ(l->campoRecusado(), c.campo);
        EXPECT_TRUE(l->editandoItem());
        l->cancelarItem();
    }
    EXPECT_EQ(conta("Orcam_I"), 0);
    EXPECT_EQ(roteiro.pendentes(), 0);
}

/// "Todos" copies the order's items with something left to deliver, with no
/// price check, in one go; items fully delivered or over-delivered are
/// skipped; for 95 an item not produced is told and skipped; "Não" copies
/// nothing.
TEST_P(Vales, TodosOsItensDoPedido)
{
    pedido(10);
    itemPedido(10, 1, 5, 2);
    itemPedido(10, 2, 4, 2, {{"QT_ENTREGE", 4.0}});                      // balance 0
    itemPedido(10, 3, 4, 2, {{"QT_ENTREGE", 5.0}, {"QT_CANCELA", 1.0}}); // balance -2
    itemPedido(10, 4, 3, 0);                                             // no price
    itemPedido(10, 5, 2, 1.5);
    auto l = novoVale();
    ASSERT_TRUE(l->incluirItem());
    roteiro.mensagem(Casa::texto("Confirma inclusão de todos itens do pedido ?"), Botao::Nao);
    EXPECT_FALSE(l->todos());
    roteiro.mensagem(Casa::texto("Confirma inclusão de todos itens do pedido ?"), Botao::Sim);
    ASSERT_TRUE(l->todos());
    EXPECT_FALSE(l->editandoItem());
    QSqlQuery q = banco().executa("SELECT Num_Item, It_Pedido, Quantidade FROM Orcam_I ORDER BY Num_Item");
    QStringList r;
    while (q.next())
        r << QStringLiteral("%1:%2:%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toDouble());
    EXPECT_EQ(r, QStringList({"1:1:5", "2:4:3", "3:5:2"}));
    EXPECT_EQ(l->textoTotal(), "         13,00");
    ASSERT_TRUE(l->BotaoGravarClick());

    contexto().FatModNf = 95;
    producao(10, 5);
    auto m = novoVale();
    roteiro.mensagem(Casa::texto("Confirma inclusão de todos itens do pedido ?"), Botao::Sim);
    roteiro.mensagem(Casa::texto("Item 1 sem quantidade produzida."), Botao::Ok);
    roteiro.mensagem(Casa::texto("Item 2 sem quantidade produzida."), Botao::Ok);
    roteiro.mensagem(Casa::texto("Item 3 sem quantidade produzida."), Botao::Ok);
    roteiro.mensagem(Casa::texto("Item 4 sem quantidade produzida."), Botao::Ok);
    ASSERT_TRUE(m->todos());
    EXPECT_EQ(conta("Orcam_I", QStringLiteral("WHERE Num_Orcam = %1").arg(m->numero())), 1);
    EXPECT_EQ(roteiro.pendentes(), 0);
}

/// Only the client's open orders (situation below "3", or "4") are offered,
/// and "Pesquisar" positions on a typed number.
TEST_P(Vales, PedidosAbertosDoCliente)
{
    pedido(10, 5, "0");
    pedido(11, 5, "3");
    pedido(12, 5, "4");
    pedido(13, 5, "9");
    pedido(14, 6, "1");
    pedido(15, 5, "2");
    auto l = novoVale();
    QList<int> vistos;
    for (l->Pedidos.First(); !l->Pedidos.Eof(); l->Pedidos.Next())
        vistos << int(l->Pedidos["Num_PdCp"].AsInteger());
    EXPECT_EQ(vistos, QList<int>({10, 12, 15}));
    EXPECT_TRUE(l->pesquisaPedido("12"));
    EXPECT_EQ(l->Pedidos["Num_PdCp"].AsInteger(), 12);
    EXPECT_FALSE(l->pesquisaPedido("abc"));
}

/// Stations creating vouchers at the same time (and one creating quotes)
/// all get distinct numbers, each voucher with its own item.
TEST_P(Vales, EstacoesSimultaneasNumerosDistintos)
{
    pedido(1);
    itemPedido(1, 1, 100, 2);
    {
        teste::OutraEstacao a({"inclui-vales", "EMPRESA", "15"}, "");
        teste::OutraEstacao b({"inclui-vales", "EMPRESA", "15"}, "");
        OrcamentoLogica o;
        o.autorizaSenha = [](int) { return true; };
        ASSERT_TRUE(o.FormShow());
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(o.BotaoIncluirClick());
            ASSERT_TRUE(o.incluirItem());
            o.Itens()["Quantidade"].SetAsFloat(1);
            o.Itens()["Preco_Unit"].SetAsFloat(1);
            ASSERT_TRUE(o.gravarItem());
            ASSERT_TRUE(o.BotaoGravarClick());
        }
        for (teste::OutraEstacao* e : {&a, &b}) {
            ASSERT_TRUE(e->processo().waitForFinished(60000));
            EXPECT_TRUE(e->processo().readAllStandardOutput().contains("feito")) << e->processo().readAllStandardError().constData();
        }
    }
    EXPECT_EQ(conta("Orcam_C"), 40);
    EXPECT_EQ(banco().escalar("SELECT COUNT(DISTINCT Num_Orcam) FROM Orcam_C").toInt(), 40);
    EXPECT_EQ(banco().escalar("SELECT MAX(Num_Orcam) FROM Orcam_C").toInt(), 40);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Orcam_C c WHERE (SELECT COUNT(*) FROM Orcam_I i"
                              " WHERE i.Filial = c.Filial AND i.Num_Orcam = c.Num_Orcam) = 1").toInt(),
              40);
    EXPECT_EQ(conta("Orcam_I", "WHERE Num_Pedido = 1"), 30);
}

// ---- the open-voucher listing ------------------------------------------------------

class ValesEmAberto : public Vales {
protected:
    void vale(int numero, int cliente, const QString& nome, const QDate& data,
              const QList<std::pair<int, int>>& itens) // (order, order item)
    {
        gravaLinha("Orcam_C", {{"Filial", 1}, {"Num_Orcam", numero}, {"Cod_Clifor", cliente}, {"Nome_Solic", nome},
                               {"Data_Cad", data}});
        int n = 0;
        for (const auto& [p, it] : itens)
            gravaLinha("Orcam_I", {{"Filial", 1}, {"Num_Orcam", numero}, {"Num_Item", ++n}, {"Num_Pedido", p},
                                   {"It_Pedido", it}, {"Quantidade", 1.0}, {"Preco_Unit", 1.0}});
    }
    /// A row of the 80-column page from (column, text) cells.
    static QString linha(const QList<std::pair<int, QString>>& celulas)
    {
        QString r;
        for (const auto& [c, t] : celulas) {
            if (r.size() < c - 1)
                r += QString(c - 1 - r.size(), QLatin1Char(' '));
            r = r.left(c - 1) + t;
        }
        return r.left(80);
    }
    static QString linhaVale(int numero, int cliente, const QString& nome, const QString& data, const QString& valor)
    {
        return linha({{1, Format("%6.6d", {numero})},
                      {9, Format("%6.6d", {cliente})},
                      {16, nome},
                      {54, data},
                      {66, QString(13 - valor.size(), ' ') + valor}});
    }
    static QString linhaTotal(const QString& rotulo, const QString& valor)
    {
        return linha({{40, rotulo}, {66, QString(13 - valor.size(), ' ') + valor}});
    }
    /// The pages' rows under the column line, right-trimmed, blank rows out.
    QStringList corpo(const FiltroValesEmAberto& f)
    {
        QFile::remove(caminho("saida.prn"));
        configura();
        roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
        EXPECT_TRUE(ImprimeValesEmAberto(motor, banco(), f));
        const QStringList l = linhas();
        EXPECT_EQ(l.size() % 66, 0);
        QStringList r;
        bool dentro = false;
        for (int i = 0; i < l.size(); ++i) {
            QString s = l[i];
            if (i % 66 == 0)
                dentro = false;
            while (s.endsWith(' '))
                s.chop(1);
            s.remove(QRegularExpression("^[\\x0C\\x0F\\x12\\x1B2]+(?=N\\.VALE)"));
            if (s.startsWith("N.VALE")) {
                EXPECT_EQ(s, linha({{1, "N.VALE"}, {9, "CLIENTE"}, {57, "EMISSAO"}, {67, "VALOR EM ABERTO"}}));
                dentro = true;
                continue;
            }
            if (dentro && !s.isEmpty() && s != QString(80, '-'))
                r << s;
        }
        return r;
    }
};

/// "EM ABERTO": one line per voucher with what its order items leave open
/// (each item's value rounded to cents), client totals when the requester
/// changes, none for a group at 0,00 except the last; a voucher whose
/// order items are delivered or cancelled is not listed; the period and
/// the client restrict. "TODOS": every voucher with an order link at 0,00.
TEST_P(ValesEmAberto, PaginasDoPeriodo)
{
    pedido(10);
    itemPedido(10, 1, 10, 1.255, {{"QT_ENTREGE", 6.0}});           // 4 open: 5,02
    itemPedido(10, 2, 3, 2, {{"QT_ENTREGE", 2.0}, {"QT_CANCELA", 1.0}}); // none
    itemPedido(10, 3, 2, 10);                                     // 20,00
    pedido(20, 6);
    itemPedido(20, 1, 1, 7, {}, 6);                               // 7,00
    pedido(30, 6);
    itemPedido(30, 1, 1, 1, {{"QT_ENTREGE", 1.0}}, 6);            // none
    const QDate d(2026, 12, 10);
    vale(1, 5, "ANA", d, {{10, 1}, {10, 3}});
    vale(2, 5, "ANA", d.addDays(1), {{10, 2}});
    vale(3, 6, "BRUNO", d, {{20, 1}});
    vale(4, 6, "CARLA", d, {{30, 1}});
    vale(5, 5, "ANA", d.addDays(30), {{10, 3}});   // out of the period
    vale(6, 5, "DIEGO", d, {});                    // no order link

    FiltroValesEmAberto f;
    f.inicio = QDate(2026, 12, 1);
    f.fim = d.addDays(1);
    EXPECT_EQ(corpo(f), QStringList({linhaVale(1, 5, "ANA", "10/12/2026", "25,02"),
                                     linhaTotal("Total do cliente:", "25,02"),
                                     linhaVale(3, 6, "BRUNO", "10/12/2026", "7,00"),
                                     linhaTotal("Total do cliente:", "7,00"),
                                     linhaTotal("Total geral:", "32,02")}));
    EXPECT_TRUE(QString::fromLatin1(saida()).contains("VALES EM ABERTO - PERIODO: 01/12/2026 A 11/12/2026"));

    f.cliente = 6;
    EXPECT_EQ(corpo(f), QStringList({linhaVale(3, 6, "BRUNO", "10/12/2026", "7,00"), linhaTotal("Total do cliente:", "7,00"),
                                     linhaTotal("Total geral:", "7,00")}));

    f.cliente = 0;
    f.todos = true;
    EXPECT_EQ(corpo(f), QStringList({linhaVale(1, 5, "ANA", "10/12/2026", "0,00"), linhaVale(2, 5, "ANA", "11/12/2026", "0,00"),
                                     linhaVale(3, 6, "BRUNO", "10/12/2026", "0,00"), linhaVale(4, 6, "CARLA", "10/12/2026", "0,00"),
                                     linhaTotal("Total do cliente:", "0,00"), linhaTotal("Total geral:", "0,00")}));

    // Nothing open in the period: the totals still close the page.
    f.todos = false;
    f.inicio = f.fim = QDate(2027, 1, 5);
    EXPECT_EQ(corpo(f), QStringList({linhaTotal("Total do cliente:", "0,00"), linhaTotal("Total geral:", "0,00")}));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

/// A page holds LinhasPorPagina - 4 rows: the next voucher starts a new
/// page with the title and the column line again.
TEST_P(ValesEmAberto, QuebraDePagina)
{
    pedido(10);
    itemPedido(10, 1, 1, 1);
    for (int i = 1; i <= 70; ++i)
        vale(i, 5, QStringLiteral("CLIENTE %1").arg(i, 3, 10, QLatin1Char('0')), QDate(2026, 12, 10), {{10, 1}});
    FiltroValesEmAberto f;
    f.inicio = f.fim = QDate(2026, 12, 10);
    const QStringList c = corpo(f);
    EXPECT_EQ(c.size(), 70 * 2 + 1);
    EXPECT_EQ(c.first(), linhaVale(1, 5, "CLIENTE 001", "10/12/2026", "1,00"));
    EXPECT_EQ(c.last(), linhaTotal("Total geral:", "70,00"));
    const QStringList l = linhas();
    EXPECT_GE(l.size(), 66 * 3);
    int titulos = 0;
    for (const QString& s : l)
        if (s.contains("VALES EM ABERTO - PERIODO: 10/12/2026 A 10/12/2026"))
            ++titulos;
    EXPECT_EQ(titulos, int(l.size() / 66));
}

/// The screen: an impossible date or a client that is no number stops the
/// run with its message and prints nothing.
TEST_P(ValesEmAberto, TelaRecusaEntradaInvalida)
{
    struct Caso {
        const char *inicial, *cliente, *mensagem;
    };
    const Caso casos[] = {{"31/02/2026", "000000", "is not a valid date"}, {"01/12/2026", "12a", "não é um número válido"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        TfoRelValesEmAberto w;
        w.EdInicial->setText(QString::fromLatin1(c.inicial));
        w.EdFinal->setText("31/12/2026");
        w.EdCliente->setText(QString::fromLatin1(c.cliente));
        roteiro.mensagem(Casa::contem(QString::fromUtf8(c.mensagem)), Botao::Ok);
        EXPECT_FALSE(w.BtnOKClick());
    }
    EXPECT_TRUE(saida().isEmpty());
}

KRAV_NOS_DOIS_MOTORES(Vales);
KRAV_NOS_DOIS_MOTORES(ValesEmAberto);

} // namespace
