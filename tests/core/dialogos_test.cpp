/*
 * Tests the dialog service from two sides: scripted, with DialogosRoteiro answering in place of
 * the user, and real, with Qt boxes driven by a timer. In the scripted tests a roteiro is given
 * its expectations first, then calls through dialogos() use them up in order, and the questions it
 * recorded are checked. In the Qt tests ServicoQt swaps the installed service for the test's
 * lifetime, and quandoAbrir must be armed before the call, because that call blocks until its box
 * closes.
 */
#include "core/dialogos.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using Forma = krav::teste::PerguntaFeita::Forma;

namespace {

// Without Q_OBJECT its meta-object is QDialog's, so the class name Qt reports is QDialog. The
// object name set in the constructor is what tells this dialog apart.
class DialogoComCampo : public QDialog {
public:
    DialogoComCampo()
    {
        setObjectName("DialogoComCampo");
        campo = new QLineEdit(this);
    }
    QLineEdit* campo;
};

} // namespace

TEST(DialogosRoteiro, RespondeNaOrdemERegistra)
{
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma a exclusão?").tipo(TipoMensagem::Confirmacao), Botao::Sim)
        .mensagem(Casa::contem("gravado").titulo("Aviso"), Botao::Ok)
        .entrada(Casa::contem("Senha"), QString("abc"))
        .entrada(Casa::qualquer(), std::nullopt)
        .dialogo("DialogoComCampo", [](QDialog& d) {
            // Runs in place of the user: it may fill the dialog's fields, and the number it
            // returns becomes what executa gives back, here 7.
            static_cast<DialogoComCampo&>(d).campo->setText("12");
            return 7;
        });

    EXPECT_EQ(dialogos().confirma("Confirma a exclusão?"), Botao::Sim);
    EXPECT_EQ(dialogos().avisa("Registro gravado."), Botao::Ok);
    EXPECT_EQ(dialogos().entrada("Acesso", "Senha:", "", true), std::optional<QString>("abc"));
    EXPECT_EQ(dialogos().entrada("Quantidade", "Qtd:", "1", false), std::nullopt);
    DialogoComCampo d;
    EXPECT_EQ(dialogos().executa(d), 7);
    EXPECT_EQ(d.campo->text(), "12");

    ASSERT_EQ(roteiro.perguntas().size(), 5u);
    EXPECT_EQ(roteiro.textos(),
              QStringList({"Confirma a exclusão?", "Registro gravado.", "Senha:", "Qtd:", "QDialog"}));
    const auto& p = roteiro.perguntas();
    EXPECT_EQ(p[0].pergunta.titulo, "Confirmação");
    EXPECT_EQ(p[0].pergunta.botoes, Botao::Sim | Botao::Nao);
    EXPECT_TRUE(p[2].senha);
    // An entry answered with nullopt is recorded as cancelled.
    EXPECT_EQ(p[3].resposta, Botao::Cancelar);
    EXPECT_EQ(p[4].forma, Forma::Dialogo);
    EXPECT_EQ(p[4].resultado, 7);
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST(DialogosRoteiro, TitulosPadraoDosAtalhos)
{
    QGuiApplication::setApplicationDisplayName("KRAV");
    DialogosRoteiro roteiro;
    for (int i = 0; i < 4; ++i)
        roteiro.mensagem(Casa::qualquer(), Botao::Ok);
    dialogos().informa("a");
    dialogos().erro("b");
    dialogos().mostra("c");
    dialogos().caixa("d", "Meu título", Botao::Ok);
    const auto& p = roteiro.perguntas();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].pergunta.titulo, "Informação");
    EXPECT_EQ(p[0].pergunta.tipo, TipoMensagem::Informacao);
    EXPECT_EQ(p[1].pergunta.titulo, "Erro");
    EXPECT_EQ(p[2].pergunta.titulo, "KRAV");
    EXPECT_EQ(p[2].pergunta.tipo, TipoMensagem::Simples);
    EXPECT_EQ(p[3].pergunta.titulo, "Meu título");
}

TEST(DialogosRoteiro, PerguntaInesperadaFalhaERecua)
{
    DialogosRoteiro roteiro;
    // Start values that differ from the refusals expected below, so a missing assignment would
    // show: r4 begins at -1, for one, while QDialog::Rejected is 0.
    Botao r1 = Botao::Nenhum, r2 = Botao::Nenhum;
    std::optional<QString> r3 = QString("x");
    int r4 = -1;
    EXPECT_NONFATAL_FAILURE(r1 = dialogos().confirma("Sair?", Botao::Sim | Botao::Nao | Botao::Cancelar),
                            "Sair?");
    EXPECT_NONFATAL_FAILURE(r2 = dialogos().confirma("Gravar?"), "Gravar?");
    EXPECT_NONFATAL_FAILURE(r3 = dialogos().entrada("t", "Nome:", "", false), "Nome:");
    QDialog d;
    EXPECT_NONFATAL_FAILURE(r4 = dialogos().executa(d), "QDialog");
    // The refusal depends on the buttons offered: Cancelar where there is one, otherwise Nao for a
    // Sim and Nao pair.
    EXPECT_EQ(r1, Botao::Cancelar);
    EXPECT_EQ(r2, Botao::Nao);
    EXPECT_EQ(r3, std::nullopt);
    EXPECT_EQ(r4, QDialog::Rejected);
    EXPECT_EQ(roteiro.perguntas().size(), 4u);
    EXPECT_FALSE(roteiro.perguntas()[0].esperada);
}

TEST(DialogosRoteiro, ForaDoRoteiroESobras)
{
    // Next expectation does not match: failure, refusal, and the expectation stays.
    {
        DialogosRoteiro roteiro;
        // The text fits but the buttons do not: confirma offers Sim and Nao by default, while this
        // expectation wants Ok and Cancelar.
        roteiro.mensagem(Casa::texto("Confirma?").botoes(Botao::Ok | Botao::Cancelar), Botao::Ok);
        Botao r = Botao::Nenhum;
        EXPECT_NONFATAL_FAILURE(r = dialogos().confirma("Confirma?"), "esperada");
        EXPECT_EQ(r, Botao::Nao);
        EXPECT_EQ(roteiro.pendentes(), 1);
        // The same question with the right buttons uses up the waiting expectation; left pending,
        // it would fail the test when the roteiro ends.
        EXPECT_EQ(dialogos().confirma("Confirma?", Botao::Ok | Botao::Cancelar), Botao::Ok);
    }
    // A scripted answer the box does not offer is a fault of the code or the test.
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::qualquer(), Botao::Sim);
        EXPECT_NONFATAL_FAILURE(dialogos().informa("Pronto"), "Pronto");
    }
    // Expectations never used fail when the roteiro ends.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogosRoteiro roteiro;
            roteiro.entrada(Casa::texto("Senha:"), QString("1"));
        },
        "Senha:");
}

TEST(DialogosRoteiro, AninhadoRestauraOAnterior)
{
    DialogosRoteiro fora;
    fora.mensagem(Casa::texto("fora"), Botao::Ok);
    {
        // While dentro lives it answers in place of fora; its end puts fora back, whose
        // expectation is still unused.
        DialogosRoteiro dentro;
        dentro.mensagem(Casa::texto("dentro"), Botao::Ok);
        dialogos().informa("dentro");
    }
    dialogos().informa("fora");
    EXPECT_EQ(fora.perguntas().size(), 1u);
}

// The Qt service itself: drive the real boxes from a timer.
namespace {

void teclaEscape(QWidget* w)
{
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

template <class F>
void quandoAbrir(F f)
{
    // A zero timer fires only once an event loop runs, here the one the modal box starts inside
    // the blocking call that follows. It fires once, so each box needs its own quandoAbrir. f is
    // copied, but what it captures by reference must outlive the box.
    QTimer::singleShot(0, [f] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            ADD_FAILURE() << "nenhuma janela modal aberta";
            return;
        }
        f(w);
    });
}

struct ServicoQt {
    // Installing null brings in the Qt service and hands back the one installed before, which is
    // owned here until the destructor puts it back.
    ServicoQt() : anterior(instalaDialogos(nullptr)) {}
    ~ServicoQt() { instalaDialogos(std::move(anterior)); }
    std::unique_ptr<Dialogos> anterior;
};

} // namespace

TEST(DialogosQt, TextosDosBotoesEEscape)
{
    ServicoQt qt;
    QStringList textos;
    quandoAbrir([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        for (auto* b : box->buttons())
            textos << b->text();
        EXPECT_EQ(box->windowTitle(), "Confirmação");
        teclaEscape(box);
    });
    EXPECT_EQ(dialogos().confirma("Continuar?", Botao::Sim | Botao::Nao | Botao::Cancelar), Botao::Cancelar);
    // Sorted so the check does not depend on the order in which the box lists its buttons.
    textos.sort();
    EXPECT_EQ(textos, QStringList({"Cancelar", "Não", "Sim"}));

    quandoAbrir([](QWidget* w) { teclaEscape(w); });
    EXPECT_EQ(dialogos().confirma("Continuar?"), Botao::Nao);

    quandoAbrir([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Chosen by its visible text, so this also checks the label given to Repetir.
        for (auto* b : box->buttons())
            if (b->text() == "Repetir")
                b->click();
    });
    EXPECT_EQ(dialogos().caixa("Falhou", "E", Botao::Abortar | Botao::Repetir | Botao::Ignorar), Botao::Repetir);
}

TEST(DialogosQt, EntradaComSenha)
{
    ServicoQt qt;
    quandoAbrir([](QWidget* w) {
        auto* caixa = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(caixa, nullptr);
        EXPECT_EQ(caixa->textEchoMode(), QLineEdit::Password);
        caixa->setTextValue("segredo");
        caixa->accept();
    });
    EXPECT_EQ(dialogos().entrada("Acesso", "Senha:", "", true), std::optional<QString>("segredo"));
    // Rejecting gives nullopt even though the box started with a text, so a cancel can be told
    // from an accepted entry.
    quandoAbrir([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(dialogos().entrada("Acesso", "Nome:", "a", false), std::nullopt);
}

/// A box, an input box or a dialog closed gives the keyboard back to the
/// field that had it, its window active again (nothing else does without a
/// window manager); a field gone meanwhile leaves the window active.
TEST(DialogosQt, FocoVoltaAoCampoDepoisDaCaixa)
{
    ServicoQt qt;
    QWidget janela;
    new QLineEdit(&janela); // the first field, where a window merely made active would put it
    auto* b = new QLineEdit(&janela);
    b->move(0, 40);
    janela.show();
    janela.activateWindow();
    // Activation is asynchronous; starting before it completes would make the focus checks below
    // depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    const auto fecha = [](QWidget* w) { static_cast<QDialog*>(w)->accept(); };
    const std::function<void()> formas[] = {
        [] { dialogos().informa("Gravado"); },
        [] { dialogos().entrada("Acesso", "Nome:", "", false); },
        [] {
            DialogoComCampo d;
            dialogos().executa(d);
        },
    };
    for (const auto& forma : formas) {
        b->setFocus();
        quandoAbrir(fecha);
        forma();
        // Lets activation and focus events still queued arrive before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &janela);
        EXPECT_EQ(QApplication::focusWidget(), b);
    }
    quandoAbrir([b](QWidget* w) {
        // The field is destroyed while the box is open, so the service must not touch it
        // afterwards. This step comes last because b dangles from here on.
        delete b;
        static_cast<QDialog*>(w)->accept();
    });
    dialogos().informa("Removido");
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &janela);
}
