#include "auxiliar/tabelas_teste.h"
#include "core/formato.h"
#include "data/sessao.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/leituras_sqlite.h"
#include "support/qt_gtest.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"
#include "ui/modelo_dataset.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

class ControlesDados : public ::testing::Test {
protected:
    void SetUp() override
    {
        amb_.abreEmpresa();
        teste::defineTabelasTeste();
    }

    // Clients 1..n of branch 1, written in one statement.
    static void clientes(int n)
    {
        Table t("Cliente");
        t.Open(); // creates the table
        bancoEmpresa().executa(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO Cliente (Filial, Codigo, Nome, Limite) SELECT 1, i, 'Cliente ' || i, i * 1.5 FROM n",
            {n});
    }

    static void tecla(QWidget& w, int tecla)
    {
        QKeyEvent ev(QEvent::KeyPress, tecla, Qt::NoModifier);
        QApplication::sendEvent(&w, &ev);
    }

    // What the user does in an edit: replaces the text and presses Enter.
    static void digita(EditDados& ed, const QString& texto)
    {
        ed.setText(texto);
        ed.setModified(true);
        tecla(ed, Qt::Key_Return);
    }

    static void mostra(QWidget& w)
    {
        w.resize(500, 300);
        w.show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    static QString nomeNoBanco(int codigo)
    {
        Table t("Cliente");
        t.Open();
        return t.FindKey({1, codigo}) ? t["Nome"].AsString() : QString("(sem linha)");
    }

    teste::AmbienteTeste amb_{Motor::SQLite};
};

TEST_F(ControlesDados, GradeLePorPaginasEMostraComoOsCampos)
{
    clientes(5000);
    Table t("Cliente");
    t.Open();
    t["Limite"].DisplayFormat = "#,##0.00";
    t["Nome"].DisplayLabel = "Nome do cliente";
    GradeDados grade;
    grade.setDataSource(&t);
    mostra(grade);

    ModeloDataSet& m = grade.modelo();
    EXPECT_EQ(m.rowCount(), m.tamanhoPagina()) << "only the first page is read on show";
    EXPECT_TRUE(m.canFetchMore(QModelIndex()));
    grade.scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(m.rowCount(), 2 * m.tamanhoPagina());

    const int cNome = 2, cLimite = 4;
    EXPECT_EQ(m.headerData(cNome, Qt::Horizontal).toString(), "Nome do cliente");
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Filial");
    EXPECT_EQ(m.data(m.index(0, cLimite), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(m.data(m.index(0, cNome), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_EQ(m.texto(199, cLimite), "300,00");
    // Every cell of a row reads as the dataset's fields show it on that row,
    // blank ones included.
    for (int linha : {0, 150}) {
        m.vaiParaLinha(linha);
        for (int c = 0; c < m.columnCount(); ++c)
            EXPECT_EQ(m.texto(linha, c), m.campo(c)->DisplayText()) << "row " << linha << ", column " << c;
    }

    // Only some fields, in the order asked.
    grade.setCampos({"Nome", "Codigo"});
    ASSERT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.texto(3, 0), "Cliente 4");
    EXPECT_EQ(m.rowCount(), 2 * m.tamanhoPagina()) << "the rows read are kept";

    t.Close();
    EXPECT_EQ(m.rowCount(), 0);
    t.Open();
    EXPECT_EQ(m.rowCount(), m.tamanhoPagina());
}

TEST_F(ControlesDados, GradeMostraOsLookupsDeCadaLinha)
{
    clientes(20);
    Table t("Cliente");
    t.AdicionaLookup("NomeVisto", TipoCampo::String, 40, "Filial;Codigo", "Cliente", "Filial;Codigo", "Nome");
    t.Open();
    GradeDados grade;
    grade.setDataSource(&t);
    grade.setCampos({"Codigo", "NomeVisto"});
    mostra(grade);
    ModeloDataSet& m = grade.modelo();
    // A look-up reads the key of its own row, not the current one's.
    EXPECT_EQ(m.texto(0, 1), "Cliente 1");
    EXPECT_EQ(m.texto(7, 1), "Cliente 8");
    EXPECT_EQ(t["Codigo"].AsInteger(), 1) << "the current row stays";
}

TEST_F(ControlesDados, GradeSobreTabelaDeCamposLidosLeSuasColunasUmaVez)
{
    clientes(100);
    Table t("Cliente");
    t.SetCamposLidos({"Codigo"});
    GradeDados grade;
    grade.setCampos({"Codigo", "Nome", "Limite"});
    grade.setDataSource(&t);
    grade.ajustaPaginas(10);
    EXPECT_EQ(t.PaginaInicial(), 11);
    t.Open();
    mostra(grade);
    ModeloDataSet& m = grade.modelo();
    // The grid's columns came with the cursor's page; the cursor's other
    // fields still read right when used.
    EXPECT_TRUE(t.CamposLidos().contains("Nome"));
    EXPECT_FALSE(DataSet::naoLido(t.registroAtual()[t.def().posicao("Nome")]));
    EXPECT_TRUE(DataSet::naoLido(t.registroAtual()[t.def().posicao("Cidade")]));
    ASSERT_GE(m.rowCount(), 11);
    EXPECT_EQ(m.texto(4, 1), "Cliente 5");
    m.vaiParaLinha(4);
    EXPECT_EQ(m.texto(4, 2), t["Limite"].DisplayText());
    EXPECT_DOUBLE_EQ(t["Limite"].AsFloat(), 7.5);
    m.vaiParaLinha(6);
    EXPECT_EQ(t["Nome"].AsString(), "Cliente 7");
    EXPECT_TRUE(t["Cidade"].IsNull());
}

TEST_F(ControlesDados, GradeSomaAosCamposLidosSoAsColunasQueFaltam)
{
    // Columns in another order and case than the names read, one of them
    // missing: only that one is added, once.
    clientes(5);
    Table t("Cliente");
    t.SetCamposLidos({"Nome", "Codigo", "Limite"});
    GradeDados grade;
    grade.setCampos({"codigo", "Cidade", "NOME", "Limite"});
    grade.setDataSource(&t);
    EXPECT_EQ(t.CamposLidos(), QStringList({"Nome", "Codigo", "Limite", "Cidade"}));
    t.Open();
    mostra(grade);
    EXPECT_EQ(t.CamposLidos(), QStringList({"Nome", "Codigo", "Limite", "Cidade"}));
}

TEST_F(ControlesDados, GradeEDataSetAndamJuntos)
{
    clientes(300);
    Table t("Cliente");
    t.Open();
    GradeDados grade;
    grade.setDataSource(&t);
    grade.setCampos({"Codigo", "Nome", "Limite"});
    mostra(grade);
    ModeloDataSet& m = grade.modelo();
    EXPECT_EQ(grade.currentIndex().row(), 0);

    grade.setCurrentIndex(m.index(5, 1));
    EXPECT_EQ(t["Codigo"].AsInteger(), 6);
    t.Next();
    EXPECT_EQ(m.linhaAtual(), 6);
    EXPECT_EQ(grade.currentIndex(), m.index(6, 1)) << "the column is kept";

    // Enter walks the columns of the row and wraps to the first.
    tecla(grade, Qt::Key_Return);
    EXPECT_EQ(grade.currentIndex(), m.index(6, 2));
    tecla(grade, Qt::Key_Return);
    EXPECT_EQ(grade.currentIndex(), m.index(6, 0));
    EXPECT_EQ(t["Codigo"].AsInteger(), 7);
    // The keypad's Enter walks them too, rather than leave the grid.
    QKeyEvent teclado(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(&grade, &teclado);
    EXPECT_EQ(grade.currentIndex(), m.index(6, 1));

    // A row far past those the grid reads on to: the grid's rows are made
    // around it, so the current row is shown, not the list's first rows;
    // the list's last row ends the grid with the rows before it.
    t.Last();
    const int ultima = m.linhaAtual();
    ASSERT_GT(ultima, 0);
    EXPECT_EQ(ultima, m.rowCount() - 1);
    EXPECT_EQ(m.texto(ultima, 0), "300");
    EXPECT_EQ(m.texto(ultima - 1, 0), "299");
    EXPECT_EQ(grade.currentIndex().row(), ultima);
    EXPECT_FALSE(m.canFetchMore(QModelIndex()));

    // Row being inserted: not among the rows; cancelling comes back.
    t.Append();
    EXPECT_EQ(m.linhaAtual(), -1);
    t.Cancel();
    EXPECT_EQ(m.linhaAtual(), ultima);
    EXPECT_EQ(t["Codigo"].AsInteger(), 300);
}

TEST_F(ControlesDados, GradeDeLinhasMarcaALinhaInteiraAondeODataSetVai)
{
    clientes(300);
    Table t("Cliente");
    t.Open();
    GradeDados grade;
    grade.setSelectionBehavior(QAbstractItemView::SelectRows);
    grade.setDataSource(&t);
    grade.setCampos({"Codigo", "Nome", "Limite"});
    mostra(grade);
    QItemSelectionModel& s = *grade.selectionModel();
    const auto linhaInteira = [&](int linha) {
        return s.isRowSelected(linha, QModelIndex()) && s.selectedIndexes().size() == 3;
    };
    // The dataset's own moves: a step, a search, a jump past the rows read.
    t.Next();
    EXPECT_TRUE(linhaInteira(1));
    ASSERT_TRUE(t.FindKey({1, 40}));
    EXPECT_TRUE(linhaInteira(grade.modelo().linhaAtual()));
    t.Last();
    EXPECT_TRUE(linhaInteira(grade.modelo().linhaAtual()));
    // The user's own move marks whole rows as before.
    t.First();
    tecla(grade, Qt::Key_Down);
    EXPECT_TRUE(linhaInteira(1));
    EXPECT_EQ(t["Codigo"].AsInteger(), 2);
}

// A grid with no rows has no current cell to draw the focus on: reached
// with Tab it still shows that the keyboard is there, and stops when it
// leaves.
TEST_F(ControlesDados, GradeVaziaComOFocoMostraQueOTem)
{
    Table t("Cliente");
    t.Open();
    ASSERT_TRUE(t.IsEmpty());
    QWidget janela;
    auto* antes = new QLineEdit(&janela);
    auto* grade = new GradeDados(&janela);
    auto* layout = new QVBoxLayout(&janela);
    layout->addWidget(antes);
    layout->addWidget(grade);
    grade->setDataSource(&t);
    grade->setCampos({"Codigo", "Nome"});
    mostra(janela);
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    antes->setFocus();
    QApplication::processEvents();
    const QImage semFoco = grade->viewport()->grab().toImage();
    QTest::keyClick(antes, Qt::Key_Tab);
    ASSERT_TRUE(grade->hasFocus());
    EXPECT_NE(grade->viewport()->grab().toImage(), semFoco);
    QTest::keyClick(grade, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(antes->hasFocus());
    EXPECT_EQ(grade->viewport()->grab().toImage(), semFoco);
    grade->setDataSource(nullptr);
}

TEST_F(ControlesDados, EditEscreveNoCampoEAGradePostaAoMudarDeLinha)
{
    clientes(20);
    Table t("Cliente");
    t.Open();
    t["Limite"].DisplayFormat = "#,##0.00";
    GradeDados grade;
    grade.setDataSource(&t);
    EditDados nome, limite;
    nome.setDataSource(&t);
    nome.setDataField("Nome");
    limite.setDataSource(&t);
    limite.setDataField("Limite");
    mostra(grade);
    EXPECT_EQ(nome.maxLength(), 40);

    grade.setCurrentIndex(grade.modelo().index(19, 0)); // Codigo 20
    EXPECT_EQ(nome.text(), "Cliente 20");
    EXPECT_EQ(limite.text(), "30,00") << "display text while browsing";

    digita(nome, "Cliente Novo");
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(t["Nome"].AsString(), "Cliente Novo");
    EXPECT_EQ(limite.text(), "30") << "editable text while editing";
    EXPECT_EQ(grade.modelo().texto(19, 2), "Cliente Novo") << "the grid shows the edit";
    EXPECT_EQ(nomeNoBanco(20), "Cliente 20");

    digita(limite, "2500,5");
    grade.setCurrentIndex(grade.modelo().index(3, 0));
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(nomeNoBanco(20), "Cliente Novo");
    EXPECT_EQ(grade.modelo().texto(19, 4), "2.500,50");
    EXPECT_EQ(nome.text(), "Cliente 4");
    EXPECT_EQ(grade.currentIndex().row(), 3);
}

TEST_F(ControlesDados, RecusasSaoAvisadas)
{
    clientes(10);
    Table t("Cliente"), outra("Cliente");
    t.Open();
    outra.Open();
    GradeDados grade;
    grade.setDataSource(&t);
    EditDados nome, limite, codigo;
    for (auto [ed, campo] : {std::pair{&nome, "Nome"}, {&limite, "Limite"}, {&codigo, "Codigo"}}) {
        ed->setDataSource(&t);
        ed->setDataField(campo);
    }
    mostra(grade);
    grade.setCurrentIndex(grade.modelo().index(2, 0)); // Codigo 3

    // The row is being edited elsewhere: asked, given up, the field shown.
    ASSERT_TRUE(outra.FindKey({1, 3}));
    outra.Edit();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro").titulo("Registro bloqueado"),
                         Botao::Cancelar);
        digita(nome, "Outro");
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(nome.text(), "Cliente 3");
    EXPECT_FALSE(nome.isModified());
    outra.Cancel();

    // A text the field does not take stays for the user to mend.
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("'abc' is not a valid floating point value").tipo(TipoMensagem::Erro), Botao::Ok);
        digita(limite, "abc");
    }
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(limite.text(), "abc");
    EXPECT_TRUE(limite.isModified());
    limite.mostraCampo();

    // A post the grid's move cannot make keeps both on the edited row.
    digita(codigo, "1");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Violação de chave.").tipo(TipoMensagem::Erro), Botao::Ok);
        grade.setCurrentIndex(grade.modelo().index(6, 0));
    }
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(grade.currentIndex().row(), 2);
    t.Cancel();
    EXPECT_EQ(codigo.text(), "3");
}

} // namespace

// A search stands the cursor past the grid's first page (as small as the
// grid): the grid reads on to it and shows it as the current row; one far
// past what the grid reads on to (the end of a large list, a number typed)
// is shown too, the grid's rows then starting at it.
TEST_F(ControlesDados, BuscaAlemDaPrimeiraPaginaMostraALinhaNaGrade)
{
    clientes(400);
    Table t("Cliente");
    t.SetFiltroIgual({"Filial"}, {1});
    GradeDados grade;
    grade.setDataSource(&t);
    grade.setCampos({"Codigo", "Nome"});
    grade.ajustaPaginas(5);
    t.Open();
    mostra(grade);
    ModeloDataSet& m = grade.modelo();
    struct Caso {
        const char* como;
        std::function<void()> busca;
        const char* codigo;
    };
    const Caso casos[] = {
        {"perto", [&] { t.FindNearest({1, 15}); }, "15"},
        {"longe", [&] { t.FindNearest({1, 350}); }, "350"},
        {"a última", [&] { t.Last(); }, "400"},
        {"de volta ao início", [&] { t.First(); }, "1"},
        {"longe de novo", [&] { t.FindNearest({1, 200}); }, "200"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        c.busca();
        QApplication::processEvents();
        EXPECT_EQ(t["Codigo"].AsString(), c.codigo);
        ASSERT_GE(grade.currentIndex().row(), 0);
        EXPECT_EQ(m.texto(grade.currentIndex().row(), 0), c.codigo);
    }
    // walking on from a far row reads the rows after it
    grade.setFocus();
    for (int i = 0; i < 8; ++i)
        tecla(grade, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(t["Codigo"].AsString(), "208");
    EXPECT_EQ(m.texto(grade.currentIndex().row(), 0), "208");
}

TEST_F(ControlesDados, GradeDeBuscaTomaAsLinhasQueABuscaLeu)
{
    // A search grid a page high over a cursor whose search page is as high:
    // each seek's statement is the only one, and the rows shown are the
    // ones it read, so a row changed since an earlier seek shows as it is.
    clientes(3000);
    Table t("Cliente");
    t.SetFiltroIgual({"Filial"}, {1});
    t.SetPaginaInicial(9);
    ModeloDataSet m;
    m.setCampos({"Codigo", "Nome"});
    m.setRecomecaNoAtual(true);
    m.setTamanhoPagina(9);
    m.setDataSet(&t);
    t.Open();
    t.FindNearest({1, 40});
    bancoEmpresa().executa("UPDATE Cliente SET Nome = 'MUDOU' WHERE Filial = 1 AND Codigo = 2503");
    struct Caso {
        int codigo;
        int linhas;      // rows the grid holds
        bool maisAdiante; // whether it may fetch more
    };
    for (const Caso c : {Caso{2500, 9, true}, Caso{2995, 6, false}, Caso{10, 9, true}}) {
        teste::LeiturasSqlite leituras(bancoEmpresa());
        t.FindNearest({1, c.codigo});
        EXPECT_EQ(leituras.total(), 1) << c.codigo;
        ASSERT_EQ(m.rowCount(), c.linhas) << c.codigo;
        EXPECT_EQ(m.linhaAtual(), 0) << c.codigo;
        EXPECT_EQ(m.canFetchMore({}), c.maisAdiante) << c.codigo;
        for (int l = 0; l < c.linhas; ++l) {
            const int codigo = c.codigo + l;
            EXPECT_EQ(m.texto(l, 0), QString::number(codigo)) << c.codigo;
            EXPECT_EQ(m.texto(l, 1), codigo == 2503 ? QString("MUDOU") : QString("Cliente %1").arg(codigo)) << c.codigo;
        }
    }
    // Scrolling on reads the rows after the page.
    m.fetchMore({});
    EXPECT_EQ(m.rowCount(), 18);
    EXPECT_EQ(m.texto(17, 0), "27");
}

TEST_F(ControlesDados, GradeDeBuscaRecomecaNaLinhaAchadaEVoltaComSetaAcima)
{
    // A seek far beyond the rows read (the reading on toward it stops at
    // 100 rows): the search grid starts again at the row found, a page
    // from it, and Up on its first row steps back. Its titles are its own,
    // so they hold before the table opens and after it opens again.
    clientes(3000);
    Table t("Cliente");
    t.SetFiltroIgual({"Filial"}, {1});
    GradeDados grade;
    grade.setCampos({"Codigo", "Nome"});
    grade.modelo().setTitulo("Nome", "Descrição");
    grade.modelo().setRecomecaNoAtual(true);
    grade.modelo().setTamanhoPagina(9);
    grade.setDataSource(&t);
    t.Open();
    mostra(grade);
    ModeloDataSet& m = grade.modelo();
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Descrição");
    for (int codigo : {2500, 2999, 40}) {
        t.FindNearest({1, codigo});
        QApplication::processEvents();
        EXPECT_EQ(m.linhaAtual(), 0) << codigo;
        EXPECT_EQ(m.texto(0, 0), QString::number(codigo));
        // A page from it (the view may fetch more to fill itself), the
        // table's end included.
        if (codigo == 2999)
            EXPECT_EQ(m.rowCount(), 2);
        else
            EXPECT_GE(m.rowCount(), 9);
        EXPECT_EQ(grade.currentIndex().row(), 0);
    }
    grade.setFocus();
    tecla(grade, Qt::Key_Down);
    EXPECT_EQ(t["Codigo"].AsInteger(), 41);
    tecla(grade, Qt::Key_Up);
    tecla(grade, Qt::Key_Up);
    EXPECT_EQ(t["Codigo"].AsInteger(), 39);
    EXPECT_EQ(m.texto(m.linhaAtual(), 0), "39");
    // A search past every key stands on the list's last row: the grid ends
    // there with the rows before it, not that row alone; Up walks back.
    t.FindNearest({1, 999999});
    QApplication::processEvents();
    EXPECT_EQ(t["Codigo"].AsInteger(), 3000);
    ASSERT_EQ(m.rowCount(), 9);
    for (int l = 0; l < 9; ++l)
        EXPECT_EQ(m.texto(l, 0), QString::number(2992 + l));
    EXPECT_EQ(m.linhaAtual(), 8);
    EXPECT_EQ(grade.currentIndex().row(), 8);
    EXPECT_FALSE(m.canFetchMore({}));
    tecla(grade, Qt::Key_Up);
    EXPECT_EQ(t["Codigo"].AsInteger(), 2999);
    EXPECT_EQ(grade.currentIndex().row(), 7);
    t.Close();
    t.Open();
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Descrição");
}

namespace {

class GradeNosMotores : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        teste::defineTabelasTeste();
        banco();
    }
};

class TextosDaGrade : public GradeNosMotores {
protected:
    /// Branch 1's clients 1 to n, "Cliente i" with a limit of i * 1.5.
    static void gravaClientes(int n)
    {
        Table carga("Cliente");
        carga.Open();
        for (int i = 1; i <= n; ++i) {
            carga.Append();
            carga["Filial"].SetAsInteger(1);
            carga["Codigo"].SetAsInteger(i);
            carga["Nome"].SetAsString(QString("Cliente %1").arg(i));
            carga["Limite"].SetAsFloat(i * 1.5);
            carga.Post();
        }
    }
    /// `t` opened on `clientes` clients (gravaClientes), shown by `m` with `campos`.
    static void abreNaGrade(Table& t, ModeloDataSet& m, const QStringList& campos, int clientes)
    {
        gravaClientes(clientes);
        m.setCampos(campos);
        m.setDataSet(&t);
        t.Open();
    }
};

} // namespace

TEST_P(TextosDaGrade, TextosGuardadosSeguemOQueMuda)
{
    // The grid keeps a row's texts while it holds the row and writes the
    // next seek's texts into the blocks the view has let go: a text the
    // view still holds stays as it was, and a mask set later, an edit
    // posted and a row another connection changed show at once.
    gravaClientes(30);
    Table t("Cliente");
    t.SetPaginaInicial(9);
    ModeloDataSet m;
    m.setCampos({"Codigo", "Nome", "Limite"});
    m.setRecomecaNoAtual(true);
    m.setTamanhoPagina(9);
    // each row's look from its name, worked out once while its texts are kept
    int regras = 0;
    m.setRegraEstilo([&regras](const ModeloDataSet& g, int l) {
        ++regras;
        const QString nome = g.texto(l, 1);
        return EstiloLinha{nome == "OUTRA" ? QColor(255, 0, 0) : QColor(0, 0, 0), nome.startsWith("NOVO")};
    });
    m.setDataSet(&t);
    t.Open();
    const auto linhaDe = [&](int codigo) {
        for (int l = 0; l < m.rowCount(); ++l)
            if (m.texto(l, 0) == QString::number(codigo))
                return l;
        return -1;
    };
    // each seek lands past the rows held: the grid starts again at it
    t.FindNearest({1, 15});
    ASSERT_EQ(linhaDe(15), 0);
    // Texts are made as the view first asks for their columns: one asked
    // first on a row whose other texts are made, from the right, then a
    // row's miss making every column asked so far; each cell its own.
    EXPECT_EQ(m.texto(2, 2), "25,5");
    EXPECT_EQ(m.texto(2, 1), "Cliente 17");
    EXPECT_EQ(m.texto(2, 0), "17");
    EXPECT_EQ(m.texto(3, 1), "Cliente 18");
    EXPECT_EQ(m.texto(3, 2), "27");
    EXPECT_EQ(m.texto(3, 0), "18");
    const QString seguro = m.texto(0, 1); // as a view's cell holds it
    EXPECT_EQ(seguro, "Cliente 15");
    EXPECT_EQ(m.texto(0, 2), "22,5");
    EXPECT_EQ(m.texto(1, 2), "24");
    const QString precoSeguro = m.texto(0, 2);
    for (const int codigo : {25, 12, 25}) {
        t.FindNearest({1, codigo});
        ASSERT_EQ(linhaDe(codigo), 0) << codigo;
        for (int l = 0; l < m.rowCount(); ++l) {
            // the rows handed over again carry the new rows' keys
            EXPECT_EQ(m.texto(l, 0), QString::number(codigo + l)) << codigo;
            EXPECT_EQ(m.texto(l, 1), QString("Cliente %1").arg(codigo + l)) << codigo;
            EXPECT_EQ(m.texto(l, 2), FloatToStr((codigo + l) * 1.5)) << codigo;
        }
        if (m.rowCount() > 3) {
            m.vaiParaLinha(3);
            EXPECT_EQ(t["Codigo"].AsInteger(), codigo + 3);
            EXPECT_EQ(m.linhaAtual(), 3);
            EXPECT_EQ(m.texto(3, 1), QString("Cliente %1").arg(codigo + 3));
        }
        EXPECT_EQ(seguro, "Cliente 15");
        EXPECT_EQ(precoSeguro, "22,5");
    }
    // a mask given while the rows are shown
    t["Limite"].DisplayFormat = "#,##0.00";
    EXPECT_EQ(m.texto(0, 2), "37,50");
    EXPECT_EQ(m.texto(1, 2), "39,00");
    {
        const QString mascaradoSeguro = m.texto(0, 2);
        t.FindNearest({1, 12});
        ASSERT_EQ(linhaDe(12), 0);
        EXPECT_EQ(m.texto(0, 2), "18,00");
        EXPECT_EQ(m.texto(1, 2), "19,50");
        t.FindNearest({1, 25});
        ASSERT_EQ(linhaDe(25), 0);
        EXPECT_EQ(mascaradoSeguro, "37,50");
        EXPECT_EQ(precoSeguro, "22,5");
    }
    // the rows' looks, asked at every paint of every cell, worked out once
    for (int vez = 0; vez < 2; ++vez)
        for (int l = 0; l < m.rowCount(); ++l)
            EXPECT_EQ(m.estiloLinha(l), EstiloLinha{}) << l;
    EXPECT_EQ(regras, m.rowCount());
    // the current row edited: its look from the fields, at each ask; a
    // cancel brings back the stored one, a post the one posted
    const int atual = m.linhaAtual();
    t.Edit();
    t["Nome"].SetAsString("NOVO NOME");
    EXPECT_EQ(m.texto(atual, 1), "NOVO NOME");
    EXPECT_TRUE(m.estiloLinha(atual).negrito);
    t.Cancel();
    EXPECT_FALSE(m.estiloLinha(atual).negrito);
    t.Edit();
    t["Nome"].SetAsString("NOVO NOME");
    t.Post();
    ASSERT_GE(linhaDe(25), 0);
    EXPECT_EQ(m.texto(linhaDe(25), 1), "NOVO NOME");
    EXPECT_TRUE(m.estiloLinha(linhaDe(25)).negrito);
    // a row another connection changed, once the cursor reads again
    ASSERT_GE(linhaDe(27), 0);
    EXPECT_EQ(m.estiloLinha(linhaDe(27)).cor, QColor(0, 0, 0));
    // (the texts a reload makes are written into the blocks the view has
    // let go, never into one it holds)
    const QString seguroNaRecarga = m.texto(linhaDe(27), 1);
    banco().executa("UPDATE Cliente SET Nome = 'OUTRA' WHERE Filial = 1 AND Codigo = 27");
    t.Refresh();
    EXPECT_EQ(seguroNaRecarga, "Cliente 27");
    ASSERT_GE(linhaDe(27), 0);
    EXPECT_EQ(m.texto(linhaDe(27), 1), "OUTRA");
    EXPECT_EQ(m.estiloLinha(linhaDe(27)).cor, QColor(255, 0, 0));
    EXPECT_EQ(m.texto(linhaDe(26), 1), "Cliente 26");
    EXPECT_EQ(m.estiloLinha(linhaDe(26)), EstiloLinha{});
    EXPECT_TRUE(m.estiloLinha(linhaDe(25)).negrito);
}

// Qt's item delegate asks a painted cell's roles in one multiData call, on
// the span it keeps: each answer is data()'s for that role, on kept texts,
// on the row in edit, after a mask and a reload, whatever the span held.
TEST_P(TextosDaGrade, PapeisNumaChamadaSaoOsDeData)
{
    Table t("Cliente");
    ModeloDataSet m;
    abreNaGrade(t, m, {"Codigo", "Nome", "Limite"}, 5);
    const int papeis[] = {Qt::FontRole,       Qt::TextAlignmentRole, Qt::ForegroundRole, Qt::CheckStateRole,
                          Qt::DecorationRole, Qt::DisplayRole,       Qt::BackgroundRole, Qt::EditRole,
                          Qt::ToolTipRole};
    // as the delegate does, one span for every cell, each finding what the
    // cell before left in it (and first a value of another kind)
    std::vector<QModelRoleData> juntos;
    for (const int p : papeis) {
        juntos.emplace_back(p);
        juntos.back().setData(QStringLiteral("antes"));
    }
    const auto confere = [&](const char* quando) {
        for (int l = -1; l <= m.rowCount(); ++l)
            for (int c = 0; c < m.columnCount(); ++c) {
                const QModelIndex i = l < 0 ? QModelIndex() : m.index(l, c);
                m.multiData(i, juntos);
                for (const QModelRoleData& d : juntos)
                    EXPECT_EQ(d.data(), m.data(i, d.role())) << quando << " linha " << l << " coluna " << c << " papel " << d.role();
            }
    };
    confere("aberta");
    ASSERT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "Cliente 2");
    t["Limite"].DisplayFormat = "#,##0.00";
    confere("com máscara");
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), "1,50");
    m.vaiParaLinha(2);
    t.Edit();
    t["Nome"].SetAsString("EM EDIÇÃO");
    confere("em edição");
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), "EM EDIÇÃO");
    t.Post();
    banco().executa("UPDATE Cliente SET Nome = 'OUTRA' WHERE Filial = 1 AND Codigo = 4");
    t.Refresh();
    confere("recarregada");
    EXPECT_EQ(m.data(m.index(3, 1)).toString(), "OUTRA");
}

// A reload keeps the columns it found: new names, the cursor closed and
// opened again and a field it gained find them again.
TEST_P(TextosDaGrade, ColunasSeguemOsCamposDoCursor)
{
    Table t("Cliente");
    ModeloDataSet m;
    abreNaGrade(t, m, {"Codigo", "Nome", "Dobro"}, 2);
    const auto grade = [&] {
        QStringList r;
        for (int c = 0; c < m.columnCount(); ++c) {
            r << (m.campo(c) == t.FindField(m.campo(c)->FieldName()) ? m.campo(c)->FieldName() : QString("?"));
            for (int l = 0; l < m.rowCount(); ++l)
                r << m.texto(l, c);
        }
        return r.join('|');
    };
    // "Dobro" is no field yet: left out
    EXPECT_EQ(grade(), "Codigo|1|2|Nome|Cliente 1|Cliente 2");
    t.Refresh();
    EXPECT_EQ(grade(), "Codigo|1|2|Nome|Cliente 1|Cliente 2");
    m.setCampos({"Nome", "Codigo", "Dobro"});
    EXPECT_EQ(grade(), "Nome|Cliente 1|Cliente 2|Codigo|1|2");
    t.Close();
    t.AdicionaCalculado("Dobro", TipoCampo::Integer);
    t.Open();
    EXPECT_EQ(grade(), "Nome|Cliente 1|Cliente 2|Codigo|1|2|Dobro||");
    t.Refresh();
    EXPECT_EQ(grade(), "Nome|Cliente 1|Cliente 2|Codigo|1|2|Dobro||");
}

// A panel opened above the grid (the invoice list's filters) or a smaller
// window makes the grid shorter: the current row stays in sight, whichever
// way the height goes, instead of staying current below the rows shown.
TEST_P(GradeNosMotores, LinhaAtualFicaAVistaQuandoAAlturaMuda)
{
    Table carga("Cliente");
    carga.Open();
    banco().executa("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                    "INSERT INTO Cliente (Filial, Codigo, Nome, Limite) SELECT 1, i, 'Cliente ' || i, i * 1.5 FROM n");
    Table t("Cliente");
    t.Open();
    QWidget janela;
    auto* layout = new QVBoxLayout(&janela);
    auto* painel = new QWidget(&janela);
    painel->setFixedHeight(150);
    painel->hide();
    auto* grade = new GradeDados(&janela);
    layout->addWidget(painel);
    layout->addWidget(grade);
    grade->setDataSource(&t);
    grade->setCampos({"Codigo", "Nome"});
    janela.resize(500, 400);
    janela.show();
    QApplication::processEvents();
    const auto aVista = [&] {
        const int linha = grade->currentIndex().row();
        const int y = grade->rowViewportPosition(linha);
        return linha >= 0 && y >= 0 && y + grade->rowHeight(linha) <= grade->viewport()->height();
    };
    // the last row the grid shows whole, then the list's rows below
    const int ultima = grade->viewport()->height() / grade->rowHeight(0) - 1;
    ASSERT_GT(ultima, 8);
    for (int linha : {ultima, 30}) {
        SCOPED_TRACE(linha);
        grade->setCurrentIndex(grade->modelo().index(linha, 0));
        ASSERT_TRUE(aVista());
        const qint64 codigo = t["Codigo"].AsInteger();
        const std::function<void()> mudancas[] = {[&] { painel->show(); }, [&] { painel->hide(); },
                                                  [&] { janela.resize(500, 220); }, [&] { janela.resize(500, 400); }};
        for (const auto& muda : mudancas) {
            muda();
            QApplication::processEvents();
            EXPECT_TRUE(aVista()) << "grid " << grade->viewport()->height() << " px high";
            EXPECT_EQ(t["Codigo"].AsInteger(), codigo);
        }
    }
    grade->setDataSource(nullptr);
}

KRAV_NOS_DOIS_MOTORES(GradeNosMotores);
KRAV_NOS_DOIS_MOTORES(TextosDaGrade);
