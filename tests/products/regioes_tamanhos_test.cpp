/*
 * Exercises the parts of the product form that hang on one product: tax regions, sizes, notes,
 * recent entries and the stock panel. The fixture leaves an open dataset positioned on product 3
 * of branch 1, and the tab objects are built on that dataset. Password checks and the copying of
 * new size codes are replaced by recording lambdas, and dialogs are answered from a script queued
 * ahead of each call. Results are then checked both on the objects and by querying the tables.
 */
#include "products/cadastro_produto.h"
#include "products/observacoes_produto.h"
#include "products/regioes_tamanhos.h"
#include "support/dialogos_roteiro.h"

#include "core/contexto.h"
#include "estoque_fixture.h"
#include "support/linhas_teste.h"

#include <QDate>
#include <functional>

using namespace krav;

namespace {

// Gives every test an open dataset standing on product 3 of branch 1. The row has to be written
// before Open and Locate, and a failed ASSERT in SetUp makes GoogleTest skip the test body, so no
// test runs on a wrong row.
class AbasProdutoBanco : public teste::TesteEstoque {
protected:
    void SetUp() override
    {
        TesteEstoque::SetUp();
        registraTabelasCadastroProduto();
        for (const char* t : {"Tamanho", "Aliqbase", "ObseProd"})
            banco().garanteTabela(QString::fromLatin1(t));
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 3}, {"NOME1", "P"}});
        produto.Open();
        ASSERT_TRUE(produto.Locate("Filial;Cod_Reduz", {1, 3}));
    }
    // A null result converts to 0, so a query that finds nothing reads as zero.
    int conta(const QString& sql) { return banco().escalar(sql).toInt(); }
    static Moeda moedaDe(const QVariant& v) { return Moeda::deDouble(v.toDouble()); }
    Table produto{QStringLiteral("Estproma")};
};

TEST_P(AbasProdutoBanco, RegioesFiscais)
{
    RegioesFiscaisProduto r(produto);
    QList<int> senhas;
    bool concede58 = false;
    // Records each code asked for. 165 is granted at once, 58 only after the flag is raised; the
    // flag is captured by reference, so changing it later affects this same hook.
    r.autorizaSenha = [&](int c) {
        senhas << c;
        return c == 165 || concede58;
    };
    r.TabSheet6Show(true, false); // consulting: no password, buttons off
    EXPECT_FALSE(r.botoesHabilitados());
    r.TabSheet6Show(false, false);
    r.TabSheet6Show(false, false); // once per opening
    // Three calls to show the tab leave a single 165: the consulting one asks nothing, and the
    // grant is remembered for the repeated one.
    EXPECT_EQ(senhas, QList<int>({165}));
    ASSERT_TRUE(r.botoesHabilitados());
    teste::DialogosRoteiro roteiro;
    roteiro.entrada(teste::Casa::contem("Regiao Fiscal"), QString("AB"));
    roteiro.mensagem(teste::Casa::texto(QString::fromUtf8("Codigo de Região Fiscal Invalida")), Botao::Ok);
    EXPECT_FALSE(r.AliqBaseBotaoIncluirClick());
    roteiro.entrada(teste::Casa::contem("Regiao Fiscal"), QString("A"));
    ASSERT_TRUE(r.AliqBaseBotaoIncluirClick());
    // Inserting starts an edit, during which the buttons stay off.
    EXPECT_FALSE(r.botoesHabilitados());
    // The row is already in the table before OK is pressed, with 'O' as its starting value, so OK
    // completes an existing row instead of creating it.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Aliqbase WHERE Cod_Reduz = 3 AND Base_IsentaOutras = 'O'"), 1);
    r.Linhas["ALIQUOTA"].SetAsFloat(18);
    r.Linhas["COD_CARIMB"].SetAsInteger(4);
    roteiro.mensagem(teste::Casa::contem("carimbo desta região fiscal em branco"), Botao::Sim);
    // Answering yes blanks the stamp code of 4 set above; the later query for COD_CARIMB IS NULL
    // confirms it.
    EXPECT_TRUE(r.Button10Click());
    EXPECT_FALSE(r.AliqBaseBotaoOKClick()); // 58 refused: still editing
    EXPECT_TRUE(r.editando());
    concede58 = true;
    // The refusal kept the edit open with its values, so the same OK succeeds once 58 is granted
    // and stores the rate of 18.
    ASSERT_TRUE(r.AliqBaseBotaoOKClick());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Aliqbase WHERE Cod_Reduz = 3 AND ALIQUOTA = 18 AND COD_CARIMB IS NULL"), 1);
    roteiro.entrada(teste::Casa::contem("Regiao Fiscal"), QString("A"));
    roteiro.mensagem(teste::Casa::texto("Regiao fiscal ja existe"), Botao::Ok);
    // Region A exists by now. The refusal happens before any edit begins, which is why the buttons
    // are still on.
    EXPECT_FALSE(r.AliqBaseBotaoIncluirClick());
    EXPECT_TRUE(r.botoesHabilitados());
    // List position and tax code are different things: position 2 holds code 20. Inserting or
    // reordering entries would shift these positions.
    EXPECT_EQ(opcoesCstIcms()[2].texto, QString::fromUtf8("20 Com redução de base de cálculo"));
    EXPECT_EQ(opcoesModBcST()[0].texto, QString::fromUtf8("0 - Preço Tabelado ou Máximo Sugerido"));
}

// Two tables with similar names are involved: Tamanho holds the sizes given to products, Tamanhos
// maps a size label to its numeric code.
TEST_P(AbasProdutoBanco, TamanhosECodigoLivre)
{
    // Codes 1 to 4 and 6 are taken, with labels 10, 20, 30, 40 and 60, leaving a gap at 5 for the
    // first new label.
    for (int c : {1, 2, 3, 4, 6})
        teste::gravaLinha("Tamanhos", {{"Codigo", c}, {"Tamanho", QString::number(c * 10)}, {"Descricao", ""}});
    TamanhosProduto t(produto);
    QList<int> copiados;
    // Stands in for the copying of a new code and just notes which codes were passed on.
    t.replicaCodigo = [&](Banco&, int codigo) { copiados << codigo; };
    teste::DialogosRoteiro roteiro;
    for (const char* ruim : {"XXXXX", "    "}) {
        roteiro.entrada(teste::Casa::contem("Tamanho"), QString(ruim));
        roteiro.mensagem(teste::Casa::texto("Tamanho Invalido"), Botao::Ok);
        EXPECT_FALSE(t.TamanhoBotaoIncluirClick()) << ruim;
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Tamanho"), 0);
    roteiro.entrada(teste::Casa::contem("Tamanho"), QString("GG"));
    ASSERT_TRUE(t.TamanhoBotaoIncluirClick());
    t.Linhas["LISTA1"].SetAsFloat(9.5);
    ASSERT_TRUE(t.TamanhoBotaoOKClick());
    // GG has no code yet, so saving the size takes the lowest free one, 5, not 7 after the
    // highest. The new code is stored in Tamanhos and handed to the hook once.
    EXPECT_EQ(copiados, QList<int>({5}));
    EXPECT_EQ(banco().escalar("SELECT Tamanho FROM Tamanhos WHERE Codigo = 5").toString(), "GG");
    roteiro.entrada(teste::Casa::contem("Tamanho"), QString("GG"));
    roteiro.mensagem(teste::Casa::texto("Tamanho ja existe"), Botao::Ok);
    EXPECT_FALSE(t.TamanhoBotaoIncluirClick());
    // A label the code table holds already gets no code and no copy.
    roteiro.entrada(teste::Casa::contem("Tamanho"), QString("30"));
    ASSERT_TRUE(t.TamanhoBotaoIncluirClick());
    ASSERT_TRUE(t.TamanhoBotaoOKClick());
    EXPECT_EQ(copiados, QList<int>({5}));
    // With the gap at 5 filled by GG, codes 1 to 6 are in use and the next free one is 7.
    EXPECT_EQ(codigoDoTamanho(banco(), "XG"), 7);
    // From 1000 on there is no code.
    banco().executa("DELETE FROM Tamanhos");
    banco().executa("INSERT INTO Tamanhos (Codigo, Tamanho) VALUES (1, 'A')");
    // Fills every code up to 999. No label equals NOVO, so the lookup below cannot find an
    // existing code and must search for a free one.
    for (int c = 2; c <= 999; ++c)
        banco().executa("INSERT INTO Tamanhos (Codigo, Tamanho) VALUES (?, ?)", {c, QString::number(c)});
    roteiro.mensagem(teste::Casa::contem(QString::fromUtf8("Não há mais código disponível para tamanho")), Botao::Ok);
    // Running out of codes is reported in a dialog and returned as 0, not thrown.
    EXPECT_EQ(codigoDoTamanho(banco(), "NOVO"), 0);
}

TEST_P(AbasProdutoBanco, ObservacoesNumeradasDepoisDaUltima)
{
    ObservacoesProduto o(produto);
    // Each round starts a note, fills in its text and saves it, giving sequences 1, 2 and 3.
    for (const char* linha : {"UM", "DOIS", "TRES"}) {
        ASSERT_TRUE(o.Button2Click());
        o.Linhas["Observacao"].SetAsString(linha);
        ASSERT_TRUE(o.Button5Click());
    }
    ASSERT_TRUE(o.Linhas.Locate("Sequencia", 2));
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem(QString::fromUtf8("Confirma exclusão")), Botao::Sim);
        ASSERT_TRUE(o.Button4Click());
    }
    ASSERT_TRUE(o.Button2Click());
    // After note 2 is deleted, notes 1 and 3 remain. The new one gets 4: reusing the gap would
    // give 2, and counting rows plus one would give 3, which is taken.
    EXPECT_EQ(o.Linhas["Sequencia"].AsInteger(), 4);
    // Abandons the note just started, so the table still holds two.
    o.Button6Click();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ObseProd"), 2);
    // Numbering is per product: one without notes starts at 1.
    EXPECT_EQ(proximaSequenciaObservacao(banco(), 1, 99), 1);
}

TEST_P(AbasProdutoBanco, EntradasDesdeAteHojeMaisNovasPrimeiro)
{
    // Read once, so all the dates below stay consistent even if the test runs across midnight.
    const QDate hoje = QDate::currentDate();
    const QDate desde = desdeEntradas(1, hoje);
    EXPECT_EQ(desde, hoje.addDays(-30));
    // The first argument decides how far back the list goes: 30 days for 1, 180 days for 160.
    EXPECT_EQ(desdeEntradas(160, hoje), hoje.addDays(-180));
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}, {"Nome", "FORNECEDOR"}});
    // Of these five movements two may be listed. The first is one day too old, the third has
    // another hist value and the last belongs to product 4; the second lies exactly on the start
    // date, which counts as inside.
    mov(3, {.qtd = 2, .hist = 1, .dia = hoje.addDays(-31)});
    mov(3, {.qtd = 4, .hist = 1, .dia = hoje.addDays(-30)});
    mov(3, {.qtd = 1, .hist = 2, .dia = hoje.addDays(-3)});
    mov(3, {.qtd = 5, .hist = 1, .dia = hoje.addDays(-1)});
    mov(4, {.qtd = 9, .hist = 1, .dia = hoje});
    // These amounts are totals for the 5 units: the unit cost is 20 / 5 = 4 and the price is (10 +
    // 5) / 5 = 3.
    banco().executa("UPDATE Notai SET VLR_CUSTO = 20, BT_ICMS = 10, BI_ICMS = 5 WHERE QUANTIDADE = 5");
    const std::vector<EntradaProduto> e = entradasProduto(banco(), 1, 3, desde, hoje);
    // Has to be fatal, since the lines below index both elements.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].dtEntrada, hoje.addDays(-1));
    EXPECT_EQ(e[0].nome, "FORNECEDOR");
    EXPECT_EQ(e[0].custo, Moeda::deInteiro(4));
    EXPECT_EQ(e[0].preco, Moeda::deInteiro(3));
    EXPECT_EQ(e[1].dtEntrada, hoje.addDays(-30));
    EXPECT_EQ(e[1].custo, Moeda()); // no cost
}

TEST_P(AbasProdutoBanco, PainelDeInformacoes)
{
    // The two order rows differ in SISTEMA, and only the one with "0" counts as open: the expected
    // balance is 2, not 9.
    teste::gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 1}, {"Cod_Reduz", 3}, {"Saldo", 2.0}});
    teste::gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "1"}, {"Num_Pdcp", 2}, {"Cod_Reduz", 3}, {"Saldo", 7.0}});
    produto.Edit();
    produto["QTD_MIN"].SetAsFloat(8);
    produto.Post();
    const InformacoesAdicionais i = informacoesAdicionais(banco(), produto, QDate::currentDate());
    EXPECT_EQ(i.saldoPedAberto, Moeda::deInteiro(2));
    // Product 3 has neither a stored balance nor movements here, which must show as zero stock.
    EXPECT_EQ(i.estqFisico, Moeda());
    EXPECT_EQ(i.estqMinimo, Moeda::deInteiro(8));
    // The name of the stock card screen depends on the number passed in; 148 selects a different
    // one from 1.
    EXPECT_EQ(fichaEstoqueDoProduto(148), "TfoConsFichaEstoque2");
    EXPECT_EQ(fichaEstoqueDoProduto(1), "TFoFichadeEstoque");
}

// The panel rebuilds the month's balance only when the stored row is not
// what the items give; each step leaves the row as the rebuild would.
TEST_P(AbasProdutoBanco, PainelRefazSaldoSoQuandoVencido)
{
    const QDate hoje = QDate::currentDate();
    const QString mes = hoje.toString("yyyyMM"), anterior = mesAnterior(mes);
    auto painel = [&] { return informacoesAdicionais(banco(), produto, hoje).estqFisico; };
    // Tests false when the stored row is absent or stale; otherwise it gives access to the
    // balance, so check it before dereferencing.
    auto emDia = [&] { return saldoDoMesEmDia(banco(), mes, 3); };
    // The first of the month keeps the movements inside the current month whatever day the test
    // runs.
    const QDate dia = QDate(hoje.year(), hoje.month(), 1);
    EXPECT_FALSE(emDia()); // no row
    saldo(anterior, 3, 10);
    const int nota = mov(3, {.qtd = 4, .hist = 1, .dia = dia});
    // The previous month's 10 plus the 4 received makes 14, and reading the panel stores that row,
    // as the next check shows.
    EXPECT_EQ(painel(), Moeda::deInteiro(14));
    ASSERT_TRUE(emDia());
    EXPECT_EQ(emDia()->fisico, Moeda::deInteiro(14));
    EXPECT_EQ(painel(), Moeda::deInteiro(14)); // fresh: read as stored

    // The cases build on each other and must keep their order. From 14, taking out 1 gives 13;
    // deleting the receipt of 4 gives 9; raising the previous month from 10 to 20 gives 19. The
    // last two leave the true balance at 19: one spoils the stored row, the other adds a row for a
    // later month, which alone is enough to make this month count as stale.
    const struct {
        const char* caso;
        std::function<void()> muda;
        int esperado;
    } casos[] = {
        {"item added", [&] { mov(3, {.qtd = 1, .hist = 7, .dia = dia}); }, 13},
        {"item deleted", [&] { banco().executa("DELETE FROM Notai WHERE Num_Nota = ?", {nota}); }, 9},
        {"previous month changed", [&] { banco().executa("UPDATE Sldpr SET Fisico = 20 WHERE Ano_Mes = ?", {anterior}); }, 19},
        {"row changed by hand", [&] { banco().executa("UPDATE Sldpr SET Fisico = 2 WHERE Ano_Mes = ?", {mes}); }, 19},
        {"a later month", [&] { saldo(mesSeguinte(mes), 3, 0); }, 19},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        c.muda();
        // The change must be noticed before the panel is read, because reading it repairs the row.
        EXPECT_FALSE(emDia());
        EXPECT_EQ(painel(), Moeda::deInteiro(c.esperado));
        // The rebuilt balance has to be written back too, not merely returned, since the next case
        // starts from the stored row.
        EXPECT_EQ(moedaDe(banco().escalar("SELECT Fisico FROM Sldpr WHERE Ano_Mes = ? AND Cod_Reduz = 3", {mes})),
                  Moeda::deInteiro(c.esperado));
    }
    // The later month was rebuilt from this one's 19.
    EXPECT_EQ(moedaDe(banco().escalar("SELECT Fisico FROM Sldpr WHERE Ano_Mes = ?", {mesSeguinte(mes)})),
              Moeda::deInteiro(19));
}

KRAV_NOS_DOIS_MOTORES(AbasProdutoBanco);

} // namespace
