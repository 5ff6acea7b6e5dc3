#include "orders/dialogos_item_pedido.h"
#include "orders/saldo_devedor_cliente.h"
#include "orders/pedido_fixture.h"
#include "receivables/tabelas_receber.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"
#include <QTableWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QDialog>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

Moeda mp(double v) { return Moeda::deDouble(v); }

// 172's size price: a percentage of the item's price, to cents; 100 is the
// price itself, a size that is no number gives none.
TEST(DialogosItemPedido, PrecoPorTamanho)
{
    const struct {
        double preco;
        const char* tamanho;
        std::optional<double> esperado;
    } casos[] = {{12.50, "80", 10.00}, {12.50, "115", 14.38}, {12.5555, "100", 12.5555}, {12.50, " 90 ", 11.25},
                 {12.50, "XG", std::nullopt}, {12.50, "", std::nullopt}};
    for (const auto& c : casos) {
        const auto p = PrecoPorTamanho(mp(c.preco), QString::fromLatin1(c.tamanho));
        ASSERT_EQ(p.has_value(), c.esperado.has_value()) << c.tamanho;
        if (p)
            EXPECT_EQ(*p, mp(*c.esperado)) << c.tamanho;
    }
}

// The grid of an item of 10: 4 + 6 make two rows numbered on with one
// price, the empty size makes none; 4 + 5 leave 1,00 and no row; 172 prices
// each size by the client's price or by the size's list.
TEST(DialogosItemPedido, GradeDoItem)
{
    const std::vector<TamanhoGrade> fecha = {{"36", mp(4), mp(9)}, {"37", mp(0), mp(9)}, {"38", mp(6), mp(11)}};
    const auto linhas = [](const std::variant<std::vector<LinhaGradePedido>, QString>& r) {
        QStringList t;
        if (const auto* v = std::get_if<std::vector<LinhaGradePedido>>(&r))
            for (const LinhaGradePedido& l : *v)
                t << QStringLiteral("%1 %2 #%3 %4").arg(l.tamanho).arg(l.quantidade.paraDouble()).arg(l.numItem).arg(
                    l.preco.paraDouble());
        else
            t << std::get<QString>(r);
        return t;
    };
    EXPECT_EQ(linhas(DivideGradePedido(fecha, mp(10), 3, mp(12.5), false, false)),
              (QStringList{"36 4 #3 12.5", "38 6 #4 12.5"}));
    EXPECT_EQ(linhas(DivideGradePedido({{"36", mp(4), {}}, {"38", mp(5), {}}}, mp(10), 3, mp(12.5), false, false)),
              QStringList{" Grade nao fecha:         1,00"});
    EXPECT_EQ(linhas(DivideGradePedido({{"36", mp(1500), {}}}, mp(0), 3, mp(1), false, false)),
              QStringList{" Grade nao fecha:    -1.500,00"});
    const std::vector<TamanhoGrade> tamanhos172 = {{"80", mp(4), mp(9)}, {"115", mp(6), mp(11)}};
    EXPECT_EQ(linhas(DivideGradePedido(tamanhos172, mp(10), 1, mp(12.5), true, false)),
              (QStringList{"80 4 #1 10", "115 6 #2 14.38"}));
    EXPECT_EQ(linhas(DivideGradePedido(tamanhos172, mp(10), 1, mp(12.5), false, true)),
              (QStringList{"80 4 #1 9", "115 6 #2 11"}));
}

// The cubic metres' description with Brazilian separators, the quantity,
// and the refusal of a zero dimension.
TEST(DialogosItemPedido, MetragemCubica)
{
    const struct {
        Metragem m;
        const char* descricao;
    } casos[] = {
        {{0.05, 0.20, 3, "TABUA", "PINUS"}, "0,050x0,200x3,00 PINUS"},
        {{0.05, 0.20, 1, "TABUA", "PINUS"}, "0,050x0,200 PINUS"},
        {{1, 1, 1, "TABUA", "PINUS"}, "TABUA"},
        {{0, 1250.5, 0, "TABUA", "PINUS"}, "1.250,500 PINUS"},
        {{0.05, 0.20, 3, "TABUA", "PINUS", true}, "TABUA 0,050x0,200x3,00 PINUS"},
        {{0.05, 0.20, 3, "PINUS", "PINUS", true}, "0,050x0,200x3,00 PINUS"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MontaDescricaoMetragem(c.m), QString::fromUtf8(c.descricao));
    EXPECT_EQ(std::get<Moeda>(QuantidadeMetragem({0.05, 0.20, 3}, mp(2))), mp(0.06));
    EXPECT_EQ(std::get<QString>(QuantidadeMetragem({0.05, 0, 3}, mp(2))), "Valores devem ser diferentes de zero");
}

// The special discount both ways, the password above 15 %, the price's
// expense and ICMS difference, and a product without list 2, which cannot
// give a discount from a price: refused, nothing changed.
TEST(DialogosItemPedido, DescontoEspecial)
{
    const struct {
        double lista2, desconto, preco;
        double descontoFinal, precoFinal;
        bool recusa;
    } casos[] = {
        {20, 0, 17, 15, 17, false},
        {20, 10, 0, 10, 18, false},
        {20, 0, 0, 0, 20, false},
        {30, 0, 25.4967, 15.01, 25.4967, false},
        {0, 0, 5, 0, 5, true},
        {0, 10, 0, 10, 0, false},
    };
    for (const auto& c : casos) {
        DescontoEspecial d{mp(c.lista2), mp(c.desconto), mp(c.preco), mp(1)};
        EXPECT_EQ(CalculaDescontoPreco(d).has_value(), c.recusa) << c.lista2 << ' ' << c.preco;
        EXPECT_EQ(d.desconto, mp(c.descontoFinal)) << c.lista2 << ' ' << c.preco;
        EXPECT_EQ(d.preco, mp(c.precoFinal)) << c.lista2 << ' ' << c.preco;
    }
    EXPECT_FALSE(DescontoEspecialPedeSenha(mp(15)));
    EXPECT_TRUE(DescontoEspecialPedeSenha(mp(15.01)));
    EXPECT_EQ(PrecoDescontoEspecial(mp(100), mp(10), mp(5)), mp(104.5));
    EXPECT_EQ(PrecoDescontoEspecial(mp(17), mp(0), mp(0)), mp(17));
}

TEST(DialogosItemPedido, PrevisaoSimples)
{
    EXPECT_TRUE(PrevisaoFecha({mp(3), mp(2)}, mp(5)));
    EXPECT_FALSE(PrevisaoFecha({mp(3), mp(1)}, mp(5)));
    EXPECT_TRUE(PrevisaoFecha({}, mp(0)));
}

// The days late (due yesterday and open 1, paid three days late 3, paid
// early negative), kept for a settled receivable without settlements and
// for one whose lock the user gave up; the pending expenses and their sum.
class SaldoDevedorTeste : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        registraTabelasReceber();
        registraTabelasMovPed();
    }
    void duplicata(const char* numero, QDate vencimento, double saldo, double dias)
    {
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 7}, {"DUPLICATA", numero},
                                {"DATA_ENT", QDate(2026, 2, 1)}, {"DATA_EMI", QDate(2026, 2, 1)}, {"DATA_VEN", vencimento},
                                {"VALOR", 100.0}, {"Saldo", saldo}, {"Dias", dias}});
    }
    void baixa(const char* numero, QDate pagamento, int historico = 1, double valor = 100)
    {
        static int seq = 0;
        gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 7}, {"DUPLICATA", numero},
                                {"DATA_ENT", QDate(2026, 2, 1)}, {"DATA_PAG", pagamento}, {"VALOR", valor},
                                {"Cod_Histo", historico}, {"Num_Seq", ++seq}});
    }
    double dias(const char* numero)
    {
        return banco().escalar(QStringLiteral("SELECT Dias FROM Duplicat WHERE DUPLICATA = ?"), {QString::fromLatin1(numero)})
            .toDouble();
    }
};

TEST_P(SaldoDevedorTeste, DiasDeAtrasoEDespesas)
{
    const QDate hoje(2026, 12, 19);
    duplicata("ONTEM", hoje.addDays(-1), 10, 0);
    duplicata("TARDE", QDate(2026, 11, 10), 0, 0);
    baixa("TARDE", QDate(2026, 11, 12));
    baixa("TARDE", QDate(2026, 11, 13), 2, 4.5);
    duplicata("CEDO", QDate(2026, 11, 10), 0, 0);
    baixa("CEDO", QDate(2026, 11, 8));
    duplicata("SEMBAIXA", QDate(2026, 11, 10), 0, 7);
    duplicata("PRESA", QDate(2026, 12, 9), 50, 2);
    gravaLinha("Histcc", {{"Cod_Histo", 1}, {"DESC_HISTO", "PAGAMENTO"}, {"DEVE_HISTO", "1"}});
    gravaLinha("Histcc", {{"Cod_Histo", 2}, {"DESC_HISTO", "TARIFA"}, {"DEVE_HISTO", "4"}});

    SaldoDevedorCliente s;
    {
        teste::OutraEstacao outra({"trava-duplicata", "EMPRESA", "PRESA"});
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Existe outro usuário alterando este registro")), Botao::Cancelar);
        s = AtualizaSaldoDevedorCliente(banco(), 1, QStringLiteral("0"), 7, hoje);
        outra.libera();
    }
    EXPECT_EQ(dias("ONTEM"), 1);
    EXPECT_EQ(dias("TARDE"), 3);
    EXPECT_EQ(dias("CEDO"), -2);
    EXPECT_EQ(dias("SEMBAIXA"), 7);
    EXPECT_EQ(dias("PRESA"), 2);
    EXPECT_EQ(s.recusadas, 1);
    ASSERT_EQ(s.duplicatas.size(), 5u);
    EXPECT_EQ(s.duplicatas[1].duplicata.trimmed(), "ONTEM"); // key order
    EXPECT_EQ(s.duplicatas[1].dias, 1);
    ASSERT_EQ(s.despesas.size(), 1u);
    EXPECT_EQ(s.despesas[0].historico, "TARIFA");
    EXPECT_EQ(s.totalDespesas, 4.5);

    // Free again, the held one is brought up to date.
    AtualizaSaldoDevedorCliente(banco(), 1, QStringLiteral("0"), 7, hoje);
    EXPECT_EQ(dias("PRESA"), 10);
}

// Another station holds an open receivable and settles it before letting
// it go: the days written (and shown) are those of the settlement, read
// once the lock is held, not today's from the read before it.
TEST_P(SaldoDevedorTeste, DiasLidosDepoisDaTrava)
{
    const QDate hoje(2026, 12, 19);
    duplicata("PRESA", QDate(2026, 12, 9), 50, 2);
    Table editor(QStringLiteral("Duplicat"));
    editor.Open();
    ASSERT_TRUE(editor.FindKey({1, "0", 7, "PRESA", QDate(2026, 2, 1)}));
    editor.Edit();
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QStringLiteral("Existe outro usuário alterando este registro")), Botao::Ok, [&] {
        banco().executa(QStringLiteral("UPDATE Duplicat SET Saldo = 0 WHERE DUPLICATA = 'PRESA'"));
        baixa("PRESA", QDate(2026, 12, 14));
        editor.Cancel();
    });
    const SaldoDevedorCliente s = AtualizaSaldoDevedorCliente(banco(), 1, QStringLiteral("0"), 7, hoje);
    EXPECT_EQ(dias("PRESA"), 5);
    EXPECT_EQ(s.recusadas, 0);
    ASSERT_EQ(s.duplicatas.size(), 1u);
    EXPECT_EQ(s.duplicatas[0].dias, 5);
    EXPECT_EQ(s.duplicatas[0].saldo, 0);
}

KRAV_NOS_DOIS_MOTORES(SaldoDevedorTeste);

// The window: the client, the receivables and the expenses with their
// amounts and days right-aligned, the expenses' total; the keyboard starts
// on the receivables and "Fechar" closes it.
TEST(SaldoDevedorJanela, MostraDuplicatasEDespesas)
{
    SaldoDevedorCliente s;
    s.duplicatas.push_back({QStringLiteral("A-1  "), QDate(2026, 2, 1), QDate(2026, 2, 1), QDate(2026, 3, 3), 1234.5, 100, 12});
    s.despesas.push_back({QStringLiteral("A-1"), QDate(2026, 3, 10), 4.5, QStringLiteral("TARIFA")});
    s.totalDespesas = 4.5;
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoConsSaldoDevCliente"), [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Consulta Saldo Devedor do Cliente"));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("lbCliente"))->text(), QStringLiteral("7 - CLIENTE 7"));
        auto* dup = d.findChild<QTableWidget*>(QStringLiteral("gdDuplicatas"));
        EXPECT_EQ(d.focusWidget(), dup);
        QStringList linha;
        for (int k = 0; k < dup->columnCount(); ++k)
            linha << dup->item(0, k)->text();
        EXPECT_EQ(linha, (QStringList{"A-1", "01/02/2026", "03/03/2026", "1.234,50", "100,00", "12"}));
        const auto direita = [](QTableWidget* t, int k) {
            return (t->item(0, k)->textAlignment() & Qt::AlignHorizontal_Mask) == Qt::AlignRight;
        };
        EXPECT_FALSE(direita(dup, 0));
        for (int k : {3, 4, 5})
            EXPECT_TRUE(direita(dup, k)) << k;
        auto* desp = d.findChild<QTableWidget*>(QStringLiteral("gdDespesas"));
        EXPECT_EQ(desp->item(0, 3)->text(), QStringLiteral("TARIFA"));
        EXPECT_TRUE(direita(desp, 2));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edTotal"))->text(), QStringLiteral("4,50"));
        auto* fechar = d.findChild<QPushButton*>(QStringLiteral("btOK"));
        EXPECT_EQ(fechar->text(), QStringLiteral("&Fechar"));
        fechar->click();
        return d.result();
    });
    MostraSaldoDevedorCliente(nullptr, s, QStringLiteral("7 - CLIENTE 7"));
    EXPECT_EQ(r.pendentes(), 0);
}

} // namespace
