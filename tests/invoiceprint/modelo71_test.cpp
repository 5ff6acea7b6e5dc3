// Model 71: one page of 88 x 132 printed at once, byte for byte.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

using namespace krav;
using krav::teste::gravaLinha;

namespace {

class Modelo71 : public teste::ImpressaoNotaFixture {};

/// Seven instalments: three a row at columns 1, 41 and 81 on rows 22 and
/// 23, the seventh at (24,1). Six fiscal classes: the fifth and sixth on
/// row 56 at columns 1 and 14, where the first complementary line (cut
/// to 40 characters) is written over them.
TEST_P(Modelo71, ParcelasClassesELinhasComplementares)
{
    cabecalhoNota({{"BT_ICMS", 60.0}, {"VLR_ICMS", 10.8}, {"VLR_NOTA", 60.0}});
    for (int k = 1; k <= 6; ++k) {
        produto(k, QString::number(84000000 + k));
        item(k, k, 1, 10);
    }
    for (int k = 1; k <= 7; ++k)
        duplicata(QString("4567/%1").arg(k), QDate(2023, 9, 15), 100);
    const QString linha1 = "LINHA UM COM MAIS DE QUARENTA CARACTERES ATE AQUI";
    roteiro.dialogo("TFoDadosComplementares", [&](QDialog& d) {
        EXPECT_FALSE(d.findChild<QLineEdit*>("Edit4")->isHidden());
        d.findChild<QLineEdit*>("Edit1")->setText(linha1);
        return QDialog::Accepted;
    });

    ASSERT_TRUE(ImprimeLeiauteNota(configModelo71(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(88, 132);
    p.poe(1, 1, "\x1B" "0").poe(2, 1, "\x0F").poe(7, 72, "X").poe(7, 105, "0004567").poe(7, 127, "0004567");
    p.poe(12, 1, "VENDA DE MERCADORIA").poe(12, 43, "5102");
    p.poe(15, 1, "CLIENTE TESTE LTDA").poe(15, 75, "12345678000199").poe(15, 105, "15/08/2023");
    p.poe(17, 1, "RUA DAS FLORES").poe(17, 60, "CENTRO").poe(17, 86, "01001000");
    p.poe(19, 1, "SAO PAULO").poe(19, 45, "33334444").poe(19, 67, "SP").poe(19, 75, "110042490114");
    for (int k = 0; k < 7; ++k) {
        const int l = 22 + k / 3, c = (k % 3) * 40 + 1;
        p.poe(l, c, QString("4567/%1").arg(k + 1)).poe(l, c + 12, "15/09/2023").poe(l, c + 25, "   100,00");
    }
    for (int k = 1; k <= 6; ++k) {
        const int l = 27 + k;
        p.poe(l, 10, QString("PRODUTO %1").arg(k)).poe(l, 63, "000").poe(l, 68, QString::asprintf("%02d", k));
        p.poe(l, 71, "UN").poe(l, 75, "  1,00").poe(l, 83, "     10,00").poe(l, 95, "      10,00").poe(l, 108, "18");
    }
    p.poe(42, 1, "       60,00").poe(42, 25, "       10,80").poe(42, 100, "       60,00").poe(44, 100, "       60,00");
    p.poe(47, 69, "0");
    for (int k = 0; k < 4; ++k)
        p.poe(55, 1 + 13 * k, QString::asprintf("%02d-%d", k + 1, 84000001 + k));
    p.poe(56, 1, "05-84000005").poe(56, 14, "06-84000006").poe(56, 1, linha1.left(40));
    EXPECT_EQ(saida(), p.bytes());
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelo71);
