#include "orders/consultas_pedido.h"
#include "orders/pedido_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/moeda_teste.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace krav;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

using krav::teste::m;

class ConsultasPedido : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        EmpresaPedido::SetUp();
        registraTabelasConsultasPedido();
        for (const char* t : {"Notas", "Notai", "Vendedor", "Transpor", "NomLista", "Precos", "Clifor"}) {
            banco().garanteTabela(QString::fromLatin1(t));
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        }
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 5}, {"NOME", "CLIENTE 5"}});
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 9}, {"NOME", "FORNECEDOR 9"}});
    }
    /// An invoice of `cliente` with one item of product `produto`.
    void nota(int numero, int cliente, const QDate& data, const char* sistema, int produto, const char* descricao,
              int pedido = 0, int itemPedido = 0)
    {
        const QVariantMap k{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", cliente}, {"DT_ENTRADA", data}};
        QVariantMap n = k;
        n.insert({{"SISTEMA", sistema}, {"Est_Hist", 1}, {"Cod_Vend2", 4}, {"Tr_Codigo", 2}, {"Prazo", "30 DIAS"}});
        gravaLinha("Notas", n);
        QVariantMap i = k;
        i.insert({{"Num_Item", 1}, {"Cod_Reduz", produto}, {"DESCR_PROD", descricao}, {"QUANTIDADE", 2.0},
                  {"PRECO_UNIT", 7.5}, {"Ord_Compra", pedido}, {"It_OrdComp", itemPedido}});
        gravaLinha("Notai", i);
    }
};

} // namespace

// "+" adds the chosen column; a percentage column is that share of the
// purchase price; a discount column is taken off; the result is cut.
TEST(ConsultasPedidoRegras, ComposicaoDoPreco)
{
    struct Caso {
        double antes;
        const char* campo;
        double valor, esperado;
    };
    for (const Caso& c : {Caso{0, "PrecoCompra", 100, 100}, Caso{100, "DescPer", 10, 90}, Caso{90, "DescVlr", 5, 85},
                          Caso{85, "AcrePer", 3.333, 88.33}, Caso{85, "AcreVlr1", 1.999, 86.99},
                          Caso{10, "PrecoCompraLiq", 0.005, 10.0}}) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(SomaComposicaoPreco(m(c.antes), QString::fromLatin1(c.campo), m(c.valor), m(100)), m(c.esperado));
    }
}

// The client's previous orders: the number located exactly (text that is
// no number refused), the date only once ten characters long, the
// description by part, any case.
TEST(ConsultasPedidoRegras, LocalizaNosPedidosDoCliente)
{
    std::vector<ItemPedidoCliente> l(3);
    l[0].pedido = 30, l[0].emissao = QDate(2026, 3, 2), l[0].descricao = QStringLiteral("PARAFUSO SEXTAVADO");
    l[1].pedido = 12, l[1].emissao = QDate(2026, 1, 5), l[1].descricao = QStringLiteral("PORCA");
    l[2].pedido = 7, l[2].emissao = QDate(2025, 12, 1), l[2].descricao = QStringLiteral("ARRUELA LISA");
    using O = OrdemPedidosCliente;
    struct Caso {
        O ordem;
        const char* texto;
        std::variant<int, QString> esperado;
    };
    for (const Caso& c : {Caso{O::Numero, "12", 1}, Caso{O::Numero, "13", -1},
                          Caso{O::Numero, "1a", QStringLiteral("'1a' não é um valor inteiro válido")},
                          Caso{O::Data, "05/01/202", -1}, Caso{O::Data, "05/01/2026", 1}, Caso{O::Data, "01/12/2025", 2},
                          Caso{O::Descricao, "lisa", 2}, Caso{O::Descricao, "sexta", 0}, Caso{O::Descricao, "", -1}}) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(LocalizaPedidoCliente(l, c.ordem, QString::fromLatin1(c.texto)), c.esperado);
    }
    EXPECT_EQ(InicioComprasCliente(7, QDate(2026, 12, 19)), QDate(2006, 1, 1));
    EXPECT_EQ(InicioComprasCliente(8, QDate(2026, 12, 19)), QDate(2026, 10, 20));
}

// The client's orders in the order asked, of this branch, kind and client.
TEST_P(ConsultasPedido, PedidosDoClienteNaOrdemPedida)
{
    banco().executa(QStringLiteral("UPDATE Pdcpi SET DESCR_PROD = 'B', DT_LANCAM = ? WHERE Num_Item = 1"), {QDate(2026, 2, 1)});
    banco().executa(QStringLiteral("UPDATE Pdcpi SET DESCR_PROD = 'A', DT_LANCAM = ? WHERE Num_Item = 2"), {QDate(2026, 1, 1)});
    gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 20}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                         {"Sequencia", 1}, {"DESCR_PROD", "C"}, {"DT_LANCAM", QDate(2025, 1, 1)}});
    gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "1"}, {"Num_Pdcp", 21}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                         {"Sequencia", 1}, {"DESCR_PROD", "COMPRA"}});
    gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 22}, {"Cod_Clifor", 6}, {"Num_Item", 1},
                         {"Sequencia", 1}, {"DESCR_PROD", "OUTRO"}});
    const auto descricoes = [this](OrdemPedidosCliente o) {
        QStringList r;
        for (const ItemPedidoCliente& i : PedidosDoCliente(banco(), 1, QStringLiteral("0"), 5, o))
            r << i.descricao;
        return r;
    };
    EXPECT_EQ(descricoes(OrdemPedidosCliente::Numero), (QStringList{"C", "B", "A"}));
    EXPECT_EQ(descricoes(OrdemPedidosCliente::Data), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(descricoes(OrdemPedidosCliente::Descricao), (QStringList{"A", "B", "C"}));
}

// Four list names: the fifth and sixth columns keep the field names.
TEST_P(ConsultasPedido, TitulosDasListas)
{
    for (auto [filial, lista, nome] : {std::tuple{1, "1", "VAREJO"}, std::tuple{1, "2", "ATACADO"}, std::tuple{1, "3", "ESPECIAL"},
                                       std::tuple{2, "1", "OUTRA LOJA"}})
        gravaLinha("NomLista", {{"Filial", filial}, {"Lista", lista}, {"Descricao", nome}});
    EXPECT_EQ(TitulosListasPreco(banco()),
              (QStringList{"VAREJO", "ATACADO", "ESPECIAL", "OUTRA LOJA", "LISTA5", "LISTA6"}));
}

// The client's purchases from a date: the product filter is taken as
// typed (a quote finds a quote), the seller and carrier where present;
// other clients, other branches and older invoices are left out. The
// invoices of an order item and the purchase entries of a product read
// the same tables.
TEST_P(ConsultasPedido, ComprasEntradasENotasDoItem)
{
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 4}, {"NOME_VENDE", "ANA"}});
    gravaLinha("Transpor", {{"Tr_Codigo", 2}, {"TR_NOME", "RAPIDO"}});
    nota(100, 5, QDate(2026, 5, 1), "S", 10, "CAIXA D'AGUA", 12, 2);
    nota(101, 5, QDate(2026, 6, 1), "S", 20, "MANGUEIRA", 12, 2);
    nota(102, 5, QDate(2025, 1, 1), "S", 10, "CAIXA D'AGUA VELHA");
    nota(103, 6, QDate(2026, 6, 1), "S", 10, "CAIXA D'AGUA OUTRO");
    nota(104, 9, QDate(2026, 4, 1), "E", 10, "COMPRA", 0, 0);
    const auto notas = [this](const char* filtro) {
        QList<int> r;
        for (const CompraCliente& c : ComprasDoCliente(banco(), 1, 5, QDate(2026, 1, 1), QString::fromUtf8(filtro)))
            r << c.nota;
        return r;
    };
    EXPECT_EQ(notas(""), (QList<int>{101, 100}));
    EXPECT_EQ(notas("d'agua"), (QList<int>{100}));
    EXPECT_EQ(notas("%"), (QList<int>{}));
    const std::vector<CompraCliente> c = ComprasDoCliente(banco(), 1, 5, QDate(2026, 5, 1), QStringLiteral("CAIXA"));
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].balconista, QStringLiteral("ANA"));
    EXPECT_EQ(c[0].transportador, QStringLiteral("RAPIDO"));
    EXPECT_EQ(c[0].prazo, QStringLiteral("30 DIAS"));
    EXPECT_EQ(c[0].pedido, 12);

    const std::vector<NotaItemPedido> n = NotasDoItemPedido(banco(), 1, 12, 2);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].nota, 100);
    EXPECT_EQ(n[1].data, QDate(2026, 6, 1));

    const std::vector<EntradaCompraProduto> e = EntradasProduto(banco(), 1, 10);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].nota, 104);
    EXPECT_EQ(e[0].fornecedor, QStringLiteral("FORNECEDOR 9"));
    EXPECT_EQ(e[0].quantidade, m(2));
}

// "Consulta Compras" stays beside the order screen: the call returns with
// the window shown and listing, "OK" reads again with the typed date, and
// closing it frees it.
TEST_P(ConsultasPedido, ComprasDoClienteSemEsperar)
{
    nota(100, 5, QDate::currentDate().addDays(-3), "S", 10, "CAIXA", 12, 2);
    nota(101, 5, QDate::currentDate().addDays(-90), "S", 20, "MANGUEIRA", 12, 2);
    contexto().FatModNf = 1; // 60 days back (7 starts in 2006)
    QWidget dono;
    DialogosRoteiro r; // nothing modal may be asked
    QPointer<QWidget> j = ConsultaComprasCliente(banco(), 1, 5, QStringLiteral("CLIENTE 5"), &dono);
    ASSERT_TRUE(j);
    EXPECT_TRUE(j->isVisible());
    EXPECT_FALSE(j->isModal());
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Cliente :   CLIENTE 5"));
    auto* t = j->findChild<QTableWidget*>(QStringLiteral("Lista"));
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, 4)->text(), QStringLiteral("100"));
    // Numbers line up on the right, texts stay on the left.
    EXPECT_EQ(t->item(0, 4)->textAlignment() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    EXPECT_EQ(t->item(0, 1)->textAlignment() & Qt::AlignHorizontal_Mask, 0);
    auto* data = j->findChild<QLineEdit*>(QStringLiteral("EdData"));
    data->setText(QDate::currentDate().addDays(-100).toString(QStringLiteral("dd/MM/yyyy")));
    emit data->textEdited(data->text());
    j->findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_TRUE(j->isVisible());
    j->findChild<QPushButton*>(QStringLiteral("BtnFechar"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(j);
}

// The price build-up writes only the price: the discount it took off is
// not recorded as the item's discount as well (the totals would take it
// off again).
TEST_P(ConsultasPedido, ComposicaoGravaSoOPreco)
{
    produto(10);
    gravaLinha("Precos", {{"Filial", 1}, {"Cod_Reduz", 10}, {"PrecoCompra", 100.0}, {"DescPer", 10.0}});
    MovPedidosLogica& l = logica("A");
    novoItem(l, 10, 1, 55);
    Table& i = DMMovPed().TPdcpi;
    i["DES_PR_VLR"].SetAsString(QStringLiteral("P"));
    i["VLR_DESCIT"].SetAsFloat(0);
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoBuscaPrecoRulbem"), [](QDialog& d) {
            auto* coluna = d.findChild<QComboBox*>(QStringLiteral("Coluna"));
            d.findChild<QPushButton*>(QStringLiteral("BtnLimpa"))->click();
            coluna->setCurrentIndex(0);
            d.findChild<QPushButton*>(QStringLiteral("BtnSoma"))->click();
            coluna->setCurrentIndex(1);
            d.findChild<QPushButton*>(QStringLiteral("BtnSoma"))->click();
            EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("PRECO_UNIT"))->text(), QStringLiteral("90,00"));
            d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
            return d.result();
        });
        EXPECT_TRUE(BuscaPrecoComposicao(DMMovPed()));
    }
    EXPECT_DOUBLE_EQ(i["PRECO_UNIT"].AsFloat(), 90.0);
    EXPECT_DOUBLE_EQ(i["VLR_DESCIT"].AsFloat(), 0.0);
    EXPECT_EQ(i["DES_PR_VLR"].AsString(), QStringLiteral("P"));
}

KRAV_NOS_DOIS_MOTORES(ConsultasPedido);
