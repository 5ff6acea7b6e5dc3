/*
 * Checks how the program starts and how two starts of it meet. The Inicio tests fill a
 * RegistroFormularios with small factories, let criaFormularios() build from it, and look at the
 * order, the main form and what ends executa(). The socket tests make one InstanciaUnica listen
 * and others call it, inside a runtime folder made for the test. The last test starts this same
 * test binary twice as a child process and follows both children through the lines they print.
 */
#include "app/inicio.h"
#include "app/instancia_unica.h"
#include "core/contexto.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace krav;

// Keeps the instance socket of each test in its own runtime folder, away
// from a program the developer may be running.
class PastaRuntime {
public:
    // tmp_ is declared before antes_, so the folder exists first, and antes_ still reads the old
    // value because the body replaces the variable afterwards.
    PastaRuntime() : antes_(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", tmp_.path().toLocal8Bit());
    }
    // An old value that was set but empty comes back as unset, since isEmpty() does not tell the
    // two apart. The variable is restored before tmp_ removes its folder, as members go after this
    // body.
    ~PastaRuntime()
    {
        if (antes_.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", antes_);
    }
    QString caminho() const { return tmp_.path(); }

private:
    QTemporaryDir tmp_;
    QByteArray antes_;
};

TEST(Inicio, CriaOsRegistradosNaOrdemEPulaOsAusentes)
{
    RegistroFormularios registro;
    QStringList criados;
    // The inner lambda notes the name when the registry calls it, not when it is registered, so
    // criados shows the order of creation. It copies nome and janela because the parameters of the
    // outer call are gone by then.
    auto fabrica = [&criados](const QString& nome, bool janela) {
        return [&criados, nome, janela]() -> QObject* {
            criados << nome;
            QObject* o = janela ? new QWidget : new QObject;
            o->setObjectName(nome);
            return o;
        };
    };
    // Registered out of order, as areas may register in any order.
    registro.registra("TFoQREmitePedidoSumDro", fabrica("TFoQREmitePedidoSumDro", true));
    registro.registra("TDMAS", fabrica("TDMAS", false));
    registro.registra("TfoTipoImpr", fabrica("TfoTipoImpr", true));
    registro.registra("TDMFilial", fabrica("TDMFilial", false));
    registro.registra("TfoMenuEmpresa", fabrica("TfoMenuEmpresa", true));
    // Missing from the expected list below: being registered is not enough for criaFormularios()
    // to create a form.
    registro.registra("TfoForaDaLista", fabrica("TfoForaDaLista", true));

    Inicio inicio(registro, "KRAV-teste");
    inicio.criaFormularios();

    EXPECT_EQ(criados, QStringList({"TfoMenuEmpresa", "TDMFilial", "TDMAS", "TfoTipoImpr",
                                    "TFoQREmitePedidoSumDro"}));
    ASSERT_NE(inicio.formularioPrincipal(), nullptr);
    EXPECT_EQ(inicio.formularioPrincipal()->objectName(), "TfoMenuEmpresa");
    // TDMAS is third in the expected order, hence index 2; the registry and criados() must hold
    // the same object, not two copies.
    EXPECT_EQ(registro.instancia("TDMAS"), inicio.criados().at(2));
    for (QObject* o : inicio.criados()) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
            EXPECT_FALSE(w->isVisible()) << qPrintable(o->objectName());
        }
    }
}

TEST(Inicio, SemEscolhaDeEmpresaUmaJanelaSimplesEAPrincipal)
{
    RegistroFormularios registro;
    registro.registra("TDMFilial", [] { return new QObject; });
    Inicio inicio(registro, "KRAV-teste");
    inicio.criaFormularios();

    // With no TfoMenuEmpresa registered, a QMainWindow takes its place. It counts as created and
    // comes first, so one registered module gives a size of 2.
    auto* janela = qobject_cast<QMainWindow*>(inicio.formularioPrincipal());
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->windowTitle(), "KRAV");
    ASSERT_EQ(inicio.criados().size(), 2);
    EXPECT_EQ(inicio.criados().first(), janela);
}

TEST(Inicio, SoOFechamentoDaPrincipalEncerraOLaco)
{
    RegistroFormularios registro;
    QWidget* outra = nullptr;
    registro.registra("TfoQtdCopias", [&outra] { return outra = new QWidget; });
    Inicio inicio(registro, "KRAV-teste");
    inicio.criaFormularios();
    ASSERT_NE(outra, nullptr);

    bool principalAindaAberta = false;
    // The timer fires once executa() runs the event loop, so the closing happens inside the loop
    // under test.
    QTimer::singleShot(0, [&] {
        outra->show();
        outra->close();  // another window: the loop goes on
        // The 50 ms give a quit caused by closing the other window time to take effect; in that
        // case principalAindaAberta would stay false and the test would fail.
        QTimer::singleShot(50, [&] {
            principalAindaAberta = inicio.formularioPrincipal()->isVisible();
            inicio.formularioPrincipal()->close();
        });
    });
    // If closing the main form did not end the loop, the test would hang. After 5 seconds this
    // guard leaves with 99, which fails both the exit code and estourou.
    QTimer guarda;
    guarda.setSingleShot(true);
    bool estourou = false;
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        estourou = true;
        QCoreApplication::exit(99);
    });
    guarda.start(5000);

    EXPECT_EQ(inicio.executa(), 0);
    EXPECT_FALSE(estourou);
    EXPECT_TRUE(principalAindaAberta);
}

TEST(InstanciaUnica, SocketDeixadoPorQuemMorreuESubstituido)
{
    PastaRuntime runtime;
    InstanciaUnica primeira("KRAV");
    {
        // An ordinary file at the socket's path plays the leftover: the name is taken but nobody
        // answers. So the request must fail, and escuta() must still manage to take the name over.
        QFile resto(primeira.nomeSocket());
        ASSERT_TRUE(resto.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(InstanciaUnica("KRAV").pedeAtivacao(200));
    ASSERT_TRUE(primeira.escuta());

    bool ativada = false;
    QObject::connect(&primeira, &InstanciaUnica::ativacaoPedida, [&] { ativada = true; });
    EXPECT_TRUE(InstanciaUnica("KRAV").pedeAtivacao());
    // Both ends live in this process, so the request arrives only while events are processed here.
    // The wait is at most 100 rounds of up to 20 ms, about two seconds.
    for (int i = 0; i < 100 && !ativada; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(ativada);

    // The same user on another display is another session.
    const QString nesta = primeira.nomeSocket();
    const bool tinha = qEnvironmentVariableIsSet("DISPLAY");
    const QByteArray antes = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    // With WAYLAND_DISPLAY out of the way, DISPLAY is the one thing that changes. The new value
    // differs from the old in any case: \":7\" becomes \":8\", anything else becomes \":7\".
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", antes == ":7" ? ":8" : ":7");
    EXPECT_NE(InstanciaUnica("KRAV").nomeSocket(), nesta);
    EXPECT_FALSE(InstanciaUnica("KRAV").pedeAtivacao(200));
    // tinha is kept apart from antes because qgetenv() gives an empty array both for an unset
    // variable and for an empty one.
    if (tinha)
        qputenv("DISPLAY", antes);
    else
        qunsetenv("DISPLAY");
    if (!wayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", wayland);
}

// The program as a child process of this test: the whole start-up, with
// lines on stdout that let the parent follow it.
TEST(InicioProcessoFilho, Executa)
{
    if (qEnvironmentVariableIsEmpty("KRAV_TESTE_PROCESSO_FILHO"))
        GTEST_SKIP() << "run only as the child of InicioDoisProcessos";
    // Output to a pipe is held back in a buffer, so without the flush the parent could wait for
    // PRONTO while the line sits here.
    auto diz = [](const char* linha) {
        std::printf("%s\n", linha);
        std::fflush(stdout);
    };
    RegistroFormularios registro;
    Inicio inicio(registro);
    if (!inicio.prepara()) {
        diz("SEGUNDA");
        return;
    }
    EXPECT_EQ(contexto().AliasBanco, "Tirvel");
    EXPECT_EQ(QCoreApplication::applicationName(), "KRAV");
    QObject::connect(&inicio, &Inicio::ativacaoPedida, [&] {
        diz("ATIVADA");
        inicio.formularioPrincipal()->close();
    });
    // Printed from inside the event loop, so the parent starts the second process when this one
    // can already react to a request.
    QTimer::singleShot(0, [&] { diz("PRONTO"); });
    inicio.executa();
    diz("FIM");
}

TEST(InicioDoisProcessos, SegundaPartidaAtivaAPrimeiraETermina)
{
    PastaRuntime runtime;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Both children get the same folder, which is how the second finds the socket of the first.
    ambiente.insert("XDG_RUNTIME_DIR", runtime.caminho());
    ambiente.insert("KRAV_TESTE_PROCESSO_FILHO", "1");
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    // A sharded run must not shard the children: each runs exactly the one test it is given.
    ambiente.remove("GTEST_TOTAL_SHARDS");
    ambiente.remove("GTEST_SHARD_INDEX");
    const QStringList argumentos = {"--gtest_filter=InicioProcessoFilho.Executa"};

    QProcess primeira;
    primeira.setProcessEnvironment(ambiente);
    primeira.start(QCoreApplication::applicationFilePath(), argumentos);
    QByteArray saidaPrimeira;
    // Output may come in pieces, so it is gathered until the mark is seen. The loop also ends when
    // 10 seconds pass without output or the child dies.
    while (!saidaPrimeira.contains("PRONTO") && primeira.waitForReadyRead(10000))
        saidaPrimeira += primeira.readAllStandardOutput();
    ASSERT_TRUE(saidaPrimeira.contains("PRONTO")) << saidaPrimeira.constData();

    QProcess segunda;
    segunda.setProcessEnvironment(ambiente);
    segunda.start(QCoreApplication::applicationFilePath(), argumentos);
    ASSERT_TRUE(segunda.waitForFinished(10000));
    const QByteArray saidaSegunda = segunda.readAllStandardOutput();
    EXPECT_EQ(segunda.exitCode(), 0);
    EXPECT_TRUE(saidaSegunda.contains("SEGUNDA")) << saidaSegunda.constData();
    // PRONTO is printed by the event loop, so its absence shows that the second start returned
    // before reaching executa().
    EXPECT_FALSE(saidaSegunda.contains("PRONTO"));

    // The first one was asked to come to the front; the child closes its
    // main form on that, which ends its program.
    const bool terminou = primeira.waitForFinished(10000);
    // A child that hangs is killed so that the test ends; terminou keeps the failure, and what was
    // printed is still read for the message.
    if (!terminou)
        primeira.kill();
    saidaPrimeira += primeira.readAllStandardOutput();
    EXPECT_TRUE(terminou);
    EXPECT_TRUE(saidaPrimeira.contains("ATIVADA")) << saidaPrimeira.constData();
    EXPECT_TRUE(saidaPrimeira.contains("FIM"));
    EXPECT_EQ(primeira.exitCode(), 0);
}

} // namespace
