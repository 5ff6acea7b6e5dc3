/*
 * Checks the average cost valuation and the links of goods sent out for processing. The first
 * tests feed single items to valorizaItem, which carries a running quantity and value from one
 * item to the next; the CustoMedio tests then run a whole month over stored documents and compare
 * items, monthly balances and the product's average. The Beneficiamento tests record origins and
 * settle returns against them. In both groups a second connection plays another station, to show
 * that a lock met halfway leaves either everything written or nothing.
 */
#include "products/custo_medio.h"

#include "estoque_fixture.h"
#include "products/beneficiamento.h"
#include "products/saldo_estoque.h"
#include "support/dialogos_roteiro.h"

#include <optional>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::Mov;

namespace {

// ------------------------------------------------------------ valuation

TEST(ValorizaItem, SequenciaDeEntradasESaidas)
{
    // One item and what is expected after it: its cost and average, then the running value v and
    // quantity q. The informed cost is that of the whole line, not of one unit.
    struct Passo {
        const char* nome;
        int hist;
        double qtd, custoInf;
        double custoAntes, medioAntes; // the item's stored values
        double vlrCusto, vlrMedio, v, q;
    };
    // One running row from an empty stock.
    const Passo passos[] = {
        {"entrada de 10 com custo informado 50", 1, 10, 50, 0, 0, 50, 5, 50, 10},
        {"saida de 4", 51, 4, 0, 0, 0, 20, 5, 30, 6},
        {"saida de todo o estoque", 51, 6, 0, 0, 0, 30, 5, 0, 0},
        {"saida sem estoque deixa o item como estava", 51, 2, 0, 7, 3, 7, 3, 0, -2},
        {"49 nao move nada no custo", 49, 2, 8, 4, 4, 4, 4, 0, -2},
        {"50 nao move nada", 50, 9, 9, 1, 1, 1, 1, 0, -2},
    };
    // Declared outside the loop on purpose: each step starts from what the one before left, so the
    // steps cannot be reordered or run alone.
    ValoresCusto run;
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        // Cost and average go in with the stored values and come out with the new ones; a step
        // that values nothing must hand back what it was given.
        double custo = p.custoAntes, medio = p.medioAntes;
        valorizaItem(run, p.hist, p.qtd, 0, p.custoInf, 0, 0, custo, medio);
        EXPECT_DOUBLE_EQ(custo, p.vlrCusto);
        EXPECT_DOUBLE_EQ(medio, p.vlrMedio);
        EXPECT_DOUBLE_EQ(run.v, p.v);
        EXPECT_DOUBLE_EQ(run.q, p.q);
    }
}

TEST(ValorizaItem, EntradaPeloCustoAtual)
{
    // Entries without an informed cost take the first source that has a value: the present
    // average, the last cost, the average cost on record. With 10 units worth 80, 5 more enter at
    // 8, adding 40, and the average stays 8. With empty stock, 4 units enter at the last cost, 4 x
    // 2.5 = 10, although the recorded average is 9; only without a last cost does 1.25 apply,
    // giving 5.
    const struct {
        const char* nome;
        ValoresCusto antes;
        double qtd, ultimoCust, custoMedio;
        double vlrCusto, vlrMedio, v, q;
    } casos[] = {
        {"estoque com valor: o medio nao muda", {10, 0, 80}, 5, 3, 2, 40, 8, 120, 15},
        {"estoque sem valor: o ultimo custo", {0, 0, 0}, 4, 2.5, 9, 10, 2.5, 10, 4},
        {"sem ultimo custo: o custo medio", {0, 0, 0}, 4, 0, 1.25, 5, 1.25, 5, 4},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A copy, since valorizaItem changes the running values and the cases must not affect one
        // another.
        ValoresCusto run = c.antes;
        double custo = 0, medio = 0;
        valorizaItem(run, 2, c.qtd, 0, 0, c.ultimoCust, c.custoMedio, custo, medio);
        EXPECT_DOUBLE_EQ(custo, c.vlrCusto);
        EXPECT_DOUBLE_EQ(medio, c.vlrMedio);
        EXPECT_DOUBLE_EQ(run.v, c.v);
        EXPECT_DOUBLE_EQ(run.q, c.q);
    }
}

TEST(MargemSobreCusto, PercentualSobreOCusto)
{
    // The margin is the gain over the cost, not over the price: (100 - 80) / 80 is 25%, and
    // selling at 80 what cost 100 gives -20%. A zero cost gives 0 instead of a division by zero,
    // and a zero price also gives 0, not -100%.
    const struct {
        double custo, preco, margem;
    } casos[] = {{80, 100, 25}, {100, 80, -20}, {0, 100, 0}, {100, 0, 0}, {3, 4.99, 66.3333}};
    for (const auto& c : casos)
        EXPECT_EQ(MargemSobreCusto(Moeda::deDouble(c.custo), Moeda::deDouble(c.preco)), Moeda::deDouble(c.margem))
            << c.custo << " " << c.preco;
}

// ---------------------------------------------------------- recomputation

class CustoMedio : public krav::teste::TesteEstoque {
protected:
    // The period is month then year, "032024", while the balance rows are keyed year first,
    // "202403". The product is passed as both ends of the range, so only it is valued.
    void recalcula(const QString& periodo, int produto)
    {
        Table notas("Notas"), hist("HISTEST");
        RecalculaCustoMedio(periodo, produto, produto, notas, notai, estproma, sldpr, hist);
    }
    // Opens a table of its own, so it reads what is stored and not what a table used by the
    // valuation may still hold in memory.
    static double item(int nota, const char* campo)
    {
        Table t("Notai");
        t.Open();
        t.Locate("Num_Nota", nota);
        return t[campo].AsFloat();
    }
    static double custoMedio(int produto)
    {
        Table t("Estproma");
        t.Open();
        t.FindKey({1, produto});
        return t["CustoMedio"].AsFloat();
    }
    // A movement with only the fields that matter here; the others, such as the day, keep the
    // defaults of Mov unless the test sets them afterwards.
    static Mov com(double qtd, int hist, double custoInf = 0, int dep = 1)
    {
        Mov m;
        m.qtd = qtd;
        m.hist = hist;
        m.custoInf = custoInf;
        m.dep = dep;
        return m;
    }
};

TEST_P(CustoMedio, ValorizaItensLinhasEProduto)
{
    // The average starts at 1, a value the valuation would not reach, so that the 5 expected below
    // must have been written.
    grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 8}, {"NOME1", "TINTA"}, {"CustoMedio", 1.0}});
    const int entrada = mov(8, com(10, 1, 50));
    const int saida = mov(8, com(4, 51));
    mov(8, com(2, 1, 30, 2));
    saldo("202403", 8, 0);
    saldo("202403", 8, 0, 0, 0, QString(), 2);
    recalcula("032024", 8);

    EXPECT_DOUBLE_EQ(item(entrada, "VLR_CUSTO"), 50);
    EXPECT_DOUBLE_EQ(item(entrada, "VLR_MEDIO"), 5);
    EXPECT_DOUBLE_EQ(item(saida, "VLR_CUSTO"), 20);
    EXPECT_DOUBLE_EQ(item(saida, "VLR_MEDIO"), 5);
    // Medio on the balance row is the value of the stock, not a unit cost: 50 in less 20 out
    // leaves 30, for the 6 units in Fisico.
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 8, "Medio").toDouble(), 30);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 8, "Fisico").toDouble(), 6);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 8, "Medio", QString(), 2).toDouble(), 30);
    // That is 30 / 6. Deposit 2 has its own 2 units at 15 each, and joining both deposits would
    // have given 60 / 8 = 7.5.
    EXPECT_DOUBLE_EQ(custoMedio(8), 5); // from deposit 1 only

    // The next month starts from this one's quantity and value.
    Mov abril = com(6, 51);
    abril.dia = QDate(2024, 4, 2);
    const int tudo = mov(8, abril);
    saldo("202404", 8, 6, 0, 0);
    recalcula("042024", 8);
    // No April entry gives a cost, so the 30 can only come from March's closing value: 6 units at
    // 5.
    EXPECT_DOUBLE_EQ(item(tudo, "VLR_CUSTO"), 30);
    EXPECT_DOUBLE_EQ(campoSaldo("202404", 8, "Medio").toDouble(), 0);
    EXPECT_DOUBLE_EQ(campoSaldo("202404", 8, "Fisico").toDouble(), 0);
    EXPECT_DOUBLE_EQ(custoMedio(8), 5); // an empty stock leaves the average alone
}

TEST_P(CustoMedio, RegistroPresoNoutraEstacaoNaoDeixaMetadeEPerguntaSemPrenderOsSaldos)
{
    // Deposit 1 is valued before deposit 2, whose only item another
    // station holds in edit.
    grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 8}, {"NOME1", "TINTA"}});
    const int primeira = mov(8, com(10, 1, 50));
    // The order matters: the item of deposit 1 is dealt with before the lock is met, so a write
    // made too early would show in the checks inside the message.
    const int presa = mov(8, com(2, 1, 30, 2));
    saldo("202403", 8, 0);
    saldo("202403", 8, 0, 0, 0, QString(), 2);
    // Declared before the table that uses it, so that the connection is destroyed after the table.
    auto outra = amb().outraConexao();
    Table alheia("Notai", outra.get());
    alheia.Open();
    ASSERT_TRUE(alheia.FindKey({1, presa, 1, 7, QDate(2024, 3, 15), 1}));
    alheia.Edit();
    bool outraGravou = false;
    {
        DialogosRoteiro roteiro;
        // The callback runs while the message is open. It sees the database as others do at that
        // moment, and has the other station redo a balance, which works only if the valuation
        // holds none. Cancelling the edit then frees the item, so the Ok, which tries again, can
        // finish.
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Ok, [&] {
            // Nothing written yet, and no balance held while the user reads.
            EXPECT_DOUBLE_EQ(item(primeira, "VLR_CUSTO"), 0);
            EXPECT_DOUBLE_EQ(campoSaldo("202403", 8, "Medio").toDouble(), 0);
            EXPECT_DOUBLE_EQ(custoMedio(8), 0);
            outraGravou = refazSaldoNoutraEstacao(*outra, {"202403", 8, QString(), 1});
            alheia.Cancel();
        });
        recalcula("032024", 8);
    }
    // Shows that the callback ran and that its write to the balance was not blocked.
    EXPECT_TRUE(outraGravou);
    EXPECT_DOUBLE_EQ(item(primeira, "VLR_CUSTO"), 50);
    EXPECT_DOUBLE_EQ(item(presa, "VLR_CUSTO"), 30);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 8, "Medio").toDouble(), 50);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 8, "Medio", QString(), 2).toDouble(), 30);
    EXPECT_DOUBLE_EQ(custoMedio(8), 5);

    // Given up: nothing of it stays.
    krav::bancoEmpresa().executa("UPDATE Notai SET CUSTO_INF = CUSTO_INF + 20");
    ASSERT_TRUE(alheia.FindKey({1, presa, 1, 7, QDate(2024, 3, 15), 1}));
    alheia.Edit();
    {
        DialogosRoteiro roteiro;
        // Answering with cancel gives up the whole valuation, including deposit 1, whose items
        // nobody holds.
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        recalcula("032024", 8);
    }
    alheia.Cancel();
    EXPECT_DOUBLE_EQ(item(primeira, "VLR_CUSTO"), 50);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 8, "Medio").toDouble(), 50);
}

TEST_P(CustoMedio, SaldoCriadoEPresoDepoisDaLeituraDasChavesRepeteAValoracaoSemEsperar)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "a writing transaction holds the whole database: no row appears between the reading and the locks";
    grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 8}, {"NOME1", "TINTA"}});
    mov(8, com(10, 1, 50));
    const int segunda = mov(8, com(2, 1, 30, 2));
    saldo("202403", 8, 0);
    // Right after the valuation reads its keys, another station creates
    // deposit 2's row and holds it in its next chain, out of the order
    // this one locks in. Waiting for it there could hold that station
    // crosswise: the valuation runs again, and by then the row is free.
    auto outra = amb().outraConexao();
    // Optional, so that the hook can start the other station's transaction at one reading and end
    // it at a later one.
    std::optional<Transacao> dela;
    int leituras = 0;
    // The hook is called at named points of the valuation, and only the one reached after the keys
    // are read matters here. The first reading brings the new row and its lock; the third frees
    // it, so the valuation has to go round more than once before it can finish.
    marcoCustoMedio() = [&](const char* ponto) {
        if (QByteArray(ponto) != "chaves")
            return;
        if (++leituras == 1) {
            // Inserted before the transaction begins, so the row is already visible to the next
            // reading and only its lock is still held.
            outra->executa("INSERT INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2, Medio) "
                           "VALUES (1, '202403', 8, '', 2, 0, 0, 0)");
            dela.emplace(*outra);
            TravaSaldosEstoque(*dela, {{"202403", 8, QString(), 2}});
        } else if (leituras == 3 && dela) {
            dela->confirma();
            dela.reset();
        }
    };
    banco().executa("SET lock_timeout = '5s'"); // a wait on the other station fails here instead of hanging
    {
        // No message is scripted: the repetition must take place without asking the user anything.
        DialogosRoteiro roteiro;
        recalcula("032024", 8);
    }
    banco().executa("RESET lock_timeout");
    // The hook is global and its lambda refers to locals of this test, so it must be cleared
    // before they go.
    marcoCustoMedio() = nullptr;
    EXPECT_FALSE(dela.has_value());
    // A fixed count: a change in how often the valuation reads its keys alters it, and the reading
    // at which the hook frees the row may then need to move too.
    EXPECT_EQ(leituras, 4);
    EXPECT_DOUBLE_EQ(item(segunda, "VLR_CUSTO"), 30);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 8, "Medio").toDouble(), 50);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 8, "Medio", QString(), 2).toDouble(), 30);
}

TEST_P(CustoMedio, ValorizacaoPelasPropriasRegrasEFisicoPeloSaldoMensal)
{
    // One day, in parameter order: an ordinary entry, a history 49, an exit
    // marked not to move the balances, and an item without its document.
    const int entrada = mov(6, com(10, 1, 20));
    const int h49 = mov(6, com(3, 49, 9));
    Mov naoMove = com(4, 51);
    // The mark keeps this exit out of the monthly quantity, but the valuation still takes its
    // cost.
    naoMove.nao = "S";
    const int marcada = mov(6, naoMove);
    Mov orfa = com(5, 1, 7);
    orfa.semCabecalho = true;
    const int semCabecalho = mov(6, orfa);
    // The monthly quantity is computed first and kept aside, to be compared after the valuation.
    atualiza("202403", 6);
    const double fisico = campoSaldo("202403", 6, "Fisico").toDouble();
    DialogosRoteiro roteiro;
    // The item without its document is reported by number and then passed over, with no cost of
    // its own and no part in the stock value.
    roteiro.mensagem(Casa::contem(QStringLiteral("Nota nao cadastrada:%1-").arg(semCabecalho)), Botao::Ok);
    recalcula("032024", 6);

    EXPECT_DOUBLE_EQ(item(entrada, "VLR_CUSTO"), 20);
    EXPECT_DOUBLE_EQ(item(h49, "VLR_CUSTO"), 0);      // 49 moves no value
    EXPECT_DOUBLE_EQ(item(marcada, "VLR_CUSTO"), 8);   // valued: 4 of 10 units worth 20
    EXPECT_DOUBLE_EQ(item(marcada, "VLR_MEDIO"), 2);
    EXPECT_DOUBLE_EQ(item(semCabecalho, "VLR_CUSTO"), 0);
    // The entry's 20 less the 8 of the marked exit. Neither the 9 informed on history 49 nor the 7
    // of the item without document is in it.
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 6, "Medio").toDouble(), 12);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 6, "Fisico").toDouble(), fisico); // the balance's own rule
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_P(CustoMedio, PeriodosRecusadosENotaSemCabecalho)
{
    Mov dez = com(5, 1, 10);
    dez.dia = QDate(2004, 12, 5);
    const int dezembro = mov(7, dez);
    Mov jan = com(5, 1, 10);
    jan.dia = QDate(2005, 1, 5);
    const int janeiro = mov(7, jan);
    saldo("200412", 7, 0);
    saldo("200501", 7, 0);
    // Whether an old month may be valued depends on the installation. This one refuses December
    // 2004 with a message and values January 2005; the refused item keeps its cost of 0.
    contexto().FatModNf = 121;
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Periodo indisponível"), Botao::Ok);
        recalcula("122004", 7);
    }
    EXPECT_DOUBLE_EQ(item(dezembro, "VLR_CUSTO"), 0);
    recalcula("012005", 7);
    EXPECT_DOUBLE_EQ(item(janeiro, "VLR_CUSTO"), 10);

    Mov d3 = com(5, 1, 10);
    d3.dia = QDate(2003, 12, 5);
    const int antigo = mov(7, d3);
    saldo("200312", 7, 0);
    contexto().FatModNf = 131;
    recalcula("122003", 7); // ignored without a word
    EXPECT_DOUBLE_EQ(item(antigo, "VLR_CUSTO"), 0);

    // Back to an installation that values the period, for the part about the item without its
    // document.
    contexto().FatModNf = 1;
    Mov orfa = com(3, 1, 9);
    orfa.semCabecalho = true;
    orfa.dia = QDate(2005, 1, 20);
    const int semCabecalho = mov(7, orfa);
    DialogosRoteiro roteiro;
    // The message identifies the document by number, type, client and date.
    roteiro.mensagem(Casa::texto(QStringLiteral("Nota nao cadastrada:%1-1-7-20/01/2005").arg(semCabecalho)), Botao::Ok);
    recalcula("012005", 7);
    EXPECT_DOUBLE_EQ(item(semCabecalho, "VLR_CUSTO"), 0);
    // Still the 10 of the January entry; the 9 informed on the reported item does not enter the
    // value.
    EXPECT_DOUBLE_EQ(campoSaldo("200501", 7, "Medio").toDouble(), 10);
}

// ------------------------------------------------------- processing links

class Beneficiamento : public krav::teste::TesteEstoque {
protected:
    // The condition goes into the SQL as it is written, so it must be a complete expression for a
    // WHERE.
    static int conta(const QString& onde)
    {
        return krav::bancoEmpresa().escalar("SELECT COUNT(*) FROM BENEF WHERE " + onde).toInt();
    }
};

TEST_P(Beneficiamento, OrigemRegravadaELigacaoUnica)
{
    Mov remessa;
    remessa.qtd = 5;
    remessa.qtd2 = 1;
    remessa.hist = 51;
    const int nota = mov(30, remessa);
    Table itens("Notai");
    itens.Open();
    // The filter bounds the work: the routine goes over the rows this table shows, and an
    // unfiltered one would offer it other documents as well.
    itens.SetFilter("Num_Nota = ?", {nota});
    itens.SetFiltered(true);
    Table benef("BENEF");
    // Recording the same document twice must rewrite its origin, not add a second one, as happens
    // when a document is saved again.
    for (int vez = 0; vez < 2; ++vez)
        RegistraOrigemBeneficiamento(benef, itens);
    EXPECT_EQ(conta("DNum_Nota IS NULL"), 1);
    // The routine leaves the table on this index, and the search below needs it, as its key
    // follows the order of the index fields.
    EXPECT_EQ(benef.IndexName(), "Origem");
    ASSERT_TRUE(benef.FindKey({1, 7, nota, 1, QDate(2024, 3, 15), 1, 0}));
    EXPECT_DOUBLE_EQ(benef["Saldo"].AsFloat(), 5);
    EXPECT_DOUBLE_EQ(benef["Saldo2"].AsFloat(), 1);
    EXPECT_EQ(benef["Cod_Reduz"].AsInteger(), 30);

    Mov retorno;
    retorno.qtd = 2;
    retorno.dia = QDate(2024, 3, 20);
    const int volta = mov(30, retorno);
    Table item("Notai");
    item.Open();
    // Settling works on the current record of both tables, so each must stand on its row before
    // the call: the returned item here, its origin below.
    ASSERT_TRUE(item.Locate("Num_Nota", volta));
    Table origem("BENEF");
    origem.Open();
    ASSERT_TRUE(origem.Locate("ONum_Nota", nota));
    // Taken off the index to show, further down, that settling leaves the table's order as it
    // found it.
    benef.SetIndexName("");
    BaixaBeneficiamento(benef, item, origem);
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Ja existe uma baixa lançada nesta data"), Botao::Ok);
        // The link between this return and this origin already exists, so the second call only
        // tells the user and adds nothing.
        BaixaBeneficiamento(benef, item, origem);
    }
    EXPECT_EQ(conta(QStringLiteral("DNum_Nota = %1 AND ONum_Nota = %2").arg(volta).arg(nota)), 1);
    EXPECT_EQ(benef.IndexName(), "");
    EXPECT_EQ(conta("DNum_Nota IS NULL AND Saldo = 5"), 1); // the origin's balance is the settling screens' business
}

TEST_P(Beneficiamento, TravaRecusadaNaoDeixaMetadeDasOrigens)
{
    Mov remessa;
    remessa.qtd = 5;
    remessa.hist = 51;
    QList<int> notas;
    for (int i = 0; i < 3; ++i)
        notas << mov(30 + i, remessa);
    Table itens("Notai");
    itens.Open();
    itens.SetFilter("Num_Nota IN (?, ?, ?)", {notas[0], notas[1], notas[2]});
    itens.SetFiltered(true);
    Table benef("BENEF");
    RegistraOrigemBeneficiamento(benef, itens);
    // The balances were recorded as 5 and the items now say 8, so a stored 8 reveals an origin
    // that was rewritten.
    krav::bancoEmpresa().executa("UPDATE Notai SET QUANTIDADE = 8");

    // Another station edits the second origin.
    auto outra = amb().outraConexao();
    Table alheia("BENEF", outra.get());
    alheia.SetIndexName("Origem");
    alheia.Open();
    // One of the three origins is held. Had the others been written all the same, fewer than three
    // would still have a balance of 5.
    ASSERT_TRUE(alheia.FindKey({1, 7, notas[1], 1, QDate(2024, 3, 15), 1, 0}));
    alheia.Edit();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        RegistraOrigemBeneficiamento(benef, itens);
    }
    EXPECT_EQ(conta("Saldo = 5"), 3) << "all origins or none";

    // Inside a document's save the refusal throws and the caller decides.
    {
        Transacao tr(krav::bancoEmpresa());
        // This form takes the caller's transaction and shows no message. It throws and leaves the
        // transaction open, so whoever saves the document chooses between undoing and trying
        // again. Here it goes out of scope without confirma().
        EXPECT_THROW(RegistraOrigemBeneficiamento(tr, benef, itens), ErroRegistroBloqueado);
        EXPECT_TRUE(krav::bancoEmpresa().emTransacao());
    }
    EXPECT_EQ(conta("Saldo = 5"), 3);

    alheia.Cancel();
    {
        // With the lock gone the same call goes through, and the three origins take the new
        // quantity together when the caller confirms.
        Transacao tr(krav::bancoEmpresa());
        RegistraOrigemBeneficiamento(tr, benef, itens);
        tr.confirma();
    }
    EXPECT_EQ(conta("Saldo = 8"), 3);
}

} // namespace

// Each fixture with TEST_P needs its own line here to run on both engines; the plain TEST cases
// above use no database and run once.
KRAV_NOS_DOIS_MOTORES(CustoMedio);
KRAV_NOS_DOIS_MOTORES(Beneficiamento);
