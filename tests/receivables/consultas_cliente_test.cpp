// The client receivables inquiry and the open receivables across stores,
// on both engines: interest at its boundaries, the walk that rewrites
// balances and days under every lock in one transaction (also while
// another station settles), totals over all receivables, the orders to
// deliver, and the stores read one at a time, one of them unreadable.
#include "baixa_fixture.h"
#include "support/moeda_teste.h"

#include "data/sessao.h"
#include "receivables/consulta_cliente.h"
#include "receivables/consulta_lojas.h"
#include "receivables/saldo_duplicata.h"
#include "support/estacao_auxiliar.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;
using krav::teste::kEntradaBaixa;
using krav::teste::kHojeBaixa;
using krav::teste::OutraEstacao;

namespace {

using krav::teste::m;

// Checks how a client's receivables are recalculated and shown, and how the open ones of several
// stores are gathered. RecalculaDuplicatasCliente rebuilds balances from the settlements and
// returns totals, the screen's OK refreshes them before it lists, and the store query reads other
// databases and publishes its outcome in the global resultadoLojas(). Several tests first store
// wrong balances, so that a value merely read back cannot pass. The globals that steer the rules
// or receive results are cleared after each test of this fixture.
class ConsultasCliente : public teste::EmpresaBaixa {
protected:
    void TearDown() override
    {
        contexto().FatModNf = 0;
        contexto().QuantidadeEmpresas = 0;
        resultadoLojas() = ResultadoLojas();
        EmpresaBaixa::TearDown();
    }
    // Gives number, balance and days for each receivable; a Dias that was not written shows as
    // "-", which marks a row the walk skipped.
    QStringList dias()
    {
        return linhas("SELECT DUPLICATA, Saldo, Dias FROM Duplicat ORDER BY DUPLICATA", 3);
    }
};

} // namespace

TEST(JurosDeAtraso, TaxaDiariaEFronteiraDaCarencia)
{
    EXPECT_EQ(taxaDiariaJuros(m(3)), m(0.001));
    // 2 / 100 / 30 is 0.000667, kept to four decimals as 0.0007. The 30-day case below rests on
    // that: 100 x 0.0007 x 30 = 2.10, not 2.00.
    EXPECT_EQ(taxaDiariaJuros(m(2)), m(0.0007));
    struct Caso {
        double saldo;
        int dias, carencia;
        double taxaMes, esperado;
    };
    // Grace is a threshold, not a deduction: 5 days late with 5 of grace cost nothing, but 6 days
    // cost all six, 1000 x 0.001 x 6 = 6.
    for (const Caso& c : std::vector<Caso>{{1000, 10, 5, 3, 1010},
                                          {1000, 5, 5, 3, 1000},
                                          {1000, 6, 5, 3, 1006},
                                          {1000, 0, 0, 3, 1000},  // due today
                                          {1000, 1, 0, 3, 1001},  // a day late, no grace
                                          {100, 30, 0, 2, 102.10},
                                          {1000, -1, 0, 3, 1000}}) {
        SCOPED_TRACE(c.dias);
        EXPECT_EQ(comJuros(m(c.saldo), c.dias, taxaDiariaJuros(m(c.taxaMes)), c.carencia), m(c.esperado));
    }
}

TEST_P(ConsultasCliente, RecalculaSaldosEDiasDeTodasAsDuplicatas)
{
    banco().executa("UPDATE CRECFG SET DiasSemJuro = 5 WHERE Filial = 1");
    duplicata("C1", 100, kHojeBaixa.addDays(-20));  // paid 5 days late
    baixa("C1", 100, 1, kHojeBaixa.addDays(-15), 1);
    duplicata("C2", 100, kHojeBaixa.addDays(-10));  // paid 2 days early
    baixa("C2", 100, 1, kHojeBaixa.addDays(-12), 1);
    duplicata("C3", 1000, kHojeBaixa.addDays(1));   // open, due tomorrow
    duplicata("C4", 1000, kHojeBaixa.addDays(-10)); // open, 10 days late: interest
    baixa("C4", 50, 77, kHojeBaixa, 1);             // no such history: not counted
    duplicata("C5", 100, kHojeBaixa.addDays(-3));   // overpaid
    baixa("C5", 110, 1, kHojeBaixa.addDays(-3), 1);
    struct Caso {
        int fat;
        QStringList esperado;
    };
    // Days of a paid receivable run from its due date to the payment, those of an open one to
    // today. C5 was paid on its due date, but its balance is -10 and not zero, so it is counted as
    // open and shows 3. Installation 10 raises negative days to zero for both kinds, 126 for the
    // open C3, 212 for the paid C2.
    for (const Caso& c : std::vector<Caso>{
             {0, {"C1 0 5", "C2 0 -2", "C3 1000 -1", "C4 1000 10", "C5 -10 3"}},
             {10, {"C1 0 5", "C2 0 0", "C3 1000 0", "C4 1000 10", "C5 -10 3"}},
             {126, {"C1 0 5", "C2 0 -2", "C3 1000 0", "C4 1000 10", "C5 -10 3"}},
             {212, {"C1 0 5", "C2 0 0", "C3 1000 -1", "C4 1000 10", "C5 -10 3"}}}) {
        SCOPED_TRACE(c.fat);
        // The four passes reuse rows the earlier pass rewrote, so equal totals show that the walk
        // starts from amounts and settlements, not from its own last result. 2300 - 310 = 1990;
        // C4's 50 under the unknown history stays out of the paid sum and is reported once.
        const TotaisCliente t = RecalculaDuplicatasCliente(banco(), 1, "0", 7, kHojeBaixa, c.fat);
        EXPECT_EQ(dias(), c.esperado);
        EXPECT_EQ(t.total, m(2300));
        EXPECT_EQ(t.pago, m(310));
        EXPECT_EQ(t.saldo, m(1990));
        // C3 without interest, C4 with 10 days of 0,0010, C5 with its negative balance.
        EXPECT_EQ(t.saldoComJuros, m(1000 + 1010 - 10));
        EXPECT_EQ(t.mensagens, QStringList{"Historico nao cadastrado: 77"});
    }
}

TEST_P(ConsultasCliente, OkMostraTotaisDeTodasEALista)
{
    duplicata("L1", 100, kHojeBaixa.addDays(-20));
    baixa("L1", 100, 1, kHojeBaixa.addDays(-15), 1);
    duplicata("L2", 300, kHojeBaixa.addDays(5));
    banco().executa("UPDATE Duplicat SET Saldo = 999");  // stale: the OK rewrites it
    ConsDupliCliForLogica l;
    l.hoje = kHojeBaixa;
    ASSERT_TRUE(l.abre());
    l.ordem = ConsDupliCliForLogica::Ordem::Codigo;
    l.MontaListaClientes();
    l.buscaAlterada("7");
    // With 999 still stored, L1 would not pass as paid, so the rewrite has to happen before the
    // list is opened. The totals cover both rows, 100 + 300 = 400, though L1 alone is listed.
    l.tipo = QStringLiteral("PAGAS");
    l.btnOKClick();
    EXPECT_TRUE(l.abaDuplicatas);
    Query& q = l.duplicatas();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q["DUPLICATA"].AsString(), "L1");
    EXPECT_EQ(l.total, "        400,00");
    EXPECT_EQ(l.pago, "        100,00");
    EXPECT_EQ(l.saldo, "        300,00");
    EXPECT_EQ(l.saldoLimite, "        700,00");
    EXPECT_EQ(l.juroMensal, "  3,00");
    EXPECT_TRUE(l.dia15.isEmpty());
}

TEST_P(ConsultasCliente, PedidosAEntregarPorQuinzena)
{
    contexto().FatModNf = 176;
    const auto pedido = [](int numero, const QDate& emissao, const char* situacao, const char* tipo) {
        gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", numero}, {"Cod_Clifor", 7}, {"DT_EMISSAO", emissao},
                             {"SITUACAO", situacao}, {"Tipo", tipo}});
        // Undelivered value of item 1: (10 - 3 - 2) x 4 = 20. Item 2 is fully delivered and adds
        // nothing; its price of 100 would stand out in the sums if it did.
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", numero}, {"Cod_Clifor", 7}, {"Num_Item", 1},
                             {"QUANTIDADE", 10.0}, {"QT_ENTREGE", 3.0}, {"QT_CANCELA", 2.0}, {"PRECO_UNIT", 4.0}});
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", numero}, {"Cod_Clifor", 7}, {"Num_Item", 2},
                             {"QUANTIDADE", 1.0}, {"QT_ENTREGE", 1.0}, {"PRECO_UNIT", 100.0}});
    };
    // The 15th and the 16th are the two sides of the fortnight split. Orders 3 and 4 would each
    // add 20 to dia15 if the situation or the type were ignored.
    pedido(1, QDate(2026, 3, 15), "2", "VAL");
    pedido(2, QDate(2026, 3, 16), "1", "VAL");
    pedido(3, QDate(2026, 3, 1), "3", "VAL");  // past situation 2
    pedido(4, QDate(2026, 3, 1), "1", "QTD");
    const PedidosCliente p = PedidosAEntregar(banco(), 1, 7);
    EXPECT_EQ(p.dia15, m(20));
    EXPECT_EQ(p.dia30, m(20));
}

TEST_P(ConsultasCliente, BaixaDeOutraEstacaoDuranteOCalculo)
{
    duplicata("S1", 100, kHojeBaixa);
    duplicata("S2", 100, kHojeBaixa.addDays(-2));
    banco().executa("UPDATE Duplicat SET Saldo = 555");
    // The other station holds S1 inside its settlement while the walk runs.
    OutraEstacao outra({"baixa", "EMPRESA", "S1", "pausa:baixa"}, "pausa");
    const TotaisCliente t = RecalculaDuplicatasCliente(banco(), 1, "0", 7, kHojeBaixa, 0);
    EXPECT_TRUE(outra.processo().waitForFinished(30000));
    EXPECT_EQ(outra.processo().exitCode(), 0) << outra.processo().readAllStandardOutput().constData();
    EXPECT_EQ(t.total, m(200));
    // S1 at 30 is the proof: the other process's settlement leaves 30 of the 100, so the walk must
    // have read S1 after that commit. A balance worked out earlier would be 100 and would
    // overwrite the settlement's result.
    EXPECT_EQ(dias(), QStringList({"S1 30 0", "S2 100 2"}));
}

TEST_P(ConsultasCliente, RecebivelPresoNestaEstacaoFicaEOAbandonadoEhTomado)
{
    duplicata("P1", 100, kHojeBaixa);
    duplicata("P2", 100, kHojeBaixa.addDays(-2));
    duplicata("P3", 100, kHojeBaixa.addDays(-4));
    banco().executa("UPDATE Duplicat SET Saldo = 555");
    const auto chave = [](const char* numero) {
        return ChaveDuplicata::registrosTrava(1, "0", 7, {{QString::fromLatin1(numero), kEntradaBaixa}}).value(0).second;
    };
    // Another cursor of this station holds P1; on SQLite a dead station left P3's row.
    const quint64 outro = 0x5150;
    // Taken before the insert below, which copies the station's name from a row of krav_travas and
    // needs this one to exist. The owner number makes the lock another cursor's although the
    // station is the same.
    ASSERT_TRUE(banco().travaRegistro("Duplicat", chave("P1"), outro));
    // The row carries this station's name but a process number with no live process behind it. On
    // the other engine P3 is simply free, and the expected result is the same.
    if (banco().sqlite())
        banco().executa(QStringLiteral("INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) "
                                       "VALUES ('duplicat', ?, ?, 999999999, 1, 1, '2026-01-01T00:00:00')"),
                        {chave("P3"), banco().escalar("SELECT estacao FROM krav_travas LIMIT 1")});
    const TotaisCliente t = RecalculaDuplicatasCliente(banco(), 1, "0", 7, kHojeBaixa, 0);
    EXPECT_EQ(t.travadas, 1);
    EXPECT_EQ(dias(), QStringList({"P1 555 -", "P2 100 2", "P3 100 4"}));
    // P1 is still its holder's, P3 free again.
    EXPECT_FALSE(banco().travaRegistro("Duplicat", chave("P1"), outro + 1));
    EXPECT_TRUE(banco().travaRegistro("Duplicat", chave("P3"), outro + 1));
    banco().liberaTudo(outro + 1);
    banco().liberaTudo(outro);
}

TEST_P(ConsultasCliente, LojasUmaPorVezEUmaIlegivel)
{
    banco().executa("UPDATE CRECFG SET DiasSemJuro = 0 WHERE Filial = 1");
    gravaLinha("TIPOD_CC", {{"TDoc_Cod", 2}, {"TDOC_NOME", "DUPLICATA"}});
    duplicata("P1", 100, kHojeBaixa.addDays(-1));
    duplicata("P0", 100, kHojeBaixa, {{"Saldo", 0.0}});  // nothing open
    duplicata("P9", 100, kHojeBaixa, {{"TDoc_Cod", 9}});  // a type the company lacks
    for (const char* dir : {"LOJA02", "LOJA03"}) {
        // Each store has its own connection, and its balance of 150 is used as stored, although no
        // settlement explains the gap to the 200 of VALOR.
        std::unique_ptr<Banco> loja = amb().outraConexao(QString::fromLatin1(dir));
        registraTabelasReceber();
        loja->garanteTabela(QStringLiteral("Duplicat"));
        loja->executa("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, VALOR, Saldo, DATA_VEN, DATA_EMI, "
                      "TDoc_Cod) VALUES (1, '0', 7, 'P1', ?, 200, 150, ?, ?, 2)",
                      {loja->paraMotor(kEntradaBaixa, TipoCampo::Date), loja->paraMotor(kHojeBaixa.addDays(-10), TipoCampo::Date),
                       loja->paraMotor(kEntradaBaixa, TipoCampo::Date)});
    }
    Contexto& ctx = contexto();
    const auto empresas = [&](std::initializer_list<std::pair<const char*, const char*>> lojas) {
        ctx.QuantidadeEmpresas = 0;
        for (const auto& [loja, dir] : lojas)
            ctx.TabelaEmpresas[size_t(ctx.QuantidadeEmpresas++)] = {QString::fromLatin1(loja), QString::fromLatin1(dir), QString()};
    };
    empresas({{"01", "EMPRESA"}, {"02", "LOJA02"}, {"03", "LOJA03"}});
    ConsultaLojas c = ConsultaDuplicatasLojas(banco(), lojasDaConsulta(0, 7), 1, "0", 7, kHojeBaixa);
    ASSERT_TRUE(c.valida) << c.falha.toStdString();
    QStringList r;
    for (const DuplicataLoja& d : c.linhas)
        r << QStringLiteral("%1 %2 %3 %4 %5").arg(d.loja, d.duplicata).arg(d.dias).arg(d.saldo.paraDouble()).arg(d.comJuros.paraDouble());
    // Most overdue first, whatever the order of the stores. 150 x 0.001 x 10 = 1.5 and, with the
    // grace at 0, 100 x 0.001 x 1 = 0.1. The total of 400 is the sum of the balances without
    // interest.
    EXPECT_EQ(r, QStringList({"02 P1 10 150 151.5", "03 P1 10 150 151.5", "01 P1 1 100 100.1"}));
    EXPECT_EQ(c.total, m(400));
    EXPECT_TRUE(resultadoLojas().valido);
    EXPECT_EQ(resultadoLojas().SaldoAbertoLojas, m(400));
    EXPECT_EQ(resultadoLojas().MaiorAtrasoLojas, 10);

    // A store with no data: nothing listed, the results not valid, the store named.
    empresas({{"01", "EMPRESA"}, {"04", "LOJA04"}, {"02", "LOJA02"}});
    // Store 01 comes before the failing one and is readable, yet its rows are dropped as well,
    // since a partial total would understate the debt. The 400 and the 10 days published by the
    // earlier query have to be cleared too.
    c = ConsultaDuplicatasLojas(banco(), lojasDaConsulta(0, 7), 1, "0", 7, kHojeBaixa);
    EXPECT_FALSE(c.valida);
    EXPECT_TRUE(c.linhas.empty());
    EXPECT_TRUE(c.falha.startsWith("Loja 04")) << c.falha.toStdString();
    EXPECT_FALSE(resultadoLojas().valido);
    EXPECT_EQ(resultadoLojas().lojaComFalha, "04");
    EXPECT_EQ(resultadoLojas().SaldoAbertoLojas, Moeda());
    EXPECT_EQ(resultadoLojas().MaiorAtrasoLojas, 0);
}

TEST(LojasDaConsulta, PorInstalacaoECliente)
{
    Contexto& ctx = contexto();
    // The current store matters just for the client range that is asked for at one store: 300000
    // is inside it, 299999 and 400000 are outside and get the whole list of installation 167,
    // which has no store 05.
    ctx.LojaAtual = 3;
    const auto lojas = [](int fat, int cliente) {
        QStringList r;
        for (const LojaConsulta& l : lojasDaConsulta(fat, cliente))
            r << l.loja + "=" + l.diretorio;
        return r.join(' ');
    };
    EXPECT_EQ(lojas(167, 300000), "03=TIRVEL\\SIPELU\\LOJA03");
    EXPECT_EQ(lojas(167, 299999), "01=TIRVEL\\SIPELU\\LOJA01 02=TIRVEL\\SIPELU\\LOJA02 03=TIRVEL\\SIPELU\\LOJA03 "
                                  "04=TIRVEL\\SIPELU\\LOJA04 06=TIRVEL\\SIPELU\\LOJA06");
    EXPECT_EQ(lojas(167, 400000), lojas(167, 299999));
    EXPECT_EQ(lojasDaConsulta(51, 1).size(), 7u);
    EXPECT_EQ(lojasDaConsulta(51, 1).back().diretorio, "Tirvel\\Loja07");
    // There is no fixture here, so the global is put back by hand.
    ctx.LojaAtual = 0;
}

KRAV_NOS_DOIS_MOTORES(ConsultasCliente);
