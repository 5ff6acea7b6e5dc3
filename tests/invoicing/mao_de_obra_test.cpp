// The labour line dialog: total held to four decimals while typing, cents
// on "OK", nothing when it closes otherwise.
#include "invoicing/mao_de_obra/mao_de_obra.h"
#include "support/dialogos_roteiro.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// The name must be that of a box in the dialog: findChild gives null otherwise, and the callers
// use the result without checking it.
QLineEdit* caixa(QDialog& d, const char* nome) { return d.findChild<QLineEdit*>(QString::fromLatin1(nome)); }

/// Types into a box as the user does (the change rules run).
void digita(QDialog& d, const char* nome, const QString& texto)
{
    QLineEdit* e = caixa(d, nome);
    e->setText(texto);
    // setText does not emit textEdited, which Qt keeps for the user's own edits, so the signal is
    // sent by hand to run the change rules.
    emit e->textEdited(texto);
}

/// Enter on a box: its leaving rule, then the next box.
void enter(QDialog& d, const char* nome)
{
    QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the effects of the leaving rule can be
    // checked on the next line.
    QCoreApplication::sendEvent(caixa(d, nome), &k);
}

std::optional<LinhaMaoDeObra::Produto> produtos(int codigo)
{
    // 900 is the one code that exists; any other stands for an unknown product.
    if (codigo == 900)
        return LinhaMaoDeObra::Produto{QStringLiteral("INSTALACAO"), QStringLiteral("HR")};
    return std::nullopt;
}

TEST(LinhaMaoDeObra, TotalComQuatroCasasAteOOkEZeroAoFechar)
{
    // Both ways of closing run the same typing, so the total is the one field whose expected value
    // differs.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "fechada");
        LinhaMaoDeObra l(produtos);
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoMaodeObra"), [&](QDialog& d) {
            EXPECT_EQ(caixa(d, "edCodReduz")->text(), "0");
            EXPECT_EQ(caixa(d, "edUnidade")->text(), "UNP");
            digita(d, "edCodReduz", "900");
            EXPECT_EQ(caixa(d, "edNomeProduto")->text(), "INSTALACAO");
            digita(d, "edDescricao", "MONTAGEM");
            digita(d, "DBEdit1", "2,5");
            digita(d, "DBEdit2", "10,333");
            // 2.5 x 10.333 = 25.8325: the member keeps all four decimals while the box shows two.
            enter(d, "DBEdit2");
            // held to four decimals before "OK"
            EXPECT_EQ(l.TotalLinha, Moeda::deDouble(25.8325));
            EXPECT_EQ(caixa(d, "DBEdit3")->text(), "25,83");
            if (ok)
                d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
            else
                d.reject();
            return d.result();
        });
        EXPECT_EQ(l.mostra(), ok);
        EXPECT_EQ(r.pendentes(), 0);
        // "OK" rounds 25.8325 to 25.83; closing otherwise sets the total to zero but leaves
        // quantity, price and texts as typed.
        EXPECT_EQ(l.TotalLinha, ok ? Moeda::deDouble(25.83) : Moeda());
        EXPECT_DOUBLE_EQ(l.QuantidadeLinha, 2.5);
        EXPECT_EQ(l.PrecoUnitarioLinha, Moeda::deDouble(10.333));
        EXPECT_EQ(l.codReduz(), "900");
        EXPECT_EQ(l.descricao(), "MONTAGEM");
        EXPECT_EQ(l.unidade(), "HR");
    }
}

TEST(LinhaMaoDeObra, CodigoInexistenteOuQueNaoENumero)
{
    LinhaMaoDeObra l(produtos);
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoMaodeObra"), [&](QDialog& d) {
        digita(d, "edCodReduz", "900");
        // Going from a known code to an unknown one must clear the name found for 900.
        digita(d, "edCodReduz", "901");
        EXPECT_EQ(caixa(d, "edNomeProduto")->text(), "");
        digita(d, "edCodReduz", "9x");
        // Text that is not a number brings a message on leaving the box; 901, a number without a
        // product, brings none.
        enter(d, "edCodReduz");
        digita(d, "edCodReduz", "901");
        digita(d, "DBEdit1", "tres");
        d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        EXPECT_EQ(d.result(), 0); // still open
        d.reject();
        return d.result();
    });
    // The messages are scripted before mostra() runs, in the order the dialog raises them: the
    // code first, then the quantity at "OK".
    r.mensagem(Casa::contem("9x"), Botao::Ok);
    r.mensagem(Casa::contem("tres"), Botao::Ok);
    EXPECT_FALSE(l.mostra());
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(l.TotalLinha, Moeda());
}

} // namespace
