// Where the text stream goes: devices, queues, spool files, and what the
// user is told when it cannot get there.
#include "motor_fixture.h"

#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::MotorFixture;

namespace {

// Each test starts with a page of 2 lines by 4 columns holding "ABCD", the page counter at 1 and
// destination 'I'. Tests that need a spool run change DestinoImpressao to 'V' or 'T' before
// opening. The usual path is to open, print pages or loose lines, and close; the bytes are then
// read back from disk.
class Saida : public MotorFixture {
protected:
    Saida()
    {
        motor.ModoImpressao = 'T';
        motor.DestinoImpressao = 'I';
        motor.CodigoCompactacao = MotorImpressao::Normal;
        motor.QtdLinhasPagina = 2;
        motor.QtdColunasPagina = 4;
        motor.NumeroPagina = 1;
        motor.LimpaPagina();
        motor.ImprimeTextoPosicao(1, 1, "ABCD");
    }
    // One page as it reaches the device, 12 bytes: three control bytes, "ABCD" with its line end,
    // then the blank second line, which goes out as one space and not four. The literal is broken
    // before "ABCD" because those letters are hex digits and would otherwise be read as part of
    // the \x32 escape.
    static inline const QByteArray kPagina = QByteArray("\x12\x1B\x32" "ABCD\r\n \r\n");

    /// Runs `acao` with no file allowed to grow past `bytes`.
    static void comArquivosAte(rlim_t bytes, const std::function<void()>& acao)
    {
        // Passing the limit raises SIGXFSZ, whose default action ends the process. With the signal
        // ignored the write call fails instead, and the motor gets an ordinary write error to
        // report.
        auto* antes = std::signal(SIGXFSZ, SIG_IGN);
        rlimit original{};
        getrlimit(RLIMIT_FSIZE, &original);
        // Only the soft limit changes and the hard one is kept, so an ordinary user may raise it
        // again afterwards. The limit holds for the whole process, so `acao` should do the write
        // under test and leave the checks for later.
        rlimit limite = original;
        limite.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limite);
        acao();
        setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, antes);
    }
};

} // namespace

TEST_F(Saida, PortasDaEstacao)
{
    amb.portas = {{"LPT1", "/dev/usb/lp0"}, {"COM2", "/dev/ttyS1"}, {"LPT3", "/dev/usb/lp2"}};
    using T = DestinoSaida::Tipo;
    struct Caso {
        QString porta;
        T tipo;
        QString caminho;
    };
    // An empty name means LPT1. Case and a final colon don't matter, so "lpt3:" finds LPT3. The
    // "cups:" form and the \\server\queue form both yield just the queue, and a path with slashes
    // is used as it is. LPT2 is not listed, so it is invalid, with an empty path.
    const Caso casos[] = {
        {"", T::Dispositivo, "/dev/usb/lp0"},
        {"lpt3:", T::Dispositivo, "/dev/usb/lp2"},
        {"COM2", T::Dispositivo, "/dev/ttyS1"},
        {"LPT2", T::Invalido, ""},
        {"cups:matricial", T::Fila, "matricial"},
        {"\\\\servidor\\matricial", T::Fila, "matricial"},
        {"/tmp/saida.prn", T::Dispositivo, "/tmp/saida.prn"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta.toStdString());
        const DestinoSaida d = resolvePorta(c.porta, amb);
        EXPECT_EQ(d.tipo, c.tipo);
        EXPECT_EQ(d.caminho, c.caminho);
    }
    // "LPT1" and "PRN" fall back to the first device listed.
    amb.portas = {{"COM2", "/dev/ttyS1"}};
    EXPECT_EQ(resolvePorta("PRN", amb).caminho, "/dev/ttyS1");
    EXPECT_TRUE(resolvePorta("LPT2", amb).erro.contains("LPT2"));
}

TEST_F(Saida, DispositivoRecebePaginasELinhasAvulsas)
{
    const QString dispositivo = caminho("lp0");
    amb.portas = {{"LPT1", dispositivo}};
    motor.PortaImpressora.clear();
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    EXPECT_TRUE(motor.ImprimePagina());
    EXPECT_TRUE(motor.Escreve("\x0C"));
    EXPECT_TRUE(motor.EscreveLinha(QString::fromUtf8("avulsa ção")));
    EXPECT_TRUE(motor.ImprimePagina());
    // Flushed as it goes: the bytes are there before the close.
    EXPECT_EQ(le(dispositivo), kPagina + "\x0C" "avulsa \xE7\xE3o\r\n" + kPagina);
    motor.FechaSaidaImpressao();
    EXPECT_EQ(motor.NumeroPagina, 3);
    EXPECT_TRUE(visualizados.isEmpty());
}

TEST_F(Saida, SaidaQueNaoAbreEAvisadaUmaVez)
{
    roteiro.mensagem(Casa::contem("nao/existe/x.prn").tipo(TipoMensagem::Erro), Botao::Ok)
        .mensagem(Casa::contem("A porta LPT2 não está configurada"), Botao::Ok);
    motor.PortaImpressora = caminho("nao/existe/x.prn");
    EXPECT_FALSE(motor.AbreSaidaImpressao());
    EXPECT_TRUE(motor.falhou());
    EXPECT_FALSE(motor.ImprimePagina());
    EXPECT_FALSE(motor.EscreveLinha("x"));
    motor.FechaSaidaImpressao();

    motor.PortaImpressora = "LPT2";
    EXPECT_FALSE(motor.AbreSaidaImpressao());
    motor.FechaSaidaImpressao();
    EXPECT_EQ(roteiro.perguntas().size(), 2u);
}

TEST_F(Saida, DispositivoQueFalhaNaPrimeiraGravacao)
{
    roteiro.mensagem(Casa::contem("/dev/full"), Botao::Ok);
    // This Linux device opens normally and refuses each write as if the disk were full, so the
    // opening succeeds and the first page is where the error appears.
    motor.PortaImpressora = "/dev/full";
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    EXPECT_FALSE(motor.ImprimePagina());
    EXPECT_FALSE(motor.ImprimePagina());  // the run is over: no second message
    motor.FechaSaidaImpressao();
    EXPECT_EQ(motor.NumeroPagina, 3);
}

TEST_F(Saida, FalhaNoMeioDaPaginaGuardaOQueJaFoiGravado)
{
    roteiro.mensagem(Casa::contem("Erro de gravação"), Botao::Ok);
    const QString porta = caminho("limitada.prn");
    motor.PortaImpressora = porta;
    motor.QtdLinhasPagina = 10;
    motor.QtdColunasPagina = 30;
    for (int l = 1; l <= 10; ++l)
        motor.ImprimeTextoPosicao(l, 30, "X");
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    // The file may not grow past 80 bytes: the third line (bytes 68..99) fails.
    bool ok = true;
    comArquivosAte(80, [&] { ok = motor.ImprimePagina(); });
    EXPECT_FALSE(ok);
    motor.FechaSaidaImpressao();
    const QByteArray gravado = le(porta);
    const QByteArray linha1 = QString("ABCD").leftJustified(29).toLatin1() + "X\r\n";
    const QByteArray linha2 = QByteArray(29, ' ') + "X\r\n";
    // Three control bytes and two lines of 32 make 67, and 13 bytes of the third line fit before
    // the limit: 67 + 13 = 80. What was written before the error stays in the file.
    EXPECT_EQ(gravado.size(), 80);
    EXPECT_TRUE(gravado.startsWith("\x12\x1B\x32" + linha1 + linha2));
}

namespace {

// A stand-in for the CUPS client: records its arguments and the job.
QString lpFalso(const QString& pasta, int codigo)
{
    const QString script = pasta + "/lp";
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    // The script leaves its arguments in `args` and its standard input in `job`. With a code other
    // than 0 it also complains on standard error and exits with that code, as a refused job would.
    f.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1/args'\ncat > '%1/job'\n"
                           "[ %2 -eq 0 ] || echo 'lp: fila inexistente' >&2\nexit %2\n")
                .arg(pasta).arg(codigo).toUtf8());
    // Closing writes out Qt's buffer and has to come before the script is run: Linux won't execute
    // a file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

} // namespace

TEST_F(Saida, FilaCupsRecebeOTrabalhoBrutoAoFechar)
{
    motor.programaLp = lpFalso(dir.path(), 0);
    motor.PortaImpressora = "cups:matricial";
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    motor.ImprimePagina();
    motor.EscreveLinha("fim");
    EXPECT_FALSE(QFile::exists(caminho("job")));
    motor.FechaSaidaImpressao();
    EXPECT_EQ(le(caminho("args")), "-d matricial -o raw\n");
    EXPECT_EQ(le(caminho("job")), kPagina + "fim\r\n");
    EXPECT_FALSE(motor.falhou());
}

TEST_F(Saida, FilaQueRecusaEAvisada)
{
    roteiro.mensagem(Casa::contem("fila inexistente"), Botao::Ok);
    motor.programaLp = lpFalso(dir.path(), 1);
    motor.PortaImpressora = "cups:naoha";
    // Opening succeeds even for a queue that will refuse the job, since the program gets it only
    // at the close. Its error output then becomes the message, and the run counts as failed.
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    motor.ImprimePagina();
    motor.FechaSaidaImpressao();
    EXPECT_TRUE(motor.falhou());
}

TEST(NomeSpool, DiaEFracaoDoDia)
{
    struct Caso {
        QDateTime momento;
        const char* nome;
    };
    // The name is "TMP", the day number counted from 30 December 1899, and the fraction of the day
    // without its decimal point. 1 November 2023 is day 45231 and 15:27 is 55620 / 86400 =
    // 0.64375, giving 45231 and 064375. Midnight leaves a lone 0, and a long fraction ends after
    // 15 digits.
    const Caso casos[] = {
        {{QDate(2023, 11, 1), QTime(15, 27, 0)}, "TMP45231064375.IMP"},
        {{QDate(2023, 11, 6), QTime(15, 27, 2)}, "TMP452360643773148148148.IMP"},
        {{QDate(2023, 11, 1), QTime(0, 0, 0)}, "TMP452310.IMP"},
        {{QDate(2023, 11, 1), QTime(12, 0, 0)}, "TMP4523105.IMP"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MotorImpressao::nomeArquivoSpool(c.momento), c.nome);
}

TEST_F(Saida, SpoolLocalLimpaOutrosDiasEAbreOVisualizador)
{
    const QString pasta = caminho("estacao/ImpTmp");
    const QString fora = caminho("alheio.IMP");
    grava(fora, "x");
    // Spool names from days 45230 and 45229 must go, whatever their case. A name of day 45231
    // stays, since it can belong to another run of the same day, and so does a file without a
    // spool name.
    grava(pasta + "/TMP45230099.IMP", "ontem");
    grava(pasta + "/tmp45229.imp", "anteontem");
    grava(pasta + "/TMP45231000001.IMP", "hoje");
    grava(pasta + "/outro.txt", "fica");
    ASSERT_TRUE(QFile::link(fora, pasta + "/TMP40000.IMP"));
    motor.DestinoImpressao = 'V';
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    const QString spool = pasta + "/TMP45231064375.IMP";
    EXPECT_EQ(motor.PortaImpressora, spool);
    motor.ImprimePagina();
    motor.FechaSaidaImpressao();
    EXPECT_EQ(le(spool), kPagina);
    EXPECT_EQ(visualizados, QStringList{spool});
    QStringList restantes = QDir(pasta).entryList(QDir::Files | QDir::System);
    restantes.sort();
    EXPECT_EQ(restantes, QStringList({"TMP40000.IMP", "TMP45231000001.IMP", "TMP45231064375.IMP", "outro.txt"}));
    EXPECT_TRUE(QFile::exists(fora));

    // Nothing output: no viewer.
    visualizados.clear();
    // This run has neither pages nor lines, and the counter is at 0. The run at the end of
    // RunCanceladoNaoDeixaNada is also empty but doesn't set the counter to 0, and there the
    // viewer does open.
    motor.NumeroPagina = 0;
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    motor.FechaSaidaImpressao();
    EXPECT_TRUE(visualizados.isEmpty());
}

TEST_F(Saida, SpoolRemotoNaPastaDoCliente)
{
    amb.ImpressaoViaTs = true;
    // The client's file names a folder in its own terms: drive D: becomes the folder D inside the
    // share, and the line end is dropped. The file has to be there before the opening that uses
    // it.
    grava(amb.pastaClienteRemoto + "/C/ImpTmp.txt", "D:\\Spool\r\n");
    const QString pasta = amb.pastaClienteRemoto + "/D/Spool";
    grava(pasta + "/TMP45231000001.IMP", "hoje");
    grava(pasta + "/TMP45230000001.IMP", "ontem");
    const QString quebra = "\r\n \r\n";
    roteiro.mensagem(Casa::texto("O relatorio já pode ser impresso..." + quebra + "o arquivo foi gerado na pasta"
                                 + quebra + "D:\\Spool\\" + quebra
                                 + "Minimize o Remote Desktop, e dê um duplo clique no" + quebra
                                 + "ícone ImpTmp do seu desktop.")
                         .tipo(TipoMensagem::Informacao)
                         .botoes(Botao::Ok),
                     Botao::Ok);
    motor.DestinoImpressao = 'T';
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    EXPECT_EQ(motor.PastaClienteTs, "D\\Spool");
    motor.ImprimePagina();
    motor.FechaSaidaImpressao();
    EXPECT_EQ(le(pasta + "/TMP45231064375.IMP"), kPagina);
    EXPECT_TRUE(QFile::exists(pasta + "/TMP45231000001.IMP"));
    EXPECT_FALSE(QFile::exists(pasta + "/TMP45230000001.IMP"));
    EXPECT_TRUE(visualizados.isEmpty());

    // A later local run names the folder its file went to, not the client's.
    amb.ImpressaoViaTs = false;
    const QString local = caminho("estacao/ImpTmp");
    roteiro.mensagem(Casa::texto("O relatorio já pode ser impresso..." + quebra + "o arquivo foi gerado na pasta"
                                 + quebra + local + quebra + "Minimize o Remote Desktop, e dê um duplo clique no"
                                 + quebra + "ícone ImpTmp do seu desktop."),
                     Botao::Ok);
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    motor.ImprimePagina();
    motor.FechaSaidaImpressao();
    EXPECT_EQ(le(local + "/TMP45231064375.IMP"), kPagina);
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_F(Saida, PastaRemotaNaoSaiDoCompartilhamento)
{
    amb.ImpressaoViaTs = true;
    // The client's file names a folder that climbs out of its share.
    grava(amb.pastaClienteRemoto + "/C/ImpTmp.txt", "C:\\..\\..\\estacao\n");
    // Only there to create the folder where the path lands once its ".." steps are dropped:
    // C/estacao inside the share.
    grava(amb.pastaClienteRemoto + "/C/estacao/.keep", "");
    const QString alheio = caminho("estacao/TMP40000.IMP");
    grava(alheio, "de outro dia, fora do compartilhamento");
    motor.DestinoImpressao = 'V';
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    motor.FechaSaidaImpressao();
    EXPECT_EQ(QFileInfo(motor.PortaImpressora).absolutePath(), amb.pastaClienteRemoto + "/C/estacao");
    EXPECT_TRUE(QFile::exists(alheio));
}

TEST_F(Saida, PastaRemotaDoParametroECriadaQuandoFalta)
{
    amb.ImpressaoViaTs = true;
    amb.ParametroDirImpTmp = "Rel\\Spool";
    // No client file is written here, and the parameter names the folder. Its backslash becomes a
    // folder level, Rel/Spool under the share, and the opening creates what is missing.
    motor.DestinoImpressao = 'V';
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    motor.ImprimePagina();
    motor.FechaSaidaImpressao();
    EXPECT_EQ(motor.PastaImpressaoTs, "Rel\\Spool");
    EXPECT_EQ(le(amb.pastaClienteRemoto + "/Rel/Spool/TMP45231064375.IMP"), kPagina);
    ASSERT_EQ(visualizados.size(), 1);

    // The program-folder setting wins over the parameter.
    grava(amb.pastaEstacao + "/ConfigTirvel.ini", "[DirImpTmpTS]\r\nDir=Outra\r\n");
    motor.LeDiretoriosImpressao();
    EXPECT_EQ(motor.PastaImpressaoTs, "Outra");
}

TEST_F(Saida, SemCompartilhamentoDoClienteAvisa)
{
    amb.ImpressaoViaTs = true;
    amb.pastaClienteRemoto.clear();
    roteiro.mensagem(Casa::contem("KRAV_CLIENTE_REMOTO"), Botao::Ok);
    motor.DestinoImpressao = 'T';
    EXPECT_FALSE(motor.AbreSaidaImpressao());
    motor.FechaSaidaImpressao();
}

/// A run abandoned after pages went out (a preview closed without
/// printing) leaves nothing behind: the spool file of a local or remote run
/// is deleted, no viewer opens, the remote client is told nothing and a
/// queue receives no job. The spool files of other runs stay.
TEST_F(Saida, LinhasAvulsasSaemNumaGravacaoEFalhaNoFechamentoNaoEntregaNada)
{
    // Lines between pages go out with the close: the spool file is empty
    // until then, and whole after it.
    motor.DestinoImpressao = 'V';
    const QString spool = caminho("estacao/ImpTmp/TMP45231064375.IMP");
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(motor.EscreveLinha(QStringLiteral("linha %1").arg(i)));
    EXPECT_EQ(le(spool), QByteArray());
    motor.FechaSaidaImpressao();
    EXPECT_EQ(le(spool), "linha 0\r\nlinha 1\r\nlinha 2\r\n");
    EXPECT_EQ(visualizados, QStringList{spool});

    // The close's write fails: told once, the run failed, the half-written
    // file is gone and no viewer opens.
    visualizados.clear();
    roteiro.mensagem(Casa::contem("Erro de gravação").tipo(TipoMensagem::Erro), Botao::Ok);
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    // 20 lines of 10 letters and CR LF make 240 bytes, well over the limit of 80. They are held
    // back, so each call succeeds and the error comes only from the close.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(motor.EscreveLinha(QString(10, QLatin1Char('x'))));
    comArquivosAte(80, [&] { motor.FechaSaidaImpressao(); });
    EXPECT_TRUE(motor.falhou());
    EXPECT_FALSE(QFile::exists(spool));
    EXPECT_TRUE(visualizados.isEmpty());
    EXPECT_EQ(roteiro.perguntas().size(), 1u);
}

TEST_F(Saida, RunCanceladoNaoDeixaNada)
{
    struct Caso {
        char destino;
        bool remoto;
        const char* porta;
    };
    // The first three would leave a spool file, the last a queue job. No message is scripted for
    // 'T', as a cancelled run tells the user nothing.
    for (const Caso c : {Caso{'V', false, ""}, Caso{'V', true, ""}, Caso{'T', false, ""}, Caso{'I', false, "cups:m"}}) {
        SCOPED_TRACE(std::string(1, c.destino) + (c.remoto ? " remoto " : " ") + c.porta);
        amb.ImpressaoViaTs = c.remoto;
        const QString pasta = c.remoto ? amb.pastaClienteRemoto + "/C" : caminho("estacao/ImpTmp");
        grava(pasta + "/TMP45231000001.IMP", "hoje");
        QFile::remove(caminho("job"));
        motor.programaLp = lpFalso(dir.path(), 0);
        motor.DestinoImpressao = c.destino;
        motor.PortaImpressora = c.porta;
        motor.NumeroPagina = 1;
        ASSERT_TRUE(motor.AbreSaidaImpressao());
        motor.ImprimePagina();
        motor.ImprimePagina();
        motor.CancelaSaidaImpressao();
        EXPECT_FALSE(motor.saidaAberta());
        EXPECT_FALSE(QFile::exists(pasta + "/TMP45231064375.IMP"));
        EXPECT_TRUE(QFile::exists(pasta + "/TMP45231000001.IMP"));
        EXPECT_FALSE(QFile::exists(caminho("job")));
        EXPECT_TRUE(visualizados.isEmpty());
        // The next run is an ordinary one.
        if (c.destino == 'V') {
            ASSERT_TRUE(motor.AbreSaidaImpressao());
            motor.FechaSaidaImpressao();
            EXPECT_EQ(visualizados.size(), 1);
            visualizados.clear();
        }
    }
}
