// The payment-term split on values: instalments, down payment, transfer,
// IPI and freight, numbers and the installation rules.
#include "core/contexto.h"
#include "support/moeda_teste.h"
#include "receivables/desdobramento_duplicatas.h"

#include <gtest/gtest.h>

using namespace krav;

namespace {

using krav::teste::m;

// Feeds calculaDesdobramento with values alone, without database or screen, and reads back the
// rows it plans. base() gives a plain invoice of one amount; a test then adds a term, taxes,
// freight or an installation number and compares the rows. The transfer or down payment row comes
// ahead of the instalments, which follow the positions of the term. The entry date is the last day
// of January on purpose: it puts the transfer on 28 February, 28 days later.
const QDate kEntrada(2026, 1, 31);

DadosDesdobramento base(double valor)
{
    DadosDesdobramento d;
    d.fatModNf = 1;
    d.valor = m(valor);
    d.vlrNota = m(valor);
    d.documento = {1, QStringLiteral("0"), 5, 4711, kEntrada};
    d.tipoDupl = QStringLiteral("ABCDEFGHIJKL");
    return d;
}

/// "number value kind days freight" per row.
QStringList linhas(const ResultadoDesdobramento& r)
{
    QStringList s;
    // An empty TIPO_VCTO leaves two spaces in a row, which is why the expected texts have them
    // before the days.
    for (const QVariantMap& l : r.linhas)
        s << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(l.value("DUPLICATA").toString())
                 .arg(l.value("VALOR").toDouble(), 0, 'f', 2)
                 .arg(l.value("TIPO_VCTO").toString())
                 .arg(kEntrada.daysTo(l.value("DATA_VEN").toDate()))
                 .arg(l.value("Vlr_Frete").toDouble(), 0, 'f', 2);
    return s;
}

} // namespace

TEST(Desdobramento, ParcelasPorCasoEInstalacao)
{
    struct Caso {
        const char* nome;
        int fat;
        double valor;
        std::vector<std::pair<int, double>> termo;
        double ipi, frete, icms, transf, baseTransf, entrada;
        const char* letras;
        QStringList esperado;
        QString repetida = {};
        double pdesc = 0, pacres = 0;
    };
    // How the amounts arise: 1000 at 33,33% gives 333.30 twice, and the last row takes 1000 -
    // 666.60 = 333.40. IPI 50 and freight 20 leave the base first, (1070 - 70) / 2 = 500, and
    // return whole on the first row, 570. Installation 90 takes out the freight alone, (1070 - 20)
    // / 2 = 525, and the first row gets 545.
    const Caso casos[] = {
        {"30/60/90 a 33,33%: a ultima leva a sobra", 1, 1000, {{30, 33.33}, {60, 33.33}, {90, 33.33}}, 0, 0, 0, 0, 0, 0,
         "ABC", {"0004711-A 333.30  30 0.00", "0004711-B 333.30  60 0.00", "0004711-C 333.40  90 0.00"}},
        {"IPI e frete inteiros na primeira", 1, 1070, {{30, 50}, {60, 50}}, 50, 20, 0, 0, 0, 0, "AB",
         {"0004711-A 570.00  30 20.00", "0004711-B 500.00  60 0.00"}},
        {"a vista e na apresentacao vencem na entrada", 1, 100, {{0, 50}, {999, 50}}, 0, 0, 0, 0, 0, 0, "AB",
         {"0004711-A 50.00 A 0 0.00", "0004711-B 50.00 P 0 0.00"}},
        {"entrada sem posicoes: AV e uma a vista", 1, 100, {}, 0, 0, 0, 0, 0, 30, "A",
         {"0004711AV 30.00 A 0 0.00", "0004711-A 70.00 A 0 0.00"}},
        {"sem posicoes o IPI fica na parcela", 1, 110, {}, 10, 0, 0, 0, 0, 0, "A", {"0004711-A 110.00 A 0 0.00"}},
        {"transferencia de 0,95 nao gera linha", 1, 100, {{30, 100}}, 0, 0, 5, 0.95, 100, 0, "A",
         {"0004711-A 100.00  30 0.00"}},
        {"transferencia a 0,10 do ICMS fica no ICMS", 1, 1000, {{30, 100}}, 0, 0, 120.05, 12, 1000, 0, "A",
         {"0004711TI 120.05  28 0.00", "0004711-A 879.95  30 0.00"}},
        {"169: transferencia igual ao ICMS", 169, 1000, {{30, 100}}, 0, 0, 50, 12, 1000, 0, "A",
         {"0004711TI 50.00  28 0.00", "0004711-A 950.00  30 0.00"}},
        {"letras a menos repetem o numero", 1, 90, {{30, 33.33}, {60, 33.33}, {90, 33.34}}, 0, 0, 0, 0, 0, 0, "A",
         {"0004711-A 30.00  30 0.00", "0004711- 30.00  60 0.00", "0004711- 30.00  90 0.00"}, "0004711-"},
        {"25: barra antes da letra", 25, 10, {{30, 100}}, 0, 0, 0, 0, 0, 0, "A", {"0004711/A 10.00  30 0.00"}},
        {"115: parcela unica U", 115, 10, {{30, 100}}, 0, 0, 0, 0, 0, 0, "A", {"0004711-U 10.00  30 0.00"}},
        {"90: o IPI fica nas parcelas", 90, 1070, {{30, 50}, {60, 50}}, 50, 20, 0, 0, 0, 0, "AB",
         {"0004711-A 545.00  30 20.00", "0004711-B 525.00  60 0.00"}},
        {"73: cada parcela com sua parte do frete", 73, 1000, {{30, 50}, {60, 50}}, 0, 100, 0, 0, 0, 0, "AB",
         {"0004711-A 500.00  30 50.00", "0004711-B 500.00  60 50.00"}},
        {"desconto e acrescimo do vencimento", 1, 1000, {{30, 100}}, 0, 0, 0, 0, 0, 100, "A",
         {"0004711AV 100.00 A 0 0.00", "0004711-A 840.00  30 0.00"}, {}, 10, 5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosDesdobramento d = base(c.valor);
        d.fatModNf = c.fat;
        for (size_t n = 0; n < c.termo.size(); ++n) {
            d.vencimento.dias[n] = c.termo[n].first;
            d.vencimento.percentual[n] = m(c.termo[n].second);
        }
        // Discount and surcharge work on different bases: 1000 less 10% is 900, the down payment
        // of 100 leaves 800, and 5% on that gives 840. The rows then add up to 940, which is why
        // the sum below is compared with the result's valor and not with the amount put in.
        d.vencimento.desconto = m(c.pdesc);
        d.vencimento.acrescimo = m(c.pacres);
        d.vlrIpi = m(c.ipi);
        d.freteNo = m(c.frete);
        // The transfer is 12% of 1000 = 120.00; an ICMS of 120.05 is near enough for the row to
        // take the ICMS itself, leaving 879.95. Installation 169 takes the ICMS outright, 50 here.
        // A transfer of 0.95 makes no row and nothing is taken off.
        d.vlrIcms = m(c.icms);
        d.transfIcms = m(c.transf);
        d.baseTransferencia = m(c.baseTransf);
        d.vlrEntrada = m(c.entrada);
        d.dtEntrada = kEntrada;
        // Each instalment uses up one letter. Once they run out the number ends at the dash, so
        // the second and third rows collide and that number is reported in repetida.
        d.tipoDupl = QString::fromLatin1(c.letras);
        const ResultadoDesdobramento r = calculaDesdobramento(d);
        EXPECT_EQ(linhas(r), c.esperado);
        EXPECT_EQ(r.repetida, c.repetida);
        Moeda soma;
        for (const QVariantMap& l : r.linhas)
            soma += Moeda::deDouble(l.value("VALOR").toDouble());
        // Every split adds up to the amount, freight shares aside.
        EXPECT_EQ(soma, r.valor);
    }
}

TEST(Desdobramento, PrimeiraParcelaLevaOsValoresDaNotaEORestoDoInss)
{
    DadosDesdobramento d = base(1000);
    d.vlrNota = m(1070);
    d.vlrIcms = m(180);
    d.vlrIpi = m(50);
    d.freteNo = m(20);
    // Replaces the 1000 set by base(): 1070 is the goods plus IPI 50 and freight 20, and the first
    // row's VALOR_MERC gets back to 1000 by taking both off.
    d.valor = m(1070);
    d.retencaoInss = m(10);
    d.comissao1 = m(3);
    d.descVenc = m(2);
    d.diasDesc = 5;
    for (int n = 0; n < 3; ++n) {
        d.vencimento.dias[n] = 30 * (n + 1);
        d.vencimento.percentual[n] = m(33.33);
    }
    const ResultadoDesdobramento r = calculaDesdobramento(d);
    ASSERT_EQ(r.linhas.size(), 3u);
    const QVariantMap& p = r.linhas[0];
    EXPECT_DOUBLE_EQ(p.value("VALOR_ICMS").toDouble(), 180);
    EXPECT_DOUBLE_EQ(p.value("VALOR_IPI").toDouble(), 50);
    EXPECT_DOUBLE_EQ(p.value("VALOR_MERC").toDouble(), 1000);
    EXPECT_FALSE(r.linhas[1].contains("VALOR_ICMS"));
    QList<double> inss, nota;
    for (const QVariantMap& l : r.linhas) {
        inss << l.value("Vlr_Inss").toDouble();
        nota << l.value("VALOR_NOTA").toDouble();
        EXPECT_DOUBLE_EQ(l.value("PER_DESC").toDouble(), 2);
        EXPECT_EQ(l.value("DESCATEVCT").toInt(), 5);
        EXPECT_DOUBLE_EQ(l.value("Saldo").toDouble(), l.value("VALOR").toDouble());
    }
    // 10 x 33,33% gives 3.33 for two rows and the last takes the remaining 3.34, so the withheld
    // amount closes. The invoice value is not shared out but repeated whole on the three rows.
    EXPECT_EQ(inss, QList<double>({3.33, 3.33, 3.34}));
    EXPECT_EQ(nota, QList<double>({1070, 1070, 1070}));
}

TEST(Desdobramento, Instalacao7AjustaAComissaoPeloPrazoMedio)
{
    DadosDesdobramento d = base(100);
    d.fatModNf = 7;
    d.comissao1 = m(3);
    d.vlrEntrada = m(10);
    d.vencimento.dias = {30, 60};
    d.vencimento.percentual = {m(50), m(50)};
    struct Caso {
        std::vector<int> dias;
        double comissao;
    } casos[] = {
        // Average 45 days: 3 + (28 - 45) x 0.011.
        {{30, 60}, 2.813},
        // Average 125 / 3 days, never cut to four decimals (2.8497).
        {{30, 45, 50}, 3 + (28 - 125.0 / 3) * 0.011},
    };
    for (const Caso& c : casos) {
        d.vencimento.dias = {};
        d.vencimento.percentual = {};
        for (size_t i = 0; i < c.dias.size(); ++i) {
            d.vencimento.dias[i] = c.dias[i];
            // The positions before the last get 30% and the last one the rest, 70 or 40. With
            // 30/70 an average weighted by percentage would be 51 days; the expected 45 shows a
            // plain mean of the days. The down payment of 10 adds the extra row checked below.
            d.vencimento.percentual[i] = i + 1 < c.dias.size() ? m(30) : m(100 - 30.0 * (c.dias.size() - 1));
        }
        const ResultadoDesdobramento r = calculaDesdobramento(d);
        EXPECT_DOUBLE_EQ(r.comissao1, c.comissao) << c.dias.size();
        ASSERT_EQ(r.linhas.size(), c.dias.size() + 1);
        for (const QVariantMap& l : r.linhas)
            EXPECT_DOUBLE_EQ(l.value("COMISS1").toDouble(), c.comissao);
    }
}

TEST(Desdobramento, TotaisContabeisTiramAMaoDeObraDoAVistaPrimeiro)
{
    struct Caso {
        double entrada, maoDeObra, aVista, aPrazo;
    };
    // Labour comes out of the cash part until that is empty and then out of the term part: with 50
    // of labour, 30 use up the cash part and the other 20 bring 70 down to 50.
    const Caso casos[] = {{30, 10, 20, 70}, {30, 50, 0, 50}, {0, 20, 0, 80}};
    for (const Caso& c : casos) {
        DadosDesdobramento d = base(100);
        d.vlrEntrada = m(c.entrada);
        d.totalMaoDeObra = m(c.maoDeObra);
        d.vencimento.dias[0] = 30;
        d.vencimento.percentual[0] = m(100);
        const ResultadoDesdobramento r = calculaDesdobramento(d);
        EXPECT_EQ(r.aVista, m(c.aVista)) << c.maoDeObra;
        EXPECT_EQ(r.aPrazo, m(c.aPrazo)) << c.maoDeObra;
    }
}

TEST(Desdobramento, VencimentoDaTransferenciaEDescricaoDoPrazo)
{
    EXPECT_EQ(vencimentoTransferencia(QDate(2026, 1, 31)), QDate(2026, 2, 28));
    EXPECT_EQ(vencimentoTransferencia(QDate(2024, 1, 31)), QDate(2024, 2, 29));
    // The 15th goes to the end of its own month, while a date already at month end moves to the
    // end of the next one, leap years included.
    EXPECT_EQ(vencimentoTransferencia(QDate(2026, 1, 15)), QDate(2026, 1, 31));
    Vencimento v;
    v.dias = {30, 60, 90};
    // Unused positions at the tail are not printed, while a 0 ahead of a later day is, as two
    // digits: 00/30.
    EXPECT_EQ(descricaoVencimento(v), QStringLiteral("30/60/90"));
    v.dias = {0, 30};
    EXPECT_EQ(descricaoVencimento(v), QStringLiteral("00/30"));
}
