// Order situations after an invoice: which orders a document names, the
// situation one order's items give (summed in fixed point on both
// engines), and the save's step with an order held by another station.

#include "invoicing/alteracao/situacao_pedido.h"

#include "fatura_fixture.h"
#include "invoicing/tela/movfatura_logica.h"
#include "support/dialogos_roteiro.h"

#include <gtest/gtest.h>

using namespace krav;
using namespace krav::teste;

namespace {

// Every helper writes the same branch 1 and client 5, and itemNota shares note 120 and the entry
// date with documento(), so a test only has to vary the order number, the item and the nature.
class SituacaoPedidos : public EmpresaFatura {
protected:
    const QDate entrada{2024, 5, 10};

    // The order starts in situation "1", which none of the cases below expects as a result, so a
    // situation that was never written shows up as a failure.
    static void pedido(int numero, const QString& sistema = QStringLiteral("0"), const QString& situacao = QStringLiteral("1"))
    {
        gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_PdCp", numero}, {"Cod_Clifor", 5}, {"SITUACAO", situacao}});
    }
    struct Linha {
        double quantidade, entregue, cancelada, producao;
    };
    // Items are numbered from 1 in list order and go under SISTEMA "0" only, so they belong to
    // orders created with the default sistema. An empty list leaves the order without items.
    static void itensPedido(int numero, std::initializer_list<Linha> linhas)
    {
        int n = 0;
        for (const Linha& l : linhas)
            gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", numero}, {"Cod_Clifor", 5}, {"Num_Item", ++n},
                                 {"QUANTIDADE", l.quantidade}, {"QT_ENTREGE", l.entregue}, {"QT_CANCELA", l.cancelada},
                                 {"QT_PRODUCAO", l.producao}});
    }
    void itemNota(int numItem, int natOper, int ordem)
    {
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                             {"Num_Item", numItem}, {"Nat_Oper", natOper}, {"Ord_Compra", ordem}, {"It_OrdComp", 1}});
    }
    QString situacao(int numero, const char* sistema = "0")
    {
        return banco()
            .escalar(QStringLiteral("SELECT SITUACAO FROM Pdcps WHERE Filial = 1 AND SISTEMA = ? AND Num_PdCp = ?"),
                     {QString::fromLatin1(sistema), numero})
            .toString();
    }
    ChaveDocumento documento() const { return {1, 120, 1, 5, entrada}; }
};

TEST_P(SituacaoPedidos, DosItensDoPedido)
{
    struct Caso {
        const char* nome;
        std::initializer_list<Linha> itens;
        int fatModNf;
        const char* esperada;
    };
    // What is left of an order is ordered less delivered less cancelled: 10 - 7 - 3 and 5 - 5
    // leave 0 and give "3", while 10 - 4 leaves 6 and gives "2". Delivering 12 of 10 leaves -2,
    // which is "2" except under FatModNf 172, where it is "3". A quantity in production gives "4"
    // in both modes.
    const Caso casos[] = {
        {"tudo entregue ou cancelado", {{10, 7, 3, 0}, {5, 5, 0, 0}}, 1, "3"},
        {"entregue em parte", {{10, 4, 0, 0}, {5, 5, 0, 0}}, 1, "2"},
        {"entregue a mais", {{10, 12, 0, 0}}, 1, "2"},
        {"entregue a mais na 172", {{10, 12, 0, 0}}, 172, "3"},
        {"em producao", {{10, 4, 0, 2}}, 1, "4"},
        {"em producao na 172", {{10, 12, 0, 1}}, 172, "4"},
        // 0.1 + 0.2 - 0.3 is not 0 in binary floating point.
        {"fracoes somadas exatas", {{0.1, 0.1, 0, 0}, {0.2, 0.2, 0, 0}, {0.3, 0, 0.3, 0}}, 1, "3"},
        {"sem itens", {}, 1, "3"},
    };
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets its own order number, so the items of earlier cases never enter its sum.
        pedido(++numero);
        itensPedido(numero, c.itens);
        EXPECT_EQ(AtualizaSituacaoPedido(banco(), {1, QStringLiteral("0"), numero, 5}, c.fatModNf), QLatin1String(c.esperada));
        EXPECT_EQ(situacao(numero), QLatin1String(c.esperada));
    }
    // No order 99 exists, and order 1 exists only under SISTEMA "0": an order that is not found
    // gives an empty situation.
    EXPECT_TRUE(AtualizaSituacaoPedido(banco(), {1, QStringLiteral("0"), 99, 5}, 1).isEmpty());
    EXPECT_TRUE(AtualizaSituacaoPedido(banco(), {1, QStringLiteral("1"), 1, 5}, 1).isEmpty());
}

TEST_P(SituacaoPedidos, PedidosQueODocumentoNomeia)
{
    itemNota(1, 5102, 10);
    itemNota(2, 5102, 10); // the same order once
    // Nature 1102 looks for the order under SISTEMA "1", where the 5102 items use "0".
    itemNota(3, 1102, 11);
    itemNota(4, 5000, 12); // nature 5000 names no order
    itemNota(5, 5102, 0);
    // The vectors are compared element by element, so the sequence of the orders counts as well as
    // their content.
    const std::vector<PedidoDocumento> esperados{{1, QStringLiteral("0"), 10, 5}, {1, QStringLiteral("1"), 11, 5}};
    EXPECT_EQ(pedidosDoDocumento(banco(), documento()), esperados);
}

// The save's step: an order held by another station asks; giving up leaves
// that order alone and the others are written in the transaction.
TEST_P(SituacaoPedidos, PedidoPresoPorOutraEstacao)
{
    pedido(10);
    itensPedido(10, {{10, 10, 0, 0}});
    pedido(11);
    itensPedido(11, {{10, 10, 0, 0}});
    itemNota(1, 5102, 10);
    itemNota(2, 5102, 11);
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada}});
    auto outra = amb().outraConexao();
    // The lock key joins branch, sistema, order number and client, here for order 11 only.
    ASSERT_TRUE(outra->travaRegistro(QStringLiteral("Pdcps"), QStringLiteral("1|0|11|5"), 77));

    DMMovPed().TNotas.Open();
    ASSERT_FALSE(DMMovPed().TNotas.IsEmpty());
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica(tela, DMMovPed());
    const EtapaGravacao etapa = etapaSituacaoPedidos();
    {
        DialogosRoteiro roteiro;
        const Casa bloqueado = Casa::texto("Existe outro usuário alterando este registro");
        // Ok tries the lock again and finds it still held; Cancelar then gives up on that order,
        // yet prepara still returns true and the save goes on.
        roteiro.mensagem(bloqueado, Botao::Ok).mensagem(bloqueado, Botao::Cancelar);
        ASSERT_TRUE(etapa.prepara(logica));
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
    {
        Transacao tr(banco());
        etapa.grava(logica, tr);
        tr.confirma();
    }
    etapa.depois(logica);
    // Both orders have 10 of 10 delivered, so order 11 would also become "3" had it been written;
    // its "1" shows that it was skipped.
    EXPECT_EQ(situacao(10), QStringLiteral("3"));
    EXPECT_EQ(situacao(11), QStringLiteral("1"));
    // Nothing of the step stays locked.
    EXPECT_TRUE(outra->travaRegistro(QStringLiteral("Pdcps"), QStringLiteral("1|0|10|5"), 77));
}

KRAV_NOS_DOIS_MOTORES(SituacaoPedidos);

} // namespace
