/*
 * Checks the monthly stock balance, which is rebuilt from the previous month's row plus the
 * month's items and then carried into the following months until one has no row. Tests write items
 * with mov and, where needed, starting balances with saldo; nothing changes in the balance table
 * until atualiza runs, and campoSaldo reads the result. A balance row is identified by month,
 * product, size and deposit. The last two tests update several such keys at once in the caller's
 * transaction, and the final one holds that batch to the result of one key at a time.
 */
#include "products/saldo_estoque.h"

#include "estoque_fixture.h"
#include "support/dialogos_roteiro.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <set>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::Mov;

namespace {

class SaldoEstoqueMensal : public krav::teste::TesteEstoque {};

// One rebuild with its starting balance, items and expected result. An absent anterior means that
// no previous row is written, which is not the same as a row of zeros. The month comes last with a
// default, so most cases can leave it out.
struct Caso {
    const char* nome;
    std::optional<std::pair<double, double>> anterior; // the previous month's Fisico and Fisico2
    std::vector<Mov> itens;
    double fisico;
    double fisico2;
    QString mes = "202403";
};

// Builds an item whose direction comes from hist. In these tests 1, 19 and 49 add to the stock, 7,
// 51 and 69 take from it, and 50 leaves it alone. With "S" in nao the item doesn't count, whatever
// its history. Size, deposit and date keep the defaults of Mov.
Mov m(double qtd, int hist, QString nao = {}, double qtd2 = 0)
{
    Mov r;
    r.qtd = qtd;
    r.hist = hist;
    r.nao = nao;
    r.qtd2 = qtd2;
    return r;
}

TEST(MesesDoSaldo, VizinhosAtravessamOAnoComZerosAEsquerda)
{
    // Months are six-digit text, so the zeros on the left must survive the arithmetic: the month
    // before "000101" is "000012", not "12".
    const struct {
        const char *mes, *anterior, *seguinte;
    } casos[] = {
        {"202403", "202402", "202404"},
        {"202501", "202412", "202502"},
        {"202412", "202411", "202501"},
        {"099910", "099909", "099911"},
        {"000101", "000012", "000102"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(mesAnterior(QString::fromLatin1(c.mes)), QString::fromLatin1(c.anterior)) << c.mes;
        EXPECT_EQ(mesSeguinte(QString::fromLatin1(c.mes)), QString::fromLatin1(c.seguinte)) << c.mes;
    }
}

TEST_P(SaldoEstoqueMensal, MesReconstruidoDoAnteriorEDosItens)
{
    // The item's own history says entry, but without a header the parameter copied to the item
    // decides. 51 takes the 3 out, so 4 - 3 = 1.
    Mov orfa = m(3, 1);
    orfa.semCabecalho = true;
    orfa.parametroItem = 51;
    // The opposite case: the header exists, so its history 7 wins over the copied parameter 1 and
    // the 5 goes out, giving -5.
    Mov copiaDiferente = m(5, 7);
    copiaDiferente.parametroItem = 1;
    Mov janeiro = m(1, 51);
    janeiro.dia = QDate(2024, 1, 10);

    // The first case works out as 10 + 5 - 3 = 12 and 4 + 2 - 1 = 5, with the 7 and the 100 left
    // out. In the rounding case the three smallest quantities bring 0.0002 between them; taking
    // every half upwards would bring 0.0003 and a total of 0.3003.
    const std::vector<Caso> casos = {
        {"entrada, saida, sem movimento e item que nao atualiza", std::pair{10.0, 4.0},
         {m(5, 1, {}, 2), m(3, 51, {}, 1), m(7, 50), m(100, 1, "S", 9)}, 12, 5},
        {"sem linha do mes anterior: so o movimento do mes", std::nullopt, {m(5, 1), m(2, 51)}, 3, 0},
        {"mes sem itens repete o anterior", std::pair{7.5, 3.0}, {}, 7.5, 3},
        {"49 e 19 entram, 69 sai", std::nullopt, {m(1, 49), m(4, 19), m(2, 69)}, 3, 0},
        {"cada quantidade vai a quatro casas antes da soma", std::nullopt,
         {m(0.00004, 1), m(0.00005, 1), m(0.00015, 1), m(0.1, 1), m(0.2, 1)}, 0.3002, 0},
        {"complemento sem S conta", std::nullopt, {m(5, 1, "N")}, 5, 0},
        {"sem cabecalho vale a copia do parametro no item", std::nullopt, {m(4, 1), orfa}, 1, 0},
        {"o historico do documento decide, nao a copia", std::nullopt, {copiaDiferente}, -5, 0},
        {"janeiro parte de dezembro do ano anterior", std::pair{10.0, 0.0}, {janeiro}, 9, 0, "202401"},
    };
    int produto = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case has its own product because most share the same month: with a single product,
        // the items of one case would add to the next.
        ++produto;
        // The starting row goes in the month before the one rebuilt, so the January case writes it
        // in 202312.
        if (c.anterior)
            saldo(mesAnterior(c.mes), produto, c.anterior->first, c.anterior->second);
        for (const Mov& it : c.itens)
            mov(produto, it);
        atualiza(c.mes, produto);
        EXPECT_DOUBLE_EQ(campoSaldo(c.mes, produto, "Fisico").toDouble(), c.fisico);
        EXPECT_DOUBLE_EQ(campoSaldo(c.mes, produto, "Fisico2").toDouble(), c.fisico2);
    }
}

TEST_P(SaldoEstoqueMensal, LinhaCriadaERecalculadaSemAcumular)
{
    mov(1, m(5, 1));
    // The note number is kept so that this sale can be deleted further down.
    const int venda = mov(1, m(2, 51));
    // Writing items alone creates no balance row; the update does.
    EXPECT_FALSE(campoSaldo("202403", 1, "Fisico").isValid());
    atualiza("202403", 1);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 1, "Fisico").toDouble(), 3);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 1, "Financeiro").toDouble(), 0);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 1, "Dolar").toDouble(), 0);
    // A second run must give 3 again, not 6: the balance is worked out from the items, never added
    // to what the row already holds.
    atualiza("202403", 1);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 1, "Fisico").toDouble(), 3);
    EXPECT_EQ(sldpr["Cod_Reduz"].AsInteger(), 1); // left on the month's row

    // The deletion goes straight to the table and tells the balance nothing. The next rebuild
    // finds only the entry of 5.
    banco().executa("DELETE FROM Notai WHERE Num_Nota = ?", {venda});
    atualiza("202403", 1);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 1, "Fisico").toDouble(), 5);
}

TEST_P(SaldoEstoqueMensal, SoContamOsItensDoTamanhoDepositoEMes)
{
    // Builds an entry of q whose month is set apart from its date, so that an item dated in March
    // can belong to April.
    auto it = [](double q, const QString& tam, int dep, const QString& anoMes = "202403") {
        Mov r = m(q, 1);
        r.tam = tam;
        r.dep = dep;
        r.anoMes = anoMes;
        return r;
    };
    mov(50, it(5, "M", 1));
    mov(50, it(2, "m", 1)); // sizes compare without case
    mov(50, it(7, "G", 1));
    mov(50, it(11, "M", 2));
    mov(50, it(13, "M", 1, "202404")); // the item's own month decides, not its date
    mov(51, it(17, "M", 1));
    for (auto [tam, dep] : {std::pair{"M", 1}, {"G", 1}, {"M", 2}})
        atualiza("202403", 50, tam, dep);
    // 5 + 2: the items in "M" and "m" share a row. The 13 of April and the 17 of product 51 stay
    // out.
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 50, "Fisico", "M", 1).toDouble(), 7);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 50, "Fisico", "G", 1).toDouble(), 7);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 50, "Fisico", "M", 2).toDouble(), 11);

    // The look-up over the rows just written.
    EXPECT_EQ(SaldoEstoque(sldpr, "202403", 50, "", 0), Moeda::deInteiro(25));
    EXPECT_EQ(SaldoEstoque(sldpr, "202403", 50, "", 1), Moeda::deInteiro(14)); // "M" 2 lies between "G" 1 and "M" 1
    EXPECT_EQ(SaldoEstoque(sldpr, "202403", 50, "M", 0), Moeda::deInteiro(18));
    EXPECT_EQ(SaldoEstoque(sldpr, "202403", 50, "M", 1), Moeda::deInteiro(7));
    // A month without rows gives zero, and so does another branch below, since the look-up follows
    // the branch in use.
    EXPECT_EQ(SaldoEstoque(sldpr, "202402", 50, "", 0), Moeda());
    contexto().FilialAtual = 2;
    EXPECT_EQ(SaldoEstoque(sldpr, "202403", 50, "", 0), Moeda());
}

TEST_P(SaldoEstoqueMensal, MesesSeguintesAcompanhamAteAPrimeiraLacuna)
{
    // Only the month varies, so each call places one movement in the chain from January to May.
    auto em = [](double q, int hist, int mes) {
        Mov r = m(q, hist);
        r.dia = QDate(2024, mes, 10);
        return r;
    };
    mov(9, em(10, 1, 1));
    mov(9, em(3, 51, 2));
    mov(9, em(1, 1, 5));
    Mov outroTamanho = em(4, 1, 2);
    outroTamanho.tam = "P";
    mov(9, outroTamanho);
    // The months are built in ascending order, each starting from the one before: 10, then 10 - 3
    // = 7, then 7 again in March, which has no items. April is left out to open the gap.
    for (const char* mes : {"202401", "202402", "202403", "202405"})
        atualiza(mes, 9);
    atualiza("202402", 9, "P");
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 9, "Fisico").toDouble(), 7);

    mov(9, em(5, 1, 1));
    // Only January is asked for. The 5 gained there must reach February and March by itself,
    // taking both from 7 to 12.
    atualiza("202401", 9);
    EXPECT_DOUBLE_EQ(campoSaldo("202401", 9, "Fisico").toDouble(), 15);
    EXPECT_DOUBLE_EQ(campoSaldo("202402", 9, "Fisico").toDouble(), 12);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 9, "Fisico").toDouble(), 12);
    EXPECT_FALSE(campoSaldo("202404", 9, "Fisico").isValid()); // no row is made for a month in between
    EXPECT_DOUBLE_EQ(campoSaldo("202405", 9, "Fisico").toDouble(), 1); // after the gap it starts from zero
    // Size "P" has a chain of its own, so the January entry in the empty size doesn't touch it.
    EXPECT_DOUBLE_EQ(campoSaldo("202402", 9, "Fisico", "P").toDouble(), 4);
    // The table ends on the month that was asked for, not on the last one rewritten.
    EXPECT_EQ(sldpr["Ano_Mes"].AsString(), "202401");
}

TEST_P(SaldoEstoqueMensal, RegrasDasInstalacoes)
{
    // 131: items up to 30 December 2003 never count.
    Mov dia30 = m(5, 1), dia31 = m(3, 1);
    dia30.dia = QDate(2003, 12, 30);
    dia31.dia = QDate(2003, 12, 31);
    mov(1, dia30);
    mov(1, dia31);
    // 144: only documents whose operation complement is "O" or "D".
    for (auto [q, complemento] : {std::pair{2.0, "O"}, {3.0, "D"}, {5.0, ""}}) {
        Mov c = m(q, 1);
        c.complNatOp = complemento;
        mov(2, c);
    }
    // Both products are rebuilt under each installation from the same items. In 2003 that gives 3,
    // then 0 because those items have no complement, then 5 + 3 = 8. In 2024 it gives 10, then 2 +
    // 3 = 5, then 10.
    const struct {
        int modelo;
        double ate2003, complemento;
    } casos[] = {{131, 3, 10}, {144, 0, 5}, {1, 8, 10}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        contexto().FatModNf = c.modelo;
        atualiza("200312", 1);
        atualiza("202403", 2);
        EXPECT_DOUBLE_EQ(campoSaldo("200312", 1, "Fisico").toDouble(), c.ate2003);
        EXPECT_DOUBLE_EQ(campoSaldo("202403", 2, "Fisico").toDouble(), c.complemento);
    }
}

TEST_P(SaldoEstoqueMensal, SaldoNegativoAvisadoSoNasInstalacoesQueAvisam)
{
    // A sale of 2 with nothing before it leaves the balance at -2.
    mov(3, m(2, 51));
    contexto().FatModNf = 1;
    {
        DialogosRoteiro roteiro; // nothing is asked
        atualiza("202403", 3);
    }
    contexto().FatModNf = 73;
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Produto sem saldo:        -2,00"), Botao::Ok);
    // The row already holds -2 from the first run. The notice depends on the resulting balance,
    // not on whether it changed.
    atualiza("202403", 3);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 3, "Fisico").toDouble(), -2); // written before the notice
}

TEST_P(SaldoEstoqueMensal, QtdFisRecebeOSaldoDaquelaLinha)
{
    grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 4}, {"NOME1", "CAMISA"}, {"QTD_FIS", 99.0}});
    Mov p = m(6, 1), g = m(4, 1);
    p.tam = "P";
    g.tam = "G";
    mov(4, p);
    mov(4, g);
    // With false as the last argument the product record isn't touched, which is why the 99 set
    // above remains.
    atualiza("202403", 4, "P", 1, false);
    Table t("Estproma");
    t.Open();
    ASSERT_TRUE(t.FindKey({1, 4}));
    EXPECT_DOUBLE_EQ(t["QTD_FIS"].AsFloat(), 99);
    atualiza("202403", 4, "P", 1, true);
    // The record was read before the second update, so it must be read again to show the new
    // quantity. The 6 is the balance of size "P" alone; the product's total would be 10.
    t.Refresh();
    EXPECT_DOUBLE_EQ(t["QTD_FIS"].AsFloat(), 6);
}

TEST_P(SaldoEstoqueMensal, JanelaDeAndamentoMostraCadaItemLido)
{
    mov(5, m(5, 1));
    mov(5, m(1, 1, "S"));
    atualiza("202403", 5);
    EXPECT_EQ(janelas, 1);
    // The second item has "S" and doesn't count, yet it gets a caption: the window follows the
    // items read, not those added.
    EXPECT_EQ(legendas, QStringList({"15/03/2024 1-1/1 7", "15/03/2024 2-1/1 7"}));

    contexto().FatModNf = 135;
    // This installation updates without the window, so the count stays at 1.
    atualiza("202403", 5);
    EXPECT_EQ(janelas, 1);
}

TEST_P(SaldoEstoqueMensal, VariasLinhasNaTransacaoDoChamador)
{
    // Sixteen months with a row each: longer than one read of a key's months.
    QStringList meses;
    // Each month gains 1 and is rebuilt in turn, so month i starts out with a balance of i + 1.
    for (int i = 0; i < 16; ++i) {
        Mov e = m(1, 1);
        e.dia = QDate(2024, 1, 10).addMonths(i);
        mov(9, e);
        meses << e.dia.toString("yyyyMM");
        atualiza(meses.back(), 9);
    }
    Mov p = m(4, 1);
    p.tam = "P";
    mov(9, p);
    mov(9, m(2, 51)); // March, size "" deposit 1
    // March and January change after their rows were built, but only January is among the keys for
    // this size. The sale in March must be picked up as the change passes through: 202403 goes
    // from 3 to 3 + 5 - 2 = 6.
    Mov janeiro = m(5, 1);
    janeiro.dia = QDate(2024, 1, 20);
    mov(9, janeiro);

    // A key given twice is answered once, in the order it first appears.
    const std::vector<ChaveSaldo> chaves{{"202403", 9, "P", 1}, {"202401", 9, "", 1}, {"202403", 9, "P", 1}, {"202403", 8, "", 2}};
    {
        // The batch works inside a transaction that belongs to the caller, who also has to confirm
        // it.
        Transacao tr(banco());
        const std::vector<SaldoMes> r = AtualizaSaldosEstoque(tr, chaves);
        tr.confirma();
        // Four keys with one repeated give three results. January is 1 + 5 = 6, and product 8,
        // which has no items, comes back as an empty month.
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].fisico, Moeda::deInteiro(4));
        EXPECT_EQ(r[1].fisico, Moeda::deInteiro(6));
        EXPECT_EQ(r[2], SaldoMes{});
    }
    // January gained 5 and March lost 2: every later month follows.
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(campoSaldo(meses[i], 9, "Fisico").toDouble(), i + 1 + 5 - (i >= 2 ? 2 : 0)) << qPrintable(meses[i]);
    EXPECT_DOUBLE_EQ(campoSaldo("202403", 9, "Fisico", "P").toDouble(), 4);
    EXPECT_TRUE(campoSaldo("202403", 8, "Fisico", "", 2).isValid()); // created, empty
}

TEST_P(SaldoEstoqueMensal, LoteIgualAoDeUmaChavePorVez)
{
    // Product 9: a year of months with stale rows up to April, a gap in May
    // and a lone June; March has several items of one key. Product 8 "P":
    // a sale with nothing before (a negative balance). Product 7 crosses
    // the year. Product 6: an item that does not move stock and an orphan
    // sale (no header: its own parameter).
    auto em = [](double q, int hist, QDate dia, QString tam = {}) {
        Mov r = m(q, hist);
        r.dia = dia;
        r.tam = tam;
        return r;
    };
    mov(9, em(10, 1, QDate(2024, 1, 5)));
    mov(9, em(3, 51, QDate(2024, 2, 5)));
    // The sign picks the history: -1 becomes a sale of 1. March therefore moves 2 + 2 - 1 = 3.
    for (double q : {2.0, 2.0, -1.0})
        mov(9, q > 0 ? em(q, 1, QDate(2024, 3, 5)) : em(-q, 51, QDate(2024, 3, 6)));
    mov(9, em(0.5, 7, QDate(2024, 4, 5)));
    mov(9, em(8, 1, QDate(2024, 6, 5)));
    mov(8, em(5, 51, QDate(2024, 3, 9), "P"));
    // Lower case on purpose: it must land on the same row as the sale in "P", giving -5 + 1 = -4.
    mov(8, em(1, 1, QDate(2024, 3, 9), "p"));
    mov(7, em(4, 1, QDate(2023, 12, 20)));
    mov(7, em(6, 51, QDate(2024, 1, 2)));
    Mov nao = em(50, 1, QDate(2024, 3, 1));
    nao.nao = "S";
    mov(6, nao);
    Mov orfa = em(2, 1, QDate(2024, 3, 1));
    orfa.semCabecalho = true;
    orfa.parametroItem = 51;
    mov(6, orfa);

    // Puts the same starting rows back before each run, or the second would begin from the first
    // one's results. The 77 and 99 are deliberately wrong for months that have items, so a month
    // that isn't rebuilt is easy to spot. May has no row, which makes the gap.
    const auto linhasIniciais = [&] {
        banco().garanteTabela("Sldpr");
        banco().executa("DELETE FROM Sldpr");
        for (const char* mes : {"202401", "202402", "202403", "202404", "202406"})
            saldo(mes, 9, 77, 7);
        saldo("202311", 7, 3);
        saldo("202312", 7, 99);
        saldo("202401", 7, 99);
        saldo("202402", 6, 1);
    };
    // Takes the whole table in a fixed order, so that two snapshots can be compared as lists.
    const auto linhas = [&] {
        QList<QVariantList> r;
        QSqlQuery q = banco().executaPreparada("SELECT Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2 FROM Sldpr "
                                               "ORDER BY Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi",
                                               {});
        while (q.next())
            r << QVariantList{q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt(),
                              q.value(4).toDouble(), q.value(5).toDouble()};
        return r;
    };

    // The expected values start from the planted rows. March takes February's 77 as it is: 77 + 3
    // = 80, then 80 - 0.5 = 79.5. When January is rebuilt too, the chain is 10, 7, 10, 9.5.
    // Product 7 goes 3 + 4 = 7 in December and 7 - 6 = 1 in January. June stands after the gap and
    // has just its own 8.
    const struct {
        const char* nome;
        std::vector<ChaveSaldo> chaves;
        std::vector<std::pair<ChaveSaldo, double>> esperado; // a few months' Fisico after the rebuild
    } casos[] = {
        {"um mes e os seguintes ate a lacuna", {{"202403", 9, "", 1}}, {{{"202403", 9, "", 1}, 80}, {{"202404", 9, "", 1}, 79.5}}},
        {"a mesma chave de varios itens, saldo negativo e produto sem movimento valido",
         {{"202403", 9, "", 1}, {"202403", 9, "", 1}, {"202403", 8, "P", 1}, {"202403", 9, "", 1}, {"202403", 6, "", 1}},
         {{{"202403", 8, "P", 1}, -4}, {{"202403", 6, "", 1}, -1}, {{"202403", 9, "", 1}, 80}}},
        {"varios meses de uma linha, a virada do ano e um mes depois da lacuna",
         {{"202406", 9, "", 1}, {"202401", 7, "", 1}, {"202401", 9, "", 1}, {"202312", 7, "", 1}, {"202403", 8, "p", 1}},
         {{{"202401", 9, "", 1}, 10}, {{"202404", 9, "", 1}, 9.5}, {{"202406", 9, "", 1}, 8}, {{"202312", 7, "", 1}, 7},
          {{"202401", 7, "", 1}, 1}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The reference: each distinct key on its own, in key order.
        linhasIniciais();
        // The set drops the repeated keys, so the reference updates each one once.
        std::set<ChaveSaldo> ordem(c.chaves.begin(), c.chaves.end());
        for (const ChaveSaldo& k : ordem)
            atualiza(k.anoMes, k.codReduz, k.tamanho, k.codDeposi);
        const QList<QVariantList> umaPorVez = linhas();

        linhasIniciais();
        std::vector<SaldoMes> r;
        {
            Transacao tr(banco());
            r = AtualizaSaldosEstoque(tr, c.chaves);
            tr.confirma();
        }
        // Comparing every row also catches months changed by the carry-over and rows that no key
        // mentions.
        EXPECT_EQ(linhas(), umaPorVez);
        // Fixed numbers as well, since two runs that were wrong in the same way would still be
        // equal.
        for (const auto& [k, fisico] : c.esperado)
            EXPECT_DOUBLE_EQ(campoSaldo(k.anoMes, k.codReduz, "Fisico", k.tamanho, k.codDeposi).toDouble(), fisico)
                << qPrintable(k.anoMes) << ' ' << k.codReduz << qPrintable(k.tamanho);
        // Each distinct key's month, in the order it first appears.
        std::vector<ChaveSaldo> distintas;
        for (const ChaveSaldo& k : c.chaves)
            if (std::find(distintas.begin(), distintas.end(), k) == distintas.end())
                distintas.push_back(k);
        ASSERT_EQ(r.size(), distintas.size());
        // The returned months must match the rows written, position by position, after the
        // transaction is confirmed.
        for (size_t i = 0; i < r.size(); ++i)
            EXPECT_DOUBLE_EQ(r[i].fisico.paraDouble(),
                             campoSaldo(distintas[i].anoMes, distintas[i].codReduz, "Fisico", distintas[i].tamanho,
                                        distintas[i].codDeposi)
                                 .toDouble());
    }
}

} // namespace

KRAV_NOS_DOIS_MOTORES(SaldoEstoqueMensal);
