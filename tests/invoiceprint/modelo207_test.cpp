// Model 207: pages of 88 x 136 with items on rows 27 to 53 and the Simples
// regime's credit notice, byte for byte.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/relatorio_grafico.h"

#include <memory>

using namespace krav;
using krav::teste::gravaLinha;

namespace {

class Modelo207 : public teste::ImpressaoNotaFixture {};

/// 27 items fill rows 27 to 53 of one page, which is previewed; a 28th
/// starts page 2 on row 27, page 1 carries "*" on rows 57 and 59 and its
/// stub, and the document is printed at once. The branch's rate 2,56 on
/// an ICMS base of 1.000,00 gives the notice's 25,60.
TEST_P(Modelo207, PaginasEAvisoDoSimples)
{
    banco().executa("UPDATE Filial SET PercIcmsSimples = 2.56");
    for (const int itens : {27, 28}) {
        SCOPED_TRACE(itens);
        for (const char* t : {"Notas", "Notai", "Duplicat", "Estproma"})
            banco().executa(QString("DELETE FROM %1").arg(t));
        QFile::remove(caminho("saida.prn"));
        cabecalhoNota({{"BT_ICMS", 1000.0}, {"VLR_NOTA", 100.0 * itens}, {"ValorIcmsSimples", 1.0}});
        produto(10, "84713012");
        for (int k = 1; k <= itens; ++k)
            item(k, 10, 2, 50);
        duplicata("4567/1", QDate(2023, 9, 15), 500);
        roteiro.dialogo("TFoDadosComplementares", [](QDialog& d) {
            d.findChild<QLineEdit*>("Edit1")->setText("LINHA UM");
            return QDialog::Accepted;
        });
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.dialogo("TfoDataHoraNota", [](QDialog&) { return QDialog::Accepted; });
        if (itens == 27)
            roteiro.dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });

        ASSERT_TRUE(ImprimeLeiauteNota(configModelo207(), entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        std::vector<std::unique_ptr<Pagina>> paginas;
        auto cabecalho = [&] {
            paginas.push_back(std::make_unique<Pagina>(88, 136));
            Pagina& p = *paginas.back();
            p.poe(1, 1, "\x1B" "0").poe(1, 3, "\x0F").poe(3, 88, "XX").poe(3, 126, "0004567");
            p.poe(10, 1, "VENDA DE MERCADORIA").poe(10, 50, "5102");
            p.poe(13, 1, "CLIENTE TESTE LTDA").poe(13, 65, "123").poe(13, 90, "12345678000199").poe(13, 125, "15/08/2023");
            p.poe(15, 1, "RUA DAS FLORES,45").poe(15, 70, "CENTRO").poe(15, 103, "01001000").poe(15, 125, "16/08/2023");
            p.poe(17, 1, "SAO PAULO").poe(17, 60, "33334444").poe(17, 83, "SP").poe(17, 90, "110042490114");
            p.poe(17, 125, "09:30:00");
            p.poe(20, 5, "4567/1").poe(20, 30, "15/09/2023").poe(20, 53, "      500,00");
        };
        cabecalho();
        int l = 27;
        for (int k = 1; k <= itens; ++k) {
            if (l > 53) {
                paginas.back()->poe(57, 1, QString(136, '*')).poe(59, 1, QString(136, '*')).poe(83, 125, "0004567");
                cabecalho();
                l = 27;
            }
            Pagina& p = *paginas.back();
            p.poe(l, 1, "000010").poe(l, 10, "PRODUTO 10").poe(l, 62, "01").poe(l, 66, "000").poe(l, 70, "UN");
            p.poe(l, 74, "   2,00").poe(l, 86, "       50,00").poe(l, 101, "      100,00").poe(l, 116, "18");
            p.poe(l, 121, "00").poe(l, 127, "      0,00");
            ++l;
        }
        Pagina& p = *paginas.back();
        const QString zero = "        0,00", total = Format("%12.2n", {Moeda::deInteiro(100 * itens)});
        p.poe(57, 14, "    1.000,00").poe(57, 68, zero).poe(57, 96, zero).poe(57, 125, total);
        p.poe(59, 14, zero).poe(59, 48, zero).poe(59, 68, zero).poe(59, 96, zero).poe(59, 125, total);
        p.poe(62, 88, "0").poe(66, 100, " Kg").poe(66, 122, " Kg").poe(69, 1, "01-84713012");
        p.poe(70, 1, "Permite aprov do credito do ICMS de R$ 25,60").poe(71, 1, "correspondente a aliquota de 2,56%");
        p.poe(72, 1, "nos termos do artigo 23 da LC123").poe(73, 1, "LINHA UM").poe(83, 125, "0004567");
        QByteArray esperado;
        for (const auto& q : paginas)
            esperado += q->bytes();
        EXPECT_EQ(paginas.size(), itens == 27 ? 1u : 2u);
        EXPECT_EQ(saida(), esperado);
    }
}

/// The preview closed with Escape ("Fechar") prints nothing and leaves
/// nothing: no spool file in the station's folder and no viewer; with
/// "Imprimir" the spool file goes to the viewer.
TEST_P(Modelo207, PreviewFechadoNaoDeixaArquivo)
{
    cabecalhoNota();
    produto(10, "84713012");
    item(1, 10, 2, 50);
    motor.DestinoImpressao = 'V';
    const QString pasta = caminho("estacao/ImpTmp");
    for (const bool imprime : {false, true}) {
        SCOPED_TRACE(imprime);
        roteiro.dialogo("TFoDadosComplementares", [](QDialog&) { return QDialog::Accepted; });
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.dialogo("TfoDataHoraNota", [](QDialog&) { return QDialog::Accepted; });
        roteiro.dialogo("TfoNFGobezPreview", [imprime](QDialog&) { return imprime ? QDialog::Accepted : QDialog::Rejected; });
        EXPECT_EQ(ImprimeLeiauteNota(configModelo207(), entrada(), motor), imprime);
        EXPECT_EQ(roteiro.pendentes(), 0);
        const QStringList arquivos = QDir(pasta).entryList(QDir::Files);
        EXPECT_EQ(arquivos.size(), imprime ? 1 : 0);
        EXPECT_EQ(visualizados.size(), imprime ? 1 : 0);
        if (imprime && !arquivos.isEmpty())
            EXPECT_EQ(visualizados.value(0), QDir(pasta).filePath(arquivos[0]));
    }
}

/// The type-3 graphic form: 80 items run over pages that each repeat the
/// branch, the document, the page's number and the column heads; an item
/// whose product is missing prints a blank unit, never another product's;
/// the last page closes with the products total, the discount, the
/// document's total, the instalments and the observations.
TEST_P(Modelo207, FormularioGraficoDoTipo3)
{
    cabecalhoNota({{"VLR_NOTA", 7990.0}, {"VLR_DESCON", 10.0}}, 3);
    produto(10, "84713012");
    const int itens = 80;
    for (int k = 1; k <= itens; ++k)
        item(k, k == itens ? 99 : 10, 2, 50, {}, {}, 3);
    duplicata("4567/1", QDate(2023, 9, 15), 3995);
    duplicata("4567/2", QDate(2023, 10, 15), 3995, "A");
    gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 123}, {"Num_Nota", 4567}, {"DT_ENTRADA", teste::kDiaNota},
                            {"Seq_Obs", 1}, {"OBSERFAT", "ENTREGAR PELA MANHA"}});

    const std::vector<PaginaPosta> paginas = compoeRelatorio(relatorioNotaModelo207Grafico(entrada(3)));
    ASSERT_GE(paginas.size(), 2u);
    auto textos = [](const PaginaPosta& p) {
        QStringList t;
        for (const ItemPosto& i : p)
            t << i.texto;
        return t;
    };
    int linhasItens = 0;
    for (std::size_t k = 0; k < paginas.size(); ++k) {
        const QStringList t = textos(paginas[k]);
        SCOPED_TRACE(k);
        for (const char* e : {"DOCUMENTO 0004567", "15/08/2023", "123 - CLIENTE TESTE LTDA", "DESCRICAO", "UNITARIO"})
            EXPECT_TRUE(t.contains(e)) << e;
        EXPECT_TRUE(t.contains("PAGINA " + QString::number(k + 1)));
        linhasItens += int(t.count("PRODUTO 10")) + int(t.count("PRODUTO 99"));
    }
    EXPECT_EQ(linhasItens, itens);
    const QStringList primeira = textos(paginas.front());
    EXPECT_TRUE(primeira.contains("UN"));
    EXPECT_TRUE(primeira.contains("     2,00"));
    EXPECT_TRUE(primeira.contains("      100,00"));

    const PaginaPosta& ultima = paginas.back();
    const QStringList t = textos(ultima);
    // The missing product's line: its code, description and values, no unit.
    const auto faltante = std::find_if(ultima.begin(), ultima.end(), [](const ItemPosto& i) { return i.texto == "000099"; });
    ASSERT_NE(faltante, ultima.end());
    for (const ItemPosto& i : ultima)
        if (i.area.top() == faltante->area.top() && i.area.left() > 370 && i.area.left() < 400)
            EXPECT_TRUE(i.texto.isEmpty()) << i.texto.toStdString();
    for (const char* e : {"PRODUTOS", "    8.000,00", "DESCONTO", "       10,00", "TOTAL", "    7.990,00", "VENCIMENTOS",
                          "4567/1      15/09/2023    3.995,00", "4567/2      A VISTA       3.995,00", "ENTREGAR PELA MANHA"})
        EXPECT_TRUE(t.contains(e)) << e;
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelo207);
