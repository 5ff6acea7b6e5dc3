// Model 7: the product lines, the labour block and the notices, byte for
// byte.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

using namespace krav;
using krav::teste::gravaLinha;

namespace {

class Modelo7 : public teste::ImpressaoNotaFixture {};

/// A goods document with a labour item: the product under substitution
/// with "#" and its own stamp's code, the stamp listed under the lines,
/// the nature's service code "6933" and "/SERVICOS", the labour line with
/// the IRRF the save retained, the total less it, the substitution notice
/// over the Simples one. A service document (type 2) prints no product
/// line; its labour total is the document's value, and with no labour
/// item it gets the ISSQN line alone. Printed at once.
TEST_P(Modelo7, ProdutosMaoDeObraEAvisos)
{
    gravaLinha("Carimbo", {{"Car_Codigo", 7}, {"CAR_DESC1", "CARIMBO SETE"}});
    for (const int tipo : {1, 2}) {
        SCOPED_TRACE(tipo);
        for (const char* t : {"Notas", "Notai", "Duplicat", "Estproma"})
            banco().executa(QString("DELETE FROM %1").arg(t));
        QFile::remove(caminho("saida.prn"));
        const bool servico = tipo == 2;
        if (servico) {
            cabecalhoNota({{"VLR_NOTA", 200.0}, {"BT_ICMS", 0.0}, {"VLR_ICMS", 0.0}}, 2);
            item(1, 50, 1, 200, {}, {}, 2);
        } else {
            cabecalhoNota({{"VLR_NOTA", 100.0}, {"BT_ICMS", 100.0}, {"VLR_ICMS", 18.0}, {"VLR_IRRF", 0.45}});
            produto(10, "84713012");
            banco().executa("UPDATE Estproma SET SUBST_TRIB = 'S'");
            item(1, 10, 2, 50, {}, {{"Car_Codigo", 7}});
            item(1001, 50, 1, 30);
        }
        duplicata("4567/1", QDate(2023, 9, 15), 500);
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });

        ASSERT_TRUE(ImprimeLeiauteNota(configModelo7(), entrada(tipo), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        Pagina p(72, 136);
        p.poe(1, 3, "\x0F").poe(1, 125, "0004567").poe(2, 86, "XX");
        p.poe(8, 1, "VENDA DE MERCADORIA/SERVICOS").poe(8, 45, "6933");
        p.poe(11, 1, "CLIENTE TESTE LTDA").poe(11, 65, "123").poe(11, 90, "12345678000199").poe(11, 125, "15/08/2023");
        p.poe(13, 1, "RUA DAS FLORES,45 ").poe(13, 60, "CENTRO").poe(13, 100, "01001000");
        p.poe(15, 1, "SAO PAULO").poe(15, 60, " 33334444").poe(15, 81, "SP").poe(15, 90, "110042490114");
        p.poe(18, 1, "4567/1").poe(18, 16, "15/09/2023").poe(18, 31, "  500,00");
        const QString zero = "        0,00";
        if (servico) {
            p.poe(25, 1, "MERCADORIA NAO DESTINADA AO SETOR AUTOMOTIVO");
            p.poe(43, 60, "      200,00").poe(43, 80, " 0,00").poe(43, 100, zero);
            p.poe(46, 1, zero).poe(46, 30, zero).poe(46, 120, zero).poe(48, 120, "      200,00");
        } else {
            p.poe(25, 1, "000010").poe(25, 8, "PRODUTO 10").poe(25, 52, "#").poe(25, 54, "07").poe(25, 57, "5102");
            p.poe(25, 62, "84713012").poe(25, 73, "000").poe(25, 81, "   2,00").poe(25, 89, "   50,0000");
            p.poe(25, 100, "      100,00").poe(25, 113, " 0").poe(25, 116, "      0,00");
            p.poe(26, 1, "7 - CARIMBO SETE").poe(27, 1, "MERCADORIA NAO DESTINADA AO SETOR AUTOMOTIVO");
            p.poe(38, 1, "PRODUTO 50").poe(38, 100, "       30,00");
            p.poe(40, 1, "RETENCAO DO IRRF:  1,50 %          0,45");
            p.poe(43, 60, "       30,00").poe(43, 80, " 0,00").poe(43, 100, zero);
            p.poe(46, 1, "      100,00").poe(46, 30, "       18,00").poe(46, 120, "      100,00").poe(48, 120, "      129,55");
        }
        p.poe(46, 60, zero).poe(46, 90, zero).poe(48, 1, zero).poe(48, 90, zero).poe(51, 79, "0");
        p.poe(57, 1, "COD.BANCO...:0").poe(58, 1, "VENDEDOR....:0").poe(58, 20, " 0,00%").poe(58, 30, "0");
        p.poe(59, 1, "PERMITE APROVEITAMENTO DO CREDITO DE ICMS DE R$     0,00");
        p.poe(60, 1, "CORRESP. ALIQ. DE  0,00%, NOS TERMOS DO ART. 23 DA LC 123");
        p.poe(61, 1, "EMPRESA OPTANTE PELO SIMPLES NACIONAL. NAO GERA").poe(62, 1, "DIREITO A CREDITO FISCAL DE ISSQN E DE IPI.");
        if (!servico)
            p.poe(61, 1, "# ICMS PAGO NA FONTE POR SUBSTITUTO TRIBUTARIO CFE.").poe(62, 1, " ART.6 INC.XXV DECR.33178/89.");
        p.poe(68, 125, "0004567");
        EXPECT_EQ(saida(), p.bytes());
    }
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelo7);
