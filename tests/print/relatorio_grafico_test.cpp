// The graphic report frame: bands laid out over a dataset, pictures found
// without regard to case, and the payment receipt as its first layout.
#include "data/dataset.h"
#include "data/sessao.h"
#include "print/motor_fixture.h"
#include "print/recibo_pagamento.h"
#include "print/relatorio_grafico.h"
#include "support/ambiente_teste.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QSet>

using namespace krav;

namespace {

// The page margin in report units. Item areas are measured from the page's corner, so a band
// position plus this gives the expected coordinate.
constexpr double Margem = 38;

// Gives the first item that meets the condition, or null. The pointer is into the page itself, so
// it lasts only as long as that page is neither changed nor destroyed.
const ItemPosto* acha(const PaginaPosta& p, const std::function<bool(const ItemPosto&)>& criterio)
{
    for (const ItemPosto& i : p)
        if (criterio(i))
            return &i;
    return nullptr;
}

const ItemPosto* texto(const PaginaPosta& p, const QString& t)
{
    return acha(p, [&](const ItemPosto& i) { return i.texto == t; });
}

TEST(ReciboPagamento, ItensNasPosicoesComNomesEmMaiusculasELinhasDeAssinatura)
{
    // The names are given in mixed case and expected in capitals, accented letters included. The
    // second case has an empty document number, which still prints its pair of quotes.
    struct Caso {
        DadosRecibo dados;
        QString declarante, recebiDe, referente;
    };
    const std::vector<Caso> casos = {
        {{"10/01/2024", "maria souza", "Jo\u00e3o da Silva", "R$ 1.234,50", "05/01/2024", "NF 123/1"},
         "JO\u00c3O DA SILVA",
         "recebi de  'MARIA SOUZA' a quantia de R$ 1.234,50",
         "referente ao documento 'NF 123/1' com vencimento em 05/01/2024."},
        {{"11/01/2024", "Ana", "loja", "R$ 0,01", "11/01/2024", ""},
         "LOJA",
         "recebi de  'ANA' a quantia de R$ 0,01",
         "referente ao documento '' com vencimento em 11/01/2024."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.declarante.toStdString());
        const RelatorioGrafico r = reciboPagamento(c.dados);
        const std::vector<PaginaPosta> paginas = compoeRelatorio(r);
        ASSERT_EQ(paginas.size(), 1u);
        const PaginaPosta& p = paginas[0];

        const ItemPosto* titulo =
            texto(p, "RECIBO DE PAGAMENTO :" + QString(20, ' ') + "DATA : " + c.dados.dataPagamento);
        ASSERT_TRUE(titulo);
        EXPECT_EQ(titulo->area.topLeft(), QPointF(Margem + 2, Margem + 8));
        EXPECT_TRUE(titulo->fonte.negrito);

        const ItemPosto* decl = texto(p, c.declarante);
        ASSERT_TRUE(decl);
        EXPECT_EQ(decl->area.topLeft(), QPointF(Margem + 2, Margem + 38));
        EXPECT_TRUE(decl->fonte.negrito);
        const ItemPosto* declaro = texto(p, " declaro(a) que ");
        ASSERT_TRUE(declaro);
        EXPECT_FALSE(declaro->fonte.negrito);
        // This text has no fixed column: it starts 8 units after the right edge of the name, so it
        // moves with the name's width.
        EXPECT_DOUBLE_EQ(declaro->area.left(), decl->area.right() + 8);
        EXPECT_EQ(declaro->area.top(), Margem + 38);

        const ItemPosto* memo = acha(p, [](const ItemPosto& i) { return i.tipo == ItemRelatorio::Tipo::Memo; });
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo->area, QRectF(Margem + 2, Margem + 50, 565, 220));
        // The memo is one item whose text holds all its lines. The empty entries are the blank
        // lines that space the sentences and the signature, so they count in the comparison.
        const QStringList linhas = memo->texto.split('\n');
        EXPECT_EQ(linhas, (QStringList{"", c.recebiDe, "", c.referente, "", "",
                                       QString(70, ' ') + QString(35, '_'),
                                       QString(88, ' ') + "ASSINATURA" + QString(11, ' '), "", ""}));

        // Frame lines at the band's top and bottom, and the rule under the title.
        QList<double> alturas;
        // The tops are gathered in the order the items lie on the page, so the comparison also
        // fixes the order of the lines: band top at 0, title rule at 24, band bottom at 220.
        for (const ItemPosto& i : p)
            if (i.tipo == ItemRelatorio::Tipo::Linha) {
                alturas << i.area.top() - Margem;
                EXPECT_DOUBLE_EQ(i.area.width(), r.larguraBanda());
            }
        EXPECT_EQ(alturas, (QList<double>{0, 24, 220}));
    }
}

TEST(ReciboPagamento, PdfSemJanelaEPreVisualizacaoPeloServicoDeDialogos)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("recibo.pdf");
    const RelatorioGrafico r = reciboPagamento({"10/01/2024", "maria", "joao", "R$ 5,00", "01/01/2024", "7"});
    ASSERT_TRUE(gravaPdf(arquivo, compoeRelatorio(r), r.titulo));
    const QByteArray pdf = teste::MotorTeste::le(arquivo);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.contains("/Count 1"));
    // The folder does not exist and is not created, so the write reports failure.
    EXPECT_FALSE(gravaPdf(dir.filePath("nao/existe/recibo.pdf"), compoeRelatorio(r)));

    // The script has to be in place before the preview is asked for. Answering `Rejected` closes
    // it, and no pending entries at the end proves that it was really opened.
    teste::DialogosRoteiro roteiro;
    roteiro.dialogo("QPrintPreviewDialog", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Recibo de Pagamento");
        return int(QDialog::Rejected);
    });
    ImprimeReciboPagamento("10/01/2024", "maria", "joao", "R$ 5,00", "01/01/2024", "7");
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST(RelatorioGrafico, BandasSobreOsRegistrosComGruposQuebraDePaginaEFiguras)
{
    teste::AmbienteTeste inst{Motor::SQLite};
    Banco& banco = inst.abreEmpresa();
    Query q(&banco);
    // The order keeps each state's records together, as the group bands follow changes of the key
    // from one record to the next.
    q.SetSQL("SELECT 'SP' AS uf, 'ANA' AS nome UNION ALL SELECT 'SP', 'BIA' UNION ALL SELECT 'PR', 'CAIO' "
             "ORDER BY 1 DESC, 2");
    q.Open();

    QTemporaryDir pasta;
    QImage logo(4, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // Saved as "Logo.BMP" but asked for below as "logo.bmp", so an exact file name lookup would
    // not find it.
    ASSERT_TRUE(logo.save(pasta.filePath("Logo.BMP")));

    // The lambda keeps only the pointer to the field name. That holds because the names passed are
    // literals, which live as long as the program.
    auto campo = [](const char* c) { return [c](DataSet& d) { return d.FieldByName(c).AsString(); }; };
    RelatorioGrafico r;
    r.pastaFiguras = pasta.path();
    // Between the margins there are 110 units: the header fills 0 to 30 and the bands start at 30,
    // 50, 70 and 90. A fifth band has to go to the next page.
    r.alturaPagina = 2 * Margem + 30 + 4 * 20;  // a page header and four bands of 20
    // The group's key is the last member of its header band. The group footer has none and closes
    // the group that header opened.
    r.bandas = {
        {BandaRelatorio::Tipo::CabecalhoPagina, 30, false, false,
         {ItemRelatorio::figura(0, 0, 10, 10, "logo.bmp"), ItemRelatorio::figura(20, 0, 10, 10, "falta.bmp")}, {}},
        {BandaRelatorio::Tipo::CabecalhoGrupo, 20, false, false, {ItemRelatorio::campo(0, 0, campo("uf"))},
         campo("uf")},
        {BandaRelatorio::Tipo::Detalhe, 20, false, false, {ItemRelatorio::campo(10, 0, campo("nome"))}, {}},
        {BandaRelatorio::Tipo::RodapeGrupo, 20, false, false,
         {ItemRelatorio::campo(0, 0, [](DataSet& d) { return "FIM " + d.FieldByName("uf").AsString(); })}, {}},
        {BandaRelatorio::Tipo::Sumario, 20, false, false, {ItemRelatorio::rotulo(0, 0, "TOTAL")}, {}},
    };
    const std::vector<PaginaPosta> paginas = compoeRelatorio(r, &q);

    // Each text is written with its top measured from the margin, as in "SP@30", so one list
    // checks content, order and position. Pictures have no text and are counted separately.
    auto textos = [](const PaginaPosta& p) {
        QStringList t;
        for (const ItemPosto& i : p)
            if (i.tipo != ItemRelatorio::Tipo::Figura)
                t << QString("%1@%2").arg(i.texto).arg(i.area.top() - Margem);
        return t;
    };
    ASSERT_EQ(paginas.size(), 2u);
    // SP takes four bands, its header, two records and footer, and fills the page. PR takes three
    // on the next one, which leaves the place at 90 for the summary.
    EXPECT_EQ(textos(paginas[0]), (QStringList{"SP@30", "ANA@50", "BIA@70", "FIM SP@90"}));
    EXPECT_EQ(textos(paginas[1]), (QStringList{"PR@30", "CAIO@50", "FIM PR@70", "TOTAL@90"}));
    // The picture is found whatever its case; the missing one is left out.
    for (const PaginaPosta& p : paginas) {
        const auto figuras = std::count_if(p.begin(), p.end(),
                                           [](const ItemPosto& i) { return i.tipo == ItemRelatorio::Tipo::Figura; });
        EXPECT_EQ(figuras, 1);
    }
    // The page header is laid out first and the logo is its first item, so it is at the front of
    // the page.
    EXPECT_EQ(paginas[0].front().figura.pixelColor(0, 0), QColor(Qt::red));
}

/// A summary band anchored to the page's foot sits on the bottom margin
/// after a short body, and moves to a page of its own when the body already
/// reaches below where it would start; a picture given in memory is drawn
/// stretched, an empty one left out.
TEST(RelatorioGrafico, SumarioNaBaseDaPaginaEFiguraEmMemoria)
{
    QImage logo(2, 2, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    // Builds a body of `linhas` summary bands of 30 under a header of 20, followed by the anchored
    // band of 50. The height between the margins is 200.
    const auto relatorio = [&](int linhas) {
        RelatorioGrafico r;
        r.alturaPagina = 2 * Margem + 200;
        BandaRelatorio topo{BandaRelatorio::Tipo::CabecalhoPagina, 20, false, false,
                            {ItemRelatorio::figuraMemoria(0, 0, 40, 20, logo), ItemRelatorio::figuraMemoria(50, 0, 9, 9, QImage())},
                            {}};
        r.bandas.push_back(topo);
        for (int i = 0; i < linhas; ++i)
            r.bandas.push_back({BandaRelatorio::Tipo::Sumario, 30, false, false, {ItemRelatorio::rotulo(0, 0, QString::number(i))}, {}});
        BandaRelatorio pe{BandaRelatorio::Tipo::Sumario, 50, false, false, {ItemRelatorio::rotulo(0, 0, "ASSINATURA")}, {}};
        // Without this the band would follow the body directly, at 80 for two lines, instead of
        // resting on the bottom margin.
        pe.naBaseDaPagina = true;
        r.bandas.push_back(pe);
        return compoeRelatorio(r);
    };
    std::vector<PaginaPosta> p = relatorio(2);  // body ends at 20 + 60
    ASSERT_EQ(p.size(), 1u);
    ASSERT_NE(texto(p[0], "ASSINATURA"), nullptr);
    // The band's top is the usable height less its own: 200 - 50 = 150. The body ends at 80, so
    // both fit on one page.
    EXPECT_DOUBLE_EQ(texto(p[0], "ASSINATURA")->area.top(), Margem + 150);
    const ItemPosto* f = acha(p[0], [](const ItemPosto& i) { return i.tipo == ItemRelatorio::Tipo::Figura; });
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->area, QRectF(Margem, Margem, 40, 20));
    EXPECT_EQ(f->figura.pixelColor(0, 0), QColor(Qt::blue));
    // The header asks for two pictures, but the second is an empty image, so only one is placed.
    EXPECT_EQ(std::count_if(p[0].begin(), p[0].end(), [](const ItemPosto& i) { return i.tipo == ItemRelatorio::Tipo::Figura; }), 1);

    // Five lines end at 170 and would run under the band's top at 150, so the whole band moves to
    // page 2. It keeps its place at the foot there instead of starting at the top.
    p = relatorio(5);  // body ends at 20 + 150, past 150
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(texto(p[0], "ASSINATURA"), nullptr);
    ASSERT_NE(texto(p[1], "ASSINATURA"), nullptr);
    EXPECT_DOUBLE_EQ(texto(p[1], "ASSINATURA")->area.top(), Margem + 150);
}

TEST(RelatorioGrafico, CorDoTextoEPaginaEmPaisagem)
{
    RelatorioGrafico r;
    r.paisagem();
    EXPECT_TRUE(r.emPaisagem());
    EXPECT_GT(r.larguraBanda(), 1000);
    ItemRelatorio vermelho = ItemRelatorio::rotulo(0, 0, "MMMM", {"Arial", 20, true});
    vermelho.cor = Qt::red;
    // The red text comes first, then the same text in the default colour 200 units to the right,
    // then a line at 36. If the red pen were not reset, the other two would show it.
    r.bandas = {{BandaRelatorio::Tipo::Detalhe, 40, false, false,
                 {vermelho, ItemRelatorio::rotulo(200, 0, "MMMM", {"Arial", 20, true}), ItemRelatorio::linha(0, 36, 400)},
                 {}}};
    const std::vector<PaginaPosta> paginas = compoeRelatorio(r);
    ASSERT_EQ(paginas.size(), 1u);

    // Drawn at the report's own resolution: each text in its colour, the
    // line after the red text still black.
    QImage imagem(int(r.larguraPagina), int(r.alturaPagina), QImage::Format_RGB32);
    // An inch is 0.0254 m. With this resolution and an image as large as the page, one report unit
    // is one pixel, so the areas below can be given in report units.
    const int pontosPorMetro = qRound(UnidadesPorPolegada / 0.0254);
    imagem.setDotsPerMeterX(pontosPorMetro);
    imagem.setDotsPerMeterY(pontosPorMetro);
    // A new `QImage` has undefined contents, and the colour search takes pure white as background.
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    desenhaPagina(pintor, paginas[0]);
    pintor.end();
    // Gathers the colours other than white in an area. `bottom()` and `right()` of a `QRect` are
    // its last row and column inside, hence the `<=`.
    auto cores = [&](QRect area) {
        QSet<QRgb> c;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (imagem.pixel(x, y) != qRgb(255, 255, 255))
                    c.insert(imagem.pixel(x, y));
        return c;
    };
    const int m = int(Margem);
    // Both areas are 34 high and stop short of the line at 36, so its black cannot be taken for
    // the left text's colour.
    const QSet<QRgb> esquerda = cores({m, m, 150, 34}), direita = cores({m + 200, m, 150, 34});
    // Text is tested for containing its colour, not for having it alone, because smoothed letter
    // edges can add other shades.
    EXPECT_TRUE(esquerda.contains(qRgb(255, 0, 0)));
    EXPECT_FALSE(esquerda.contains(qRgb(0, 0, 0)));
    EXPECT_TRUE(direita.contains(qRgb(0, 0, 0)));
    EXPECT_FALSE(direita.contains(qRgb(255, 0, 0)));
    // Rows 35 to 37 take in the line at 36, and columns 10 to 309 stay within its length of 400.
    // Here black has to be the only colour.
    EXPECT_EQ(cores({m + 10, m + 35, 300, 3}), QSet<QRgb>{qRgb(0, 0, 0)});

    QTemporaryDir dir;
    ASSERT_TRUE(gravaPdf(dir.filePath("paisagem.pdf"), paginas, "p", true));
    // `/MediaBox` gives the PDF page's size as its last two numbers, width and then height. A
    // landscape page has to be wider than it is high.
    const QRegularExpressionMatch caixa = QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])")
                                              .match(QString::fromLatin1(teste::MotorTeste::le(dir.filePath("paisagem.pdf"))));
    ASSERT_TRUE(caixa.hasMatch());
    EXPECT_GT(caixa.captured(1).toDouble(), caixa.captured(2).toDouble());
}

} // namespace
