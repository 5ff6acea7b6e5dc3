#include "invoicing/inclusao/dias_atraso.h"
#include "support/dialogos_roteiro.h"
#include "support/titulos_teste.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

class DiasAtraso : public teste::TitulosCliente {};

TEST_P(DiasAtraso, MaiorMediaESomaDosTitulosDoCliente)
{
    const QDate hoje(2026, 6, 30);
    // 10 days late, settled (0 days but counted), 5 days late, due in the future.
    duplicata(1, "A", 100, hoje.addDays(-10));
    duplicata(1, "B", 100, hoje.addDays(-40));
    baixa(1, "B", 100, 1);
    duplicata(1, "C", 100, hoje.addDays(-5));
    duplicata(1, "D", 100, hoje.addDays(7));
    // Due before the client's limit start: not counted as late.
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 2}, {"DTINILIMAT", hoje.addDays(-20)}});
    duplicata(2, "A", 100, hoje.addDays(-30));
    duplicata(2, "B", 100, hoje.addDays(-9));

    struct Caso {
        int cliente;
        const char* modo;
        int dias;
    };
    // Mode "M": (10 + 0 + 5 + 0) / 4 = 3.75 -> 4; client 2: (0 + 9) / 2 = 4.5 -> 4 (ties to even).
    for (const Caso& c : {Caso{1, "D", 10}, Caso{1, "M", 4}, Caso{1, "S", 15}, Caso{2, "D", 9}, Caso{2, "M", 4},
                          Caso{3, "M", 0}}) {
        SCOPED_TRACE(QString("%1 %2").arg(c.cliente).arg(c.modo).toStdString());
        EXPECT_EQ(DiasAtrasoCliente(c.cliente, c.modo, hoje), c.dias);
    }
    // A settlement under an unknown history is shown and not subtracted.
    baixa(1, "C", 100, 8);
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Historico de baixa nao cadastrado: = 8"), Botao::Ok);
    EXPECT_EQ(DiasAtrasoCliente(1, "D", hoje), 10);
}

KRAV_NOS_DOIS_MOTORES(DiasAtraso);

} // namespace
