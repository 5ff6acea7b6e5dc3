/*
 * Exercises the deposit registry at two levels: most cases drive its logic object directly, and
 * the last two work through the real window and its widgets. The fixture opens an SQLite company
 * with three deposits, and cases then read DEPOSITO back by SQL, so they check what was stored and
 * not only what the screen holds. Dialogs are answered by a script that has to be queued before
 * the click that raises them. The global context, the replaceable address opener and an
 * environment variable are shared state, so cases that change them put them back.
 */
#include "core/contexto.h"
#include "core/formularios.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "products/TFoCadDeposito.h"
#include "products/tabelas_produtos.h"
#include "services/copia.h"
#include "services/log_sistema.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// Deposits of branch 1: 1 "Loja", 2 "Estoque"; branch 2 has deposit 5.
// Branch 1 takes its tax data from the deposit.
class Depositos : public ::testing::Test {
protected:
    // The context is reset before its branch and user are set, so nothing left by an earlier case
    // leaks in. Tables are registered before the rows are written, because linha opens them by
    // name.
    void SetUp() override
    {
        reiniciaContexto();
        contexto().FilialAtual = 1;
        contexto().UsuarioAtual = "ANA";
        amb_.abreEmpresa();
        registraTabelasProdutos();
        registraTabelasFilial();
        // Only the first two rows belong to the current branch. The third shares the table but
        // must stay invisible to branch 1, which is why grids here start with 2 rows while a plain
        // COUNT(*) gives 3.
        for (const auto& d : {QVariantList{1, 1, "Loja"}, {1, 2, "Estoque"}, {2, 5, "Outra filial"}})
            linha("DEPOSITO", "Filial;Cod_Deposi;DESC_DEPOS", d);
        linha("Filial", "Filial;TIPOTRIBUT", {1, "DP"});
    }
    void TearDown() override { reiniciaContexto(); }

    // Writes one row through the dataset layer. Names in `campos` are separated by ';' and paired
    // with `valores` by position, so the list needs at least as many values as there are names.
    static void linha(const QString& tabela, const QString& campos, const QVariantList& valores)
    {
        Table t(tabela);
        t.Open();
        t.Append();
        const QStringList nomes = campos.split(';');
        for (int i = 0; i < nomes.size(); ++i)
            t[nomes[i]].SetValue(valores[i]);
        t.Post();
    }

    // Reads the name by SQL, apart from the screen's own table object. A missing row gives
    // "<nenhum>", while a row whose name was not filled in gives an empty string; the inclusion
    // tests depend on telling these two apart.
    static QString nome(int filial, int codigo)
    {
        QSqlQuery q = bancoEmpresa().executa("SELECT DESC_DEPOS FROM DEPOSITO WHERE Filial = ? AND Cod_Deposi = ?",
                                             {filial, codigo});
        return q.next() ? q.value(0).toString() : QStringLiteral("<nenhum>");
    }

    // A screen's logic opened as the screen opens it, gates answered yes.
    static std::unique_ptr<DepositoLogica> abre(ConfigCadastro cfg = configDeposito())
    {
        // The gate has to be replaced before FormShow, since the password may be asked either
        // there or at the first paint, depending on the configuration.
        auto l = std::make_unique<DepositoLogica>(std::move(cfg));
        l->autorizaSenha = [](int) { return true; };
        EXPECT_TRUE(l->FormShow());
        EXPECT_TRUE(l->FormPaint());
        return l;
    }

    teste::AmbienteTeste amb_{Motor::SQLite};
};

TEST_F(Depositos, CodigoNovoRecusadoQuandoInvalidoOuJaExistenteNaFilial)
{
    // Each refusal must leave the screen idle, so four attempts run on the same object: not a
    // number, a code already used in branch 1, a cancelled prompt, and finally a valid code.
    auto l = abre();
    DialogosRoteiro roteiro;
    roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString("abc"));
    roteiro.mensagem(Casa::texto("Codigo invalido").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_FALSE(l->BotaoIncluirClick());
    roteiro.entrada(Casa::texto("Codigo"), QString("2"));
    roteiro.mensagem(Casa::texto("Codigo ja existe").tipo(TipoMensagem::Informacao), Botao::Ok);
    EXPECT_FALSE(l->BotaoIncluirClick());
    // An empty optional stands for the user cancelling the prompt. No message is scripted after
    // it, because cancelling ends the inclusion silently.
    roteiro.entrada(Casa::texto("Codigo"), std::nullopt);
    EXPECT_FALSE(l->BotaoIncluirClick());
    EXPECT_FALSE(l->editando());
    EXPECT_TRUE(l->Modo.isEmpty());
    // Branch 2's deposit 5 does not stop branch 1 from having its own.
    roteiro.entrada(Casa::texto("Codigo"), QString("5"));
    EXPECT_TRUE(l->BotaoIncluirClick());
    EXPECT_EQ(l->Modo, "I");
    EXPECT_EQ(l->Tabela["Filial"].AsInteger(), 1);
}

TEST_F(Depositos, InclusaoNosDoisEstilosECancelarNaoDeixaLinha)
{
    // Both inclusion styles must look the same to the user and differ only in when the row reaches
    // the database. ChavePostada writes the key at once and goes on editing that row;
    // InsercaoPendente keeps the insert in memory until the save.
    for (EstiloInclusao estilo : {EstiloInclusao::ChavePostada, EstiloInclusao::InsercaoPendente}) {
        SCOPED_TRACE(estilo == EstiloInclusao::ChavePostada ? "chave postada" : "inserção pendente");
        ConfigCadastro cfg = configDeposito();
        cfg.estilo = estilo;
        auto l = abre(cfg);
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo"), QString("9"));
        ASSERT_TRUE(l->BotaoIncluirClick());
        EXPECT_TRUE(l->editando());
        EXPECT_FALSE(l->estado().grade);
        EXPECT_TRUE(l->estado().gravar);
        EXPECT_EQ(l->Tabela.State(), estilo == EstiloInclusao::ChavePostada ? dsEdit : dsInsert);
        // With the key posted the row exists without a name, giving ""; with a pending insert
        // there is no row yet, giving "<nenhum>".
        EXPECT_EQ(nome(1, 9), estilo == EstiloInclusao::ChavePostada ? "" : "<nenhum>");
        l->BotaoCancelarClick();
        EXPECT_FALSE(l->editando());
        // Cancelling has more to do in the posted style: the key row is already stored and must be
        // deleted, not just have its edits dropped.
        EXPECT_EQ(nome(1, 9), "<nenhum>");

        // Including code 9 again also proves that the cancel left nothing behind, since a leftover
        // row would be refused as an existing code.
        roteiro.entrada(Casa::texto("Codigo"), QString("9"));
        ASSERT_TRUE(l->BotaoIncluirClick());
        l->Tabela["DESC_DEPOS"].SetAsString("Consignado");
        EXPECT_TRUE(l->BotaoGravarClick());
        EXPECT_FALSE(l->editando());
        EXPECT_EQ(nome(1, 9), "Consignado");
        l->FormClose();
        // The second style uses code 9 too, so the saved row has to go before the next round.
        bancoEmpresa().executa("DELETE FROM DEPOSITO WHERE Cod_Deposi = 9");
    }
}

TEST_F(Depositos, AlterarComLinhaPresaEmOutraEstacaoEExcluir)
{
    auto l = abre();
    ASSERT_TRUE(l->Tabela.Locate("Cod_Deposi", 1));
    // A second connection plays the other workstation. Its Edit holds deposit 1 until Cancel, so
    // the order is hold, try, release, try again.
    auto outra = amb_.outraConexao();
    Table presa("DEPOSITO", outra.get());
    presa.Open();
    ASSERT_TRUE(presa.FindKey({1, 1}));
    presa.Edit();
    {
        // The script lives in its own block so that it ends before the second attempt, which is
        // expected to raise no dialog.
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        EXPECT_FALSE(l->BotaoAlterarClick());
        EXPECT_FALSE(l->editando());
    }
    presa.Cancel();
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_EQ(l->Modo, "A");
    l->Tabela["DESC_DEPOS"].SetAsString("Loja Centro");
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(nome(1, 1), "Loja Centro");

    // The deletion is tried on a different row from the one just altered. Answering no must keep
    // the row and report false; only yes removes it.
    ASSERT_TRUE(l->Tabela.Locate("Cod_Deposi", 2));
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma eliminação deste deposito ?"), Botao::Nao);
    EXPECT_FALSE(l->BotaoExcluirClick());
    EXPECT_EQ(nome(1, 2), "Estoque");
    roteiro.mensagem(Casa::texto("Confirma eliminação deste deposito ?"), Botao::Sim);
    EXPECT_TRUE(l->BotaoExcluirClick());
    EXPECT_EQ(nome(1, 2), "<nenhum>");
}

TEST_F(Depositos, LinhasDeAuditoriaESenhaDaGravacaoDeUmaAlteracao)
{
    // Auditing and the save password are both off this screen's default path here, so the
    // configuration turns them on: a window name for the log, and code 49 for saving an
    // alteration.
    ConfigCadastro cfg = configDeposito();
    cfg.janelaAuditoria = "FoCadDeposito";
    cfg.senhaGravarAlteracao = 49;
    // The action letter comes from the logic. In the log "A" means the screen was opened, not
    // altered as in Modo, so that case returns a fixed text and does not read a field; the other
    // letters add the deposit's name as it stands at that moment.
    cfg.textoAuditoria = [](CadastroLogica& l, const QString& acao) {
        return acao == "A" ? QString("Acesso") : acao + " | " + l.Tabela["DESC_DEPOS"].DisplayText();
    };
    auto l = abre(cfg);
    DialogosRoteiro roteiro;
    roteiro.entrada(Casa::texto("Codigo"), QString("7"));
    ASSERT_TRUE(l->BotaoIncluirClick());
    l->Tabela["DESC_DEPOS"].SetAsString("Novo");
    ASSERT_TRUE(l->BotaoGravarClick());

    QList<int> senhas;
    bool libera = false;
    // This replaces the always-yes gate only after the inclusion is saved, so the list records
    // just the codes asked from the alteration on. `libera` is captured by reference and can be
    // switched between two clicks.
    l->autorizaSenha = [&](int codigo) {
        senhas << codigo;
        return libera;
    };
    ASSERT_TRUE(l->BotaoAlterarClick());
    l->Tabela["DESC_DEPOS"].SetAsString("Novo nome");
    EXPECT_FALSE(l->BotaoGravarClick()); // refused: stays in edit with its changes
    EXPECT_TRUE(l->editando());
    EXPECT_EQ(l->Tabela["DESC_DEPOS"].AsString(), "Novo nome");
    libera = true;
    ASSERT_TRUE(l->BotaoGravarClick());
    // One request for each save attempt, the refused and the accepted one. Pressing the alter
    // button itself asked for nothing.
    EXPECT_EQ(senhas, (QList<int>{49, 49}));

    roteiro.mensagem(Casa::texto("Confirma eliminação deste deposito ?"), Botao::Sim);
    ASSERT_TRUE(l->BotaoExcluirClick());

    const QString log = TabelaLogSistema(QDate::currentDate());

    // AutoInc order is the order of writing, which the comparison below relies on.
    QSqlQuery q = bancoEmpresa().executa(
        QString("SELECT Filial, Janela, Acao, Usuario, Log FROM %1 ORDER BY AutoInc").arg(log));
    QStringList linhas;
    while (q.next())
        linhas << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString()}
                      .join(';');
    // Four lines for four completed actions: access, inclusion, alteration and deletion. The
    // refused save adds none, otherwise a second "E" line would appear.
    EXPECT_EQ(linhas, (QStringList{"1;FoCadDeposito;A;ANA;Acesso", "1;FoCadDeposito;I;ANA;I | Novo",
                                   "1;FoCadDeposito;E;ANA;E | Novo nome", "1;FoCadDeposito;X;ANA;X | Novo nome"}));
}

TEST_F(Depositos, SenhaRecusadaFechaSemAbrirNemPrenderNada)
{
    // The refusal can fall in FormShow or in FormPaint, and the outcome must be the same: table
    // closed, access denied and buttons without effect.
    for (MomentoSenha momento : {MomentoSenha::NaExibicao, MomentoSenha::NaPrimeiraPintura}) {
        ConfigCadastro cfg = configDeposito();
        cfg.momentoSenha = momento;
        DepositoLogica l(cfg);
        QList<int> pedidas;
        l.autorizaSenha = [&](int codigo) {
            pedidas << codigo;
            return false;
        };
        const bool mostrou = l.FormShow();
        // The short circuit matters: when FormShow already refused, FormPaint must not run, just
        // as a window that was not shown is not painted.
        EXPECT_FALSE(mostrou && l.FormPaint());
        EXPECT_FALSE(l.acessoLiberado());
        EXPECT_FALSE(l.Tabela.Active());
        EXPECT_FALSE(l.BotaoIncluirClick());
        // The code is asked once. The later click on include is turned away without prompting
        // again.
        EXPECT_EQ(pedidas, QList<int>{137});
    }
    // The real prompt: a code with no password registered lets the screen open.
    DepositoLogica livre;
    EXPECT_TRUE(livre.FormShow());
    // True because the fixture stored "DP" as the tax type of branch 1.
    EXPECT_TRUE(livre.tributaPorDeposito());
}

TEST_F(Depositos, AjudaAbreAPaginaDoFormularioNoEnderecoConfigurado)
{
    ConfigCadastro cfg = configDeposito();
    EXPECT_TRUE(abre(cfg)->BotaoAjudaClick().isEmpty()); // no help page on this screen
    cfg.areaAjuda = "Cadastros";
    auto l = abre(cfg);
    QList<QUrl> abertos;
    // The replacement opener collects addresses instead of launching a browser. It captures a
    // local list by reference, so the previous opener must return before the list goes out of
    // scope; that is done ahead of the ASSERT, which could leave the function early.
    AbridorEndereco anterior = defineAbridorEndereco([&](const QUrl& u) { abertos << u; });
    const QByteArray antes = qgetenv("KRAV_AJUDA");
    qputenv("KRAV_AJUDA", "https://ajuda.exemplo/krav");
    l->BotaoAjudaClick();
    qunsetenv("KRAV_AJUDA");
    l->BotaoAjudaClick();
    // qgetenv gives a null array for an unset variable, so it is written back only if it existed
    // before.
    if (!antes.isNull())
        qputenv("KRAV_AJUDA", antes);
    defineAbridorEndereco(anterior);
    ASSERT_EQ(abertos.size(), 2);
    // The help area and the form's name build the tail of the path. The base is the configured
    // address when the variable is set and the installation folder when it is not.
    EXPECT_EQ(abertos[0].toString(), "https://ajuda.exemplo/krav/Help/Cadastros/Hlp_FoCadDeposito.html");
    EXPECT_EQ(abertos[1], QUrl::fromLocalFile(amb_.pastaInstalacao() + "/Help/Cadastros/Hlp_FoCadDeposito.html"));
}

TEST_F(Depositos, ValorRecusadoNaoGravaNadaETextoParaNoTamanhoDoCampo)
{
    ConfigCadastro cfg = configDeposito();
    cfg.janelaAuditoria = "FoCadDeposito";
    cfg.textoAuditoria = [](CadastroLogica&, const QString& acao) { return acao; };
    // The gate goes in before the logic is handed to the window, because showing and painting the
    // window runs the checks.
    auto logica = std::make_unique<DepositoLogica>(cfg);
    logica->autorizaSenha = [](int) { return true; };
    TFoCadDeposito w(std::move(logica));
    w.show();
    // Lets the first paint happen, the point at which the screen finishes opening.
    QApplication::processEvents();

    DialogosRoteiro roteiro;
    // A code beyond the field's range starts nothing.
    roteiro.entrada(Casa::texto("Codigo"), QString("99999999999"));
    roteiro.mensagem(Casa::contem("99999999999 não é um valor válido para o campo 'Cod_Deposi'").tipo(TipoMensagem::Erro),
                     Botao::Ok);
    w.BotaoIncluir->click();
    EXPECT_FALSE(w.logica().editando());
    EXPECT_EQ(bancoEmpresa().escalar("SELECT COUNT(*) FROM DEPOSITO").toInt(), 3);

    roteiro.entrada(Casa::texto("Codigo"), QString("4"));
    w.BotaoIncluir->click();
    ASSERT_TRUE(w.logica().editando());
    // Typing stops at the field's size instead of the value being cut later.
    EXPECT_EQ(w.EditNome->maxLength(), 35);
    w.EditNome->setText("Vitrine");
    // QLineEdit::setText clears the modified flag, so it is set by hand to make the text count as
    // typed by the user.
    w.EditNome->setModified(true);
    w.EditAliquota->setText("abc");
    w.EditAliquota->setModified(true);
    // Saving twice shows that a refusal changes nothing: the second attempt meets the same text,
    // gives the same message and stays in edit.
    for (int vez = 0; vez < 2; ++vez) {
        roteiro.mensagem(Casa::texto("'abc' is not a valid floating point value").tipo(TipoMensagem::Erro), Botao::Ok);
        w.BotaoGravar->click();
        EXPECT_TRUE(w.logica().editando());
        EXPECT_EQ(w.EditAliquota->text(), "abc");
    }
    // The name was valid, yet it must not be stored while another field is refused.
    EXPECT_EQ(nome(1, 4), ""); // only the key row of the include
    const QString log = TabelaLogSistema(QDate::currentDate());
    EXPECT_EQ(bancoEmpresa().escalar(QString("SELECT COUNT(*) FROM %1 WHERE Acao = 'I'").arg(log)).toInt(), 0);

    w.EditAliquota->setText("12");
    w.EditAliquota->setModified(true);
    w.BotaoGravar->click();
    EXPECT_FALSE(w.logica().editando());
    EXPECT_EQ(nome(1, 4), "Vitrine");
    EXPECT_EQ(bancoEmpresa().escalar(QString("SELECT COUNT(*) FROM %1 WHERE Acao = 'I'").arg(log)).toInt(), 1);
    // Nothing left in the script means every expected dialog really appeared.
    EXPECT_EQ(roteiro.pendentes(), 0);
    w.close();

    // Kept by its opener and shown again (the menu reuses the live screen),
    // it opens its table again instead of showing an empty grid.
    EXPECT_FALSE(w.logica().Tabela.Active());
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.logica().Tabela.Active());
    // Deposits 1, 2 and the new 4; the row of branch 2 is not listed.
    EXPECT_EQ(w.Grade->modelo().rowCount(), 3);
    w.close();
}

TEST_F(Depositos, JanelaSegueOsEstadosECopiaParaOutraEmpresa)
{
    registraFormulariosProdutos();
    auto* w = qobject_cast<TFoCadDeposito*>(abreCadastro("TFoCadDeposito"));
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(abreCadastro("TFoCadDeposito"), w); // one screen at a time
    EXPECT_TRUE(w->Grade->isEnabled());
    EXPECT_FALSE(w->PainelEdicao->isEnabled());
    EXPECT_FALSE(w->BotaoGravar->isEnabled());
    EXPECT_EQ(w->Grade->modelo().rowCount(), 2);

    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo"), QString("4"));
        w->BotaoIncluir->click();
    }
    EXPECT_FALSE(w->Grade->isEnabled());
    EXPECT_TRUE(w->PainelEdicao->isEnabled());
    EXPECT_TRUE(w->PainelTributos->isEnabled()); // branch taxed per deposit
    EXPECT_TRUE(w->BotaoGravar->isEnabled());
    EXPECT_FALSE(w->BotaoIncluir->isEnabled());
    w->EditNome->setText("Vitrine");
    w->EditNome->setModified(true);
    w->BotaoGravar->click();
    EXPECT_EQ(nome(1, 4), "Vitrine");
    EXPECT_TRUE(w->Grade->isEnabled());

    // The copy item, when a screen has it, goes through the company lookup.
    defineBancoInstalacao(abreBancoDaInstalacao());
    {
        Table emp("Empresa", &bancoInstalacao());
        emp.Open();
        emp.Append();
        emp["Codigo"].SetAsInteger(2);
        emp["Nome"].SetAsString("Loja 2");
        emp["Diretorio"].SetAsString("LOJA2");
        emp.Post();
    }
    ConfigCadastro cfg = configDeposito();
    // Setting the copy fields is what gives this screen its clone action, checked below before
    // use.
    cfg.camposCopia = {"Filial", "Cod_Deposi"};
    TFoCadDeposito copia(std::make_unique<DepositoLogica>(cfg));
    copia.logica().autorizaSenha = [](int) { return true; };
    copia.show();
    QApplication::processEvents();
    ASSERT_NE(copia.AcaoClonar, nullptr);
    ASSERT_TRUE(copia.logica().Tabela.Locate("Cod_Deposi", 4));
    {
        DialogosRoteiro roteiro;
        // Runs in place of the user inside the selection dialog: takes the first company, selects
        // it and accepts only if something was chosen. The cast relies on the name given to the
        // script matching the dialog's class.
        roteiro.dialogo("TFoSelecaoMultipla", [](QDialog& d) {
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            s.logica().QLista.First();
            s.BtnSelClick();
            s.Btn_selClick();
            return s.resultado().isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
        });
        copia.AcaoClonar->trigger();
    }
    EXPECT_EQ(contexto().EmpresaDestinoCopia, "2");
    // Opens the target company's own database, so the check does not depend on what the copying
    // screen reports.
    auto loja2 = abreBancoDoDiretorio("LOJA2");
    EXPECT_EQ(loja2->escalar("SELECT DESC_DEPOS FROM DEPOSITO WHERE Filial = 1 AND Cod_Deposi = 4").toString(), "Vitrine");
    copia.close();

    w->BotaoFechar->click();
    // Deferred deletions wait for the event loop, so they are forced here. From this point `w`
    // points to a destroyed window and must not be used.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(formularios().instancia("TFoCadDeposito"), nullptr);
    defineEscolhaUnica(nullptr);
}

} // namespace
