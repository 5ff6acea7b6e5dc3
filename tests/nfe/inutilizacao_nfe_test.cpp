// Number voiding on both engines: the opening (audit row, the hints of the
// branch's NF-e settings, the firm's own registry row made once, also by two
// stations at once), the checks of "Confirmar" in their order, the one
// command line and the outcome read back from the send table.

#include "nfe_fixture.h"

#include "nfe/TfoInutilizarNumeroNf.h"
#include "nfe/acoes_nfe.h"
#include "nfe/inutilizacao_nfe.h"
#include "support/estacao_auxiliar.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"

#include <QLineEdit>
#include <QSpinBox>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

// Exercises the voiding of invoice numbers, mostly through InutilizacaoNfeLogica and once through
// the dialog, with a real database and the simulated manager behind it. SetUp leaves the client
// counter at 899, so the firm's own client row has to take code 900, the number the tests then
// expect. Constructing the logic makes or finds that row; Confirmar checks the typed fields, runs
// the manager and reads its outcome from the database. The call log ties the steps together:
// writing a scenario deletes it, so a later count covers only the runs made since.
class InutilizacaoNfe : public teste::EmpresaNfe {
protected:
    void SetUp() override
    {
        // The base has to run first: it ensures the Limitcod table that receives the counter row
        // below, and it writes the empty scenario.
        EmpresaNfe::SetUp();
        sql("UPDATE Filial SET CGC = '12.345.678/0001-95', Fantasia1 = 'MATRIZ LTDA', FIL_CIDADE = 'CAXIAS', "
            "Email = 'nfe@matriz.com.br' WHERE Filial = 1");
        gravaLinha("Limitcod", {{"Filial", 1}, {"UltCod_Cli", 899}});
    }
    // Matches on the CGC's digits alone: Filial holds "12.345.678/0001-95", while the firm's row
    // in Clifor is expected as "12345678000195". A result of 2 would mean a duplicated registry
    // row.
    int firmas() { return conta("SELECT COUNT(*) FROM Clifor WHERE Filial = 1 AND CGC = '12345678000195' AND SISTEMA = '0'"); }
};

TEST_P(InutilizacaoNfe, AberturaFazOCadastroDaEmpresaUmaVez)
{
    {
        // This test has written no NfeCfg row yet, so the hints show the defaults, model 55 and
        // series 1. Construction alone must also create the firm's row, since nothing else is
        // called before the counts below.
        InutilizacaoNfeLogica l;
        EXPECT_EQ(l.dicaModelo, "Digite o modelo da nota fiscal (atualmente 55)");
        EXPECT_EQ(l.dicaSerie, "Digite a serie da nota fiscal (atualmente 1)");
        EXPECT_EQ(l.EDCLIFOR, "900");
        EXPECT_EQ(l.ejustificativa, "Sistema ERP pulou numeracao");
    }
    EXPECT_EQ(firmas(), 1);
    // The counter must move together with the new row, from 899 to 900; left behind, it would hand
    // out 900 again.
    EXPECT_EQ(conta("SELECT UltCod_Cli FROM Limitcod WHERE Filial = 1"), 900);
    EXPECT_EQ(banco().escalar("SELECT CIDADE FROM Clifor WHERE Cod_Clifor = 900").toString(), "CAXIAS");
    EXPECT_EQ(banco().escalar("SELECT Cod_Pais FROM Clifor WHERE Cod_Clifor = 900").toString(), "1058");
    EXPECT_EQ(banco().escalar("SELECT E_Mail FROM Clifor WHERE Cod_Clifor = 900").toString(), "nfe@matriz.com.br");
    EXPECT_TRUE(banco().escalar("SELECT Ativo FROM Clifor WHERE Cod_Clifor = 900").toBool());
    EXPECT_TRUE(auditoria().contains("Acesso Inutilização de numero de nota fiscal"));

    gravaLinha("NfeCfg", {{"NfeFilial", 1}, {"NfeModelo", "65"}, {"NfeSerie", "3"}});
    // A second opening picks up the settings just written but must find the existing firm: still
    // code 900, one row, and a counter that has not moved on to 901.
    InutilizacaoNfeLogica l;
    EXPECT_EQ(l.EDCLIFOR, "900");
    EXPECT_EQ(l.dicaModelo, "Digite o modelo da nota fiscal (atualmente 65)");
    EXPECT_EQ(l.dicaSerie, "Digite a serie da nota fiscal (atualmente 3)");
    EXPECT_EQ(firmas(), 1);
    EXPECT_EQ(conta("SELECT UltCod_Cli FROM Limitcod WHERE Filial = 1"), 900);
}

// Another station making the firm's row holds the counter: this one waits,
// then finds that row instead of making a second.
TEST_P(InutilizacaoNfe, DuasAberturasAoMesmoTempoFazemUmCadastro)
{
    teste::OutraEstacao outra({"firma", "EMPRESA", "pausa:firma"}, "pausa");
    EXPECT_EQ(InutilizacaoNfeLogica::CodigoFirma(1), 900);
    // The other process must have ended before its output and the tables are read. Both sides have
    // to report 900, with the counter advanced once.
    ASSERT_TRUE(outra.processo().waitForFinished(30000));
    EXPECT_TRUE(outra.processo().readAllStandardOutput().contains("codigo:900"));
    EXPECT_EQ(firmas(), 1);
    EXPECT_EQ(conta("SELECT UltCod_Cli FROM Limitcod WHERE Filial = 1"), 900);
}

TEST_P(InutilizacaoNfe, ConfirmarVerificaNaOrdemEExecuta)
{
    using C = InutilizacaoNfeLogica::Controle;
    // One refused input: a change made to otherwise valid fields, the message it must raise and
    // the control that gets the focus.
    struct Caso {
        const char* nome;
        std::function<void(InutilizacaoNfeLogica&)> muda;
        const char* mensagem;
        C foco;
    };
    // Several rows spoil two fields at once to pin the order of the checks. "numero 0" also blanks
    // the date, yet the number's message must win; "data vazia" also clears the model, and
    // "modelo" the series. The length rows sit outside the 15 to 255 range: "Pulou numero" has 12
    // characters, the long one 256.
    const Caso casos[] = {
        {"numero 0", [](auto& l) { l.eNumeroNf = "0"; l.eDataEntrada = "  /  /    "; }, "Digite um numero válido!!!", C::Numero},
        {"data vazia", [](auto& l) { l.eDataEntrada = "  /  /    "; l.eModelo.clear(); }, "Digite uma data válida!!!", C::Data},
        {"data impossivel", [](auto& l) { l.eDataEntrada = "31/02/2026"; }, "Digite uma data válida!!!", C::Data},
        {"modelo", [](auto& l) { l.eModelo.clear(); l.eSerie.clear(); }, "Digite um modelo válido!!!", C::Modelo},
        {"serie", [](auto& l) { l.eSerie = " "; }, "Digite uma serie válida!!!", C::Serie},
        {"cliente 0", [](auto& l) { l.EDCLIFOR = "0"; }, "Clique duas vezes sobre o campo cliente para selecionar um cliente válido!!!",
         C::Cliente},
        {"justificativa vazia", [](auto& l) { l.ejustificativa = "  "; }, "Digite uma justificativa válida!!!", C::Justificativa},
        {"justificativa curta", [](auto& l) { l.ejustificativa = "Pulou numero"; }, "A justificativa deve ter de 15 a 255 caracteres!!!",
         C::Justificativa},
        {"justificativa longa", [](auto& l) { l.ejustificativa = QString(256, 'x'); },
         "A justificativa deve ter de 15 a 255 caracteres!!!", C::Justificativa},
    };
    InutilizacaoNfeLogica l;
    // Refills all six fields, because the cases share one object and an earlier case's bad value
    // would otherwise trigger the wrong message in the next.
    const auto valida = [&l] {
        l.eNumeroNf = "4712";
        l.eDataEntrada = "10/03/2026";
        l.eModelo = "55";
        l.eSerie = "1";
        l.EDCLIFOR = "900";
        l.ejustificativa = "Sistema ERP pulou numeracao";
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        valida();
        c.muda(l);
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        const auto res = l.Confirmar();
        EXPECT_EQ(res.foco, c.foco);
        EXPECT_FALSE(res.fecha);
    }
    // The log was deleted in SetUp, so an empty list shows that no refused case reached the
    // manager.
    EXPECT_TRUE(chamadas().isEmpty());

    // Accepted: one command line, the outcome read back.
    valida();
    for (const char* resultado : {"Inutil.", "Rejeitada"}) {
        SCOPED_TRACE(resultado);
        // Without this the second pass could read the "Inutil." row left by the first and take a
        // rejection for a success.
        sql("DELETE FROM NfeEnvio_nf");
        cenario(QStringLiteral("[Inutilizacao]\nResultado=") + resultado);
        DialogosRoteiro r;
        if (QLatin1String(resultado) == QLatin1String("Inutil."))
            r.mensagem(Casa::texto("Numeração inutilizada: nota 4712, série 1.").tipo(TipoMensagem::Informacao), Botao::Ok);
        else
            r.mensagem(Casa::contem("não confirmou a inutilização da nota 4712").tipo(TipoMensagem::Aviso), Botao::Ok);
        const auto res = l.Confirmar();
        EXPECT_TRUE(res.fecha);
        // The dialog closes after either outcome; only this flag tells a confirmed voiding from
        // one that was not.
        EXPECT_EQ(l.inutilizada, QLatin1String(resultado) == QLatin1String("Inutil."));
        EXPECT_EQ(chamadas(), QStringList{"Nfe_InutilizarCompleto|Tirvel|4712|10/03/2026|1|55|900|Sistema_ERP_pulou_numeracao"});
    }
    const QStringList log = auditoria();
    // The audit text keeps the justification's blanks, unlike the command line, where they become
    // underscores.
    EXPECT_TRUE(log.contains("Aciona Inutilização de numero NF-e : NumNota:4712|Data Ent:10/03/2026|Clifor:900|Modelo:55|"
                             "Serie:1|Justifica:Sistema ERP pulou numeracao"));
    EXPECT_TRUE(log.contains("Tentativa de Inutilização Nf 4712 |Data 10/03/2026 |Serie 1 |Modelo 55"));

    // No manager: told, nothing run, the dialog closes.
    semGerenciador();
    // Deletes the log of the previous pass, so the empty list checked at the end speaks for this
    // attempt alone. The fields still hold the valid values, which lets Confirmar get past its
    // checks to the missing manager.
    cenario(QString());
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Não foi encontrado aplicativo da nfe!"), Botao::Ok);
    EXPECT_TRUE(l.Confirmar().fecha);
    EXPECT_TRUE(chamadas().isEmpty());
}

// The invoice screen's button opens the dialog; its window carries the
// logic's values and hands the typed ones over.
TEST_P(InutilizacaoNfe, BotaoDaTelaAbreODialogo)
{
    // The document has to be stored before lista() can position the invoice table on it.
    documento(119);
    MovFaturaLogica& l = lista(119);
    DialogosRoteiro r;
    r.dialogo("TfoInutilizarNumeroNf", [&](QDialog& d) {
        auto& t = static_cast<TfoInutilizarNumeroNf&>(d);
        EXPECT_EQ(t.EDCLIFOR->text(), "900");
        EXPECT_EQ(t.eModelo->toolTip(), "Digite o modelo da nota fiscal (atualmente 55)");
        // The justification is not typed here, so the one in the expected command line comes from
        // the logic's default, carried through the window.
        t.eNumeroNf->setValue(4712);
        t.eDataEntrada->setText("10/03/2026");
        t.eModelo->setText("55");
        t.eSerie->setText("1");
        t.BotaoConfirmarClick();
        return d.result();
    });
    // Scripted before the click because the message appears during that call; the pending count of
    // 0 then proves that both the dialog and the message came up.
    r.mensagem(Casa::contem("Numeração inutilizada: nota 4712"), Botao::Ok);
    btnInutilizaNumNfeClick(l);
    EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
    EXPECT_EQ(chamadas(), QStringList{"Nfe_InutilizarCompleto|Tirvel|4712|10/03/2026|1|55|900|Sistema_ERP_pulou_numeracao"});
}

KRAV_NOS_DOIS_MOTORES(InutilizacaoNfe);

} // namespace
