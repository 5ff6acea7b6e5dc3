// The printed price lists: the frame's pages for models 1, 8 and 9 from a
// small fixture, byte for byte, with level headings, forced pages, copies
// and "Pagina Inicial"; the screen's password and boxes.
#include "products/TfoListaPreco.h"
#include "listas_preco_fixture.h"

#include <QApplication>
#include <QSpinBox>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QtTest/QTest>
#include <QPointer>
#include <QPushButton>

using namespace krav;
using teste::Casa;
using teste::linha;

namespace {

using teste::ListasPreco;
using teste::Linhas;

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

// A range longer than the rows read at a time: every product of the range
// comes once, in the key's order, and the walk stops at the first key past
// the range; the level headings read meanwhile do not disturb the walk.
TEST_P(ListasPreco, Modelo1FaixaMaiorQueUmLoteSaiInteiraEmOrdem)
{
    {
        Transacao t(banco());
        for (int i = 0; i < 1150; ++i)
            produto(1000 + i, "001", qPrintable(QString::asprintf("P%04d", i)));
        for (int i = 0; i < 30; ++i)
            produto(3000 + i, "003", qPrintable(QString::asprintf("Q%04d", i)));
        t.confirma();
    }
    OpcoesLista o;
    // The range is on the whole key: level 1 ends at 01 too.
    o.nivelFinal[1] = QStringLiteral("01");
    o.nivelFinal[2] = QStringLiteral("002");
    const QByteArray saida = imprime(listaPrecoModelo1(), o);
    QList<int> codigos;
    for (const QByteArray& l : saida.split('\n')) {
        bool numero = false;
        const int c = l.left(6).toInt(&numero);
        if (numero && l.size() > 20)
            codigos << c;
    }
    QList<int> esperado{10, 11};
    for (int i = 0; i < 1150; ++i)
        esperado << 1000 + i;
    esperado << 12;
    ASSERT_EQ(codigos.size(), esperado.size());
    for (qsizetype i = 0; i < codigos.size(); ++i)
        ASSERT_EQ(codigos[i], esperado[i]) << i;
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

TEST_P(ListasPreco, TelaSemCopiasSemSeusRotulosComLetrasECentrada)
{
    // Model 3 has no copies: its two boxes go with their labels; its
    // buttons answer Alt and their letter from the range box, which takes
    // no letter typed; it opens centred, not over the menu strip; its two
    // range boxes show their 24 digits whole.
    auto* tela = new TfoListaPreco(listaPrecoModelo3());
    QPointer<TfoListaPreco> vigia(tela);
    tela->show();
    QApplication::setActiveWindow(tela);
    QApplication::processEvents();
    QStringList rotulos;
    for (const QLabel* l : tela->findChildren<QLabel*>())
        if (l->isVisibleTo(tela))
            rotulos << l->text();
    EXPECT_FALSE(rotulos.contains("Copias"));
    EXPECT_FALSE(rotulos.contains("Pagina Inicial"));
    EXPECT_TRUE(rotulos.contains("Inicial"));
    EXPECT_EQ(tela->btnOK->text(), "&OK");
    EXPECT_EQ(tela->btnCancelar->text(), "&Cancelar");
    const QRect area = tela->screen()->availableGeometry();
    EXPECT_LE(std::abs(tela->geometry().center().x() - area.center().x()), 2);
    EXPECT_GT(tela->y(), 55); // below the menu strip
    EXPECT_LE(tela->frameGeometry().width(), 1366);
    for (QLineEdit* e : {tela->meInicial, tela->meFinal}) {
        SCOPED_TRACE(e->objectName().toStdString());
        ASSERT_EQ(e->text().size(), 24);
        // Moved to the end, the box has not scrolled its first digit away
        // (it scrolls when it paints).
        const auto cursor = [e] { return e->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
        e->setCursorPosition(0);
        e->grab();
        const int inicio = cursor().left();
        e->end(false);
        e->grab();
        EXPECT_LE(cursor().right(), e->width());
        EXPECT_EQ(e->cursorPositionAt(QPoint(inicio + 1, e->height() / 2)), 0);
    }
    int cliques = 0; // the press itself, not the print behind it
    QObject::disconnect(tela->btnOK, nullptr, tela, nullptr);
    QObject::connect(tela->btnOK, &QPushButton::clicked, [&] { ++cliques; });
    const QString faixa = tela->meInicial->text();
    tela->meInicial->setFocus();
    QTest::keyClick(tela->meInicial, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(tela->meInicial->text(), faixa);
    EXPECT_EQ(cliques, 1);
    tela->btnCancelar->click();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigia.isNull());
}

KRAV_NOS_DOIS_MOTORES(ListasPreco);

} // namespace
