#include "app/menu_fatura.h"
#include "app/menu_logica.h"
#include "core/contexto.h"
#include "services/tabelas_servicos.h"
#include "../pos/ecf_fixture.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenuBar>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

// A screen that notes the document modes in force when it is shown.
class TelaTeste : public QWidget {
public:
    using QWidget::QWidget;
    // Copies taken in showEvent(), so a mode that the menu sets after showing the screen does not
    // appear here. That is how the tests tell the right order from the wrong one.
    QString modoAoMostrar, subModoAoMostrar;
    int vezesMostrada = 0;

protected:
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        modoAoMostrar = contexto().ModoFaturamento;
        subModoAoMostrar = contexto().SubModoFaturamento;
        ++vezesMostrada;
    }
};

// The invoice entry screen as the menu expects to find it.
class FaturaTeste : public TelaTeste {
public:
    // The tests look for the children by these object names and for the pages by their text. The
    // first page starts as the current one, so a later move to \"&Lista\" must come from the menu.
    FaturaTeste()
    {
        paginas = new QTabWidget(this);
        for (const char* p : {"Cabecalho", "Escrita", "&Lista", "Lista Itens", "Itens", "Observações",
                              "Beneficiamento", "Icms / Ipi", "Resumo"})
            paginas->addTab(new QWidget, QString::fromUtf8(p));
        paginas->setCurrentIndex(0);
        auto* l = new QLabel(QStringLiteral("?"), this);
        l->setObjectName(QStringLiteral("Label1"));
        auto* a = new QPushButton(this);
        a->setObjectName(QStringLiteral("BotaoAlterar"));
        auto* x = new QPushButton(this);
        x->setObjectName(QStringLiteral("BotaoExcluir"));
    }
    QTabWidget* paginas;
    // The mnemonic mark is removed, so the page \"&Lista\" is compared as \"Lista\".
    QStringList paginasVisiveis() const
    {
        QStringList v;
        for (int i = 0; i < paginas->count(); ++i)
            if (paginas->isTabVisible(i))
                v << paginas->tabText(i).remove(QLatin1Char('&'));
        return v;
    }
    // The result of findChild() is used unchecked: nome must be one of the button names set in the
    // constructor.
    bool botao(const char* nome) const { return findChild<QPushButton*>(QLatin1String(nome))->isEnabled(); }
    QString rotulo() const { return findChild<QLabel*>(QStringLiteral("Label1"))->text(); }
};

// Base of most tests here: a registry of its own, the list of screens it made and the script of
// password answers. Tests create the menu logic as a local, so it is gone before TearDown()
// deletes the screens.
class Menus : public ::testing::Test {
protected:
    void SetUp() override { reiniciaContexto(); }
    void TearDown() override
    {
        // A screen that was already deleted has left a null QPointer, and deleting null does
        // nothing, so no screen is freed twice.
        for (auto& t : telas)
            delete t.data();
        reiniciaContexto();
    }

    // Registers a plain screen (or the invoice screen, or a dialog).
    void registra(const QString& classe)
    {
        // The class name decides the widget: TfoMovFatura gives the invoice screen, a name with
        // \"Abaixo\" or TFoCadPaises gives a QDialog, anything else a TelaTeste. A new screen that
        // must be opened as a dialog needs its name added to this test. The name is copied into
        // the lambda, which runs long after registra() has returned.
        registro.registra(classe, [this, classe]() -> QObject* {
            QWidget* w = classe == QLatin1String("TfoMovFatura") ? new FaturaTeste : nullptr;
            if (!w && (classe.contains(QLatin1String("Abaixo")) || classe == QLatin1String("TFoCadPaises")))
                w = new QDialog;
            if (!w)
                w = new TelaTeste;
            w->setObjectName(classe);
            telas << w;
            return w;
        });
    }
    template <typename T = QWidget>
    T* tela(const QString& classe) const
    {
        return dynamic_cast<T*>(registro.instancia(classe));
    }
    // Operation passwords answer from this list, in order, and are noted.
    void senhas(std::initializer_list<bool> respostas, LogicaMenu& m)
    {
        // A new call replaces the answers left over but keeps pedidas, so a test that compares the
        // codes in steps has to clear that list itself. A question beyond the list fails the test
        // and counts as refused; an empty list therefore states that no password may be asked.
        respostasSenha.assign(respostas);
        m.servicos.autorizaSenha = [this](int codigo) {
            pedidas << codigo;
            if (respostasSenha.empty()) {
                ADD_FAILURE() << "senha " << codigo << " não esperada";
                return false;
            }
            const bool r = respostasSenha.front();
            respostasSenha.erase(respostasSenha.begin());
            return r;
        };
    }

    RegistroFormularios registro;
    // Holds what the factories made, in order of creation, so its size also tells how many screens
    // were created. The pointers are guarded because a screen may be deleted before the test ends.
    QList<QPointer<QObject>> telas;
    std::vector<bool> respostasSenha;
    QList<int> pedidas;
};

TEST(EscolhaDoMenu, PorInstalacaoENivel)
{
    // Installation and level decide together. In 51 an empty level gets the store menu just as USU
    // does, while ADM gets the full one; in 132 USU gets the Rulbem menu, but an empty level gets
    // the full one.
    struct Caso {
        int fat;
        const char* nivel;
        QString classe;
    } casos[] = {
        {51, "USU", ClasseMenuFatLojas},  {51, "", ClasseMenuFatLojas},   {51, "ADM", ClasseMenuFatura},
        {167, "USU", ClasseMenuFatLojas}, {167, "SUP", ClasseMenuFatura}, {132, "USU", ClasseMenuFatRulbem},
        {132, "ADM", ClasseMenuFatura},   {132, "", ClasseMenuFatura},    {1, "USU", ClasseMenuFatura},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(classeMenuFaturamento(c.fat, QString::fromLatin1(c.nivel)), c.classe) << c.fat << " " << c.nivel;
}

TEST_F(Menus, VisibilidadeEHabilitacaoPorInstalacao)
{
    // The two flags are independent: installation 50 hides \"Cheque Presente\" and yet the item
    // counts as enabled, while installation 10 shows \"Históricos\" disabled. Neighbouring numbers
    // mark the edges of a rule, as 126 against 127 for \"Níveis\".
    struct Caso {
        int fat;
        const char* menu;  // "F" full, "L" store
        const char* id;
        bool visivel;
        bool habilitado;
    } casos[] = {
        {51, "F", "Cadastros>Cheque Presente", true, true},
        {50, "F", "Cadastros>Cheque Presente", false, true},
        {51, "F", "Utilitários>Excluir Venda Incompleta", true, true},
        {86, "F", "Utilitários>Excluir Venda Incompleta", false, true},
        {86, "F", "Representantes", true, true},
        {85, "F", "Representantes", false, true},
        {167, "F", "Utilitários>Promoções", true, true},
        {51, "F", "Utilitários>Promoções", false, true},
        {132, "F", "Relatórios>Movimento 3>Vendas por Índice de Produtos", true, true},
        {131, "F", "Relatórios>Movimento 3>Vendas por Índice de Produtos", false, true},
        {147, "F", "Relatórios>Notas com conversão", true, true},
        {10, "F", "Cadastros>Históricos", true, false},
        {121, "F", "Cadastros>Níveis", true, false},
        {126, "F", "Cadastros>Níveis", true, false},
        {127, "F", "Cadastros>Níveis", true, true},
        {167, "L", "Utilitários>Promoções", true, true},
        {167, "L", "Relatórios>Curva ABC Produtos", false, true},
        {167, "L", "Utilitários>Parametrização", false, true},
        {167, "L", "Utilitários>Excluir Venda Incompleta", false, true},
        {51, "L", "Utilitários>Excluir Venda Incompleta", true, true},
        {51, "L", "Utilitários>Parametrização", true, true},
        {51, "L", "Utilitários>Promoções", false, true},
    };
    // An item whose screen is not registered is disabled, so these classes are registered first;
    // otherwise the last column would measure the registry and not the installation.
    for (const char* c : {"TfoCadChequePresente", "TfoExcluiVendaIncompleta", "TfoCadPromocoes", "TfoRelVendasPorIndice",
                          "TfoImprimeNotasConversao", "TFoCadHistEst", "TfoRelCurvaABCProdutos", "TfoParametrizacao"})
        registra(QString::fromLatin1(c));
    LogicaMenuFatura fatura(registro);
    LogicaMenuFatLojas lojas(registro);
    for (const Caso& c : casos) {
        // The two menus were built before the loop, so this also checks that the installation is
        // read at the time of the question and not kept from the constructor.
        contexto().FatModNf = c.fat;
        const LogicaMenu& m = *c.menu == 'F' ? static_cast<LogicaMenu&>(fatura) : lojas;
        const QString id = QString::fromUtf8(c.id);
        ASSERT_TRUE(m.item(id)) << c.id;
        EXPECT_EQ(m.visivel(id), c.visivel) << c.fat << " " << c.id;
        EXPECT_EQ(m.habilitado(id), c.habilitado) << c.fat << " " << c.id;
    }
}

TEST_F(Menus, TelaNaoRegistradaDeixaOItemDesabilitadoAteSerRegistrada)
{
    LogicaMenuFatura m(registro);
    const QString id = QStringLiteral("Cadastros>Carimbos");
    EXPECT_FALSE(m.habilitado(id));
    m.escolhe(id);  // nothing to open, nothing happens
    EXPECT_TRUE(m.habilitado(QStringLiteral("Cadastros>Fábricas / Lojas")))
        << "items without a screen in the system do nothing but stay enabled";

    // Registered after m was built: the registry is consulted again at the question, so the item
    // becomes enabled without a new menu.
    registra(QStringLiteral("TFoCadCarimbo"));
    EXPECT_TRUE(m.habilitado(id));
    m.escolhe(id);
    auto* t = tela<TelaTeste>(QStringLiteral("TFoCadCarimbo"));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isVisible());
    // The second choice must find the open screen. The pointer stays the same, and telas, which
    // grows with each factory call, still holds one entry.
    m.escolhe(id);
    EXPECT_EQ(tela<TelaTeste>(QStringLiteral("TFoCadCarimbo")), t) << "an open screen is only brought forward";
    EXPECT_EQ(telas.size(), 1);

    // The screen chosen by installation decides the enabled state.
    const QString clientes = QStringLiteral("Cadastros>Clientes / Fornecedores");
    // Installation 177 opens the \"Simples\" class from this item. Having the usual class
    // registered is not enough to enable it, and the choice must not fall back to it.
    registra(QStringLiteral("TFoCadastroCliFor"));
    contexto().FatModNf = 177;
    EXPECT_FALSE(m.habilitado(clientes));
    registra(QStringLiteral("TFoCadastroCliForSimples"));
    m.escolhe(clientes);
    EXPECT_TRUE(tela(QStringLiteral("TFoCadastroCliForSimples")));
    EXPECT_FALSE(tela(QStringLiteral("TFoCadastroCliFor")));
}

// A screen of no shared frame, opened from the menu and closed while it
// has the keyboard, gives it back to the window it was opened from:
// without a window manager nothing else would.
TEST_F(Menus, TelaAbertaPeloMenuDevolveOTecladoAoFechar)
{
    QWidget principal;
    principal.show();
    principal.activateWindow();
    // Activation is forced by hand, as no window manager can be relied on for it. The assertion
    // below makes sure the main window really had the keyboard, or the final check would prove
    // nothing.
    QApplication::setActiveWindow(&principal);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &principal);
    LogicaMenuFatura m(registro);
    registra(QStringLiteral("TFoCadCarimbo"));
    const QString id = QStringLiteral("Cadastros>Carimbos");
    m.escolhe(id);
    auto* t = tela<TelaTeste>(QStringLiteral("TFoCadCarimbo"));
    ASSERT_TRUE(t);
    QApplication::setActiveWindow(t);
    QCoreApplication::processEvents();
    m.escolhe(id); // brought forward again: still one watch
    t->close();
    // The keyboard may come back a little after close(), so the test polls up to 20 times for 5
    // ms, about 100 ms, and stops as soon as the window is active.
    for (int i = 0; i < 20 && QApplication::activeWindow() != &principal; ++i)
        QTest::qWait(5);
    EXPECT_EQ(QApplication::activeWindow(), &principal);
}

TEST_F(Menus, TituloDoRelatorioESenhaNaOrdemDoItem)
{
    // The title shows the order of the steps. In \"Modelo 1\" a refused password still leaves the
    // new title, so the title came first; in \"Modelo 2\" a refusal leaves \"(ANTERIOR)\", so the
    // password came first. The last two reports with a password accepted show that the order does
    // not matter then.
    struct Caso {
        const char* id;
        const char* classe;
        bool senhaAceita;
        const char* titulo;  // after the choice
        bool abre;
    } casos[] = {
        // Title before the password: a refusal still leaves it.
        {"Relatórios>Movimento>Faturamento por Dia>Modelo 1 - Total por Dia", "TfoRelFaturamentoDiario", false,
         "(MODELO 1 - TOTAL POR DIA)", false},
        // Password before the title.
        {"Relatórios>Movimento>Faturamento por Dia>Modelo 2 - Total por Dia / Histórico", "TfoRelFaturamentoDiario2",
         false, "(ANTERIOR)", false},
        {"Relatórios>Movimento>Faturamento por Dia>Modelo 2 - Total por Dia / Histórico", "TfoRelFaturamentoDiario2",
         true, "(MODELO 2 - TOTAL POR DIA / HISTÓRICO)", true},
        {"Relatórios>Movimento>Frete Por Transportadora>Modelo 2", "TfoRelFreteporTransportadora2", true,
         "(FRETE POR TRANSPORTADORA)", true},
        {"Relatórios>Movimento>Comissões de Balconistas", "TfoRelComissoesBalconistas", true,
         "(COMISSÕES DE BALCONISTAS)", true},
        // No report pattern: the last title stays.
        {"Relatórios>Movimento 3>Venda Média 3 Meses", "TfoRelVendaMedia3meses", true, "(ANTERIOR)", true},
        {"Cadastros>Descontos", "TfoCadDescontos", false, "(ANTERIOR)", false},
    };
    for (const Caso& c : casos) {
        const QString classe = QString::fromLatin1(c.classe);
        registra(classe);
        LogicaMenuFatura m(registro);
        const ItemMenu* i = m.item(QString::fromUtf8(c.id));
        ASSERT_TRUE(i) << c.id;
        // Password codes start at zero, which is a real code, so the test is for a negative number
        // and not for zero. Items with no code get no script.
        if (i->senha >= 0)
            senhas({c.senhaAceita}, m);
        contexto().TituloMenuRelatorio = QStringLiteral("(ANTERIOR)");
        m.escolhe(i->id);
        EXPECT_EQ(contexto().TituloMenuRelatorio, QString::fromUtf8(c.titulo)) << c.id;
        EXPECT_EQ(tela(classe) != nullptr, c.abre) << c.id;
        // \"Modelo 2 - Total por Dia / Histórico\" comes twice, refused and then accepted, so each
        // round registers its class afresh. The screens already opened stay in telas and are freed
        // by TearDown().
        registro.remove(classe);
    }
}

TEST_F(Menus, ModosAntesDeAbrirAsTelasDeEmissao)
{
    // \"ANT\" is the value put in both modes before the choice, so in these columns it means that
    // the item left that mode alone. The Rulbem menu (\"R\"), for example, sets FAT but keeps the
    // old sub-mode, where the full menu sets NFC for the same item.
    struct Caso {
        const char* menu;
        const char* id;
        const char* mostrada;  // class of the screen shown
        const char* modo;
        const char* subModo;
        const char* legenda;  // invoice screen caption, when it is the one shown
        bool alterar;
    } casos[] = {
        {"F", "Movimento>Nota Fiscal>Completo", "TfoMovFatura", "FAT", "NFC", "Emissão de Nota Fiscal", true},
        {"F", "Movimento>Conhecimento de Transporte", "TfoMovFatura", "FAT", "CTR",
         "Emissão de Conhecimento de Transporte", true},
        {"F", "Movimento>Cupom Fiscal Remoto>Completo", "TfoMovFatura", "FAT", "CFR", "Emissão de Nota Fiscal", false},
        {"F", "Movimento>Nota Fiscal>Simples", "TfoFrenteCaixaCliente", "FAT", "NFS", nullptr, false},
        {"F", "Movimento>Cupom Fiscal Remoto>Simples", "TfoFrenteCaixaCliente", "FAT", "CFR", nullptr, false},
        {"F", "Movimento>Nota Fiscal>Simples - Beneficiamento", "TfoEscolheNotaSarvi", "ANT", "NFB", nullptr, false},
        {"F", "Movimento>Pedido", "TfoMovPedidos", "ANT", "ANT", nullptr, false},
        {"L", "Movimento>Cupom Fiscal Remoto", "TfoFrenteCaixaCliente", "FAT", "CFR", nullptr, false},
        {"L", "Movimento>Nota Fiscal>Simples", "TfoFrenteCaixaCliente", "FAT", "NFS", nullptr, false},
        {"R", "Movimento>Nota Fiscal>Completo", "TfoMovFatura", "FAT", "ANT", "Emissão de Nota Fiscal", true},
        {"R", "Movimento>Nota Fiscal>Simples", "TfoFrenteCaixaCliente", "FAT", "ANT", nullptr, false},
    };
    // TfoMovFaturaSarvi is in no row as the screen shown, yet it must be registered: choosing the
    // Beneficiamento item has to create it next to the chooser.
    for (const char* c : {"TfoMovFatura", "TfoFrenteCaixaCliente", "TfoMovPedidos", "TfoEscolheNotaSarvi",
                          "TfoMovFaturaSarvi"})
        registra(QString::fromLatin1(c));
    for (const Caso& c : casos) {
        std::unique_ptr<LogicaMenu> m;
        switch (*c.menu) {
        case 'F': m = std::make_unique<LogicaMenuFatura>(registro); break;
        case 'L': m = std::make_unique<LogicaMenuFatLojas>(registro); break;
        default: m = std::make_unique<LogicaMenuFatRulbem>(registro); break;
        }
        // Written before the choice in each round, so a mode left by the previous row cannot pass
        // for one set by this row.
        contexto().ModoFaturamento = contexto().SubModoFaturamento = QStringLiteral("ANT");
        m->escolhe(QString::fromUtf8(c.id));
        auto* t = tela<TelaTeste>(QString::fromLatin1(c.mostrada));
        ASSERT_TRUE(t) << c.menu << " " << c.id;
        EXPECT_EQ(t->vezesMostrada, 1) << c.id;
        // Compared with the values noted in showEvent(), not with the present contexto(): a menu
        // that showed the screen first and set the modes afterwards would leave \"ANT\" here.
        EXPECT_EQ(t->modoAoMostrar, QString::fromLatin1(c.modo)) << c.id;
        EXPECT_EQ(t->subModoAoMostrar, QString::fromLatin1(c.subModo)) << c.id;
        if (c.legenda) {
            // The cast is sound because the rows with a caption are those that show TfoMovFatura,
            // and registra() builds that class as a FaturaTeste.
            auto* f = static_cast<FaturaTeste*>(t);
            EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.legenda));
            EXPECT_EQ(f->rotulo(), QStringLiteral("Nota Fiscal"));
            // Of the nine pages, two stay visible for an invoice, and the current page has moved
            // from the first one to the list.
            EXPECT_EQ(f->paginasVisiveis(), QStringList({"Lista", "Resumo"}));
            EXPECT_EQ(f->paginas->tabText(f->paginas->currentIndex()), QStringLiteral("&Lista"));
            EXPECT_EQ(f->botao("BotaoAlterar"), c.alterar);
            EXPECT_TRUE(f->botao("BotaoExcluir"));
        }
        if (t->objectName() == QLatin1String("TfoEscolheNotaSarvi")) {
            EXPECT_EQ(t->property("ReabreDados").toInt(), 1) << "the chooser reopens its data";
            EXPECT_TRUE(tela(QStringLiteral("TfoMovFaturaSarvi")));
        }
        // Without this the next row would find the screens open, be given the old instance, and
        // see modes and a count from an earlier choice. The list is cleared too, as its pointers
        // are null by now.
        for (auto& w : telas)
            delete w.data();
        telas.clear();
    }
}

TEST_F(Menus, CaixaCriaAFaturaSemMostrarEAbreOperadorEGavetaPorInstalacao)
{
    registra(QStringLiteral("TfoMovFatura"));
    registra(QStringLiteral("TfoFrenteCaixaCliente"));
    // Registered by hand because registra() would make a plain TelaTeste for this name, while the
    // script expects a dialog to answer.
    registro.registra(QStringLiteral("TfoFrenteCaixaOperador"), [this]() -> QObject* {
        auto* d = new QDialog;
        d->setObjectName(QStringLiteral("TfoFrenteCaixaOperador"));
        telas << d;
        return d;
    });
    LogicaMenuFatura m(registro);
    int gavetas = 0;
    m.servicos.configuraGaveta = [&] { ++gavetas; };
    const QString simples = QStringLiteral("Movimento>Nota Fiscal>Simples");

    // 69 asks for the operator, 150 sets up the cash drawer and 1 does neither. 69 must come
    // first: its script checks that the till does not exist yet, and the till stays open through
    // the later rounds.
    for (int fat : {69, 1, 150}) {
        contexto().FatModNf = fat;
        DialogosRoteiro roteiro;
        if (fat == 69)
            roteiro.dialogo(QStringLiteral("TfoFrenteCaixaOperador"), [&](QDialog&) {
                EXPECT_FALSE(tela(QStringLiteral("TfoFrenteCaixaCliente"))) << "the operator comes before the till";
                // The operator dialog is rejected, and the till must open all the same.
                return int(QDialog::Rejected);
            });
        m.escolhe(simples);
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(gavetas, fat == 150 ? 1 : 0) << fat;
        EXPECT_TRUE(tela(QStringLiteral("TfoFrenteCaixaCliente"))->isVisible()) << fat;
        // The invoice screen has to exist, since a null result would be dereferenced here, but it
        // must stay hidden behind the till.
        EXPECT_FALSE(tela(QStringLiteral("TfoMovFatura"))->isVisible()) << fat;
        gavetas = 0;
    }
}

TEST_F(Menus, DireitoESenhaNaOrdemDeCadaItem)
{
    registra(QStringLiteral("TfoMovFatura"));
    registra(QStringLiteral("TfoMovPedidos"));
    registra(QStringLiteral("TfoCadUsuarios"));
    LogicaMenuFatura m(registro);
    QStringList direitos;
    bool concede = false;
    // Captures concede by reference, so changing the variable later changes the answers without
    // installing the callback again.
    m.servicos.temPermissao = [&](const QString& nome) {
        direitos << nome;
        return concede;
    };
    const QString completo = QStringLiteral("Movimento>Nota Fiscal>Completo");

    // A normal start asks no right; 193 asks password 207.
    contexto().FatModNf = 193;
    // One refusal is scripted: the choice must use it for code 207, open nothing and leave
    // direitos empty.
    senhas({false}, m);
    m.escolhe(completo);
    EXPECT_TRUE(direitos.isEmpty());
    EXPECT_EQ(pedidas, QList<int>{207});
    EXPECT_FALSE(tela(QStringLiteral("TfoMovFatura")));

    // A launcher start: the right first, refused, so no password.
    contexto().LoginExterno = contexto().UsuarioLogado = true;
    // The single answer was used up above, so a password asked here would be noted and would also
    // fail the test as unexpected.
    pedidas.clear();
    m.escolhe(completo);
    EXPECT_EQ(direitos, QStringList{"AcessoEmissaoNotaFiscalFAT"});
    EXPECT_TRUE(pedidas.isEmpty());

    // "Usuários": the password first, then the right; a new screen each time.
    direitos.clear();
    concede = true;
    senhas({true, true}, m);
    const QString usuarios = QStringLiteral("Utilitários>Usuários");
    m.escolhe(usuarios);
    m.escolhe(usuarios);
    EXPECT_EQ(pedidas, QList<int>({0, 0}));
    EXPECT_EQ(direitos, QStringList({"AcessoCadUsu", "AcessoCadUsu"}));
    int abertas = 0;
    // Counted through telas, because the registry hands back one object per class and could not
    // show that two screens are open at once.
    for (auto& t : telas)
        abertas += t && t->objectName() == QLatin1String("TfoCadUsuarios") && qobject_cast<QWidget*>(t)->isVisible();
    EXPECT_EQ(abertas, 2);
}

TEST_F(Menus, ModalENovoModal)
{
    registra(QStringLiteral("TfoRelVendasAbaixoMargem"));
    registra(QStringLiteral("TFoCadPaises"));
    LogicaMenuFatura m(registro);
    senhas({true}, m);
    DialogosRoteiro roteiro;
    // The dialogs run modally inside escolhe(), so their answers have to be in place before the
    // choice; without them the call would wait for a user.
    roteiro.dialogo(QStringLiteral("TfoRelVendasAbaixoMargem"), [](QDialog&) { return int(QDialog::Accepted); });
    roteiro.dialogo(QStringLiteral("TFoCadPaises"), [](QDialog&) { return int(QDialog::Accepted); });
    m.escolhe(QStringLiteral("Relatórios>Movimento 3>Vendas Abaixo da Margem"));
    m.escolhe(QStringLiteral("Cadastros>Países (IBGE)"));
    // One code for two choices: the margin report asks 183 and \"Países (IBGE)\" asks nothing.
    EXPECT_EQ(pedidas, QList<int>{183});
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_TRUE(tela(QStringLiteral("TfoRelVendasAbaixoMargem"))) << "a modal screen keeps its form variable";
}

TEST_F(Menus, Instalacao86GuardaConsultaERelatoriosComASenha150)
{
    for (const char* c : {"TfoConsFatPeriodo", "TfoConsNotasPorLote", "TfoConsClifor", "TfoConsProduto"})
        registra(QString::fromLatin1(c));
    contexto().FatModNf = 86;
    LogicaMenuFatura m(registro);
    // Showing the menu arms the question, and the first opening of \"Consulta\" uses it up. With
    // one answer scripted, a question at the second opening would fail the test.
    m.aoMostrar();
    senhas({false}, m);
    m.aoAbrir(QStringLiteral("Consulta"));
    m.aoAbrir(QStringLiteral("Consulta"));  // second opening: no question
    EXPECT_EQ(pedidas, QList<int>{150});
    EXPECT_FALSE(m.habilitado(QStringLiteral("Consulta>Pedidos por Cliente")));
    EXPECT_FALSE(m.habilitado(QStringLiteral("Consulta>Produtos / Saldo")));
    EXPECT_TRUE(m.habilitado(QStringLiteral("Consulta>Notas Fiscais por Lote")));
    // The same label under another parent is another item: the refusal for \"Consulta\" leaves the
    // one under \"Representantes\" available.
    EXPECT_TRUE(m.disponivel(QStringLiteral("Representantes>Pedidos por Cliente")));
    EXPECT_TRUE(m.habilitado(QStringLiteral("Relatórios>Movimento")) && m.habilitado(QStringLiteral("Relatórios>Movimento 3")));

    // \"Relatórios\" asks on its own account, even though \"Consulta\" has already been refused.
    // The refusal disables three of its sub-menus and spares \"Movimento 3\".
    senhas({false}, m);
    m.aoAbrir(QStringLiteral("Relatórios"));
    for (const char* id : {"Relatórios>Cadastro", "Relatórios>Movimento", "Relatórios>Movimento 2"})
        EXPECT_FALSE(m.habilitado(QString::fromUtf8(id))) << id;
    EXPECT_TRUE(m.habilitado(QStringLiteral("Relatórios>Movimento 3")));
    // An item inside a blocked sub-menu must not be available either, since disponivel() is asked
    // here for the child and not for the parent.
    EXPECT_FALSE(m.disponivel(QStringLiteral("Relatórios>Movimento>Venda por Cliente")));

    // Shown again: the first opening asks again, and a granted password
    // gives the items back.
    m.aoMostrar();
    senhas({true}, m);
    m.aoAbrir(QStringLiteral("Consulta"));
    EXPECT_TRUE(m.habilitado(QStringLiteral("Consulta>Pedidos por Cliente")));

    // Other installations: the menus open without a question.
    contexto().FatModNf = 85;
    LogicaMenuFatura outra(registro);
    // The empty list turns any question into a failure, which is the whole check for installation
    // 85.
    senhas({}, outra);
    outra.aoAbrir(QStringLiteral("Consulta"));
}

TEST_F(Menus, AtivacaoHabilitaOsCuponsPelaImpressoraFiscal)
{
    LogicaMenuFatura m(registro);
    const QString cupom = QStringLiteral("Movimento>Cupom Fiscal");
    const QString remoto = QStringLiteral("Movimento>Cupom Fiscal Remoto");
    // A leftover value, to see that activation clears the rounding rule even when no printer is
    // configured.
    contexto().RegraArredondamento = QStringLiteral("ABNT 5891");
    m.aoAtivar();
    EXPECT_FALSE(m.habilitado(cupom));
    EXPECT_FALSE(m.habilitado(remoto));
    EXPECT_TRUE(contexto().RegraArredondamento.isEmpty());

    // With both a port and a model set, the same menu object enables the two items at its next
    // activation.
    contexto().PortaEcf = QStringLiteral("1");
    contexto().ModeloEcf = QStringLiteral("REMOTO");
    m.aoAtivar();
    EXPECT_TRUE(m.habilitado(cupom));
    EXPECT_TRUE(m.habilitado(remoto));

    // Port without a model: the error at the activation, but not again at
    // the activation its own box causes when it closes.
    contexto().ModeloEcf.clear();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Modelo da ECF nao cadastrado").tipo(TipoMensagem::Erro), Botao::Ok);
        m.aoAtivar();
        m.aoAtivar();
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
    EXPECT_FALSE(m.habilitado(cupom));
    {
        // The silence covers one activation. The sequence is message, silence, message, so a
        // printer that is still without a model is reported again.
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Modelo da ECF nao cadastrado"), Botao::Ok);
        m.aoAtivar();
    }
}

TEST_F(Menus, MostrarDefineLegendaModosEAcessoAoModulo)
{
    contexto().FatModNf = 51;
    contexto().NomeFilialAtual = QStringLiteral("LOJA CENTRO");
    contexto().SubModoFaturamento = QStringLiteral("NFS");
    LogicaMenuFatura m(registro);
    m.aoMostrar();
    // No user level is known yet, so the caption ends after the dash. Once the level is \"SUP\",
    // atualizaNivel() returns true and the caption gains it.
    EXPECT_EQ(m.legenda(), QStringLiteral("Menu do Faturamento : LOJA CENTRO - "));
    EXPECT_TRUE(contexto().SubModoFaturamento.isEmpty());
    EXPECT_TRUE(m.relogioNivel());
    // Returns false while NivelUsuario is still empty, and relogioNivel() is true in the same
    // state.
    EXPECT_FALSE(m.atualizaNivel());
    contexto().NivelUsuario = QStringLiteral("SUP");
    EXPECT_TRUE(m.atualizaNivel());
    EXPECT_EQ(m.legenda(), QStringLiteral("Menu do Faturamento : LOJA CENTRO - SUP"));

    LogicaMenuFatLojas lojas(registro);
    lojas.aoMostrar();
    EXPECT_EQ(lojas.legenda(), QStringLiteral("Menu do Faturamento : LOJA CENTRO - SUP"));
    // The level is still \"SUP\", but in installation 167 the store menu leaves it out of the
    // caption, dash included, and wants no clock for it.
    contexto().FatModNf = 167;
    lojas.aoMostrar();
    EXPECT_EQ(lojas.legenda(), QStringLiteral("Menu do Faturamento : LOJA CENTRO"));
    EXPECT_FALSE(lojas.relogioNivel());
    // Asked without aoMostrar(), so the caption is the bare text with no branch name, even though
    // the context holds one.
    EXPECT_EQ(LogicaMenuFatRulbem(registro).legenda(), QStringLiteral("Menu do Faturamento"));

    // The right to the module is asked only for a launcher start.
    int encerrado = 0;
    m.servicos.encerraPrograma = [&] { ++encerrado; };
    // Denies the module's right and grants the others. The first aoMostrar() must still not end
    // the program, because the login flags are not set; after both are set, the same refusal ends
    // it once.
    m.servicos.temPermissao = [](const QString& nome) { return nome != QLatin1String("AcessoModuloFaturamento"); };
    m.aoMostrar();
    EXPECT_EQ(encerrado, 0);
    contexto().LoginExterno = contexto().UsuarioLogado = true;
    m.aoMostrar();
    EXPECT_EQ(encerrado, 1);
}

TEST_F(Menus, ItensDaImpressoraFiscal)
{
    LogicaMenuFatura m(registro);
    const QString formas = QStringLiteral("Utilitários>ECF>Cadastrar Formas de Pagamento");
    const std::pair<const char*, bool> modelos[] = {
        {"BEMAFI32", true}, {"SWEDA", true}, {"SCHALTER2", false}, {"EPSON", false}};
    for (const auto& [modelo, habilitado] : modelos) {
        // One menu object serves the four models, so the enabled state has to be worked out again
        // when \"Utilitários\" opens.
        contexto().ModeloEcf = QString::fromLatin1(modelo);
        m.aoAbrir(QStringLiteral("Utilitários"));
        EXPECT_EQ(m.habilitado(formas), habilitado) << modelo;
    }
    // The commands reach the fiscal-printer layer, which checks the port.
    contexto().ModeloEcf.clear();
    DialogosRoteiro roteiro;
    // contexto() was reset and has no port, so this message is the proof that the command got past
    // the menu.
    roteiro.mensagem(Casa::texto("Porta da ECF nao cadastrada"), Botao::Ok);
    m.escolhe(QStringLiteral("Utilitários>ECF>Leitura X"));
    EXPECT_EQ(roteiro.pendentes(), 0);

    // Opening "ECF" creates the invoice screen, not shown.
    registra(QStringLiteral("TfoMovFatura"));
    m.aoAbrir(QStringLiteral("Utilitários>ECF"));
    ASSERT_TRUE(tela(QStringLiteral("TfoMovFatura")));
    EXPECT_FALSE(tela(QStringLiteral("TfoMovFatura"))->isVisible());
}

// The three strips as windows, built through the registry.
class JanelasMenu : public Menus {
protected:
    // The base resets the context first; the variable is set before the menu forms are registered,
    // so they are created with the temporary folder in place.
    void SetUp() override
    {
        Menus::SetUp();
        qputenv("KRAV_ESTACAO", estacao.path().toLocal8Bit());
        registraFormulariosMenus(registro);
    }
    // Undone in the reverse order of SetUp(). The folder itself goes later, with the fixture
    // object.
    void TearDown() override
    {
        qunsetenv("KRAV_ESTACAO");
        Menus::TearDown();
    }
    // A member, so the folder lives as long as the fixture and outlasts the windows that the test
    // body opens.
    QTemporaryDir estacao;
};

// Two registries are at work: the strip is created from the fixture's own, while the screens it
// opens come from the program's formularios(). For each strip the test reads the bar, opens one
// screen and leaves through \"Sair\".
TEST_F(JanelasMenu, CadaFaixaAbreSuasTelasESaiPeloSair)
{
    struct Caso {
        QString faixa;
        const char* id;
        const char* classe;
        QStringList barra;
    } casos[] = {
        {ClasseMenuFatura, "Cadastros>Empresa", "TFoCadFilial",
         {"&Cadastros", "&Movimento", "C&onsulta", "&Relatórios", "&Atualização", "&Utilitários"}},
        {ClasseMenuFatLojas, "Utilitários>Transferência de Caixa", "TfoTransferenciaCaixa",
         {"&Movimento", "&Relatórios", "&Utilitários"}},
        {ClasseMenuFatRulbem, "Movimento>Nota Fiscal>Simples", "TfoFrenteCaixaCliente", {"&Movimento"}},
    };
    for (const Caso& c : casos) {
        // The strip uses the program's registry for its screens.
        const QString classe = QString::fromLatin1(c.classe);
        formularios().registra(classe, [classe]() -> QObject* {
            auto* w = new TelaTeste;
            w->setObjectName(classe);
            // These screens do not go into telas, so nothing in the fixture would free them. The
            // attribute makes closing delete them, which the last check on aberta depends on.
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        });
        auto* faixa = qobject_cast<TelaMenu*>(registro.cria(c.faixa));
        ASSERT_TRUE(faixa) << c.faixa.toStdString();
        EXPECT_EQ(faixa->objectName(), c.faixa);
        faixa->show();
        QStringList barra;
        // Hidden menus are skipped, so the list is what the user sees. The texts keep their
        // mnemonic marks and must match the table with them.
        for (QAction* a : faixa->menuBar()->actions())
            if (a->isVisible())
                barra << a->text();
        EXPECT_EQ(barra, c.barra) << c.faixa.toStdString();

        QAction* acao = faixa->acao(QString::fromUtf8(c.id));
        ASSERT_TRUE(acao) << c.id;
        EXPECT_TRUE(acao->isEnabled()) << c.id;
        acao->trigger();
        QPointer<QWidget> aberta = qobject_cast<QWidget*>(formularios().instancia(classe));
        ASSERT_TRUE(aberta) << c.id;
        EXPECT_TRUE(aberta->isVisible());

        // faixa dangles once the window has freed itself, so the check afterwards goes through a
        // guarded pointer, as it does for aberta.
        QPointer<TelaMenu> viva(faixa);
        int fechado = 0;
        QObject::connect(faixa, &TelaMenu::fechado, [&fechado] { ++fechado; });
        // The full strip keeps \"Sair\" under \"Cadastros\"; the two others have no such menu and
        // keep it under \"Movimento\".
        const QString sair = c.faixa == ClasseMenuFatura ? QStringLiteral("Cadastros>Sair") : QStringLiteral("Movimento>Sair");
        faixa->acao(sair)->trigger();
        EXPECT_EQ(fechado, 1);
        // Deletions asked for with deleteLater() wait for an event loop, and none is running here.
        // Delivering them by hand makes the checks below meaningful.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(viva) << "the strip frees itself when closed";
        EXPECT_FALSE(registro.instancia(c.faixa));
        // Its screens went with it (this one frees itself when closed).
        EXPECT_FALSE(aberta) << c.id;
        // formularios() belongs to the whole process, so the factory is taken out again and does
        // not reach other tests.
        formularios().remove(classe);
    }
}

} // namespace

namespace {

using namespace krav;

TEST_F(Menus, AberturaDoCupomFiscalPreparaAFaturaParaCupons)
{
    registra(QStringLiteral("TfoMovFatura"));
    LogicaMenuFatura m(registro);
    const QString cupom = QStringLiteral("Movimento>Cupom Fiscal");
    m.aoMostrar();
    m.aoAbrir(cupom);  // no port: the sub-menu is disabled and loads nothing
    EXPECT_FALSE(tela(QStringLiteral("TfoMovFatura")));

    // A model the menu sends no command to still gets coupon mode.
    contexto().PortaEcf = QStringLiteral("1");
    // Together with the port this enables the sub-menu, so the opening below is really carried out
    // and its lack of effect means something.
    contexto().ModeloEcf = QStringLiteral("FS345");
    contexto().ModoFaturamento = QStringLiteral("FAT");
    m.aoAtivar();
    // Popping the sub-menu up talks to no printer and shows nothing: a
    // message box while the pop-up opens brings the menus down.
    m.aoAbrir(cupom);
    EXPECT_EQ(contexto().ModoFaturamento, QStringLiteral("FAT"));
    EXPECT_FALSE(tela(QStringLiteral("TfoMovFatura")));

    // The work falls here and not at the opening: the mode goes from FAT to CUP, and the invoice
    // screen is created, prepared and shown.
    m.escolhe(cupom + QStringLiteral(">Completo"));
    EXPECT_EQ(contexto().ModoFaturamento, QStringLiteral("CUP"));
    auto* f = tela<FaturaTeste>(QStringLiteral("TfoMovFatura"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Emissão de Cupom Fiscal"));
    EXPECT_EQ(f->rotulo(), QStringLiteral("Cupom Fiscal"));
    EXPECT_FALSE(f->botao("BotaoAlterar"));
    EXPECT_FALSE(f->botao("BotaoExcluir"));
    // Four of the nine pages are hidden: Cabecalho, Escrita, Lista Itens and Itens. An invoice
    // hides three more.
    EXPECT_EQ(f->paginasVisiveis(), QStringList({"Lista", "Observações", "Beneficiamento", "Icms / Ipi", "Resumo"}));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->modoAoMostrar, QStringLiteral("CUP"));
    EXPECT_EQ(f->subModoAoMostrar, QStringLiteral("CFC"));
}

// The printer's rates are loaded when an item of "Cupom Fiscal" is chosen:
// a message box while the sub-menu pops up brought the menus down.
class MenuCupomEcf : public teste::EstacaoEcf {
protected:
    // The screen is deleted while the printer station of the base still stands. If the test
    // created none, the registry gives null and delete does nothing.
    void TearDown() override
    {
        delete registro.instancia(QStringLiteral("TfoMovFatura"));
        teste::EstacaoEcf::TearDown();
    }
    RegistroFormularios registro;
};

TEST_F(MenuCupomEcf, TabelaDeAliquotasVaziaAvisaNaEscolhaENaoAbreOItem)
{
    // This fixture does not derive from Menus, so registra() and telas are out of reach;
    // TearDown() frees the screen through the registry.
    registro.registra(QStringLiteral("TfoMovFatura"), [] {
        auto* w = new FaturaTeste;
        w->setObjectName(QStringLiteral("TfoMovFatura"));
        return w;
    });
    usa(QStringLiteral("BEMATECH"));  // the simulated printer holds no rates
    contexto().ModoFaturamento = QStringLiteral("FAT");
    LogicaMenuFatura m(registro);
    m.aoMostrar();
    m.aoAtivar();
    const QString cupom = QStringLiteral("Movimento>Cupom Fiscal");
    DialogosRoteiro roteiro;
    m.aoAbrir(cupom);  // an unscripted message would fail here
    EXPECT_TRUE(sim().chamadas().isEmpty()) << "opening the sub-menu talks to no printer";

    roteiro.mensagem(teste::Casa::texto("Tabela de aliquotas de icms da BEMATECH vazia"), Botao::Ok);
    m.escolhe(cupom + QStringLiteral(">Completo"));
    // A choice that is refused must leave the mode as it was, or the next screen would open in
    // coupon mode by mistake.
    EXPECT_EQ(contexto().ModoFaturamento, QStringLiteral("FAT"));
    EXPECT_FALSE(registro.instancia(QStringLiteral("TfoMovFatura"))) << "no screen opens without rates";

    // The same menu object is used again: the choice asks the printer anew, so one rate is enough
    // to let the item through after the earlier refusal.
    sim().altera([](EstadoSimulado& e) { e.aliquotas = {{"1800", false}}; });
    m.escolhe(cupom + QStringLiteral(">Completo"));
    EXPECT_EQ(contexto().ModoFaturamento, QStringLiteral("CUP"));
    auto* f = dynamic_cast<FaturaTeste*>(registro.instancia(QStringLiteral("TfoMovFatura")));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->subModoAoMostrar, QStringLiteral("CFC"));
}

class LeiturasMenu : public teste::TesteMotores {};

// Runs on a database given by the test parameter. It goes from missing tables to filled ones, so
// the readers are checked for an empty answer first and for the right rows afterwards.
TEST_P(LeiturasMenu, ImagemDeFundoDaFilialEFormasDePagamentoNaOrdemDaChave)
{
    reiniciaContexto();
    Banco& b = banco();
    EXPECT_TRUE(leImagemPlanoDeFundo().isEmpty()) << "no parameter table yet";
    EXPECT_TRUE(leFormasPagamento().isEmpty()) << "no payment-form table";

    defineTabelasServicos();
    b.garanteTabela(QStringLiteral("ParametrosEmpresa"));
    // The length is given because the data holds a zero byte: without it the array would stop
    // there, with 8 bytes instead of 10. The comparison below then also shows that the column
    // keeps binary data whole.
    const QByteArray imagem("\x89PNG\r\n\x1a\n\0\xff", 10);
    const QString sql = QStringLiteral(
        "INSERT INTO ParametrosEmpresa (Filial, CodParametro, NomeParametro, ValorOleObject) VALUES (?, ?, ?, ?)");
    // The second row carries the same bytes for branch 1 under another parameter name. A reader
    // that ignored the branch or the name would return a picture for branch 1, where the test
    // expects none.
    b.executa(sql, {2, 5, QStringLiteral("ImagemPlanodeFundo"), imagem});
    b.executa(sql, {1, 6, QStringLiteral("OutroParametro"), imagem});
    contexto().FilialAtual = 1;
    EXPECT_TRUE(leImagemPlanoDeFundo().isEmpty()) << "another branch's picture is not this one's";
    contexto().FilialAtual = 2;
    EXPECT_EQ(leImagemPlanoDeFundo(), imagem);

    b.executa(QStringLiteral("CREATE TABLE FormaPgt (Codigo INTEGER PRIMARY KEY, Descricao VARCHAR(30))"));
    // The table was missing when leFormasPagamento() ran above, and plain SQL has created it
    // since, so what the database object remembers about tables is dropped before the next read.
    b.esqueceTabelas();
    // Inserted as 3, 1, 2 and expected as 1, 2, 3, so the order must come from the key and not
    // from the insertion.
    for (const auto& [codigo, descricao] : {std::pair{3, "CHEQUE"}, std::pair{1, "DINHEIRO"}, std::pair{2, "CARTAO"}})
        b.executa(QStringLiteral("INSERT INTO FormaPgt (Codigo, Descricao) VALUES (?, ?)"),
                  {codigo, QString::fromLatin1(descricao)});
    EXPECT_EQ(leFormasPagamento(), QStringList({"DINHEIRO", "CARTAO", "CHEQUE"}));
    // This fixture has no reset of its own in view here, so the branch number 2 is cleared by hand
    // before other tests run.
    reiniciaContexto();
}

// Tests written with TEST_P do not run until they are instantiated with parameters, so this line
// has to stay for the test above to take place.
KRAV_NOS_DOIS_MOTORES(LeiturasMenu);

} // namespace
