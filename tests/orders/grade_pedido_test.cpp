/*
 * Checks how an item typed on an order is split into one row per size through the grid dialog. The
 * fixture's item prepares a product with three sizes and a pending item, and connects the logic to
 * the real dialog. Each test first scripts what happens in the dialog and which messages follow,
 * then calls btnGravarItensClick, which opens the grid and saves. linhas reads the new rows back
 * for comparison.
 */
#include "orders/grade_pedido.h"
#include "data/erros.h"
#include "orders/pedido_fixture.h"
#include "products/tabelas_produtos.h"
#include "support/dialogos_roteiro.h"
#include "support/grade_roteiro.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// findChild gives null for an unknown name and the callers click without checking, so the name
// must match the dialog's object name exactly.
QPushButton* botao(QDialog& d, const char* nome) { return d.findChild<QPushButton*>(QString::fromLatin1(nome)); }

// Enters the quantities from the first size on and confirms. The result stays Rejected as long as
// the grid does not close.
int distribui(QDialog& d, const QList<int>& quantidades) { return teste::distribuiGrade(d, quantidades); }

class GradeItemPedido : public teste::EmpresaPedido {
protected:
    /// Product 30 in sizes (80, 100, 115 with their list 1) and a new
    /// item of 10 at 12,50 being entered on order 12.
    MovPedidosLogica& item(int instalacao)
    {
        contexto().FatModNf = instalacao;
        registraTabelasProdutos();
        banco().garanteTabela(QStringLiteral("Estproma"));
        // Product 30 is removed first, so that produto() writes it anew with its grid mark and the
        // IPI of 5 that the size rows must carry.
        banco().executa(QStringLiteral("DELETE FROM Estproma WHERE Cod_Reduz = 30"));
        produto(30, {{"GRADE", "1"}, {"PER_IPI_S", 5.0}});
        banco().garanteTabela(QStringLiteral("Tamanho"));
        banco().executa(QStringLiteral("DELETE FROM Tamanho"));
        for (auto [t, l] : {std::pair{"080", 7.0}, std::pair{"100", 8.0}, std::pair{"115", 9.0}})
            teste::gravaLinha("Tamanho", {{"Filial", 1}, {"Cod_Reduz", 30}, {"Tamanho", t}, {"Lista1", l}});
        MovPedidosLogica& l = logica("A");
        // l refers to the logic object that is also returned to the caller, so the captured
        // reference stays usable after this function ends.
        l.dialogoGrade = [&l] { return RecebeGradePedido(l, DMMovPed()); };
        novoItem(l, 30, 10, 12.5);
        // Set on the pending item only; each size row is expected to copy it.
        DMMovPed().TPdcpi["DESCR_PROD"].SetAsString(QStringLiteral("CAMISA"));
        return l;
    }
    // Order 12 already has items 1 and 2, so the rows made by the grid start at 3.
    QList<QVariantList> linhas()
    {
        QList<QVariantList> r;
        QSqlQuery q = banco().executaPreparada(
            QStringLiteral("SELECT Num_Item, Sequencia, TAMANHO, QUANTIDADE, Saldo, PRECO_UNIT, PER_IPI, DESCR_PROD "
                           "FROM Pdcpi WHERE Num_Item >= 3 ORDER BY Num_Item"),
            {});
        while (q.next()) {
            QVariantList v;
            for (int k = 0; k < 8; ++k)
                v << q.value(k);
            // Numbers and texts are brought to fixed types and trimmed, so the comparison does not
            // depend on the column types or padding that the driver returns.
            v[0] = v[0].toInt();
            v[1] = v[1].toInt();
            v[2] = v[2].toString().trimmed();
            for (int k = 3; k < 7; ++k)
                v[k] = v[k].toDouble();
            v[7] = v[7].toString().trimmed();
            r << v;
        }
        return r;
    }
};

} // namespace

// 4 + 5 of 10 does not close (the rest shown, the dialog stays); 4 + 6
// gives two rows numbered on from the typed item, under its sequence, the
// size left at 0 gives none. 172 prices each size: with the client's
// price by the size's percentage, without it by the size's list 1.
TEST_P(GradeItemPedido, DivideOItemPorTamanho)
{
    struct Caso {
        int instalacao;
        bool precoCliente;
        double preco1, preco2;
    };
    // With the client's price, size 080 gives 12.5 x 0.80 = 10.00 and size 115 gives 12.5 x 1.15 =
    // 14.375, rounded to 14.38. Without it the prices are the Lista1 values 7 and 9 of the same
    // sizes.
    for (const Caso& c : {Caso{1, false, 12.5, 12.5}, Caso{172, true, 10.0, 14.38}, Caso{172, false, 7.0, 9.0}}) {
        SCOPED_TRACE(c.instalacao * 10 + c.precoCliente);
        pedido();
        // Emptied for each case, because a client price left by the case before would change the
        // prices of 172.
        banco().garanteTabela(QStringLiteral("Precocli"));
        banco().executa(QStringLiteral("DELETE FROM Precocli"));
        if (c.precoCliente)
            teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 30}, {"Formula", "X"}});
        liberaDMMovPed();
        MovPedidosLogica& l = item(c.instalacao);
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeGradePedido"), [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Grade"));
            EXPECT_EQ(distribui(d, {4, 0, 5}), QDialog::Rejected);
            // After the refusal the grid still stands on the last size, so only its 5 is replaced:
            // 4 + 0 + 6 closes the 10.
            d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("6"));
            botao(d, "btOK")->click();
            return d.result();
        });
        r.mensagem(Casa::texto(QStringLiteral(" Grade nao fecha:         1,00")), Botao::Ok);
        EXPECT_TRUE(l.btnGravarItensClick());
        // Nothing left in the script means that the dialog and the message both really appeared.
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(linhas(), (QList<QVariantList>{{3, 3, "080", 4.0, 4.0, c.preco1, 5.0, "CAMISA"},
                                                 {4, 3, "115", 6.0, 6.0, c.preco2, 5.0, "CAMISA"}}));
        EXPECT_TRUE(l.LinhasGrade.empty());
    }
}

// Cancelling the grid leaves no item: the typed one was withdrawn when it
// opened; a station that stops inside the save's transaction leaves no
// size row either.
TEST_P(GradeItemPedido, CancelarNaoDeixaItem)
{
    MovPedidosLogica& l = item(1);
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeGradePedido"), [](QDialog& d) {
            botao(d, "btnCancelar")->click();
            return d.result();
        });
        EXPECT_FALSE(l.btnGravarItensClick());
    }
    EXPECT_FALSE(l.OperacaoLiberada);
    EXPECT_NE(DMMovPed().TPdcpi.State(), dsInsert);
    EXPECT_EQ(conta("Pdcpi"), 2);

    // The same logic object takes a new item, so a cancelled grid must not block the next entry.
    novoItem(l, 30, 10, 12.5);
    // Throws at the step named auditoria, inside the transaction, so the size rows must be rolled
    // back with everything else.
    l.marco = [](const char* nome) {
        if (QLatin1String(nome) == QLatin1String("auditoria"))
            throw ErroBanco(QStringLiteral("parou"));
    };
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeGradePedido"), [](QDialog& d) { return distribui(d, {4, 6}); });
        r.mensagem(Casa::qualquer(), Botao::Ok);
        EXPECT_FALSE(l.btnGravarItensClick());
    }
    EXPECT_EQ(conta("Pdcpi"), 2);
    EXPECT_TRUE(l.LinhasGrade.empty());
}

// The order's sizes take fractions of the unit (the invoice's grid keeps
// whole pieces): 2,5 of an item of 2,5 closes as 1,5 + 1; 1,5 + 0,5 leaves
// the rest 0,50 shown.
TEST_P(GradeItemPedido, QuantidadesFracionadas)
{
    MovPedidosLogica& l = item(1);
    // Replaces the 10 set by item() while the row is still pending, before the grid takes its
    // total from it.
    DMMovPed().TPdcpi["QUANTIDADE"].SetAsFloat(2.5);
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoRecebeGradePedido"), [](QDialog& d) {
        // Types from the size currently shown and moves on between values, so the caller must be
        // on the right size before calling it.
        const auto digita = [&d](const QStringList& q) {
            for (qsizetype k = 0; k < q.size(); ++k) {
                if (k > 0)
                    botao(d, "btnProximo")->click();
                d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(q[k]);
            }
            botao(d, "btOK")->click();
        };
        digita({QStringLiteral("1,5"), QStringLiteral("0,5")});
        EXPECT_EQ(d.result(), QDialog::Rejected);
        // The first attempt ended on the second size; going back one makes the retry start at 080,
        // and the next check shows that the typed 1,5 was kept.
        botao(d, "btnAnterior")->click();
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), QStringLiteral("1,5"));
        digita({QStringLiteral("1,5"), QStringLiteral("1")});
        return d.result();
    });
    r.mensagem(Casa::texto(QStringLiteral(" Grade nao fecha:         0,50")), Botao::Ok);
    EXPECT_TRUE(l.btnGravarItensClick());
    EXPECT_EQ(linhas(), (QList<QVariantList>{{3, 3, "080", 1.5, 1.5, 12.5, 5.0, "CAMISA"},
                                             {4, 3, "100", 1.0, 1.0, 12.5, 5.0, "CAMISA"}}));
}

KRAV_NOS_DOIS_MOTORES(GradeItemPedido);
