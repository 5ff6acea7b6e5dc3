/*
 * Checks the registry frame at three levels: the plain functions that handle masks and case, the
 * logic object worked without a window, and the whole form with its grid, tabs and keyboard. The
 * ConfigCadastro built by config() feeds the last two, and a test that needs a variation changes
 * its own copy before building the logic object. Bound edits and buffered values meet in the
 * cursor's row at the save, and the tests then read that row by cursor or by SQL. The fixture's
 * four rows, three in branch 1 and one in branch 2, give the searches and the row count their
 * expected numbers.
 */
#include "core/contexto.h"
#include "data/catalogo.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"
#include "ui/cadastro_base.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// In the stored mask 9 is an optional digit and 0 a required one; in Qt 0 is optional and 9
// required, so 90/90/0000 becomes 09/09/9999. The middle part is dropped and the blank character
// kept after the semicolon. An escaped 9 stays a literal nine, and a mask with no third part gets
// no blank character.
TEST(MascaraCadastro, NoveOpcionalZeroObrigatorioAoContrarioDoQt)
{
    const struct {
        const char* guardada;
        const char* qt;
    } casos[] = {
        {"99999;1; ", "00000; "},
        {"90/90/0000;1;_", "09/09/9999;_"},
        {"\\9C-c;0", "\\9X-x"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(mascaraQt(QString::fromLatin1(c.guardada)), QString::fromLatin1(c.qt)) << c.guardada;
}

// ";0;" masks keep only what was typed into their positions.
TEST(MascaraCadastro, LiteraisNaoGuardados)
{
    // With 0 in the second part both separators and blanks are dropped, so 01.5 followed by empty
    // groups is kept as 015. With 1 the date keeps its slashes, and with no mask a.b passes
    // unchanged, dot included.
    const struct {
        const char *texto, *mascara, *guardado;
    } casos[] = {
        {"01.500.0000.000.000000.000000", "##.###.####.###.######.######;0; ", "015000000000000000000000"},
        {"01.5  .    .   .      .      ", "##.###.####.###.######.######;0; ", "015"},
        {"12345", "99999;0; ", "12345"},
        {"01/02/2024", "90/90/0000;1;_", "01/02/2024"}, // literals kept
        {"a.b", "", "a.b"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(textoGuardado(QString::fromLatin1(c.texto), QString::fromLatin1(c.mascara)), QString::fromLatin1(c.guardado))
            << c.texto;
}

// The last argument decides for Caixa::Livre, where true turns rua a into RUA A. Minuscula gives
// lower case even with true, and Maiuscula upper case even with false: a field's own case wins.
TEST(MascaraCadastro, CaixaDoQueSeDigita)
{
    EXPECT_EQ(aplicaCaixa("rua a", Caixa::Livre, false), "rua a");
    EXPECT_EQ(aplicaCaixa("rua a", Caixa::Livre, true), "RUA A");
    EXPECT_EQ(aplicaCaixa("Ana@X.com", Caixa::Minuscula, true), "ana@x.com");
    EXPECT_EQ(aplicaCaixa("rs", Caixa::Maiuscula, false), "RS");
}

// A small registry of the frame: name bound, date and number unbound, a
// fixed list, an edit page shown by a rule, two search orders.
class FrameCampos : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        reiniciaContexto();
        contexto().FilialAtual = 1;
        banco();
        // The table is defined before a cursor opens it. Its key and its Nome index both begin
        // with Filial, so in either search order the rows of one branch stand together.
        Catalogo::global().define(Tabela("CadTeste")
                                      .smallint("Filial")
                                      .integer("Codigo")
                                      .str("Nome", 30)
                                      .date("Data_Cad")
                                      .smallint("Numero")
                                      .str("Tipo", 1)
                                      .memo("Obs")
                                      .chave("Filial;Codigo")
                                      .indice("Nome", "Filial;Nome", true));
        // By code the branch reads 10, 20, 30, but by name Ana 20, Bruno 30, Zelia 10, so a search
        // in the wrong order lands on another row. Abel belongs to branch 2 and would come first
        // by name if the branch were ignored. Only the first element names std::tuple; the others
        // take its type.
        for (const auto& [filial, codigo, nome] : {std::tuple{1, 10, "Zelia"}, {1, 20, "Ana"}, {1, 30, "Bruno"},
                                                   {2, 40, "Abel"}}) {
            Table t("CadTeste");
            t.Open();
            t.Append();
            t["Filial"].SetAsInteger(filial);
            t["Codigo"].SetAsInteger(codigo);
            t["Nome"].SetAsString(nome);
            t.Post();
        }
    }
    void TearDown() override
    {
        reiniciaContexto();
        TesteMotores::TearDown();
    }

    static ConfigCadastro config()
    {
        ConfigCadastro c;
        c.classe = "TFoCadTeste";
        c.nomeForm = "FoCadTeste";
        c.tabela = "CadTeste";
        c.campoFilial = "Filial";
        c.campoCodigo = "Codigo";
        c.estilo = EstiloInclusao::InsercaoPendente;
        c.consulta = true;
        c.enterProximoControle = true;
        // The second value names a rule: Extra is shown only while the rule "extra" holds, and
        // Dados has none.
        c.paginas = {{"Dados", ""}, {"Extra", "extra"}};
        CampoCadastro nome;
        nome.campo = "Nome";
        nome.controle = "EdNome";
        nome.rotulo = "Nome";
        nome.posicaoGrade = 1;
        CampoCadastro data;
        data.campo = "Data_Cad";
        data.controle = "MeDataCad";
        data.tipo = TipoControle::Data;
        // A buffered value is held apart from the cursor: it is taken from the row on an alter and
        // written to the field at the save, which is the moment a bad date is refused.
        data.buffer = true;
        CampoCadastro obs;
        obs.campo = "Obs";
        obs.controle = "MmObs";
        obs.tipo = TipoControle::Memo;
        CampoCadastro numero;
        numero.campo = "Numero";
        numero.controle = "MeNumero";
        numero.tipo = TipoControle::Mascara;
        numero.mascara = "99999;1; ";
        numero.buffer = true;
        numero.pagina = "Extra";
        CampoCadastro tipo;
        tipo.campo = "Tipo";
        tipo.controle = "CbTipo";
        tipo.tipo = TipoControle::ComboFixo;
        tipo.opcoes = {{"Fisica", "F"}, {"Juridica", "J"}};
        // The rule that shows the Extra page also enables this combo, though no page is set for it
        // here.
        tipo.habilitado = "extra";
        // Codigo takes grid column 0 and Nome, by its posicaoGrade, column 1, which is the one the
        // column test hides.
        c.campos = {colunaGrade("Codigo", 0, "Codigo"), nome, data, obs, numero, tipo};
        c.regras["extra"] = [](const CadastroLogica& l) { return l.Modo == "I"; };
        // The function turns the typed text into key values. nullopt says the text cannot be a key
        // in this order, and pesquisa then returns false.
        OrdemPesquisa codigo{"Codigo", "", "Código", [](const QString& t) -> std::optional<QVariantList> {
                                 bool ok = false;
                                 const int n = t.toInt(&ok);
                                 if (!ok)
                                     return std::nullopt;
                                 return QVariantList{n};
                             }, {}};
        OrdemPesquisa nomeOrdem{"Nome", "Nome", "Nome",
                                [](const QString& t) -> std::optional<QVariantList> { return QVariantList{t}; }, {}};
        c.ordens = {codigo, nomeOrdem};
        // An index into ordens: 1 is the name order, and 0 the code order that mudaOrdem(0) picks.
        c.ordemInicial = 1;
        return c;
    }

    static std::unique_ptr<CadastroLogica> abre()
    {
        auto l = std::make_unique<CadastroLogica>(config());
        // EXPECT and not ASSERT: a failing ASSERT_TRUE returns without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(l->FormShow());
        return l;
    }
};

// A module's cursor outlives the screens over it (the clients registry
// over the client module's): each screen's titles go with it when it
// closes, in whatever order two screens over the cursor close, so no open
// of the cursor runs what a closed screen left.
TEST_P(FrameCampos, TelaSobreCursorDeModuloLevaSeusTitulosAoFechar)
{
    Table modulo("CadTeste");
    // Kept as a plain function pointer so that the end of the test can ask the handler for this
    // exact type and compare the address.
    void (*const doModulo)(DataSet&) = [](DataSet& ds) { ds["Nome"].DisplayLabel = "Do modulo"; };
    modulo.AfterOpen = doModulo;
    ConfigCadastro c = config();
    // The explicit Table& matters: without it the lambda would return by value, and not the
    // module's own cursor.
    c.tabelaDoModulo = [&modulo]() -> Table& { return modulo; };
    // Closing and opening runs AfterOpen again, so the title tells whose handlers are hooked at
    // this moment.
    const auto titulo = [&] {
        modulo.Close();
        modulo.Open();
        return modulo["Nome"].DisplayLabel;
    };
    auto primeira = std::make_unique<CadastroLogica>(c);
    auto segunda = std::make_unique<CadastroLogica>(c);
    EXPECT_EQ(titulo(), "Nome");
    // The screen made first closes first, so the second one's title must survive the removal of a
    // hook set before its own.
    primeira.reset();
    EXPECT_EQ(titulo(), "Nome");
    segunda.reset();
    EXPECT_EQ(titulo(), "Do modulo");
    // target gives null when the stored callable has another type, so a wrapper left around the
    // module's handler would fail the test even with the right title.
    auto* resta = modulo.AfterOpen.target<void (*)(DataSet&)>();
    ASSERT_NE(resta, nullptr);
    EXPECT_EQ(*resta, doModulo);
    modulo.AfterOpen = nullptr;
}

TEST_P(FrameCampos, ValoresSemVinculoVemDaLinhaEVoltamNaGravacao)
{
    auto l = abre();
    // Row 20 was written with neither date nor number, so both values start empty.
    ASSERT_TRUE(l->Tabela.Locate("Codigo", 20));
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_EQ(l->valor("MeDataCad").toString(), ""); // an empty date
    EXPECT_EQ(l->valor("MeNumero").toString(), "");
    // Day first: this is 5 March. The number typed next has leading blanks, which must not stop it
    // from being stored as 123.
    l->defineValor("MeDataCad", "05/03/2026");
    l->defineValor("MeNumero", "  123");
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(l->Tabela["Data_Cad"].AsDate(), QDate(2026, 3, 5));
    EXPECT_EQ(l->Tabela["Numero"].AsInteger(), 123);

    // An invalid date is refused and the screen stays in edit.
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_EQ(l->valor("MeDataCad").toString(), "05/03/2026");
    // The text has the form of a date, but February has no day 31.
    l->defineValor("MeDataCad", "31/02/2026");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("not a valid date"), Botao::Ok);
        EXPECT_FALSE(l->BotaoGravarClick());
    }
    EXPECT_TRUE(l->editando());
    l->BotaoCancelarClick();
    // Read by SQL and not from the cursor, to show that the stored row is as the first save left
    // it.
    EXPECT_EQ(bancoEmpresa().escalar("SELECT Numero FROM CadTeste WHERE Codigo = 20").toInt(), 123);
}

TEST_P(FrameCampos, OrdensDePesquisaSeguemOTextoEMantemALinha)
{
    auto l = abre();
    EXPECT_EQ(l->Tabela.IndexName(), "Nome");
    EXPECT_TRUE(l->pesquisa("br"));
    EXPECT_EQ(l->Tabela["Codigo"].AsInteger(), 30); // nearest, ignoring case
    // Zz sorts after Zelia, the last name of the branch, so the search settles on that last row,
    // code 10.
    EXPECT_TRUE(l->pesquisa("Zz"));
    EXPECT_EQ(l->Tabela["Codigo"].AsInteger(), 10);
    l->mudaOrdem(0);
    EXPECT_EQ(l->Tabela["Codigo"].AsInteger(), 10); // the row is kept
    // toInt fails on 1x, so the search is refused. 15 is a number but no row's code, and the next
    // one up, 20, is taken.
    EXPECT_FALSE(l->pesquisa("1x"));
    EXPECT_TRUE(l->pesquisa("15"));
    EXPECT_EQ(l->Tabela["Codigo"].AsInteger(), 20);
    // Code 40 exists only in branch 2. The search still reports true, so it is the row it stands
    // on that has to be checked.
    EXPECT_TRUE(l->pesquisa("40"));
    EXPECT_NE(l->Tabela["Codigo"].AsInteger(), 40); // another branch's row is never reached
}

// Two registries that keep their grid columns each keep their own: hiding a
// column on one and closing it leaves the other's columns as they were.
TEST_P(FrameCampos, ColunasGuardadasPorTela)
{
    // The two screens share table and fields; only the form name differs, and that name is what
    // keeps their column files apart.
    auto tela = [](const char* nomeForm) {
        ConfigCadastro c = config();
        c.nomeForm = QString::fromLatin1(nomeForm);
        c.colunasGuardadas = true;
        return std::make_unique<FormCadastro>(std::make_unique<CadastroLogica>(c));
    };
    QStringList arquivos;
    {
        auto a = tela("FoCadTesteA");
        a->show();
        QApplication::processEvents();
        // The path is asked of the grid while the form is alive; the path outlives the block, the
        // form does not.
        arquivos << arquivoColunasGrid(*a->Grade);
        a->Grade->setColumnHidden(1, true);
        a->close();
    }
    // A file that cannot be read fails the EXPECT and then falls through to true, and so does one
    // with no entry for Nome, without a failure. Only a stored hidden Nome gives false.
    auto nomeVisivel = [](const QString& arquivo) {
        const std::optional<ColunasGrid> cs = leColunas(arquivo);
        EXPECT_TRUE(cs);
        for (const ColunaGrid& c : cs.value_or(ColunasGrid{}))
            if (c.campo == QLatin1String("Nome"))
                return c.visivel;
        return true;
    };
    EXPECT_FALSE(nomeVisivel(arquivos[0]));
    {
        auto b = tela("FoCadTesteB");
        b->show();
        QApplication::processEvents();
        arquivos << arquivoColunasGrid(*b->Grade);
        EXPECT_FALSE(b->Grade->isColumnHidden(1));
        b->close();
    }
    EXPECT_NE(arquivos[0], arquivos[1]);
    EXPECT_EQ(QFileInfo(arquivos[0]).fileName(), QStringLiteral("DbGrid_FoCadTesteA.ini"));
    EXPECT_TRUE(nomeVisivel(arquivos[1]));
    EXPECT_FALSE(nomeVisivel(arquivos[0])); // the other screen's close left it alone
    // Opened again, the screen shows its columns as it was left.
    auto a = tela("FoCadTesteA");
    a->show();
    QApplication::processEvents();
    EXPECT_TRUE(a->Grade->isColumnHidden(1));
    a->close();
}

// A registry window closed with the keyboard gives it back to the window
// it was opened from, as the document windows do (nothing else does
// without a window manager).
TEST_P(FrameCampos, FechadaDevolveOTecladoAQuemAbriu)
{
    QWidget principal;
    principal.show();
    principal.activateWindow();
    QApplication::setActiveWindow(&principal);
    QApplication::processEvents();
    // The last check proves something only if principal had the keyboard before the registry
    // window took it.
    ASSERT_EQ(QApplication::activeWindow(), &principal);
    FormCadastro tela(std::make_unique<CadastroLogica>(config()));
    tela.show();
    tela.activateWindow();
    QApplication::setActiveWindow(&tela);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &tela);
    tela.BotaoFechar->click();
    // The activation may come after the click returns, so the loop lets events run, for at most 20
    // waits of 5 ms, and stops as soon as principal is active.
    for (int i = 0; i < 20 && QApplication::activeWindow() != &principal; ++i)
        QTest::qWait(5);
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &principal);
}

// The label before the order list is the screen's own wording; screens
// that name none keep the frame's.
TEST_P(FrameCampos, RotuloDaOrdemDeCadaTela)
{
    const auto rotulos = [](const ConfigCadastro& c) {
        FormCadastro tela(std::make_unique<CadastroLogica>(c));
        QStringList r;
        // Labels are picked by the beginning both wordings share and gathered in a list, so a
        // second label of the kind would fail the comparison too.
        for (const QLabel* l : tela.findChildren<QLabel*>())
            if (l->text().startsWith(QLatin1String("Ordem ")))
                r << l->text();
        return r;
    };
    EXPECT_EQ(rotulos(config()), QStringList({"Ordem de Pesquisa"}));
    ConfigCadastro c = config();
    c.rotuloOrdem = QStringLiteral("Ordem Pesquisa");
    EXPECT_EQ(rotulos(c), QStringList({"Ordem Pesquisa"}));
}

TEST_P(FrameCampos, PaginasEControlesPorEstadoERegra)
{
    auto logica = std::make_unique<CadastroLogica>(config());
    FormCadastro tela(std::move(logica));
    // The pointer has been moved into the form, so from here on the logic object is reached
    // through it.
    CadastroLogica& l = tela.logica();
    tela.show();
    QApplication::processEvents();
    ASSERT_NE(tela.Paginas, nullptr);
    // Tab 0 is the list and the configured pages follow it: Dados is 1 and Extra is 2.
    EXPECT_TRUE(tela.Paginas->isTabVisible(0));
    EXPECT_FALSE(tela.Paginas->isTabVisible(1));
    EXPECT_EQ(tela.Grade->modelo().rowCount(), 3); // the branch's rows
    auto* tipo = qobject_cast<QComboBox*>(tela.controle("CbTipo"));
    ASSERT_NE(tipo, nullptr);

    ASSERT_TRUE(l.Tabela.Locate("Codigo", 10));
    tela.BotaoConsultar->click();
    EXPECT_EQ(l.Modo, "C");
    EXPECT_FALSE(tela.Paginas->isTabVisible(0));
    EXPECT_TRUE(tela.Paginas->isTabVisible(1));
    EXPECT_FALSE(tela.Paginas->isTabVisible(2)); // its rule wants an include
    EXPECT_FALSE(tela.controle("EdNome")->isEnabled());
    EXPECT_FALSE(tela.BotaoGravar->isEnabled());
    EXPECT_TRUE(tela.BotaoCancelar->isEnabled());
    tela.BotaoCancelar->click();
    EXPECT_TRUE(tela.Paginas->isTabVisible(0));

    {
        DialogosRoteiro roteiro;
        // The include asks for the new code in a dialog; 50 is in none of the fixture's rows, so
        // the later SELECT can only find the row saved here.
        roteiro.entrada(Casa::texto("Codigo"), QString("50"));
        tela.BotaoIncluir->click();
    }
    EXPECT_TRUE(tela.Paginas->isTabVisible(2));
    EXPECT_TRUE(tipo->isEnabled());
    auto* nome = qobject_cast<EditDados*>(tela.controle("EdNome"));
    nome->setText("Carla");
    nome->setModified(true);
    qobject_cast<QLineEdit*>(tela.controle("MeNumero"))->setText("7");
    // Index 1 is Juridica, stored as J. setCurrentIndex does not emit activated, which Qt keeps
    // for a choice made by the user, so the test emits it.
    tipo->setCurrentIndex(1);
    emit tipo->activated(1);
    // Tab leaves a memo of the frame and writes no tab character into it.
    auto* memo = qobject_cast<QPlainTextEdit*>(tela.controle("MmObs"));
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    QApplication::processEvents();
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), memo);
    EXPECT_FALSE(memo->toPlainText().contains('\t'));
    // Enter from the last field goes on to "Gravar", not back to the search.
    tipo->setFocus();
    QApplication::processEvents();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the form and not to the combo that has the focus, so it is the form's own key
    // handling that moves the focus on.
    QApplication::sendEvent(&tela, &enter);
    EXPECT_EQ(QApplication::focusWidget(), tela.BotaoGravar);
    tela.BotaoGravar->click();
    EXPECT_FALSE(l.editando());
    QSqlQuery q = bancoEmpresa().executa("SELECT Nome, Tipo, Numero FROM CadTeste WHERE Codigo = 50");
    ASSERT_TRUE(q.next());
    // The name from the bound edit, J as the option's value and not its caption, and 7 from the
    // buffered number.
    EXPECT_EQ(q.value(0).toString() + q.value(1).toString() + q.value(2).toString(), "CarlaJ7");
    EXPECT_EQ(tipo->currentText(), "Juridica"); // the list follows the row
}

} // namespace

KRAV_NOS_DOIS_MOTORES(FrameCampos);
