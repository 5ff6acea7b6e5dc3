#include "orders/janelas_item_pedido.h"
#include "orders/pedido_fixture.h"
#include "products/tabelas_precos.h"
#include "support/dialogos_roteiro.h"
#include "ui/dialogo_lista_detalhe.h"
#include "ui/grade_dados.h"
#include "ui/painel_lista_detalhe.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

class JanelasItemPedido : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        EmpresaPedido::SetUp();
        registraTabelasJanelasItemPedido();
    }
    /// The order's items, the list on item `n`.
    Table& itemAtual(int n)
    {
        abreItens();
        Table& i = DMMovPed().TPdcpi;
        EXPECT_TRUE(i.Locate(QStringLiteral("Num_Item"), n));
        return i;
    }
};

QStringList formulas(const std::variant<std::vector<FormulaListada>, QString>& r)
{
    if (const QString* e = std::get_if<QString>(&r))
        return {*e};
    QStringList s;
    for (const FormulaListada& f : std::get<std::vector<FormulaListada>>(r))
        s << QStringLiteral("%1/%2").arg(f.formula).arg(f.produto);
    return s;
}

} // namespace

// Each filled box narrows the branch's formulas; the typed text is bound
// (a quote is only a character of the name) and a code that is no number
// is refused before any query.
TEST_P(JanelasItemPedido, PesquisaDeFormulas)
{
    // A formula table made before it held the formula's client keeps its
    // rows and gains the column.
    Banco& b = banco();
    b.apagaTabela(QStringLiteral("Formula"));
    b.executa(QStringLiteral("CREATE TABLE %1 (%2 SMALLINT NOT NULL, %3 VARCHAR(10) NOT NULL, %4 INTEGER, %5 VARCHAR(30), "
                             "PRIMARY KEY (%2, %3))")
                  .arg(b.nomeSql(QStringLiteral("Formula")), b.nomeSql(QStringLiteral("Filial")),
                       b.nomeSql(QStringLiteral("Formula")), b.nomeSql(QStringLiteral("Cod_Reduz")),
                       b.nomeSql(QStringLiteral("COR"))));
    b.executa(QStringLiteral("INSERT INTO %1 VALUES (1, 'AZUL', 10, 'C')").arg(b.nomeSql(QStringLiteral("Formula"))));
    b.garanteTabela(QStringLiteral("Formula"));
    for (auto [filial, formula, produto, cliente] : {std::tuple{1, "A'B", 20, 7}, std::tuple{1, "VERDE", 20, 8},
                                                     std::tuple{2, "ROSA", 10, 7}})
        gravaLinha("Formula", {{"Filial", filial}, {"Formula", formula}, {"Cod_Reduz", produto}, {"COR", "C"},
                               {"Cod_Clifor", cliente}});
    struct Caso {
        const char *cliente, *produto, *formula;
        QStringList esperado;
    };
    for (const Caso& c : {Caso{"", "", "", {"A'B/20", "AZUL/10", "VERDE/20"}}, Caso{"", "20", "", {"A'B/20", "VERDE/20"}},
                          Caso{"7", "", "", {"A'B/20"}}, Caso{"8", "20", "", {"VERDE/20"}}, Caso{"7", "10", "", {}},
                          Caso{"", "", "A'B", {"A'B/20"}}, Caso{"", "", "' OR 1=1 --", {}},
                          Caso{"", "2x", "", {"'2x' não é um valor inteiro válido"}},
                          Caso{"abc", "", "", {"'abc' não é um valor inteiro válido"}}}) {
        SCOPED_TRACE(QStringLiteral("%1|%2|%3").arg(c.cliente, c.produto, c.formula).toStdString());
        EXPECT_EQ(formulas(ConsultaFormulas(banco(), 1, QString::fromUtf8(c.cliente), QString::fromUtf8(c.produto),
                                            QString::fromUtf8(c.formula))),
                  c.esperado);
    }
}

// "V": the chosen variation's price becomes the item's; Cancel changes nothing.
TEST_P(JanelasItemPedido, VariacaoDaAoItemOPreco)
{
    produto(10);
    banco().garanteTabela(QStringLiteral("Variacao"));
    gravaLinha("Variacao", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Seq", 2}, {"Descricao", "GRANDE"}, {"Preco", 21.5}});
    gravaLinha("Variacao", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Seq", 1}, {"Descricao", "PEQUENA"}, {"Preco", 11.25}});
    gravaLinha("Variacao", {{"Filial", 2}, {"Cod_Reduz", 10}, {"Seq", 1}, {"Descricao", "OUTRA"}, {"Preco", 1.0}});
    MovPedidosLogica& l = logica("A");
    novoItem(l, 10, 1, 12);
    for (bool ok : {false, true}) {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TFoPesqVariacoes"), [ok](QDialog& d) {
            auto* t = d.findChild<QTableWidget*>(QStringLiteral("Lista"));
            EXPECT_EQ(t->rowCount(), 2);
            EXPECT_EQ(t->item(0, 1)->text(), QStringLiteral("PEQUENA"));
            t->setCurrentCell(1, 0);
            d.findChild<QPushButton*>(ok ? QStringLiteral("btOK") : QStringLiteral("BtnCancelar"))->click();
            return d.result();
        });
        EXPECT_EQ(PesquisaVariacoes(DMMovPed()), ok);
        EXPECT_DOUBLE_EQ(DMMovPed().TPdcpi["PRECO_UNIT"].AsFloat(), ok ? 21.5 : 12.0);
    }
}

// The item's observation lines number from 1 under the item's own key;
// another item's lines are not its.
TEST_P(JanelasItemPedido, ObservacoesDoItemNumeradasPorItem)
{
    gravaLinha("ObsPdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                            {"Seq_Obs", 4}, {"Observacao", "DO ITEM 1"}});
    ListaDetalheLogica obs(ConfigObservacoesItem());
    obs.defineMestre(MestreObservacoesItem(itemAtual(2)));
    EXPECT_TRUE(obs.vazia());
    for (const char* texto : {"PRIMEIRA", "SEGUNDA"}) {
        ASSERT_TRUE(obs.incluir());
        obs.tabela()["Observacao"].SetAsString(QString::fromLatin1(texto));
        ASSERT_TRUE(obs.gravar());
    }
    EXPECT_EQ(conta("ObsPdcpi", "WHERE Num_Item = 2 AND Seq_Obs = 1 AND Observacao = 'PRIMEIRA'"), 1);
    EXPECT_EQ(conta("ObsPdcpi", "WHERE Num_Item = 2 AND Seq_Obs = 2 AND Observacao = 'SEGUNDA'"), 1);
    EXPECT_EQ(conta("ObsPdcpi", "WHERE Num_Item = 1"), 1);
}

// The simple forecast closes only when its rows add up to the item:
// 3 + 2 of 5 closes, 3 + 1 stays open with the message.
TEST_P(JanelasItemPedido, PrevisaoFechaComOItem)
{
    banco().executa(QStringLiteral("DELETE FROM PREVPROD"));
    ListaDetalheLogica prev(ConfigPrevisaoItem());
    prev.defineMestre(MestrePrevisaoItem(itemAtual(2)));
    for (double q : {3.0, 1.0}) {
        ASSERT_TRUE(prev.incluir());
        prev.tabela()["Quantidade"].SetAsFloat(q);
        ASSERT_TRUE(prev.gravar());
    }
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Quantidade programada não fecha com total do item.")), Botao::Ok);
        EXPECT_FALSE(PrevisaoDoItemFecha(prev, Moeda::deInteiro(5)));
    }
    ASSERT_TRUE(prev.alterar());
    prev.tabela()["Quantidade"].SetAsFloat(2.0);
    ASSERT_TRUE(prev.gravar());
    EXPECT_TRUE(PrevisaoDoItemFecha(prev, Moeda::deInteiro(5)));
    EXPECT_EQ(conta("PREVPROD", "WHERE Sequencia = 2"), 2);
}

// The deposit change asks password 194 first.
TEST_P(JanelasItemPedido, DepositoDosItensPedeSenha)
{
    QList<int> pedidas;
    bool aceita = false;
    const auto senha = [&](int c) {
        pedidas << c;
        return aceita;
    };
    EXPECT_FALSE(PodeAlterarDepositoItens(senha));
    aceita = true;
    EXPECT_TRUE(PodeAlterarDepositoItens(senha));
    EXPECT_EQ(pedidas, (QList<int>{194, 194}));
}

// The list holds every item of the order and the deposit is typed in its
// cell: Enter writes that row alone, Escape drops what was typed, a text
// that is no number is refused with nothing stored and the row left
// unedited; the other columns take nothing.
TEST_P(JanelasItemPedido, DepositoDosItensNaCelula)
{
    ConfigDialogoListaDetalhe j;
    j.colunas = {QStringLiteral("Num_Item"), QStringLiteral("Cod_Reduz"), QStringLiteral("Cod_Deposi")};
    j.camposNaGrade = {QStringLiteral("Cod_Deposi")};
    j.incluir = j.excluir = false;
    DialogoListaDetalhe d(ConfigDepositoItens(), j, {1, "0", 12, 5});
    d.show();
    GradeDados& g = *d.Painel->Grade;
    ModeloDataSet& m = g.modelo();
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_FALSE(d.Painel->BotaoAlterar->isVisibleTo(&d));
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.flags(m.index(0, 2)) & Qt::ItemIsEditable);
    const int linha = m.texto(0, 0) == QLatin1String("2") ? 0 : 1;
    const auto digita = [&](const char* texto, Qt::Key fim) {
        g.setCurrentIndex(m.index(linha, 2));
        // the first key opens the cell, the rest are typed in it
        const QString t = QString::fromLatin1(texto);
        QTest::keyClicks(&g, t.left(1));
        QWidget* editor = g.indexWidget(m.index(linha, 2));
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, t.mid(1));
        QTest::keyClick(editor, fim);
        QCoreApplication::processEvents();
    };
    digita("7", Qt::Key_Return);
    EXPECT_EQ(conta("Pdcpi", "WHERE Cod_Deposi = 7"), 1);
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 2 AND Cod_Deposi = 7"), 1);
    digita("9", Qt::Key_Escape);
    EXPECT_EQ(conta("Pdcpi", "WHERE Cod_Deposi = 9"), 0);
    {
        // refused after the editor has closed, so the grid walks on safely
        DialogosRoteiro r;
        r.mensagem(Casa::contem(QStringLiteral("abc")), Botao::Ok);
        digita("abc", Qt::Key_Return);
        EXPECT_EQ(r.pendentes(), 0);
        QTest::keyClick(&g, Qt::Key_Return);
    }
    EXPECT_EQ(d.logica().tabela().State(), dsBrowse);
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 2 AND Cod_Deposi = 7"), 1);
    EXPECT_FALSE(m.gravaCelula(linha, 0, QStringLiteral("99")));
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 99"), 0);
    // a cell still open when the window closes is written
    g.setCurrentIndex(m.index(linha, 2));
    QTest::keyClicks(&g, QStringLiteral("5"));
    ASSERT_NE(g.indexWidget(m.index(linha, 2)), nullptr);
    d.BotaoFechar->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 2 AND Cod_Deposi = 5"), 1);
}

KRAV_NOS_DOIS_MOTORES(JanelasItemPedido);
