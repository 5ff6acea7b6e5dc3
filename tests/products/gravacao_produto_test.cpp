/*
 * Checks what must hold before a product is saved, cancelled or deleted, first as plain rules and
 * then through the screen logic on a database. The rule functions take their values directly and
 * return a text, a list or a yes or no, so they are tested without tables. The database tests
 * drive the logic as the screen would: show the form, locate a row, start an edit, set fields and
 * press save or cancel. Passwords go through a callback set by the test, and messages through a
 * queue of scripted answers. The tables and the audit log are read afterwards to prove what was
 * written and what was left alone.
 */
#include "products/cadastro_produto.h"
#include "products/gravacao_produto.h"
#include "support/dialogos_roteiro.h"

#include "core/contexto.h"
#include "estoque_fixture.h"
#include "services/log_sistema.h"
#include "support/linhas_teste.h"

#include <QDate>

using namespace krav;

namespace {

// ---- the rules ------------------------------------------------------------------

TEST(GravacaoProduto, ParadasDaGravacao)
{
    // Only the first empty field speaks, in the screen's order.
    const struct {
        // The values stand in the order unit, conversion, origin, type, name. Most rows leave a
        // later field empty as well, to prove that the earlier one wins. A lone blank in the
        // origin counts as empty, while a conversion of "0" counts as filled, so that row stops at
        // the name.
        TextosObrigatorios t;
        const char* mensagem;
    } campos[] = {
        {{"", "1", "0", "00", ""}, "Campo unidade padrão do produto deve ser preenchido!"},
        {{"PC", "", "", "00", "X"}, "Campo Conversão deve ser preenchido! Caso não exista conversão preencha com 1"},
        {{"PC", "1", " ", "", "X"}, "Campo origem do produto deve ser preenchido!"},
        {{"PC", "1", "0", "", ""}, "Campo tipo do produto deve ser preenchido!"},
        {{"PC", "0", "0", "00", ""}, "Campo nome do produto deve ser preenchido!"},
        {{"PC", "1", "0", "00", "X"}, ""},
    };
    for (const auto& c : campos)
        EXPECT_EQ(campoObrigatorioVazio(c.t), QString::fromUtf8(c.mensagem));

    // Password 58: alter-only installations, "USU"-only ones, every other always.
    const struct {
        // Number 51 shows the alter-only rule: including asks for nothing, altering asks even an
        // ADM. Number 132 shows the level rule: altering asks a USU but not an ADM. Number 1 asks
        // an ADM even while including.
        int fat;
        bool alterando;
        const char* nivel;
        bool pede;
    } senhas[] = {
        {51, false, "ADM", false}, {51, true, "ADM", true},  {201, true, "USU", true},  {8, false, "USU", false},
        {132, true, "ADM", false}, {277, false, "USU", true}, {132, true, "USU", true}, {1, false, "ADM", true},
        {160, true, "SUP", true},
    };
    for (const auto& s : senhas)
        EXPECT_EQ(pedeSenhaGravacao(s.fat, s.alterando, s.nivel), s.pede) << s.fat << " " << s.alterando << " " << s.nivel;

    // The deactivation: a balance or any movement refuses, but for 86 and 239.
    SaldoDesativacao zerado;
    // An empty list means the product may be deactivated. A refusal returns the heading first and
    // then one line for each deposit, in the order given.
    EXPECT_TRUE(recusaDesativacao(zerado, 1).isEmpty());
    SaldoDesativacao movido;
    movido.movimentou = true;
    movido.depositos = {1, 3};
    EXPECT_EQ(recusaDesativacao(movido, 1),
              QStringList({QString::fromUtf8("Produto com saldo não pode ser desativato"), "Saldo no deposito: 1", "Saldo no deposito: 3"}));
    // The same movement that was refused for installation 1 passes here, so the exemption depends
    // on the installation number alone.
    for (int fat : {86, 239})
        EXPECT_TRUE(recusaDesativacao(movido, fat).isEmpty());
}

// ---- on the engines -------------------------------------------------------------

class GravacaoProdutoBanco : public teste::TesteEstoque {
protected:
    void SetUp() override
    {
        TesteEstoque::SetUp();
        registraTabelasCadastroProduto();
    }
    static void produto(int codigo, const char* nome, const QVariantMap& mais = {}, int filial = 1)
    {
        teste::gravaProdutoCompleto(codigo, nome, mais, filial);
    }
    int conta(const QString& sql, const QVariantList& v = {}) { return banco().escalar(sql, v).toInt(); }
    // The log table's name is built from today's date, so this counts what was logged under the
    // current table. A table name cannot be a bound parameter, which is why it is joined into the
    // text while the action is bound.
    int auditorias(const char* acao)
    {
        return conta("SELECT COUNT(*) FROM " + TabelaLogSistema(QDate::currentDate()) + " WHERE Janela = 'FoCadProduto' AND Acao = ?",
                     {QString::fromLatin1(acao)});
    }
    // An ASSERT in a helper leaves just the helper: the failure is recorded, but the calling test
    // goes on. The row must be located first, because the edit starts on the current one.
    void altera(ProdutoLogica& l, int codigo)
    {
        ASSERT_TRUE(l.Tabela.Locate("Filial;Cod_Reduz", {1, codigo}));
        ASSERT_TRUE(l.BotaoAlterarClick());
    }
};

TEST_P(GravacaoProdutoBanco, DesativacaoLeMesAnteriorEItensDoMes)
{
    // January: the balance comes from December of the year before.
    const QDate janeiro(2025, 1, 20);
    // The date is passed in, so the year change can be tested on any day. The month before January
    // 2025 is 202412: its 5 less the 5 that went out on the 10th give zero. The deposit list comes
    // from the current month's rows, so deposit 2 appears although its quantity is 0.
    saldo("202412", 7, 5);
    mov(7, {.qtd = 5, .hist = 51, .dia = QDate(2025, 1, 10)});
    saldo("202501", 7, 0, 0, 0, QString(), 2);
    const SaldoDesativacao s = saldoDesativacao(banco(), 1, 7, janeiro);
    EXPECT_EQ(s.saldo, Moeda()); // 5 left, 5 sold: net zero ...
    EXPECT_TRUE(s.movimentou);   // ... but it moved this month
    EXPECT_EQ(s.depositos, QList<int>({2}));
    EXPECT_FALSE(recusaDesativacao(s, 1).isEmpty());

    // Next month nothing moved and the balance is zero.
    saldo("202501", 7, 0);
    // For February the opening balance is the January row, now zero, and January's movement falls
    // outside the month. The same product that was refused above can therefore be deactivated.
    const SaldoDesativacao fevereiro = saldoDesativacao(banco(), 1, 7, QDate(2025, 2, 3));
    EXPECT_FALSE(fevereiro.movimentou);
    EXPECT_TRUE(recusaDesativacao(fevereiro, 1).isEmpty());

    // Parameter 50 moves nothing but still counts; an entry adds.
    mov(8, {.qtd = 4, .hist = 50, .dia = QDate(2025, 2, 1)});
    mov(8, {.qtd = 2, .hist = 1, .dia = QDate(2025, 2, 2)});
    // Product 8 has no balance row, so the sum starts at zero. The 4 under parameter 50 is left
    // out and the entry of 2 under parameter 1 is added, which gives 2.
    const SaldoDesativacao oito = saldoDesativacao(banco(), 1, 8, QDate(2025, 2, 3));
    EXPECT_EQ(oito.saldo, Moeda::deInteiro(2));
}

TEST_P(GravacaoProdutoBanco, GravarParaNaOrdemESoAsPerguntasPrevistas)
{
    produto(1, "PARAFUSO");
    const QString mes = QDate::currentDate().toString("yyyyMM");
    // The rows are dated from the real clock, because the save itself takes no date. Both the
    // previous month, where the opening balance is read, and the current month, where the deposits
    // are listed, need one.
    saldo(QDate::currentDate().addMonths(-1).toString("yyyyMM"), 1, 3, 0, 0, QString(), 4);
    saldo(mes, 1, 3, 0, 0, QString(), 4);
    ProdutoLogica l;
    QList<int> senhas;
    bool concede = true;
    // The callback notes each code asked for and answers with a flag the test can flip between
    // steps. It must be set before the form is shown, as a password may be asked from then on.
    l.autorizaSenha = [&](int c) {
        senhas << c;
        return concede;
    };
    ASSERT_TRUE(l.FormShow());
    altera(l, 1);
    // Unit and name are both emptied, but one message is queued: the unit speaks first and the
    // save stops there, with the record still in edit.
    l.Tabela["UNID_PAD"].SetAsString("");
    l.Tabela["NOME1"].SetAsString("");
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::texto(QString::fromUtf8("Campo unidade padrão do produto deve ser preenchido!")), Botao::Ok);
        EXPECT_FALSE(l.BotaoGravarClick());
    }
    EXPECT_TRUE(l.editando());
    l.Tabela["UNID_PAD"].SetAsString("UN");
    l.Tabela["NOME1"].SetAsString("PARAFUSO");
    // Codes asked for during the earlier steps are dropped, so the list below holds just what this
    // save asks.
    senhas.clear();
    concede = false;
    EXPECT_FALSE(l.BotaoGravarClick()); // a refused 58 ends it silently
    EXPECT_EQ(senhas, QList<int>({58}));
    // The text that goes with the password request in the context names the product being saved.
    EXPECT_EQ(contexto().RegistroLogSenha, "Produto: 1");
    concede = true;
    l.Tabela["SITUACAO"].SetAsString("0");
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::texto(QString::fromUtf8("Produto com saldo não pode ser desativato")), Botao::Ok);
        // One line per balance row of this month (the alteration recomputed deposit 1).
        QSqlQuery q = banco().executa("SELECT Cod_Deposi FROM Sldpr WHERE Ano_Mes = ? AND Cod_Reduz = 1 ORDER BY Cod_Deposi", {mes});
        // The expected messages are built from the balance table in deposit order, since the
        // number of rows depends on what the alteration recomputed. The check for at least one
        // line keeps the loop from passing on an empty result.
        int linhas = 0;
        while (q.next()) {
            roteiro.mensagem(teste::Casa::texto("Saldo no deposito: " + q.value(0).toString()), Botao::Ok);
            ++linhas;
        }
        EXPECT_GE(linhas, 1);
        EXPECT_FALSE(l.BotaoGravarClick());
    }
    EXPECT_TRUE(l.editando());
    // Nothing was written by the refusals, audit rows included.
    EXPECT_EQ(auditorias("E"), 0);
    // With the situation back to active, the same balance no longer matters and the save goes
    // through without a message. It leaves one audit row and ends the edit.
    l.Tabela["SITUACAO"].SetAsString("1");
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(auditorias("E"), 1);
    EXPECT_FALSE(l.editando());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Estproma WHERE Nivel6 = '000001' AND GRADE = '0'"), 1);

    // "Empenho 1" of 160 while altering: open only with password 58.
    altera(l, 1);
    senhas.clear();
    // The first entry must not ask for a password: the list is cleared before it and holds a
    // single 58 at the end, which belongs to the refused entry under installation 160.
    EXPECT_TRUE(l.DBEdit67Enter());
    contexto().FatModNf = 160;
    concede = false;
    EXPECT_FALSE(l.DBEdit67Enter());
    EXPECT_EQ(senhas, QList<int>({58}));
    l.BotaoCancelarClick();
}

TEST_P(GravacaoProdutoBanco, NomeMudadoDuasVezesNoDiaDeixaUmaLinha)
{
    produto(1, "PRIMEIRO");
    ProdutoLogica l;
    l.autorizaSenha = [](int) { return true; };
    ASSERT_TRUE(l.FormShow());
    // The log keeps the name a product had before the change. The first save logs PRIMEIRO; the
    // second, on the same day, replaces it with SEGUNDO in the same row, so one row remains and
    // TERCEIRO is not in it.
    for (const char* nome : {"SEGUNDO", "TERCEIRO"}) {
        altera(l, 1);
        l.Tabela["NOME1"].SetAsString(nome);
        ASSERT_TRUE(l.BotaoGravarClick());
    }
    // A save that keeps the name writes nothing.
    altera(l, 1);
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sped_AlteraProduto"), 1);
    EXPECT_EQ(banco().escalar("SELECT Descricao FROM Sped_AlteraProduto WHERE Filial = 1 AND Cod_Reduz = 1").toString(), "SEGUNDO");

    // An include's first save logs the empty name the posted key had.
    {
        teste::DialogosRoteiro roteiro;
        roteiro.entrada(teste::Casa::contem("Codigo"), QString("2"));
        ASSERT_TRUE(l.BotaoIncluirClick());
    }
    // These are the unit, origin and type that the save demands; the name follows below. Leaving
    // one of them empty would stop the save with a message this test does not queue.
    for (const char* c : {"UNID_PAD", "SIT_TRIBUT", "TipoItemSped"})
        l.Tabela[c].SetAsString(c == QStringLiteral("UNID_PAD") ? "UN" : c == QStringLiteral("SIT_TRIBUT") ? "0" : "00");
    l.Tabela["NOME1"].SetAsString("NOVO");
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(banco().escalar("SELECT Descricao FROM Sped_AlteraProduto WHERE Cod_Reduz = 2").toString(), "");
    EXPECT_EQ(auditorias("I"), 1);
}

TEST_P(GravacaoProdutoBanco, CancelarInclusaoLevaProdutoEPrecoSoEles)
{
    contexto().FatModNf = 132;
    ProdutoLogica l;
    l.autorizaSenha = [](int) { return true; };
    ASSERT_TRUE(l.FormShow());
    {
        teste::DialogosRoteiro roteiro;
        roteiro.entrada(teste::Casa::contem("Codigo"), QString("9"));
        ASSERT_TRUE(l.BotaoIncluirClick());
    }
    // These rows are written past the screen, as if other steps of the include had made them.
    // Cancelling removes the product and its price, but the size row must stay.
    teste::gravaLinha("Precos", {{"Filial", 1}, {"Cod_Reduz", 9}, {"PrecoCompra", 10.0}});
    teste::gravaLinha("Tamanho", {{"Filial", 1}, {"Cod_Reduz", 9}, {"Tamanho", "P"}});
    l.BotaoCancelarClick();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Estproma WHERE Cod_Reduz = 9"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Precos WHERE Cod_Reduz = 9"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Tamanho WHERE Cod_Reduz = 9"), 1);
}

TEST_P(GravacaoProdutoBanco, ExcluirPedeMotivoERecusaItemDeOutraFilial)
{
    produto(5, "USADO");
    produto(6, "NOVO");
    // The item belongs to branch 3 while the product is in branch 1: use in any branch blocks the
    // deletion. The item of product 99 below is a control, so that a search that forgot the
    // product code would wrongly report product 6 as used.
    teste::gravaLinha("Notai", {{"Filial", 3}, {"Num_Nota", 1}, {"Tipo_Nota", 1}, {"Cod_Clifor", 1}, {"DT_ENTRADA", QDate(2024, 1, 2)},
                                {"Num_Item", 1}, {"Cod_Reduz", 5}});
    teste::gravaLinha("Notai", {{"Filial", 7}, {"Num_Nota", 1}, {"Tipo_Nota", 1}, {"Cod_Clifor", 1}, {"DT_ENTRADA", QDate(2024, 1, 2)},
                                {"Num_Item", 1}, {"Cod_Reduz", 99}});
    teste::gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 6}, {"REGIAOFISC", "A"}});
    teste::gravaLinha("Tamanho", {{"Filial", 1}, {"Cod_Reduz", 6}, {"Tamanho", "G"}});
    teste::gravaLinha("ObseProd", {{"Filial", 1}, {"Cod_Reduz", 6}, {"Sequencia", 1}, {"Observacao", "FICA"}});
    EXPECT_TRUE(produtoMovimentado(banco(), 5));
    EXPECT_FALSE(produtoMovimentado(banco(), 6));

    ProdutoLogica l;
    ASSERT_TRUE(l.FormShow());
    const QString pergunta = QString::fromUtf8("Confirma exclusao do registro?");
    const QString titulo = QStringLiteral("Motivo :");
    ASSERT_TRUE(l.Tabela.Locate("Filial;Cod_Reduz", {1, 6}));
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem(pergunta), Botao::Sim);
        // A reason of five letters is too short: the deletion ends with a message after the user
        // has already confirmed.
        roteiro.entrada(teste::Casa::contem(titulo), QString("curto"));
        roteiro.mensagem(teste::Casa::contem(QString::fromUtf8("você precisa informar o motivo")), Botao::Ok);
        EXPECT_FALSE(l.BotaoExcluirClick());
    }
    ASSERT_TRUE(l.Tabela.Locate("Filial;Cod_Reduz", {1, 5}));
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem(pergunta), Botao::Sim);
        roteiro.entrada(teste::Casa::contem(titulo), QString("cadastro duplicado"));
        // The movement is checked after the question and the reason, so both answers must be
        // queued although the deletion is refused. Neither the product nor the audit log changes.
        roteiro.mensagem(teste::Casa::texto(QString::fromUtf8("Item possui movimentação, impossível excluir!!!")), Botao::Ok);
        EXPECT_FALSE(l.BotaoExcluirClick());
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Estproma WHERE Cod_Reduz = 5"), 1);
    EXPECT_EQ(auditorias("X"), 0);
    ASSERT_TRUE(l.Tabela.Locate("Filial;Cod_Reduz", {1, 6}));
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem(pergunta), Botao::Sim);
        roteiro.entrada(teste::Casa::contem(titulo), QString("cadastro duplicado"));
        roteiro.mensagem(teste::Casa::texto("Produto excluido com sucesso!!!"), Botao::Ok);
        EXPECT_TRUE(l.BotaoExcluirClick());
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Estproma WHERE Cod_Reduz = 6"), 0);
    // Deleting takes the tax base and size rows along but leaves the product's notes. This differs
    // from cancelling an include, where the size row stays.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Aliqbase WHERE Cod_Reduz = 6"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Tamanho WHERE Cod_Reduz = 6"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ObseProd WHERE Cod_Reduz = 6"), 1);
    EXPECT_EQ(auditorias("X"), 1);
}

KRAV_NOS_DOIS_MOTORES(GravacaoProdutoBanco);

} // namespace
