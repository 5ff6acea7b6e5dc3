// The printed price lists: the frame's pages for models 1, 8 and 9 from a
// small fixture, byte for byte, with level headings, forced pages, copies
// and "Pagina Inicial"; the screen's password and boxes.
#include "products/TfoListaPreco.h"
#include "products/listas_preco.h"

#include "core/contexto.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"
#include "products/TFoCadNivel.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/linhas_teste.h"

#include <QApplication>
#include <QSpinBox>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace krav;
using teste::Casa;
using teste::linha;

namespace {

constexpr int Linhas = 20;

class ListasPreco : public teste::TesteFilial, public teste::MotorTeste {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasPrecos();
        registraTabelasNiveis();
        contexto().FatModNf = 1;
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.DestinoImpressao = 'I';
        motor.PortaImpressora = caminho("saida.prn");
        motor.LinhasPorPagina = Linhas;
        teste::gravaLinha("ESTNIV2", {{"Filial", 1}, {"Nivel2", "001"}, {"DESCRIC2", "FERRAGENS"}});
        teste::gravaLinha("ESTNIV2", {{"Filial", 1}, {"Nivel2", "002"}, {"DESCRIC2", "TINTAS"}});
        teste::gravaLinha("ESTNIV3", {{"Filial", 1}, {"Nivel3", "0001"}, {"DESCRIC3", "DIVERSOS"}});
        teste::gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "2"}, {"Descricao", "ATACADO"}});
        teste::gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "3"}, {"Descricao", "VAREJO"}});
        teste::gravaLinha("NomLista", {{"Filial", 2}, {"Lista", "4"}, {"Descricao", "OUTRA"}});
        struct P {
            int filial, codigo;
            const char *nivel2, *nome, *situacao, *listaPreco, *marca;
            double ipi, lista1, lista2;
        };
        const P produtos[] = {
            {1, 10, "001", "ARRUELA", "1", "S", "ACME", 2.5, 100, 1.5},
            {1, 11, "001", "BUCHA", "1", "n", "ACME", 3.5, 50, 2.25},
            {1, 13, "001", "CANTONEIRA", "0", "S", "ACME", 0, 1, 1},  // inactive
            {1, 12, "002", "TINTA", "1", "S", "CORAL", 12.5, 100, 10},
            {2, 14, "001", "AAA OUTRA FILIAL", "1", "S", "", 0, 1, 1},
        };
        for (const P& p : produtos)
            teste::gravaLinha("Estproma", {{"Filial", p.filial}, {"Cod_Reduz", p.codigo}, {"Nivel1", "01"}, {"Nivel2", p.nivel2},
                                           {"Nivel3", "0001"}, {"Nivel4", "000"}, {"Nivel5", "000000"}, {"NOME1", p.nome},
                                           {"UNID_PAD", "PC"}, {"SITUACAO", p.situacao}, {"LISTAPRECO", p.listaPreco},
                                           {"MARCA", p.marca}, {"PER_IPI_S", p.ipi}, {"LISTA1", p.lista1}, {"LISTA2", p.lista2}});
    }

    /// Runs the member through its "OK" path and returns the bytes written.
    QByteArray imprime(const ConfigListaPreco& c, const OpcoesLista& o)
    {
        roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        EXPECT_TRUE(ImprimeListaPreco(motor, banco(), c, o));
        EXPECT_EQ(roteiro.pendentes(), 0);
        return le(caminho("saida.prn"));
    }

    /// Header L of a page `largura` wide, rows 1-3 and the first dash line.
    static QByteArray cabecalho(int largura, int pagina, const QString& titulo = "LISTA DE PRECOS", const QString& sep = ":")
    {
        const int d = largura - 15;
        return linha(largura, {{1, "FATURAMENTO" + sep + "MATRIZ"}, {d, "DATA.:01/11/2023"}})
               + linha(largura, {{1, "SISTEMA: TIRVEL INFORMATICA LTDA"}, {d, "HORA.:15:27:00"}})
               + linha(largura, {{1, titulo}, {d, "PAG..:" + QString::number(pagina)}}) + teste::tracos(largura);
    }
    static QByteArray titulosModelo1()
    {
        return linha(132, {{1, "CODIGO"}, {18, "PRODUTO"}, {64, "UNP"}, {68, "IPI"}, {75, "ATACADO"}, {87, "VAREJO"}, {128, "COMI."}})
               + teste::tracos(132);
    }

    teste::DialogosRoteiro roteiro;
};

TEST_P(ListasPreco, Modelo1NiveisNaPrimeiraPaginaEPaginaNovaPorNivel2)
{
    OpcoesLista o;
    const QByteArray saida = imprime(listaPrecoModelo1(), o);
    const QByteArray arruela = linha(132, {{1, "000010"}, {18, "ARRUELA"}, {64, "PC"}, {68, "2"}, {72, "    1,5000"}});
    // 3.5 rounds to the even 4; list 1 is never printed.
    const QByteArray bucha = linha(132, {{1, "000011"}, {18, "BUCHA"}, {64, "PC"}, {68, "4"}, {72, "    2,2500"}});
    const QByteArray tinta = linha(132, {{1, "000012"}, {18, "TINTA"}, {64, "PC"}, {68, "12"}, {72, "   10,0000"}});
    const QByteArray esperado =
        "\x0F\x1B\x32" + cabecalho(132, 1) + titulosModelo1() + linha(132, {{10, "FERRAGENS"}}) + linha(132, {{12, "DIVERSOS"}})
        + arruela + bucha + teste::completa(10, Linhas)
        // A new level-2 description past row 7 starts a page.
        + "\x0F\x1B\x32" + cabecalho(132, 2) + titulosModelo1() + linha(132, {{10, "TINTAS"}}) + tinta
        + teste::completa(8, Linhas);
    EXPECT_EQ(saida, esperado);
}

TEST_P(ListasPreco, Modelo1SemNiveisNaPrimeiraPaginaCopiasEPaginaInicial)
{
    OpcoesLista o;
    o.niveisPrimeiraPagina = false;
    o.paginaInicial = 5;
    o.copias = 2;
    o.comissao = true;
    o.classFiscal = true;
    const QByteArray titulos =
        linha(132, {{1, "CODIGO"}, {18, "PRODUTO"}, {64, "UNP"}, {68, "IPI"}, {72, "CLASSIFICACAO"}, {128, "COMI."}}) + teste::tracos(132);
    const QByteArray saida = imprime(listaPrecoModelo1(), o);
    // The first group's descriptions are not printed; the next group's are.
    const QByteArray copia =
        "\x0F\x1B\x32" + cabecalho(132, 5) + titulos
        + linha(132, {{1, "000010"}, {18, "ARRUELA"}, {64, "PC"}, {68, "2"}, {127, "  0,00"}})
        + linha(132, {{1, "000011"}, {18, "BUCHA"}, {64, "PC"}, {68, "4"}, {127, "  0,00"}}) + teste::completa(8, Linhas)
        + "\x0F\x1B\x32" + cabecalho(132, 6) + titulos + linha(132, {{10, "TINTAS"}})
        + linha(132, {{1, "000012"}, {18, "TINTA"}, {64, "PC"}, {68, "12"}, {127, "  0,00"}}) + teste::completa(8, Linhas);
    EXPECT_EQ(saida, copia + copia);
}

TEST_P(ListasPreco, Modelo1FaixaDeNiveisENome)
{
    // The range is on the whole key, levels then name: a name bound only
    // counts under equal levels.
    OpcoesLista o;
    o.nivelInicial = o.nivelFinal = {"", "01", "001", "0001", "000", "000000"};
    o.nomeInicial = "B";
    const QByteArray saida = imprime(listaPrecoModelo1(), o);
    EXPECT_TRUE(saida.contains("BUCHA"));
    EXPECT_FALSE(saida.contains("ARRUELA"));
    EXPECT_FALSE(saida.contains("TINTA"));
    EXPECT_FALSE(saida.contains("OUTRA"));
}

TEST_P(ListasPreco, Modelo9PorNomeComIpiEListaEscolhida)
{
    OpcoesLista o;
    o.identificacao = "JANEIRO";
    o.nomeFinal = "TZ";
    o.lista = 1;
    const QByteArray saida = imprime(listaPrecoModelo9(), o);
    const QByteArray esperado =
        cabecalho(80, 1, "LISTA DE PRECOS - JANEIRO", ": ")
        + linha(80, {{1, "CODIGO UNP PRODUTO"}, {51, "MARCA         PRECO  % VLR.IPI"}}) + teste::tracos(80)
        + linha(80, {{1, "000010"}, {8, "PC"}, {12, "ARRUELA"}, {51, "ACME"}, {62, "  100,00"}, {71, "02"}, {74, "   2,50"}})
        // BUCHA is kept out of printed lists ("n"); TINTA: 12.5 % of 100.
        + linha(80, {{1, "000012"}, {8, "PC"}, {12, "TINTA"}, {51, "CORAL"}, {62, "  100,00"}, {71, "12"}, {74, "  12,50"}})
        + teste::completa(8, Linhas);
    EXPECT_EQ(saida, esperado);
}

TEST_P(ListasPreco, TelaPedeSenhaNaPrimeiraPinturaEEnterAvanca)
{
    for (const bool autorizada : {false, true}) {
        auto* tela = new TfoListaPreco(listaPrecoModelo8());
        QPointer<TfoListaPreco> vigia(tela);
        std::vector<int> pedidas;
        tela->senha = [&](int s) {
            pedidas.push_back(s);
            return autorizada;
        };
        tela->show();
        QApplication::processEvents();
        EXPECT_EQ(pedidas, std::vector<int>{56});
        if (!autorizada) {
            QApplication::processEvents();
            EXPECT_TRUE(vigia.isNull() || !tela->isVisible());
            continue;
        }
        tela->Edit1->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(tela->Edit1, &enter);
        EXPECT_EQ(QApplication::focusWidget(), tela->Edit2);
        // The copies box is a spin box: Enter must leave it too.
        tela->SpinEdit1->setFocus();
        QApplication::sendEvent(tela->SpinEdit1, &enter);
        EXPECT_NE(QApplication::focusWidget(), tela->SpinEdit1);
        EXPECT_FALSE(tela->SpinEdit1->isAncestorOf(QApplication::focusWidget()));
        tela->Edit1->setText("B");
        tela->CheckBox2->setChecked(true);
        const OpcoesLista o = tela->opcoes();
        EXPECT_EQ(o.nomeInicial, "B");
        EXPECT_EQ(o.paginaInicial, 1);
        EXPECT_EQ(o.nivelFinal[5], "999999");
        EXPECT_TRUE(o.dataAlteracao);
        tela->close();
        QApplication::processEvents();
    }
}

KRAV_NOS_DOIS_MOTORES(ListasPreco);

} // namespace
