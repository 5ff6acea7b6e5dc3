// The Alt letters a window's buttons are given: none twice where both can
// answer at once, a page's command lettered as the window's of its name,
// the menu's letter never taken, a marked letter kept; and Alt with the
// letter pressing the button of the page shown before the one outside.

#include "support/qt_gtest.h"
#include "print/letras_alt.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace krav;

namespace {

TEST(LetrasAlt, BotoesDaJanelaSemLetraRepetida)
{
    // The lettered frame is held inside another window, which has a
    // button of its own.
    QWidget anfitriao;
    auto* doAnfitriao = new QPushButton(QStringLiteral("Incluir"), &anfitriao);
    auto* quadro = new QWidget(&anfitriao);
    auto* ra = new QVBoxLayout(&anfitriao);
    ra->addWidget(doAnfitriao);
    ra->addWidget(quadro);
    QWidget& janela = *quadro;
    auto* raiz = new QVBoxLayout(&janela);
    auto* abas = new QTabWidget(&janela);
    raiz->addWidget(abas);
    auto* lista = new QWidget;
    auto* caixa = new QLineEdit(lista);
    (new QHBoxLayout(lista))->addWidget(caixa);
    abas->addTab(lista, QStringLiteral("Lista"));
    auto* itens = new QWidget;
    auto* li = new QHBoxLayout(itens);
    QList<QPushButton*> daPagina;
    for (const char* t : {"Incluir", "Encerrar", "Gravar", "Mover"}) {
        daPagina << new QPushButton(QString::fromUtf8(t), itens);
        li->addWidget(daPagina.back());
    }
    abas->addTab(itens, QStringLiteral("Itens"));
    auto* linha = new QHBoxLayout;
    raiz->addLayout(linha);
    QList<QPushButton*> deFora;
    for (const char* t : {"Incluir", "Alterar", "Excluir", "Gravar", "Ca&ncelar", "Itens", "Exportar PDF", "Meu && Seu", "..."}) {
        deFora << new QPushButton(QString::fromUtf8(t), &janela);
        linha->addWidget(deFora.back());
    }
    deFora[5]->hide(); // "Itens", shown only while editing, comes after the shown ones
    QDialog dialogo(&janela);
    auto* doDialogo = new QPushButton(QStringLiteral("Incluir"), &dialogo);

    daLetrasAosBotoes(&janela, abas, QStringLiteral("M"));

    QStringList fora, pagina;
    for (QPushButton* b : deFora)
        fora << b->text();
    for (QPushButton* b : daPagina)
        pagina << b->text();
    EXPECT_EQ(fora, QStringList({"&Incluir", "&Alterar", "&Excluir", "&Gravar", "Ca&ncelar", "I&tens", "Exportar &PDF",
                                 "Meu && &Seu", "..."}));
    // the page's twins take the window's letters, the rest none of them
    EXPECT_EQ(pagina, QStringList({"&Incluir", "En&cerrar", "&Gravar", "M&over"}));
    EXPECT_EQ(doDialogo->text(), "Incluir");
    EXPECT_EQ(doAnfitriao->text(), "Incluir");

    // Alt and the letter: the page shown first, then outside the tabs
    anfitriao.show();
    QApplication::setActiveWindow(&anfitriao);
    QApplication::processEvents();
    std::unique_ptr<QObject> filtro(respondeLetrasAlt(&janela, abas));
    int incluiPagina = 0, incluiFora = 0, exporta = 0;
    QObject::connect(daPagina[0], &QPushButton::clicked, [&] { ++incluiPagina; });
    QObject::connect(deFora[0], &QPushButton::clicked, [&] { ++incluiFora; });
    QObject::connect(deFora[6], &QPushButton::clicked, [&] { ++exporta; });
    caixa->setFocus();
    QTest::keyClick(caixa, Qt::Key_I, Qt::AltModifier);
    QTest::keyClick(caixa, Qt::Key_P, Qt::AltModifier);
    QTest::keyClick(caixa, Qt::Key_M, Qt::AltModifier); // nothing's: not typed either
    EXPECT_EQ(incluiFora, 1);
    EXPECT_EQ(exporta, 1);
    EXPECT_TRUE(caixa->text().isEmpty());
    abas->setCurrentWidget(itens);
    daPagina[1]->setFocus();
    QTest::keyClick(daPagina[1], Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(incluiPagina, 1);
    EXPECT_EQ(incluiFora, 1);
}

// More buttons than their captions have letters: Alt and a letter two of
// them share takes the focus from one to the other, round, and presses
// neither; a disabled one is passed by, and a letter left to one presses it.
TEST(LetrasAlt, LetraPartilhadaLevaOFocoDeUmBotaoAoOutro)
{
    QWidget janela;
    auto* caixa = new QLineEdit(&janela);
    auto* linha = new QHBoxLayout(&janela);
    linha->addWidget(caixa);
    QList<QPushButton*> b;
    int cliques = 0;
    for (const char* t : {"&Gerar NF-e", "&Gerar CC-e", "&Gerar Boleto"}) {
        b << new QPushButton(QString::fromUtf8(t), &janela);
        linha->addWidget(b.back());
        QObject::connect(b.back(), &QPushButton::clicked, [&] { ++cliques; });
    }
    janela.show();
    QApplication::setActiveWindow(&janela);
    QApplication::processEvents();
    std::unique_ptr<QObject> filtro(respondeLetrasAlt(&janela, nullptr));
    caixa->setFocus();
    const QList<QPushButton*> esperado{b[0], b[1], b[2], b[0]};
    for (QPushButton* e : esperado) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), e) << e->text().toStdString();
    }
    EXPECT_EQ(cliques, 0);
    EXPECT_TRUE(caixa->text().isEmpty());
    b[1]->setEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), b[2]);
    b[0]->setEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(cliques, 1); // the one left is pressed
}

} // namespace
