// Model 95: the full form byte for byte, the check of the items against
// the document, and the selector's consumer voucher.
#include "invoiceprint/folha_linhas.h"
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/TfoQtdCopias.h"
#include "print/relatorio_grafico.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;

namespace {

class Modelo95 : public teste::ImpressaoNotaFixture {
protected:
    void SetUp() override
    {
        ImpressaoNotaFixture::SetUp();
        banco().garanteTabela("Orcam_I");
        contexto().FatModNf = 95;
    }
};

/// A Simples branch: its two "X" boxes and notice; a dangerous product's
/// class and UN number; an item below one unit printed as one at its line
/// value with "(0,5 gr)"; an order item a quote points at marked "*" and
/// its order listed; four instalments in the form's staircase (the first
/// of a row with its own offsets). The items' 35,00 against the
/// document's bases of 40,00 is told, and the page still prints.
TEST_P(Modelo95, FormularioUnico)
{
    banco().executa("UPDATE Filial SET Simples = TRUE");
    cabecalhoNota({{"BT_ICMS", 40.0}, {"VLR_ICMS", 6.3}, {"VLR_NOTA", 35.0}});
    produto(1, "84000001");
    banco().executa("UPDATE Estproma SET Classe = '3', Cod_Onu = '1993'");
    item(1, 1, 2, 10);
    item(2, 1, 0.5, 10);
    item(3, 1, 1, 10, {}, {{"Ord_Compra", 77}, {"It_OrdComp", 1}});
    gravaLinha("Orcam_I", {{"Filial", 1}, {"Num_Orcam", 5}, {"Num_Item", 1}, {"Num_Pedido", 77}, {"It_Pedido", 1}});
    for (int k = 1; k <= 4; ++k)
        duplicata(QString("4567/%1").arg(k), QDate(2023, 9, 15), 8.75);
    roteiro.dialogo("TfoDataHoraNota", [](QDialog&) { return QDialog::Accepted; })
        .dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
        .mensagem(Casa::texto("Diferença entre o total da nota e os itens"), Botao::Ok)
        .dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });

    ASSERT_TRUE(ImprimeLeiauteNota(configModelo95Unica(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(72, 136);
    p.poe(1, 1, "\x1B" "2").poe(1, 3, "\x0F").poe(4, 122, "0004567").poe(6, 80, "XX");
    p.poe(10, 1, "VENDA DE MERCADORIA").poe(10, 41, "5102");
    p.poe(13, 1, "CLIENTE TESTE LTDA").poe(13, 70, "123").poe(13, 88, "12345678000199").poe(13, 120, "15/08/2023");
    p.poe(15, 1, "RUA DAS FLORES,45").poe(15, 70, "CENTRO").poe(15, 100, "01001000");
    p.poe(17, 1, "SAO PAULO").poe(17, 55, "33334444").poe(17, 80, "SP").poe(17, 88, "110042490114");
    p.poe(15, 120, "16/08/2023").poe(17, 120, "09:30:00");
    struct Parcela {
        int linha, coluna, data, valor;
    };
    int k = 1;
    for (const Parcela& q : {Parcela{20, 1, 11, 30}, {20, 45, 59, 78}, {20, 93, 107, 126}, {21, 1, 11, 30}}) {
        p.poe(q.linha, q.coluna, QString("4567/%1").arg(k++)).poe(q.linha, q.data, "15/09/2023");
        p.poe(q.linha, q.valor, "      8,75");
    }
    struct Linha {
        int linha;
        QString descricao, total, quantidade, unitario;
    };
    for (const Linha& l : {Linha{25, "PRODUTO 1", "       20,00", "   2,00", "   10,00"},
                           {26, "PRODUTO 1(0,5 gr)", "        5,00", "   1,00", "    5,00"},
                           {27, "PRODUTO 1", "       10,00", "   1,00", "   10,00"}}) {
        p.poe(l.linha, 4, l.descricao).poe(l.linha, 51, "3").poe(l.linha, 56, "1993").poe(l.linha, 62, "84000001");
        p.poe(l.linha, 75, "000").poe(l.linha, 107, l.total).poe(l.linha, 85, l.quantidade).poe(l.linha, 95, l.unitario);
        p.poe(l.linha, 124, "18").poe(l.linha, 128, "00").poe(l.linha, 131, "  0,00");
    }
    p.poe(27, 2, "*");
    const QString zero = "        0,00";
    p.poe(42, 8, "XXXXXXXXXXXX").poe(42, 36, "XXXXXXXXXXXX").poe(42, 64, zero).poe(42, 92, zero).poe(42, 125, "       40,00");
    p.poe(44, 8, zero).poe(44, 36, zero).poe(44, 64, zero).poe(44, 92, zero).poe(44, 125, "       35,00");
    p.poe(47, 80, "0");
    p.poe(55, 1, "DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL");
    p.poe(56, 1, "NAO GERA DIREITO A CREDITO FISCAL DE ICMS, DE ISS E DE IPI");
    p.poe(57, 1, "Pedido: 77/").poe(68, 125, "0004567");
    EXPECT_EQ(saida(), p.bytes());
}

/// The selector: the first choice prints the full form; the consumer
/// choice of a branch "GUNRIVAS" (any case) prints the "VALE:" voucher.
TEST_P(Modelo95, SeletorEVale)
{
    banco().executa("UPDATE Filial SET NOME = 'Loja Gunrivas'");
    cabecalhoNota({{"BT_ICMS", 20.0}, {"VLR_NOTA", 20.0}});
    produto(1, "84000001");
    item(1, 1, 2, 10);
    escolhaModeloNota() = {true, 1};
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
        .dialogo("TfoQtdCopias", [](QDialog& d) {
            static_cast<TfoQtdCopias&>(d).Button1Click();
            return QDialog::Accepted;
        })
        .mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    ImprimeNotaModelo95(entrada(), motor);
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_TRUE(saida().contains("VALE: 0004567")) << saida().left(300).toStdString();

    QFile::remove(caminho("saida.prn"));
    escolhaModeloNota() = {true, 0};
    roteiro.dialogo("TfoDataHoraNota", [](QDialog&) { return QDialog::Rejected; })
        .dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
        .dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });
    ImprimeNotaModelo95(entrada(), motor);
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_TRUE(saida().contains("0004567"));
    EXPECT_FALSE(saida().contains("VALE:"));
}

/// The graphic consumer form laid out: a product priced by the litre
/// ("LT", 3 pieces of 2,00) counts its pieces; an item below one unit
/// shows 1 and its value as the price; a product missing from the registry
/// is told and its line still printed; the total is the lines' sum; the
/// instalments two a line; "FOB" for freight 1.
TEST_P(Modelo95, FormularioConsumidorComposto)
{
    cabecalhoNota({{"FRT_CIFFOB", 1}, {"OBSERVACAO", "ENTREGA RAPIDA"}, {"DT_EMISSAO", teste::kDiaNota}});
    produto(1, "84000001");
    item(1, 1, 10, 2, {}, {{"UnidPreco", "LT"}, {"QTD_PECAS", 3.0}, {"Formula", "F-1"}});
    item(2, 1, 0.5, 8);
    item(3, 99, 1, 4);
    for (int k = 1; k <= 3; ++k)
        duplicata(QString("4567/%1").arg(k), QDate(2023, 9, k), 10, k == 3 ? "A" : "");
    roteiro.mensagem(Casa::texto("Produto não cadastrado"), Botao::Ok);

    const RelatorioGrafico r = relatorioConsumidorModelo95(entrada());
    EXPECT_EQ(roteiro.pendentes(), 0);
    const std::vector<PaginaPosta> paginas = compoeRelatorio(r);
    ASSERT_EQ(paginas.size(), 1u);
    QStringList textos;
    for (const ItemPosto& i : paginas[0])
        textos << i.texto;
    const QStringList esperados{"NUMERO", "4567", "15/08/2023", "123", "FOB",
                                "4567/1    01/09/2023       10,00  4567/2    02/09/2023       10,00",
                                "4567/3    A VISTA" + QString(10, ' ') + "10,00",
                                "F-1", "   3,00", "     2,00", "      6,00",
                                "   1,00", "      4,00", "PRODUTO 99", "      4,00",
                                "TOTAL GERAL", "         14,00", "ENTREGA RAPIDA", "Assinatura"};
    for (const QString& e : esperados)
        EXPECT_TRUE(textos.join('|').contains(e)) << e.toStdString();
}

/// The quote mark follows the quotes of the branch that point at the
/// item's order and order item, and nothing else: a quote of another order
/// item, of another branch, a quote row with no order item against an item
/// 0, or an item without an order stay unmarked.
TEST_P(Modelo95, ItensApontadosPorOrcamento)
{
    cabecalhoNota();
    produto(1, "84000001");
    gravaLinha("Orcam_I", {{"Filial", 1}, {"Num_Orcam", 5}, {"Num_Item", 1}, {"Num_Pedido", 77}, {"It_Pedido", 1}});
    gravaLinha("Orcam_I", {{"Filial", 1}, {"Num_Orcam", 6}, {"Num_Item", 1}, {"Num_Pedido", 78}, {"It_Pedido", QVariant()}});
    gravaLinha("Orcam_I", {{"Filial", 1}, {"Num_Orcam", 7}, {"Num_Item", 1}, {"Num_Pedido", QVariant()}, {"It_Pedido", 1}});
    gravaLinha("Orcam_I", {{"Filial", 2}, {"Num_Orcam", 8}, {"Num_Item", 1}, {"Num_Pedido", 79}, {"It_Pedido", 3}});
    struct Caso {
        int pedido, itemPedido;
        bool marcado;
    };
    const Caso casos[] = {{77, 1, true}, {77, 2, false}, {78, 0, false}, {0, 1, false}, {79, 3, false}};
    int numero = 0;
    for (const Caso& c : casos)
        item(++numero, 1, 1, 10, {}, {{"Ord_Compra", c.pedido}, {"It_OrdComp", c.itemPedido}});

    const EntradaImpressaoNota e = entrada();
    ASSERT_EQ(e.itens.size(), std::size(casos));
    for (size_t k = 0; k < std::size(casos); ++k)
        EXPECT_EQ(e.itens[k].noOrcamento, casos[k].marcado) << "item " << k + 1;
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelo95);
