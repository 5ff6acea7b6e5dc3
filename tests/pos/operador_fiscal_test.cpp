// The fiscal operator's commands on the simulated printer: the last
// coupon's cancel (the document deleted only once the printer took it),
// the opening / withdrawal voucher, the fiscal-memory reading.

#include "ecf_fixture.h"
#include "pos/impressora_fiscal.h"
#include "pos/operador_fiscal.h"

#include <QDir>
#include <QSettings>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Each test here runs against the simulated printer, with the printer wait replaced for its
// duration and put back afterwards.
class OperadorFiscal : public teste::EstacaoEcf {
protected:
    void SetUp() override
    {
        EstacaoEcf::SetUp();
        esperaAnterior_ = esperaEcf();
        // The wait is a replaceable function shared outside the test object, so an empty one lets
        // printer commands run without real delays. The earlier one is saved first because
        // TearDown has to restore it.
        esperaEcf() = [](int) {};
        contexto().FilialAtual = 1;
    }
    void TearDown() override
    {
        // Without this the empty wait would stay in place for whatever test runs next in the same
        // process.
        esperaEcf() = esperaAnterior_;
        sim().limpaFalhas();
        EstacaoEcf::TearDown();
    }
    std::function<void(int)> esperaAnterior_;
};

// "Excluir": only the last coupon printed today by the branch, on each
// model; the deletion runs after the printer took the cancel and the wait.
TEST_F(OperadorFiscal, CancelaUltimoCupomPorModelo)
{
    // A fixed date, handed to the screen through its hoje hook, keeps the rows independent of the
    // real clock: diasAtras 1 gives 15/12/2026, which no longer counts as today.
    const QDate hoje(2026, 12, 16);
    struct Caso {
        const char* nome;
        const char* modelo;
        const char* modo;
        int numNota;
        int diasAtras;
        const char* sistema;
        const char* falha;  ///< a refused printer call
        // Expected outcome: the return value of the click, whether the printer cancelled a coupon,
        // and whether the deletion hook ran. They differ on purpose: a coupon that does not
        // qualify still returns true with nothing cancelled or deleted, and only the refused
        // cancel returns false.
        bool fecha, cancela, exclui;
        QStringList mensagens;
    };
    const Caso casos[] = {
        {"BEMAFI32", "BEMAFI32", "CUP", 1234, 0, "F", nullptr, true, true, true, {}},
        {"MP2100 cancela como BEMAFI32", "MP2100", "CUP", 1234, 0, "F", nullptr, true, true, true, {}},
        {"DARUMA345", "DARUMA345", "CUP", 1234, 0, "F", nullptr, true, true, true, {}},
        {"EPSON", "EPSON", "CUP", 1234, 0, "F", nullptr, true, true, true, {}},
        {"SWEDA", "SWEDA", "CUP", 1234, 0, "F", nullptr, true, true, true, {}},
        {"nao e o ultimo", "BEMAFI32", "CUP", 1233, 0, "F", nullptr, true, false, false, {}},
        {"de ontem", "BEMAFI32", "CUP", 1234, 1, "F", nullptr, true, false, false, {}},
        {"outro sistema", "BEMAFI32", "CUP", 1234, 0, "C", nullptr, true, false, false, {}},
        {"recusa: nada excluido", "BEMAFI32", "CUP", 1234, 0, "F", "Bematech_FI_CancelaCupom", false, false, false,
         {"Erro no fechamento do cupom"}},
        {"fora do cupom: a exclusao da nota", "BEMAFI32", "FAT", 1200, 5, "C", nullptr, true, false, true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The simulator is shared by all rows and a cancel changes its state, so each row starts
        // again from a closed coupon numbered 1234. That is the number a document must carry to be
        // cancelled, which is why the row with 1233 leaves the printer alone.
        sim().altera([](EstadoSimulado& e) {
            e.cupomAberto = false;
            e.ultimoECupom = true;
            e.coo = 1234;
        });
        usa(QString::fromLatin1(c.modelo));
        contexto().ModoFaturamento = QString::fromLatin1(c.modo);
        if (c.falha)
            sim().falha(QString::fromLatin1(c.falha), 0);
        CancelaUltimoCupom l;
        l.hoje = [&] { return hoje; };
        QList<int> esperas;
        // Records the requested milliseconds instead of sleeping, so the wait can be checked
        // below.
        l.espera = [&](int ms) { esperas << ms; };
        int excluidas = 0;
        // Stands in for the real deletion. It checks that the listed document arrives unchanged
        // and counts the calls, so a second deletion would fail the row too.
        l.excluiNota = [&](const DocumentoListado& d) {
            EXPECT_EQ(d.numNota, c.numNota);
            ++excluidas;
            return true;
        };
        DialogosRoteiro roteiro;
        for (const QString& m : c.mensagens)
            roteiro.mensagem(Casa::texto(m), Botao::Ok);
        // The simulator's counter keeps growing from row to row, so only the difference from this
        // value says what the row did.
        const int antes = sim().estado().cuponsCancelados;
        EXPECT_EQ(l.BotaoExcluirClick({1, c.numNota, 1, 5, hoje.addDays(-c.diasAtras), QString::fromLatin1(c.sistema)}), c.fecha);
        EXPECT_EQ(roteiro.pendentes(), 0);
        // The refusal set for one row must not reach the next, which expects its own result.
        sim().limpaFalhas();
        EXPECT_EQ(sim().estado().cuponsCancelados, antes + (c.cancela ? 1 : 0));
        EXPECT_EQ(excluidas, c.exclui ? 1 : 0);
        EXPECT_EQ(l.excluido, c.exclui);
        // Exactly one wait of 3000 ms follows an accepted cancel. The FAT row deletes with no wait
        // at all, since no cancel was sent to the printer.
        EXPECT_EQ(esperas, c.cancela ? QList<int>{3000} : QList<int>{});
    }
    // Without a port nothing is read: the screen stays open.
    usa(QStringLiteral("BEMAFI32"), QString());
    // The last row of the table left the mode at FAT, which deletes without cancelling a coupon;
    // CUP is needed again to reach the port check.
    contexto().ModoFaturamento = QStringLiteral("CUP");
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Porta da ECF nao cadastrada"), Botao::Ok);
    // This object has no hooks set, so the document carries the real current date instead of the
    // fixed one.
    EXPECT_FALSE(CancelaUltimoCupom().BotaoExcluirClick({1, 1234, 1, 5, QDate::currentDate(), "F"}));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

// The voucher's bytes on a SWEDA printer; other models refuse; a refused
// reply stops the voucher.
TEST_F(OperadorFiscal, AberturaSangriaSoNaSweda)
{
    // Blank filler that closes the 07 command after the amount; the comparison is exact, so its
    // length matters.
    const QString branco40(40, QLatin1Char(' '));
    const QString cabecalho = QStringLiteral("SWEDA <ESC>.1906") + QString(26, QLatin1Char(' ')) + QStringLiteral("}");
    EXPECT_EQ(ComandosAberturaSangria(TipoAberturaSangria::Sangria, Moeda::deDouble(12.34)).size(), 3);
    struct Caso {
        TipoAberturaSangria tipo;
        QStringList esperadas;
    };
    // The amount travels as twelve digits in cents: 12.34 becomes 000000001234. The type changes
    // the two digits after 07 (01, 02 or 07), and Abertura sends one more command that repeats the
    // amount, four in all instead of three.
    const Caso casos[] = {
        {TipoAberturaSangria::Sangria,
         {cabecalho, QStringLiteral("SWEDA <ESC>.0701000000001234") + branco40 + QStringLiteral("}"), QStringLiteral("SWEDA <ESC>.12}")}},
        {TipoAberturaSangria::Suprimento,
         {cabecalho, QStringLiteral("SWEDA <ESC>.0702000000001234") + branco40 + QStringLiteral("}"), QStringLiteral("SWEDA <ESC>.12}")}},
        {TipoAberturaSangria::Abertura,
         {cabecalho, QStringLiteral("SWEDA <ESC>.0707000000001234") + branco40 + QStringLiteral("}"),
          QStringLiteral("SWEDA <ESC>.1001000000001234}"), QStringLiteral("SWEDA <ESC>.12}")}},
    };
    for (const Caso& c : casos) {
        // The call log accumulates, so each case looks only at the entries added after this
        // position. Comparing whole lists checks the order of the commands as well as their text.
        const int antes = int(sim().chamadas().size());
        EXPECT_TRUE(EmiteAberturaSangria(QStringLiteral("SWEDA"), sim(), c.tipo, Moeda::deDouble(12.34)));
        QStringList enviadas;
        for (const QString& ch : sim().chamadas().mid(antes))
            if (ch.startsWith(QLatin1String("SWEDA ")))
                enviadas << ch;
        EXPECT_EQ(enviadas, c.esperadas);
    }
    {
        const int antes = int(sim().chamadas().size());
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("somente na impressora SWEDA"), Botao::Ok);
        EXPECT_FALSE(EmiteAberturaSangria(QStringLiteral("BEMATECH"), sim(), TipoAberturaSangria::Suprimento, Moeda::deDouble(1)));
        // An unchanged log shows that the refusal comes before anything is sent, even though the
        // printer object passed in is working.
        EXPECT_EQ(sim().chamadas().size(), antes);
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
    // Kept for the end of the test, because the simulated printer stays off from here on.
    sim().altera([](EstadoSimulado& e) { e.ligada = false; });
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::contem("Erro na emissão da abertura / sangria"), Botao::Ok);
    EXPECT_FALSE(EmiteAberturaSangria(QStringLiteral("SWEDA"), sim(), TipoAberturaSangria::Sangria, Moeda::deDouble(1)));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

// The EPSON reading goes to the station's file; the other models print it.
TEST_F(OperadorFiscal, LeituraDaMemoriaFiscal)
{
    // Gives the fiscal memory one reduction, dated on the first day of the period read below.
    sim().altera([](EstadoSimulado& e) { e.reducoes = {{1, QStringLiteral("01/12/2026 22:10:05")}}; });
    // The path has no extension: ".txt" appears only in the message and in the name of the file
    // written.
    const QString padrao = QDir(estacao()).filePath(QStringLiteral("saida"));
    EXPECT_EQ(ArquivoSaidaMemoriaEpson(), padrao);
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(QStringLiteral("Ok, verifique no arquivo ") + QDir::toNativeSeparators(padrao) +
                                     QStringLiteral(".txt")),
                         Botao::Ok);
        EXPECT_TRUE(EmiteLeituraMemoriaFiscal(QStringLiteral("EPSON"), sim(), QStringLiteral("01/12/2026"),
                                              QStringLiteral("15/12/2026")));
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_TRUE(QFile::exists(padrao + QStringLiteral(".txt")));
        // The dates reach the printer call without their slashes, 01/12/2026 as 01122026. Only the
        // start of the call is compared, and a failure prints the whole log.
        EXPECT_TRUE(std::any_of(sim().chamadas().begin(), sim().chamadas().end(), [](const QString& ch) {
            return ch.startsWith(QStringLiteral("EPSON_Obter_Dados_MF_MFD(01122026,15122026,0,65535,0,0,"));
        })) << sim().chamadas().join(QLatin1Char('\n')).toStdString();
    }
    {
        // The inner block matters: QSettings writes pending changes when it is destroyed, so the
        // file is up to date before the path is asked for again.
        QSettings ini(QDir(estacao()).filePath(QStringLiteral("Estacao.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("ECF/SaidaMemoriaFiscalEpson"), QStringLiteral("/tmp/MEMORIA"));
    }
    EXPECT_EQ(ArquivoSaidaMemoriaEpson(), QStringLiteral("/tmp/MEMORIA"));
    // A period turned round: the printer refuses and says so.
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Erro: 0"), Botao::Ok);
    EXPECT_FALSE(EmiteLeituraMemoriaFiscal(QStringLiteral("BEMAFI32"), sim(), QStringLiteral("15/12/2026"),
                                           QStringLiteral("01/12/2026")));
    // No message is scripted for this reading; the single one above belongs to the reversed
    // period.
    EXPECT_TRUE(EmiteLeituraMemoriaFiscal(QStringLiteral("DARUMA345"), sim(), QStringLiteral("01/12/2026"),
                                          QStringLiteral("15/12/2026")));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

} // namespace

#include "invoicing/gravacao/dialogos_nota.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// "Fechamento" at the keyboard: the amount received starts as the total,
// Enter shows the change or what is still owed; the form chosen returns.
TEST(FechamentoBematech, TrocoOuSaldoDevedor)
{
    struct Caso {
        const char* recebido;
        const char* rotulo;
        const char* diferenca;
        int forma;
        const char* esperada;
    };
    // The difference is received minus total: 50,00 - 42,30 = 7,70 is change, while 40,00 - 42,30
    // = -2,30 keeps its sign and is labelled as owed. The number after it is the position picked
    // in the form list, and the text is what must come back.
    const Caso casos[] = {{"50,00", "TROCO", "7,70", 2, "Cheque"}, {"40,00", "SALDO DEVEDOR", "-2,30", 0, "Dinheiro"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.recebido);
        DialogosRoteiro r;
        // The script runs this function on the dialog with that object name, and its return value
        // serves as the dialog's result.
        r.dialogo(QStringLiteral("TfoFechamentoBematech"), [&](QDialog& d) {
            // The window must really be shown first: a child of a hidden window reports itself as
            // not visible, so the Edit11 check would pass without proving anything.
            d.show();
            d.activateWindow();
            QCoreApplication::processEvents();
            auto caixa = [&](const char* n) { return d.findChild<QLineEdit*>(QString::fromLatin1(n)); };
            EXPECT_EQ(caixa("Edit12")->text().trimmed(), "42,30");
            EXPECT_EQ(caixa("dbValorRecebido")->text(), "42,30");
            EXPECT_FALSE(caixa("Edit11")->isVisible());
            caixa("dbValorRecebido")->setFocus();
            caixa("dbValorRecebido")->setText(QString::fromLatin1(c.recebido));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent delivers the key before it returns, so the label and difference can be
            // read on the next lines.
            QApplication::sendEvent(caixa("dbValorRecebido"), &enter);
            EXPECT_EQ(caixa("Label2")->text(), c.rotulo);
            EXPECT_EQ(caixa("Edit11")->text().trimmed(), c.diferenca);
            d.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(c.forma);
            d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
            return d.result();
        });
        // The chosen form is returned in both rows, so an amount still owed does not stop OK from
        // closing the dialog.
        EXPECT_EQ(dialogosNota().mostraFechamentoBematech(Moeda::deDouble(42.3)), c.esperada);
    }
}

} // namespace
