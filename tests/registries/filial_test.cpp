// The branch screens edited in place: the branch registry (its three rows
// held from show to close and saved all together, the logo) and the
// parameters dialog; numbering on another station while they hold the row.
#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "registries/TFoCadFilial.h"
#include "registries/TfoParametrizacao.h"
#include "cadastro_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"
#include "support/linhas_teste.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::OutraEstacao;

namespace {

const QString Bloqueado = QStringLiteral("Existe outro usuário alterando este registro");
const QString Saia = QStringLiteral("Saia do sistema para que as alterações tenham efeito!!!");

class Filial : public teste::TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        registraTabelasFilial();
        contexto().NomeSistema = QStringLiteral("FATURAMENTO");
        teste::gravaLinha("Filial", {{"Filial", 1}, {"NOME", "MATRIZ"}, {"UltimaNota", 119}, {"HabilitaNfScan", "N"}});
        DMFilial().AbreTabelas();
        ASSERT_TRUE(DMFilial().PosicionaFilial(1));
    }
    void TearDown() override
    {
        liberaDMFilial();
        TesteCadastro::TearDown();
    }

    std::unique_ptr<FilialLogica> abre(bool esperado = true)
    {
        auto l = std::make_unique<FilialLogica>();
        l->autorizaSenha = [this](int codigo) {
            senhas_ << codigo;
            return !recusadas_.contains(codigo);
        };
        EXPECT_EQ(l->FormShow(), esperado);
        return l;
    }

    QVariant valor(const QString& sql) { return banco().escalar(sql); }

    /// What one numbering on another station printed.
    QByteArray numeraEmOutraEstacao()
    {
        OutraEstacao outra({"numera", "EMPRESA", "1"}, "pronto");
        outra.processo().write("vai\n");
        outra.processo().closeWriteChannel();
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        return outra.processo().readAllStandardOutput();
    }
    /// Numbering on another station while this one holds the branch row:
    /// it meets the lock, is told (and gives up), and never waits forever.
    void numeracaoEmOutraEstacaoVeATrava()
    {
        const QByteArray saida = numeraEmOutraEstacao();
        EXPECT_TRUE(saida.contains(("pergunta " + Bloqueado).toUtf8())) << saida.constData();
        EXPECT_TRUE(saida.contains("0:0\n")) << saida.constData();
    }

    QList<int> senhas_;
    QList<int> recusadas_;
};

TEST_P(Filial, AbreComAsTresLinhasPresasECancelarNaoMudaNada)
{
    auto l = abre();
    EXPECT_EQ(senhas_, QList<int>{9});
    EXPECT_TRUE(l->editando());
    // The missing complement row is started with the branch's key, the
    // module's configuration row is appended at once and kept.
    Table& compl_ = DMFilial().TDadosFilialCompl;
    EXPECT_EQ(compl_.State(), dsInsert);
    EXPECT_EQ(compl_["Filial"].AsInteger(), 1);
    EXPECT_EQ(l->TConf().TableName(), "FATURCFG");
    EXPECT_EQ(l->TConf().State(), dsEdit);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM FATURCFG WHERE Filial = 1").toInt(), 1);
    // A null "Simples" shows unticked.
    EXPECT_EQ(l->Tabela["Simples"].Value(), QVariant(false));

    numeracaoEmOutraEstacaoVeATrava();

    l->Tabela["NOME"].SetAsString("OUTRO NOME");
    l->BotaoCancelarClick();
    l->FormClose();
    EXPECT_EQ(valor("SELECT NOME FROM Filial WHERE Filial = 1").toString(), "MATRIZ");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM Filial2").toInt(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM FATURCFG WHERE Filial = 1").toInt(), 1);
    EXPECT_TRUE(valor("SELECT Simples FROM Filial WHERE Filial = 1").isNull());
    // The module's branch cursor stays open on its row for the run.
    EXPECT_TRUE(DMFilial().TFilial.Active());
    EXPECT_EQ(DMFilial().TFilial.State(), dsBrowse);
}

TEST_P(Filial, SenhasDaAberturaEDaGravacao)
{
    recusadas_ = {9};
    auto recusada = abre(false);
    EXPECT_FALSE(recusada->editando());
    EXPECT_EQ(DMFilial().TFilial.State(), dsBrowse);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM FATURCFG").toInt(), 0);
    recusada.reset();

    recusadas_ = {51};
    auto l = abre();
    l->Tabela["NOME"].SetAsString("NOVO NOME");
    EXPECT_FALSE(l->BotaoGravarClick());
    EXPECT_TRUE(l->editando());
    EXPECT_EQ(valor("SELECT NOME FROM Filial WHERE Filial = 1").toString(), "MATRIZ");

    recusadas_.clear();
    bool concluiu = false;
    l->aoConcluir = [&] { concluiu = true; };
    l->defineValor("EdDataSistema", QStringLiteral("31/01/2026"));
    l->defineValor("EdNire", QStringLiteral("123456"));
    l->defineValor("CbAtivPredom", QStringLiteral("2"));
    l->defineValor("CkMaoObra", true);
    EXPECT_EQ(l->Tabela.State(), dsEdit);
    EXPECT_EQ(DMFilial().TDadosFilialCompl.State(), dsInsert);
    EXPECT_EQ(l->TConf().State(), dsEdit);
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto(Saia), Botao::Ok);
    EXPECT_TRUE(l->BotaoGravarClick());
    EXPECT_TRUE(concluiu);
    EXPECT_EQ(senhas_, (QList<int>{9, 9, 51, 51}));
    EXPECT_EQ(valor("SELECT NOME FROM Filial WHERE Filial = 1").toString(), "NOVO NOME");
    EXPECT_EQ(valor("SELECT MAOOBRA FROM Filial WHERE Filial = 1").toString(), "S");
    EXPECT_EQ(valor("SELECT Simples FROM Filial WHERE Filial = 1").toBool(), false);
    EXPECT_FALSE(valor("SELECT Simples FROM Filial WHERE Filial = 1").isNull());
    EXPECT_EQ(valor("SELECT Nire FROM Filial2 WHERE Filial = 1").toString(), "123456");
    EXPECT_EQ(valor("SELECT SpedEFD_AtivPredom FROM Filial2 WHERE Filial = 1").toString(), "2");
    EXPECT_EQ(valor("SELECT Data FROM FATURCFG WHERE Filial = 1").toDate(), QDate(2026, 1, 31));
}

TEST_P(Filial, GravacaoQueFalhaNoMeioNaoGravaNadaEFicaEmEdicao)
{
    auto l = abre();
    l->Tabela["NOME"].SetAsString("NOVO NOME");
    l->defineValor("EdNire", QStringLiteral("999"));
    // Another station made the complement row meanwhile: its insert breaks
    // the key after the branch row was already written.
    teste::gravaLinha("Filial2", {{"Filial", 1}, {"Nire", "DE OUTRO"}});
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("Violação de chave"), Botao::Ok);
        EXPECT_FALSE(l->BotaoGravarClick());
    }
    EXPECT_EQ(valor("SELECT NOME FROM Filial WHERE Filial = 1").toString(), "MATRIZ");
    EXPECT_EQ(valor("SELECT Nire FROM Filial2 WHERE Filial = 1").toString(), "DE OUTRO");
    // Still in edit, with the rows held and what was typed.
    EXPECT_TRUE(l->editando());
    EXPECT_EQ(l->Tabela.State(), dsEdit);
    EXPECT_EQ(l->Tabela["NOME"].AsString(), "NOVO NOME");
    numeracaoEmOutraEstacaoVeATrava();

    banco().executa("DELETE FROM Filial2");
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto(Saia), Botao::Ok);
    EXPECT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(valor("SELECT NOME FROM Filial WHERE Filial = 1").toString(), "NOVO NOME");
    EXPECT_EQ(valor("SELECT Nire FROM Filial2 WHERE Filial = 1").toString(), "999");
}

TEST_P(Filial, LinhaPresaEmOutraEstacaoPerguntaEDesistirFechaSemPrenderNada)
{
    teste::gravaLinha("Filial2", {{"Filial", 1}});
    OutraEstacao outra({"trava", "EMPRESA", "Filial2", "1"});
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(Bloqueado), Botao::Cancelar);
        auto l = abre(false);
    }
    // The branch row taken before the refusal was let go.
    EXPECT_EQ(DMFilial().TFilial.State(), dsBrowse);
    EXPECT_TRUE(numeraEmOutraEstacao().contains("0:120")) << "the branch row is free again";
}

// A screen taller than a small display: its pages scroll inside their tabs
// and the window opens as tall as the screen allows, not shrunk; the
// complement's and configuration's entries still show their rows.
TEST_P(Filial, JanelaCabeNaTelaComPaginasQueRolam)
{
    teste::gravaLinha("Filial2", {{"Filial", 1}, {"Nire", "4321"}});
    // Sized at its show, the screen is placed for that size below the menu
    // strip, not pulled back over it to fit.
    QMainWindow faixa;
    faixa.menuBar()->addMenu(QStringLiteral("Cadastros"));
    faixa.setGeometry(0, 0, 700, 55);
    faixa.show();
    TFoCadFilial tela;
    tela.filial().autorizaSenha = [](int) { return true; };
    tela.show();
    ASSERT_TRUE(tela.filial().editando());
    const QRect livre = tela.screen()->availableGeometry();
    EXPECT_LE(tela.frameGeometry().height(), livre.height());
    EXPECT_GT(tela.frameGeometry().top(), faixa.frameGeometry().bottom());
    EXPECT_LE(tela.geometry().bottom(), livre.bottom());
    EXPECT_GE(tela.height(), livre.height() * 2 / 3);
    auto* area = tela.findChild<QScrollArea*>("Rolagem_Cadastro");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->widget()->objectName(), "Pagina_Cadastro");
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(qobject_cast<QLineEdit*>(tela.controle("EdNire"))->text(), "4321");
    tela.BotaoCancelarClick();
    QCoreApplication::processEvents(); // "Cancelar" closes an in-place screen
    EXPECT_FALSE(tela.isVisible());
}

TEST_P(Filial, LogoGuardadoComoBitmapVoltaNaProximaAbertura)
{
    QTemporaryDir dir;
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = dir.filePath("logo.png");
    ASSERT_TRUE(img.save(png));
    QFile lixo(dir.filePath("lixo.bmp"));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("nada de imagem");
    lixo.close();

    auto l = abre();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("lixo.bmp"), Botao::Ok);
        EXPECT_FALSE(l->EscolheLogo(dir.filePath("lixo.bmp")));
    }
    ASSERT_TRUE(l->EscolheLogo(png));
    const QByteArray bmp = l->logo();
    EXPECT_TRUE(bmp.startsWith("BM"));
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(Saia), Botao::Ok);
        EXPECT_TRUE(l->BotaoGravarClick());
    }
    l->FormClose();
    l.reset();

    l = abre();
    EXPECT_EQ(l->logo(), bmp);
    ASSERT_TRUE(l->SalvaLogo(dir.filePath("copia.bmp")));
    QFile copia(dir.filePath("copia.bmp"));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), bmp);
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("remover a imagem de logomarca"), Botao::Ok);
        EXPECT_TRUE(l->LimpaLogo());
    }
    EXPECT_TRUE(l->logo().isEmpty());
    l->BotaoCancelarClick();
    l->FormClose();
    EXPECT_EQ(QByteArray(banco().escalar("SELECT Logomarca FROM Filial WHERE Filial = 1").toByteArray()), bmp);
}

TEST_P(Filial, ParametrizacaoGuardaASerieScanComoSENumeroMenorComoDigitado)
{
    auto l = std::make_unique<CadastroLogica>(configParametrizacao());
    ASSERT_TRUE(l->FormShow());
    EXPECT_TRUE(l->editando());
    EXPECT_EQ(l->valor("CkHabilitaNfScan"), QVariant(false));
    numeracaoEmOutraEstacaoVeATrava();

    l->defineValor("CkHabilitaNfScan", true);
    l->Tabela["UltimaNota"].SetAsInteger(100); // numbers already used come again
    EXPECT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(valor("SELECT HabilitaNfScan FROM Filial WHERE Filial = 1").toString(), "S");
    EXPECT_EQ(valor("SELECT UltimaNota FROM Filial WHERE Filial = 1").toInt(), 100);
    l->FormClose();

    l = std::make_unique<CadastroLogica>(configParametrizacao());
    ASSERT_TRUE(l->FormShow());
    EXPECT_EQ(l->valor("CkHabilitaNfScan"), QVariant(true));
    l->defineValor("CkHabilitaNfScan", false);
    EXPECT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(valor("SELECT HabilitaNfScan FROM Filial WHERE Filial = 1").toString(), "N");
}

// Tab walks forward from the first field through every field to "OK" and
// "Cancelar", and from "Cancelar" back to the first field.
TEST_P(Filial, ParametrizacaoTabChegaAoOkECancelar)
{
    TfoParametrizacao tela;
    tela.show();
    QCoreApplication::processEvents();
    QWidget* primeiro = tela.controle("DbeUltimaNota");
    ASSERT_TRUE(primeiro);
    primeiro->setFocus();
    QStringList caminho;
    QWidget* w = primeiro;
    for (int i = 0; i < 60 && (caminho.isEmpty() || w != primeiro); ++i) {
        w = w->nextInFocusChain();
        while (w != primeiro && !(w->isVisibleTo(&tela) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)))
            w = w->nextInFocusChain();
        caminho << w->objectName();
    }
    const qsizetype ok = caminho.indexOf("btnOK");
    ASSERT_GE(ok, 0) << caminho.join(' ').toStdString();
    EXPECT_EQ(caminho.indexOf("DbeJustEmiNfeContingencia"), ok - 1) << caminho.join(' ').toStdString();
    EXPECT_EQ(caminho.value(ok + 1), "btnCancelar");
    EXPECT_EQ(caminho.value(ok + 2), "DbeUltimaNota");
    tela.BotaoCancelarClick();
    QCoreApplication::processEvents();
}

KRAV_NOS_DOIS_MOTORES(Filial);

} // namespace
