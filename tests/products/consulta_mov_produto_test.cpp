/*
 * Checks the product movement query from its filter up to its screen, over four small documents
 * whose totals can be added by hand. Two tests go through ConsultaMovProduto directly: prepara
 * takes the filter, the SQL runs with its named parameters, and the numbers listed plus both
 * totals are compared as one line of text. The other two drive TfoConsultaMovProduto through its
 * fields, buttons and grid. The expected numbers rest on the rows SetUp writes, so a changed row
 * there means new expectations here.
 */
#include "products/consulta_mov_produto.h"

#include "core/contexto.h"
#include "data/sessao.h"
#include "estoque_fixture.h"
#include "products/TfoConsultaMovProduto.h"
#include "support/dialogos_roteiro.h"
#include "ui/cadastro_base.h"
#include "ui/grade_dados.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QSqlQuery>

using namespace krav;

namespace {

// A line is worth its taxed, exempt and other amounts together: 10, 5 + 2.5 = 7.5, 40 and 1 for
// documents 1 to 4. Unfiltered, that gives 58.50, with a quantity of 2 + 1 + 3 + 4 = 10. Clients
// and products cross, so a filter by client picks another pair of documents than a filter by
// product.
class ConsultaMovimento : public krav::teste::TesteEstoque {
protected:
    void SetUp() override
    {
        TesteEstoque::SetUp();
        grava("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}, {"NOME", "CLIENTE SETE"}});
        grava("Clifor", {{"Filial", 1}, {"Cod_Clifor", 1234}, {"NOME", "CLIENTE 1234"}});
        grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 100}, {"REFERENCIA", "R1"}, {"MARCA", "ACME"}, {"Nivel2", "005"}});
        // Only product 100 has a brand and only product 200 a supplier's reference, so either
        // filter singles out one product: documents 1 and 3, or 2 and 4.
        grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 200}, {"REFERENCIA", "R2"}, {"RefFornec", "F2"}, {"Nivel2", "006"}});
        //        number, client, date,            history, product, qty, taxed, exempt, other
        item(1, 7, QDate(2024, 1, 10), 1, 100, 2, 10, 0, 0);
        item(2, 7, QDate(2024, 2, 10), 51, 200, 1, 5, 2.5, 0);
        item(3, 1234, QDate(2024, 3, 10), 51, 100, 3, 0, 0, 40);
        item(4, 1234, QDate(2024, 3, 20), 1, 200, 4, 1, 0, 0);
    }

    static void item(int num, int cli, QDate dia, int hist, int prod, double qtd, double bt, double bi, double bo)
    {
        // The header in Notas and its item in Notai share these key fields; they must agree, as
        // they are what ties the item to its document.
        const QVariantMap chave{{"Filial", 1}, {"Num_Nota", num}, {"Tipo_Nota", 1}, {"Cod_Clifor", cli}, {"DT_ENTRADA", dia}};
        QVariantMap cab = chave;
        cab.insert("Est_Hist", hist);
        grava("Notas", cab);
        QVariantMap it = chave;
        it.insert("Num_Item", 1);
        it.insert("Cod_Reduz", prod);
        it.insert("QUANTIDADE", qtd);
        it.insert("BT_ICMS", bt);
        it.insert("BI_ICMS", bi);
        it.insert("BO_ICMS", bo);
        grava("Notai", it);
    }

    /// The numbers listed, in order, and the totals' texts.
    QString roda(const FiltroMovProduto& f, const QString& ordem = "DT_ENTRADA")
    {
        ConsultaMovProduto c(banco());
        // A refused filter comes back as a message and no SQL is run, so the error cases compare
        // only this text.
        if (auto erro = c.prepara(f, 1))
            return "erro: " + *erro;
        QString sql = c.sqlLinhas(ordem);
        Query q(&banco());
        q.SetSQL(sql);
        // Values travel as named parameters, never inside the SQL text; the case with quotes in
        // the reference relies on this to find nothing instead of everything.
        for (const auto& [nome, valor] : c.parametros())
            q.ParamByName(nome, valor);
        q.Open();
        QStringList nums;
        for (q.First(); !q.Eof(); q.Next())
            nums << q["Num_Nota"].AsString();
        // The totals come from the query object and not from the rows read above, so comparing
        // both shows that the list and the totals obey the same filter.
        const TotaisMovProduto t = c.totais();
        return nums.join(",") + " | " + t.textoQuantidade() + " | " + t.textoValor();
    }
};

TEST_P(ConsultaMovimento, FiltrosOrdemETotais)
{
    // Starts from a default filter, so a case states only the fields it changes.
    const auto f = [](auto ajusta) {
        FiltroMovProduto r;
        ajusta(r);
        return r;
    };
    struct Caso {
        const char* nome;
        FiltroMovProduto filtro;
        const char* esperado;
        // A case without a fourth value is ordered by entry date, which is also the order of the
        // document numbers.
        QString ordem = "DT_ENTRADA";
    };
    const Caso casos[] = {
        {"sem filtro", {}, "1,2,3,4 | Quantidade : 10,00 | Valor : R$ 58,50"},
        {"so a data inicial: todas as datas", f([](auto& r) { r.dataInicial = "01/03/2024"; r.dataFinal = "  /  /    "; }),
         "1,2,3,4 | Quantidade : 10,00 | Valor : R$ 58,50"},
        {"as duas datas, inclusive", f([](auto& r) { r.dataInicial = "10/02/2024"; r.dataFinal = "10/03/2024"; }),
         "2,3 | Quantidade : 4,00 | Valor : R$ 47,50"},
        {"historicos", f([](auto& r) { r.historicos = "51, 99"; }), "2,3 | Quantidade : 4,00 | Valor : R$ 47,50"},
        {"cliente aberto do cadastro de clientes", f([](auto& r) { r.clientes = "1234"; }),
         "3,4 | Quantidade : 7,00 | Valor : R$ 41,00"},
        {"produto, referencia e marca", f([](auto& r) { r.produtos = "100,200"; r.referencia = "R1"; r.marca = "ACME"; }),
         "1,3 | Quantidade : 5,00 | Valor : R$ 50,00"},
        {"referencia do fornecedor", f([](auto& r) { r.referenciaFornec = "F2"; }), "2,4 | Quantidade : 5,00 | Valor : R$ 8,50"},
        {"nivel 2 = 005, os outros zerados", f([](auto& r) { r.niveis = {"00", "005", "0000", "000", "000000"}; }),
         "1,3 | Quantidade : 5,00 | Valor : R$ 50,00"},
        {"todos os niveis zerados nao filtram", f([](auto& r) { r.niveis = {"00", "000", "0000", "000", "000000"}; }),
         "1,2,3,4 | Quantidade : 10,00 | Valor : R$ 58,50"},
        {"resultado vazio", f([](auto& r) { r.clientes = "999"; }), " | Quantidade : 0,00 | Valor : R$ 0,00"},
        {"Total Item ordena pela expressao", {}, "4,2,1,3 | Quantidade : 10,00 | Valor : R$ 58,50", "Calc_TOTALITEM"},
        {"codigo que nao e numero", f([](auto& r) { r.produtos = "100,1x"; }), "erro: Código inválido em Produto: 100,1x"},
        {"data invalida", f([](auto& r) { r.dataInicial = "31/02/2024"; r.dataFinal = "01/03/2024"; }),
         "erro: Data inválida."},
        {"texto com aspas vai como valor", f([](auto& r) { r.referencia = "R1' OR '1'='1"; }),
         " | Quantidade : 0,00 | Valor : R$ 0,00"},
    };
    // Ordering by the line total gives 1, 7.5, 10 and 40, hence 4,2,1,3 in the case that names
    // Calc_TOTALITEM. An empty result still has totals, both zero, and an empty list before the
    // first bar.
    for (const Caso& c : casos)
        EXPECT_EQ(roda(c.filtro, c.ordem).toStdString(), c.esperado) << c.nome;
}

TEST_P(ConsultaMovimento, ListaDeCodigosDeQualquerTamanho)
{
    // Far beyond either engine's limit of bound values in one statement.
    QStringList codigos;
    for (int n = 1; n <= 999999; ++n)
        codigos << QString::number(n);
    // Both real products are among the codes, so the product list excludes nothing; client 7 then
    // leaves documents 1 and 2, with 2 + 1 = 3 units worth 10 + 7.5 = 17.50.
    FiltroMovProduto f;
    f.produtos = codigos.join(',');
    f.clientes = "7";
    EXPECT_EQ(roda(f).toStdString(), "1,2 | Quantidade : 3,00 | Valor : R$ 17,50");
}

TEST_P(ConsultaMovimento, TelaDoCliente)
{
    TfoConsultaMovProduto tela;
    tela.eCliente->setText("1234");
    tela.BotaoConsultar->click();
    EXPECT_EQ(tela.LbQuantidade->text(), "Quantidade : 7,00");
    EXPECT_EQ(tela.LbValor->text(), "Valor : R$ 41,00");
    EXPECT_TRUE(tela.BotaoListar->isEnabled());
    QStringList nums;
    // The screen's own query is read, so this sees the rows that feed the grid and not a second
    // run made by the test.
    for (tela.QConsulta.First(); !tela.QConsulta.Eof(); tela.QConsulta.Next())
        nums << tela.QConsulta["Num_Nota"].AsString();
    EXPECT_EQ(nums, QStringList({"3", "4"}));

    // Clicking "Total Item" orders by it and runs again.
    tela.TitleClick(int(colunasMovProduto().size()) - 1);
    EXPECT_EQ(tela.ordem(), "Calc_TOTALITEM");
    tela.QConsulta.First();
    // Of this client's documents, 4 is worth 1 and 3 is worth 40, so the order by total turns the
    // date order round.
    EXPECT_EQ(tela.QConsulta["Num_Nota"].AsInteger(), 4);

    // A bad code is told and leaves the grid empty until the next query.
    teste::DialogosRoteiro roteiro;
    // The script must be in place before the click, because the message is answered while click()
    // is still running.
    roteiro.mensagem(teste::Casa::contem("Código inválido"), Botao::Ok);
    tela.eCliente->setText("12a");
    tela.BotaoConsultar->click();
    EXPECT_FALSE(tela.QConsulta.Active());
    EXPECT_FALSE(tela.BotaoListar->isEnabled());
}

TEST_P(ConsultaMovimento, TelaAjudaEnterNaGradeERestauroDasColunas)
{
    TfoConsultaMovProduto tela;
    QUrl aberto;
    // The opener is shared by the whole program, so the former one is kept and put back; the
    // lambda refers to a local of this test and must not outlive it.
    AbridorEndereco anterior = defineAbridorEndereco([&](const QUrl& u) { aberto = u; });
    tela.BotaoAjuda->click();
    defineAbridorEndereco(std::move(anterior));
    EXPECT_TRUE(aberto.toString().endsWith("Help/Faturamento/Hlp_foConsultaMovProduto.html")) << aberto.toString().toStdString();

    // Enter in the grid walks its columns and comes back to the first.
    tela.eCliente->setText("1234");
    tela.BotaoConsultar->click();
    GradeDados* g = tela.Dbg_foConsultaMovProduto;
    const int ultima = g->model()->columnCount() - 1;
    // Starting one column before the last, the first Enter reaches the last column and the second
    // wraps to column 0.
    g->setCurrentIndex(g->model()->index(0, ultima - 1));
    for (int esperada : {ultima, 0}) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(g, &enter);
        EXPECT_EQ(g->currentIndex().column(), esperada);
    }

    // Restoring the columns stops them being saved when the screen closes.
    EXPECT_TRUE(tela.salvaColunas());
    teste::DialogosRoteiro roteiro;
    // The restore tells the user that the screen has to be closed. Were the columns saved on that
    // close, the present layout would overwrite the restored one.
    roteiro.mensagem(teste::Casa::texto("Para concluir esta alteração, a tela deverá ser fechada!!!"), Botao::Ok);
    tela.ColunasdoGridRestaurarPadro1Click();
    EXPECT_FALSE(tela.salvaColunas());
}

// Gives the TEST_P cases above their engines; without an instantiation they would not run.
KRAV_NOS_DOIS_MOTORES(ConsultaMovimento);

} // namespace
