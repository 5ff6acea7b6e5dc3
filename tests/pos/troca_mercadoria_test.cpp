// The exchange of goods: the items kept in memory, the return document
// written whole when it closes, the refusal of returns worth more.

#include "invoicing/fatura_fixture.h"
#include "support/moeda_teste.h"
#include "data/modulos/dm_movped.h"
#include "pos/troca_mercadoria.h"
#include "products/tabelas_produtos.h"
#include "support/dialogos_roteiro.h"
#include "core/contexto.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

using krav::teste::m;

// Exercises a return against one sale, note 120 of branch 1 worth 100.00, which SetUp stores
// together with four products. The first test drives TrocaMercadoria directly: abre, then
// escolheProduto and inclui for an item, then encerra, with the database read before and after.
// The second asks produtos for ranges of the product list, and the third works the window through
// scripted dialogs. The return shares number 120 with the sale and differs from it by Tipo_Nota 2,
// which is what retorno counts.
class TrocaMercadoriaTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        // An overridden SetUp does not chain to its base by itself, so the base set-up has to be
        // called here, ahead of the tables and rows that build on it.
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        registraTabelasProdutos();
        banco().garanteTabela(QStringLiteral("Estproma"));
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "CAMISA"}, {"LISTA1", 30.0}, {"REFERENCIA", "B1"}});
        // 22.22 less 10 % is 19.998, which becomes 20.00; with the shirt at 30.00 the first test
        // reaches its total of 50.00. Changing either price moves the totals expected there.
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 11}, {"NOME1", "MEIA"}, {"LISTA1", 22.22}, {"REFERENCIA", "A2"}});
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 12}, {"NOME1", "MEIA LONGA"}, {"LISTA1", 25.0}, {"REFERENCIA", "A3"}});
        // The description begins like those of 11 and 12, so a search that forgot the branch would
        // list 13 and break the expected codes in the grid test.
        teste::gravaLinha("Estproma", {{"Filial", 2}, {"Cod_Reduz", 13}, {"NOME1", "MEIA DE OUTRA FILIAL"}, {"LISTA1", 1.0}});
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia},
                                    {"VLR_NOTA", 100.0}, {"Cod_Vend1", 3}});
    }
    int retorno() { return banco().escalar("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120 AND Tipo_Nota = 2").toInt(); }
    // SetUp can use this although it is declared further down, because members are initialised
    // before gtest calls SetUp. The tests pass the same date as the sale's DT_ENTRADA.
    const QDate dia{2026, 3, 10};
};

TEST_P(TrocaMercadoriaTeste, DevolucaoGravadaInteiraAoEncerrar)
{
    TrocaMercadoria t(banco(), 1, 120, 5, dia);
    t.abre();
    // Closing without items writes nothing.
    EXPECT_EQ(t.encerra(m(100)), Moeda());
    EXPECT_EQ(retorno(), 0);
    struct Caso {
        const char* nome;
        int produto;
        double qt, desconto;
        int fat;
        const char* mensagem;
    };
    // The refused cases come first, and the total checked after the loop shows that they left
    // nothing behind. The third case and the fourth differ just in fat: the same shirt needs a
    // colour with 51 and goes in without one with 1.
    const Caso casos[] = {
        {"sem produto", 0, 1, 0, 1, "Você deve selecionar algum produto."},
        {"sem quantidade", 10, 0, 0, 1, "Você deve informar quantidade."},
        {"51 sem cor", 10, 1, 0, 51, "Você deve informar a cor."},
        {"camisa", 10, 1, 0, 1, nullptr},
        {"meia com 10 %", 11, 1, 10, 1, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ItemTroca i;
        // Code 0 skips the lookup, so inclui gets an item with no product chosen and has to refuse
        // it by itself.
        if (c.produto)
            ASSERT_TRUE(t.escolheProduto(c.produto, i));
        i.quantidade = c.qt;
        i.desconto = m(c.desconto);
        // An empty result means the item was taken and a text is the reason for refusal; value_or
        // lets both be compared as strings.
        const auto r = t.inclui(i, c.fat);
        EXPECT_EQ(r.value_or(QString()), c.mensagem ? QString::fromUtf8(c.mensagem) : QString());
    }
    EXPECT_EQ(t.TotalTroca, m(50));
    EXPECT_EQ(retorno(), 0);  // nothing written while it is open
    EXPECT_EQ(t.encerra(m(100)), m(50));
    QSqlQuery q = banco().executa("SELECT VLR_NOTA, BT_ICMS, BO_IPI, Nat_Oper, Cod_Vend1 FROM Notas WHERE Num_Nota = 120 AND Tipo_Nota = 2");
    ASSERT_TRUE(q.next());
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(q.value(k).toDouble(), 50);
    EXPECT_EQ(q.value(3).toInt(), 1102);
    // The seller is not handed to TrocaMercadoria; 3 stands in the sale's own row and is carried
    // over to the return.
    EXPECT_EQ(q.value(4).toInt(), 3);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120 AND Tipo_Nota = 2").toInt(), 2);

    // Taken up again: a third item worth more than the sale is refused.
    TrocaMercadoria outra(banco(), 1, 120, 5, dia);
    outra.abre();
    EXPECT_EQ(outra.TotalTroca, m(50));
    ItemTroca i;
    ASSERT_TRUE(outra.escolheProduto(10, i));
    i.quantidade = 1;
    // Replaces the list price of 30.00 after the lookup has filled it in: 50.00 already returned
    // plus 50.01 is 100.01, one cent over the 100.00 given to encerra.
    i.preco = m(50.01);
    // Taking the item succeeds even so, because the limit is checked when the return closes.
    ASSERT_FALSE(outra.inclui(i, 1));
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QString::fromUtf8("A mercadoria devolvida está com valor a maior!")), Botao::Ok);
    EXPECT_FALSE(outra.encerra(m(100)));
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT VLR_NOTA FROM Notas WHERE Num_Nota = 120 AND Tipo_Nota = 2").toDouble(), 50);
}

// The product grid reads a range of its order from the searched text, never
// the table: by code from the code, by reference or description from the
// leading text; the branch's products only.
TEST_P(TrocaMercadoriaTeste, GradeDeProdutosPorOrdem)
{
    TrocaMercadoria t(banco(), 1, 120, 5, dia);
    struct Caso {
        int ordem;
        const char* texto;
        int linhas;
        std::vector<int> codigos;
    };
    // The text marks where the list starts and does not filter it: by reference, "A" gives A2, A3
    // and then B1, hence 11, 12, 10. A code that is no number, "x", starts from the beginning,
    // linhas cuts the list short, and "N" finds nothing because the last description begins with
    // M.
    const Caso casos[] = {
        {0, "", 10, {10, 11, 12}}, {0, "11", 10, {11, 12}}, {0, "x", 10, {10, 11, 12}}, {0, "", 2, {10, 11}},
        {1, "A", 10, {11, 12, 10}}, {1, "A3", 10, {12, 10}}, {2, "MEIA", 10, {11, 12}}, {2, "N", 1, {}},
        {2, "C", 1, {10}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.ordem) + " " + c.texto);
        std::vector<int> vistos;
        for (const ProdutoTroca& p : t.produtos(c.ordem, QString::fromLatin1(c.texto), c.linhas))
            vistos.push_back(p.codReduz);
        EXPECT_EQ(vistos, c.codigos);
    }
    // "MEIA" sorts before "MEIA L", so the first row from there on is MEIA LONGA.
    const auto p = t.produtos(2, "MEIA L", 1);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].referencia, "A3");
    EXPECT_EQ(p[0].preco, m(25));
}

// The window by keyboard: "Fechar" until "Incluir" opens an item, a search,
// Enter on the product grid picks the product, a quantity that is not a
// number is refused with its message and adds nothing, "Cancelar" drops
// the item, "Gravar" takes it into the items grid, "Encerrar" writes the
// return document.
TEST_P(TrocaMercadoriaTeste, JanelaPelaGradeDeProdutos)
{
    contexto().FatModNf = 1;
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoTrocaMercadoria"), [](QDialog& d) {
        // The keys below go to the application's focus widget, which exists once the window is
        // shown, active and has had its events processed.
        d.show();
        d.activateWindow();
        QCoreApplication::processEvents();
        auto tecla = [](Qt::Key k, const QString& t = QString()) {
            QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, t);
            QApplication::sendEvent(QApplication::focusWidget(), &e);
        };
        auto* ok = d.findChild<QPushButton*>("btOK");
        auto* grade = d.findChild<QTableWidget*>("Produtos");
        auto* itens = d.findChild<QTableWidget*>("Itens");
        EXPECT_EQ(ok->text(), "Fechar");
        EXPECT_FALSE(grade->isVisible());  // the item panel waits for "Incluir"
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "btIncluirItem");
        auto abreItem = [&] {
            d.findChild<QPushButton*>("btIncluirItem")->setFocus();
            tecla(Qt::Key_Return);
            EXPECT_EQ(ok->text(), "Encerrar");
            EXPECT_TRUE(grade->isVisible());
            EXPECT_FALSE(ok->isEnabled());
            EXPECT_EQ(QApplication::focusWidget()->objectName(), "edPesquisar");
        };
        abreItem();
        d.findChild<QPushButton*>("btCancelarItem")->setFocus();
        tecla(Qt::Key_Return);
        EXPECT_FALSE(grade->isVisible());
        EXPECT_EQ(itens->rowCount(), 0);

        abreItem();
        auto* ordem = d.findChild<QComboBox*>("cbOrdem");
        // Setting the index or the text from code does not emit activated or textEdited, which Qt
        // keeps for the user's own input, so both signals are emitted by hand.
        ordem->setCurrentIndex(2);
        emit ordem->activated(2);
        auto* pesquisa = d.findChild<QLineEdit*>("edPesquisar");
        pesquisa->setFocus();
        pesquisa->setText("MEIA L");
        emit pesquisa->textEdited("MEIA L");
        EXPECT_EQ(grade->item(0, 2)->text(), "MEIA LONGA");
        tecla(Qt::Key_Return);  // to the grid
        EXPECT_EQ(QApplication::focusWidget(), grade);
        tecla(Qt::Key_Return);  // picks
        EXPECT_EQ(d.findChild<QLineEdit*>("edProduto")->text(), "12");
        EXPECT_EQ(d.findChild<QLineEdit*>("edPreco")->text(), "25,00");
        EXPECT_EQ(d.findChild<QLineEdit*>("edTotalItem")->text(), "25,00");
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "edQuantidade");
        auto* quantidade = d.findChild<QLineEdit*>("edQuantidade");
        quantidade->setText("x");
        d.findChild<QPushButton*>("btIncluir")->setFocus();
        tecla(Qt::Key_Return);  // refused: the message below
        EXPECT_EQ(itens->rowCount(), 0);
        EXPECT_EQ(QApplication::focusWidget(), quantidade);
        // The refused item is still open with its product, so a corrected quantity is enough to
        // include it.
        quantidade->setText("1");
        d.findChild<QPushButton*>("btIncluir")->setFocus();
        tecla(Qt::Key_Return);
        EXPECT_EQ(itens->rowCount(), 1);
        EXPECT_FALSE(grade->isVisible());
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(d.findChild<QLineEdit*>("edTotal")->text(), "25,00");
        ok->click();
        return d.result();
    });
    // Queued before the window opens, since the message comes up while the scripted dialog is
    // still running.
    r.mensagem(Casa::texto(QStringLiteral("Quantidade inválida: \"x\" não é um número.")), Botao::Ok);
    EXPECT_EQ(MostraTrocaMercadoria(banco(), 1, 120, 5, dia, m(100)), m(25));
    // Nothing left in the script proves that the message about the quantity was really shown.
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(retorno(), 1);
}

KRAV_NOS_DOIS_MOTORES(TrocaMercadoriaTeste);

} // namespace
