// The gateway to the NF-e manager: the argument list of every operation,
// the state a header's key and protocol stand for, and how a run that does
// not go well is told (no program, a failed start, an exit code, a hang cut
// by the time limit, the user's abort), the outcome still read from the
// tables.

#include "nfe_fixture.h"

#include "nfe/gerenciador_nfe.h"
#include "support/qt_gtest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

TEST(ArgumentosNfe, UmaListaPorOperacao)
{
    const DocumentoNfe d{1, 4711, 1, 123, 5102, QDate(2024, 3, 15), QStringLiteral("35240312345678000195550010000047111000047110")};
    struct Caso {
        OperacaoNfe op;
        const char* esperado;
    } casos[] = {
        {OperacaoNfe::Exec, "Nfe_Exec|Tirvel|1|15/03/2024|5102|1|4711|=123"},
        {OperacaoNfe::Cons, "Nfe_Cons|Tirvel|1|15/03/2024|5102|1|4711"},
        {OperacaoNfe::Canc, "Nfe_Canc|Tirvel|1|15/03/2024|5102|1|4711"},
        {OperacaoNfe::ImpDanfe, "Nfe_ImpDanfe|Tirvel|1|15/03/2024|5102|1|4711"},
        {OperacaoNfe::EnvEmailDanfe, "Nfe_EnvEmailDanfe|Tirvel|1|15/03/2024|5102|1|4711"},
        {OperacaoNfe::ConsAutUsoNfe, "Nfe_ConsAutUsoNfe|Tirvel|1|15/03/2024|5102|1|4711"},
        // the third value is empty, so the line has two blanks there
        {OperacaoNfe::ImpArqXml3102, "Nfe_ImpArqXml3102|Tirvel|1|15/03/2024||1|4711|123"},
        {OperacaoNfe::CCe, "Nfe_CCe|Tirvel|1|35240312345678000195550010000047111000047110"},
        {OperacaoNfe::Run, "Nfe_Run|Tirvel"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(argumentosNfe(c.op, d).join('|'), QString::fromLatin1(c.esperado)) << c.esperado;

    // Voiding: each value one argument, the justification's blanks as "_";
    // what a shell would read as commands stays text of that one argument.
    InutilizacaoNfe i{4712, QDate(2024, 3, 15), "1", "55", 900001, "Sistema ERP pulou numeracao"};
    EXPECT_EQ(argumentosInutilizacao(i).join('|'),
              "Nfe_InutilizarCompleto|Tirvel|4712|15/03/2024|1|55|900001|Sistema_ERP_pulou_numeracao");
    i.justificativa = "nota \"x\"; rm -rf ~ $(id) `id`";
    const QStringList a = argumentosInutilizacao(i);
    ASSERT_EQ(a.size(), 8);
    EXPECT_EQ(a[7], "nota_\"x\";_rm_-rf_~_$(id)_`id`");
}

TEST(EstadoNfe, PelaChaveEProtocolo)
{
    struct Caso {
        const char *chave, *protocolo;
        EstadoNfe estado;
    } casos[] = {
        {"", "", EstadoNfe::NaoEnviada},
        {"", "143240000000001", EstadoNfe::NaoEnviada},
        {"3524", "", EstadoNfe::SemAutorizacao},
        {"3524", "  ", EstadoNfe::SemAutorizacao},
        {"3524", "143240000000001", EstadoNfe::Autorizada},
        {"3524", "Cancelada", EstadoNfe::Cancelada},
        {"3524", "Inutil.", EstadoNfe::Inutilizada},
        {"3524", "Denegada", EstadoNfe::Denegada},
        {"3524", "cancelada", EstadoNfe::Autorizada},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(estadoNfe(c.chave, c.protocolo), c.estado) << c.chave << "/" << c.protocolo;
}

class Gerenciador : public teste::EmpresaNfe {};

// What the user is told when the run does not end well; the command line
// still reached the manager where it started.
TEST_P(Gerenciador, FinsDaExecucao)
{
    const QStringList args = argumentosNfe(OperacaoNfe::Cons, {1, 119, 1, 5, 5102, teste::kHoje, {}});
    {
        cenario("[Saida]\nCodigo=5");
        DialogosRoteiro r;
        r.mensagem(Casa::contem("terminou a operação Nfe_Cons com o código 5").tipo(TipoMensagem::Aviso), Botao::Ok);
        const ExecucaoNfe e = executaGerenciadorNfe(args);
        EXPECT_EQ(e.fim, ExecucaoNfe::Fim::Terminou);
        EXPECT_EQ(e.codigoSaida, 5);
        EXPECT_EQ(chamadas().size(), 1);
    }
    {
        // A hang is cut at the limit and the manager ended.
        cenario("[Saida]\nEspera=60");
        qputenv("KRAV_NFE_LIMITE", "1");
        DialogosRoteiro r;
        r.mensagem(Casa::contem("não terminou a operação Nfe_Cons em 1 segundos e foi encerrado"), Botao::Ok);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(executaGerenciadorNfe(args).fim, ExecucaoNfe::Fim::TempoEsgotado);
        EXPECT_LT(t.elapsed(), 15000);
        qunsetenv("KRAV_NFE_LIMITE");
    }
    {
        // The wait's window aborts the run.
        cenario("[Saida]\nEspera=60");
        QTimer::singleShot(1500, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->objectName() == "EsperaGerenciadorNfe" && p->isVisible())
                    emit p->canceled();
        });
        DialogosRoteiro r;
        r.mensagem(Casa::contem("A operação Nfe_Cons foi interrompida"), Botao::Ok);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(executaGerenciadorNfe(args).fim, ExecucaoNfe::Fim::Abortada);
        EXPECT_LT(t.elapsed(), 15000);
    }
    {
        // A program the ini names but that is not there.
        configuraGerenciador(amb().pasta() + "/", "nao existe");
        DialogosRoteiro r;
        r.mensagem(Casa::contem("Não foi possível iniciar o gerenciador de NF-e").tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_EQ(executaGerenciadorNfe(args).fim, ExecucaoNfe::Fim::NaoIniciou);
    }
    {
        semGerenciador();
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Não foi encontrado aplicativo da nfe!").tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_EQ(executaGerenciadorNfe(args).fim, ExecucaoNfe::Fim::NaoIniciou);
    }
}

// The run reads no document: one engine is enough.
INSTANTIATE_TEST_SUITE_P(Motor, Gerenciador, ::testing::Values(Motor::SQLite), teste::nomeMotor);

} // namespace
