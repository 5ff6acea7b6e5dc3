/*
 * Computes a client's open balance from seeded receivables and settlements and compares it with
 * sums worked out by hand. The result is an optional amount, so a balance of zero and a failed
 * read remain distinct.
 */
#include "services/saldo_limite_credito.h"
#include "support/dialogos_roteiro.h"
#include "support/titulos_teste.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

class SaldoCliente : public teste::TitulosCliente {};

TEST_P(SaldoCliente, SaldoEmAbertoPorCliente)
{
    const QDate venc(2026, 3, 1);
    // 1: two receivables, one partly settled under type "1", one under type "2".
    duplicata(1, "A", 100, venc);
    // The history of type 1 reduces the debt and that of type 2 does not: 100 - 40 leaves 60, B
    // stays at 50, and the balance is 110.
    baixa(1, "A", 40, 1);
    duplicata(1, "B", 50, venc);
    baixa(1, "B", 20, 2);
    duplicata(1, "P", 999, venc, 0, "1"); // a payable never counts
    // 2: the invoice being edited left out; one due before the limit start.
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 2}, {"DTINILIMAT", QDate(2026, 2, 1)}});
    duplicata(2, "A", 70, venc, 77);
    duplicata(2, "B", 30, venc, 78);
    // This one falls due on the limit start itself and is already left out, so the balance is 70 +
    // 30 = 100, or 30 without invoice 77.
    duplicata(2, "C", 500, QDate(2026, 2, 1));
    // 3: a settlement under a history nobody registered zeroes its receivable.
    duplicata(3, "A", 100, venc);
    baixa(3, "A", 10, 9);
    duplicata(3, "B", 25, venc);

    struct Caso {
        int cliente, excluida;
        double esperado;
    };
    for (const Caso& c : {Caso{1, 0, 110}, Caso{2, 77, 30}, Caso{2, 0, 100}, Caso{4, 0, 0}}) {
        SCOPED_TRACE(c.cliente);
        const std::optional<Moeda> s = SaldoLimiteCredito(c.cliente, c.excluida);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(*s, Moeda::deDouble(c.esperado));
    }
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Historico baixa duplicata não cadastrado:\r\rDuplicata : A *** Histórico : 9"), Botao::Ok);
    // Title A counts as zero, not as 100 - 10, which leaves the 25 of title B.
    EXPECT_EQ(SaldoLimiteCredito(3, 0), Moeda::deDouble(25));
}

TEST_P(SaldoCliente, ErroDeLeituraNaoPassaComoSaldoZero)
{
    duplicata(1, "A", 100, QDate(2026, 3, 1));
    banco().garanteTabela("Baixadpl");
    banco().executa("DROP TABLE Baixadpl");
    banco().executa("CREATE VIEW Baixadpl AS SELECT 1 AS Outro");
    // The table was swapped for a view by direct SQL, so what the bank remembers about its tables
    // no longer holds.
    banco().esqueceTabelas();
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::contem("Erro ao ler saldo limite crédito cliente\\fornecedor!"), Botao::Ok);
    EXPECT_FALSE(SaldoLimiteCredito(1, 0).has_value());
}

KRAV_NOS_DOIS_MOTORES(SaldoCliente);

} // namespace
