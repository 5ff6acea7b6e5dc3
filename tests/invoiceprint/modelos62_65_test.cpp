// Models 62 and 65: one page each, byte for byte, on a branch under the
// Simples regime; model 65's nature line and labour total.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"

using namespace krav;
using krav::teste::gravaLinha;

namespace {

class Modelos62e65 : public teste::ImpressaoNotaFixture {
protected:
    void SetUp() override
    {
        ImpressaoNotaFixture::SetUp();
        registraTabelasFatura();
        banco().garanteTabela("ObsNotai");
        banco().executa("UPDATE Filial SET Simples = TRUE");
        cabecalhoNota({{"BT_ICMS", 30.0}, {"VLR_ICMS", 5.4}, {"VLR_NOTA", 30.0}, {"ValorIcmsSimples", 12.5},
                       {"PercIcmsSimples", 1.25}});
        produto(1, "84000001");
        banco().executa("UPDATE Estproma SET REFERENCIA = 'REF-1'");
        item(1, 1, 3, 10);
    }
};

/// Model 62: seven receivables print six; the reference as the code; the
/// ICMS value box crossed out and the two Simples texts below the legend;
/// stub and ESC "2".
TEST_P(Modelos62e65, Modelo62PaginaInteira)
{
    for (int k = 1; k <= 7; ++k)
        duplicata(QString("4567/%1").arg(k), QDate(2023, 9, k), 100);
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
        .dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });

    ASSERT_TRUE(ImprimeLeiauteNota(configModelo62(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(96, 136);
    p.poe(1, 1, "\x1B" "0").poe(1, 3, "\x0F").poe(3, 128, "0004567").poe(6, 85, "XX");
    p.poe(11, 1, "VENDA DE MERCADORIA").poe(11, 45, "5102");
    p.poe(14, 1, "CLIENTE TESTE LTDA").poe(14, 70, "123").poe(14, 90, "12345678000199").poe(14, 125, "15/08/2023");
    p.poe(16, 1, "RUA DAS FLORES,45").poe(16, 70, "CENTRO").poe(16, 105, "01001000");
    p.poe(18, 1, "SAO PAULO").poe(18, 55, "33334444").poe(18, 80, "SP").poe(18, 90, "110042490114");
    for (int k = 0; k < 6; ++k) {
        const int l = 21 + k / 3, c = 1 + (k % 3) * 47;
        p.poe(l, c, QString("4567/%1").arg(k + 1)).poe(l, c + 15, QString::asprintf("%02d/09/23", k + 1));
        p.poe(l, c + 30, "    100,00");
    }
    p.poe(27, 1, "REF-1").poe(27, 12, "PRODUTO 1").poe(27, 49, "5102").poe(27, 56, "01").poe(27, 62, "000");
    p.poe(27, 67, "UN").poe(27, 72, "   3").poe(27, 82, "   10,0000").poe(27, 100, "       30,00").poe(27, 118, "18");
    p.poe(27, 124, "00").poe(27, 131, " 0,00");
    const QString zero = "        0,00", trinta = "       30,00";
    p.poe(64, 1, trinta).poe(64, 28, "XXXXXXXXXXXX").poe(64, 55, zero).poe(64, 82, zero).poe(64, 120, trinta);
    p.poe(66, 1, zero).poe(66, 28, zero).poe(66, 55, zero).poe(66, 82, zero).poe(66, 120, trinta);
    p.poe(69, 75, "0");
    p.poe(77, 1, "01-84000001");
    p.poe(78, 1, "DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL");
    p.poe(79, 1, "NAO GERA DIREITO A CREDITO FISCAL DE ICMS, IPI E ISS");
    p.poe(91, 125, "0004567").poe(92, 1, "\x1B" "2");
    EXPECT_EQ(saida(), p.bytes());
}

/// Model 65: the item's observation lines under its description and its
/// columns on the last of them; both ICMS boxes crossed out; the credit
/// lines of a document with a Simples ICMS value; no preview.
TEST_P(Modelos62e65, Modelo65PaginaInteira)
{
    gravaLinha("ObsNotai", {{"Filial", 1}, {"Num_Nota", 4567}, {"Tipo_Nota", 1}, {"Cod_Clifor", 123},
                            {"DT_ENTRADA", teste::kDiaNota}, {"Num_Item", 1}, {"Seq_Obs", 1}, {"Observacao", "COR AZUL"}});
    duplicata("4567/1", QDate(2023, 9, 15), 30);
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });

    ASSERT_TRUE(ImprimeLeiauteNota(configModelo65(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(72, 132);
    p.poe(2, 3, "\x0F").poe(2, 126, "0004567").poe(4, 91, "XX");
    p.poe(10, 1, "VENDA DE MERCADORIA").poe(10, 50, "5102");
    p.poe(13, 1, "CLIENTE TESTE LTDA").poe(13, 70, "123").poe(13, 88, "12345678000199").poe(13, 121, "15/08/2023");
    p.poe(15, 1, "RUA DAS FLORES,45").poe(15, 70, "CENTRO").poe(15, 105, "01001000");
    p.poe(17, 1, "SAO PAULO").poe(17, 55, "33334444").poe(17, 80, "SP").poe(17, 88, "110042490114");
    p.poe(20, 1, "4567/1").poe(20, 16, "15/09/23").poe(20, 29, "     30,00");
    p.poe(25, 5, "5102 PRODUTO 1").poe(26, 5, "COR AZUL");
    p.poe(26, 58, "01").poe(26, 62, "000").poe(26, 68, "UN").poe(26, 73, "  3,00").poe(26, 82, "   10,00");
    p.poe(26, 100, "     30,00").poe(26, 117, "18").poe(26, 122, "00").poe(26, 126, "   0,00");
    const QString zero = "        0,00", trinta = "       30,00";
    p.poe(48, 1, "XXXXXXXXXXXX").poe(48, 27, "XXXXXXXXXXXX").poe(48, 53, zero).poe(48, 79, zero).poe(48, 118, trinta);
    p.poe(50, 1, zero).poe(50, 27, zero).poe(50, 53, zero).poe(50, 79, zero).poe(50, 118, trinta);
    p.poe(53, 72, "0").poe(57, 85, " Kg").poe(57, 108, " Kg");
    p.poe(60, 1, "01-84000001");
    p.poe(61, 1, "PERMITE APROVEITAMENTO DO CREDITO DE ICMS NO VALOR DE R$    12,50");
    p.poe(62, 1, "CORRESPONDENTE ALIQUOTA DE  1,25% NOS TERMOS DO ART.23 DA LC 123.");
    p.poe(69, 126, "0004567");
    EXPECT_EQ(saida(), p.bytes());
}

/// Model 65's nature line: empty for a document of no value; the labour's
/// CFOP and nature joined from 2003, "/513" or "/613" by the client's
/// state before; a labour CFOP already there is left alone. A labour
/// document (type 2) counts its whole value as labour, for this print
/// only.
TEST_P(Modelos62e65, Modelo65LinhaDaNatureza)
{
    struct Caso {
        Moeda valor;
        int tipo;
        QDate dia;
        QString estado, natureza;
        Moeda maoDeObra;
        QString descricao, cfop;
    };
    const Moeda cem = Moeda::deInteiro(100);
    const Caso casos[] = {
        {Moeda(), 1, QDate(2023, 1, 1), "SP", "5102", cem, "", ""},
        {cem, 1, QDate(2023, 1, 1), "SP", "5102", Moeda(), "VENDA", "5102"},
        {cem, 1, QDate(2023, 1, 1), "SP", "5102", cem, "VENDA/INDUSTRIALIZACAO", "5102/5124"},
        {cem, 2, QDate(2023, 1, 1), "SP", "5102", Moeda(), "VENDA/INDUSTRIALIZACAO", "5102/5124"},
        {cem, 1, QDate(2002, 6, 1), "RS", "5102", cem, "VENDA/INDUSTRIALIZACAO", "5102/513"},
        {cem, 1, QDate(2002, 6, 1), "SP", "5102", cem, "VENDA/INDUSTRIALIZACAO", "5102/613"},
        {cem, 1, QDate(2023, 1, 1), "SP", "5124", cem, "VENDA", "5124"},
    };
    for (const Caso& c : casos) {
        EntradaImpressaoNota e;
        e.vlrNota = c.valor;
        e.chave.tipoNota = c.tipo;
        e.chave.dtEntrada = c.dia;
        e.cliente = ClienteImpressao{};
        e.cliente->estado = c.estado;
        e.natureza = NaturezaImpressao{c.natureza, " VENDA "};
        e.valores.totalMaoDeObra = c.maoDeObra;
        e.cfopMaoDeObra = "5124";
        e.descMaoDeObra = "INDUSTRIALIZACAO";
        const LinhaNaturezaModelo65 l = linhaNaturezaModelo65(e);
        EXPECT_EQ(l.descricao, c.descricao) << c.natureza.toStdString() << " " << c.tipo;
        EXPECT_EQ(l.cfop, c.cfop) << c.natureza.toStdString() << " " << c.tipo;
        if (c.tipo == 2)
            EXPECT_EQ(totalMaoDeObraModelo65(e), c.valor);
    }
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelos62e65);
