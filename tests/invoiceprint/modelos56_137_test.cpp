// Models 56 and 137: one page each, byte for byte; the entry/exit mark of
// the one-page forms; lines past the form told to the user.
#include "core/contexto.h"
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;

namespace {

class Modelos56e137 : public teste::ImpressaoNotaFixture {
protected:
    void dialogos56()
    {
        roteiro.dialogo("TFoDadosComplementares", [](QDialog& d) {
            d.findChild<QLineEdit*>("Edit1")->setText("LINHA UM");
            return QDialog::Accepted;
        });
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    }
    void dialogos137(bool dataHora = true)
    {
        roteiro.dialogo("TFoDadosComplementares", [](QDialog& d) {
            d.findChild<QLineEdit*>("Edit1")->setText("LINHA UM");
            d.findChild<QLineEdit*>("Edit2")->setText("LINHA DOIS");
            return QDialog::Accepted;
        });
        roteiro.dialogo("TfoDataHoraNota", [dataHora](QDialog&) { return dataHora ? QDialog::Accepted : QDialog::Rejected; })
            .dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
            .dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });
    }
    /// The page's row `l` as printed (CR LF lines of the spool).
    QByteArray linha(int l) const { return saida().split('\n').value(l - 1); }
};

/// Model 56: ten instalments print nine, three a row from column 7; the
/// item value is its bases; the volumes are one package; the nature's
/// stamp and both complementary lines from row 58, then ESC "2".
TEST_P(Modelos56e137, Modelo56PaginaInteira)
{
    cabecalhoNota({{"BT_ICMS", 30.0}, {"VLR_ICMS", 5.4}, {"VLR_NOTA", 30.0}, {"VLR_DESCON", 2.5}, {"MARCA", "KRV"}});
    banco().executa("UPDATE Natuoper SET CAR_CODIGO = 7");
    gravaLinha("Carimbo", {{"Car_Codigo", 7}, {"CAR_DESC1", "ICMS DIFERIDO CONFORME REGULAMENTO DO ESTADO DE SAO PAULO"}});
    produto(1, "84000001");
    item(1, 1, 3, 10);
    for (int k = 1; k <= 10; ++k)
        duplicata(QString("4567/%1").arg(k), QDate(2023, 9, k), 3);
    dialogos56();

    ASSERT_TRUE(ImprimeLeiauteNota(configModelo56(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(68, 136);
    p.poe(1, 1, "\x1B" "0").poe(1, 3, "\x0F").poe(3, 77, "XX").poe(3, 113, "0004567").poe(4, 131, "0004567");
    p.poe(8, 1, "VENDA DE MERCADORIA").poe(8, 45, "5102");
    p.poe(11, 1, "CLIENTE TESTE LTDA").poe(11, 85, "12345678000199").poe(11, 118, "15/08/2023");
    p.poe(13, 1, "RUA DAS FLORES,45").poe(13, 65, "CENTRO").poe(13, 97, "01001000").poe(13, 118, "15/08/2023");
    p.poe(15, 1, "SAO PAULO").poe(15, 55, "33334444").poe(15, 80, "SP").poe(15, 90, "110042490114");
    for (int k = 0; k < 9; ++k) {
        const int l = 18 + k / 3, c = 7 + (k % 3) * 40;
        p.poe(l, c, QString("4567/%1").arg(k + 1)).poe(l, c + 11, QString::asprintf("%02d/09/2023", k + 1));
        p.poe(l, c + 25, "       3,00");
    }
    p.poe(24, 15, "PRODUTO 1").poe(24, 61, "01").poe(24, 67, "000").poe(24, 72, "UN").poe(24, 78, " 3,00");
    p.poe(24, 88, "     10,00").poe(24, 102, "       30,00").poe(24, 120, "18,00");
    p.poe(25, 20, "DESCONTO ESPECIAL").poe(25, 102, "        2,50");
    p.poe(44, 1, "       30,00").poe(44, 28, "        5,40").poe(44, 120, "       30,00");
    p.poe(46, 1, "        0,00").poe(46, 82, "        0,00").poe(46, 120, "       30,00");
    p.poe(49, 75, "0");
    p.poe(53, 1, "01").poe(53, 15, "PACOTE").poe(53, 35, "KRV");
    p.poe(56, 6, "01-84000001");
    p.poe(58, 6, "ICMS DIFERIDO CONFORME REGULAMENTO DO ESTADO DE SA");
    p.poe(59, 6, "LINHA UM").poe(61, 1, "\x1B" "2");
    EXPECT_EQ(saida(), p.bytes());
}

/// Model 137 (the listed cases): three items of which the first two have
/// no ICMS base print one line of the summed quantity over the product's
/// conversion, and their sizes carry item 01 in the grid of sizes "38" and
/// "40" (k = 2); the seller, the complementary lines below the legend, the
/// fixed return notice and the stub.
TEST_P(Modelos56e137, Modelo137ItensSemBaseEGrade)
{
    cabecalhoNota({{"BT_ICMS", 60.0}, {"VLR_ICMS", 10.8}, {"VLR_NOTA", 60.0}, {"Cod_Vend1", 3}, {"PESO_BRUT", 0.4},
                   {"PESO_LIQUI", 2.0}});
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "ANA VENDEDORA"}});
    produto(1, "84000001", 2);
    item(1, 1, 2, 10, 0.0, {{"TAMANHO", "40"}, {"ORD_COMPRA", 88}, {"IT_ORDCOMP", 1}});
    item(2, 1, 2, 10, 0.0, {{"TAMANHO", "38"}, {"ORD_COMPRA", 88}, {"IT_ORDCOMP", 2}});
    item(3, 1, 2, 10, 60.0, {{"TAMANHO", "38"}, {"ORD_COMPRA", 88}, {"IT_ORDCOMP", 3}});
    duplicata("4567/1", QDate(2023, 9, 15), 60);
    dialogos137();

    ASSERT_TRUE(ImprimeLeiauteNota(configModelo137(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(66, 136);
    p.poe(1, 3, "\x0F").poe(4, 83, "XX").poe(4, 123, "0004567");
    p.poe(9, 1, "VENDA DE MERCADORIA").poe(9, 44, "5102").poe(9, 48, ".");
    p.poe(12, 1, "CLIENTE TESTE LTDA").poe(12, 70, "123").poe(12, 90, "12345678000199").poe(12, 123, "15/08/2023");
    p.poe(14, 1, "RUA DAS FLORES,45").poe(14, 70, "CENTRO").poe(14, 105, "01001000").poe(14, 123, "16/08/2023");
    p.poe(16, 1, "SAO PAULO").poe(16, 50, " 33334444").poe(16, 80, "SP").poe(16, 90, "110042490114");
    p.poe(16, 123, "09:30:00");
    p.poe(19, 1, "4567/1").poe(19, 15, "15/09/23").poe(19, 32, "     60,00");
    p.poe(24, 1, "000001").poe(24, 10, "PRODUTO 1").poe(24, 53, "01").poe(24, 57, "000").poe(24, 62, "UN");
    p.poe(24, 67, "     3,00").poe(24, 83, "    10,000").poe(24, 100, "       30,00").poe(24, 121, "18");
    p.poe(24, 126, "00").poe(24, 130, "  0,00");
    // the products sum (30,00) less the header's bases (60,00)
    p.poe(25, 10, "TOTAL DESCONTO:").poe(25, 100, "      -30,00");
    p.poe(26, 13, "+" + QString(33, '-') + "+");
    p.poe(27, 13, "|Grade      |").poe(27, 26, "  38|").poe(27, 31, "  40|").poe(27, 36, "Pedido|Item|");
    p.poe(28, 13, "|-----------|----|----|------|----|");
    p.poe(29, 13, "|        |  |").poe(29, 26, "    |").poe(29, 31, "    |").poe(29, 36, "      |    |");
    p.poe(29, 13, " Item/Qtd ");
    p.poe(29, 23, "01 ").poe(29, 36, "000088 ").poe(29, 45, "01 ").poe(29, 31, "   2 ");
    p.poe(29, 36, "000088 ").poe(29, 45, "02 ").poe(29, 26, "   2 ");
    p.poe(29, 36, "000088 ").poe(29, 45, "03 ").poe(29, 26, "   2 ");
    p.poe(30, 13, "+" + QString(33, '-') + "+");
    p.poe(42, 1, "              60,00").poe(42, 35, "         10,80").poe(42, 121, "          60,00");
    p.poe(44, 1, "               0,00").poe(44, 86, "           0,00").poe(44, 121, "          60,00");
    p.poe(47, 74, "0");
    p.poe(51, 118, "2");
    p.poe(54, 1, "01-84000001");
    p.poe(55, 1, "VENDEDOR:").poe(55, 10, "3").poe(55, 20, "ANA VENDEDORA");
    p.poe(57, 1, "LINHA UM").poe(58, 1, "LINHA DOIS");
    p.poe(59, 1, "RECLAMACAO/DEVOLUCAO ATE 48 HORAS APOS O RECEBIMENTO DA MERCADORIA.");
    p.poe(63, 127, "0004567");
    EXPECT_EQ(saida(), p.bytes());
}

/// Installation 33 prints model 137 without the size grid: the rows after
/// the items carry on where the grid would have started.
TEST_P(Modelos56e137, Modelo137SemGradeNaInstalacao33)
{
    cabecalhoNota({{"BT_ICMS", 20.0}, {"VLR_ICMS", 3.6}, {"VLR_NOTA", 20.0}});
    produto(1, "84000001");
    item(1, 1, 2, 10, {}, {{"TAMANHO", "40"}, {"ORD_COMPRA", 88}, {"IT_ORDCOMP", 1}});
    const int modelo = contexto().FatModNf;
    for (const int instalacao : {137, 33}) {
        SCOPED_TRACE(instalacao);
        contexto().FatModNf = instalacao;
        dialogos137();
        ASSERT_TRUE(ImprimeLeiauteNota(configModelo137(), entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(saida().contains("|Grade      |"), instalacao != 33);
        EXPECT_TRUE(linha(24).startsWith("000001   PRODUTO 1"));
    }
    contexto().FatModNf = modelo;
}

/// A print reads the station's settings once, for its set-up, its output
/// and its preview alike, and the next print reads them afresh.
TEST_P(Modelos56e137, ConfiguracoesDaEstacaoLidasUmaVezPorImpressao)
{
    cabecalhoNota({{"BT_ICMS", 20.0}, {"VLR_ICMS", 3.6}, {"VLR_NOTA", 20.0}});
    produto(1, "84000001");
    item(1, 1, 2, 10);
    int leituras = 0;
    motor.fonteAmbiente = [this, &leituras, fonte = motor.fonteAmbiente] {
        ++leituras;
        return fonte();
    };
    for (int vez = 1; vez <= 2; ++vez) {
        dialogos137();
        ASSERT_TRUE(ImprimeLeiauteNota(configModelo137(), entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(leituras, vez);
    }
}

/// The entry/exit mark of the one-page forms: "XX" at the mark column for
/// an exit, the member's offset further right for an entry.
TEST_P(Modelos56e137, MarcaDeEntradaESaida)
{
    struct Caso {
        const ConfigLeiauteNota& config;
        int natureza, linha, coluna;
    };
    const Caso casos[] = {{configModelo56(), 5102, 3, 77}, {configModelo56(), 1102, 3, 92},
                          {configModelo56(), 6102, 3, 77}, {configModelo56(), 2102, 3, 92},
                          {configModelo137(), 5102, 4, 83}, {configModelo137(), 1102, 4, 102}};
    cabecalhoNota();
    produto(1, "84000001");
    item(1, 1, 1, 10);
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.config.rotina + " " + QString::number(c.natureza)).toStdString());
        banco().executa(QString("UPDATE Notas SET Nat_Oper = %1").arg(c.natureza));
        if (&c.config == &configModelo56())
            dialogos56();
        else
            dialogos137();
        ASSERT_TRUE(ImprimeLeiauteNota(c.config, entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);
        const QByteArray l = linha(c.linha);
        EXPECT_EQ(l.indexOf("XX"), c.coluna - 1) << l.constData();
    }
}

/// Model 137's ICMS box and labour CFOP: "DIFERIDO" for the deferred
/// natures; the labour code by nature from 2003, by the client's state
/// before.
TEST_P(Modelos56e137, Modelo137DiferidoECfopDeMaoDeObra)
{
    for (const char* n : {"593", "594", "693", "694", "5102"}) {
        SCOPED_TRACE(n);
        if (QString(n) != "5102")
            gravaLinha("Natuoper", {{"Cod_NatOpe", n}, {"DESC_NATOP", "NATUREZA"}});
        banco().executa("DELETE FROM Notas");
        cabecalhoNota({{"Nat_Oper", n}});
        dialogos137(false);
        ASSERT_TRUE(ImprimeLeiauteNota(configModelo137(), entrada(), motor));
        const QByteArray l = linha(42).mid(34, 14);
        EXPECT_EQ(l, QString(n) == "5102" ? QByteArray("        180,00") : QByteArray("DIFERIDO      "));
    }

    struct Caso {
        QDate dia;
        QString natureza, estado, cfop;
    };
    const Caso casos[] = {{QDate(2003, 1, 1), "5902", "SP", "5124"}, {QDate(2023, 1, 1), "6902", "RS", "6124"},
                          {QDate(2023, 1, 1), "5925", "SP", "5125"}, {QDate(2023, 1, 1), "6925", "SP", "6125"},
                          {QDate(2023, 1, 1), "5102", "SP", ""},     {QDate(2002, 12, 31), "5902", "RS", "513"},
                          {QDate(2002, 12, 31), "5902", "SP", "613"}};
    for (const Caso& c : casos) {
        EntradaImpressaoNota e;
        e.chave.dtEntrada = c.dia;
        e.natureza = NaturezaImpressao{c.natureza};
        e.cliente = ClienteImpressao{};
        e.cliente->estado = c.estado;
        EXPECT_EQ(cfopMaoDeObraModelo137(e), c.cfop) << c.natureza.toStdString() << c.dia.year();
    }
}

/// A one-page form prints what fits and tells how many lines did not:
/// 50 items from rows 24 to 73 of a 68-row form leave 5 past its end.
TEST_P(Modelos56e137, LinhasForaDoFormularioSaoAvisadas)
{
    cabecalhoNota();
    produto(1, "84000001");
    for (int k = 1; k <= 50; ++k)
        item(k, 1, 1, 10);
    dialogos56();
    roteiro.mensagem(Casa::texto("5 linha(s) do documento nao couberam no formulario e nao foram impressas."), Botao::Ok);
    ASSERT_TRUE(ImprimeLeiauteNota(configModelo56(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelos56e137);
