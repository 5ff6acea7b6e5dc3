// The document-window frame's keys, sent as the keyboard sends them (the
// shortcut map first, then the focused control): Ctrl+Tab walks only the
// tabs of the step, and a button's Alt letter presses it wherever the focus
// is on its page.

#include "support/qt_gtest.h"
#include "ui/janela_documento.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace krav;

namespace {

struct Pagina {
    QWidget* w;
    QLineEdit* caixa;
    QPushButton* botao;
    int cliques = 0;
};

class JanelaDocumentoTeclas : public ::testing::Test {
protected:
    void SetUp() override
    {
        janela_ = new JanelaDocumento(QStringLiteral("foTesteTeclas"));
        // Each page has a box and a button whose Alt letter is the page's
        // first; "Dois" and "Duplo" share theirs.
        for (const char* t : {"Um", "Dois", "Tres", "Quatro", "Duplo"}) {
            Pagina p{new QWidget, nullptr, nullptr};
            auto* l = new QHBoxLayout(p.w);
            p.caixa = new QLineEdit(p.w);
            p.caixa->setObjectName(QStringLiteral("caixa") + QString::fromLatin1(t));
            p.botao = new QPushButton(QLatin1Char('&') + QString::fromLatin1(t), p.w);
            l->addWidget(p.caixa);
            l->addWidget(p.botao);
            paginas_.push_back(p);
            janela_->adicionaAba(p.w, QString::fromLatin1(t));
        }
        for (size_t i = 0; i < paginas_.size(); ++i)
            QObject::connect(paginas_[i].botao, &QPushButton::clicked, [this, i] { ++paginas_[i].cliques; });
        janela_->resize(600, 300);
        janela_->show();
        QApplication::setActiveWindow(janela_);
        QApplication::processEvents();
    }
    void TearDown() override { delete janela_.data(); }

    QPointer<JanelaDocumento> janela_;
    std::vector<Pagina> paginas_;
};

TEST_F(JanelaDocumentoTeclas, CtrlTabPassaSoPelasAbasDoPasso)
{
    janela_->mostraAbas({"Um", "Tres", "Quatro"}, "Um");
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        const char* aba;
    };
    const Caso casos[] = {
        {Qt::Key_Tab, Qt::ControlModifier, "Tres"},                          // "Dois" hidden
        {Qt::Key_Tab, Qt::ControlModifier, "Quatro"},
        {Qt::Key_Tab, Qt::ControlModifier, "Um"},                            // round to the first
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Quatro"}, // and back
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "Tres"},
        {Qt::Key_PageUp, Qt::ControlModifier, "Um"},
        {Qt::Key_PageUp, Qt::ControlModifier, "Um"},                         // no round
        {Qt::Key_PageDown, Qt::ControlModifier, "Tres"},
    };
    for (const Caso& c : casos) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClick(foco, c.tecla, c.mods);
        EXPECT_EQ(janela_->abaAtual(), c.aba) << QKeySequence(c.tecla | c.mods).toString().toStdString();
        // the focus goes into the page shown
        EXPECT_TRUE(janela_->Abas->currentWidget()->isAncestorOf(QApplication::focusWidget())) << c.aba;
    }
    // the arrows on the tab bar pass the hidden tab by too
    QTabBar* barra = janela_->Abas->tabBar();
    barra->setFocus();
    QTest::keyClick(barra, Qt::Key_Left);
    EXPECT_EQ(janela_->abaAtual(), "Um");
    QTest::keyClick(barra, Qt::Key_Right);
    EXPECT_EQ(janela_->abaAtual(), "Tres");
    // and so does the wheel over it, without going round
    const auto roda = [&](int delta) {
        const QPointF ponto(barra->rect().center());
        QWheelEvent ev(ponto, barra->mapToGlobal(ponto), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(barra, &ev);
        return janela_->abaAtual();
    };
    EXPECT_EQ(roda(120), "Um");
    EXPECT_EQ(roda(120), "Um");
    EXPECT_EQ(roda(-120), "Tres");
    EXPECT_EQ(roda(-120), "Quatro");
    EXPECT_EQ(roda(-120), "Quatro");
}

TEST_F(JanelaDocumentoTeclas, LetraDoBotaoComAltDeQualquerControle)
{
    // "Tres" and "Quatro" shown; the buttons of hidden pages never answer.
    janela_->mostraAbas({"Tres", "Quatro"}, "Tres");
    paginas_[2].caixa->setFocus();
    QTest::keyClick(paginas_[2].caixa, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(paginas_[2].cliques, 1);
    EXPECT_TRUE(paginas_[2].caixa->text().isEmpty());
    // a letter no button of the page has: nothing pressed, nothing typed
    paginas_[2].caixa->setFocus();
    QTest::keyClick(paginas_[2].caixa, Qt::Key_Q, Qt::AltModifier);
    QTest::keyClick(paginas_[2].caixa, Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(paginas_[3].cliques, 0);
    EXPECT_TRUE(paginas_[2].caixa->text().isEmpty());
    // "Dois" and "Duplo" on show together: the current page's button
    janela_->mostraAbas({"Dois", "Duplo"}, "Duplo");
    paginas_[4].caixa->setFocus();
    QTest::keyClick(paginas_[4].caixa, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(paginas_[4].cliques, 1);
    EXPECT_EQ(paginas_[1].cliques, 0);
    EXPECT_TRUE(paginas_[4].caixa->text().isEmpty());
    // the window not the active one (keys sent to it as some desktops and
    // test tools do): the shortcut map does not answer, the window does
    {
        QWidget outra;
        outra.show();
        QApplication::setActiveWindow(&outra);
        QTest::keyClick(paginas_[4].caixa, Qt::Key_D, Qt::AltModifier);
        EXPECT_EQ(paginas_[4].cliques, 2);
        EXPECT_TRUE(paginas_[4].caixa->text().isEmpty());
        QApplication::setActiveWindow(janela_);
    }
    // a disabled button is not pressed and its letter is not typed
    paginas_[4].botao->setEnabled(false);
    QTest::keyClick(paginas_[4].caixa, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(paginas_[4].cliques, 2);
    EXPECT_TRUE(paginas_[4].caixa->text().isEmpty());
}

} // namespace

namespace {

// A window closed while it has the keyboard gives it back to the window it
// was opened from (nothing else does without a window manager), or to one
// still shown when that one went first; a window closed in the background
// takes nothing from the active one.
TEST(JanelaDocumentoFechada, TecladoVoltaParaQuemAbriu)
{
    auto ativaAgora = [](QWidget* w) {
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
        return QApplication::activeWindow() == w;
    };
    auto esperaAtiva = [](QWidget* w) {
        for (int i = 0; i < 20 && QApplication::activeWindow() != w; ++i)
            QTest::qWait(5);
        return QApplication::activeWindow() == w;
    };
    QWidget principal;
    principal.setObjectName("principal");
    ASSERT_TRUE(ativaAgora(&principal));

    auto* primeira = new JanelaDocumento(QStringLiteral("foPrimeira"));
    QPointer<JanelaDocumento> viva(primeira);
    ASSERT_TRUE(ativaAgora(primeira));
    primeira->close();
    EXPECT_TRUE(esperaAtiva(&principal));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(viva);

    // opened from another working window: back to that one
    auto* lista = new JanelaDocumento(QStringLiteral("foLista"));
    ASSERT_TRUE(ativaAgora(lista));
    auto* detalhe = new JanelaDocumento(QStringLiteral("foDetalhe"));
    ASSERT_TRUE(ativaAgora(detalhe));
    detalhe->close();
    EXPECT_TRUE(esperaAtiva(lista));
    // the opener gone first: a window still shown takes it
    auto* outra = new JanelaDocumento(QStringLiteral("foOutra"));
    ASSERT_TRUE(ativaAgora(outra));
    ASSERT_TRUE(ativaAgora(lista)); // back to the list, then the list goes
    auto* fundo = new JanelaDocumento(QStringLiteral("foFundo"));
    fundo->show();
    QApplication::processEvents();
    ASSERT_TRUE(ativaAgora(lista));
    fundo->close(); // in the background: the list keeps the keyboard
    QTest::qWait(10);
    EXPECT_EQ(QApplication::activeWindow(), lista);
    lista->close();
    QTest::qWait(10);
    QWidget* ativa = QApplication::activeWindow();
    EXPECT_TRUE(ativa == outra || ativa == &principal) << (ativa ? ativa->objectName().toStdString() : "nenhuma");
    outra->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(esperaAtiva(&principal));
}

} // namespace
