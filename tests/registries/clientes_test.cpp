/*
 * Checks the client registry from its plain rules up to its window. The first tests call the code,
 * label and search-word functions without a database; the suite that follows runs on both engines
 * with one set of ranges and three clients. Its tests drive either the logic directly or the
 * window through its controls, then read the tables back with SQL to see what was really stored.
 * Dialogs are answered by scripts, which must be set up before the call that opens them. Passwords
 * are answered by a callback, so a test can note or refuse each one.
 */
#include "core/contexto.h"
#include "core/formularios.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "registries/TFoCadEmailsClifor.h"
#include "registries/TFoCadastroCliFor.h"
#include "registries/TfoCadEnderecos.h"
#include "registries/codigos_clifor.h"
#include "ui/painel_lista_detalhe.h"
#include "registries/paginas_clifor.h"
#include "registries/pesquisas_clifor.h"
#include "registries/replicacao_clifor.h"
#include "services/log_sistema.h"
#include "services/permissoes.h"
#include "clientes_fixture.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

// ---- the code rules, without a database -------------------------------------------

LimitesCodigo faixas(std::initializer_list<FaixaCodigo> f)
{
    // The ranges given take the categories in order from 1, and those left out stay 0 to 0. The
    // copy checks no bounds, so the list may not be longer than the array it fills.
    LimitesCodigo l;
    // Marks the branch's row as found. Limits without this mark refuse codes even if they fall in
    // a range, as the last check of the next test shows for a row that was not read.
    l.existe = true;
    std::copy(f.begin(), f.end(), l.faixas.begin());
    return l;
}

// A category is the position of its range, counted from 1, and the last range that contains the
// code decides. So 550, inside both 1 to 1000 and 500 to 600, is a seller, and 0 falls to the
// sixth range because the empty ones run from 0 to 0.
TEST(CodigosClifor, CategoriaDoCodigo)
{
    // clients 1-1000, sellers 500-600 (inside the clients'), suppliers
    // 950000-999999, the rest empty.
    const LimitesCodigo l = faixas({{1, 1000, 10}, {500, 600, 0}, {950000, 999999, 0}});
    const struct {
        qint64 codigo;
        int categoria;
    } casos[] = {
        {1, 1},       {1000, 1},  // both ends belong to the range
        {550, 2},                 // in two ranges: the later one wins
        {1001, 0},                // in none
        {0, 6},                   // the empty ranges are 0 to 0: the last of them
        {950000, 3},  {999999, 3},
    };
    for (const auto& c : casos)
        EXPECT_EQ(categoriaDoCodigo(l, c.codigo), c.categoria) << c.codigo;
    EXPECT_EQ(categoriaDoCodigo(LimitesCodigo{}, 10), 0); // a branch without its row refuses all
}

// The position of a label is its category minus 1, so an installation renames categories without
// moving them. Index 5 is category 6, "Credores Diversos" by default and "Clientes à Vista" for
// installation 142.
TEST(CodigosClifor, RotulosPorInstalacao)
{
    EXPECT_EQ(rotulosCategorias(0).join('|'), "Clientes|Vendedores|Fornecedores|Transportadoras|Bancos|Credores Diversos");
    EXPECT_EQ(rotulosCategorias(142)[5], "Clientes à Vista");
    EXPECT_EQ(rotulosCategorias(97).mid(1).join('|'), "Vistoriadores|Fornecedores|Transportadoras|Seguradoras|Corretoras");
    EXPECT_EQ(rotulosCategorias(277).mid(4).join('|'), "Agências Publicidade|Clientes Atacado");
}

// The text is cut at each single space, so two spaces in a row give an empty word between them. An
// empty text gives one empty word and not an empty list, so there is a first word to read even
// then.
TEST(PesquisasClifor, PalavrasDaPesquisa)
{
    EXPECT_EQ(palavrasPesquisa("ana maria"), QStringList({"ana", "maria"}));
    EXPECT_EQ(palavrasPesquisa("a  b"), QStringList({"a", "", "b"}));
    EXPECT_EQ(palavrasPesquisa(""), QStringList({""}));
}

// ---- the registry on both engines ----------------------------------------------------

// Branch 1's ranges: clients 1-899999 (last 100), sellers 900000-909999,
// carriers 910000-919999, banks 920000-929999, creditors 930000-949999,
// suppliers 950000-999999 (last 950010), and a seventh range 2000000 to
// 3000000 no rule reads. Clients 10 "ANA" and 20 "BRUNO"; 30 has no category.
class CadastroClientes : public teste::TesteClientes {
protected:
    void SetUp() override
    {
        TesteClientes::SetUp();
        gravaLinha("Limitcod", {{"Filial", 1},
                                {"Cod_IniCli", 1},       {"Cod_FimCli", 899999}, {"UltCod_Cli", 100},
                                {"Cod_IniVen", 900000},  {"Cod_FimVen", 909999}, {"UltCod_Ven", 900000},
                                {"Cod_IniTra", 910000},  {"Cod_FimTra", 919999}, {"UltCod_Tra", 910000},
                                {"Cod_IniBan", 920000},  {"Cod_FimBan", 929999}, {"UltCod_Ban", 920000},
                                {"Cod_IniDiv", 930000},  {"Cod_FimDiv", 949999}, {"UltCod_Div", 930000},
                                {"Cod_IniFor", 950000},  {"Cod_FimFor", 999999}, {"UltCod_For", 950010},
                                {"Cod_IniOut", 2000000}, {"Cod_FimOut", 3000000}, {"UltCod_Out", 2000000}});
        // The three clients differ on purpose: ANA has a CPF, BRUNO has none, and CARLA has
        // category 0, which a later save is expected to repair.
        cliente(10, "ANA", 1, "12345678909");
        cliente(20, "BRUNO", 1, "");
        cliente(30, "CARLA", 0, "");
    }

    // Stores a client that a save can accept without further data: active and with country 1058,
    // since a blank country stops a save. Tests that need another state change the row afterwards
    // with SQL.
    static void cliente(int codigo, const QString& nome, int tipo, const QString& cgc, int filial = 1)
    {
        gravaLinha("CLIFOR", {{"Filial", filial}, {"Cod_Clifor", codigo}, {"NOME", nome}, {"Tipo", tipo},
                              {"CGC", cgc}, {"Ativo", true}, {"Cod_Pais", "1058"}});
    }
    /// Opens the registry modally, shown with every password granted, runs
    /// `passo` on it and closes it; the modal call's result.
    static int naTela(const std::function<void(TFoCadastroCliFor&)>& passo)
    {
        registraFormulariosCadastros();
        // The script must be ready before the modal call below, which returns only after the
        // scripted step has run in the user's place.
        DialogosRoteiro roteiro;
        roteiro.dialogo("FoCadastroCliFor", [&](QDialog& d) -> int {
            auto& tela = static_cast<TFoCadastroCliFor&>(d);
            // Set before the window is shown, because opening the registry already asks for a
            // password.
            tela.logica().autorizaSenha = [](int) { return true; };
            tela.show();
            // Lets the events of the showing, such as the first focus, be handled before the step
            // looks at the window.
            QApplication::processEvents();
            passo(tela);
            tela.close();
            return int(QDialog::Accepted);
        });
        return AbreCadastroClientesModal();
    }
    /// Shows the registry, every password granted, and starts including `codigo`.
    static void incluiNaTela(TFoCadastroCliFor& tela, const QString& codigo)
    {
        tela.logica().autorizaSenha = [](int) { return true; };
        tela.show();
        QApplication::processEvents();
        // The script ends with this helper, but the inclusion stays open: the caller has to save
        // or cancel it.
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), codigo);
        tela.BotaoIncluirClick();
    }
    // Gives "<nenhum>" when the client has no row in the table, so a missing row can be told from
    // a null column. The name goes into the SQL as it is, which lets callers pass an expression
    // such as COALESCE(E_Mail, '').
    static QVariant campo(const QString& tabela, const QString& nome, int codigo, int filial = 1)
    {
        QSqlQuery q = bancoEmpresa().executa(
            QStringLiteral("SELECT %1 FROM %2 WHERE Filial = ? AND Cod_Clifor = ?").arg(nome, tabela), {filial, codigo});
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<nenhum>"));
    }
    // Last code used in one of branch 1's ranges, chosen by the column suffix: "Cli", "Ven" or
    // "For".
    static qint64 ultimo(const char* sufixo)
    {
        return bancoEmpresa().escalar(QStringLiteral("SELECT UltCod_%1 FROM Limitcod WHERE Filial = 1").arg(sufixo)).toLongLong();
    }


};

// The registry opens with the focus in the name search: what the clerk
// types goes there and finds the client; after a cancelled inclusion the
// focus is back there.
TEST_P(CadastroClientes, AbreComOFocoNaPesquisaPorNome)
{
    naTela([](TFoCadastroCliFor& tela) {
        auto* pesquisa = tela.findChild<QLineEdit*>("EdPesquisa");
        ASSERT_TRUE(pesquisa);
        EXPECT_EQ(QApplication::focusWidget(), pesquisa);
        // The key goes to whichever widget has the focus and not to the search edit by name, so
        // the test fails if the focus is elsewhere. "B" then leads to BRUNO, client 20.
        QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("B"));
        QApplication::sendEvent(QApplication::focusWidget(), &b);
        EXPECT_EQ(pesquisa->text(), "B");
        EXPECT_EQ(tela.logica().Tabela["Cod_Clifor"].AsInteger(), 20);
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString("300"));
        tela.BotaoIncluirClick();
        ASSERT_TRUE(tela.logica().editando());
        tela.BotaoCancelarClick();
        EXPECT_EQ(QApplication::focusWidget(), pesquisa);
    });
}

// Covers the opening: the password asked, the repair of empty activity, the default order and the
// filter by situation. With DORA added there are four clients, of which one is inactive and three
// are active, BRUNO among them once his null has been filled.
TEST_P(CadastroClientes, AbreComAtivosTodosEOrdemNome)
{
    bancoEmpresa().executa("UPDATE CLIFOR SET Ativo = NULL WHERE Cod_Clifor = 20");
    gravaLinha("CLIFOR", {{"Filial", 1}, {"Cod_Clifor", 40}, {"NOME", "DORA"}, {"Ativo", false}, {"Tipo", 1}});
    auto l = abre();
    EXPECT_EQ(senhas_, QList<int>({14}));
    EXPECT_EQ(l->titulo(), "Cadastro de clientes");
    EXPECT_EQ(campo("CLIFOR", "Ativo", 20).toBool(), true); // empty activity became active
    EXPECT_EQ(l->Tabela.IndexName(), "Nome do Cliente/Fornecedo");
    EXPECT_EQ(l->Tabela.RecordCount(), 4); // "Todos"
    l->mudaSituacao(SituacaoCliente::Inativos);
    EXPECT_EQ(l->Tabela.RecordCount(), 1);
    EXPECT_EQ(l->Tabela["NOME"].AsString(), "DORA");
    l->mudaSituacao(SituacaoCliente::Ativos);
    EXPECT_EQ(l->Tabela.RecordCount(), 3);
    // The "Cgc" order: the category, then the number.
    l->mudaOrdem(3);
    // The key is the category digit followed by the number: category 1 and CPF 12345678909 are
    // searched as "112345678909".
    EXPECT_TRUE(l->pesquisa("112345678909"));
    EXPECT_EQ(l->Tabela["Cod_Clifor"].AsInteger(), 10);
    l->FormClose();

    // A refused opening password closes the screen; installation 144 asks none.
    recusadas_ = {14};
    // Built by hand because abre() expects the opening to succeed.
    auto recusada = std::make_unique<ClienteLogica>();
    recusada->autorizaSenha = [this](int c) { return !recusadas_.contains(c); };
    EXPECT_FALSE(recusada->FormShow());
    EXPECT_FALSE(recusada->FormPaint());
    contexto().FatModNf = 144;
    // Zero here means that no password is asked at opening.
    EXPECT_EQ(configCliFor().senhaAbertura, 0);
}

// Follows new codes from the prompt to the last code of their range: wrong and repeated ones, the
// supplier password, the dialog that proposes a code, and what a cancel gives back. The ranges are
// changed and at last deleted along the way, so the order of the blocks matters.
TEST_P(CadastroClientes, CodigoNovoRegrasEDevolucao)
{
    auto l = abre();
    senhas_.clear();
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo"), QString("abc"));
        roteiro.mensagem(Casa::texto("Codigo invalido").tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_FALSE(l->BotaoIncluirClick());
        roteiro.entrada(Casa::texto("Codigo"), QString("10"));
        roteiro.mensagem(Casa::texto("Codigo ja existe").tipo(TipoMensagem::Informacao), Botao::Ok);
        EXPECT_FALSE(l->BotaoIncluirClick());
        // Seven characters open the dialog with the text; no row chosen
        // keeps it, and the seventh range gives it no category.
        roteiro.entrada(Casa::texto("Codigo"), QString("2500000"));
        // The edit must already hold the seven characters typed in the prompt. Accepting without
        // choosing a category leaves the code as it is.
        roteiro.dialogo("TLimiteCodigo", [](QDialog& d) {
            EXPECT_EQ(d.findChild<QLineEdit*>("EdProximo")->text(), "2500000");
            return int(QDialog::Accepted);
        });
        roteiro.mensagem(Casa::texto("Codigo Fora Dos Intervalos Autorizado"), Botao::Ok);
        EXPECT_FALSE(l->BotaoIncluirClick());
    }
    EXPECT_EQ(senhas_, QList<int>({131})); // 2500000 lies above the suppliers' gate

    // The supplier gate looks at the new code, not at the row in the list.
    senhas_.clear();
    recusadas_ = {131};
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 10));
    EXPECT_FALSE(inclui(*l, "960000"));
    EXPECT_EQ(senhas_, QList<int>({131}));
    // The refusal came before the last supplier code was moved, so it is still the 950010 of the
    // setup.
    EXPECT_EQ(ultimo("For"), 950010);

    // An empty answer: the dialog proposes the client range's next code.
    senhas_.clear();
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo"), QString(""));
        roteiro.dialogo("TLimiteCodigo", [](QDialog& d) {
            // Choosing the first category proposes the last client code plus 1: 100 + 1 = 101.
            // That code lies below the suppliers' range, so no password is asked.
            d.findChild<QRadioButton*>("Categoria1")->click();
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(l->BotaoIncluirClick());
    }
    EXPECT_TRUE(senhas_.isEmpty());
    EXPECT_EQ(l->Tabela["Cod_Clifor"].AsInteger(), 101);
    EXPECT_EQ(l->Tabela["Tipo"].AsInteger(), 1);
    EXPECT_EQ(ultimo("Cli"), 101); // taken at once
    // The complement row is written as soon as the inclusion starts, with "M" as its first value.
    // That is why the cancel below has to remove it as well as give the code back.
    EXPECT_EQ(campo("CLIFOR2", "Sexo", 101).toString(), "M");
    l->BotaoCancelarClick();
    EXPECT_EQ(ultimo("Cli"), 100); // given back: it was this code
    EXPECT_EQ(campo("CLIFOR2", "Sexo", 101).toString(), "<nenhum>");
    EXPECT_EQ(campo("CLIFOR", "NOME", 101).toString(), "<nenhum>");

    // A free code below the last one moves nothing and gives nothing back;
    // the complement another screen made stays.
    gravaLinha("CLIFOR2", {{"Filial", 1}, {"Cod_Clifor", 50}, {"Sexo", "F"}, {"CASA", "A"}});
    ASSERT_TRUE(inclui(*l, "50"));
    EXPECT_EQ(ultimo("Cli"), 100);
    l->BotaoCancelarClick();
    EXPECT_EQ(ultimo("Cli"), 100);
    EXPECT_EQ(campo("CLIFOR2", "Sexo", 50).toString(), "F");

    // 30000 moves no last code; codes in two ranges move both.
    EXPECT_FALSE(avancaUltimoCodigo(bancoEmpresa(), 1, CodigoSemAvanco));
    // Moves the start of the sellers' range down to 800000, so that 850000 lies both there and in
    // the clients' 1 to 899999.
    bancoEmpresa().executa("UPDATE Limitcod SET Cod_IniVen = 800000, UltCod_Ven = 0 WHERE Filial = 1");
    EXPECT_TRUE(avancaUltimoCodigo(bancoEmpresa(), 1, 850000));
    EXPECT_EQ(ultimo("Cli"), 850000);
    EXPECT_EQ(ultimo("Ven"), 850000);
    // A code is given back only when it is still the last one of its category. With 850000 as the
    // last, 849000 changes nothing, while 850000 itself takes the last code down to 849999.
    EXPECT_FALSE(devolveUltimoCodigo(bancoEmpresa(), 1, 2, 849000)); // not the cancelled code
    EXPECT_TRUE(devolveUltimoCodigo(bancoEmpresa(), 1, 2, 850000));
    EXPECT_EQ(ultimo("Ven"), 849999);

    // A branch without ranges refuses every code.
    bancoEmpresa().executa("DELETE FROM Limitcod");
    DialogosRoteiro roteiro;
    roteiro.entrada(Casa::texto("Codigo"), QString("200"));
    roteiro.mensagem(Casa::texto("Codigo Fora Dos Intervalos Autorizado"), Botao::Ok);
    EXPECT_FALSE(l->BotaoIncluirClick());
}

// Each case starts from a filled inclusion, spoils or adds one thing and expects one message. The
// installation number selects the rule under test; those marked 0 apply without a special
// installation. A stopped save must leave the edit open, the dataset still inserting and the
// tables untouched.
TEST_P(CadastroClientes, GravacaoParaNaPrimeiraFaltaSemEscreverNada)
{
    struct Caso {
        int fatModNf;
        std::function<void(ClienteLogica&)> prepara;
        const char* mensagem;
    };
    // Makes a step that writes one control. It copies just the pointers, which is enough because
    // string literals last for the whole run.
    const auto valor = [](const char* controle, const char* texto) {
        return [=](ClienteLogica& l) { l.defineValor(controle, QString::fromUtf8(texto)); };
    };
    const Caso casos[] = {
        {0, valor("EdNome", " "), "O campo nome deve ser preenchido!"},
        {0, valor("edCodPais", ""), "Código País em branco."},
        {51, valor("EdEstado", ""), "UF em branco!"},
        {51, [](ClienteLogica& l) { l.Tabela["LIMITCRED"].SetAsFloat(1500); }, "Limite de crédito não pode ser maior que R$ 1.000,00"},
        {8, valor("EdNome", "EMPRESA"), "CNPJ em branco!"},
        {163, [](ClienteLogica& l) { l.Tabela["CGC"].SetAsString("1"); l.defineValor("EdCepEnd", "90000000"); }, "Fone1 em branco!"},
        {152, valor("EdNome", "EMPRESA"), "Enquadramento em branco"},
        {0, valor("MeDataCad", "31/02/2026"), "Data Invalida:31/02/2026"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // The number is set before the registry is opened, and each case opens a new one, so no
        // rule of the case before is carried over.
        contexto().FatModNf = c.fatModNf;
        auto l = abre();
        ASSERT_TRUE(inclui(*l, "200"));
        l->defineValor("EdNome", "NOVO");
        l->defineValor("EdEstado", "RS");
        l->defineValor("edCodPais", "1058");
        // Runs after the common values are in. In the other order the name or state that a case
        // blanks would be filled again.
        c.prepara(*l);
        {
            DialogosRoteiro roteiro;
            roteiro.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
            EXPECT_FALSE(l->BotaoGravarClick());
        }
        EXPECT_TRUE(l->editando());
        EXPECT_EQ(l->Tabela.State(), dsInsert);
        EXPECT_EQ(campo("CLIFOR", "NOME", 200).toString(), "<nenhum>");
        // The code handed to other screens is set by a completed save, so here it keeps the zero
        // of a fresh context.
        EXPECT_EQ(contexto().ClienteCadastrado, 0);
        l->BotaoCancelarClick();
        l->FormClose();
        // Drops the shared client data module between cases, as the fixture does after a test, so
        // the next registry starts with its own.
        liberaDMClifor();
    }
    // Nothing was logged for the stopped saves.
    EXPECT_EQ(bancoEmpresa().escalar("SELECT COUNT(*) FROM CLIFOR WHERE Cod_Clifor = 200").toInt(), 0);
}

// Goes through a whole inclusion and a whole alteration and reads each trace they leave: client,
// account, change log and audit. The order of the steps matters, since the number check at the end
// uses the CPF that client 10 has kept.
TEST_P(CadastroClientes, GravaInclusaoEAlteracaoComRegistroDeMudancas)
{
    gravaLinha("FATURCFG", {{"Filial", 1}, {"Contabil", "S"}});
    auto l = abre();
    ASSERT_TRUE(inclui(*l, "200"));
    EXPECT_EQ(l->dm.TCadCon.State(), dsInsert);
    // A new client has the "Contabilidade" page but no "Crédito" page. The alteration further down
    // shows the opposite.
    EXPECT_EQ(l->paginasVisiveis().join('|'), "Endereço|Dados Complementares|Observações|Contabilidade|Pessoas");
    l->defineValor("EdNome", "NOVO CLIENTE");
    l->defineValor("edCodPais", "1058");
    // A street without a number is told but does not stop the save, and the empty number is stored
    // as 0.
    l->defineValor("MeNumeroCob", "");
    l->defineValor("EdEndCob", "RUA B");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Falta o numero no endereco RUA B"), Botao::Ok);
        ASSERT_TRUE(l->BotaoGravarClick());
    }
    EXPECT_FALSE(l->editando());
    EXPECT_EQ(contexto().ClienteCadastrado, 200);
    EXPECT_EQ(campo("CLIFOR", "NOME", 200).toString(), "NOVO CLIENTE");
    EXPECT_EQ(campo("CLIFOR", "NUM_COB", 200).toInt(), 0);
    EXPECT_EQ(campo("CLIFOR", "Sistema", 200).toString(), "0");
    EXPECT_EQ(campo("CLIFOR", "Tipo", 30).toInt(), 1); // repaired by the save
    // With "Contabil" set to "S" the save also writes an account: its level is the code filled to
    // six digits, 200 becoming "000200".
    EXPECT_EQ(bancoEmpresa().escalar("SELECT Nivel9 || '/' || Nome FROM Contas WHERE Cod_Reduz = 200").toString(),
              "000200/NOVO CLIENTE");
    EXPECT_EQ(l->Tabela["Cod_Clifor"].AsInteger(), 200);

    // An alteration: password 41, the concept kept when 215 is refused, the
    // participant change log, the audit row after the post.
    gravaLinha("Conceito", {{"Cod_Conc", 1}, {"DESC_CONC", "BOM"}});
    bancoEmpresa().executa("UPDATE CLIFOR SET Cod_Conc = 1 WHERE Cod_Clifor = 10");
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 10));
    // The concept was written directly with SQL after the list had been loaded, so the row must be
    // read again before the alteration starts from it.
    l->Tabela.Refresh();
    senhas_.clear();
    // Refuses just the password of the concept. The change from 1 to 2 is then undone with a
    // message naming the old concept, while the new name is saved all the same.
    recusadas_ = {215};
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_EQ(l->paginasVisiveis().join('|'), "Endereço|Dados Complementares|Observações|Crédito|Pessoas");
    EXPECT_EQ(l->valor("EdNome").toString(), "ANA");
    l->defineValor("EdNome", "ANA MARIA");
    l->Tabela["Cod_Conc"].SetAsInteger(2);
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("este permanece igual a :\r\r1-BOM"), Botao::Ok);
        ASSERT_TRUE(l->BotaoGravarClick());
    }
    EXPECT_EQ(senhas_, QList<int>({215, 41}));
    EXPECT_EQ(campo("CLIFOR", "Cod_Conc", 10).toInt(), 1);
    EXPECT_EQ(campo("CLIFOR", "NOME", 10).toString(), "ANA MARIA");
    // The participant log keeps the name as it was before the alteration, not the new one.
    EXPECT_EQ(campo("Sped_AlteraClifor", "Nome", 10).toString(), "ANA");
    EXPECT_EQ(contexto().ClienteCadastrado, 10);
    QSqlQuery q = bancoEmpresa().executa(
        QStringLiteral("SELECT Acao, Log FROM %1 ORDER BY 1").arg(TabelaLogSistema(QDate::currentDate())));
    QStringList log;
    while (q.next())
        log << q.value(0).toString() + ":" + q.value(1).toString();
    // The lines are looked up one by one because the query sorts by action alone, and rows with
    // the same action have no fixed order. A client without a number ends in "Cgc " with nothing
    // after it.
    EXPECT_TRUE(log.contains("E:Edição de Cliente | 10 |ANA MARIA Cgc 12345678909")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("I:Inclusão Cliente | 200 |NOVO CLIENTE Cgc ")) << log.join('\n').toStdString();

    // Another client of the same category with the number: told, not stopped.
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 20));
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("CNPJ ja cadastrado no cliente: 10"), Botao::Ok);
    EXPECT_FALSE(l->verificaCgc("12345678909"));
}

// The guards work in pairs: entering the field notes the old value, and leaving it compares, asks
// for the password and puts the old value back on a refusal. An entry call is therefore needed
// before each leaving that is to be compared with a new starting value.
TEST_P(CadastroClientes, GuardasDoLimiteEDaTransferencia)
{
    auto l = abre();
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 10));
    ASSERT_TRUE(l->BotaoAlterarClick());
    senhas_.clear();
    l->entraLimite();
    // One thousand million is above the largest limit accepted and is cut to 999999999.99. The
    // change still asks for password 136, with the client's code noted in the context for the
    // password log.
    l->Tabela["LIMITCRED"].SetAsFloat(1000000000.0);
    EXPECT_TRUE(l->saiLimite(false));
    EXPECT_DOUBLE_EQ(l->Tabela["LIMITCRED"].AsFloat(), 999999999.99);
    EXPECT_EQ(senhas_, QList<int>({136}));
    EXPECT_EQ(contexto().RegistroLogSenha, "Cliente: 10");

    recusadas_ = {136};
    l->entraLimite();
    l->Tabela["LIMITCRED"].SetAsFloat(500);
    EXPECT_TRUE(l->saiLimite(true)); // leaving for "Cancelar" asks nothing
    EXPECT_FALSE(l->saiLimite(false));
    // The refused 500 is replaced by the value the field had on entry, the 999999999.99 of the
    // step before.
    EXPECT_DOUBLE_EQ(l->Tabela["LIMITCRED"].AsFloat(), 999999999.99);
    // Installation 78 does not ask for this password: 136 is still among the refused ones, and yet
    // the change passes.
    contexto().FatModNf = 78;
    l->Tabela["LIMITCRED"].SetAsFloat(500);
    EXPECT_TRUE(l->saiLimite(false));

    l->entraTransfIcms();
    l->Tabela["Transf_ICMS"].SetAsFloat(12);
    l->saiTransfIcms();
    l->BotaoCancelarClick();
    // The audit row is written when the field is left, so it remains although the alteration is
    // cancelled. There is nothing between "de" and "para" because the client had no rate before.
    EXPECT_EQ(bancoEmpresa()
                  .escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Log LIKE 'Alterou %% de Transf. de Icms de  para 12| 10 |ANA Cgc%'")
                               .arg(TabelaLogSistema(QDate::currentDate())))
                  .toInt(),
              1);
}

// BRUNO gets a different "Sistema" from the other two, which leaves ANA and CARLA for this user.
// The restriction must survive a change of situation, and a search by code may not reach him
// either.
TEST_P(CadastroClientes, UsuarioUsuVeSoClientesEmQualquerSituacao)
{
    contexto().FatModNf = 132;
    contexto().NivelUsuario = "USU";
    bancoEmpresa().executa("UPDATE CLIFOR SET Sistema = CASE WHEN Cod_Clifor = 20 THEN '1' ELSE '0' END");
    auto l = abre();
    EXPECT_EQ(l->Tabela.RecordCount(), 2);
    l->mudaSituacao(SituacaoCliente::Ativos);
    EXPECT_EQ(l->Tabela.RecordCount(), 2);
    EXPECT_FALSE(l->Tabela.Locate("Cod_Clifor", 20));
}

// The clerk includes client 300 with the controls alone, and the modal call gives back that code.
// The result comes from the save and not from the dialog's own answer, which is merely Accepted.
TEST_P(CadastroClientes, JanelaModalDevolveOClienteGravado)
{
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 5}, {"NOME_VENDE", "VITOR"}});
    gravaLinha("Vendedor", {{"Filial", 2}, {"Cod_Vende", 6}, {"NOME_VENDE", "OUTRA FILIAL"}});
    const int codigo = naTela([](TFoCadastroCliFor& tela) {
        EXPECT_EQ(tela.Grade->modelo().rowCount(), 3);
        auto* vendedor = qobject_cast<QComboBox*>(tela.controle("EdVendedor"));
        // Ends the step here with a readable failure, since the lines below would use a null
        // pointer.
        if (!vendedor) {
            ADD_FAILURE() << "sem a lista de vendedores";
            return;
        }
        EXPECT_EQ(vendedor->count(), 1); // the branch's sellers
        EXPECT_EQ(vendedor->itemText(0), "VITOR");
        DialogosRoteiro dentro;
        dentro.entrada(Casa::texto("Codigo"), QString("300"));
        tela.BotaoIncluir->click();
        auto* nome = qobject_cast<QLineEdit*>(tela.controle("EdNome"));
        EXPECT_EQ(tela.focusWidget(), nome); // typing starts on the name
        nome->setText("joana");
        tela.logica().maiusculas = true;
        // Setting the text does not emit textEdited, which Qt keeps for typing, so the signal is
        // sent by hand to set off the change to upper case.
        emit nome->textEdited("joana");
        EXPECT_EQ(nome->text(), "JOANA"); // the screen types in upper case
        qobject_cast<QLineEdit*>(tela.controle("edCodPais"))->setText("1058");
        vendedor->setCurrentIndex(0);
        // As with typing, choosing from code does not emit activated, and it is this signal that
        // carries the seller into the record.
        emit vendedor->activated(0);
        tela.BotaoGravar->click();
        EXPECT_FALSE(tela.logica().editando());
    });
    EXPECT_EQ(codigo, 300);
    EXPECT_EQ(campo("CLIFOR", "NOME", 300).toString(), "JOANA");
    EXPECT_EQ(campo("CLIFOR", "Cod_Vend1", 300).toInt(), 5);
}

// While the client is being altered, a CLIENTE address saved from "+" goes
// into the empty e-mail edit; the client row is not posted behind it.
TEST_P(CadastroClientes, EmailClienteDoMaisPreencheOEditEmEdicao)
{
    naTela([](TFoCadastroCliFor& tela) {
        EXPECT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
        tela.BotaoAlterar->click();
        EXPECT_TRUE(tela.logica().editando());
        auto* mais = tela.findChild<QPushButton*>("BotaoMaisEmails");
        auto* email = qobject_cast<QLineEdit*>(tela.controle("EdEmail"));
        if (!mais || !email) {
            ADD_FAILURE() << "sem o botão + ou o edit do e-mail";
            return;
        }
        DialogosRoteiro dentro;
        // The e-mail window opens inside the click further down, so its script comes first, with
        // another script inside it for the notice that the save brings up.
        dentro.dialogo(ClasseEmailsClifor, [](QDialog& e) {
            auto& w = dynamic_cast<TFoCadEmailsClifor&>(e);
            DialogosRoteiro aviso;
            aviso.mensagem(Casa::contem("adicionado ao cadastro do cliente"), Botao::Ok);
            EXPECT_TRUE(w.logica().incluir());
            w.logica().tabela()["Tipo"].SetAsString("0");
            w.logica().tabela()["Email"].SetAsString("b@x.com");
            EXPECT_TRUE(w.logica().gravar());
            // The address was already stored by gravar(), so closing the window with Rejected
            // loses nothing.
            return int(QDialog::Rejected);
        });
        mais->click();
        EXPECT_EQ(email->text(), "b@x.com");
        // The address is in the edit but not yet in the client's row. COALESCE makes a null column
        // and an empty one read alike. The cancel that follows then drops the edited value.
        EXPECT_EQ(campo("CLIFOR", "COALESCE(E_Mail, '')", 20).toString(), "");
        tela.BotaoCancelarClick();
    });
}

// The address window must open on the key of the client under the cursor, branch 1 and code 20,
// and not on the first client of the list.
TEST_P(CadastroClientes, MaisEnderecosComecaNoClienteDoCadastro)
{
    naTela([](TFoCadastroCliFor& tela) {
        EXPECT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
        auto* mais = tela.findChild<QPushButton*>("Button12");
        if (!mais) {
            ADD_FAILURE() << "sem o botão + Endereços";
            return;
        }
        DialogosRoteiro dentro;
        dentro.dialogo("TfoCadEnderecos", [](QDialog& e) {
            auto& w = dynamic_cast<TfoCadEnderecos&>(e);
            w.show();
            EXPECT_EQ(w.escolha().atual(), (QVariantList{1, 20}));
            return int(QDialog::Rejected);
        });
        mais->click();
    });
}

// The names hold the characters that mean something to SQL: a quote, "%" and "_". Each one typed
// must match itself and nothing more. AXB is there because it would also match "A_B" if the
// underscore were taken as a wildcard, and clients 43 and 46 belong to branch 2 to tell searches
// of all branches from those of one.
TEST_P(CadastroClientes, PesquisasComAspasPorCentoESublinhado)
{
    for (const auto& [codigo, nome, filial] : {std::tuple{41, "O'BRIEN", 1}, {42, "100% ALGODAO", 1}, {43, "A_B", 2},
                                               {44, "AXB", 1}, {45, "MARIA DA SILVA", 1}, {46, "SILVA MARIA", 2}})
        cliente(codigo, nome, 1, "", filial);
    // Walks the whole result from the first row and leaves the dataset at its end, so a test that
    // needs a current row has to position it again.
    auto nomes = [](DataSet& d) {
        QStringList r;
        for (d.First(); !d.Eof(); d.Next())
            r << d["NOME"].AsString();
        return r;
    };
    {
        DialogoPesquisaClifor d(TipoPesquisaClifor::Avancada, "'");
        EXPECT_EQ(nomes(d.dados()), QStringList({"O'BRIEN"}));
    }
    {
        // Taken as a wildcard, "%" would bring the whole registry instead of one client.
        DialogoPesquisaClifor d(TipoPesquisaClifor::Avancada, "%");
        EXPECT_EQ(nomes(d.dados()), QStringList({"100% ALGODAO"}));
    }
    {
        DialogoPesquisaClifor d(TipoPesquisaClifor::Avancada, "_"); // every branch
        EXPECT_EQ(nomes(d.dados()), QStringList({"A_B"}));
    }
    {
        DialogoPesquisaClifor d(TipoPesquisaClifor::Avancada, "brien"); // case as typed
        EXPECT_TRUE(nomes(d.dados()).isEmpty());
    }
    {
        // Words in any order, typed in lower case, of this branch only.
        DialogoPesquisaClifor d(TipoPesquisaClifor::PorPalavras);
        // The words are tried in any order, so "silva maria" finds MARIA DA SILVA. SILVA MARIA
        // fits the words too but is in branch 2.
        d.EdPesquisa->setText("silva maria");
        d.filtra();
        EXPECT_EQ(nomes(d.dados()), QStringList({"MARIA DA SILVA"}));
    }
    {
        // The headers' F5 reaches it through the form registry and reads the pick from it.
        registraFormulariosCadastros();
        // The pointer of the base class owns the dialog; the cast below is just a view of it and
        // must not be deleted.
        std::unique_ptr<QObject> o(formularios().cria("TfoConsClientePedido"));
        auto* d = qobject_cast<DialogoPesquisaClifor*>(o.get());
        ASSERT_NE(d, nullptr);
        d->EdPesquisa->setText("maria");
        d->filtra();
        d->escolhe();
        EXPECT_EQ(d->property("NomeClientePesquisado").toString(), "MARIA DA SILVA");
        // The pick is offered twice, as properties of the dialog and in the context, and both must
        // name the same client.
        EXPECT_EQ(d->property("ClientePesquisado").toInt(), contexto().ClientePesquisado);
    }
    {
        // The general search: every branch, a prefix ignoring case is one seek.
        DialogoPesquisaClifor d(TipoPesquisaClifor::Geral);
        // Belongs to the dialog and is valid only while `d` lives.
        PesquisaGeralLogica& g = *d.geral();
        EXPECT_TRUE(g.busca("sil"));
        EXPECT_EQ(g.Clifor["NOME"].AsString(), "SILVA MARIA");
        EXPECT_FALSE(g.busca("ZZ"));
        EXPECT_EQ(g.Clifor["NOME"].AsString(), "SILVA MARIA"); // no move
        // Order 0 searches by code, so the same call now takes "43" as a client number.
        g.mudaOrdem(0);
        EXPECT_TRUE(g.busca("43"));
        EXPECT_EQ(g.Clifor["NOME"].AsString(), "A_B");
        // Any value other than 0 would do: it shows that closing without a pick clears the client
        // left from an earlier search.
        contexto().ClientePesquisado = 7;
        d.BotaoFechar->click();
        EXPECT_EQ(contexto().ClientePesquisado, 0);
    }
}

// ---- replication -------------------------------------------------------------------------

// One registry shared by the first `quantas` companies; the user in store 01.
Contexto& empresasComClienteUnico(int quantas)
{
    Contexto& c = contexto();
    c.ClienteUnico = true;
    c.LojaAtual = 1;
    // All three companies are filled in below, but this count says how many take part. With 2, the
    // third is not a target.
    c.QuantidadeEmpresas = quantas;
    // Each entry holds the store number, the company's directory and the name shown. The directory
    // is what the replication messages and results use.
    c.TabelaEmpresas[0] = {"01", "EMPRESA", "Matriz"};
    c.TabelaEmpresas[1] = {"02", "LOJA2", "Loja 2"};
    c.TabelaEmpresas[2] = {"03", "LOJA3", "Loja 3"};
    return c;
}

// Store 2 already has client 20, so the copy there clashes while store 3 receives it: one failing
// target must not stop the others. The second half changes the context so that the set of targets
// is chosen by the installation instead of the shared registry.
TEST_P(CadastroClientes, ReplicaParaAsEmpresasEAvisaOAlvoQueFalha)
{
    Contexto& c = empresasComClienteUnico(3);
    {
        // The block lets go of the connections to the other companies before the replication
        // starts working on them.
        auto loja2 = amb().outraConexao("LOJA2");
        loja2->garanteTabela(QStringLiteral("CLIFOR"));
        loja2->executa("INSERT INTO CLIFOR (Filial, Cod_Clifor, NOME) VALUES (1, 20, 'JA EXISTE')");
        amb().outraConexao("LOJA3")->garanteTabela(QStringLiteral("CLIFOR"));
    }
    Banco& origem = bancoEmpresa();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("Cliente não replicado em LOJA2"), Botao::Ok);
        // "I" only inserts, which is why the existing row is an error. The result lists the
        // directories that failed, so an empty list means that all went well.
        EXPECT_EQ(replicaCliente(origem, 20, "I"), QStringList({"LOJA2"}));
    }
    auto nomeEm = [&](const QString& dir, int codigo) {
        auto b = amb().outraConexao(dir);
        return b->escalar("SELECT NOME FROM CLIFOR WHERE Filial = 1 AND Cod_Clifor = ?", {codigo}).toString();
    };
    EXPECT_EQ(nomeEm("LOJA3", 20), "BRUNO");
    EXPECT_EQ(nomeEm("LOJA2", 20), "JA EXISTE"); // its transaction left it whole
    // An alteration replaces the copies.
    origem.executa("UPDATE CLIFOR SET NOME = 'BRUNO S' WHERE Cod_Clifor = 20");
    // "A" replaces what the target has, so the row that made LOJA2 fail before is now overwritten
    // and no target is reported.
    EXPECT_TRUE(replicaCliente(origem, 20, "A").isEmpty());
    EXPECT_EQ(nomeEm("LOJA2", 20), "BRUNO S");
    EXPECT_EQ(nomeEm("LOJA3", 20), "BRUNO S");

    // Installation 172 saves into the head office: it is the source and
    // never a target, even when the user works in another company.
    c.ClienteUnico = false;
    c.FatModNf = 172;
    // Store 2 is now the current one and is left out, so LOJA2 keeps the name from the copy
    // before.
    c.LojaAtual = 2;
    auto matriz = amb().outraConexao("EMPRESA");
    origem.executa("UPDATE CLIFOR SET NOME = 'BRUNO M' WHERE Cod_Clifor = 20");
    EXPECT_TRUE(replicaCliente(origem, 20, "A").isEmpty());
    EXPECT_EQ(nomeEm("EMPRESA", 20), "BRUNO M");
    EXPECT_EQ(nomeEm("LOJA3", 20), "BRUNO M");
    EXPECT_EQ(nomeEm("LOJA2", 20), "BRUNO S"); // the current store is skipped
}

// The set comes from the settings file and not from the built-in ones. Both tables named there
// must be copied, although CLIFOR alone was created in store 2 beforehand.
TEST_P(CadastroClientes, ConjuntoFixoDaConfiguracaoPulaALojaAtual)
{
    // Installation 500's set from the settings file: stores 2 and 3, the
    // current one skipped; the rows of branch 1 go, the code bound.
    QFile ini(amb().pastaInstalacao() + "/ReplicaClientes.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The section is the installation number. Each target is a directory and its store number,
    // joined by "|", and the last key leaves out the store the user is in.
    ini.write("[500]\nAlvos=LOJA2|2, LOJA3|3\nTabelas=Clifor, Clifor2\nPulaLojaAtual=true\n");
    ini.close();
    // The context is set after the file is written, so the replication finds the section of
    // installation 500 when it runs.
    contexto().FatModNf = 500;
    contexto().LojaAtual = 3;
    amb().outraConexao("LOJA2")->garanteTabela(QStringLiteral("CLIFOR"));
    gravaLinha("CLIFOR2", {{"Filial", 1}, {"Cod_Clifor", 10}, {"Sexo", "F"}});
    QList<int> posicoes; // what the caption shows, target by target
    EXPECT_TRUE(replicaCliente(bancoEmpresa(), 10, "I", [&](int p) { posicoes << p; }).isEmpty());
    // Store 3 is the current one, so the callback hears of store 2 alone.
    EXPECT_EQ(posicoes, QList<int>({2}));
    auto loja2 = amb().outraConexao("LOJA2");
    EXPECT_EQ(loja2->escalar("SELECT NOME FROM CLIFOR WHERE Filial = 1 AND Cod_Clifor = 10").toString(), "ANA");
    EXPECT_EQ(loja2->escalar("SELECT Sexo FROM CLIFOR2 WHERE Filial = 1 AND Cod_Clifor = 10").toString(), "F");
    auto loja3 = amb().outraConexao("LOJA3");
    // The table is created only now, after the replication, so that the count has something to
    // read. Zero rows show that the skipped store received nothing.
    loja3->garanteTabela(QStringLiteral("CLIFOR"));
    EXPECT_EQ(loja3->escalar("SELECT COUNT(*) FROM CLIFOR").toInt(), 0);
}

// Three independent rules that depend on the installation, the user's level or the client's code.
// Each block sets its own installation number and closes its edit before the next one starts.
TEST_P(CadastroClientes, VendedorDadosPorNivelEWebFactoring)
{
    auto l = abre();
    for (const char* t : {"ObserCli", "CttCliFo", "UF", "MUNIC", "RamoAtiv", "PAISES", "Vencto"})
        EXPECT_TRUE(bancoEmpresa().existeTabela(t)) << t;
    // Finds a field's entry by its control name. It throws when there is none, because a reference
    // has to point at something, and gtest reports the exception as a failure of this test.
    auto entrada = [&](const char* controle) -> const CampoCadastro& {
        for (const auto& c : l->config().campos)
            if (c.controle == controle)
                return c;
        throw std::runtime_error(controle);
    };
    const CampoCadastro& nome = entrada("EdNome");
    const CampoCadastro& vendedor = entrada("EdVendedor");

    // Installation 51 keeps the main data of an existing client to "ADM"
    // and "SUP"; an include that follows types the name again.
    contexto().FatModNf = 51;
    contexto().NivelUsuario = "USU";
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 10));
    ASSERT_TRUE(l->BotaoAlterarClick());
    // The name is locked for this user but the seller is not: the rule covers the main data and
    // not the whole page.
    EXPECT_FALSE(l->campoHabilitado(nome));
    EXPECT_TRUE(l->campoHabilitado(vendedor));
    l->BotaoCancelarClick();
    ASSERT_TRUE(inclui(*l, "300"));
    EXPECT_TRUE(l->campoHabilitado(nome));
    l->BotaoCancelarClick();
    contexto().NivelUsuario = "SUP";
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 10));
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_TRUE(l->campoHabilitado(nome));
    l->BotaoCancelarClick();

    // Installation 121: entering the seller asks password 103; a refusal
    // locks it, "-" included, until the next alteration.
    contexto().FatModNf = 121;
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 10));
    ASSERT_TRUE(l->BotaoAlterarClick());
    // A seller has to be present so that the clearing can be seen to do nothing while locked.
    l->Tabela["Cod_Vend1"].SetAsInteger(5);
    senhas_.clear();
    recusadas_ = {103};
    EXPECT_FALSE(l->entraVendedor());
    EXPECT_EQ(senhas_, QList<int>({103}));
    EXPECT_FALSE(l->campoHabilitado(vendedor));
    l->limpaVendedor();
    // The lock holds for the "-" button too: seller 5 is still there.
    EXPECT_EQ(l->Tabela["Cod_Vend1"].AsInteger(), 5);
    l->BotaoCancelarClick();
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_TRUE(l->campoHabilitado(vendedor));
    recusadas_.clear();
    EXPECT_TRUE(l->entraVendedor());
    l->limpaVendedor();
    // Clearing stores seller 0 and not a null.
    EXPECT_EQ(l->Tabela["Cod_Vend1"].AsInteger(), 0);
    l->BotaoCancelarClick();

    // "Cliente Web Factoring" belongs to codes above 899999, stored as "S"
    // or "N"; a save of any other client leaves the field alone.
    contexto().FatModNf = 0;
    // 900005 is in the sellers' range and above 899999, so the rule is on. For client 10 it is
    // off, and after a save the column is still null instead of "N".
    ASSERT_TRUE(inclui(*l, "900005"));
    EXPECT_TRUE(l->regra("webFactoring"));
    l->defineValor("EdNome", "FACTOR");
    l->defineValor("edCodPais", "1058");
    l->defineValor("CbWebFactoring", true);
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(campo("CLIFOR", "Web_Factoring", 900005).toString(), "S");
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 10));
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_FALSE(l->regra("webFactoring"));
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_TRUE(campo("CLIFOR", "Web_Factoring", 10).isNull());
    EXPECT_EQ(l->titulo(), "Cadastro de Clientes");
}

// The user works in branch 1 but the account list must show branch 3's, so each of the two
// branches gets one account. The installation number is set before the window is built, since the
// window is what is being checked.
TEST_P(CadastroClientes, JanelaContasDaFilial3RotulosECodigoLidoAteOErro)
{
    // Installation 78 chooses the account among branch 3's; the Address page
    // punctuates the CPF, the credit page shows the term's days.
    contexto().FatModNf = 78;
    registraFormulariosCadastros();
    gravaLinha("Contas", {{"Filial", 1}, {"Cod_Reduz", 11}, {"Nome", "CONTA DA 1"}});
    gravaLinha("Contas", {{"Filial", 3}, {"Cod_Reduz", 33}, {"Nome", "CONTA DA 3"}});
    gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 2}, {"VCT_VENC1", 30}, {"VCT_VENC2", 60}, {"VCT_VENC3", 0},
                          {"Descricao", "30/60"}});
    bancoEmpresa().executa("UPDATE CLIFOR SET Vct_Codigo = 2 WHERE Cod_Clifor = 10");
    TFoCadastroCliFor tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    QApplication::processEvents();

    // Under "Codigo" a text that is not a number is refused and the edit
    // keeps the number read so far.
    tela.logica().mudaOrdem(0);
    tela.ComboOrdem->setCurrentIndex(0);
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Codigo invalido").tipo(TipoMensagem::Erro), Botao::Ok);
        tela.EdPesquisa->setText("2x");
        // Sent by hand because setText does not report typing. The "x" is refused and "2" stays;
        // with no client 2 in the list, the search stops at 10, the next code above.
        emit tela.EdPesquisa->textEdited("2x");
    }
    EXPECT_EQ(tela.EdPesquisa->text(), "2");
    EXPECT_EQ(tela.logica().Tabela["Cod_Clifor"].AsInteger(), 10); // the nearest code

    tela.BotaoAlterar->click();
    ASSERT_TRUE(tela.logica().editando());
    // A missing control gives a text with its name in place of a null pointer, so the comparison
    // fails with a clear message.
    auto texto = [&](const char* nome) {
        auto* e = qobject_cast<QLineEdit*>(tela.controle(nome));
        return e ? e->text() : QString("<sem %1>").arg(nome);
    };
    EXPECT_EQ(texto("LbCgcEndereco"), "123.456.789-09");
    EXPECT_EQ(texto("LbDiasVenc"), "30/60");
    auto* contas = qobject_cast<QComboBox*>(tela.controle("DBLCBoxContab"));
    ASSERT_NE(contas, nullptr);
    ASSERT_EQ(contas->count(), 1);
    EXPECT_EQ(contas->itemText(0), "CONTA DA 3");
    // isHidden tells whether the control itself was hidden. isVisible would also be false for a
    // control that merely sits on a page not in front.
    EXPECT_TRUE(tela.controle("EdNumOnLine")->isHidden()); // installation 123's
    tela.BotaoCancelar->click();
    tela.close();
}

// With two companies there is one target, store 2. The save must show its number in the caption
// and block the window during the copy, then put both back.
TEST_P(CadastroClientes, JanelaMostraOAlvoDaCopiaSemAceitarEntrada)
{
    empresasComClienteUnico(2);
    amb().outraConexao("LOJA2")->garanteTabela(QStringLiteral("CLIFOR"));
    TFoCadastroCliFor tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    QApplication::processEvents();
    QStringList vistos; // caption and whether the window takes input, per step
    // The window's own handler is kept and called first, so that the caption and the state noted
    // afterwards are the ones it has just set.
    auto original = tela.cliente().aoReplicar;
    tela.cliente().aoReplicar = [&] {
        original();
        vistos << tela.windowTitle() + (tela.isEnabled() ? "|livre" : "|ocupada");
    };
    ASSERT_TRUE(inclui(tela.cliente(), "300"));
    tela.cliente().defineValor("EdNome", "JOANA");
    tela.cliente().defineValor("edCodPais", "1058");
    ASSERT_TRUE(tela.cliente().BotaoGravarClick());
    // One step for store 2 and a last one after the copies, which restores the caption and gives
    // the window back.
    EXPECT_EQ(vistos, QStringList({"Cadastro de Clientes 2|ocupada", "Cadastro de Clientes|livre"}));
    EXPECT_EQ(tela.windowTitle(), "Cadastro de Clientes");
    tela.close();
}

// The contacts post at once, even while the client is being included; the
// memo is written only by the client's save, in consult it cannot be typed.
TEST_P(CadastroClientes, ContatosNaHoraEObservacoesComOCliente)
{
    TFoCadastroCliFor tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    QApplication::processEvents();
    auto* memo = tela.findChild<QPlainTextEdit*>("MemoObsCli");
    auto* pessoas = tela.findChild<PainelListaDetalhe*>("PainelPessoas");
    ASSERT_TRUE(memo && pessoas);
    // Reads the stored memo and not the edit, so the checks show when the text really reaches the
    // table.
    const auto observacoes = [](int codigo) { return leObservacoesCliente(bancoEmpresa(), 1, codigo); };
    const auto contatos = [](int codigo) {
        return bancoEmpresa().escalar("SELECT COUNT(*) FROM CttCliFo WHERE Filial = 1 AND Cod_CliFor = ?", {codigo}).toInt();
    };

    ASSERT_TRUE(inclui(tela.cliente(), "300"));
    pessoas->incluir();
    pessoas->edit("Nome")->setText("JOSE");
    pessoas->gravar();
    // Client 300 is not saved yet and the contact is already stored: the panel does not wait for
    // the client's save.
    EXPECT_EQ(contatos(300), 1);
    memo->setPlainText("nunca gravado");
    tela.BotaoCancelarClick();
    EXPECT_EQ(observacoes(300), "");

    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
    tela.BotaoAlterarClick();
    ASSERT_TRUE(tela.logica().editando());
    EXPECT_FALSE(memo->isReadOnly());
    memo->setPlainText("paga em dia");
    // The text is in the edit, but the table has none until "Gravar".
    EXPECT_EQ(observacoes(20), "");
    tela.BotaoGravarClick();
    EXPECT_FALSE(tela.logica().editando());
    EXPECT_EQ(observacoes(20), "paga em dia");

    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
    tela.BotaoConsultarClick();
    EXPECT_EQ(memo->toPlainText(), "paga em dia");
    EXPECT_TRUE(memo->isReadOnly());
    tela.close();
}

// The installation that registers children: they hang on the client shown,
// numbered at once, and entering an empty sacrament date proposes its place.
TEST_P(CadastroClientes, FilhosNaPaginaCivil)
{
    // Set before the window is built, so that the children's panel is looked up in a window made
    // for this installation.
    contexto().FatModNf = 39;
    TFoCadastroCliFor tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    QApplication::processEvents();
    auto* filhos = tela.findChild<PainelListaDetalhe*>("PainelFilhos");
    ASSERT_TRUE(filhos);
    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
    tela.BotaoAlterarClick();
    EXPECT_TRUE(tela.cliente().paginasVisiveis().contains("Civil"));
    filhos->incluir();
    EXPECT_EQ(campo("Filhos", "Numero", 20).toInt(), 1); // posted with its number
    QFocusEvent entra(QEvent::FocusIn);
    // The focus event is sent directly to the edit, so the proposal does not depend on which
    // window or page is active.
    QApplication::sendEvent(filhos->edit("BT_DATA"), &entra);
    EXPECT_EQ(filhos->logica().tabela()["BT_LOCAL"].AsString(), "Novo Hamburgo");
    filhos->cancelar();
    // The child was posted when the inclusion began, so cancelling has to delete a stored row and
    // not just forget a pending one.
    EXPECT_EQ(campo("Filhos", "Numero", 20).toString(), "<nenhum>");
    tela.BotaoCancelarClick();
    tela.close();
}

// A branch that registers personal data: the two pages edit the client's
// complement row, saved with the client and dropped by its cancel; a branch
// that does not hides them.
TEST_P(CadastroClientes, DadosPessoaisNoComplementoDoCliente)
{
    gravaLinha("Filial", {{"Filial", 1}, {"DADOSPESSO", "S"}});
    // Only client 20 starts with a complement. Client 10 has none, which is what tells a created
    // row from an updated one further down.
    gravaLinha("CLIFOR2", {{"Filial", 1}, {"Cod_Clifor", 20}, {"PROFISSAO", "PEDREIRO"}, {"CASA", "A"}, {"VlrAluga", 500.0}});
    TFoCadastroCliFor tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    QApplication::processEvents();
    // Gives null when the control is missing or is no line edit. The four used first are checked
    // in the next line before they are read.
    auto edit = [&](const char* nome) { return qobject_cast<QLineEdit*>(tela.controle(nome)); };
    ASSERT_TRUE(edit("EdCli2PROFISSAO") && edit("EdCli2VlrAluga") && edit("EdCli2PARENTE") && edit("EdPessNome"));

    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
    tela.BotaoConsultarClick();
    EXPECT_TRUE(tela.cliente().paginasVisiveis().contains("Dados Pessoais"));
    EXPECT_TRUE(tela.cliente().paginasVisiveis().contains("Dados Pess.Adicionais"));
    EXPECT_EQ(edit("EdCli2PROFISSAO")->text(), "PEDREIRO");
    EXPECT_EQ(edit("EdPessNome")->text(), "BRUNO");
    EXPECT_FALSE(edit("EdCli2PROFISSAO")->isEnabled());
    tela.BotaoCancelarClick();

    // Client 10 has no complement yet: the alter adds it, the save fills it.
    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 10));
    tela.BotaoAlterarClick();
    ASSERT_TRUE(tela.logica().editando());
    EXPECT_EQ(edit("EdCli2PROFISSAO")->text(), ""); // not client 20's
    edit("EdCli2PROFISSAO")->setText("PROFESSORA");
    edit("EdCli2PARENTE")->setText("IRMA");
    edit("EdCli2DATANASC")->setText("03/04/1980");
    // The options are found by their visible text and clicked as a user would. "Feminino" is
    // stored as "F", the value checked below.
    for (auto* r : tela.controle("DBRGSexo")->findChildren<QRadioButton*>())
        if (r->text() == "Feminino")
            r->click();
    tela.BotaoGravarClick();
    EXPECT_FALSE(tela.logica().editando());
    EXPECT_EQ(campo("CLIFOR2", "PROFISSAO", 10).toString(), "PROFESSORA");
    EXPECT_EQ(campo("CLIFOR2", "PARENTE", 10).toString(), "IRMA");
    EXPECT_EQ(campo("CLIFOR2", "Sexo", 10).toString(), "F");
    EXPECT_EQ(campo("CLIFOR2", "DATANASC", 10).toDate(), QDate(1980, 4, 3));

    // A cancelled alteration writes nothing; "Própria" clears the rent.
    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
    tela.BotaoAlterarClick();
    // An amount without cents is shown without decimals, so 500.0 reads "500".
    EXPECT_EQ(edit("EdCli2VlrAluga")->text(), "500");
    EXPECT_TRUE(edit("EdCli2VlrAluga")->isEnabled());
    // Choosing "Própria" sets the rent to 0 and locks it, because rent has no place for a home of
    // one's own. This first time the change is thrown away by the cancel; the second time it is
    // saved.
    for (auto* r : tela.controle("DBRGMora")->findChildren<QRadioButton*>())
        if (r->text() == "Própria")
            r->click();
    EXPECT_EQ(edit("EdCli2VlrAluga")->text(), "0");
    EXPECT_FALSE(edit("EdCli2VlrAluga")->isEnabled());
    edit("EdCli2PROFISSAO")->setText("NUNCA GRAVADO");
    tela.BotaoCancelarClick();
    EXPECT_EQ(campo("CLIFOR2", "PROFISSAO", 20).toString(), "PEDREIRO");
    // Starts again from the stored row, which the cancel left as it was. Saving now stores the
    // home as "P" and the rent as 0.
    tela.BotaoAlterarClick();
    for (auto* r : tela.controle("DBRGMora")->findChildren<QRadioButton*>())
        if (r->text() == "Própria")
            r->click();
    tela.BotaoGravarClick();
    EXPECT_EQ(campo("CLIFOR2", "CASA", 20).toString(), "P");
    EXPECT_EQ(campo("CLIFOR2", "VlrAluga", 20).toDouble(), 0.0);
    tela.close();

    bancoEmpresa().executa("UPDATE Filial SET DADOSPESSO = 'N' WHERE Filial = 1");
    // The branch was changed with SQL, so a registry opened afterwards is used to see that the
    // pages are gone.
    auto l = abre();
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 20));
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_FALSE(l->paginasVisiveis().contains("Dados Pessoais"));
    l->BotaoCancelarClick();
}

// From the name a new client's first page is walked by Enter in its order,
// the country included.
TEST_P(CadastroClientes, EnterPassaPeloCodigoPais)
{
    TFoCadastroCliFor tela;
    incluiNaTela(tela, "300");
    ASSERT_TRUE(tela.logica().editando());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), tela.controle("EdNome"));
    QStringList edits;
    // Stops after four edits. The limit of 12 steps ends the loop even if Enter should leave the
    // focus where it is.
    for (int i = 0; i < 12 && edits.size() < 4; ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_TRUE(w);
        // Only named line edits are noted. Other controls on the way are passed with Enter like
        // the rest but do not enter the expected order.
        if (qobject_cast<QLineEdit*>(w) && !w->objectName().isEmpty())
            edits << w->objectName();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QApplication::processEvents();
    }
    EXPECT_EQ(edits, QStringList({"EdNome", "EdFantasia", "EdEmail", "edCodPais"}));
    tela.BotaoCancelarClick();
    tela.close();
}

// The length after trimming decides the format: 14 digits are punctuated as a CNPJ and 11 as a
// CPF. Other lengths, such as 10 or 15, give an empty text instead of a half-formatted number.
TEST(CadastroClientesTela, CpfCnpjPontuado)
{
    const struct {
        const char* cgc;
        const char* pontuado;
    } casos[] = {{"12345678000195", "12.345.678/0001-95"},
                 {" 12345678909 ", "123.456.789-09"},
                 {"1234567890", ""},
                 {"123456780001951", ""},
                 {"", ""}};
    for (const auto& c : casos)
        EXPECT_EQ(ClienteLogica::formataCgc(c.cgc), c.pontuado) << c.cgc;
}

// Checks the built-in sets without copying anything. Installation 167 has eight targets, with the
// head office in the last place and store 5 to be ignored. Installation 1 has no set, which
// vazia() reports.
TEST(ReplicacaoClifor, ConjuntosPadraoDasInstalacoes)
{
    const ReplicacaoClientes r = replicacaoDaInstalacao(167);
    ASSERT_EQ(r.alvos.size(), 8);
    EXPECT_EQ(r.alvos[2].diretorio, "Tirvel\\Sipelu\\Loja03");
    EXPECT_EQ(r.alvos[7].diretorio, "Tirvel\\Sipelu\\Matriz");
    EXPECT_EQ(r.lojasIgnoradas, QList<int>({5}));
    EXPECT_TRUE(r.pulaLojaAtual);
    EXPECT_EQ(replicacaoDaInstalacao(7).tabelas.size(), 4);
    EXPECT_TRUE(replicacaoDaInstalacao(1).vazia());
}

} // namespace

// Every control of the field list writes its column: set on an alteration
// in the window, read back from the tables after "Gravar". Installation
// 152 chooses the framing on the first page, so it saves a client at all.
TEST_P(CadastroClientes, CamposDaTelaGravamSuasColunas)
{
    contexto().FatModNf = 152;
    // Each list the window chooses from needs a row to offer, or the choice of its key further
    // down would find nothing.
    gravaLinha("Enquadra", {{"Cod_Enq", 3}, {"Descricao", "COMERCIO"}});
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 7}, {"NOME_VENDE", "VENDEDOR B"}});
    gravaLinha("Banco", {{"Filial", 1}, {"Cod_Banco", 4}, {"NOME", "BANCO X"}});
    gravaLinha("Transpor", {{"Tr_Codigo", 9}, {"TR_NOME", "TRANSP"}});
    gravaLinha("RamoAtiv", {{"Codigo", 2}, {"Descricao", "VAREJO"}});
    gravaLinha("Praca", {{"Codigo", "PR1"}, {"Nome", "CENTRO"}});
    TFoCadastroCliFor tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    QApplication::processEvents();
    // Puts a value into a control the way its kind needs it. Each branch also sets off what a
    // user's action would, since writing the value alone would not carry it to the record.
    const auto poe = [&](const char* controle, const QString& valor) {
        QWidget* w = tela.controle(controle);
        if (!w) {
            ADD_FAILURE() << "sem o controle " << controle;
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            // Looks for the stored key and not the text shown. For the seller that is "7" and not
            // "VENDEDOR B". A result of -1 means that the list does not offer it.
            const int i = cb->findData(valor);
            EXPECT_GE(i, 0) << controle;
            cb->setCurrentIndex(i);
            emit cb->activated(i);
        } else if (auto* ck = qobject_cast<QCheckBox*>(w)) {
            // Clicks only when the state differs, because a click on a box already right would
            // switch it off.
            if (ck->isChecked() != (valor == "S"))
                ck->click();
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            EXPECT_TRUE(e->isEnabled() && !e->isReadOnly()) << controle;
            e->setText(valor);
            // Setting the text clears the modified flag, so it is raised again to make the edit
            // count as typed.
            e->setModified(true);
        }
    };
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), "300");
        tela.BotaoIncluirClick();
    }
    ASSERT_TRUE(tela.logica().editando());
    EXPECT_TRUE(tela.controle("DBLCBoxEnquadra")->isVisibleTo(&tela));
    poe("EdNome", "NOVO");
    poe("edCodPais", "1058");
    // Installation 152 refuses a save with an empty framing, so the inclusion needs this choice as
    // well as the name and the country.
    poe("DBLCBoxEnquadra", "3");
    tela.BotaoGravarClick();
    EXPECT_FALSE(tela.logica().editando());
    EXPECT_EQ(campo("CLIFOR", "CodEnquadra", 300).toInt(), 3);

    struct Caso {
        const char *controle, *valor, *tabela, *coluna, *gravado;
    };
    // The column may be an expression: the boolean is turned into "S" or "N" so that both engines
    // give the same text. One of the dates goes to the complement, CLIFOR2, and not to the
    // client's own row.
    const Caso casos[] = {
        {"DBLCBoxEnquadra", "3", "CLIFOR", "CodEnquadra", "3"},
        {"EdComplemento", "SALA 2", "CLIFOR", "COMPLEMENTO", "SALA 2"},
        {"EdComplEnt", "FUNDOS", "CLIFOR", "COMPLENT", "FUNDOS"},
        {"EdHomePage", "www.x.com", "CLIFOR", "HomePage", "www.x.com"},
        {"EdComissao", "3", "CLIFOR", "COMISSAO", "3"},
        {"DBLCBoxVendedor2", "7", "CLIFOR", "Cod_Vend2", "7"},
        {"DBLCBoxBanco", "4", "CLIFOR", "Cod_Banco", "4"},
        {"DBLCBoxTranspor", "9", "CLIFOR", "Cod_Transp", "9"},
        {"DBLCBoxPraca", "PR1", "CLIFOR", "Praca_Banc", "PR1"},
        {"DBLCBoxRamo2", "2", "CLIFOR", "Cod_RamoAtiv2", "2"},
        {"EdSiglaAveb", "ABC", "CLIFOR", "Sigla_AVEB", "ABC"},
        {"MeDataAbertura", "10/01/2020", "CLIFOR", "DataAberturaEmp", "2020-01-10"},
        {"EdCodContabil2", "2101", "CLIFOR", "CODCONTABI", "2101"},
        {"CbIpiSuspenso", "S", "CLIFOR", "CASE WHEN IpiSuspenso THEN 'S' ELSE 'N' END", "S"},
        {"MeDataSuspIpi", "01/02/2026", "CLIFOR2", "DataConcedeSuspIPI", "2026-02-01"},
        {"EdSuframa", "123456789", "CLIFOR", "InscSuframa", "123456789"},
        {"DbeCodCarimbosAdiNFE", "1;2", "CLIFOR", "CodCarimbosAdiNFE", "1;2"},
        {"MeDtIniLimAt", "05/06/2026", "CLIFOR", "DTINILIMAT", "2026-06-05"},
        {"MeDtValConc", "31/12/2026", "CLIFOR", "DT_VALCONC", "2026-12-31"},
        {"EdMaxDiasPrz", "45", "CLIFOR", "MaxDiasPrz", "45"},
        {"EdObsCred", "PAGA EM DIA", "CLIFOR", "OBSERVCRED", "PAGA EM DIA"},
        {"EdVlrMinPed", "150", "CLIFOR", "VlrMinPed", "150"},
    };
    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
    tela.BotaoAlterarClick();
    ASSERT_TRUE(tela.logica().editando());
    for (const Caso& c : casos)
        poe(c.controle, QString::fromUtf8(c.valor));
    tela.BotaoGravarClick();
    EXPECT_FALSE(tela.logica().editando());
    for (const Caso& c : casos) {
        const QVariant v = campo(c.tabela, c.coluna, 20);
        // Two dashes mark an expected date, which is compared in ISO form: "10/01/2020" typed on
        // the screen is read back as "2020-01-10". All other values are compared as text.
        const QString lido = QString::fromLatin1(c.gravado).count('-') == 2 ? v.toDate().toString(Qt::ISODate) : v.toString();
        EXPECT_EQ(lido, QString::fromUtf8(c.gravado)) << c.controle;
    }
    tela.close();
}

// "..." beside "Cód. Contabil - 2" picks one of the branch's accounts
// into the edit, which the save writes.
TEST_P(CadastroClientes, PesquisaDoCodigoContabil2)
{
    // One account in each branch: the dialog may offer only the one of branch 1, hence the count
    // of 1 inside the script.
    gravaLinha("Contas", {{"Filial", 1}, {"Cod_Reduz", 77}, {"Nome", "CLIENTES DIVERSOS"}});
    gravaLinha("Contas", {{"Filial", 2}, {"Cod_Reduz", 78}, {"Nome", "OUTRA FILIAL"}});
    TFoCadastroCliFor tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    QApplication::processEvents();
    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
    tela.BotaoAlterarClick();
    auto* botao = tela.findChild<QPushButton*>("BotaoPesquisaCodContabil2");
    ASSERT_NE(botao, nullptr);
    {
        DialogosRoteiro roteiro;
        roteiro.dialogo("TFoSelecaoMultipla", [](QDialog& d) {
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            EXPECT_EQ(s.logica().QLista.RecordCount(), 1);
            s.logica().QLista.First();
            // The first call takes the current row into the selection and the second confirms the
            // selection. Only after both does resultado() have something to give.
            s.BtnSelClick();
            s.Btn_selClick();
            return s.resultado().isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
        });
        botao->click();
    }
    EXPECT_EQ(qobject_cast<QLineEdit*>(tela.controle("EdCodContabil2"))->text(), "77");
    tela.BotaoGravarClick();
    EXPECT_FALSE(tela.logica().editando());
    EXPECT_EQ(campo("CLIFOR", "CODCONTABI", 20).toString(), "77");
    tela.close();
}

// With named rights on, the further e-mails (the "+" and the menu's
// "Cadastro de Emails ") need "AcessoCadEmailsClifor".
TEST_P(CadastroClientes, EmailsAdicionaisPedemODireito)
{
    naTela([](TFoCadastroCliFor& tela) {
        ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
        Contexto& c = contexto();
        c.LoginExterno = true;
        c.UsuarioLogado = true;
        c.UsuarioAtual = "ANA";
        c.NivelUsuario = "USU";
        // Rights already looked up are kept, so the cache is emptied after the user changes;
        // otherwise answers found under the earlier user could still apply.
        LiberaCachePermissoes();
        ASSERT_FALSE(tela.Grade->actions().isEmpty());
        DialogosRoteiro dentro; // no e-mail window may open
        dentro.mensagem(Casa::contem("AcessoCadEmailsClifor"), Botao::Ok);
        tela.Grade->actions().first()->trigger();
        // Nothing pending means that the notice was really shown and answered. A silent refusal
        // would leave it in the script.
        EXPECT_EQ(dentro.pendentes(), 0);
        // Put back inside the step, because the helper closes the window after it returns, and the
        // rights tried here should not apply to that.
        c.LoginExterno = false;
        c.UsuarioLogado = false;
        LiberaCachePermissoes();
    });
}

// The client is held before "Confirma exclusao do registro?": one another
// station edits is met with the lock's question; "Não" gives it back.
TEST_P(CadastroClientes, ExclusaoTravaOClienteAntesDaPergunta)
{
    auto l = abre();
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 20));
    {
        // A second station holds the lock on client 20 of branch 1. The names given are the
        // company's directory, the table and the key.
        teste::OutraEstacao outra({"trava", "EMPRESA", "CLIFOR", "1", "20"});
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        EXPECT_FALSE(l->BotaoExcluirClick());
        // Must come before the next attempt, which is meant to get past the lock and reach the
        // deletion's own question.
        outra.libera();
        roteiro.mensagem(Casa::contem("Confirma exclusao do registro?"), Botao::Nao);
        EXPECT_FALSE(l->BotaoExcluirClick());
    }
    EXPECT_EQ(l->Tabela.State(), dsBrowse);
    // The other station can take the same lock again, which shows that answering "Nao" released
    // it.
    teste::OutraEstacao outra({"trava", "EMPRESA", "CLIFOR", "1", "20"}); // free again
    outra.libera();
    EXPECT_EQ(campo("CLIFOR", "NOME", 20).toString(), "BRUNO");
}

namespace {

void duploClique(QWidget* w)
{
    // Sends the double click alone, without the press and release before it, near the top left
    // corner of the widget.
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// The address lists of the registry: the state's municipalities on a double
// click of the code (nothing for a state UF does not know), the search
// button, the country combo both ways, the NF-e stamps starting empty.
TEST_P(CadastroClientes, ListasDoEnderecoPaisECarimbos)
{
    gravaLinha("UF", {{"SgUF", "RS"}, {"coUF", "43"}});
    gravaLinha("UF", {{"SgUF", "SC"}, {"coUF", "42"}});
    gravaLinha("MUNIC", {{"CoMunicipio", "4314902"}, {"NoMunicipio", "PORTO ALEGRE"}});
    gravaLinha("MUNIC", {{"CoMunicipio", "4305108"}, {"NoMunicipio", "CAXIAS DO SUL"}});
    gravaLinha("MUNIC", {{"CoMunicipio", "4205407"}, {"NoMunicipio", "FLORIANOPOLIS"}});
    gravaLinha("PAISES", {{"CODIGO", "1058"}, {"NOME", "BRASIL"}});
    // The code is stored with a leading zero, while the edit is expected to show 639 after the
    // choice.
    gravaLinha("PAISES", {{"CODIGO", "0639"}, {"NOME", "ARGENTINA"}});
    for (int c = 1; c <= 3; ++c)
        gravaLinha("Carimbo", {{"Car_Codigo", c}, {"CAR_DESC1", QStringLiteral("CARIMBO %1").arg(c)}});
    TFoCadastroCliFor tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    QApplication::processEvents();
    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
    tela.BotaoAlterarClick();
    ASSERT_TRUE(tela.logica().editando());
    auto* uf = qobject_cast<QLineEdit*>(tela.controle("EdEstado"));
    auto* codigo = qobject_cast<QLineEdit*>(tela.controle("DbeCodunicipioEndClifor"));
    auto* municipios = tela.findChild<QComboBox*>("DblCodMunicEndCliente");
    ASSERT_TRUE(uf && codigo && municipios);

    // Tab reaches the buttons beside the code right after it; Enter's walk
    // through the fields passes them by.
    const auto proximo = [](QWidget* w) {
        // Follows Qt's focus chain and skips what Tab would not stop at or what is not shown.
        // Visibility is asked relative to the window, so the answer does not depend on the window
        // being on screen.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(w->window()));
        return w;
    };
    EXPECT_EQ(proximo(codigo), tela.findChild<QPushButton*>("SpeedButton1"));
    EXPECT_EQ(proximo(tela.controle("EdCepEnd")), codigo); // the address's fields, then its code
    codigo->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(codigo, &enter);
    EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget()), nullptr);
    EXPECT_NE(QApplication::focusWidget(), codigo);

    // For a state that is not in the UF table the double click leaves the list closed and the code
    // in view.
    uf->setText("XX");
    duploClique(codigo);
    EXPECT_FALSE(municipios->isVisible());
    uf->setText("rs");
    duploClique(codigo);
    ASSERT_TRUE(municipios->isVisible());
    EXPECT_FALSE(codigo->isVisible());
    // State RS has code 43, and the two municipalities whose codes begin with 43 are listed by
    // name, leaving out FLORIANOPOLIS with 42. "rs" in lower case works too. Position 1 is then
    // PORTO ALEGRE, 4314902.
    ASSERT_EQ(municipios->count(), 2);
    EXPECT_EQ(municipios->itemText(0), "CAXIAS DO SUL");
    emit municipios->activated(1);
    EXPECT_EQ(codigo->text(), "4314902");
    EXPECT_TRUE(codigo->isVisible());
    EXPECT_FALSE(municipios->isVisible());

    // The search button: any municipality, one pick, into the code.
    auto* pesquisa = tela.findChild<QPushButton*>("BotaoPesquisaMunicipio");
    ASSERT_NE(pesquisa, nullptr);
    {
        DialogosRoteiro roteiro;
        roteiro.dialogo("TFoSelecaoMultipla", [](QDialog& d) {
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            // Unlike the double click, the button does not filter by state, so all three
            // municipalities are offered.
            EXPECT_EQ(s.logica().QLista.RecordCount(), 3);
            // The code in the edit comes chosen; one pick at most.
            EXPECT_EQ(s.logica().JSel.size(), 1u);
            EXPECT_EQ(s.logica().JSel.empty() ? QString() : s.logica().JSel[0].Codigo, "4314902");
            // The code already in the edit takes the single place allowed, so it is removed before
            // another one is picked.
            s.logica().BtnDelClick(0);
            EXPECT_TRUE(s.logica().QLista.Locate("Codigo", "4205407"));
            s.BtnSelClick();
            s.Btn_selClick();
            return int(QDialog::Accepted);
        });
        pesquisa->click();
    }
    EXPECT_EQ(codigo->text(), "4205407");

    auto* pais = qobject_cast<QLineEdit*>(tela.controle("edCodPais"));
    auto* paises = tela.findChild<QComboBox*>("DBLookupComboBox17");
    ASSERT_TRUE(pais && paises);
    EXPECT_EQ(paises->currentText(), "BRASIL"); // the client's 1058
    const int argentina = paises->findText("ARGENTINA");
    ASSERT_GE(argentina, 0);
    paises->setCurrentIndex(argentina);
    emit paises->activated(argentina);
    EXPECT_EQ(pais->text(), "639");
    pais->setText("1058");
    // setText does not end the editing, so the signal is sent by hand for the combo to follow the
    // code back to BRASIL.
    emit pais->editingFinished();
    EXPECT_EQ(paises->currentText(), "BRASIL");

    auto* carimbos = qobject_cast<QLineEdit*>(tela.controle("DbeCodCarimbosAdiNFE"));
    ASSERT_NE(carimbos, nullptr);
    carimbos->setText("2");
    {
        DialogosRoteiro roteiro;
        roteiro.dialogo("TFoSelecaoMultipla", [](QDialog& d) {
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            EXPECT_TRUE(s.logica().JSel.empty()); // the stored stamp is not pre-selected
            s.logica().QLista.First();
            // The row is not moved by hand: each pick leaves the next stamp current, so three
            // calls collect 1, 2 and 3. The result replaces the "2" typed before.
            for (int i = 0; i < 3; ++i)
                s.BtnSelClick();
            s.Btn_selClick();
            return int(QDialog::Accepted);
        });
        duploClique(carimbos);
    }
    EXPECT_EQ(carimbos->text(), "1,2,3");
    tela.BotaoGravarClick();
    EXPECT_FALSE(tela.logica().editando());
    EXPECT_EQ(campo("CLIFOR", "CodMunicipio", 20).toString(), "4205407");
    EXPECT_EQ(campo("CLIFOR", "Cod_Pais", 20).toString(), "1058");
    EXPECT_EQ(campo("CLIFOR", "CodCarimbosAdiNFE", 20).toString(), "1,2,3");
    // Outside an alteration the stamps' double click opens nothing.
    DialogosRoteiro nada;
    duploClique(carimbos);
    EXPECT_EQ(nada.pendentes(), 0);
    tela.close();
}

// "Contabilidade": the account made with a new client shows its code and
// takes its eight levels from the branch's level lists; an alteration,
// with no account in the making, writes none of them.
TEST_P(CadastroClientes, ContabilidadeNiveisDaContaNova)
{
    // With "Contabil" at "S" the inclusion prepares an account, and that is what makes the
    // "Contabilidade" page appear.
    gravaLinha("FATURCFG", {{"Filial", 1}, {"Contabil", "S"}});
    gravaLinha("Conniv1", {{"Filial", 1}, {"Nivel1", "01"}, {"Descric1", "ATIVO"}});
    gravaLinha("Conniv1", {{"Filial", 2}, {"Nivel1", "09"}, {"Descric1", "DA OUTRA FILIAL"}});
    gravaLinha("Conniv8", {{"Filial", 1}, {"Nivel8", "88"}, {"Descric8", "CLIENTES"}});
    TFoCadastroCliFor tela;
    incluiNaTela(tela, "300");
    ASSERT_TRUE(tela.logica().editando());
    EXPECT_TRUE(tela.logica().paginasVisiveis().contains("Contabilidade"));
    // The account takes the code of the client being included.
    EXPECT_EQ(qobject_cast<QLineEdit*>(tela.controle("EdContaCodigo"))->text(), "300");
    auto* nivel1 = qobject_cast<QComboBox*>(tela.controle("DBLookupComboBox6"));
    auto* nivel8 = qobject_cast<QComboBox*>(tela.controle("DBLookupComboBox20"));
    ASSERT_TRUE(nivel1 && nivel8);
    EXPECT_EQ(nivel1->findData("09"), -1); // another branch's level
    // The first and the last of the eight levels stand for the others. Each is chosen by its
    // stored key and reported with activated, as a user's choice would be.
    for (auto [combo, valor] : {std::pair{nivel1, "01"}, {nivel8, "88"}}) {
        const int i = combo->findData(QString::fromLatin1(valor));
        ASSERT_GE(i, 0) << valor;
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }
    qobject_cast<QLineEdit*>(tela.controle("EdNome"))->setText("NOVO");
    qobject_cast<QLineEdit*>(tela.controle("EdNome"))->setModified(true);
    qobject_cast<QLineEdit*>(tela.controle("edCodPais"))->setText("1058");
    tela.BotaoGravarClick();
    EXPECT_FALSE(tela.logica().editando());
    EXPECT_EQ(bancoEmpresa().escalar("SELECT Nivel1 || '/' || Nivel8 || '/' || Nome FROM Contas WHERE Cod_Reduz = 300").toString(),
              "01/88/NOVO");

    ASSERT_TRUE(tela.logica().Tabela.Locate("Cod_Clifor", 20));
    tela.BotaoAlterarClick();
    ASSERT_TRUE(tela.logica().editando());
    EXPECT_FALSE(tela.logica().paginasVisiveis().contains("Contabilidade"));
    tela.BotaoGravarClick();
    EXPECT_FALSE(tela.logica().editando());
    // The alteration of client 20 adds no account, although the branch still has "Contabil" at
    // "S": the count stays at the one made for client 300.
    EXPECT_EQ(bancoEmpresa().escalar("SELECT COUNT(*) FROM Contas").toInt(), 1);
    tela.close();
}

// Runs the suite on both engines, including the cases defined after the first unnamed namespace
// has closed. The plain TEST cases above take no parameter and run once.
KRAV_NOS_DOIS_MOTORES(CadastroClientes);
