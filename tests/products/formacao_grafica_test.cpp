// The graphic price-formation reports of the client price screen: the
// detailed lines read by one query with their colours, the totals report
// saving each row before it reads it, and the confirmation.
#include "products/formacao_grafica.h"

#include "core/contexto.h"
#include "data/consulta_linhas.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/dialogos_roteiro.h"

#include <QDialog>

using namespace krav;
using teste::Casa;

namespace {

/// The texts of a detail line, left to right, with the colour of each.
std::vector<std::pair<QString, QColor>> linhaDe(const PaginaPosta& p, double topo)
{
    // The pointers refer into the page, so the page must outlive this list; the texts and colours
    // are copied out before returning. Items count as one line when their tops differ by less than
    // 0.5, which absorbs rounding in the layout.
    std::vector<const ItemPosto*> itens;
    for (const ItemPosto& i : p)
        if (i.tipo == ItemRelatorio::Tipo::Rotulo && qAbs(i.area.top() - topo) < 0.5)
            itens.push_back(&i);
    // Page items need not be stored in reading order, so the left edge decides the column order
    // the tests compare.
    std::sort(itens.begin(), itens.end(), [](auto* a, auto* b) { return a->area.left() < b->area.left(); });
    std::vector<std::pair<QString, QColor>> r;
    for (const ItemPosto* i : itens)
        r.emplace_back(i->texto, i->cor);
    return r;
}

// Gives the top of the first item with exactly this text, or -1 when the page has none. That is
// why the tests check presence with a top of at least 0.
double topoDe(const PaginaPosta& p, const QString& texto)
{
    for (const ItemPosto& i : p)
        if (i.texto == texto)
            return i.area.top();
    return -1;
}

class FormacaoGrafica : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasPrecos();
        contexto().NomeFilialAtual = QStringLiteral("MATRIZ");
    }
    teste::DialogosRoteiro roteiro;
};

TEST_P(FormacaoGrafica, DetalhadoComBaseDaRegiaoUmELucroEmAzulOuVermelho)
{
    contexto().FatModNf = 8;
    for (const auto& [codigo, nome] : {std::pair{10, "Tinta"}, {11, "Verniz"}, {12, "Primer"}})
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", nome}, {"ULTIMOCUST", 4.0}});
    // Only region 1 gives the base; product 11 has a base of 50 there.
    teste::gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 11}, {"REGIAOFISC", "1"}, {"BASEICMS", 50.0}});
    // Product 12 has a base of 10 in region 2 alone, which must be ignored. Its ICMS stays 17% of
    // 10.00 = 1.70; with that base it would be 0.17.
    teste::gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 12}, {"REGIAOFISC", "2"}, {"BASEICMS", 10.0}});
    // The margins are chosen around the 25% column: 30 leaves +5% and 20 leaves -5%, which gives
    // one case for each colour of the last column.
    for (const auto& [codigo, margem] : {std::pair{10, 30.0}, {11, 30.0}, {12, 20.0}})
        teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 7}, {"Cod_Reduz", codigo}, {"Formula", ""}, {"PRECO", 10.0},
                                       {"UnidPreco", "PC"}, {"Icms", 17.0}, {"MP135", 6.5}, {"Per_Comis1", 5.0}, {"MargemContr", margem}});
    // Another client's price for product 10. A query that matched by product without the client
    // could bring 99.00 into the report.
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 8}, {"Cod_Reduz", 10}, {"Formula", ""}, {"PRECO", 99.0}});

    // The keys are out of code order on purpose: 12, 10, 11 must come out in this order, so
    // sorting by product in the query would fail the test.
    const std::vector<ChavePreco> grade = {{1, 7, 12, ""}, {1, 7, 10, ""}, {1, 7, 11, ""}};
    const auto linhas = ColetaDetalhadaFormacao(banco(), 8, grade);
    ASSERT_EQ(linhas.size(), 3u);
    const RelatorioGrafico r = RelatorioDetalhadoFormacao("MATRIZ", "CLIENTE SETE", linhas);
    EXPECT_TRUE(r.emPaisagem());
    const auto paginas = compoeRelatorio(r);
    ASSERT_EQ(paginas.size(), 1u);
    const PaginaPosta& p = paginas[0];
    EXPECT_GE(topoDe(p, "CLIENTE / FORNECEDOR : CLIENTE SETE"), 0);
    EXPECT_GE(topoDe(p, "MATRIZ"), 0);

    // The last column is the margin less the column before it: 3.00 - 2.50 = 0.50 in blue, 2.00 -
    // 2.50 = -0.50 in red. For product 11 the halved base changes the ICMS amount to 0.85, but the
    // printed rate stays 17% and the last column stays 0.50.
    const QColor preto(Qt::black), azul(Qt::blue), vermelho(Qt::red);
    using L = std::vector<std::pair<QString, QColor>>;
    // Grid order; net cost 4 x 0.9075; ICMS on the region-1 base (else 100).
    const std::vector<std::pair<QString, L>> esperado = {
        {"0000012", {{"0000012", preto}, {"Primer", preto}, {"PC", preto}, {"10,00 / 100,00 %", preto}, {"3,63 / 36,30 %", preto},
                     {"0,30 / 3,00 %", preto}, {"1,70 / 17,00 %", preto}, {"0,65 / 6,50 %", preto}, {"0,50 / 5,00 %", preto},
                     {"2,00 / 20,00 %", preto}, {"2,50 / 25,00 %", preto}, {"-0,50 / -5,00 %", vermelho}}},
        {"0000010", {{"0000010", preto}, {"Tinta", preto}, {"PC", preto}, {"10,00 / 100,00 %", preto}, {"3,63 / 36,30 %", preto},
                     {"0,30 / 3,00 %", preto}, {"1,70 / 17,00 %", preto}, {"0,65 / 6,50 %", preto}, {"0,50 / 5,00 %", preto},
                     {"3,00 / 30,00 %", preto}, {"2,50 / 25,00 %", preto}, {"0,50 / 5,00 %", azul}}},
        {"0000011", {{"0000011", preto}, {"Verniz", preto}, {"PC", preto}, {"10,00 / 100,00 %", preto}, {"3,63 / 36,30 %", preto},
                     {"0,30 / 3,00 %", preto}, {"0,85 / 17,00 %", preto}, {"0,65 / 6,50 %", preto}, {"0,50 / 5,00 %", preto},
                     {"3,00 / 30,00 %", preto}, {"2,50 / 25,00 %", preto}, {"0,50 / 5,00 %", azul}}},
    };
    double anterior = 0;
    for (const auto& [codigo, l] : esperado) {
        SCOPED_TRACE(codigo.toStdString());
        const double topo = topoDe(p, codigo);
        // Each line must sit lower than the one before, which proves the grid order on the page. A
        // missing code gives -1 and fails here too.
        EXPECT_GT(topo, anterior);
        anterior = topo;
        EXPECT_EQ(linhaDe(p, topo), l);
    }

    // A client without price rows: the header alone.
    EXPECT_TRUE(ColetaDetalhadaFormacao(banco(), 8, {}).empty());
    EXPECT_EQ(compoeRelatorio(RelatorioDetalhadoFormacao("MATRIZ", "X", {})).size(), 1u);
}

TEST_P(FormacaoGrafica, TotaisGravamCadaLinhaAntesDeLer)
{
    contexto().FatModNf = 162;
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "Tinta"}, {"LISTA9", 10.0}, {"LISTA10", 5.0}});
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 11}, {"NOME1", "Comp A"}, {"ULTIMOCUST", 2.0}});
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 12}, {"NOME1", "Comp B"}, {"ULTIMOCUST", 4.0}});
    // The component cost per unit is 5 / 10 x 2.00 + 2.5 / 10 x 4.00 = 2.00, while the formula's
    // own cost is 50 / 10 = 5.00. The suggestion of 5.75 agrees with the second figure plus 15%.
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F1"}, {"Cod_Reduz", 10}, {"UltimoCusto", 50.0}, {"QtdTotal", 10.0}});
    teste::gravaLinha("Formulai", {{"Filial", 1}, {"Formula", "F1"}, {"OrdComp", 1}, {"Componente", 11}, {"Quantidade", 5.0}});
    teste::gravaLinha("Formulai", {{"Filial", 1}, {"Formula", "F1"}, {"OrdComp", 2}, {"Componente", 12}, {"Quantidade", 2.5}});
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 7}, {"Cod_Reduz", 10}, {"Formula", "F1"}, {"PRECO", 10.0},
                                   {"Margem", 10.0}, {"Icms", 17.0}, {"MP135", 6.5}, {"Per_Comis1", 5.0}});
    const std::vector<ChavePreco> grade = {{1, 7, 10, "F1"}};

    // Declined: nothing saved, no preview.
    PrecoClienteLogica logica;
    roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Nao);
    EXPECT_FALSE(ImprimeTotaisFormacao(logica, grade));
    // The fixture leaves the suggestion unset, so NULL shows that the declined run did not save.
    // Reading it as a number would give 0 and hide the difference between unset and zero.
    EXPECT_TRUE(ConsultaValor(banco(), "SELECT PrecoSugerido FROM Formula WHERE Filial = 1 AND Formula = 'F1'", {}).isNull());

    std::vector<int> andamento;
    roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    // The preview is modal, so the title is checked from inside this callback, and returning
    // Rejected closes it. The result of the print call is still true, as closing the preview is
    // not a refusal.
    roteiro.dialogo("QPrintPreviewDialog", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "FORMACAO DE PRECO DE VENDA");
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(ImprimeTotaisFormacao(logica, grade, [&](int n) { andamento.push_back(n); }));
    // An empty queue proves that the preview did open. Without this check, the title test inside
    // the callback could be skipped unnoticed.
    EXPECT_EQ(roteiro.pendentes(), 0);
    // Progress is reported as a count that starts at 1: a grid of one row gives a single call with
    // 1.
    EXPECT_EQ(andamento, std::vector<int>{1});
    // The row was saved through the screen: the formula holds its suggestion.
    EXPECT_EQ(ConsultaValor(banco(), "SELECT PrecoSugerido FROM Formula WHERE Filial = 1 AND Formula = 'F1'", {}).toDouble(), 5.75);

    const auto linhas = ColetaTotaisFormacao(logica, grade);
    ASSERT_EQ(linhas.size(), 1u);
    const LinhaTotaisFormacao& t = linhas[0];
    // Units are ten-thousandths: 2000 is 0.20, or 10% of the subtotal 2.00, 1000 is 0.10, or 5% of
    // it, and 57500 is 5.75. Comparing the money type directly avoids the rounding of the printed
    // text.
    EXPECT_EQ(t.subTotal, Moeda::deInteiro(2));
    EXPECT_EQ(t.perdaTotal, Moeda::deUnidades(2000));
    EXPECT_EQ(t.indiceTotal, Moeda::deUnidades(1000));
    EXPECT_EQ(t.sugerido, Moeda::deUnidades(57500));
    const auto paginas = compoeRelatorio(RelatorioTotaisFormacao("MATRIZ", linhas));
    ASSERT_EQ(paginas.size(), 1u);
    const QColor preto(Qt::black);
    // The last figure is what remains of the price: 10.00 - 2.00 - 0.00 - 1.70 - 0.65 - 0.50 -
    // 1.00 = 4.15. It is black although positive, unlike the last column of the detailed report.
    EXPECT_EQ(linhaDe(paginas[0], topoDe(paginas[0], "0000010")),
              (std::vector<std::pair<QString, QColor>>{
                  {"0000010", preto}, {"Tinta", preto}, {"10,00 / 100,00 %", preto}, {"2,00 / 20,00 %", preto},
                  {"0,00 / 0,00 %", preto}, {"1,70 / 17,00 %", preto}, {"0,65 / 6,50 %", preto}, {"0,50 / 5,00 %", preto},
                  {"1,00 / 10,00 %", preto}, {"4,15 / 41,50 %", preto}}));
}

KRAV_NOS_DOIS_MOTORES(FormacaoGrafica);

} // namespace
