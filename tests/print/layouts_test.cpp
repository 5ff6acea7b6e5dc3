// Window placement and grid columns kept per station, written and read back.
#include "print/layouts.h"

#include "core/contexto.h"

#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

using namespace krav;
using krav::teste::Casa;

namespace {

class Layouts : public ::testing::Test {
protected:
    Layouts()
    {
        modelo.setHorizontalHeaderLabels({"Codigo", "Nome", "Cidade"});
        prepara(grade);
    }

    void prepara(QTableView& g)
    {
        g.setObjectName("DBGrid1");
        g.setModel(&modelo);
    }

    QString arquivo() const { return inst.pastaEstacao() + "/ini/DBGrid1.ini"; }

    teste::AmbienteTeste inst{Motor::SQLite};
    teste::DialogosRoteiro roteiro;
    QStandardItemModel modelo{0, 3};
    QTableView grade;
};

TEST_F(Layouts, ColunasGravadasVoltamEmOutraGrade)
{
    QHeaderView* h = grade.horizontalHeader();
    h->resizeSection(0, 60);
    h->resizeSection(2, 36);
    h->moveSection(2, 0); // Cidade first
    h->setSectionHidden(1, true);
    SalvaColunasGrid(true, grade);
    ASSERT_TRUE(QFile::exists(arquivo()));

    QTableView outra;
    prepara(outra);
    EXPECT_TRUE(RestauraColunasGrid(outra));
    const ColunasGrid esperadas{{"Cidade", "Cidade", 36, true},
                                {"Codigo", "Codigo", 60, true},
                                {"Nome", "Nome", h->sectionSize(1), false}};
    EXPECT_EQ(colunasDaGrade(outra), esperadas);
    EXPECT_EQ(colunasDaGrade(grade), esperadas);
}

TEST_F(Layouts, ArquivoQueNaoServeMaisEApagadoEAGradeFicaComoFoiDesenhada)
{
    const ColunasGrid desenho = colunasDaGrade(grade);
    struct Caso {
        const char* nome;
        QByteArray conteudo;
    };
    const Caso casos[] = {
        {"gravado antes de a tela ganhar uma coluna",
         "[Colunas]\n1\\Campo=Codigo\n1\\Titulo=Codigo\n1\\Largura=50\n1\\Posicao=0\n1\\Visivel=true\n"
         "2\\Campo=Nome\n2\\Titulo=Nome\n2\\Largura=50\n2\\Posicao=1\n2\\Visivel=true\nsize=2\n"},
        {"coluna que a tela não tem",
         "[Colunas]\n1\\Campo=Codigo\n1\\Titulo=C\n1\\Largura=50\n1\\Posicao=0\n1\\Visivel=true\n"
         "2\\Campo=Nome\n2\\Titulo=N\n2\\Largura=50\n2\\Posicao=1\n2\\Visivel=true\n"
         "3\\Campo=Fone\n3\\Titulo=F\n3\\Largura=50\n3\\Posicao=2\n3\\Visivel=true\nsize=3\n"},
        {"ilegível", "\x01\x02 lixo sem formato"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile f(DiretorioIni() + "/DBGrid1.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.conteudo);
        f.close();
        EXPECT_FALSE(RestauraColunasGrid(grade));
        EXPECT_FALSE(QFile::exists(arquivo()));
        EXPECT_EQ(colunasDaGrade(grade), desenho);
    }
}

TEST_F(Layouts, RestaurarPadraoApagaOArquivoEATelaNaoOGravaAoFechar)
{
    bool salvar = true;
    SalvaColunasGrid(salvar, grade);
    ASSERT_TRUE(QFile::exists(arquivo()));
    roteiro.mensagem(Casa::texto("Para concluir esta alteração, a tela deverá ser fechada!!!"), Botao::Ok);
    RestauraPadraoColunasGrid(grade, salvar);
    EXPECT_FALSE(QFile::exists(arquivo()));
    SalvaColunasGrid(salvar, grade);
    EXPECT_FALSE(QFile::exists(arquivo()));
}

TEST_F(Layouts, SeletorDeColunasExigeUmaColuna)
{
    roteiro.dialogo("SelColunas", [](QDialog& d) {
        auto* lista = d.findChild<QListWidget*>();
        for (int i = 0; i < lista->count(); ++i)
            lista->item(i)->setCheckState(Qt::Unchecked);
        d.accept(); // refused: nothing checked
        EXPECT_FALSE(d.result() == QDialog::Accepted);
        lista->item(2)->setCheckState(Qt::Checked);
        d.accept();
        return d.result();
    });
    roteiro.mensagem(Casa::texto("Sel. ao menos uma coluna"), Botao::Ok);
    EXPECT_TRUE(SelecionaColunasGrid(grade));
    EXPECT_TRUE(grade.horizontalHeader()->isSectionHidden(0));
    EXPECT_TRUE(grade.horizontalHeader()->isSectionHidden(1));
    EXPECT_FALSE(grade.horizontalHeader()->isSectionHidden(2));
}

TEST_F(Layouts, PosicaoDaJanelaEValoresGuardadosVoltamNaProximaAbertura)
{
    // With the menu strip shown: a window with nothing stored opens below
    // it, a dialog of a parent is left to be centred over it, and the place
    // the clerk gave (over the strip here) comes back as given.
    QMainWindow faixa;
    faixa.menuBar()->addMenu(QStringLiteral("Cadastros"));
    faixa.setGeometry(0, 0, 700, 55);
    faixa.show();
    QApplication::processEvents();
    {
        QDialog dialogo(&faixa);
        ConfiguraPosicaoForm("FoDialogo", dialogo);
        EXPECT_FALSE(dialogo.testAttribute(Qt::WA_Moved));
    }
    {
        QWidget form;
        auto* edit = new QLineEdit(&form);
        edit->setObjectName("EditDe");
        form.resize(320, 210);
        ConfiguraPosicaoForm("FoConsulta", form, {edit});
        EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(0, faixa.frameGeometry().bottom() + 1));
        form.setGeometry(40, 50, 320, 210);
        edit->setText("01/11/2023");
        form.show();
        form.hide(); // closing the screen writes its placement
    }
    QWidget form;
    auto* edit = new QLineEdit(&form);
    edit->setObjectName("EditDe");
    ConfiguraPosicaoForm("FoConsulta", form, {edit});
    EXPECT_EQ(edit->text(), "01/11/2023");
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.geometry(), QRect(40, 50, 320, 210));
    EXPECT_TRUE(QFile::exists(inst.pastaEstacao() + "/ini/FoConsulta.ini"));
}

// Where a window opens at 1366x768 under a 55-pixel menu strip: a placement
// on the screen stays as it was kept (over the strip too, or past an edge
// the window's least size passes anyway); none, or one falling off the
// screen, goes below the strip, shorter down to the
// window's least size where the room below is less, and only then over it;
// with no strip shown and nothing kept the window is left where it is.
TEST(PosicaoAoAbrir, AbaixoDaFaixaSoSemLugarOuForaDaTela)
{
    const QRect tela(0, 0, 1366, 768), faixa(0, 0, 800, 55);
    const QSize quadro(1000, 600), minimo(900, 500);
    struct Caso {
        const char* nome;
        std::optional<QRect> posta;
        QSize quadro, minimo;
        std::optional<QRect> faixa;
        std::optional<QRect> esperado;
    };
    const Caso casos[] = {
        {"nada guardado", std::nullopt, quadro, minimo, faixa, QRect(0, 55, 1000, 600)},
        {"nada guardado nem faixa", std::nullopt, quadro, minimo, std::nullopt, std::nullopt},
        {"guardada na tela", QRect(200, 100, 1000, 600), quadro, minimo, faixa, std::nullopt},
        {"guardada sobre a faixa", QRect(0, 0, 1000, 600), quadro, minimo, faixa, std::nullopt},
        {"guardada em outra tela", QRect(1600, 100, 1000, 600), quadro, minimo, faixa, QRect(0, 55, 1000, 600)},
        {"guardada saindo por baixo", QRect(100, 500, 1000, 600), quadro, minimo, faixa, QRect(0, 55, 1000, 600)},
        {"fora da tela sem faixa", QRect(-1200, 0, 1000, 600), quadro, minimo, std::nullopt, QRect(0, 0, 1000, 600)},
        {"tela menor que a janela", std::nullopt, QSize(1500, 900), minimo, faixa, QRect(0, 55, 1366, 713)},
        {"guardada mais larga que a tela e o mínimo", QRect(30, 90, 1500, 600), quadro, QSize(1400, 500), faixa,
         std::nullopt},
        {"nem o mínimo cabe abaixo", std::nullopt, QSize(1500, 900), QSize(1400, 740), faixa, QRect(0, 28, 1400, 740)},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(lugarAoAbrir(c.posta, c.quadro, c.minimo, c.faixa, tela), c.esperado) << c.nome;
}

// Where windows have frames, a placement written from the inner corner and
// read back as the frame's moved the window down by its title bar at every
// opening; opened and closed again and again, it stays where it was put.
TEST_F(Layouts, JanelaReabertaFicaOndeEstava)
{
    QPoint lugar;
    for (int vez = 0; vez < 4; ++vez) {
        SCOPED_TRACE(vez);
        QWidget form;
        ConfiguraPosicaoForm("FoConsulta", form);
        if (vez == 0)
            form.setGeometry(140, 150, 320, 210);
        form.show();
        QApplication::processEvents();
        if (vez == 0)
            lugar = form.pos();
        EXPECT_EQ(form.pos(), lugar);
        EXPECT_EQ(form.size(), QSize(320, 210));
        form.hide();
    }
}

} // namespace

namespace {

// The station's folders are kept once made: the answer must still follow the
// station the program is pointed at, and a folder the station already has in
// another spelling stays the one used.
TEST(PastasDaEstacao, SeguemAEstacaoEAGrafiaQueJaExiste)
{
    teste::AmbienteTeste inst{Motor::SQLite};
    const QByteArray antes = qgetenv("KRAV_ESTACAO");
    QTemporaryDir a, b;
    ASSERT_TRUE(QDir(b.path()).mkdir("INI"));
    struct Volta {
        QByteArray v;
        ~Volta() { qputenv("KRAV_ESTACAO", v); }
    } volta{antes};
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        qputenv("KRAV_ESTACAO", a.path().toLocal8Bit());
        EXPECT_EQ(DiretorioIni(), a.path() + "/ini");
        EXPECT_TRUE(QFileInfo(a.path() + "/ini").isDir());
        EXPECT_EQ(DiretorioRelCfg(), a.path() + "/RelCfg");
        EXPECT_TRUE(QFileInfo(a.path() + "/RelCfg").isDir());
        qputenv("KRAV_ESTACAO", b.path().toLocal8Bit());
        EXPECT_EQ(DiretorioIni(), b.path() + "/INI");
        EXPECT_EQ(contexto().DiretorioIni, b.path() + "/INI");
        EXPECT_FALSE(QFileInfo::exists(b.path() + "/ini"));
    }
}

} // namespace
