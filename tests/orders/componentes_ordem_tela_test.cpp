/*
 * Exercises the component dialogs of production orders, and the functions under them, against a
 * database holding three products. The tests first call the list and alteration functions
 * directly, then drive the dialogs through a script whose handlers type, click and read widgets by
 * object name. The dialogs work on a plan or component held by the test, so results are checked
 * there after the call returns. The last chosen component name is shared state outside the
 * fixture, so it has to be reset before each test.
 */
#include "orders/componentes_ordem_tela.h"
#include "orders/pedido_fixture.h"
#include "support/dialogos_roteiro.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

class ComponentesOrdemTela : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the table registration and the product rows below
        // build on it.
        EmpresaPedido::SetUp();
        registraTabelasOrdemProducao();
        // The three rows are picked to tell the searches apart: two names share a beginning, one
        // contains a quote, and one reference is in lower case.
        produto(20, {{"NOME1", "LINHA AZUL"}, {"REFERENCIA", "L-20"}});
        produto(21, {{"NOME1", "LINHA D'AGUA"}, {"REFERENCIA", "l-21x"}});
        produto(35, {{"NOME1", "BOTAO"}, {"REFERENCIA", "B-35"}});
        // The accessor hands out a modifiable value that outlives the test; a name left by an
        // earlier test would change what the next dialog opens on.
        NomeUltimoComponente().clear();
    }
    static QTableWidget* lista(QDialog& d) { return d.findChild<QTableWidget*>(QStringLiteral("Lista")); }
    // The name must be that of an existing button, since the pointer findChild returns is used
    // directly.
    static void clica(QDialog& d, const char* nome) { d.findChild<QPushButton*>(QString::fromLatin1(nome))->click(); }
    static void digita(QDialog& d, const char* nome, const QString& texto)
    {
        auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(nome));
        e->setText(texto);
        // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to make the
        // dialog react as it would to typing.
        emit e->textEdited(texto);
    }
    static PlanoOrdemProducao plano()
    {
        PlanoOrdemProducao p;
        ComponenteOrdem a, b;
        a.ordComp = 1, a.componente = 20, a.nome1 = QStringLiteral("LINHA AZUL"), a.quantidade = 2;
        b.ordComp = 2, b.componente = 35, b.nome1 = QStringLiteral("BOTAO"), b.quantidade = 4;
        p.componentes = {a, b};
        // Both consumption rows carry 1, the ordComp of the first component, which is why the
        // consumption dialog later shows LINHA AZUL.
        p.consumos = {{1, QStringLiteral("P"), QStringLiteral("A"), 1.0}, {1, QStringLiteral("M"), QStringLiteral("A"), 1.5}};
        return p;
    }
};

QList<int> codigos(const std::vector<ProdutoComponente>& l)
{
    QList<int> r;
    for (const ProdutoComponente& p : l)
        r << p.codigo;
    return r;
}

} // namespace

// The three orders of the product list: the code from where it is typed,
// reference and name by part in any case, the text bound as typed.
TEST_P(ComponentesOrdemTela, ListaDeProdutosNasTresOrdens)
{
    Banco& b = banco();
    using O = OrdemComponente;
    struct Caso {
        O ordem;
        const char* texto;
        QList<int> esperado;
    };
    // Code "21" keeps 21 and everything above it, so 35 stays. Reference "L-2" finds both L-20 and
    // l-21x. "%" finds nothing because it is matched as a plain character and no name has one.
    // With empty text the name order gives BOTAO, LINHA AZUL, LINHA D'AGUA, hence 35, 20, 21.
    for (const Caso& c : {Caso{O::Codigo, "", {20, 21, 35}}, Caso{O::Codigo, "21", {21, 35}},
                          Caso{O::Referencia, "L-2", {20, 21}}, Caso{O::Descricao, "d'agua", {21}},
                          Caso{O::Descricao, "%", {}}, Caso{O::Descricao, "", {35, 20, 21}}}) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(codigos(ListaProdutosComponente(b, c.ordem, QString::fromUtf8(c.texto))), c.esperado);
    }
    EXPECT_EQ(OrdemInicialComponente(138), O::Descricao);
    EXPECT_EQ(OrdemInicialComponente(7), O::Codigo);
}

// 138 opens on the name list at the last chosen name; OK takes the row
// and its name becomes the last one; "Fechar" leaves the copied component.
TEST_P(ComponentesOrdemTela, ConfirmacaoDoComponente)
{
    contexto().FatModNf = 138;
    NomeUltimoComponente() = QStringLiteral("LINHA D'AGUA");
    DialogosComponentes d = DialogosComponentesTela(nullptr);
    ComponenteOrdem c;
    c.ordComp = 3, c.componente = 20, c.descAplicacao = QStringLiteral("FORRO"), c.observ = QStringLiteral("DUPLA");
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoConfirmaComponente"), [](QDialog& x) {
            EXPECT_EQ(x.findChild<QLineEdit*>(QStringLiteral("lbComponente"))->text(),
                      QStringLiteral("Componente: ordem: 3  codigo :20"));
            EXPECT_EQ(x.findChild<QComboBox*>(QStringLiteral("rgOrdem"))->currentIndex(), 2);
            // The full name order would put product 21 third; finding it in row 0 shows that the
            // remembered name narrows the list.
            EXPECT_EQ(lista(x)->currentRow(), 0);
            EXPECT_EQ(lista(x)->item(0, 0)->text(), QStringLiteral("21"));
            // by code: typing 35 locates it
            auto* ordem = x.findChild<QComboBox*>(QStringLiteral("rgOrdem"));
            ordem->setCurrentIndex(0);
            // Changing the index from code does not emit activated, which Qt keeps for a choice
            // made by the user.
            emit ordem->activated(0);
            // Since 35 is the highest code, searching from it leaves a single row; typing 21 would
            // leave two.
            digita(x, "EdBusca", QStringLiteral("35"));
            EXPECT_EQ(lista(x)->rowCount(), 1);
            EXPECT_EQ(lista(x)->currentRow(), 0);
            EXPECT_EQ(lista(x)->item(0, 0)->text(), QStringLiteral("35"));
            clica(x, "btOK");
            return x.result();
        });
        d.confirmaComponente(c);
    }
    EXPECT_EQ(c.componente, 35);
    EXPECT_EQ(NomeUltimoComponente(), QStringLiteral("BOTAO"));
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoConfirmaComponente"), [](QDialog& x) {
            clica(x, "btnFechar");
            return x.result();
        });
        d.confirmaComponente(c);
    }
    EXPECT_EQ(c.componente, 35);
}

// 130's component list: an altered row takes an existing product only,
// typed by code or chosen by name;
// the last row deleted leaves an empty list where "Alterar" does nothing.
// The consumption grid keeps every edited row (they used to be dropped).
TEST_P(ComponentesOrdemTela, ListaDeComponentesEConsumo)
{
    PlanoOrdemProducao p = plano();
    // The function returns a message when it refuses the input and nullopt when it has changed the
    // plan in place. The quantity is read with a decimal comma, so "3,5" becomes 3.5.
    EXPECT_EQ(AlteraComponentePlano(banco(), p, 0, QStringLiteral("99"), QStringLiteral("1")),
              QStringLiteral("Produto não cadastrado: 99"));
    EXPECT_EQ(AlteraComponentePlano(banco(), p, 0, QStringLiteral("21"), QStringLiteral("x")),
              QStringLiteral("'x' não é um valor válido"));
    EXPECT_EQ(AlteraComponentePlano(banco(), p, 0, QStringLiteral("21"), QStringLiteral("3,5")), std::nullopt);
    EXPECT_EQ(p.componentes[0].componente, 21);
    EXPECT_EQ(p.componentes[0].nome1, QStringLiteral("LINHA D'AGUA"));
    EXPECT_DOUBLE_EQ(p.componentes[0].quantidade, 3.5);

    DialogosComponentes d = DialogosComponentesTela(nullptr);
    {
        DialogosRoteiro r;
        // The handler runs once the dialog opens in the call below, so the replies to its message
        // boxes can be registered after it.
        r.dialogo(QStringLiteral("TfoConfirmaComponentesOS"), [](QDialog& x) {
            EXPECT_EQ(lista(x)->rowCount(), 2);
            // the altered component chosen by its name
            clica(x, "btnAlterar");
            digita(x, "edNome", QStringLiteral("BOT"));
            auto* nomes = x.findChild<QComboBox*>(QStringLiteral("cbComponente"));
            EXPECT_EQ(nomes->count(), 1);
            EXPECT_EQ(nomes->itemText(0), QStringLiteral("BOTAO (35)"));
            nomes->setCurrentIndex(0);
            emit nomes->activated(0);
            EXPECT_EQ(x.findChild<QLineEdit*>(QStringLiteral("edComponente"))->text(), QStringLiteral("35"));
            clica(x, "btnGravar");
            // The second row already held 35, so the same product may stand twice in the list.
            EXPECT_EQ(lista(x)->item(0, 1)->text(), QStringLiteral("35"));
            // Each deletion asks for confirmation, which is why two "Sim" replies are scripted
            // below.
            clica(x, "btnExcluir");
            clica(x, "btnExcluir");
            EXPECT_EQ(lista(x)->rowCount(), 0);
            clica(x, "btnAlterar");
            EXPECT_FALSE(x.findChild<QPushButton*>(QStringLiteral("btnGravar"))->isEnabled());
            clica(x, "btOK");
            return x.result();
        });
        r.mensagem(Casa::texto(QStringLiteral("Confirma exclusão do componente ?")), Botao::Sim);
        r.mensagem(Casa::texto(QStringLiteral("Confirma exclusão do componente ?")), Botao::Sim);
        d.confirmaComponentesOS(p);
    }
    EXPECT_TRUE(p.componentes.empty());

    // The deletions above emptied the plan, so the consumption part starts from a fresh one.
    p = plano();
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeConsTamanho"), [](QDialog& x) {
            EXPECT_EQ(x.findChild<QLineEdit*>(QStringLiteral("lbComp"))->text(), QStringLiteral("LINHA AZUL"));
            // The refused text raises the one scripted message and the dialog stays open, so the
            // same row can then be saved with 1,25.
            digita(x, "edConsumo", QStringLiteral("abc"));
            clica(x, "btnGravar");
            digita(x, "edConsumo", QStringLiteral("1,25"));
            clica(x, "btnGravar");
            // Saving applies to the current row, so the second one is selected before its group
            // and consumption are typed.
            lista(x)->setCurrentCell(1, 0);
            digita(x, "edGrupo", QStringLiteral("B"));
            digita(x, "edConsumo", QStringLiteral("2"));
            clica(x, "btnGravar");
            clica(x, "btOK");
            return x.result();
        });
        r.mensagem(Casa::texto(QStringLiteral("'abc' não é um valor válido")), Botao::Ok);
        d.consumoPorTamanho(p);
    }
    // A fatal check, because the lines below index both rows.
    ASSERT_EQ(p.consumos.size(), 2u);
    EXPECT_DOUBLE_EQ(p.consumos[0].consumo, 1.25);
    EXPECT_EQ(p.consumos[1].grupo, QStringLiteral("B"));
    EXPECT_DOUBLE_EQ(p.consumos[1].consumo, 2.0);
}

// GoogleTest runs TEST_P cases only for an instantiated suite, so the name here must match the
// fixture class.
KRAV_NOS_DOIS_MOTORES(ComponentesOrdemTela);
