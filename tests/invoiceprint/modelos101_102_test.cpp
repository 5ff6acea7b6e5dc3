// Models 101 and 102: one page each, byte for byte, against the positions
// of their forms.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;

namespace {

class Modelos101e102 : public teste::ImpressaoNotaFixture {
protected:
    void setUpPreview()
    {
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });
    }
};

/// Model 101, a processing document for a client outside "RS": the
/// number struck twice (a carriage return and 120 blanks in its last
/// cell), the nature with "/INDUSTRIALIZACAO" and the labour suffix of the
/// document's year ("/6124" from 2003, "/613" up to 2002), the goods under
/// the nature's description and the service under "INDUSTRIALIZACAO" with
/// each operation's total, the labour in the document's total, the
/// complementary line as the dialog was last left.
TEST_P(Modelos101e102, Modelo101MaoDeObra)
{
    for (const auto& [dia, sufixo] : {std::pair{teste::kDiaNota, "/6124"}, std::pair{QDate(2002, 12, 31), "/613"}}) {
        SCOPED_TRACE(dia.toString(Qt::ISODate).toStdString());
        for (const char* t : {"Notas", "Notai", "Estproma"})
            banco().executa(QString("DELETE FROM %1").arg(t));
        QFile::remove(caminho("saida.prn"));
        cabecalhoNota({{"BT_ICMS", 100.0}, {"VLR_ICMS", 18.0}, {"VLR_NOTA", 100.0}, {"DT_ENTRADA", dia}});
        produto(10, "84713012");
        produto(50, "84000050");
        item(1, 10, 2, 50, {}, {{"DT_ENTRADA", dia}});
        item(1001, 50, 1, 30, {}, {{"DT_ENTRADA", dia}});
        dialogosNota().dadosComplementares.define("Edit1", "LINHA UM");
        setUpPreview();

        ChaveImpressaoNota chave = chaveImpressao();
        chave.dtEntrada = dia;
        ASSERT_TRUE(ImprimeLeiauteNota(configModelo101(), LeEntradaImpressao(banco(), chave, 123, "0"), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        Pagina p(66, 136);
        p.poe(1, 1, "\x0F").poe(4, 84, "XX").poe(3, 121, "0004567").poe(3, 136, "\r" + QString(120, ' ') + "0004567");
        p.poe(9, 1, "VENDA DE MERCADORIA/INDUSTRIALIZACAO").poe(9, 45, QString("5102") + sufixo);
        p.poe(12, 1, "CLIENTE TESTE LTDA").poe(12, 65, "123").poe(12, 90, "12345678000199").poe(12, 125, dia.toString("dd/MM/yyyy"));
        p.poe(14, 1, "RUA DAS FLORES,45").poe(14, 60, "CENTRO").poe(14, 100, "01001000");
        p.poe(16, 1, "SAO PAULO").poe(16, 60, " 33334444").poe(16, 81, "SP").poe(16, 90, "110042490114");
        auto linha = [&](int l, int codigo, const QString& classe, const QString& qtd, const QString& unit, const QString& total) {
            p.poe(l, 4, QString::asprintf("%06d", codigo)).poe(l, 12, QString("PRODUTO %1").arg(codigo)).poe(l, 72, classe);
            p.poe(l, 75, "000").poe(l, 85, qtd).poe(l, 93, unit).poe(l, 107, total).poe(l, 122, "18").poe(l, 127, " 0");
            p.poe(l, 130, "   0,00");
        };
        p.poe(24, 12, "VENDA DE MERCADORIA");
        linha(25, 10, "01", "   2,00", "  50,0000", "      100,00");
        p.poe(26, 12, "TOTAL DESTA OPERACAO:").poe(26, 107, "      100,00").poe(27, 12, "INDUSTRIALIZACAO");
        linha(28, 50, "02", "   1,00", "  30,0000", "       30,00");
        p.poe(29, 12, "TOTAL DESTA OPERACAO:").poe(29, 107, "       30,00");
        const QString zero = "        0,00";
        p.poe(42, 8, "      100,00").poe(42, 35, "       18,00").poe(42, 122, "      100,00");
        p.poe(44, 8, zero).poe(44, 90, zero).poe(44, 122, "      130,00").poe(47, 79, "0");
        p.poe(53, 1, "Cl.Fiscal:").poe(54, 2, "01-84713012").poe(54, 14, "02-84000050").poe(56, 1, "LINHA UM");
        p.poe(63, 125, "0004567");
        EXPECT_EQ(saida(), p.bytes());
    }
}

/// Model 101 has no page break: the 19th item line stands on the totals'
/// row 42, as the form has it, and the user is told after the print.
TEST_P(Modelos101e102, Modelo101LinhasSobreOsTotais)
{
    cabecalhoNota();
    produto(10, "84713012");
    for (int k = 1; k <= 19; ++k)
        item(k, 10, 2, 50);
    setUpPreview();
    roteiro.mensagem(Casa::texto("1 linha(s) do documento passaram da area dos itens e foram impressas sobre os quadros de "
                                 "baixo do formulario."),
                     Botao::Ok);
    ASSERT_TRUE(ImprimeLeiauteNota(configModelo101(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

/// Model 102's UN notices: a product numbered "1993" prints the flammable
/// liquids' line after the items, one numbered "0" the two rows of the
/// dangerous goods' notice on rows 35-36, both when both are printed.
TEST_P(Modelos101e102, Modelo102NumerosOnu)
{
    for (const QStringList& onus : {QStringList{"1993", "0"}, QStringList{"0"}, QStringList{"1993"}}) {
        SCOPED_TRACE(onus.join(",").toStdString());
        for (const char* t : {"Notas", "Notai", "Duplicat", "Estproma"})
            banco().executa(QString("DELETE FROM %1").arg(t));
        QFile::remove(caminho("saida.prn"));
        const int itens = int(onus.size());
        cabecalhoNota({{"BT_ICMS", 100.0 * itens}, {"VLR_ICMS", 18.0 * itens}, {"VLR_NOTA", 100.0 * itens}});
        for (int k = 1; k <= itens; ++k) {
            produto(k, "3814000" + QString::number(k));
            banco().executa(QString("UPDATE Estproma SET Cod_Onu = '%1' WHERE Cod_Reduz = %2").arg(onus[k - 1]).arg(k));
            item(k, k, 2, 50);
        }
        duplicata("4567/1", QDate(2023, 9, 15), 100);
        setUpPreview();

        ASSERT_TRUE(ImprimeLeiauteNota(configModelo102(), entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        Pagina p(66, 136);
        p.poe(1, 1, "\x0F").poe(3, 128, "0004567").poe(3, 83, "XX").poe(8, 1, "VENDA DE MERCADORIA").poe(8, 40, "5102");
        p.poe(11, 1, "CLIENTE TESTE LTDA").poe(11, 65, "123").poe(11, 90, "12345678000199").poe(11, 125, "15/08/2023");
        p.poe(13, 1, "RUA DAS FLORES,45").poe(13, 60, "CENTRO").poe(13, 100, "01001000");
        p.poe(15, 1, "SAO PAULO").poe(15, 60, "33334444").poe(15, 81, "SP").poe(15, 90, "110042490114");
        p.poe(18, 1, "4567/1").poe(18, 15, "15/09/2023").poe(18, 31, "    100,00");
        for (int k = 1; k <= itens; ++k) {
            const int l = 22 + k;
            p.poe(l, 3, QString("PRODUTO %1").arg(k).leftJustified(32)).poe(l, 44, onus[k - 1]).poe(l, 52, "3814000" + QString::number(k));
            p.poe(l, 65, "000").poe(l, 77, "     2,00").poe(l, 91, "  50,00").poe(l, 106, "      100,00").poe(l, 122, "18");
            p.poe(l, 126, "00").poe(l, 130, "   0,00").poe(l, 48, "-");
        }
        if (onus.contains("1993"))
            p.poe(23 + itens, 4, "-->LIQUIDOS INFLAMAVEIS N.E.: NO.ONU 1993, CLASSE RISCO:3, EMBALAGEM:2");
        if (onus.contains("0")) {
            p.poe(35, 1, "PRODUTOS C/No DA ONU \"0\" NAO CONSTAM NA LISTA DE PRODUTOS PERIGOSOS E NAO ESTAO");
            p.poe(36, 1, "SUJEITOS AS EXIGENCIAS DO DECRETO 95.044 DE 05/88 E PORTARIA No 2941 DE 05/88");
        }
        const QString zero = "        0,00", total = Format("%12.2n", {Moeda::deInteiro(100 * itens)});
        p.poe(39, 1, total).poe(39, 35, Format("%12.2n", {Moeda::deInteiro(18 * itens)})).poe(39, 70, zero).poe(39, 100, zero);
        p.poe(39, 120, total).poe(41, 1, zero).poe(41, 43, zero).poe(41, 70, zero).poe(41, 92, zero).poe(41, 120, total);
        p.poe(44, 60, "0").poe(48, 113, "     0,000").poe(48, 127, "     0,000");
        p.poe(51, 1, "Os produtos constantes nesta NF estao devidamente acondicionados");
        p.poe(52, 1, "para suportar os riscos normais de carga, transporte e descarga").poe(62, 127, "0004567");
        EXPECT_EQ(saida(), p.bytes());
    }
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelos101e102);
