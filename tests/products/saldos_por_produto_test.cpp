/*
 * Checks the look-up that spreads a product's monthly balance over size columns, from the query to
 * the form. Balances and goods out on approval are written as rows, ConsultaSaldosPorProduto turns
 * them into titles, lines and notices, and the tests compare each line as text. Such a text has
 * the deposit's colour and code, the store, ten balances and ten approval quantities, in the order
 * of the titles. The later tests add other stores' databases and the grid on screen.
 */
#include "products/saldos_por_produto.h"

#include "core/contexto.h"
#include "data/sessao.h"
#include "estoque_fixture.h"
#include "products/TfoConsSaldosPorProduto.h"
#include "products/busca_produto.h"
#include "products/tabelas_produtos.h"
#include "support/letras_teste.h"
#include "ui/grade_dados.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

#include <QSqlQuery>

using namespace krav;

namespace {

class SaldosProduto : public krav::teste::TesteEstoque {
protected:
    void SetUp() override
    {
        TesteEstoque::SetUp();
        registraTabelasProdutos();
        // The colour codes are matched to deposit numbers. Code 3 is left out on purpose, so a
        // balance in deposit 3 has no colour to show.
        grava("Cores", {{"Codigo", 1}, {"Descricao", "AZUL"}});
        grava("Cores", {{"Codigo", 2}, {"Descricao", "VERDE"}});
        grava("HISTEST", {{"Est_Hist", 54}, {"DESCR_HIST", "CONDICIONAL"}, {"Param_Hist", 51}});
    }
    static void tamanhos(int produto, const QStringList& t)
    {
        for (const QString& x : t)
            grava("Tamanho", {{"Filial", 1}, {"Cod_Reduz", produto}, {"Tamanho", x}});
    }
    // Writes a document on approval with a single item. "S" in venda marks the goods as sold,
    // which takes them out of the count.
    static void condicional(int num, int produto, int dep, const QString& tam, double qtd, const QString& venda = {})
    {
        // Header and item share this key, which is what ties them together. The date is months
        // before the 202403 consulted, and the approval still counts.
        const QVariantMap chave{{"Filial", 1}, {"Num_Nota", num}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7}, {"DT_ENTRADA", QDate(2023, 5, 2)}};
        QVariantMap cab = chave;
        cab.insert("Est_Hist", 54);
        grava("Notas", cab);
        QVariantMap it = chave;
        it.insert("Num_Item", 1);
        it.insert("Cod_Reduz", produto);
        it.insert("Cod_Deposi", dep);
        it.insert("TAMANHO", tam);
        it.insert("QUANTIDADE", qtd);
        it.insert("COD_VENDA", venda);
        grava("Notai", it);
    }
    static QStringList linhas(const SaldosPorProduto& s)
    {
        QStringList r;
        for (const auto& l : s.linhas)
            r << l.texto();
        return r;
    }
};

TEST_P(SaldosProduto, LinhasPorCorETamanho)
{
    // Sizes ranked by their codes; the deposit starts a new line; a colour
    // missing from the colours gives an empty one.
    tamanhos(100, {"P", "M", "G"});
    // Stock is written in G, P and M, while the columns come out as G, M, P. Deposits 1 and 3 make
    // separate lines, and deposit 2 gets one from its approval alone.
    saldo("202403", 100, 5, 0, 0, "G", 1);
    saldo("202403", 100, 2, 0, 0, "P", 1);
    saldo("202403", 100, 4, 0, 0, "M", 3);
    saldo("202403", 100, 9, 0, 0, "XG", 3); // not registered: told, not shown
    saldo("202403", 100, 0, 0, 0, "", 3);   // empty size of a product with sizes: ignored
    condicional(1, 100, 1, "M", 3);
    condicional(2, 100, 2, "P", 1);       // approval of a colour without balance: its own line
    condicional(3, 100, 2, "P", 8, "S");  // already sold: not counted
    const SaldosPorProduto s = ConsultaSaldosPorProduto(banco(), contexto(), "202403", 100, false);
    // There are ten titles in any case; columns without a size have an empty one.
    EXPECT_EQ(s.titulos, QStringList({"G", "M", "P", "", "", "", "", "", "", ""}));
    // On the AZUL line the balances are G 5, M 0 and P 2, and the approval of 3 falls in the same
    // M column of the second group. The 8 already sold appear nowhere.
    EXPECT_EQ(linhas(s), QStringList({"AZUL (1) | 1 | 5 0 2 0 0 0 0 0 0 0 | 0 3 0 0 0 0 0 0 0 0",
                                      " | 1 | 0 4 0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0 0 0",
                                      "VERDE (2) | 1 | 0 0 0 0 0 0 0 0 0 0 | 0 0 1 0 0 0 0 0 0 0"}));
    ASSERT_EQ(s.avisos.size(), 1);
    EXPECT_TRUE(s.avisos[0].startsWith("Tamanho: XG está com saldo de: ")) << s.avisos[0].toStdString();
    EXPECT_TRUE(s.avisos[0].endsWith(" mas não está cadastrado."));

    // The work table is this connection's own.
    gravaTmp019(banco(), s);
    // Writing twice must still leave three rows: the work table is refilled, not added to.
    gravaTmp019(banco(), s);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Tmp019").toInt(), 3);
    std::unique_ptr<Banco> outra = amb().outraConexao();
    EXPECT_FALSE(outra->existeTabela("Tmp019"));
}

TEST_P(SaldosProduto, SemTamanhosEDozeTamanhos)
{
    // This product has no registered sizes, so its empty size is a valid balance and goes in the
    // single "Qtd" column. For product 100 above the same empty size is ignored.
    saldo("202403", 200, 7, 0, 0, "", 1);
    SaldosPorProduto s = ConsultaSaldosPorProduto(banco(), contexto(), "202403", 200, false);
    EXPECT_EQ(s.titulos.value(0), "Qtd");
    EXPECT_EQ(linhas(s), QStringList({"AZUL (1) | 1 | 7 0 0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0 0 0"}));

    QStringList doze;
    for (int n = 1; n <= 12; ++n)
        doze << QString("T%1").arg(n, 2, 10, QChar('0'));
    tamanhos(300, doze);
    saldo("202403", 300, 1, 0, 0, "T01", 1);
    saldo("202403", 300, 6, 0, 0, "T12", 1);
    // Twelve sizes don't fit in ten columns. T11 and T12 are cut, and the 6 in T12 vanishes from
    // the line with no notice, because notices are for sizes that aren't registered.
    s = ConsultaSaldosPorProduto(banco(), contexto(), "202403", 300, false);
    EXPECT_EQ(s.titulos.value(9), "T10");
    EXPECT_EQ(linhas(s), QStringList({"AZUL (1) | 1 | 1 0 0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0 0 0"}));
    EXPECT_TRUE(s.avisos.isEmpty());
}

TEST_P(SaldosProduto, OutrasLojas)
{
    struct Caso {
        int fatModNf;
        QString nivel;
        bool recusado;
        bool mostra;
    };
    // 167 and 207 show the other stores whatever the level, 51 only to "ADM" and "SUP", and a
    // refusal overrides the rest, as with 167 and "ADM".
    for (const Caso& c : {Caso{167, "USU", false, true}, Caso{207, "", false, true}, Caso{51, "ADM", false, true},
                          Caso{51, "SUP", false, true}, Caso{51, "USU", false, false}, Caso{167, "ADM", true, false},
                          Caso{1, "ADM", false, false}})
        EXPECT_EQ(mostraTodasLojas(c.fatModNf, c.nivel, c.recusado), c.mostra) << c.fatModNf << c.nivel.toStdString();

    Contexto& c = contexto();
    c.FatModNf = 167;
    c.LojaAtual = 2;
    QList<int> lidas;
    for (const LojaConsultada& l : outrasLojas(c))
        lidas << l.loja;
    // Store 2 is missing because it is the one in use; the list has no store 5 either.
    EXPECT_EQ(lidas, QList<int>({1, 3, 4, 6, 7}));

    // The company list: another store's empty size on a product with sizes
    // is not put in any column.
    c.FatModNf = 1;
    // From here the stores come from the company table, where "01" is the store in use and "02"
    // the only other one.
    c.LojaAtual = 1;
    c.TabelaEmpresas[0] = {"01", "EMPRESA", "MATRIZ"};
    c.TabelaEmpresas[1] = {"02", "FILIAL2", "LOJA DOIS"};
    tamanhos(100, {"M"});
    saldo("202403", 100, 5, 0, 0, "M", 1);
    {
        // The block closes this connection before the look-up opens its own. Of the two rows, the
        // 4 in "M" must appear and the 9 in the empty size must not.
        std::unique_ptr<Banco> loja2 = amb().outraConexao("FILIAL2");
        loja2->garanteTabela("Sldpr");
        loja2->executa("INSERT INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico) VALUES "
                       "(1, '202403', 100, 'M', 2, 4), (1, '202403', 100, '', 2, 9)");
    }
    // The progress counts the list's other companies.
    QStringList andamento;
    const SaldosPorProduto s = ConsultaSaldosPorProduto(banco(), c, "202403", 100, true, [&](int feitas, int total) {
        andamento << QString("%1/%2").arg(feitas).arg(total);
    });
    // Called once before the first store and again after it, so a single other company gives two
    // steps.
    EXPECT_EQ(andamento, QStringList({"0/1", "1/1"}));
    // The other store's stock has its own line with its number. VERDE is found although this test
    // writes no colours in FILIAL2.
    EXPECT_EQ(linhas(s), QStringList({"AZUL (1) | 1 | 5 0 0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0 0 0",
                                      "VERDE (2) | 2 | 4 0 0 0 0 0 0 0 0 0 | 0 0 0 0 0 0 0 0 0 0"}));
    // The store in use is in the list of names too, ahead of the other one.
    ASSERT_EQ(s.nomesLojas.size(), 2u);
    EXPECT_EQ(s.nomesLojas[1].second, "LOJA DOIS");
}

TEST_P(SaldosProduto, TelaUmaColunaNomeLojaEUsuarioSemAcesso)
{
    Contexto& c = contexto();
    c.FatModNf = 51;
    c.NivelUsuario = "USU";
    grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 200}, {"NOME1", "CAMISA"}});
    saldo("202403", 200, 7, 0, 0, "", 1);
    TfoConsSaldosPorProduto tela;
    // Left ticked at this station, but never offered to this user.
    tela.CbTodasLojas->setChecked(true);
    EXPECT_TRUE(tela.CbTodasLojas->isHidden());
    // The form takes the month as "03/2024", which has to reach the balance written under 202403.
    tela.posiciona(200, "03/2024");
    tela.BotaoOkClick();
    // "OK" again, and "Fechar", by their Alt letters from the product list.
    tela.show();
    // The window must be active and its events processed first, or the Alt letters and the focus
    // wouldn't reach it.
    QApplication::setActiveWindow(&tela);
    QApplication::processEvents();
    EXPECT_EQ(teste::faltasDeLetras(&tela), QStringList());
    tela.DbgProdutos->setFocus();
    teste::apertaLetra(tela.BotaoOk);
    // The 23 columns are the colour, the store, ten balances, ten approvals and the store's name,
    // so the sizes start at index 2 and the name is at 22.
    EXPECT_EQ(tela.GradeSaldos->columnCount(), 23);
    EXPECT_EQ(tela.GradeSaldos->horizontalHeaderItem(22)->text(), "Nome Loja");
    EXPECT_EQ(tela.GradeSaldos->horizontalHeaderItem(2)->text(), "Qtd");
    ASSERT_EQ(tela.GradeSaldos->rowCount(), 1);
    EXPECT_EQ(tela.GradeSaldos->item(0, 2)->text(), "7,00");
    // Hiding sizes removes the columns without a title, such as 3. "Qtd" and the name after the
    // sizes must stay.
    tela.CbOcultaTamanhos->setChecked(true);
    EXPECT_FALSE(tela.GradeSaldos->isColumnHidden(2));
    EXPECT_TRUE(tela.GradeSaldos->isColumnHidden(3));
    EXPECT_FALSE(tela.GradeSaldos->isColumnHidden(22));
    teste::apertaLetra(tela.BotaoFechar);
    EXPECT_FALSE(tela.isVisible());
}

KRAV_NOS_DOIS_MOTORES(SaldosProduto);

} // namespace
