// Models 75 and 82: a processing return with goods and labour items, its
// two operations, the " S/NF" descriptions printed and never stored.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

using namespace krav;
using krav::teste::gravaLinha;

namespace {

const QString kParafuso = "PARAFUSO SEXTAVADO ACO INOX 10MM X 50MM";

class Modelos75e82 : public teste::ImpressaoNotaFixture {
protected:
    /// A return ("D") of goods items 1 and 2 and labour items 1001 and
    /// 1002, the last with a base 1,00 under its line total.
    void SetUp() override
    {
        ImpressaoNotaFixture::SetUp();
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", "D"}, {"DESC_NATOP", "RETORNO"}, {"ICMS", "T"}});
        cabecalhoNota({{"COMPLNATOP", "D"}, {"BT_ICMS", 40.0}, {"VLR_ICMS", 7.2}, {"VLR_NOTA", 40.0}});
        produto(1, "84000001");
        item(1, 1, 2, 10, {}, {{"DESCR_PROD", kParafuso}, {"ORDCOMPCLI", "123"}});
        item(2, 1, 1, 10);
        item(1001, 1, 1, 15, {}, {{"Nat_Oper", 5124}});
        item(1002, 1, 1, 5, 4.0, {{"Nat_Oper", 5124}});
        duplicata("4567/1", QDate(2023, 9, 15), 40);
    }
    void dialogos()
    {
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
            .dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });
    }
    QString linha(int l) const { return QString::fromLatin1(saida().split('\n').value(l - 1)); }
};

/// Model 75: "DEVOLUCAO", the goods, their total, "SERVICO DE
/// BENEFICIAMENTO", the labour lines, their total and discount. Printed
/// twice, the same page both times and the items' descriptions as stored.
TEST_P(Modelos75e82, Modelo75SecoesEImpressaoRepetida)
{
    Pagina p(66, 136);
    p.poe(1, 1, "\x0F").poe(3, 85, "XX").poe(3, 130, "0004567");
    p.poe(8, 1, "RETORNO/SERVICO DE BENEFICIAMENTO").poe(8, 45, "5102/5124");
    p.poe(11, 1, "CLIENTE TESTE LTDA").poe(11, 70, "123").poe(11, 88, "12345678000199").poe(11, 122, "15/08/2023");
    p.poe(13, 1, "RUA DAS FLORES,45").poe(13, 70, "CENTRO").poe(13, 105, "01001000");
    p.poe(15, 1, "SAO PAULO").poe(15, 55, " 33334444").poe(15, 80, "SP").poe(15, 88, "110042490114");
    p.poe(18, 1, "4567/1").poe(18, 18, "15/09/2023").poe(18, 31, "    40,00");
    p.poe(23, 17, "DEVOLUCAO");
    struct Linha {
        int linha;
        QString codigoEDescricao, quantidade, preco, total;
    };
    const Linha linhas[] = {{24, kParafuso + " S/NF123", "   2,00", "     10,00", "       20,00"},
                            {25, "PRODUTO 1 S/NF", "   1,00", "     10,00", "       10,00"},
                            {28, "PRODUTO 1", "   1,00", "     15,00", "       15,00"},
                            {29, "PRODUTO 1", "   1,00", "      5,00", "        5,00"}};
    for (const Linha& l : linhas) {
        p.poe(l.linha, 1, "000001").poe(l.linha, 17, l.codigoEDescricao).poe(l.linha, 63, "01").poe(l.linha, 66, "000");
        p.poe(l.linha, 75, l.quantidade).poe(l.linha, 85, l.preco).poe(l.linha, 100, l.total);
        p.poe(l.linha, 115, "18,00").poe(l.linha, 121, " 0,00").poe(l.linha, 127, "    0,00");
    }
    p.poe(26, 17, "TOTAL DESTA OPERACAO:").poe(26, 100, "       30,00").poe(27, 17, "SERVICO DE BENEFICIAMENTO");
    p.poe(30, 17, "TOTAL DESTA OPERACAO:").poe(30, 100, "       20,00");
    p.poe(31, 17, "VALOR TOTAL DO DESCONTO:").poe(31, 100, "        1,00");
    p.poe(41, 1, "       40,00").poe(41, 40, "        7,20").poe(41, 120, "       59,00");
    p.poe(43, 1, "        0,00").poe(43, 90, "        0,00").poe(43, 120, "       59,00");
    p.poe(46, 75, "0");
    p.poe(53, 2, "Cl.Fiscal:").poe(54, 2, "01-84000001");
    p.poe(62, 125, "0004567");

    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        dialogos();
        ASSERT_TRUE(ImprimeLeiauteNota(configModelo75(), entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(saida(), p.bytes());
    }
    EXPECT_EQ(banco().escalar("SELECT DESCR_PROD FROM Notai WHERE Num_Item = 1").toString(), kParafuso);
    EXPECT_EQ(banco().escalar("SELECT DESCR_PROD FROM Notai WHERE Num_Item = 2").toString(), "PRODUTO 1");
}

/// Model 82: the nature's description heads the goods and "SERVICOS" the
/// labour; the description cut to 42 after " S/NF"; a branch under the
/// Simples regime crosses the ICMS value out with 21 "X"; the carrier
/// "DESTINATARIO" is the client (name, CNPJ and address).
TEST_P(Modelos75e82, Modelo82SecoesSimplesEDestinatario)
{
    banco().executa("UPDATE Filial SET Simples = TRUE");
    gravaLinha("Transpor", {{"Tr_Codigo", 9}, {"TR_NOME", "DESTINATARIO"}, {"TR_CGC", "99999999000199"}});
    banco().executa("UPDATE Notas SET Tr_Codigo = 9");
    dialogos();
    ASSERT_TRUE(ImprimeLeiauteNota(configModelo82(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    struct Caso {
        int linha, coluna;
        QString texto;
    };
    const Caso casos[] = {
        {8, 1, QString("RETORNO/SERVICO DE BENEFICIAMENTO").leftJustified(42) + "5102/6124"},
        {24, 13, "RETORNO"},
        {25, 12, (kParafuso + " S/NF123").left(42)},
        {27, 13, "TOTAL DESTA OPERACAO:"},
        {28, 13, "SERVICOS"},
        {31, 13, QString("TOTAL DESTA OPERACAO:").leftJustified(84) + "       20,00"},
        {32, 13, QString("VALOR TOTAL DO DESCONTO DOS ITENS:").leftJustified(84) + "        1,00"},
        {66, 23, QString(21, 'X')},
        {71, 1, "CLIENTE TESTE LTDA"},
        {71, 104, "12345678000199"},
        {73, 1, "RUA DAS FLORES"},
        {78, 1, "Cl.Fiscal:"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(linha(c.linha).mid(c.coluna - 1, c.texto.size()).toStdString(), c.texto.toStdString())
            << c.linha << ":" << c.coluna;
    EXPECT_FALSE(linha(66).contains("7,20")) << "no ICMS value under the crosses";
}

/// The printed description of either form: " S/NF" and the client's
/// document for a goods item of a return only.
TEST_P(Modelos75e82, DescricaoSemNota)
{
    struct Caso {
        QString compl_;
        int item;
        QString esperada;
    };
    const Caso casos[] = {{"D", 1, "TUBO S/NF77"}, {"D", 999, "TUBO S/NF77"}, {"D", 1001, "TUBO"}, {"", 1, "TUBO"}};
    for (const Caso& c : casos) {
        EntradaImpressaoNota e;
        e.complNatOp = c.compl_;
        ItemImpressao i;
        i.numItem = c.item;
        i.descrProd = "TUBO";
        i.ordCompCli = "77";
        EXPECT_EQ(descricaoImpressaModelos75e82(e, i), c.esperada) << c.item;
    }
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelos75e82);
