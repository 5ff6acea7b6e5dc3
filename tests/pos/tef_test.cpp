/*
 * Drives the card-payment exchange against a simulated manager, a separate process that is reached
 * through request and response files. The tests check both ends: the state left at the till, and
 * the requests the manager wrote to its log. An approved payment with receipt lines leaves
 * INTPOS.RET on the station until CNF confirms it or NCN cancels it, and most cases end the work
 * at some point along that path. Message boxes are scripted before the call that raises them.
 * ConfiguracaoTef and DiferencaTef are shared by the whole process, so they are reset where a test
 * depends on them. The later tests drive the payment form on the same setup and also compare the
 * printed tape.
 */
#include "ecf_fixture.h"

#include "pos/tef_arquivo.h"
#include "pos/tef_configuracao.h"
#include "pos/tef_troca.h"
#include "support/estacao_auxiliar.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::tef::ArquivoTef;

namespace {

QString programaSimulado()
{
    // Relative to the test binary and not to the working directory, so the tests can be started
    // from anywhere as long as the build tree keeps this layout.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/tef_simulado/tef_simulado");
}

// Holds one manager process, its log and the short waits; a test starts the manager itself, so
// that it can choose the options or run without one.
class Tef : public krav::teste::EstacaoEcf {
protected:
    void SetUp() override
    {
        EstacaoEcf::SetUp();
        usa("BEMAFI32");
        // The configuration is global: a fresh TTEF drops whatever an earlier test read from its
        // tef.ini.
        ConfiguracaoTef() = TTEF();
        ConfiguracaoTef().Gerenciador = "GP1";
        // The waits are short to keep the tests quick. Tests that expect the exchange to give up
        // lower tentativas on their own TrocaTef.
        tempos.aposAtivo = 10;
        tempos.intervalo = 40;
        tempos.tentativas = 50;  // a busy machine may be slow to answer
        tempos.aposIniciar = 10;
        tempos.antesPendente = 10;
        tempos.antesEspera = 10;
        tempos.limiteEspera = 100;
        registro = pasta() + "/registro.txt";
    }
    void TearDown() override
    {
        // The manager is stopped before the base class tears down, so no process is still working
        // in the station's folders. kill() does not wait, hence waitForFinished().
        if (gerenciador.state() != QProcess::NotRunning) {
            gerenciador.kill();
            gerenciador.waitForFinished();
        }
        EstacaoEcf::TearDown();
    }
    // Starts the stand-in manager on GP1's folders.
    void iniciaGerenciador(const QStringList& opcoes = {})
    {
        // A failed ASSERT here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(QFile::exists(programaSimulado())) << programaSimulado().toStdString();
        const PastasGerenciador p = pastasGerenciador("GP1");
        // The test's own options come after the fixed ones.
        gerenciador.start(programaSimulado(), QStringList{"--requisicao", p.requisicao, "--resposta", p.resposta,
                                                          "--registro", registro, "--intervalo", "20"}
                                                  + opcoes);
        ASSERT_TRUE(gerenciador.waitForStarted());
        // waitForStarted only tells that the process exists; its first output shows that it is
        // running its own code, so no request is sent too early.
        ASSERT_TRUE(gerenciador.waitForReadyRead(10000));
    }
    TrocaTef troca()
    {
        TrocaTef t("GP1");
        // The times are copied, so a test can change them on its exchange without touching the
        // fixture's.
        t.tempos = tempos;
        return t;
    }
    QStringList pedidos() const
    {
        QFile f(registro);
        // A log that was never written reads as no requests.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList l = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        // ATV lines are dropped so that sizes and positions count only the transaction requests,
        // such as CRT, CNF and NCN.
        l.removeIf([](const QString& s) { return s.startsWith("ATV "); });
        return l;
    }
    // Puts a response straight on the station, as if an earlier run had ended with its payment
    // unsettled. The status and the number of receipt lines decide whether it still needs an
    // answer.
    void escreveRetornoPendente(const QString& status, int linhas)
    {
        ArquivoTef a;
        a.poe("000-000", "CRT").poe("001-000", "101010").poe("003-000", "000000002599").poe("009-000", status);
        a.poe("010-000", "REDEX").poe("012-000", "777888").poe("027-000", "FIN1").poe("028-000", QString::number(linhas));
        for (int i = 1; i <= linhas; ++i)
            a.poe(QString("029-%1").arg(i, 3, 10, QChar('0')), "\"LINHA\"");
        // Without this closing field the file would count as cut short.
        a.poe("999-999", "0");
        ASSERT_TRUE(a.grava(estacao() + "/INTPOS.RET"));
    }

    TemposTef tempos;
    QString registro;
    QProcess gerenciador;
};

} // namespace

TEST_F(Tef, PagamentoAprovadoFicaPendenteAteConfirmar)
{
    iniciaGerenciador({"--linhas", "3"});
    TrocaTef t = troca();
    // Cleared first, so that the zero expected below comes from this payment and not from an
    // earlier test.
    DiferencaTef() = Moeda();
    // 10.5 is sent as "000000001050": cents, padded to twelve digits.
    ASSERT_TRUE(t.ExecutaTransacao("CRT", ValorFormatadoTef(Moeda::deDouble(10.5))));
    EXPECT_EQ(t.SituacaoTef, "REL");
    EXPECT_EQ(t.resposta.linhas, QStringList({"COMPROVANTE CRT LINHA 1", "COMPROVANTE CRT LINHA 2", "COMPROVANTE CRT LINHA 3"}));
    EXPECT_TRUE(t.temPendente());
    EXPECT_EQ(DiferencaTef(), Moeda());

    ASSERT_TRUE(t.ResolvePendente("CNF"));
    EXPECT_FALSE(t.temPendente());
    const QStringList p = pedidos();
    ASSERT_EQ(p.size(), 2);
    EXPECT_TRUE(p[0].startsWith("CRT "));
    // A log line is the operation, a space and a six-digit number, so mid(4, 6) takes the number
    // of the CRT. The CNF must repeat it, followed by the NSU the manager gave.
    EXPECT_EQ(p[1], "CNF " + p[0].mid(4, 6) + " 123456");
}

TEST_F(Tef, PagamentoNegadoMostraAsMensagens)
{
    iniciaGerenciador({"--resultado", "negado"});
    TrocaTef t = troca();
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("MSG OPERADOR.: TRANSACAO NEGADA\n\rMSG CLIENTE..: CARTAO RECUSADO"), Botao::Ok);
    // A refusal shows both of the manager's texts in one box and leaves nothing to settle.
    EXPECT_FALSE(t.ExecutaTransacao("CHQ", "000000005000"));
    EXPECT_FALSE(t.temPendente());
    EXPECT_EQ(t.SituacaoTef, "");
}

TEST_F(Tef, ValorAprovadoDiferente)
{
    // Transaction type "20" takes the difference into the coupon's payment.
    iniciaGerenciador({"--valor-aprovado", "000000001200", "--tipo-transacao", "20"});
    TrocaTef t = troca();
    ASSERT_TRUE(t.ExecutaTransacao("CRT", "000000001000"));
    // 1200 cents approved against 1000 asked leaves 200 cents, that is 2.
    EXPECT_EQ(DiferencaTef(), Moeda::deInteiro(2));
    ASSERT_TRUE(t.ResolvePendente("CNF"));
    // The same QProcess is started again below, which it refuses while running; the log is then
    // removed so that the second half counts from zero.
    gerenciador.kill();
    gerenciador.waitForFinished();

    // Any other type refuses and cancels the approval at once.
    QFile::remove(registro);
    iniciaGerenciador({"--valor-aprovado", "000000001200", "--tipo-transacao", "10"});
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Não é permitido pagamento com multiplos cartões !"), Botao::Ok)
        .mensagem(Casa::contem("Ultima transação TEF cancelada\r\n\r\nRede: REDESIM"), Botao::Ok);
    EXPECT_FALSE(t.ExecutaTransacao("CRT", "000000001000"));
    EXPECT_FALSE(t.temPendente());
    // The approval did come, so the exchange has to take it back: one CRT and then one NCN.
    ASSERT_EQ(pedidos().size(), 2);
    EXPECT_TRUE(pedidos()[1].startsWith("NCN "));
}

TEST_F(Tef, PendenteNaEntradaECanceladoNaEscolhaDaFilial)
{
    iniciaGerenciador();
    escreveRetornoPendente("0", 2);
    {
        // The block closes the file, so its text is on disk before the configuration is read. The
        // keys and values differ in case on purpose of the reading, which must accept them all.
        QFile ini(estacao() + "/tef.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Gerenciador]\r\ngp1=True\r\nGP2=FALSE\r\n");
    }
    DialogosRoteiro roteiro;
    // The text is built from the pending file's fields: "000000002599" is shown with a comma
    // before its last two digits, as 0000000025,99.
    roteiro.mensagem(Casa::texto("Ultima transação TEF cancelada\r\n\r\nRede: REDEX\r\n\r\n"
                                 "NSU:   777888\r\n\r\nValor:  0000000025,99"),
                     Botao::Ok);
    ASSERT_TRUE(ResolvePendentesTef(tempos));
    EXPECT_EQ(ConfiguracaoTef().Gerenciador, "GP1");
    EXPECT_FALSE(QFile::exists(estacao() + "/INTPOS.RET"));
    // The cancellation repeats the number and the NSU found in the file, since nothing else of the
    // payment is left in memory.
    EXPECT_EQ(pedidos(), QStringList({"NCN 101010 777888"}));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

// A till killed after the approval, or once the coupon closed but before
// the receipt was confirmed, leaves the transaction pending: the next
// branch choice cancels it with NCN. Let run, it is confirmed and nothing
// is left.
TEST_F(Tef, CaixaMortoComPagamentoAprovado)
{
    // One manager serves all three rounds; only its log is removed between them.
    iniciaGerenciador({"--linhas", "2"});
    {
        QFile ini(estacao() + "/tef.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Gerenciador]\r\ngp1=True\r\nGP2=FALSE\r\n");
    }
    for (const char* ponto : {"mata:aprovado", "mata:cupom", "nenhum"}) {
        SCOPED_TRACE(ponto);
        const bool feito = QByteArray(ponto) == "nenhum";
        QFile::remove(registro);
        {
            // The payment runs in a process of its own, because two of the rounds end in a crash
            // that must not take the test down.
            teste::OutraEstacao outra({"tef-paga", "EMPRESA", ponto}, feito ? "feito" : "");
            outra.processo().waitForFinished(20000);
            EXPECT_EQ(outra.processo().exitStatus(), feito ? QProcess::NormalExit : QProcess::CrashExit);
        }
        // The file left on the station is the only trace of the unsettled payment, and exists just
        // in the rounds that were killed.
        ASSERT_EQ(QFile::exists(estacao() + "/INTPOS.RET"), !feito);
        QStringList p = pedidos();
        ASSERT_FALSE(p.isEmpty());
        EXPECT_TRUE(p[0].startsWith("CRT "));
        const QString id = p[0].mid(4, 6);
        DialogosRoteiro roteiro;
        if (!feito)
            roteiro.mensagem(Casa::contem("Ultima transação TEF cancelada"), Botao::Ok);
        // In the last round nothing is pending, so the call succeeds without a message.
        ASSERT_TRUE(ResolvePendentesTef(tempos));
        EXPECT_FALSE(QFile::exists(estacao() + "/INTPOS.RET"));
        p = pedidos();
        // Two requests in each round: after "nenhum" the CNF came from the other process, and the
        // call above must not have added an NCN.
        ASSERT_EQ(p.size(), 2);
        EXPECT_EQ(p[1], (feito ? "CNF " : "NCN ") + id + " 123456");
    }
}

TEST_F(Tef, PendenteSemLinhasOuNegadoNaoVoltaAoGerenciador)
{
    iniciaGerenciador();
    // Either condition is enough to skip the manager: status "0" but no receipt lines, or two
    // lines under a status other than "0".
    for (const auto& [status, linhas] : {std::pair{QString("0"), 0}, std::pair{QString("5"), 2}}) {
        escreveRetornoPendente(status, linhas);
        // True means that the till may go on, though the file stays where it is and nothing is
        // sent.
        EXPECT_TRUE(troca().ResolvePendente("NCN"));
        EXPECT_TRUE(QFile::exists(estacao() + "/INTPOS.RET"));
    }
    EXPECT_TRUE(pedidos().isEmpty());
}

TEST_F(Tef, GerenciadorInativo)
{
    // No manager runs, and its program is not installed.
    TrocaTef t = troca();
    t.tempos.tentativas = 3;
    DialogosRoteiro roteiro;
    // The script shows the path: inactive, the attempt to start a program that is missing,
    // inactive again, and only then the sale refused.
    roteiro.mensagem(Casa::texto("GERENCIADOR NÃO ATIVO E SERÁ ATIVADO AUTOMATICAMENTE"), Botao::Ok)
        .mensagem(Casa::texto("ARQUIVO " + t.programa + " não existe"), Botao::Ok)
        .mensagem(Casa::texto("GERENCIADOR NÃO ATIVO E SERÁ ATIVADO AUTOMATICAMENTE"), Botao::Ok)
        .mensagem(Casa::texto("Impossível realizar venda"), Botao::Ok);
    EXPECT_FALSE(t.ExecutaTransacao("ADM"));
    // The leading space is part of the text.
    EXPECT_EQ(t.Status, " Gerenciador inativo");
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_F(Tef, ModeloSemTefRecusaANaoConfirmacao)
{
    // Replaces the printer chosen in SetUp. No manager is started, as the refusal has to come
    // before any exchange.
    usa("SWEDA");
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Impressora fiscal SWEDA não configurada para TEF"), Botao::Ok);
    EXPECT_FALSE(OperacaoNcnTef(tempos));
}

TEST_F(Tef, ConfiguracaoDoTefIni)
{
    DialogosRoteiro roteiro;
    LeConfiguracaoTEF();  // no file anywhere: off, silently
    EXPECT_FALSE(ConfiguracaoTef().Ativo);

    const QString ini = pasta() + "/instalacao/TEF.INI";  // the installation's copy is the fallback
    auto escreve = [&](const QByteArray& texto) {
        // Opening with WriteOnly truncates, so each call replaces the whole file and no key of an
        // earlier one remains.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    };
    escreve("[GERENCIADOR]\r\nGP1=FALSE\r\nGP2=true\r\n");
    LeConfiguracaoTEF();
    EXPECT_TRUE(ConfiguracaoTef().Ativo);
    EXPECT_EQ(ConfiguracaoTef().QtdGerenciadores, 1);
    EXPECT_TRUE(ConfiguracaoTef().GP2);
    EXPECT_EQ(ConfiguracaoTef().Gerenciador, "GP3");

    escreve("[GERENCIADOR]\r\nGP1=FALSE\r\n");
    roteiro.mensagem(Casa::texto("Nunhum gerenciador padrão está configurado"), Botao::Ok);
    LeConfiguracaoTEF();
    // Ativo was true after the previous reading, so a file without an enabled manager has to
    // switch it off again.
    EXPECT_FALSE(ConfiguracaoTef().Ativo);
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST(ArquivoTef, FormatoDeIdaEVolta)
{
    ArquivoTef a;
    a.poe("000-000", "CRT").poe("001-000", "123456").poe("003-000", "000000001050").poe("999-999", "0");
    // A field name of seven characters and " = " put each value at the eleventh character; every
    // line, the last too, ends in CR LF.
    EXPECT_EQ(a.codifica(), QByteArray("000-000 = CRT\r\n001-000 = 123456\r\n003-000 = 000000001050\r\n999-999 = 0\r\n"));
    QString erro;
    const auto lido = ArquivoTef::decodifica(a.codifica(), "INTPOS.001", &erro);
    ASSERT_TRUE(lido) << erro.toStdString();
    EXPECT_EQ(lido->valor("003-000"), "000000001050");
    // An empty text means that the request has no fault.
    EXPECT_TRUE(tef::confereRequisicao(*lido, "INTPOS.001").isEmpty());
    // 1234.565 rounds its half cent up to 1234.57, which gives 123457 cents.
    EXPECT_EQ(ValorFormatadoTef(Moeda::deDouble(1234.565)), "000000123457");
}

TEST(ArquivoTef, LeituraComoOsGerenciadoresEscrevem)
{
    struct Caso {
        QByteArray dados;
        QString nsu;     // 012-000 as read
        bool temNsu;
        bool inteiro;
    };
    // A line that is not a field is skipped, and of a repeated field the first value counts:
    // 012-000 reads "1" and not "2".
    const Caso casos[] = {
        {"000-000 = CRT\n012-000 = 42\n999-999 = 0\n", "42", true, true},          // LF
        {"000-000 = CRT\r\n012-000 = 42\r\n999-999 = 0", "42", true, true},        // short last line
        {"000-000 = CRT\r\n012-000 = \r\n999-999 = 0\r\n", "", false, true},       // no value at the 11th character
        {"000-000 = CRT\r\nlixo\r\n012-000 = 1\r\n012-000 = 2\r\n999-999 = 0\r\n", "1", true, true},
        {"000-000 = CRT\r\n012-000 = 42\r\n", "42", true, false},                 // cut at a line end
        {"000-000 = CRT\r\n012-000 = 42\r\n999-999 = ", "42", true, false},       // cut inside the last line
    };
    for (const Caso& c : casos) {
        QString erro;
        const auto a = ArquivoTef::decodifica(c.dados, "INTPOS.001", &erro);
        ASSERT_TRUE(a) << c.dados.toStdString();
        EXPECT_EQ(a->tem("012-000"), c.temNsu) << c.dados.toStdString();
        EXPECT_EQ(a->valor("012-000"), c.nsu) << c.dados.toStdString();
        // Decoding and being whole are separate answers: a cut file still decodes, with the fields
        // it has, and only inteiro() tells that its end is missing.
        EXPECT_EQ(a->inteiro(), c.inteiro) << c.dados.toStdString();
    }
    QString erro;
    // No bytes at all is the one case here that gives no object; the error carries the name passed
    // in.
    EXPECT_FALSE(ArquivoTef::decodifica("", "INTPOS.001", &erro));
    EXPECT_EQ(erro, "Arquivo INTPOS.001 vazio");

    ArquivoTef semFim;
    semFim.poe("000-000", "CNF").poe("001-000", "123456");
    EXPECT_EQ(tef::confereRequisicao(semFim, "INTPOS.001"),
              QString::fromUtf8("Arquivo INTPOS.001: a requisição deve terminar com \"999-999 = 0\""));

    // Blanks around the digits are accepted, but a sign or a comma is not. The last text has
    // nineteen nines, more than a qint64 can hold, and must give no value instead of a wrapped
    // one.
    const std::pair<QString, std::optional<qint64>> valores[] = {
        {"000000001050", 1050}, {" 1050 ", 1050}, {"", std::nullopt}, {"-00000001000", std::nullopt},
        {"10,50", std::nullopt}, {"9999999999999999999", std::nullopt}};
    for (const auto& [texto, centavos] : valores)
        EXPECT_EQ(tef::centavosTef(texto), centavos) << texto.toStdString();
}

TEST_F(Tef, RespostaComFimDeLinhaLfOuEscritaAosPoucos)
{
    // Cut after the status line: approved, but without its NSU and receipt
    // lines yet. Completed later it is read whole.
    const QStringList opcoes[] = {{"--fim-de-linha", "lf"}, {"--corta-em", "70", "--completa-apos", "300"}};
    for (const QStringList& o : opcoes) {
        iniciaGerenciador(o + QStringList{"--linhas", "2"});
        TrocaTef t = troca();
        ASSERT_TRUE(t.ExecutaTransacao("CRT", "000000001000")) << o.join(' ').toStdString();
        EXPECT_EQ(t.resposta.nsu, "123456");
        EXPECT_EQ(t.resposta.linhas.size(), 2);
        // The payment is settled before the manager is stopped, so the next round starts with
        // nothing pending.
        ASSERT_TRUE(t.ResolvePendente("CNF"));
        gerenciador.kill();
        gerenciador.waitForFinished();
    }
}

TEST_F(Tef, RespostaQueNuncaFicaInteiraEGuardadaSemAprovar)
{
    iniciaGerenciador({"--corta-em", "70"});
    TrocaTef t = troca();
    // The rest never comes, so fewer tries shorten the wait for the failure.
    t.tempos.tentativas = 10;
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::contem("Resposta do gerenciador incompleta, guardada em " + estacao() + "/INTPOS.001.invalido"),
                     Botao::Ok);
    EXPECT_FALSE(t.ExecutaTransacao("CRT", "000000001000"));
    EXPECT_FALSE(t.temPendente());
    EXPECT_EQ(t.SituacaoTef, "");
    QFile guardado(estacao() + "/INTPOS.001.invalido");
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    // The part that did arrive holds the approving status, yet the payment was refused: a status
    // counts only in a whole response.
    EXPECT_TRUE(guardado.readAll().contains("009-000 = 0"));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_F(Tef, ValorAprovadoQueNaoEUmValorECancelado)
{
    // Type "20" would accept a higher amount, as 1200 against 1000 in ValorAprovadoDiferente, so
    // the refusal here is due to the text of the amount alone.
    for (const QString& aprovado : {QString("-00000001200"), QString("12,00")}) {
        QFile::remove(registro);
        iniciaGerenciador({"--valor-aprovado", aprovado, "--tipo-transacao", "20"});
        DiferencaTef() = Moeda();
        TrocaTef t = troca();
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Valor aprovado pelo gerenciador inválido: \"" + aprovado
                                     + "\". A transação será cancelada."),
                         Botao::Ok)
            .mensagem(Casa::contem("Ultima transação TEF cancelada"), Botao::Ok);
        EXPECT_FALSE(t.ExecutaTransacao("CRT", "000000001000"));
        EXPECT_EQ(DiferencaTef(), Moeda());
        EXPECT_FALSE(t.temPendente());
        // The manager has already approved, so an unusable amount still needs the NCN.
        ASSERT_EQ(pedidos().size(), 2);
        EXPECT_TRUE(pedidos()[1].startsWith("NCN "));
        EXPECT_EQ(roteiro.pendentes(), 0);
        gerenciador.kill();
        gerenciador.waitForFinished();
    }
}

TEST_F(Tef, RespostaIlegivelNaoTravaOCaixa)
{
    iniciaGerenciador();
    {
        QFile f(estacao() + "/INTPOS.RET");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Ends in the middle of a field name, as a write that was broken off would.
        f.write("000-000 = CRT\r\n001-0");
    }
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::contem("Transação pendente ilegível"), Botao::Ok);
    // Returns true so that the till is not blocked; the file is renamed, not deleted, and so is no
    // longer found as pending.
    EXPECT_TRUE(troca().ResolvePendente("NCN"));
    EXPECT_FALSE(QFile::exists(estacao() + "/INTPOS.RET"));
    EXPECT_TRUE(QFile::exists(estacao() + "/INTPOS.RET.invalido"));
}

// ---- the card-payment form ---------------------------------------------------------

#include "pos/TfoPagaTEF.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class PagaTefTeste : public Tef {
protected:
    void SetUp() override
    {
        Tef::SetUp();
        // A fixed clock keeps the printed date and time equal to those written in documento().
        sim().relogio = [] { return QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9)); };
    }
    // Builds a new form for each step, so whatever passes from "PGT" to "REL" does so outside the
    // form, through the station's files.
    PagaTef forma(const QString& operacao)
    {
        PagaTef p;
        p.Operacao = operacao;
        p.ValorTef = Moeda::deDouble(25.99);
        p.tempos = tempos;
        // Records the requested wait in place of sleeping, so a test can check it without spending
        // the time.
        p.espera = [this](int ms) { esperas << ms; };
        return p;
    }
    QString fita() const
    {
        QFile f(estacao() + "/FITA_ECF.TXT");
        // A missing tape gives a null string, which equals an empty one.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The expected text of one printed document: number 1 becomes "COO:000001", and an empty list
    // adds no blank line after the date.
    static QString documento(const char* titulo, int coo, const QStringList& linhas)
    {
        return QString(40, '-') + "\n" + QString::fromLatin1(titulo).leftJustified(21) + " COO:" +
               QString::number(coo).rightJustified(6, '0') + "\n10/03/2026 14:05:09\n" +
               (linhas.isEmpty() ? QString() : linhas.join('\n') + "\n");
    }
    static QStringList duasVias(const QStringList& via)
    {
        QStringList l = via;
        // Six pairs of a blank and an empty line make twelve lines between the copies.
        for (int k = 0; k < 6; ++k)
            l << " " << "";
        return l + via;
    }
    QList<int> esperas;
};

} // namespace

// Approved with receipt lines: pending until the coupon closes; then two
// copies with the tear-off between them, and CNF.
TEST_F(PagaTefTeste, DuasViasEConfirmacao)
{
    iniciaGerenciador({"--linhas", "2"});
    PagaTef pgt = forma("PGT");
    ASSERT_TRUE(pgt.executa());
    EXPECT_EQ(pgt.SituacaoTef, "REL");
    PagaTef rel = forma("REL");
    ASSERT_TRUE(rel.executa());
    EXPECT_EQ(rel.SituacaoTef, "CNF");
    // The whole run asks for a single wait of 5000.
    EXPECT_EQ(esperas, QList<int>{5000});
    EXPECT_FALSE(QFile::exists(estacao() + "/INTPOS.RET"));
    const QStringList p = pedidos();
    ASSERT_EQ(p.size(), 2);
    EXPECT_TRUE(p[0].startsWith("CRT "));
    EXPECT_TRUE(p[1].startsWith("CNF "));
    const QStringList via{"COMPROVANTE CRT LINHA 1", "COMPROVANTE CRT LINHA 2"};
    EXPECT_EQ(fita(), documento("COMPROVANTE VINCULADO", 1, duasVias(via)));
}

// A line failing in the first copy: the receipt is closed and both copies
// go again in a management report (no X reading on BEMAFI32).
TEST_F(PagaTefTeste, LinhaQueFalhaNaPrimeiraVia)
{
    iniciaGerenciador({"--linhas", "2"});
    PagaTef pgt = forma("PGT");
    ASSERT_TRUE(pgt.executa());
    // Set after the payment was approved, so that only the printing meets the failure.
    sim().falha("Bematech_FI_UsaComprovanteNaoFiscalVinculado", 0, 1);
    PagaTef rel = forma("REL");
    ASSERT_TRUE(rel.executa());
    EXPECT_EQ(rel.SituacaoTef, "CNF");
    const QStringList via{"COMPROVANTE CRT LINHA 1", "COMPROVANTE CRT LINHA 2"};
    // The first document stays on the tape with its heading alone, and the report takes the next
    // number, 2.
    EXPECT_EQ(fita(), documento("COMPROVANTE VINCULADO", 1, {}) + documento("RELATORIO GERENCIAL", 2, duasVias(via)));
    EXPECT_EQ(sim().estado().leiturasX, 0);
}

// EPSON takes card payments but its receipt cannot be opened: the question
// repeats until No, then the payment is cancelled.
TEST_F(PagaTefTeste, EpsonSemComprovanteCancela)
{
    iniciaGerenciador({"--linhas", "2"});
    // The payment is made on BEMAFI32 and the printer changed afterwards, so that only the receipt
    // fails.
    ASSERT_TRUE(forma("PGT").executa());
    usa("EPSON");
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QString::fromUtf8("IMPRESSORA NÃO RESPONDE. TENTAR NOVAMENTE ?")), Botao::Sim);
    r.mensagem(Casa::texto(QString::fromUtf8("IMPRESSORA NÃO RESPONDE. TENTAR NOVAMENTE ?")), Botao::Nao);
    r.mensagem(Casa::contem(QString::fromUtf8("Ultima transação TEF cancelada")), Botao::Ok);
    PagaTef rel = forma("REL");
    // executa() is true even though the payment was cancelled; SituacaoTef tells the outcome.
    ASSERT_TRUE(rel.executa());
    EXPECT_EQ(rel.SituacaoTef, "NCN");
    EXPECT_TRUE(pedidos().last().startsWith("NCN "));
}

// Approved without receipt lines: nothing printed and no CNF sent.
TEST_F(PagaTefTeste, SemLinhasNaoConfirma)
{
    iniciaGerenciador({"--linhas", "0"});
    PagaTef pgt = forma("PGT");
    ASSERT_TRUE(pgt.executa());
    EXPECT_EQ(pgt.SituacaoTef, "");
    PagaTef rel = forma("REL");
    ASSERT_TRUE(rel.executa());
    EXPECT_EQ(rel.SituacaoTef, "CNF");
    // The form ends in "CNF" all the same, while the log holds only the CRT.
    EXPECT_EQ(pedidos().size(), 1);
    EXPECT_EQ(fita(), QString());
}

// The wait dialog: Cancelar appears after sixty looks on its own clock;
// the response closes it with OK.
TEST_F(PagaTefTeste, EsperaComCancelarDepoisDeSessentaOlhadas)
{
    std::function<void()> proxima;
    auto antes = TfoAguardaAutorizacao::agenda();
    // The dialog plans each look through this hook. Keeping the callback here lets the test run
    // the looks one by one, without real time.
    TfoAguardaAutorizacao::agenda() = [&](int, QObject*, std::function<void()> f) { proxima = std::move(f); };
    TrocaTef t("GP1");
    QDir().mkpath(t.pastaResposta);
    {
        TfoAguardaAutorizacao w(t);
        w.show();
        for (int i = 0; i < 61; ++i) {
            ASSERT_TRUE(proxima);
            // Taken out before the call, because the look stores its successor in proxima and
            // would otherwise overwrite the function being run.
            auto f = std::move(proxima);
            f();
            // Looks 0 to 59 leave the button hidden; the 61st shows it, with 61 seconds on the
            // clock as 01:01.
            if (i < 60)
                EXPECT_FALSE(w.btnCancelar->isVisible()) << i;
        }
        EXPECT_TRUE(w.btnCancelar->isVisible());
        EXPECT_EQ(w.lMensagem->text(), QString::fromUtf8("Aguardando autorização... 01:01"));
        w.btnCancelar->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_TRUE(t.EsperaCancelada);
    }
    {
        TfoAguardaAutorizacao w(t);
        w.show();
        // The file is left empty: its presence is enough to close the dialog, and its content is
        // not judged here.
        QFile f(t.pastaResposta + "/INTPOS.001");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        auto g = std::move(proxima);
        g();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The hook is shared by all such dialogs, and the lambda in it refers to local variables of
    // this test.
    TfoAguardaAutorizacao::agenda() = antes;

    // The manager choice at the numeric keypad.
    for (auto [tecla, esperado] : {std::pair{Qt::Key_1, "GP1"}, std::pair{Qt::Key_2, "GP2"}, std::pair{Qt::Key_3, ""}}) {
        TfoEscolheGP e;
        e.show();
        QTest::keyClick(&e, tecla, Qt::KeypadModifier);
        EXPECT_EQ(e.escolhido, esperado);
        // *esperado is the first character, zero for "", so key 3 is expected to reject with
        // nothing chosen.
        EXPECT_EQ(e.result(), *esperado ? QDialog::Accepted : QDialog::Rejected);
    }
}
