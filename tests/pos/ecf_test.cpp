/*
 * Runs the printer operations of the menu, the till and the branch choice against the simulated
 * printer, mostly model by model. A test picks a model with usa(), sets up state or failures in
 * the simulator, queues the expected dialogs with their answers, calls the operation, and then
 * reads the result from the printer state, the call log or the tape. Dialogs must be queued before
 * the operation that shows them, and a pendentes() of zero proves they were all shown. State lasts
 * through a test unless novaImpressora() renews it, so later steps often build on earlier ones.
 */
#include "ecf_fixture.h"

#include "pos/comandos_menu_ecf.h"
#include "pos/impressora_fiscal.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// EPSON is left out because the menu sends it nothing, which MenuReducaoZRecusadaNaoEnviaNada
// checks separately.
const QStringList kModelosMenu = {"SCHALTER2", "SCHALTER30", "BEMATECH", "SWEDA",
                                  "DARUMA345", "FS600",      "BEMAFI32", "MP2100"};

class Ecf : public krav::teste::EstacaoEcf {
protected:
    // Removing the state file takes the counters and open documents of the previous model away,
    // and prepara then changes the fresh state. The tape file is not removed here, so a test that
    // compares the tape has to delete it itself.
    void novaImpressora(const std::function<void(EstadoSimulado&)>& prepara = {})
    {
        QFile::remove(sim().arquivoEstado());
        sim().limpaFalhas();
        if (prepara)
            sim().altera(prepara);
    }
    // Counts log entries equal to the whole name. A call logged with its arguments, such as
    // ecfImpCab(0), is not found by its bare name. The const_cast is there because sim() is not
    // const.
    int chamadas(const QString& nome) const { return int(const_cast<Ecf*>(this)->sim().chamadas().count(nome)); }
};

} // namespace

TEST_F(Ecf, ComandosDoMenuEmCadaModelo)
{
    for (const QString& modelo : kModelosMenu) {
        SCOPED_TRACE(modelo.toStdString());
        novaImpressora();
        usa(modelo);
        DialogosRoteiro roteiro;

        MenuLeituraX();
        EXPECT_EQ(sim().estado().leiturasX, 1);

        roteiro.mensagem(Casa::texto("Confirma emissão da reduçãoZ ?"), Botao::Sim);
        int senha = 0;
        // The callback runs after the question is answered with yes. It receives a code, 73 here,
        // and its true lets the reduction go on to the printer.
        MenuReducaoZ([&](int codigo) {
            senha = codigo;
            return true;
        });
        EXPECT_EQ(senha, 73);
        EXPECT_EQ(sim().estado().crz, 1);
        EXPECT_EQ(sim().estado().reducoes.size(), 1);

        // Setting the flag opens a coupon without sending a command, so no document number is used
        // up. That is why the counter ends at 4 and not higher.
        sim().altera([](EstadoSimulado& e) { e.cupomAberto = true; });
        MenuFechaCupomAberto();
        EXPECT_FALSE(sim().estado().cupomAberto);
        EXPECT_EQ(sim().estado().cuponsCancelados, 1);

        sim().altera([](EstadoSimulado& e) { e.ultimoECupom = true; });
        MenuCancelaUltimoCupom();
        EXPECT_EQ(sim().estado().cuponsCancelados, 2);
        EXPECT_EQ(sim().estado().coo, 4);  // X, Z and the two cancels
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
}

// Answering no must stop the operation before the password callback, so both the flag and the
// reduction counter stay untouched.
TEST_F(Ecf, MenuReducaoZRecusadaNaoEnviaNada)
{
    usa("DARUMA345");
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma emissão da reduçãoZ ?"), Botao::Nao);
    bool perguntouSenha = false;
    MenuReducaoZ([&](int) { return perguntouSenha = true; });
    EXPECT_FALSE(perguntouSenha);
    EXPECT_EQ(sim().estado().crz, 0);

    // EPSON gets no command from the menu at all, not even the question.
    usa("EPSON");
    // The only queued answer was used up by DARUMA345, so nothing is scripted for a question here.
    MenuReducaoZ([](int) { return true; });
    MenuLeituraX();
    EXPECT_EQ(sim().estado().leiturasX, 0);
}

TEST_F(Ecf, AliquotasEFormasPorModelo)
{
    for (const QString& modelo : kModelosMenu) {
        SCOPED_TRACE(modelo.toStdString());
        // Rates are digit strings in hundredths of a percent: "1800" is read back as 18.0 and
        // "0500" as 5.0. The true on the third one marks it as a service-tax rate.
        novaImpressora([](EstadoSimulado& e) {
            e.aliquotas = {{"1800", false}, {"1200", false}, {"0500", true}};
        });
        usa(modelo);
        contexto().ModoFaturamento = "FAT";
        // Slot 9 lies beyond the three rates the printer holds, so it returns to 0 only if the
        // load clears the old table instead of just overwriting the first slots.
        aliquotasEcf().TabelaAliquotasEcf[9].taxa = 99;  // left from a previous load

        ASSERT_TRUE(CarregaAliquotasEcf({}));
        // A successful load also switches the billing mode from FAT to CUP; callers get both
        // effects from one call.
        EXPECT_EQ(contexto().ModoFaturamento, "CUP");
        const AliquotasEcf& t = aliquotasEcf();
        EXPECT_EQ(t.TabelaAliquotasEcf[9].taxa, 0);
        // The two Daruma models fill the index table, not the numeric one. The code carries the
        // position as a letter, TA for the first rate and TB for the second, and the rate stays a
        // string.
        if (modelo == "DARUMA345" || modelo == "FS600") {
            EXPECT_EQ(t.IndicesAliquotasEcf[0].codigo, "TA");
            EXPECT_EQ(t.IndicesAliquotasEcf[0].taxa, "1800");
            EXPECT_EQ(t.IndicesAliquotasEcf[1].codigo, "TB");
            EXPECT_EQ(t.IndicesAliquotasEcf[2].codigo, "");  // the service-tax slot is not an ICMS one
        } else {
            EXPECT_DOUBLE_EQ(t.TabelaAliquotasEcf[0].taxa, 18.0);
            EXPECT_DOUBLE_EQ(t.TabelaAliquotasEcf[1].taxa, 12.0);
            // The third rate comes out differently by model: SCHALTER30 leaves the slot at 0, the
            // others load 5.0, and of those only BEMAFI32 and MP2100 also set the iss mark.
            EXPECT_DOUBLE_EQ(t.TabelaAliquotasEcf[2].taxa, modelo == "SCHALTER30" ? 0.0 : 5.0);
            const bool marcaIss = modelo == "BEMAFI32" || modelo == "MP2100";
            EXPECT_EQ(t.TabelaAliquotasEcf[2].iss, marcaIss ? 1 : 0);
        }
        if (modelo == "SCHALTER30")
            EXPECT_EQ(contexto().RegraArredondamento, "ABNT 5891");

        // Programming the forms, then reading them back as the closing screen does.
        CadastraFormasPagamento({"Dinheiro", "Cheque", "TEF"});
        // SCHALTER programs nothing; BEMAFI32 and MP2100 hand the list to the
        // library's reading of the forms, which programs nothing either.
        if (modelo.startsWith("SCHALTER") || modelo == "BEMAFI32" || modelo == "MP2100")
            sim().altera([](EstadoSimulado& e) { e.formas = {"Dinheiro", "Cheque", "TEF"}; });
        else
            EXPECT_EQ(sim().estado().formas, QStringList({"Dinheiro", "Cheque", "TEF"}));
        const auto lidas = impressoraAtual().formasPagamento();
        // An empty optional and an empty list are different answers. SCHALTER returns a list that
        // is present but empty, even though the simulated printer holds three forms at this point.
        ASSERT_TRUE(lidas.has_value());
        if (modelo.startsWith("SCHALTER"))
            EXPECT_TRUE(lidas->isEmpty());
        else
            EXPECT_EQ(*lidas, QStringList({"Dinheiro", "Cheque", "TEF"}));
    }
}

// A fresh printer has no rates. For BEMATECH and SWEDA that is a failure with a message naming the
// model, and the billing mode stays as it was, so a failed load does not open coupon mode.
TEST_F(Ecf, CargaDeAliquotasVaziaParaNoModelo)
{
    usa("BEMATECH");
    contexto().ModoFaturamento = "FAT";
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Tabela de aliquotas de icms da BEMATECH vazia"), Botao::Ok);
    EXPECT_FALSE(CarregaAliquotasEcf({"Dinheiro"}));
    EXPECT_EQ(contexto().ModoFaturamento, "FAT");

    usa("SWEDA");
    roteiro.mensagem(Casa::texto("Tabela de aliquotas de icms da SWEDA vazia"), Botao::Ok);
    EXPECT_FALSE(CarregaAliquotasEcf({}));

    usa("EPSON");  // reads no rates, but coupon mode opens
    EXPECT_TRUE(CarregaAliquotasEcf({}));
    EXPECT_EQ(contexto().ModoFaturamento, "CUP");
}

TEST_F(Ecf, ProximoCupomPorModelo)
{
    for (const QString& modelo : {"SCHALTER2", "BEMATECH", "SWEDA", "DARUMA345", "BEMAFI32", "EPSON"}) {
        SCOPED_TRACE(modelo.toStdString());
        novaImpressora([](EstadoSimulado& e) { e.coo = 41; });
        usa(modelo);
        // The printer keeps the number of the last document, and the next coupon is that plus one:
        // 41 gives 42.
        const NumeroCupom n = impressoraAtual().numeroCupom();
        EXPECT_EQ(n.situacao, NumeroCupom::Situacao::Lido);
        EXPECT_EQ(n.proximo, 42);
    }
    // With this marker in the station folder the SWEDA number is read by the command looked for in
    // the log below. The counter is still 41 from the last round of the loop, hence 42 again.
    marcador("st200.txt");
    usa("SWEDA");
    EXPECT_EQ(impressoraAtual().numeroCupom().proximo, 42);
    EXPECT_TRUE(sim().chamadas().contains(QStringLiteral("SWEDA <ESC>.27H}")));

    sim().altera([](EstadoSimulado& e) { e.ligada = false; });
    DialogosRoteiro roteiro;
    // Two dialogs come up for one failed EPSON reading, in this order. The failure also takes back
    // OperacaoLiberada, which is set to true first so that the change can be seen.
    roteiro.mensagem(Casa::texto("Nao consegui ler numero do cupom"), Botao::Ok)
        .mensagem(Casa::texto("Erro de comunicação"), Botao::Ok);
    usa("EPSON");
    estadoEcf().OperacaoLiberada = true;
    EXPECT_EQ(impressoraAtual().numeroCupom().situacao, NumeroCupom::Situacao::Falhou);
    EXPECT_FALSE(estadoEcf().OperacaoLiberada);
}

TEST_F(Ecf, NumeroDoCupomDaNotaPorModelo)
{
    for (const QString& modelo : {"SCHALTER2", "SCHALTER30", "BEMATECH", "DARUMA345", "FS600", "BEMAFI32", "MP2100", "EPSON"}) {
        SCOPED_TRACE(modelo.toStdString());
        novaImpressora([](EstadoSimulado& e) { e.coo = 41; });
        usa(modelo);
        const NumeroCupom n = impressoraAtual().numeroCupomNota();
        EXPECT_EQ(n.situacao, NumeroCupom::Situacao::Lido);
        EXPECT_EQ(n.proximo, 42);
    }

    // BEMATECH with a coupon left open: paid, waited for and cancelled
    // before the last number is read.
    QList<int> esperas;
    // esperaEcf() hands out a reference to the wait function shared by the printer code. The
    // replacement records the milliseconds instead of sleeping and captures the local list, so the
    // old function has to be put back before this test ends, or later waits would write to a dead
    // variable.
    auto anterior = esperaEcf();
    esperaEcf() = [&](int ms) { esperas << ms; };
    novaImpressora([](EstadoSimulado& e) {
        e.coo = 41;
        e.cupomAberto = true;
    });
    usa("BEMATECH");
    const NumeroCupom n = impressoraAtual().numeroCupomNota();
    esperaEcf() = anterior;
    EXPECT_FALSE(sim().estado().cupomAberto);
    EXPECT_EQ(esperas, QList<int>{5000});
    QStringList enviados;
    for (const QString& c : sim().chamadas())
        if (c.startsWith("FormataTX "))
            enviados << c.mid(10);
    // The log still holds the commands of earlier models, so only the last five are compared;
    // mid(10) has cut off the prefix "FormataTX ". The order matters: the payment with a value of
    // zero comes before the cancel, and the request for the number comes last, so that it sees the
    // counter after the cancel.
    EXPECT_EQ(enviados.mid(enviados.size() - 5), (QStringList{"<ESC>|19|<ESC>", "<ESC>|29|<ESC>", "<ESC>|10|XXXX|0000|d|00000000000000| |<ESC>",
                                     "<ESC>|14|<ESC>", "<ESC>|30|<ESC>"}));
    // Compared with the printer's own counter and not with 42, because cancelling the open coupon
    // can itself take a number.
    EXPECT_EQ(n.proximo, sim().estado().coo + 1);

    // SCHALTER in error: its number, and the operation stops.
    novaImpressora([](EstadoSimulado& e) { e.st1Extra = 16; });
    usa("SCHALTER2");
    estadoEcf().OperacaoLiberada = true;
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("ECF erro número: 0016"), Botao::Ok);
        EXPECT_EQ(impressoraAtual().numeroCupomNota().situacao, NumeroCupom::Situacao::Falhou);
        EXPECT_FALSE(estadoEcf().OperacaoLiberada);
    }
    novaImpressora();
    // SCHALTER2 is still the chosen model, now on a fresh printer without the error. The header
    // returns 0 and is logged together with its argument.
    EXPECT_EQ(impressoraAtual().imprimeCabecalhoCupom(), 0);
    EXPECT_TRUE(sim().chamadas().contains("ecfImpCab(0)"));

    // Daruma that cannot read its counter: no number.
    novaImpressora([](EstadoSimulado& e) { e.ligada = false; });
    usa("DARUMA345");
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Nao consegui ler numero do cupom"), Botao::Ok);
    // A failed reading leaves proximo at 0, which callers must not take for a coupon number.
    EXPECT_EQ(impressoraAtual().numeroCupomNota().proximo, 0);
}

// A missing port or model produces an information message and no printer call. Without a model
// FechaDocumentosAbertos still answers true, so the caller is not held up.
TEST_F(Ecf, OperacoesDoCaixaSemPortaOuModelo)
{
    DialogosRoteiro roteiro;
    usa("BEMAFI32", "");
    roteiro.mensagem(Casa::texto("Porta da ECF nao cadastrada").tipo(TipoMensagem::Informacao), Botao::Ok);
    EmiteLeituraX();
    usa("", "1");
    roteiro.mensagem(Casa::texto("Modelo da ECF nao cadastrado").tipo(TipoMensagem::Informacao), Botao::Ok);
    EXPECT_TRUE(FechaDocumentosAbertos());

    // FS345 with a port: nothing is sent, nothing is said.
    usa("FS345");
    EmiteLeituraX();
    CancelaCupomAberto();
    EXPECT_TRUE(FechaDocumentosAbertos());
    EXPECT_EQ(StatusImpressora(), "0000000000");
    // The log covers the whole test, so this also shows that the two calls with missing settings
    // sent nothing.
    EXPECT_TRUE(sim().chamadas().isEmpty());
}

TEST_F(Ecf, ReducaoZDoCaixa)
{
    DialogosRoteiro roteiro;
    usa("BEMAFI32");
    // The callback decides here as well: false ends the reduction before the printer is reached,
    // so crz stays 0.
    EmiteReducaoZ([](int) { return false; });
    EXPECT_EQ(sim().estado().crz, 0);
    EmiteReducaoZ([](int) { return true; });
    EXPECT_EQ(sim().estado().crz, 1);
    EXPECT_TRUE(sim().chamadas().contains(QStringLiteral("Bematech_FI_ReducaoZ(,)")));

    usa("MP2100");  // the till has no Z reduction for it
    EmiteReducaoZ([](int) { return true; });
    // Still 1 from the BEMAFI32 reduction, as the printer is not renewed between the models.
    EXPECT_EQ(sim().estado().crz, 1);

    // The next fiscal day.
    sim().altera([](EstadoSimulado& e) {
        // The simulator refuses a second Z reduction on the same day. Dating the last one back by
        // a day lets the EPSON reduction below go through as number 2.
        e.reducoes.last().momento =
            QDateTime::currentDateTime().addDays(-1).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    });
    usa("EPSON");
    // The number arrives in a field of 20 characters, four digits and 16 spaces, and the message
    // shows it with the padding. The scripted text has to match that.
    roteiro.mensagem(Casa::texto(QStringLiteral("Redução Z número: 0002") + QString(16, ' ')), Botao::Ok);
    EmiteReducaoZ([](int) { return true; });
    EXPECT_EQ(sim().estado().crz, 2);
    EXPECT_EQ(roteiro.pendentes(), 0);
}

// Calls the library directly, without the till's question or callback, to pin down the simulator's
// own rules. A refused reduction returns 0, takes no document number and leaves the tape alone:
// the reading has number 1, the accepted reduction number 2, and nothing follows.
TEST_F(Ecf, SegundaReducaoZDoDiaRecusadaEFitaImpressa)
{
    usa("BEMAFI32");
    BibliotecaBemafi& b = sim().bemafi();
    EXPECT_EQ(b.Bematech_FI_LeituraX(), 1);
    EXPECT_EQ(b.Bematech_FI_ReducaoZ("", ""), 1);
    EXPECT_EQ(b.Bematech_FI_ReducaoZ("", ""), 0);  // the fiscal day is closed
    EXPECT_EQ(sim().estado().crz, 1);
    EXPECT_EQ(sim().estado().coo, 2);

    QFile fita(sim().arquivoFita());
    ASSERT_TRUE(fita.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(fita.readAll());
    EXPECT_TRUE(texto.contains(QStringLiteral("LEITURA X             COO:000001")));
    EXPECT_TRUE(texto.contains(QStringLiteral("REDUCAO Z             COO:000002")));
    EXPECT_EQ(texto.count(QStringLiteral("REDUCAO Z")), 1);
}

TEST_F(Ecf, FalhasDaLeituraXComOTextoDeCadaModelo)
{
    struct Caso {
        const char* modelo;
        const char* porta;
        const char* texto;  // nullptr: the model says nothing
    };
    const Caso casos[] = {
        {"SCHALTER2", "1", "ECF erro: 1"},
        {"BEMATECH", "1", "Erro de comunicação física."},
        {"SWEDA", "1", nullptr},
        {"DARUMA345", "1", "Erro na emissão da leitura x"},
        {"BEMAFI32", "1", "Erro na emissão da leitura x"},
        {"EPSON", "1", "Erro na emissão da leitura x"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        // An open coupon makes the printer refuse; BEMATECH only reports a
        // communication failure, so it is switched off.
        novaImpressora([&](EstadoSimulado& e) {
            e.cupomAberto = true;
            e.ligada = QString(c.modelo) != "BEMATECH";
        });
        usa(c.modelo, c.porta);
        // A new script for each model keeps a message left over from one model from answering for
        // the next.
        DialogosRoteiro roteiro;
        if (c.texto)
            roteiro.mensagem(Casa::texto(QString::fromUtf8(c.texto)), Botao::Ok);
        // SWEDA fails without a message, so its only sign of failure is that leiturasX stays 0.
        EmiteLeituraX();
        EXPECT_EQ(sim().estado().leiturasX, 0);
        EXPECT_EQ(roteiro.pendentes(), 0);
    }

    // SCHALTER on port 2 whose port selection answers 0: nothing is sent.
    novaImpressora();
    usa("SCHALTER30", "2");
    // Without a count the failure holds for every call, so both the X reading and the Z reduction
    // meet it.
    sim().falha("ChangePort", 0);
    DialogosRoteiro roteiro;
    // The two texts differ by one space before the colon. The first belongs to the X reading and
    // the second to the Z reduction.
    roteiro.mensagem(Casa::texto("COM2 erro: 0"), Botao::Ok).mensagem(Casa::texto("COM2 erro : 0"), Botao::Ok);
    EmiteLeituraX();
    EmiteReducaoZ([](int) { return true; });
    EXPECT_EQ(sim().estado().leiturasX + sim().estado().crz, 0);
}

TEST_F(Ecf, PerguntasDeRepeticao)
{
    const QString pergunta = QString::fromUtf8(kPerguntaImpressoraNaoResponde);
    usa("FS600");
    DialogosRoteiro roteiro;

    // The third argument limits the failure to one call. The first check fails, the answer yes
    // repeats it, and the second check finds the printer on.
    sim().falha("Daruma_FI_VerificaImpressoraLigada", 0, 1);
    roteiro.mensagem(Casa::texto(pergunta).botoes(Botao::Sim | Botao::Nao), Botao::Sim);
    EXPECT_TRUE(ImpressoraLigada(true));

    sim().falha("Daruma_FI_VerificaImpressoraLigada", 0);
    // With false the caller gets the bare result, for places where no question may be asked.
    EXPECT_FALSE(ImpressoraLigada(false));  // no question
    roteiro.mensagem(Casa::texto(pergunta), Botao::Nao);
    EXPECT_FALSE(ImpressoraLigada(true));
    sim().limpaFalhas();

    sim().altera([](EstadoSimulado& e) { e.st1Extra = 128; });
    // Yes checks again and meets the same state, so the question returns; no ends the loop with
    // the error reported as true.
    roteiro.mensagem(Casa::texto(pergunta), Botao::Sim).mensagem(Casa::texto(pergunta), Botao::Nao);
    EXPECT_TRUE(ImpressoraComErro(true));
    // Not every status bit is an error: 64 passes without a question, while 128 does not.
    sim().altera([](EstadoSimulado& e) { e.st1Extra = 64; });
    EXPECT_FALSE(ImpressoraComErro(true));

    // EPSON counts as on only in the states it knows as ready.
    usa("EPSON");
    // The printer answers, but with a state outside the ready ones, so it is treated like one that
    // is off and the question is asked.
    sim().altera([](EstadoSimulado& e) { e.retornoEpson = 0x0101; });
    roteiro.mensagem(Casa::texto(pergunta), Botao::Nao);
    EXPECT_FALSE(ImpressoraLigada(true));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_F(Ecf, CancelamentoRecusadoNaoRepeteParaSempre)
{
    usa("BEMAFI32");
    sim().altera([](EstadoSimulado& e) { e.cupomAberto = true; });
    sim().falha("Bematech_FI_CancelaCupom", 0);
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Erro no fechamento do cupom"), Botao::Ok);
    CancelaCupomAberto();
    // The cancel is tried three times, then one message is shown and the coupon stays open.
    // Without the limit a printer that keeps refusing would hold the till in the loop.
    EXPECT_EQ(chamadas("Bematech_FI_CancelaCupom"), 3);
    EXPECT_TRUE(sim().estado().cupomAberto);

    // Refused twice, then taken.
    sim().falha("Bematech_FI_CancelaCupom", 0, 2);
    CancelaCupomAberto();
    EXPECT_FALSE(sim().estado().cupomAberto);
}

TEST_F(Ecf, StatusEFechamentoDeDocumentosAbertos)
{
    usa("FS600");
    sim().altera([](EstadoSimulado& e) {
        e.st1Extra = 128;
        e.cupomAberto = true;
    });
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("     Fim de Papel     \rCupom Fiscal Aberto\r"), Botao::Ok);
    // One digit for each condition: the first is the end of paper, from the status value 128, and
    // the seventh the open coupon. The dialog lists the same conditions, each ending in a carriage
    // return.
    EXPECT_EQ(StatusImpressora(), "1000001000");

    // The coupon stays open from the step above, so one call now has two documents to close. Only
    // the coupon is named in the dialog, but the report is closed too.
    sim().altera([](EstadoSimulado& e) {
        e.st1Extra = 0;
        e.relatorioAberto = true;
    });
    roteiro.mensagem(Casa::texto("Cupom Fiscal Aberto\r"), Botao::Ok);
    EXPECT_TRUE(FechaDocumentosAbertos());
    EstadoSimulado e = sim().estado();
    EXPECT_FALSE(e.cupomAberto);
    EXPECT_FALSE(e.relatorioAberto);
    EXPECT_EQ(e.cuponsCancelados, 1);

    usa("MP2100");
    sim().altera([](EstadoSimulado& e) { e.vinculadoAberto = true; });
    // The tenth digit stands for the open linked document, which is closed without a dialog.
    EXPECT_EQ(StatusImpressora(), "0000000001");
    EXPECT_TRUE(FechaDocumentosAbertos());
    EXPECT_FALSE(sim().estado().vinculadoAberto);

    // A close the printer refuses makes the check fail.
    sim().altera([](EstadoSimulado& e) { e.relatorioAberto = true; });
    sim().falha("Bematech_FI_FechaRelatorioGerencial", 0);
    EXPECT_FALSE(FechaDocumentosAbertos());
    sim().limpaFalhas();

    usa("EPSON");
    sim().altera([](EstadoSimulado& e) {
        // Reset by hand, because the refused close above left the report open.
        e.relatorioAberto = false;
        e.cupomAberto = true;
    });
    EXPECT_TRUE(FechaDocumentosAbertos());
    EXPECT_FALSE(sim().estado().cupomAberto);
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_F(Ecf, RetornoBematechELeituraDeStatus)
{
    usa("BEMATECH");
    DialogosRoteiro roteiro;
    // No command has been sent yet, so there is no answer file to read: the check fails with a
    // message.
    roteiro.mensagem(Casa::texto("Arquivo De Retorno Nao Foi Encontrado"), Botao::Ok);
    EXPECT_FALSE(VerificaRetornoBematech());

    sim().altera([](EstadoSimulado& e) { e.coo = 7; });
    // Sent straight to the library to produce an answer. The log writes the escape byte as <ESC>,
    // but the command itself needs the real byte.
    bibliotecasEcf().mp20().FormataTX(QStringLiteral("\x1b|30|\x1b"));
    estadoEcf().OperacaoLiberada = false;
    // Reading the answer fills RetornoBematech and sets OperacaoLiberada. The answer starts with
    // the last number in six digits, 000007, not with the next one.
    EXPECT_TRUE(VerificaRetornoBematech());
    EXPECT_TRUE(estadoEcf().OperacaoLiberada);
    EXPECT_EQ(estadoEcf().RetornoBematech.left(6), "000007");

    sim().altera([](EstadoSimulado& e) { e.cupomAberto = true; });
    bibliotecasEcf().mp20().FormataTX(QStringLiteral("\x1b|19|\x1b"));
    LeStatusBematech();
    // LeStatusBematech leaves readable text in RetornoBematech. The phrase has 19 characters and
    // starts after the first 11.
    EXPECT_EQ(estadoEcf().RetornoBematech.mid(11, 19), "Cupom fiscal aberto");
}

TEST_F(Ecf, ModeloEscolhidoPelosMarcadores)
{
    struct Caso {
        QStringList arquivos;
        const char* modelo;
        const char* porta;
        bool viaTs;
    };
    const Caso casos[] = {
        {{}, "SWEDA", "2", true},  // the branch's own word, upper-cased
        {{"fs600.txt", "BemaFi32.TXT"}, "BEMAFI32", "2", true},
        {{"FS600.TXT", "MP2100.TXT", "remoto.txt"}, "REMOTO", "", true},
        {{"FS300.TXT", "servidor.TXT"}, "FS300", "2", false},
        {{"SIMULADA.TXT"}, "EPSON", "2", true},  // the simulated printer names the model it plays
    };
    for (const Caso& c : casos) {
        // Markers of the previous case would take part in the choice, so they go first, whatever
        // the case of their extension.
        for (const QString& f : QDir(estacao()).entryList(QDir::Files))
            if (f.endsWith(".TXT", Qt::CaseInsensitive))
                QFile::remove(estacao() + '/' + f);
        // Only SIMULADA.TXT needs content: its word, without the line break and in capitals,
        // becomes the model. For the others it is enough that the file exists.
        for (const QString& f : c.arquivos)
            marcador(f, f == "SIMULADA.TXT" ? QByteArray("epson\n") : QByteArray());
        EscolheModeloEcf("sweda", "2", true);
        EXPECT_EQ(contexto().ModeloEcf, c.modelo) << c.arquivos.join(',').toStdString();
        EXPECT_EQ(contexto().PortaEcf, c.porta);
        EXPECT_EQ(contexto().ImpressaoViaTs, c.viaTs);
    }
}

TEST_F(Ecf, PortasAbertasEFechadasNaEscolhaDaFilial)
{
    DialogosRoteiro roteiro;
    usa("SWEDA", "1");
    contexto().ImpressaoViaTs = true;
    AbrePortaEcf();
    // Opening the port stores the handle in the context; 3 is what the simulated library hands
    // out.
    EXPECT_EQ(contexto().HandlePortaSweda, 3);

    usa("BEMATECH", "1");
    // IniPortaStr answering 0 means that the port did not open, and the user is told so.
    sim().falha("IniPortaStr", 0);
    roteiro.mensagem(Casa::texto("Erro ao Inicializar Porta Da BEMATECH."), Botao::Ok);
    AbrePortaEcf();

    // The SWEDA port is closed by the word stored in the branch row: a
    // lower-case word leaves it open.
    usa("SWEDA", "1");
    FechaPortaEcf("sweda");
    EXPECT_FALSE(sim().chamadas().contains(QStringLiteral("SWEDA_FechaPortaRemota")));
    FechaPortaEcf("SWEDA");
    EXPECT_TRUE(sim().chamadas().contains(QStringLiteral("SWEDA_FechaPortaRemota")));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

// Needs no fixture, since the text depends on the code alone. The last two cases are codes without
// an entry, which get the general text instead of an empty string.
TEST(RetornoEpson, CodigosDeRetorno)
{
    const std::pair<int, const char*> casos[] = {
        {0x0000, "Resultado sem erro"},
        {0x0A12, "Não foi possível cancelar último Cupom Fiscal"},
        {0x0914, "Leitura da Memória Fiscal – intervalo CRZ inválido"},
        {0x900C, "Tipo de pagamento não definido"},
        {0x1234, "Erro desconhecido"},
        {0x0216, "Erro desconhecido"},
    };
    for (const auto& [codigo, texto] : casos)
        EXPECT_EQ(TextoRetornoEpson(codigo), QString::fromUtf8(texto)) << codigo;
}

TEST(RetornoEpson, EstadoEmCincoLinhas)
{
    // Twenty hexadecimal digits become five lines separated by carriage returns. The last four
    // digits are the return code and give the last line: 0000 here, 0a0e in the second example.
    EXPECT_EQ(DecodificaEstadoEpson("000000000000c0810000"),
              QStringLiteral("Campos sem erro.\rPorta aberta com sucesso.\r"
                             "Impressora Online - Memória Fiscal em operação normal - \r"
                             "Modo Fiscalizado - Modo de operação normal - Período de vendas aberto - Cupom Fiscal aberto - \r"
                             "Resultado sem erro"));
    // Lower-case hexadecimal decodes as upper-case; field errors name the field.
    EXPECT_EQ(DecodificaEstadoEpson("020300010208c4840a0e"),
              QStringLiteral("String com data inválida. - Campo com erro: 03\rPorta já está aberta.\r"
                             "Estação cheque - Sem papel - Memória Fiscal em esgotamento - \r"
                             "Modo Fiscalizado - Modo de operação normal - Período de vendas aberto - Relatório Gerencial - \r"
                             "Valor não pode ser zero"));
}

TEST_F(Ecf, MensagemRetornoEpsonLeOEstadoDaImpressora)
{
    sim().altera([](EstadoSimulado& e) { e.retornoEpson = 0x0A1D; });
    // The return code ends up in the last line of the decoded state, so only the end is compared.
    // When the printer does not answer, there is no state to decode and the communication error is
    // the whole text.
    EXPECT_TRUE(MensagemRetornoEpson().endsWith(QStringLiteral("\rNão há item para cancelar")));
    sim().altera([](EstadoSimulado& e) { e.ligada = false; });
    EXPECT_EQ(MensagemRetornoEpson(), "Erro de comunicação");
}

// The fiscal-memory reading of each library on the tape, byte for byte: the
// period and the Z reductions inside it, the title apart from its number; a
// period turned round or a coupon left open prints nothing. EPSON also writes the reading to the file named.
TEST_F(Ecf, FitaDaLeituraDaMemoriaFiscal)
{
    struct Caso {
        const char* modelo;
        // Wraps libraries with different signatures into one call taking start and end. They also
        // disagree on success, 1 for BEMAFI32 and DARUMA345 and 0 for EPSON, so ok carries the
        // expected value. EPSON takes its dates without slashes.
        std::function<int(const QString&, const QString&)> le;
        QString inicio, fim, invertido;
        int ok;
    };
    auto& s = sim();
    const QString saida = estacao() + QStringLiteral("/LEITURA.TXT");
    const Caso casos[] = {
        {"BEMAFI32", [&](const QString& a, const QString& b) { return s.bemafi().Bematech_FI_LeituraMemoriaFiscalData(a, b); },
         "01/12/2026", "15/12/2026", "15/12/2026", 1},
        {"DARUMA345", [&](const QString& a, const QString& b) { return s.daruma().Daruma_FI_LeituraMemoriaFiscalData(a, b); },
         "01/12/2026", "15/12/2026", "15/12/2026", 1},
        {"EPSON", [&](const QString& a, const QString& b) { return s.epson().EPSON_Obter_Dados_MF_MFD(a, b, 0, 0, 0, 0, saida); },
         "01122026", "15122026", "15122026", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        novaImpressora([](EstadoSimulado& e) {
            e.coo = 7;
            // Three reductions test the edges of the period: 30/11 falls just outside, while 01/12
            // and 15/12 lie on the first and last day and both count.
            e.crz = 3;
            e.reducoes = {{1, QStringLiteral("30/11/2026 22:00:00")}, {2, QStringLiteral("01/12/2026 22:10:05")},
                          {3, QStringLiteral("15/12/2026 21:59:59")}};
        });
        QFile::remove(s.arquivoFita());
        // A fixed clock makes the printed date and time the same on every run, without which the
        // tape could not be compared byte for byte.
        s.relogio = [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 15, 0)); };
        usa(c.modelo);
        // Turned round: refused, nothing printed, no number taken.
        EXPECT_NE(c.le(c.invertido, c.modelo == QByteArray("EPSON") ? QStringLiteral("01122026") : QStringLiteral("01/12/2026")),
                  c.ok);
        // The tape was deleted above, so a missing file proves that the refused call printed
        // nothing.
        EXPECT_FALSE(QFile::exists(s.arquivoFita()));
        EXPECT_EQ(c.le(c.inicio, c.fim), c.ok);
        QFile f(s.arquivoFita());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The reading is a numbered document itself: the counter was 7, so the tape shows 000008.
        // The refused call before it took no number.
        EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), std::string("----------------------------------------\n"
                                                                "LEITURA MEMORIA FISCAL COO:000008\n"
                                                                "16/12/2026 09:15:00\n"
                                                                "PERIODO: 01/12/2026 A 15/12/2026\n"
                                                                "CRZ 0002  01/12/2026 22:10:05\n"
                                                                "CRZ 0003  15/12/2026 21:59:59\n"));
        EXPECT_EQ(s.estado().coo, 8);
        // With a coupon open the reading is refused.
        s.altera([](EstadoSimulado& e) { e.cupomAberto = true; });
        EXPECT_NE(c.le(c.inicio, c.fim), c.ok);
        EXPECT_EQ(s.estado().coo, 8);
    }
    // Written by the EPSON round alone. It holds the period and the reductions without the title
    // and the time of printing, and the refused reading that followed has not changed it.
    QFile arquivo(saida);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), QByteArray("PERIODO: 01/12/2026 A 15/12/2026\nCRZ 0002  01/12/2026 22:10:05\n"
                                            "CRZ 0003  15/12/2026 21:59:59\n"));
}
