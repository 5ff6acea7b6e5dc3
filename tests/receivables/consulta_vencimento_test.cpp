// The inquiry by due date on both engines: runs a day at a time whose
// totals are the list's own at every step, the filters, the overdue share,
// the settlement's call-in values, and the bank change of the marked rows,
// whole or not at all, also against another station.
#include "baixa_fixture.h"

#include "receivables/consulta_vencimento.h"
#include "services/log_sistema.h"
#include "support/estacao_auxiliar.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;
using krav::teste::kEntradaBaixa;
using krav::teste::kHojeBaixa;
using krav::teste::OutraEstacao;

namespace {

// Runs the due-date inquiry's logic without a window, over the settlement fixture's company. Tests
// write receivables, open the logic through abre(), set its public filter fields and call its
// click handlers; results come back as listed rows, formatted totals and database rows. The list's
// cursor is shared state: listadas() leaves it past the last row, so a test that acts on one row
// moves it first. Dialog answers are scripted before the click that raises them, and a second
// station runs as its own process.
class ConsultaVencimento : public teste::EmpresaBaixa {
protected:
    // The two names part just after FUNC: a space in one, more letters in the other. The
    // installation 51 case of FiltrosDaLista drops F8 of the first client and keeps F9 of the
    // second, so a plain prefix match would fail there. Bank 33 is the target of the bank changes.
    void SetUp() override
    {
        EmpresaBaixa::SetUp();
        cliente(8, {{"NOME", "FUNC MARIA"}});
        cliente(9, {{"NOME", "FUNCIONAL LTDA"}});
        gravaLinha("Banco", {{"Filial", 1}, {"Cod_Banco", 33}, {"ABREV", "OUTRO"}});
    }
    void TearDown() override
    {
        // FatModNf lives in the global context and the filter test leaves it at 51; without this
        // reset the next test would run under that installation's rules.
        contexto().FatModNf = 0;
        EmpresaBaixa::TearDown();
    }
    /// The screen with a month of due dates typed in.
    ConsDupliVenctoLogica& abre()
    {
        // Each call replaces the logic object, so a reference returned by an earlier call is dead
        // from here on.
        l_ = std::make_unique<ConsDupliVenctoLogica>();
        l_->hoje = kHojeBaixa;
        EXPECT_TRUE(l_->abre());
        l_->vencimentoDe = QStringLiteral("01/03/2026");
        l_->vencimentoAte = QStringLiteral("31/03/2026");
        l_->emissaoDe = QStringLiteral("01/01/2026");
        l_->emissaoAte = QStringLiteral("31/12/2026");
        return *l_;
    }
    QStringList listadas()
    {
        QStringList r;
        Query& q = l_->lista();
        for (q.First(); !q.Eof(); q.Next())
            r << q["DUPLICATA"].AsString();
        return r;
    }
    QString totais() const
    {
        return QStringList({l_->total, l_->pago, l_->saldo, l_->totalAtraso, l_->percentual}).join('|');
    }
    std::unique_ptr<ConsDupliVenctoLogica> l_;
};

} // namespace

TEST_P(ConsultaVencimento, CadaPassoMostraAsSomasDaLista)
{
    // Due yesterday, half paid: half in arrears; due today: none.
    duplicata("V1", 200, kHojeBaixa.addDays(-1), {{"DATA_EMI", kEntradaBaixa}});
    duplicata("V2", 100, kHojeBaixa, {{"DATA_EMI", kEntradaBaixa}});
    duplicata("V3", 50, QDate(2026, 4, 2), {{"DATA_EMI", kEntradaBaixa}});  // out of the month
    // Worked totals: 200 + 100 = 300 listed, 100 paid through history 1, 200 still open. Of that,
    // V1's remaining 100 is past due, and 100 / 300 gives 33,33: the share is taken over the
    // listed total, not over the balance.
    baixa("V1", 100, 1, kHojeBaixa, 1);
    baixa("V1", 5, 2, kHojeBaixa, 2);  // interest does not pay
    ConsDupliVenctoLogica& l = abre();
    l.tipo = QStringLiteral("TODAS");
    l.IniciarClick();
    ASSERT_TRUE(l.rodando);
    EXPECT_EQ(listadas(), QStringList({"V1", "V2"}));
    const QString umPasso = QStringLiteral("      300,00|      100,00|      200,00|      100,00| 33,33");
    EXPECT_EQ(totais(), umPasso);
    EXPECT_EQ(l.dataAtual, QStringLiteral("01/03/2026"));
    // No listed due date falls on 1, 2 or 3 March, so equal totals after these steps show that a
    // step moves the date without narrowing the sums to that day.
    l.ProximoClick();
    l.ProximoClick();
    EXPECT_EQ(l.dataAtual, QStringLiteral("03/03/2026"));
    EXPECT_EQ(totais(), umPasso);
    // "Parar", then a run with nothing listed.
    l.IniciarClick();
    EXPECT_FALSE(l.rodando);
    // No receivable here belongs to client 99, so the listed total is zero and the share has to
    // come out as 0,00 instead of dividing by it.
    l.cliente = QStringLiteral("99");
    l.IniciarClick();
    EXPECT_TRUE(listadas().isEmpty());
    EXPECT_EQ(l.percentual, QStringLiteral("0,00"));
    // Stepping past the last due date stops the run.
    l.vencimentoAte = QStringLiteral("02/03/2026");
    // The handler toggles: the first click stops the empty run, which is still on, and the second
    // starts one that reads the shortened range. From 01/03 one step reaches the last day and
    // keeps running; the next leaves the range.
    l.IniciarClick();
    l.IniciarClick();
    l.ProximoClick();
    EXPECT_TRUE(l.rodando);
    l.ProximoClick();
    EXPECT_FALSE(l.rodando);
}

TEST_P(ConsultaVencimento, FiltrosDaLista)
{
    const QDate v = kHojeBaixa.addDays(3);
    duplicata("A1", 10, v, {{"DATA_EMI", v}});  // cash: issue date = due date
    duplicata("A2", 10, v, {{"DATA_EMI", kEntradaBaixa}, {"Saldo", 0.0}});
    duplicata("A3", 10, v, {{"DATA_EMI", kEntradaBaixa}, {"Contratant", 55}});
    gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 8}, {"DUPLICATA", "F8"}, {"DATA_ENT", kEntradaBaixa},
                            {"VALOR", 10.0}, {"Saldo", 10.0}, {"DATA_VEN", v}, {"DATA_EMI", kEntradaBaixa}});
    gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 9}, {"DUPLICATA", "F9"}, {"DATA_ENT", kEntradaBaixa},
                            {"VALOR", 10.0}, {"Saldo", 10.0}, {"DATA_VEN", v}, {"DATA_EMI", kEntradaBaixa}});
    struct Caso {
        const char* nome;
        int fat;
        const char* tipo;
        bool soAPrazo;
        const char* cliente;
        const char* contratante;
        const char* emissaoDe;
        QStringList esperadas;
    };
    // A client of 0 filters nothing, and neither does a contractor of 0 or an empty one. The fifth
    // case starts the issue range on 02/02/2026, a day after the common entry date, which leaves
    // A1 alone, issued on its own due date; that same equality is what drops A1 when soAPrazo is
    // on.
    const std::vector<Caso> casos = {
        {"abertas", 0, "ABERTO", false, "0", "0", "01/01/2026", {"A1", "A3", "F8", "F9"}},
        {"pagas", 0, "PAGAS", false, "0", "0", "01/01/2026", {"A2"}},
        {"so a prazo", 0, "TODAS", true, "7", "", "01/01/2026", {"A2", "A3"}},
        {"contratante", 0, "TODAS", false, "0", "55", "01/01/2026", {"A3"}},
        {"emissao fora da faixa", 0, "TODAS", false, "7", "0", "02/02/2026", {"A1"}},
        {"51 deixa de fora os funcionarios", 51, "ABERTO", false, "0", "0", "01/01/2026", {"A1", "A3", "F9"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().FatModNf = c.fat;
        ConsDupliVenctoLogica& l = abre();
        l.tipo = QString::fromLatin1(c.tipo);
        l.soAPrazo = c.soAPrazo;
        l.cliente = QString::fromLatin1(c.cliente);
        l.contratante = QString::fromLatin1(c.contratante);
        l.emissaoDe = QString::fromLatin1(c.emissaoDe);
        l.IniciarClick();
        QStringList r = listadas();
        r.sort();
        EXPECT_EQ(r, c.esperadas);
    }
    // A date missing: the fields go yellow, nothing runs.
    ConsDupliVenctoLogica& l = abre();
    l.emissaoAte.clear();
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QString::fromUtf8("Você deve selecionar datas de vencimento e emissão para filtrar o relatório...")),
               Botao::Ok);
    l.IniciarClick();
    EXPECT_TRUE(l.datasEmAmarelo);
    EXPECT_FALSE(l.rodando);
}

TEST_P(ConsultaVencimento, BaixarLevaAsChamadasEReiniciaAConsulta)
{
    duplicata("B1", 100, kHojeBaixa, {{"DATA_EMI", kEntradaBaixa}});
    duplicata("B2", 100, kHojeBaixa.addDays(1), {{"DATA_EMI", kEntradaBaixa}, {"Saldo", 0.0}});
    ConsDupliVenctoLogica& l = abre();
    l.tipo = QStringLiteral("TODAS");
    std::vector<QVariantMap> chamadas;
    // Takes the place of the settlement screen: the values are recorded and control returns at
    // once, as if the screen had been closed.
    l.abreBaixa = [&](const QVariantMap& m) { chamadas.push_back(m); };
    l.IniciarClick();
    ASSERT_EQ(listadas(), QStringList({"B1", "B2"}));
    // listadas() ran the cursor to the end, and the click acts on the current row, so the cursor
    // goes back to B1, the open one.
    l.lista().First();
    EXPECT_TRUE(l.baixarVisivel());
    l.BaixarDuplicataSelecionada1Click();
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0], (QVariantMap{{"BancoDadosBaixa", "TIRVEL"}, {"FilialChamada", "1"}, {"ClienteChamada", "7"},
                                        {"DuplicataChamada", "B1"}, {"AcaoChamada", "Baixar"}}));
    // After the settlement screen the run stops.
    EXPECT_FALSE(l.rodando);
    l.IniciarClick();
    // B2 has no balance left, so settling is not offered, while consulting it still passes its key
    // with the other action.
    l.lista().Last();
    EXPECT_FALSE(l.baixarVisivel());
    l.ConsultaBaixa1Click();
    ASSERT_EQ(chamadas.size(), 2u);
    EXPECT_EQ(chamadas[1]["AcaoChamada"], "Consultar");
    EXPECT_EQ(chamadas[1]["DuplicataChamada"], "B2");
}

TEST_P(ConsultaVencimento, TrocaDeBancoInteiraOuNada)
{
    for (const char* n : {"T1", "T2", "T3"})
        duplicata(QString::fromLatin1(n), 100, kHojeBaixa, {{"DATA_EMI", kEntradaBaixa}, {"Cod_Banco", 9}});
    ConsDupliVenctoLogica& l = abre();
    l.escolheBanco = [] { return std::optional<QString>(QStringLiteral("33")); };
    // T2 is the control row and must keep bank 9 through both attempts. T1 precedes T3 in the
    // marking, so a change committed row by row would show as T1 on bank 33 after the refusal on
    // T3.
    const std::vector<ChaveDuplicata> marcadas = {chave("T1"), chave("T3")};
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8("Não selecionou nenhuma duplicata...")), Botao::Ok);
        l.AlterarBancoDuplicatasSelecionadas1Click({});
    }
    {
        // Another station holds T3: giving up changes neither row.
        OutraEstacao outra({"trava-duplicata", "EMPRESA", "T3"});
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Deseja alterar o banco das duplicatas selecionadas para 33?"), Botao::Sim);
        r.mensagem(Casa::texto(QString::fromUtf8("Existe outro usuário alterando este registro")), Botao::Cancelar);
        l.AlterarBancoDuplicatasSelecionadas1Click(marcadas);
        EXPECT_EQ(linhas("SELECT DUPLICATA, Cod_Banco FROM Duplicat ORDER BY DUPLICATA", 2), QStringList({"T1 9", "T2 9", "T3 9"}));
        outra.libera();
    }
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Deseja alterar o banco das duplicatas selecionadas para 33?"), Botao::Sim);
    r.mensagem(Casa::texto("Ok procedimento realizado..."), Botao::Ok);
    l.AlterarBancoDuplicatasSelecionadas1Click(marcadas);
    EXPECT_EQ(linhas("SELECT DUPLICATA, Cod_Banco FROM Duplicat ORDER BY DUPLICATA", 2), QStringList({"T1 33", "T2 9", "T3 33"}));
    const QString tabela = TabelaLogSistema(QDate::currentDate());
    const QStringList log = linhas(QStringLiteral("SELECT Janela, Log FROM %1 ORDER BY Janela, Log").arg(tabela), 2);
    // One summary row for the screen plus one for each changed receivable, T1 and T3; a fourth
    // would mean the abandoned attempt had left something in the log.
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith("FoConsDupliVencto Edição de duplicatas troca de banco para codigo 33 Periodo de vencimento de "
                                  "01/03/2026 a 31/03/2026"))
        << log[0].toStdString();
    EXPECT_EQ(log[1], QString::fromUtf8("QDupli Edição de duplicatas troca de banco de 9 para codigo 33 Duplicata T1 Clifor 7 "
                                        "Data Ent 01/02/2026 Vencto 10/03/2026"));
}

TEST_P(ConsultaVencimento, EstacaoMortaNaTrocaDeBancoNaoTrocaNenhuma)
{
    for (const char* n : {"K1", "K2"})
        duplicata(QString::fromLatin1(n), 100, kHojeBaixa, {{"Cod_Banco", 9}});
    // The auxiliary process is told to die at its troca-banco point. CrashExit confirms that it
    // was cut off and did not end normally; otherwise two rows still on bank 9 would prove
    // nothing.
    OutraEstacao outra({"troca-banco", "EMPRESA", "33", "mata:troca-banco", "K1", "K2"}, "");
    EXPECT_TRUE(outra.processo().waitForFinished(30000));
    EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardError().constData();
    EXPECT_EQ(linhas("SELECT Cod_Banco FROM Duplicat ORDER BY DUPLICATA", 1), QStringList({"9", "9"}));
    // The same change without the kill goes through on both rows, so whatever the dead process
    // held no longer blocks them.
    OutraEstacao inteira({"troca-banco", "EMPRESA", "33", "nenhum", "K1", "K2"}, "");
    EXPECT_TRUE(inteira.processo().waitForFinished(30000));
    EXPECT_EQ(linhas("SELECT Cod_Banco FROM Duplicat ORDER BY DUPLICATA", 1), QStringList({"33", "33"}));
}

KRAV_NOS_DOIS_MOTORES(ConsultaVencimento);
