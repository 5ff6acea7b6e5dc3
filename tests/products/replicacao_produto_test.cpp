/*
 * Checks how a product is copied from the current database to those of other stores, and how it is
 * cloned inside its own. Each store is a separate database that loja prepares and conta reads
 * back, so a test first writes the source rows, then creates the stores, then copies and counts.
 * Two kinds of copy are set against each other: the fixed store list stops at the first failure,
 * while the company table reports a failure and goes on. Both return how many databases received
 * the product.
 */
#include "products/cadastro_produto.h"
#include "products/replicacao_produto.h"
#include "support/dialogos_roteiro.h"

#include "core/contexto.h"
#include "estoque_fixture.h"
#include "services/parametros.h"
#include "support/linhas_teste.h"

#include <QDate>

using namespace krav;

namespace {

TEST(ReplicacaoProduto, ParametroDasLojas)
{
    // Entries are split at ";" and fields at "|", with the blanks around an entry dropped and the
    // trailing ";" adding nothing. The third field is the store number; left out, it becomes -1,
    // which keeps it apart from the real store 0 in the second entry.
    const auto lidas = leLojasReplicacao(" 1|Tirvel\\Loja01 ; 0|Tirvel\\Wumol00|0;");
    ASSERT_TRUE(lidas);
    ASSERT_EQ(lidas->size(), 2u);
    EXPECT_EQ((*lidas)[0].numero, "1");
    EXPECT_EQ((*lidas)[0].diretorio, "Tirvel\\Loja01");
    EXPECT_EQ((*lidas)[0].loja, -1);
    EXPECT_EQ((*lidas)[1].loja, 0);
    // The three refusals are an empty directory, a store that isn't a number and a fourth field.
    // The error text has to name the setting, so that the user knows which one to correct.
    for (const char* ruim : {"1|", "1|Tirvel\\X|a", "1|A|2|3"}) {
        QString erro;
        EXPECT_FALSE(leLojasReplicacao(ruim, &erro)) << ruim;
        EXPECT_TRUE(erro.contains("DiretoriosReplicacaoProduto")) << ruim;
    }
    // The defaults, by installation.
    EXPECT_EQ(instalacoes::lojasReplicacaoPadrao(124).size(), 7u);
    EXPECT_EQ(instalacoes::lojasReplicacaoPadrao(167)[6].diretorio, "Tirvel\\Sipelu\\Loja07");
    EXPECT_EQ(instalacoes::lojasReplicacaoPadrao(160)[1].numero, "1");
    EXPECT_EQ(instalacoes::lojasReplicacaoPadrao(111)[0].diretorio, "Tirvel\\Klibe00");
    // An installation without default stores gives an empty list, not an error.
    EXPECT_TRUE(instalacoes::lojasReplicacaoPadrao(1).empty());
}

class ReplicacaoProdutoBanco : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasCadastroProduto();
    }
    static void produto(int codigo, const char* nome, QVariantMap mais = {})
    {
        QVariantMap v{{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", nome}, {"SITUACAO", "1"}};
        // Given fields replace the defaults of the same name, so a test may override NOME1 or
        // SITUACAO as well as add new columns.
        for (auto it = mais.cbegin(); it != mais.cend(); ++it)
            v[it.key()] = it.value();
        teste::gravaLinha("Estproma", v);
    }
    /// A store's database with the product tables (and the rows given).
    void loja(const QString& dir, const QStringList& inserts = {})
    {
        // This connection lasts only for the call, so the copy under test has to open its own. The
        // tables are made before the inserts, which need them.
        auto b = amb().outraConexao(dir);
        for (const char* t : {"Estproma", "Tamanho", "Aliqbase", "Tamanhos"})
            b->garanteTabela(QString::fromLatin1(t));
        for (const QString& sql : inserts)
            b->executa(sql);
    }
    int conta(const QString& dir, const QString& sql)
    {
        // Counting through a new connection shows what the copy left in the store's database, not
        // what its own connection still remembers.
        auto b = amb().outraConexao(dir);
        return b->escalar(sql).toInt();
    }
};

TEST_P(ReplicacaoProdutoBanco, LojasFixasParamNaFalhaEAlteracaoRegravaTodas)
{
    produto(10, "NOVO");
    teste::gravaLinha("Tamanho", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Tamanho", "P"}});
    // Store 3 already holds product 10 under another name, so a plain insertion fails there. That
    // puts the failure in the middle of the list, with two stores before it and four after.
    for (int n = 1; n <= 7; ++n)
        loja(QStringLiteral("Tirvel\\Loja0%1").arg(n),
             n == 3 ? QStringList{"INSERT INTO Estproma (Filial, Cod_Reduz, NOME1) VALUES (1, 10, 'ANTIGO')"} : QStringList{});
    QStringList titulos;
    const TituloCopia titulo = [&](const QString& t) { titulos << t; };
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::qualquer(), Botao::Ok); // the database's own message
        // The false asks for an insertion, not an alteration. Stores 1 and 2 receive the product,
        // store 3 fails and the copy ends, hence 2.
        EXPECT_EQ(CopiaProdutoLojas(banco(), 10, false, 51, 0, titulo), 2);
    }
    // The title is set before each store is written, so the third one shows even though that store
    // fails. The last title is empty: the caption is cleared after a failure too.
    EXPECT_EQ(titulos.value(2), "Cadastro de produtos gravando lojas: 3");
    EXPECT_EQ(titulos.last(), "");
    for (int n = 1; n <= 7; ++n) {
        const QString dir = QStringLiteral("Tirvel\\Loja0%1").arg(n);
        // Store 3 must have no size row either, and it keeps its old name: a failed store isn't
        // left half written. Stores 4 to 7 show zero because the copy never reached them.
        EXPECT_EQ(conta(dir, "SELECT COUNT(*) FROM Tamanho WHERE Cod_Reduz = 10"), n < 3 ? 1 : 0) << n;
        EXPECT_EQ(conta(dir, "SELECT COUNT(*) FROM Estproma WHERE Cod_Reduz = 10 AND NOME1 = 'ANTIGO'"), n == 3 ? 1 : 0) << n;
    }
    // Altering replaces the rows in every store.
    titulos.clear();
    // With true, the row that stopped the insertion in store 3 is no obstacle, so the count
    // reaches seven and "ANTIGO" gives way to "NOVO".
    EXPECT_EQ(CopiaProdutoLojas(banco(), 10, true, 51, 0, titulo), 7);
    EXPECT_EQ(titulos.value(0), "Cadastro de produtos atualizando lojas: 1");
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(conta(QStringLiteral("Tirvel\\Loja0%1").arg(n), "SELECT COUNT(*) FROM Estproma WHERE Cod_Reduz = 10 AND NOME1 = 'NOVO'"), 1);

    // 160 tells the failure in its framed message; the setting names other stores.
    GravaParametro(banco(), "1", "DiretoriosReplicacaoProduto", 900, false, 0, "9|Tirvel\\Loja03");
    // Settings are cached, so without this the copy could still use the store list read before the
    // new value was written.
    LiberaCacheParametros();
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem("Erro ao distribuir produtos nas demais bases!\r\rSql "), Botao::Ok);
        // Store 3 has held product 10 since the alteration above, so inserting it fails again and
        // the only store in the setting yields 0. The title callback is left out here, as it is
        // optional.
        EXPECT_EQ(CopiaProdutoLojas(banco(), 10, false, 160, 0), 0);
    }
}

TEST_P(ReplicacaoProdutoBanco, LojaAtualFicaDeForaEEmpresasSeguemAposFalha)
{
    produto(20, "P");
    teste::gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 20}, {"REGIAOFISC", "A"}});
    for (int n = 0; n <= 2; ++n)
        loja(QStringLiteral("Tirvel\\Wumol0%1").arg(n));
    // The last argument is the store in use. Store 1 is skipped even though its database exists
    // and could take the row, so three stores give a count of 2.
    EXPECT_EQ(CopiaProdutoLojas(banco(), 20, false, 123, 1), 2);
    for (int n = 0; n <= 2; ++n)
        EXPECT_EQ(conta(QStringLiteral("Tirvel\\Wumol0%1").arg(n), "SELECT COUNT(*) FROM Estproma WHERE Cod_Reduz = 20"), n == 1 ? 0 : 1);

    // The company table: a single company copies nothing.
    Contexto& c = contexto();
    c.DiretorioMatriz = "EMPRESA";
    c.LojaAtual = 0;
    // The first entry is the company in use, so with a count of 1 there is nobody to copy to.
    c.QuantidadeEmpresas = 1;
    c.TabelaEmpresas[0] = {"00", "EMPRESA"};
    EXPECT_EQ(ReplicaProdutoEmpresas(banco(), 1, 20, false), 0);
    // A missing company is told and the next one still receives the product.
    c.QuantidadeEmpresas = 3;
    // No database is prepared for "FALTA", so this entry fails. It stands before "LOJA2" on
    // purpose: the result of 1 then shows that the loop carried on past the failure.
    c.TabelaEmpresas[1] = {"01", "FALTA"};
    c.TabelaEmpresas[2] = {"02", "LOJA2"};
    loja("LOJA2");
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem("Erro ao regravar produto nas demais bases!"), Botao::Ok);
        EXPECT_EQ(ReplicaProdutoEmpresas(banco(), 1, 20, false), 1);
    }
    EXPECT_EQ(conta("LOJA2", "SELECT COUNT(*) FROM Estproma WHERE Filial = 1 AND Cod_Reduz = 20"), 1);
    // The rate row has to travel with the product, not just the main record.
    EXPECT_EQ(conta("LOJA2", "SELECT COUNT(*) FROM Aliqbase WHERE Filial = 1 AND Cod_Reduz = 20"), 1);

    // A new size code reaches the same companies.
    teste::gravaLinha("Tamanhos", {{"Codigo", 5}, {"Tamanho", "GG"}, {"Descricao", "GG"}});
    // The table shrinks to two entries and "LOJA2" takes the place of the missing company, so no
    // error message is expected and no script is needed.
    c.QuantidadeEmpresas = 2;
    c.TabelaEmpresas[1] = {"02", "LOJA2"};
    EXPECT_EQ(ReplicaTamanhoLojas(banco(), 5, 1), 1);
    EXPECT_EQ(conta("LOJA2", "SELECT COUNT(*) FROM Tamanhos WHERE Codigo = 5"), 1);
    // Without a head office directory nothing is copied, even though the company table is still
    // filled and an alteration is asked for.
    c.DiretorioMatriz.clear();
    EXPECT_EQ(ReplicaProdutoEmpresas(banco(), 1, 20, true), 0);
}

TEST_P(ReplicacaoProdutoBanco, CloneTomaOProximoCodigoEFicaEmAlterar)
{
    produto(120, "ORIGINAL", {{"DataCadastro", QDate(2020, 5, 6)}, {"MARCA", "ACME"}});
    // The gap between 120 and 500 matters: the clone must take 501, one past the highest code, not
    // the free 121.
    produto(500, "ULTIMO");
    teste::gravaLinha("Tamanho", {{"Filial", 1}, {"Cod_Reduz", 120}, {"Tamanho", "P"}});
    ProdutoLogica l;
    // The password hook grants every request, so the dialogs in the script are just those of the
    // cloning.
    l.autorizaSenha = [](int) { return true; };
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.Tabela.Locate("Filial;Cod_Reduz", {1, 120}));
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem("clonar o registro"), Botao::Nao);
        // Answering no must return false. The answers for the second attempt are queued only after
        // this one has been used up.
        EXPECT_FALSE(l.ClonarProduto1Click());
        roteiro.mensagem(teste::Casa::contem("clonar o registro"), Botao::Sim);
        roteiro.mensagem(teste::Casa::contem("Registro clonado com sucesso!"), Botao::Ok);
        ASSERT_TRUE(l.ClonarProduto1Click());
    }
    // The table is left on the new row, so these reads are of the clone. Its registration date is
    // the original's, not the day of the cloning.
    EXPECT_EQ(l.Tabela["Cod_Reduz"].AsInteger(), 501);
    EXPECT_EQ(l.Tabela["DataCadastro"].AsDate(), QDate(2020, 5, 6));
    EXPECT_EQ(l.Tabela["MARCA"].AsString(), "ACME");
    EXPECT_EQ(l.Modo, "A");
    EXPECT_FALSE(l.cancelarHabilitado()); // only "Gravar" leaves it
    // Product 120 has size "P", but sizes belong to their own table and aren't cloned with the
    // record.
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Tamanho WHERE Cod_Reduz = 501").toInt(), 0);
}

// Parameterised tests don't run without this instantiation. ParametroDasLojas is a plain TEST that
// needs no database, so it stays outside it.
KRAV_NOS_DOIS_MOTORES(ReplicacaoProdutoBanco);

} // namespace
