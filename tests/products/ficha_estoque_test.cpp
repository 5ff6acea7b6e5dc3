/*
 * Checks the stock card of one product in one month: opening balance, a line per movement with its
 * running balance, closing balance, and the prices and open orders beside them. Cases write
 * balance rows and documents through the stock fixture, build the card with monta and compare its
 * formatted text, so decimals and separators are part of what is tested. The last case drives the
 * screen that pages through the same lines. Being TEST_P cases, they run only once the suite is
 * instantiated at the end.
 */
#include "products/ficha_estoque.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "data/sessao.h"
#include "estoque_fixture.h"
#include "products/TFoFichadeEstoque.h"

#include <QPushButton>
#include <QTableWidget>

using namespace krav;
using krav::teste::Mov;

namespace {

// Movements made by m fall in March 2024, the month monta asks for, so the opening balance has to
// be written as the row of "202402".
class FichaEstoqueTeste : public krav::teste::TesteEstoque {
protected:
    FichaEstoque monta(VarianteFicha v, FiltroFicha f)
    {
        f.mes = QDate(2024, 3, 1);
        // Zero means the case did not choose a product; 100 is the one the movements use.
        if (f.produto == 0)
            f.produto = 100;
        return MontaFichaEstoque(banco(), contexto(), v, f);
    }
    static Mov m(double qtd, int hist, int dia, int dep = 1, double qtd2 = 0)
    {
        Mov r;
        r.qtd = qtd;
        r.hist = hist;
        r.dia = QDate(2024, 3, dia);
        r.dep = dep;
        r.qtd2 = qtd2;
        return r;
    }
    /// Quantity and running balance of each line, trimmed.
    static QStringList saldos(const std::vector<LinhaFicha>& pagina)
    {
        // Joins quantity and balance as "4,0000 14,0000", so one comparison covers values, order
        // and number of lines.
        QStringList r;
        for (const LinhaFicha& l : pagina)
            r << l.quantidade.trimmed() + " " + l.saldo.trimmed();
        return r;
    }
};

TEST_P(FichaEstoqueTeste, AberturaSaldoCorrenteEFechamento)
{
    // Physical 10, second unit 20, average 50. The opening value is expected as 50, which is the
    // stored average itself and not 10 times 50.
    saldo("202402", 100, 10, 20, 50);
    mov(100, m(4, 1, 3, 1, 8));
    mov(100, m(3, 51, 5, 1, 6));
    mov(100, m(9, 50, 7, 1, 1)); // parameter 50 leaves the balance alone
    FichaEstoque f = monta(VarianteFicha::Completa, {});
    EXPECT_EQ(f.anteriorQuantidade.trimmed(), "10,0000");
    EXPECT_EQ(f.anteriorValor.trimmed(), "50,0000");
    // From 10: entry of 4 gives 14, history 51 takes 3 and leaves 11, and history 50 lists its 9
    // without changing the 11.
    EXPECT_EQ(saldos(f.paginas[0]), QStringList({"4,0000 14,0000", "3,0000 11,0000", "9,0000 11,0000"}));
    EXPECT_EQ(f.finalQuantidade.trimmed(), "11,0000");
    EXPECT_EQ(f.paginas[0][0].dia, "03");

    // The second unit throughout.
    FiltroFicha dois;
    dois.quant2 = true;
    f = monta(VarianteFicha::Completa, dois);
    EXPECT_EQ(f.anteriorQuantidade.trimmed(), "20,0000");
    // The same documents in the second unit: 20 + 8 = 28, 28 - 6 = 22, and the last line again
    // leaves 22.
    EXPECT_EQ(saldos(f.paginas[0]), QStringList({"8,0000 28,0000", "6,0000 22,0000", "1,0000 22,0000"}));
}

TEST_P(FichaEstoqueTeste, MesSemItensEPaginasDeOnze)
{
    saldo("202402", 100, 4, 0, 10);
    FichaEstoque f = monta(VarianteFicha::Completa, {});
    // A month without items still has a first page, empty, and closes with the opening figures.
    EXPECT_TRUE(f.paginas[0].empty());
    EXPECT_EQ(f.finalQuantidade.trimmed(), "4,0000");
    EXPECT_EQ(f.finalValor.trimmed(), "10,0000");

    // Twelve entries on days 1 to 12 are one more than a page holds, so day 12 falls alone on page
    // two.
    for (int n = 1; n <= 12; ++n)
        mov(100, m(1, 1, n));
    f = monta(VarianteFicha::Cores, {});
    ASSERT_EQ(f.paginas.size(), 2u);
    EXPECT_EQ(f.paginas[0].size(), 11u);
    EXPECT_EQ(f.paginas[0][9].saldo.trimmed(), "14,0000");
    // The opening 4 plus eleven entries gives 15. This line is expected with three decimals,
    // unlike its neighbours, and the balance carries over to 16 on the next page.
    EXPECT_EQ(f.paginas[0][10].saldo.trimmed(), "15,000"); // the last line of a page
    ASSERT_EQ(f.paginas[1].size(), 1u);
    EXPECT_EQ(f.paginas[1][0].saldo.trimmed(), "16,0000");
    EXPECT_EQ(f.paginas[1][0].dia, "12");
}

TEST_P(FichaEstoqueTeste, FaixaDeDepositosEItemSemCabecalho)
{
    struct Caso {
        const char* de;
        const char* ate;
        int esperadoDe, esperadoAte;
        bool ativa;
    };
    // An empty or zero start turns the filter off even with an end given. With a start, an end
    // below it is raised to it, so "2" to "1" means deposit 2 alone.
    for (const Caso& c : {Caso{"", "5", 0, 5, false}, Caso{"0", "5", 0, 5, false}, Caso{"2", "0", 2, 2, true},
                          Caso{"2", "1", 2, 2, true}, Caso{"1", "3", 1, 3, true}}) {
        const FaixaDeposito fx = faixaDeposito(c.de, c.ate);
        EXPECT_EQ(fx.de, c.esperadoDe) << c.de << "-" << c.ate;
        EXPECT_EQ(fx.ate, c.esperadoAte) << c.de << "-" << c.ate;
        EXPECT_EQ(fx.ativa(), c.ativa) << c.de << "-" << c.ate;
    }
    mov(100, m(5, 1, 2, 1));
    mov(100, m(7, 1, 3, 2));
    Mov orfa = m(2, 1, 4, 2);
    orfa.semCabecalho = true;
    // Without a header there is no history to consult, so the item's own parameter decides. Here
    // 51 makes it an exit, although the history passed to m was an entry.
    orfa.parametroItem = 51;
    mov(100, orfa);
    FiltroFicha f;
    f.depositoDe = "2";
    f.depositoAte = "1";
    const FichaEstoque ficha = monta(VarianteFicha::Completa, f);
    // Deposit 2 only; the orphan leaves stock by its own parameter.
    EXPECT_EQ(saldos(ficha.paginas[0]), QStringList({"7,0000 7,0000", "2,0000 5,0000"}));
    ASSERT_EQ(ficha.avisos.size(), 2);
    // The text carries the number, type, partner code and date of the document. Number 3 holds
    // because this is the third movement written in the case.
    EXPECT_EQ(ficha.avisos[0], "Nota nao cadastrada: 3-1 7 04/03/2024");
    EXPECT_EQ(ficha.avisos[1], "Saldo incorreto");
}

TEST_P(FichaEstoqueTeste, PeriodoPrecosEPedidos)
{
    struct Caso {
        VarianteFicha v;
        int fat;
        QDate mes;
        bool recusado;
    };
    // The limit depends on the variant together with the code: December 2003 is refused for 112 in
    // Completa but accepted in Cores, and the reverse holds for 51.
    for (const Caso& c : {Caso{VarianteFicha::Completa, 112, QDate(2003, 12, 1), true},
                          Caso{VarianteFicha::Completa, 112, QDate(2004, 1, 1), false},
                          Caso{VarianteFicha::Completa, 160, QDate(2007, 12, 1), true},
                          Caso{VarianteFicha::Completa, 51, QDate(2003, 12, 1), false},
                          Caso{VarianteFicha::Cores, 51, QDate(2003, 12, 1), true},
                          Caso{VarianteFicha::Cores, 112, QDate(2003, 12, 1), false}})
        EXPECT_EQ(fichaPeriodoRecusado(c.v, c.fat, c.mes), c.recusado) << c.fat;

    contexto().FatModNf = 10;
    grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 100}, {"LISTA2", 1.5}, {"LISTA6", 2.25}});
    // Writes an order header and its single item under the same key; what remains open is the
    // quantity less what was delivered.
    const auto pedido = [](const char* sistema, int num, const char* tipo, double qtd, double entregue) {
        grava("Pdcps", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_PdCp", num}, {"Cod_Clifor", 7}, {"Tipo", tipo}});
        grava("Pdcpi", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_Pdcp", num}, {"Cod_Clifor", 7}, {"Num_Item", 1},
                        {"Cod_Reduz", 100}, {"QUANTIDADE", qtd}, {"QT_ENTREGE", entregue}});
    };
    pedido("0", 1, "VAL", 5, 1);
    pedido("0", 2, "RES", 3, 0);
    pedido("0", 3, "PED", 10, 12); // more delivered than ordered: counts 0
    pedido("1", 4, "", 6, 2);
    const FichaEstoque f = monta(VarianteFicha::Completa, {});
    // System "0" splits by type: the voucher leaves 5 - 1 = 4, and the reservation's 3 goes to
    // orders. The over-delivered order must not pull that down to 1. System "1" feeds purchases
    // with 6 - 2 = 4.
    EXPECT_EQ(f.vales.trimmed(), "4,0000");
    EXPECT_EQ(f.pedidos.trimmed(), "3,0000");
    EXPECT_EQ(f.compras.trimmed(), "4,0000");
    EXPECT_EQ(f.precos[0], "C" + Format("%10.4f", {1.5}));
    EXPECT_EQ(f.precos[4], "Q" + Format("%10.4f", {2.25}));
}

TEST_P(FichaEstoqueTeste, TelaPaginaComProximo)
{
    grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 100}, {"NOME1", "CAMISA"}});
    for (int n = 1; n <= 12; ++n)
        mov(100, m(1, 1, n));
    TFoFichadeEstoque tela;
    tela.posiciona(100, "03/2024");
    tela.BotaoIniciarClick();
    // Row 10 is the eleventh and last line of the first page, and column 0 shows the day.
    EXPECT_EQ(tela.GradeLinhas->item(10, 0)->text(), "11");
    EXPECT_TRUE(tela.BotaoProximo->isEnabled());
    // Starting again and closing stay blocked until the last page has been reached.
    EXPECT_FALSE(tela.BotaoIniciar->isEnabled());
    EXPECT_FALSE(tela.BotaoFechar->isEnabled());
    tela.BotaoProximoClick();
    // Pages count from 0, so this is the second one.
    EXPECT_EQ(tela.paginaAtual(), 1);
    EXPECT_EQ(tela.GradeLinhas->item(0, 0)->text(), "12");
    // No cell may remain from the first page below the single line of the second.
    EXPECT_EQ(tela.GradeLinhas->item(1, 0), nullptr);
    EXPECT_FALSE(tela.BotaoProximo->isEnabled());
    EXPECT_TRUE(tela.BotaoIniciar->isEnabled());
    EXPECT_TRUE(tela.BotaoFechar->isEnabled());
}

KRAV_NOS_DOIS_MOTORES(FichaEstoqueTeste);

} // namespace
