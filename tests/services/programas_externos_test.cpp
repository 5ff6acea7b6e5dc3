/*
 * Starts a simulated invoice manager as a separate process and checks how its results reach the
 * invoice header. A scenario file tells the simulated program what to record, a command run
 * through ExecutaEAguarda makes it do so, and SincronizaChaveNfe then copies key and protocol into
 * Notas. The program also logs its arguments, which lets the tests see exactly how a command text
 * was split. A scenario must therefore be written before the command that uses it.
 */
#include "core/contexto.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "services/programas_externos.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// The entry date is part of the key by which cabecalho finds the invoice; the commands below spell
// the same day as 05/03/2024.
const QDate Entrada(2024, 3, 5);
const QString Chave44 = QStringLiteral("43240312345678000195550010000001231000001234");

// Invoice 123 of client 45, branch 1, type 1, with a stand-in manager in a
// folder whose name holds a blank (a path a shell would cut) and a scenario
// of its own.
class ChaveNfe : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        reiniciaContexto();
        registraTabelasMovPed();
        banco();
        // Key and protocol start with recognisable old values, so a header left untouched can be
        // told from one rewritten or cleared.
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 123}, {"Tipo_Nota", 1}, {"Cod_Clifor", 45},
                                    {"DT_ENTRADA", Entrada}, {"ChaveAcesso", "antiga"}, {"Protocolo", "antigo"}});
        const QString pasta = amb().pasta() + "/Gerenciador NFe";
        QDir().mkpath(pasta);
        gerenciador_ = pasta + "/Nfe Gerenciador";
        ASSERT_TRUE(QFile::link(QStringLiteral(KRAV_NFE_SIMULADO), gerenciador_));
        registro_ = amb().pasta() + "/chamadas.txt";
        cenario_ = amb().pasta() + "/cenario.ini";
        // The scenario path travels in the environment, which leaves the command line holding
        // nothing but the arguments under test.
        qputenv("KRAV_NFE_CENARIO", cenario_.toLocal8Bit());
    }
    void TearDown() override
    {
        // The variable belongs to the whole test process and would otherwise stay set for later
        // tests.
        qunsetenv("KRAV_NFE_CENARIO");
        TesteMotores::TearDown();
    }

    // Replaces the whole file, so nothing of the previous scenario remains. The log path is
    // written each time because the simulated program learns it from here.
    void cenario(const QString& envio)
    {
        QFile f(cenario_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("[Envio]\n" + envio + "\n[Registro]\nArquivo=" + registro_ + "\n").toUtf8());
    }
    bool gerenciador(const QString& comando) { return ExecutaEAguarda(gerenciador_, ArgumentosDoTexto(comando)); }
    // Returns one entry per logged call, with its arguments joined by "|". While the log does not
    // exist yet the read yields nothing and the list is empty, which the polling loop below
    // depends on.
    QStringList chamadas() const
    {
        QFile f(registro_);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Opens a new Table on each call, so the values come from the stored row and not from a buffer
    // filled before the synchronisation.
    std::pair<QString, QString> cabecalho()
    {
        Table t("Notas");
        t.Open();
        EXPECT_TRUE(t.FindKey({1, 123, 1, 45, Entrada}));
        return {t["ChaveAcesso"].AsString(), t["Protocolo"].AsString()};
    }

    QString gerenciador_, registro_, cenario_;
};

TEST_P(ChaveNfe, SincronizaOQueOGerenciadorGravou)
{
    struct Caso {
        const char* nome;
        QString envio;
        bool cancela;
        QString chave, protocolo;
    } casos[] = {
        {"autorizada", "Chave=NFe" + Chave44 + "\nProtocolo=143240000123456", false, Chave44, "143240000123456"},
        {"cancelada", "Chave=NFe" + Chave44 + "\nProtocolo=143240000123456", true, Chave44, "Cancelada"},
        {"inutilizada", "Chave=" + Chave44 + "\nStatus=Inutil.", false, Chave44, "Inutil."},
        // The header keeps 20 characters; PostgreSQL would refuse the rest.
        {"protocolo longo", "Chave=" + Chave44 + "\nProtocolo=" + QString(255, '7'), false, Chave44, QString(20, '7')},
    };
    // All cases reuse one invoice, so each also proves that the values left by the previous one
    // are replaced. The key arrives with or without the "NFe" prefix, and the header must hold the
    // bare 44 digits either way.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        cenario(c.envio);
        ASSERT_TRUE(gerenciador(" Nfe_Exec Tirvel 1 05/03/2024 5102 1 123 =45"));
        // Cancelling keeps the access key and puts "Cancelada" where the protocol number was.
        if (c.cancela) {
            ASSERT_TRUE(gerenciador(" Nfe_Canc Tirvel 1 05/03/2024 5102 1 123"));
        }
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Os dados abaixo forma marcados na nota selecionada : \r"
                                     "Chave de acesso : " + c.chave + "\rProtocolo : " + c.protocolo),
                         Botao::Ok);
        EXPECT_TRUE(SincronizaChaveNfe(1, 123, 45, false, Entrada));
        EXPECT_EQ(cabecalho(), std::make_pair(c.chave, c.protocolo));
    }
    EXPECT_TRUE(SincronizaChaveNfe(1, 123, 45, true, Entrada)) << "silenciosa: nenhuma mensagem";

    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Chave de acesso e protocolo foram removidos!!!"), Botao::Ok);
    EXPECT_TRUE(RemoveChaveNfe(1, 123, 45, Entrada));
    EXPECT_EQ(cabecalho(), std::make_pair(QString(), QString()));
}

TEST_P(ChaveNfe, DuasReferenciasOuNenhuma)
{
    {
        // No send row: quiet when silent, an error otherwise.
        EXPECT_FALSE(SincronizaChaveNfe(1, 123, 45, true, Entrada));
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Não existe referencia de Nf-e para a nota selecionada!").tipo(TipoMensagem::Erro),
                         Botao::Ok);
        EXPECT_FALSE(SincronizaChaveNfe(1, 123, 45, false, Entrada));
    }
    // Rows of two document types for one invoice: always reported, nothing changed.
    cenario("Tipos=1,2\nNotas=0");
    ASSERT_TRUE(gerenciador(" Nfe_Exec Tirvel 1 05/03/2024 5102 1 123 =45"));
    // Silent mode mutes the missing reference above but not this error, so the same box is
    // expected in both rounds.
    for (bool silencioso : {true, false}) {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Foram encontradas mais referencias a mesma nota. Verifique com a Tirvel!!!")
                             .tipo(TipoMensagem::Erro),
                         Botao::Ok);
        EXPECT_FALSE(SincronizaChaveNfe(1, 123, 45, silencioso, Entrada));
    }
    EXPECT_EQ(cabecalho(), std::make_pair(QString("antiga"), QString("antigo")));
}

TEST_P(ChaveNfe, ArgumentosChegamSemShellNaPastaDoPrograma)
{
    cenario("");
    // An empty value keeps its place; a path with blanks is one program.
    ASSERT_TRUE(gerenciador(" Nfe_ImpArqXml3102 Tirvel 1 05/03/2024  1 123 45"));
    // A shell would cut this text at the semicolon and expand ${IFS} and $(id). The log must show
    // it unchanged as one argument.
    ASSERT_TRUE(gerenciador(" Nfe_CCe Tirvel 1 " + Chave44 + ";touch${IFS}x;$(id)"));
    // The two blanks after the date stand for an empty argument, logged as "||"; without it the
    // later arguments would move one place.
    EXPECT_EQ(chamadas(), QStringList({"Nfe_ImpArqXml3102|Tirvel|1|05/03/2024||1|123|45",
                                       "Nfe_CCe|Tirvel|1|" + Chave44 + ";touch${IFS}x;$(id)"}));

    // Not waited for: the manager's main window.
    QFile ini(amb().pastaInstalacao() + "/cfgnfe.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[AcessoNfe]\nCaminho=" + QFileInfo(gerenciador_).path() + "/\nNomeApp=Nfe Gerenciador\n").toUtf8());
    ini.close();
    ChamaProgramaNfe();
    QElapsedTimer t;
    t.start();
    // ChamaProgramaNfe returns before the program has logged anything, so the test polls every 20
    // ms for the third line, for at most ten seconds. If it never comes, value(2) is an empty
    // string and the comparison below fails.
    while (chamadas().size() < 3 && t.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(chamadas().value(2), "Nfe_Run|Tirvel");
}

TEST(ProgramaExterno, ProgramaInexistenteFalhaNaHora)
{
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    // A program that cannot start must be reported as a failure at once, not after waiting for an
    // end that never comes.
    EXPECT_FALSE(ExecutaEAguarda(dir.filePath("nao existe"), {"Nfe_Run", "Tirvel"}));
    EXPECT_LT(t.elapsed(), 5000);
    // Empty text gives no arguments at all, not a single empty one, and the leading blank of a
    // command adds none either.
    EXPECT_EQ(ArgumentosDoTexto(""), QStringList());
    EXPECT_EQ(ArgumentosDoTexto(" Nfe_Run Tirvel"), QStringList({"Nfe_Run", "Tirvel"}));
}

KRAV_NOS_DOIS_MOTORES(ChaveNfe);

} // namespace
