// The production sheets of the clothing measures: what each lays out for a
// record, and the picture found in the installation folder or left out.
#include "data/dataset.h"
#include "registries/fichas_medidas.h"
#include "support/ambiente_teste.h"

#include <QImage>
#include <QTemporaryDir>

using namespace krav;

namespace {

// Gathers the page's texts in layout order, repeats included, which is what lets the test count
// how often a text appears. Figure items are left out even when they carry a text.
QStringList textos(const PaginaPosta& p)
{
    QStringList t;
    for (const ItemPosto& i : p)
        if (!i.texto.isEmpty() && i.tipo != ItemRelatorio::Tipo::Figura)
            t << i.texto;
    return t;
}

/// The caption's value: the text laid right of it on the same row.
QString valorDe(const PaginaPosta& p, const QString& rotulo)
{
    // The value is found by position alone: same top as the caption and exactly 120 units right of
    // its left edge. A value not in bold comes back with " (normal)" appended, so comparing with a
    // plain string also checks the bold.
    for (const ItemPosto& r : p)
        if (r.texto == rotulo + " :")
            for (const ItemPosto& v : p)
                if (v.area.top() == r.area.top() && v.area.left() == r.area.left() + 120)
                    return v.texto + (v.fonte.negrito ? "" : " (normal)");
    // No expected value equals "?", so a missing caption or a value laid elsewhere shows up as an
    // ordinary mismatch.
    return "?";
}

// A single record carries the columns of both garments, so the two sheets are composed from the
// same row.
TEST(FichasMedidas, MedidasSimNaoCabecalhoEFiguraSoQuandoExiste)
{
    teste::AmbienteTeste inst{Motor::SQLite};
    Query q(&inst.abreEmpresa());
    // The row is made of literals, so no table has to be filled. The S, N and NULL flags and the
    // measures that go together have distinct values, to tell the cases below apart.
    q.SetSQL("SELECT '2024-02-01' AS Data, '2024-03-15' AS Embarque_DtPrev, 'JQ-9' AS Jqt_Referencia, "
             "'CA-2' AS Calca_Referencia, 'PRETO\nMARROM' AS Cores, 'S' AS Jqt_GolaStrech, 'N' AS Calca_StrechVirilha, "
             "NULL AS Calca_CosElastico, 45.5 AS Jqt_OmbroaOmbro, 40 AS Jqt_AlturaCosta, 10 AS Jqt_AlturaCotovelo1, "
             "20 AS Jqt_AlturaCotovelo2, 30.25 AS Jqt_AlturaCotovelo3, 0 AS Jqt_ComprimentoManga, 0 AS Jqt_Peito, "
             "0 AS Jqt_Barriga, 0 AS Jqt_Ombro, 0 AS Jqt_OmbroHSeio, 0 AS Jqt_Cintura, 0 AS Jqt_ACava, "
             "0 AS Jqt_Biceps, 0 AS Jqt_Pescoco, 0 AS Jqt_AnteBraco, 0 AS Jqt_Punho, 80 AS Calca_Cintura, "
             "0 AS Calca_Quadril, 0 AS Calca_ComprimetoTotal, 50 AS Calca_AlturaJoelho, 51 AS Calca_AlturaJoelho2, "
             "0 AS Calca_CircCoxa, 0 AS Calca_AcJoe, 0 AS Calca_EntrePerna, 0 AS Calca_LarguraPanturrilha, "
             "0 AS Calca_BocaPerna, 'GOLA ALTA' AS ObsJaqueta, NULL AS ObsCalca");
    // SQLite has no date type and these literals are text; declared as dates, '2024-02-01' is
    // expected on the sheet as 01/02/2024.
    q.TipoDoCampo("Data", TipoCampo::Date);
    q.TipoDoCampo("Embarque_DtPrev", TipoCampo::Date);
    q.Open();

    QTemporaryDir pasta;
    QImage img(2, 2, QImage::Format_RGB32);
    // A QImage built from a size starts with undefined pixels, so it is filled before saving.
    img.fill(Qt::blue);
    // Only the jacket's picture is put in the folder; the trousers' sheet has none to find.
    ASSERT_TRUE(img.save(pasta.filePath("imgjqt_med_clifor.JPG"), "JPG"));

    const DadosFicha dados{"000010 - ANA", "000003 - BETO"};
    auto compoe = [&](PecaFicha p) {
        RelatorioGrafico r = fichaMedidas(p, q, dados);
        // The folder must be set before the report is composed, as the pictures are looked up
        // there.
        r.pastaFiguras = pasta.path();
        const auto paginas = compoeRelatorio(r);
        EXPECT_EQ(paginas.size(), 1u);
        return paginas.front();
    };
    const PaginaPosta jaqueta = compoe(PecaFicha::Jaqueta);
    const PaginaPosta calca = compoe(PecaFicha::Calca);

    const QStringList tj = textos(jaqueta);
    for (const QString& t : {"Data : 01/02/2024", "Ref : JQ-9", "Jaqueta Tamanho :", "Entrega : 15/03/2024",
                             "Cliente : 000010 - ANA", "Vendedor : 000003 - BETO", "PRETO\nMARROM", "Talão :",
                             "Couro Corte ", "4a Cor", "Revisão", "Obs Jaqueta :", "GOLA ALTA"})
        EXPECT_TRUE(tj.contains(t)) << t.toStdString();
    EXPECT_EQ(tj.count("Nome:"), 23);
    EXPECT_TRUE(textos(calca).contains("Ref : CA-2"));
    EXPECT_TRUE(textos(calca).contains("Calça Tamanho :"));

    struct Caso {
        const PaginaPosta* pagina;
        QString rotulo, valor;
    };
    // NULL reads "Não" just like 'N', and split measures are joined on one row: 10, 20 and 30.25
    // give "10,00 / 20,00 / 30,25".
    for (const Caso& c : std::vector<Caso>{{&jaqueta, "Gola Strech", "Sim"},
                                           {&jaqueta, "Ombro a Ombro", "45,50"},
                                           {&jaqueta, "Altura Cotovelo", "10,00 / 20,00 / 30,25"},
                                           {&calca, "Strech Virilha", "Não"},
                                           {&calca, "Cos Elastico", "Não"},
                                           {&calca, "Altura Joelho", "50,00 / 51,00"}})
        EXPECT_EQ(valorDe(*c.pagina, c.rotulo), c.valor) << c.rotulo.toStdString();

    auto figuras = [](const PaginaPosta& p) {
        return std::count_if(p.begin(), p.end(), [](const ItemPosto& i) { return i.tipo == ItemRelatorio::Tipo::Figura; });
    };
    EXPECT_EQ(figuras(jaqueta), 1);
    // The missing picture leaves no figure item at all, not an empty one.
    EXPECT_EQ(figuras(calca), 0);
}

} // namespace
