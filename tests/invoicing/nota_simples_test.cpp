// The simplified processing-service invoice: line numbering, line taxes and
// totals, receivables by payment days, and the due-date key copies.
#include "fatura_fixture.h"
#include "support/moeda_teste.h"
#include "invoicing/beneficiamento/companheira_nota_simples.h"
#include "invoicing/beneficiamento/dm_notas.h"
#include "invoicing/beneficiamento/duplicatas_nota_simples.h"
#include "invoicing/beneficiamento/entrada_nota_simples.h"
#include "invoicing/beneficiamento/escolha_beneficiamento.h"
#include "products/tabelas_estoque.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/beneficiamento/totais_nota_simples.h"
#include "services/duplica2.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

using krav::teste::m;

// ---- line numbers -----------------------------------------------------------

TEST(NumeroLinhaSimples, LimitesDeProdutoEMaoDeObra)
{
    // ultimo is the highest number already in use, 0 when the group has no line yet. Goods run
    // from 1 to 20 and labour from 1001 to 1020. After 19 comes 20, but after 20 the result is
    // empty rather than 21, so a full group never runs into other numbers.
    struct Caso {
        int ultimo;
        bool maoDeObra;
        std::optional<int> esperado;
    } casos[] = {
        {0, false, 1}, {5, false, 6}, {19, false, 20}, {20, false, std::nullopt},
        {0, true, 1001}, {1001, true, 1002}, {1019, true, 1020}, {1020, true, std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(proximoNumeroLinhaSimples(c.ultimo, c.maoDeObra), c.esperado) << c.ultimo << " " << c.maoDeObra;
}

// ---- line taxes -----------------------------------------------------------------

LinhaNotaSimples linha(double qtd, double preco)
{
    // The tax status "0" becomes the first digit of the code the pass writes to sitTribut, which
    // is why the expected codes below start with 0.
    LinhaNotaSimples l;
    l.quantidade = m(qtd);
    l.precoUnit = m(preco);
    l.sitTributProduto = QStringLiteral("0");
    return l;
}

// The defaults tax ICMS ("T") at 12 and send IPI to "others" ("O"). That is why most rows of the
// next table expect the full 30 in boIpi although they never mention IPI.
CabecalhoNotaSimples cabecalho(const char* icms = "T", const char* ipi = "O")
{
    CabecalhoNotaSimples c;
    c.natOper = 5902;
    c.icmsNatureza = QString::fromLatin1(icms);
    c.ipiNatureza = QString::fromLatin1(ipi);
    c.percIcms = m(12);
    c.entrada = QDate(2026, 1, 15);
    return c;
}

// Each row starts from the same line, 3 x 10 = 30, under the default header, lets prepara change
// one or the other, and compares the results of a single line calculation.
TEST(ItemProdutoSimples, BasesIcmsIpiEDigito)
{
    struct Caso {
        const char* nome;
        // Runs on a line and header built anew for the row, so no change leaks into the next case.
        std::function<void(LinhaNotaSimples&, CabecalhoNotaSimples&)> prepara;
        // Taxed, exempt and other bases, first for ICMS and then for IPI. Worked row "base 60
        // aliquota 17": 30 less 5 is 25, of which 60% = 15 is taxed and 10 is exempt, and 15 x 17%
        // = 2.55. IPI ignores the line discount and stays on 30. With a 10% bonus the bases drop
        // to 27 and ICMS to 3.24, yet the IPI value remains 3, taken from the full 30.
        double bt, bi, bo, icms, aliq, btIpi, biIpi, boIpi, ipi;
        // First digit from the product, second from the ICMS treatment: 0 taxed in full, 2 reduced
        // base, 1 and 7 the same two with substitution, 4 exempt or base zero, 5 others, 6 a base
        // above 100 with substitution. A nature with an unknown letter adds no second digit,
        // leaving "0".
        const char* codigo;
        // Defaults to false so that rows can leave it out. Suspension holds from 2002-10-01 on:
        // that day moves the 30 to the other base with no IPI, while the day before still charges
        // 3.
        bool suspenso = false;
    } casos[] = {
        {"sem base, desconto em valor", [](auto& l, auto&) { l.vlrDescit = m(5); },
         25, 0, 0, 3, 12, 0, 0, 30, 0, "00"},
        {"base 60 aliquota 17", [](auto& l, auto&) { l.vlrDescit = m(5); l.temBase = true; l.baseIcms = m(60); l.aliquotaBase = m(17); },
         15, 10, 0, 2.55, 17, 0, 0, 30, 0, "02"},
        {"base 60 com substituicao", [](auto& l, auto&) { l.temBase = true; l.baseIcms = m(60); l.aliquotaBase = m(17); l.substTrib = true; },
         18, 12, 0, 3.06, 17, 0, 0, 30, 0, "07"},
        {"base 100 com substituicao", [](auto& l, auto&) { l.substTrib = true; },
         30, 0, 0, 3.6, 12, 0, 0, 30, 0, "01"},
        {"base zero", [](auto& l, auto&) { l.temBase = true; l.baseIcms = m(0); },
         0, 0, 30, 0, 0, 0, 0, 30, 0, "04"},
        {"base acima de 100 com substituicao", [](auto& l, auto&) { l.temBase = true; l.baseIcms = m(120); l.substTrib = true; },
         0, 0, 30, 0, 0, 0, 0, 30, 0, "06"},
        {"natureza outras", [](auto&, auto& c) { c.icmsNatureza = "O"; }, 0, 0, 30, 0, 0, 0, 0, 30, 0, "05"},
        {"natureza isenta", [](auto&, auto& c) { c.icmsNatureza = "I"; c.ipiNatureza = "I"; }, 0, 30, 0, 0, 0, 0, 30, 0, 0, "04"},
        {"natureza sem letra", [](auto&, auto& c) { c.icmsNatureza = "X"; c.ipiNatureza = "X"; }, 0, 0, 0, 0, 0, 0, 0, 0, 0, "0"},
        {"desconto percentual", [](auto& l, auto&) { l.vlrDescit = m(10); l.descitPv = "P"; },
         27, 0, 0, 3.24, 12, 0, 0, 30, 0, "00"},
        {"ipi tributado sobre o valor cheio", [](auto& l, auto& c) { l.vlrDescit = m(5); l.perIpiS = m(10); c.ipiNatureza = "T"; },
         25, 0, 0, 3, 12, 30, 0, 0, 3, "00"},
        {"ipi suspenso a partir de 2002-10-01",
         [](auto& l, auto& c) { l.perIpiS = m(10); c.ipiNatureza = "T"; c.clienteIpiSuspenso = true; c.entrada = QDate(2002, 10, 1); },
         30, 0, 0, 3.6, 12, 0, 0, 30, 0, "00", true},
        {"ipi suspenso antes da data nao vale",
         [](auto& l, auto& c) { l.perIpiS = m(10); c.ipiNatureza = "T"; c.clienteIpiSuspenso = true; c.entrada = QDate(2002, 9, 30); },
         30, 0, 0, 3.6, 12, 30, 0, 0, 3, "00"},
        {"ipi tributado sem aliquota na instalacao 8", [](auto&, auto& c) { c.ipiNatureza = "T"; c.fatModNf = 8; },
         30, 0, 0, 3.6, 12, 0, 30, 0, 0, "00"},
        {"instalacao 21 soma o ipi a base",
         [](auto& l, auto& c) { l.perIpiS = m(10); c.ipiNatureza = "T"; c.fatModNf = 21; }, 33, 0, 0, 3.96, 12, 30, 0, 0, 3, "00"},
        {"bonificacao reduz as seis bases", [](auto& l, auto& c) { l.perIpiS = m(10); c.ipiNatureza = "T"; c.percBonif = m(10); },
         27, 0, 0, 3.24, 12, 27, 0, 0, 3, "00"},
    };
    for (const Caso& k : casos) {
        LinhaNotaSimples l = linha(3, 10);
        CabecalhoNotaSimples c = cabecalho();
        k.prepara(l, c);
        bool suspenso = false;
        // Both the line and the flag are outputs: bases, rates and code are written back into the
        // line passed in.
        CalculaItemProdutoSimples(l, c, suspenso);
        SCOPED_TRACE(k.nome);
        EXPECT_EQ(l.btIcms, m(k.bt));
        EXPECT_EQ(l.biIcms, m(k.bi));
        EXPECT_EQ(l.boIcms, m(k.bo));
        EXPECT_EQ(l.vlrIcms, m(k.icms));
        EXPECT_EQ(l.aliqIcms, m(k.aliq));
        EXPECT_EQ(l.btIpi, m(k.btIpi));
        EXPECT_EQ(l.biIpi, m(k.biIpi));
        EXPECT_EQ(l.boIpi, m(k.boIpi));
        EXPECT_EQ(l.vlrIpi, m(k.ipi));
        EXPECT_EQ(l.sitTribut, QString::fromLatin1(k.codigo));
        EXPECT_EQ(suspenso, k.suspenso);
    }
}

// The line is worth 2 x 50 = 100. Under 6902 and 694 it goes to the taxed base and yields 12 of
// ICMS; under 5902 and 6903 the whole 100 lands in the other base. 6903 is there to show that a
// neighbouring code is not enough.
TEST(ItemMaoDeObraSimples, IcmsSoNasNaturezas694E6902)
{
    struct Caso {
        int natureza;
        double bt, bo, icms;
    } casos[] = {{6902, 100, 0, 12}, {694, 100, 0, 12}, {5902, 0, 100, 0}, {6903, 0, 100, 0}};
    for (const Caso& k : casos) {
        LinhaNotaSimples l = linha(2, 50);
        CabecalhoNotaSimples c = cabecalho();
        c.natOper = k.natureza;
        c.icmsSaiEstado = m(12);
        CalculaItemMaoDeObraSimples(l, c);
        EXPECT_EQ(l.btIcms, m(k.bt)) << k.natureza;
        EXPECT_EQ(l.boIcms, m(k.bo)) << k.natureza;
        EXPECT_EQ(l.vlrIcms, m(k.icms)) << k.natureza;
        // Labour carries no IPI under these natures, neither a base nor a value.
        EXPECT_EQ(l.btIpi + l.biIpi + l.boIpi + l.vlrIpi, Moeda());
    }
    // A percentage discount on labour is rounded to cents of the value.
    LinhaNotaSimples l = linha(3, 3.33);
    // With descitPv set to "P" this 10 is a percentage, not an amount: 10% of 9.99 is 0.999,
    // rounded to 1.00 before it is subtracted.
    l.vlrDescit = m(10);
    l.descitPv = QStringLiteral("P");
    CalculaItemMaoDeObraSimples(l, cabecalho());
    EXPECT_EQ(l.boIcms, m(8.99)); // 9.99 - 1.00
}

// ---- the whole pass over values ------------------------------------------------------

TEST(TotaisSimples, DescontoRateadoComRestoNaMaiorLinha)
{
    // The discount is shared in proportion to the line values. For 10, 10, 10 less 1 each share is
    // 0.333, cut to 0.33, and the missing cent goes to the first of the equal lines: 9.66, 9.67,
    // 9.67, which adds up to 29 exactly. The other two rows divide without a remainder.
    struct Caso {
        // Line values; each is entered as quantity 1 at that price.
        std::vector<double> valores;
        double desconto;
        std::vector<double> esperados;
        double nota;
    } casos[] = {
        {{30, 70}, 10, {27, 63}, 90},
        {{10, 10, 10}, 1, {9.66, 9.67, 9.67}, 29},
        {{10, 20, 20}, 5, {9, 18, 18}, 45},
    };
    for (const Caso& k : casos) {
        std::vector<LinhaNotaSimples> produtos, mo;
        for (double v : k.valores)
            produtos.push_back(linha(1, v));
        QString erro;
        // The second member of the discount tells where it falls: false on the goods, true on the
        // labour. The pass changes the line vectors it receives, so the discounted values are read
        // from produtos afterwards.
        const auto t = calculaTotaisSimples(produtos, mo, cabecalho(), {m(k.desconto), false}, erro);
        ASSERT_TRUE(t.has_value()) << erro.toStdString();
        for (size_t i = 0; i < produtos.size(); ++i)
            EXPECT_EQ(produtos[i].valor(), m(k.esperados[i])) << i;
        // The default nature sends IPI to "others", so no tax is added and the total is the sum of
        // the discounted lines.
        EXPECT_EQ(t->vlrNota, m(k.nota));
    }
}

TEST(TotaisSimples, DescontoImpossivelNaoDaTotais)
{
    // Nothing to spread over (the original divided by zero), and a goods
    // discount with only labour lines.
    for (double preco : {0.0}) {
        // The goods are worth 0 while the labour is worth 50. The labour does not serve as a base
        // for a discount on the goods, so the 5 cannot be shared out.
        std::vector<LinhaNotaSimples> produtos{linha(1, preco)}, mo{linha(1, 50)};
        QString erro;
        // At this level a refusal is an empty result plus a text in erro; no dialog is scripted
        // here. Showing the message is the task of CalculaTotaisNotaSimples, tested further down.
        EXPECT_FALSE(calculaTotaisSimples(produtos, mo, cabecalho(), {m(5), false}, erro).has_value());
        EXPECT_EQ(erro, QString::fromUtf16(DescontoMaiorQueItemSimples));
    }
    // On the labour the goods keep their values.
    std::vector<LinhaNotaSimples> produtos{linha(1, 30)}, mo{linha(2, 50)};
    QString erro;
    const auto t = calculaTotaisSimples(produtos, mo, cabecalho(), {m(5), true}, erro);
    ASSERT_TRUE(t.has_value());
    // The labour discount of 5 does not show in these totals: goods 30, labour 100, together 130.
    // It comes off later, when the receivables work out the amount due.
    EXPECT_EQ(t->vlrNota, m(30));
    EXPECT_EQ(t->totalMaoDeObra, m(100));
    EXPECT_EQ(t->totalNota(), m(130));
}

TEST(TotaisSimples, FreteDespesasPesosComissaoELinhasZeradas)
{
    // Each vector holds one line of quantity 0, which the pass removes. Indexes therefore shift:
    // the labour line set up below as mo[1] is mo[0] afterwards, so do not keep positions across
    // the call.
    std::vector<LinhaNotaSimples> produtos{linha(4, 25), linha(0, 99)}, mo{linha(0, 10), linha(2, 50)};
    // Weights are quantity / conversion x unit weight: 4 / 2 x 1.5 = 3 net and 4 / 2 x 2 = 4
    // gross.
    produtos[0].conversao = m(2);
    produtos[0].peso = m(1.5);
    produtos[0].pesoBruto = m(2);
    produtos[0].perComis1 = m(5);
    // Substitution tax is added on top of the bases: 140 + 60 + 7 = 207 for the document.
    produtos[0].vlrIcmSub = m(7);
    mo[1].perComis1 = m(2);
    CabecalhoNotaSimples c = cabecalho();
    // 6902 is one of the natures that tax labour. Its 12 shows up in icmsMaoDeObra and stays out
    // of vlrIcms, which covers goods and freight.
    c.natOper = 6902;
    c.icmsSaiEstado = m(12);
    // Freight of 100 with 40% taxable: 40 joins the taxed ICMS base and adds 4.80 at 12%, the
    // remaining 60 goes to the other base. For IPI the whole 100 goes to "others".
    c.frete = m(100);
    c.perTribFre = m(40);
    QString erro;
    const auto t = calculaTotaisSimples(produtos, mo, c, {}, erro);
    ASSERT_TRUE(t.has_value());
    // Checked before the totals, since the remaining line is read again by index below.
    EXPECT_EQ(produtos.size(), 1u);
    EXPECT_EQ(mo.size(), 1u);
    EXPECT_EQ(t->btIcms, m(140));     // 100 + 40 of the freight
    EXPECT_EQ(t->boIcms, m(60));      // the freight's other part
    EXPECT_EQ(t->vlrIcms, m(16.80));  // 12.00 + 4.80
    EXPECT_EQ(t->boIpi, m(200));      // 100 + the freight
    EXPECT_EQ(t->vlrNota, m(207));    // bases + substitution
    EXPECT_EQ(t->pesoBruto, m(4));    // 4 / 2 * 2
    EXPECT_EQ(t->pesoLiquido, m(3));
    EXPECT_EQ(t->totalMaoDeObra, m(100));
    EXPECT_EQ(t->icmsMaoDeObra, m(12));
    // The document's commission is an average percentage over goods and labour, whereas vlrComiss
    // on a line is an amount.
    ASSERT_TRUE(t->comissao.has_value());
    EXPECT_EQ(*t->comissao, m(3.5)); // (5.00 + 2.00) / 200.00
    EXPECT_EQ(produtos[0].vlrComiss, m(5));
}

// ---- receivables by days ---------------------------------------------------------------

TEST(PlanoDuplicatasSimples, Parcelas)
{
    // Amounts are rounded per instalment and the last one takes the difference: 100 in three gives
    // 33.33, 33.33, 33.34, and in six gives five of 16.67 and a last of 16.65, so the sum stays at
    // 100.
    struct Caso {
        // The first 0 ends the plan: 30, 0, 60 gives a single instalment and the 60 is ignored.
        std::array<int, 6> dias;
        // A percentage of the amount due, split off into an instalment with suffix "TI" before the
        // rest is divided: 2% of 100 leaves 98. At 0.5% no "TI" instalment is made and the 100
        // stays whole.
        double transferencia;
        std::vector<std::pair<QString, double>> parcelas; // suffix, value
        // The "TI" instalment has its own term, not a typed one: 16 days from 2026-01-15 is
        // 2026-01-31, the last day of that month.
        std::vector<int> diasParcelas;
        // Three digits per day. A 0 with another day after it still leaves "000", while a run of
        // zeros up to the end adds nothing.
        QString prazo;
    } casos[] = {
        {{30, 60, 90, 0, 0, 0}, 0, {{"-1", 33.33}, {"-2", 33.33}, {"-3", 33.34}}, {30, 60, 90}, "030060090"},
        {{30, 0, 60, 0, 0, 0}, 0, {{"-1", 100}}, {30}, "030000"},
        {{10, 20, 30, 40, 50, 60}, 0,
         {{"-1", 16.67}, {"-2", 16.67}, {"-3", 16.67}, {"-4", 16.67}, {"-5", 16.67}, {"-6", 16.65}},
         {10, 20, 30, 40, 50, 60}, "010020030040050060"},
        {{30, 0, 0, 0, 0, 0}, 2, {{"-1", 98}, {"TI", 2}}, {30, 16}, "030"},
        {{30, 0, 0, 0, 0, 0}, 0.5, {{"-1", 100}}, {30}, "030"},
    };
    for (const Caso& k : casos) {
        const PlanoDuplicatasSimples p = planoDuplicatasSimples(k.dias, m(k.transferencia), m(100), QDate(2026, 1, 15));
        SCOPED_TRACE(k.prazo.toStdString());
        // Has to stop the test when the count differs, because the loop below indexes both lists.
        ASSERT_EQ(p.parcelas.size(), k.parcelas.size());
        for (size_t i = 0; i < p.parcelas.size(); ++i) {
            EXPECT_EQ(p.parcelas[i].sufixo, k.parcelas[i].first);
            EXPECT_EQ(p.parcelas[i].valor, m(k.parcelas[i].second));
            EXPECT_EQ(p.parcelas[i].dias, k.diasParcelas[i]);
        }
        EXPECT_EQ(p.prazo, k.prazo);
    }
    // An amount of 0 writes nothing.
    EXPECT_TRUE(planoDuplicatasSimples({30, 0, 0, 0, 0, 0}, Moeda(), Moeda(), QDate(2026, 1, 15)).parcelas.empty());
    // The number is padded with zeros to seven digits and the suffix follows directly: 123 and
    // "-1" give 0000123-1.
    EXPECT_EQ(numeroDuplicataSimples(123, "-1"), QStringLiteral("0000123-1"));
}

// ---- stored documents, both engines -----------------------------------------------------

class NotaSimples : public teste::EmpresaFatura {
protected:
    // Branch, number, type, client and entry date. These must equal what cabecalhoDoc and item
    // write, since the functions under test find the document by this key.
    ChaveDocumento k{1, 500, 1, 5, QDate(2026, 1, 15)};

    // The stored document has goods of 30 and 70, a goods line of quantity 0 and labour of 100.
    // The tables are put in place before the rows are written, and TearDown undoes the shared data
    // module before the base class cleans up.
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        defineTabelaDuplica2();
        for (const char* t : {"Natuoper", "Estproma", "Aliqbase", "duplica2", "Obserfat"})
            banco().garanteTabela(QString::fromLatin1(t));
        banco().executa("UPDATE Filial SET PERTRIBFRE = 40, TDoc_Cod = 3, Cod_Histo = 4 WHERE Filial = 1");
        // 5902 charges IPI and its goods produce receivables (GERA_DUPL "S"). 5903 has "N" there,
        // so under it labour alone can produce an amount due.
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5902}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"IPI", "T"}, {"GERA_DUPL", "S"}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5903}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"IPI", "O"}, {"GERA_DUPL", "N"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"SIT_TRIBUT", "0"}, {"PER_IPI_S", 10.0}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 11}, {"SIT_TRIBUT", "1"}});
        cabecalhoDoc(5902);
        item(1, 10, 3, 10);
        item(2, 11, 0, 10); // quantity 0: dropped by the pass
        item(3, 11, 1, 70);
        // The number above 1000 is what makes this a labour line; it needs no product.
        item(1001, 0, 2, 50);
    }
    void TearDown() override
    {
        liberaDMNotas();
        EmpresaFatura::TearDown();
    }
    // VLR_NOTA is deliberately not written: tests rely on it being null to prove that a refused
    // pass left the header untouched.
    void cabecalhoDoc(int natureza)
    {
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                             {"DT_ENTRADA", k.dtEntrada}, {"DT_EMISSAO", k.dtEntrada}, {"Nat_Oper", natureza},
                             {"PERC_ICMS", 12.0}, {"Cod_Banco", 7}, {"Cod_Vend1", 3}});
    }
    // Being static it cannot reach the fixture's key, so the date is repeated here and has to
    // change together with it. BT_ICMS stays null until a pass fills it.
    static void item(int n, int produto, double qtd, double preco)
    {
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                             {"DT_ENTRADA", QDate(2026, 1, 15)}, {"Num_Item", n}, {"Cod_Reduz", produto},
                             {"QUANTIDADE", qtd}, {"PRECO_UNIT", preco}});
    }
    // A column name cannot be bound as a parameter, so it is put into the text. The query filters
    // by number alone and is meant for documents without a type 2 companion, which would share the
    // number.
    double cab(const char* campo)
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM Notas WHERE Num_Nota = 500").arg(QLatin1String(campo))).toDouble();
    }
    QVariant lin(int n, const char* campo)
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM Notai WHERE Num_Nota = 500 AND Num_Item = ?").arg(QLatin1String(campo)), {n});
    }
    int contagem(const QString& sql) { return banco().escalar(sql).toInt(); }
    EntradaDuplicatasSimples dias(std::array<QString, 6> d, Moeda maoDeObra = Moeda::deInteiro(100))
    {
        EntradaDuplicatasSimples e;
        e.dias = d;
        e.totalMaoDeObra = maoDeObra;
        return e;
    }
};

TEST_P(NotaSimples, PassoGravaLinhasECabecalhoNumaVez)
{
    // The date is the launch date, different from the document's on purpose: DT_LANCAM must come
    // out as the 20th and not the 15th.
    const auto t = CalculaTotaisNotaSimples(banco(), k, {m(10), false}, QDate(2026, 1, 20));
    ASSERT_TRUE(t.has_value());
    // Four lines were stored; the one with quantity 0 is deleted from the table, not merely
    // skipped in the sums.
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 500"), 3);
    // 30 and 70 less 10: 27 and 63; the labour under 5902 has no ICMS.
    EXPECT_DOUBLE_EQ(lin(1, "BT_ICMS").toDouble(), 27);
    EXPECT_DOUBLE_EQ(lin(3, "BT_ICMS").toDouble(), 63);
    EXPECT_DOUBLE_EQ(lin(1, "BT_IPI").toDouble(), 30); // undiscounted
    EXPECT_DOUBLE_EQ(lin(1, "VLR_IPI").toDouble(), 3);
    EXPECT_EQ(lin(1, "SIT_TRIBUT").toString(), QStringLiteral("00"));
    // Product 11 has status 1, taxed in full: "1" followed by "0".
    EXPECT_EQ(lin(3, "SIT_TRIBUT").toString(), QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(lin(1001, "BO_ICMS").toDouble(), 100);
    EXPECT_DOUBLE_EQ(cab("VLR_NOTA"), 93); // 90 + IPI 3
    EXPECT_DOUBLE_EQ(cab("VLR_IPI"), 3);
    EXPECT_EQ(t->totalMaoDeObra, m(100));
    // Cut to ten characters because just the date matters, whatever time part the engine's text
    // may carry.
    EXPECT_EQ(banco().escalar("SELECT DT_LANCAM FROM Notas WHERE Num_Nota = 500").toString().left(10),
              QStringLiteral("2026-01-20"));
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

TEST_P(NotaSimples, ParadasNaoGravamNada)
{
    // Two ways the pass can stop: a nature that is not registered, and a goods discount when the
    // goods are worth 0. Both must leave lines and header as they were.
    struct Caso {
        const char* nome;
        std::function<void(Banco&)> prepara;
        DescontoNotaSimples desconto;
        // Dialogs in the order they appear. The missing nature is reported as code, dash and
        // complement, which is empty here, hence the trailing dash in "5999-"; a second message
        // about the taxation follows.
        QStringList mensagens;
    } casos[] = {
        {"natureza ausente",
         [](Banco& b) { b.executa("UPDATE Notas SET Nat_Oper = 5999 WHERE Num_Nota = 500"); },
         {},
         {"Natureza de operacao nao cadastrada: 5999-", "Tributacao da nota esta errada"}},
        {"desconto sem mercadoria",
         [](Banco& b) { b.executa("UPDATE Notai SET PRECO_UNIT = 0 WHERE Num_Item < 1000"); },
         {Moeda::deInteiro(5), false},
         {"Desconto maior que o valor do item"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Changes the one stored document that both cases share, as SetUp runs once per test and
        // not per row. The updates at the end of the loop undo it.
        c.prepara(banco());
        DialogosRoteiro r;
        for (const QString& msg : c.mensagens)
            r.mensagem(Casa::texto(msg), Botao::Ok);
        EXPECT_FALSE(CalculaTotaisNotaSimples(banco(), k, c.desconto, QDate(2026, 1, 20)).has_value());
        EXPECT_EQ(r.pendentes(), 0);
        // Still 4: even the line with quantity 0, which a successful pass deletes, has to survive
        // a refusal.
        EXPECT_EQ(contagem("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 500"), 4);
        EXPECT_EQ(contagem("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 500 AND BT_ICMS IS NOT NULL"), 0);
        EXPECT_EQ(banco().escalar("SELECT VLR_NOTA FROM Notas WHERE Num_Nota = 500").isNull(), true);
        banco().executa("UPDATE Notas SET Nat_Oper = 5902 WHERE Num_Nota = 500");
        banco().executa("UPDATE Notai SET PRECO_UNIT = 10 WHERE Num_Item < 1000");
    }
}

TEST_P(NotaSimples, LinhaPresaPorOutraEstacaoParaOPasso)
{
    auto outra = amb().outraConexao();
    // The held line is neither the first nor the last, so the pass meets free lines as well. None
    // of them may be changed or deleted when it gives up.
    ASSERT_TRUE(outra->travaRegistro("Notai", k.textoItem(3), 77));
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Registro bloqueado por outro usuário."), Botao::Ok);
    EXPECT_FALSE(CalculaTotaisNotaSimples(banco(), k, {}, QDate(2026, 1, 20)).has_value());
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 500"), 4);
    EXPECT_TRUE(banco().escalar("SELECT VLR_NOTA FROM Notas WHERE Num_Nota = 500").isNull());
    // Frees what the other connection held under 77. If the failed attempt had kept locks of its
    // own, the second run could not succeed.
    outra->liberaTudo(77);
    // Its own locks were given back: the pass runs now.
    EXPECT_TRUE(CalculaTotaisNotaSimples(banco(), k, {}, QDate(2026, 1, 20)).has_value());
}

TEST_P(NotaSimples, DuplicatasPorDiasComChaves)
{
    // Has to come first: it stores the goods total of 103 in the header, and the receivables add
    // that to the labour of 100.
    ASSERT_TRUE(CalculaTotaisNotaSimples(banco(), k, {}, QDate(2026, 1, 20)).has_value());
    // 100 of labour + the goods (5902 makes receivables): 30 + 70 + IPI 3.
    const Moeda devido = m(203);
    EntradaDuplicatasSimples e = dias({"30", "60", "90", "", "", ""});
    // 2% of 203 is 4.06 for the "TI" receivable. The remaining 198.94 is divided over the three
    // days.
    e.transferencia = QStringLiteral("2");
    ASSERT_EQ(GeraDuplicatasNotaSimples(banco(), k, e), ResultadoDuplicatasSimples::Geradas);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Duplicat WHERE Nota = 500"), 4);
    // Each receivable has one matching row in duplica2, so the two counts must move together, here
    // and after regeneration.
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM duplica2"), 4);
    // The transfer receivable gets this fixed bank code in place of the header's bank 7.
    EXPECT_EQ(banco().escalar("SELECT Cod_Banco FROM Duplicat WHERE DUPLICATA = '0000500TI'").toInt(), 99999999);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT VALOR FROM Duplicat WHERE DUPLICATA = '0000500TI'").toDouble(), 4.06);
    // Sixty days counted from the entry date, 2026-01-15: 16 to the end of January, 28 in February
    // and 16 in March.
    EXPECT_EQ(banco().escalar("SELECT DATA_VEN FROM Duplicat WHERE DUPLICATA = '0000500-2'").toString().left(10),
              QStringLiteral("2026-03-16"));
    // Holds the three typed terms; the transfer adds nothing to it.
    EXPECT_EQ(banco().escalar("SELECT Prazo FROM Notas WHERE Num_Nota = 500").toString(), QStringLiteral("030060090"));
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT VALOR_MERC FROM Duplicat WHERE DUPLICATA = '0000500-1'").toDouble(), 100);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT SUM(VALOR) FROM Duplicat WHERE Nota = 500").toDouble(), devido.paraDouble());
    EXPECT_TRUE(conferaSomaDuplicatasSimples(banco(), k, e));

    // Again with one day: the old rows and their key copies are replaced.
    ASSERT_EQ(GeraDuplicatasNotaSimples(banco(), k, dias({"45", "", "", "", "", ""})),
              ResultadoDuplicatasSimples::Geradas);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Duplicat WHERE Nota = 500"), 1);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM duplica2"), 1);

    // A labour discount lowers the amount due, and the sum check expects it.
    EntradaDuplicatasSimples comDesconto = dias({"45", "", "", "", "", ""});
    // The amount due becomes 203 - 10 = 193. The flag puts the discount on the labour, which the
    // stored header total does not reflect, so the check needs the same input as the generation.
    comDesconto.desconto = m(10);
    comDesconto.descontoNaMaoDeObra = true;
    ASSERT_EQ(GeraDuplicatasNotaSimples(banco(), k, comDesconto), ResultadoDuplicatasSimples::Geradas);
    EXPECT_TRUE(conferaSomaDuplicatasSimples(banco(), k, comDesconto));
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Somatório das das duplicatas difere da nota"), Botao::Ok);
    // The same receivables checked without the discount: 203 expected against 193 stored, so the
    // check reports it and fails.
    EXPECT_FALSE(conferaSomaDuplicatasSimples(banco(), k, dias({"45", "", "", "", "", ""})));
}

TEST_P(NotaSimples, DuplicatasRecusadasAntesDeApagar)
{
    // Two receivables to start from. Each refusal below must leave both of them and their key
    // copies, which shows that input is checked before anything is deleted.
    ASSERT_EQ(GeraDuplicatasNotaSimples(banco(), k, dias({"30", "60", "", "", "", ""})),
              ResultadoDuplicatasSimples::Geradas);
    struct Caso {
        std::array<QString, 6> dias;
        QString transferencia;
        // Null means that the call has to return without a dialog.
        const char* mensagem;
        // A blank first day gives SemPrazo in silence, even with 30 in the second box. A first day
        // of 0 is refused with a message, and so is text that is not a number, in a later day or
        // in the transfer.
        ResultadoDuplicatasSimples resultado;
    } casos[] = {
        {{"", "30", "", "", "", ""}, "", nullptr, ResultadoDuplicatasSimples::SemPrazo},
        {{"0", "0", "", "", "", ""}, "", "Dias de prazo em branco", ResultadoDuplicatasSimples::Recusada},
        {{"0", "30", "", "", "", ""}, "", "Dias de prazo em branco", ResultadoDuplicatasSimples::Recusada},
        {{"30", "x1", "", "", "", ""}, "", "'x1' is not a valid integer value", ResultadoDuplicatasSimples::Recusada},
        {{"30", "", "", "", "", ""}, "dois", "'dois' is not a valid floating point value", ResultadoDuplicatasSimples::Recusada},
    };
    for (const Caso& c : casos) {
        DialogosRoteiro r;
        if (c.mensagem)
            r.mensagem(Casa::texto(c.mensagem), Botao::Ok);
        EntradaDuplicatasSimples e = dias(c.dias);
        e.transferencia = c.transferencia;
        EXPECT_EQ(GeraDuplicatasNotaSimples(banco(), k, e), c.resultado) << c.dias[0].toStdString();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(contagem("SELECT COUNT(*) FROM Duplicat WHERE Nota = 500"), 2);
        EXPECT_EQ(contagem("SELECT COUNT(*) FROM duplica2"), 2);
    }
    // A settled receivable freezes them all.
    gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "0000500-2"},
                            {"DATA_ENT", k.dtEntrada}, {"VALOR", 1.0}});
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Impossivel alterar NF com duplicata ja baixada"), Botao::Ok);
    // A settlement of 1.00 on just the second receivable is enough to block the change. The result
    // is Baixada rather than Recusada, so a caller can tell the two apart; the single day 15 would
    // otherwise have left one row.
    EXPECT_EQ(GeraDuplicatasNotaSimples(banco(), k, dias({"15", "", "", "", "", ""})), ResultadoDuplicatasSimples::Baixada);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Duplicat WHERE Nota = 500"), 2);
}

TEST_P(NotaSimples, NaturezaSemDuplicatasESemMaoDeObraApagaTodas)
{
    ASSERT_EQ(GeraDuplicatasNotaSimples(banco(), k, dias({"30", "", "", "", "", ""})), ResultadoDuplicatasSimples::Geradas);
    // With 5903 the goods no longer count. Together with the zero labour passed next, nothing is
    // due.
    banco().executa("UPDATE Notas SET Nat_Oper = 5903 WHERE Num_Nota = 500");
    ASSERT_EQ(GeraDuplicatasNotaSimples(banco(), k, dias({"30", "", "", "", "", ""}, Moeda())),
              ResultadoDuplicatasSimples::Geradas);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Duplicat WHERE Nota = 500"), 0);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM duplica2"), 0);
}

TEST_P(NotaSimples, ChavesDeVencimento)
{
    // Branch, system, due date, receivable number, client and entry date. Writing the same key
    // twice must leave one row.
    const ChaveDuplica2 c{1, "0", QDate(2026, 2, 1), "0000500-1", 5, k.dtEntrada};
    AtualizaDuplica2(banco(), c);
    AtualizaDuplica2(banco(), c);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM duplica2"), 1);
    // Same receivable with another due date. The due date is part of the key, so nothing matches
    // and the row stays; whoever changes a due date must delete the copy by its old date.
    ExcluiDuplica2(banco(), {1, "0", QDate(2026, 3, 1), "0000500-1", 5, k.dtEntrada});
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM duplica2"), 1);
    ExcluiDuplica2(banco(), c);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM duplica2"), 0);
}

TEST_P(NotaSimples, ModuloNumeraLinhasEDuplicatas)
{
    TDMNotas& dm = DMNotas();
    dm.TNotas.Open();
    // The module numbers lines for the document TNotas stands on, so it has to be positioned
    // before the calls below.
    ASSERT_TRUE(dm.TNotas.Locate("Num_Nota", 500));
    // Products 1 and 3 exist (2 has quantity 0 but is still a line): next is 4.
    ASSERT_TRUE(dm.ProximoItemProduto());
    EXPECT_EQ(dm.ProximoItem, 4);
    ASSERT_TRUE(dm.ProximoItemMaoDeObra());
    // Both calls leave their answer in the same ProximoItem, so it must be read before the next
    // call overwrites it.
    EXPECT_EQ(dm.ProximoItem, 1002);
    // Takes the last goods number, 20, writing straight to the table. TNotai is closed and opened
    // again around this so that it reads the new row.
    item(20, 10, 1, 1);
    dm.TNotai.Close();
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QString::fromUtf16(NumeroMaximoItens)), Botao::Ok);
    dm.TNotai.Open();
    // With no number left the append shows its message and then throws; the table must not remain
    // in insert state with an unnumbered line.
    EXPECT_ANY_THROW(dm.TNotai.Append());
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_NE(dm.TNotai.State(), dsInsert);

    // A new receivable gets the document number in seven digits.
    dm.TDupli.Open();
    dm.TDupli.Append();
    // The suffix is not filled in on a new row; generated receivables get theirs from the plan.
    EXPECT_EQ(dm.TDupli["DUPLICATA"].AsString(), QStringLiteral("0000500"));
    EXPECT_EQ(dm.TDupli["SISTEMA"].AsString(), QStringLiteral("0"));
    EXPECT_EQ(dm.TDupli["Cod_Clifor"].AsInteger(), 5);
    // Drops the new row, so the single receivable generated next is the one QDupli finds.
    dm.TDupli.Cancel();

    // Editing a receivable in the grid takes its key copy away; the
    // screen's save or cancel puts it back.
    ASSERT_EQ(GeraDuplicatasNotaSimples(banco(), k, dias({"30", "", "", "", "", ""})), ResultadoDuplicatasSimples::Geradas);
    // Called before QDupli is opened, while TNotas still stands on document 500.
    dm.ligaAoCabecalho();
    dm.QDupli.Open();
    ASSERT_FALSE(dm.QDupli.IsEmpty());
    dm.QDupli.Edit();
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM duplica2"), 0);
    dm.QDupli.Cancel();
    // Needed even though the row's edit was cancelled: the key copy was deleted when editing
    // began, and this call is what the test relies on to bring it back.
    dm.restauraChavesDuplicatas();
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM duplica2"), 1);
}

TEST_P(NotaSimples, AberturaCanceladaDevolveONumeroSoSeNinguemNumerou)
{
    // Opening a document takes a number from the branch counter and stores a header at once, so
    // giving up has to undo both.
    const std::optional<ChaveDocumento> k1 = IniciaNotaSimples(banco(), 1, QDate(2026, 1, 20));
    ASSERT_TRUE(k1.has_value());
    EXPECT_EQ(k1->numNota, 120);
    EXPECT_EQ(notas(120), 1);
    EXPECT_EQ(banco().escalar("SELECT Est_Hist FROM Notas WHERE Num_Nota = 120").toInt(), 51);
    ASSERT_TRUE(CancelaNotaSimples(banco(), *k1));
    // 120 was still the last number given, so the counter returns to 119 and the number can be
    // used again.
    EXPECT_EQ(contador("UltimaNota"), 119);
    EXPECT_EQ(notas(120), 0);

    // Another station numbered meanwhile: the counter stays.
    auto outra = amb().outraConexao();
    const std::optional<ChaveDocumento> k2 = IniciaNotaSimples(banco(), 1, QDate(2026, 1, 20));
    ASSERT_TRUE(k2.has_value());
    // Now 121 belongs to the other station. Lowering the counter would hand out a used number, so
    // the cancel removes the header and leaves 120 as a gap.
    EXPECT_EQ(outra->incrementaContador("Filial", {"Filial"}, {1}, "UltimaNota"), 121);
    ASSERT_TRUE(CancelaNotaSimples(banco(), *k2));
    EXPECT_EQ(contador("UltimaNota"), 121);
    EXPECT_EQ(notas(120), 0);

    // The branch row held elsewhere: its message, no number, no header.
    ASSERT_TRUE(outra->travaRegistro("Filial", "1", 88));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Registro bloqueado por outro usuário."), Botao::Ok);
        EXPECT_FALSE(IniciaNotaSimples(banco(), 1, QDate(2026, 1, 20)).has_value());
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(contador("UltimaNota"), 121);
    EXPECT_EQ(notas(122), 0);
    outra->liberaTudo(88);
}

TEST_P(NotaSimples, NumeracaoCompartilhadaComANotaComum)
{
    // This screen on one station and the single-series invoice on another
    // draw from the same counter without repeating a number.
    auto outra = amb().outraConexao();
    // Three draws from one counter, alternating between the two kinds of invoice and two
    // connections: 120, 121, 122, with no repeat and no gap.
    const int a = ProximoNumeroNota(0);
    const std::optional<ChaveDocumento> k = IniciaNotaSimples(*outra, 1, QDate(2026, 1, 20));
    const int c = ProximoNumeroNota(0);
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(a, 120);
    EXPECT_EQ(k->numNota, 121);
    EXPECT_EQ(c, 122);
    EXPECT_EQ(contador("UltimaNota"), 122);
}

TEST_P(NotaSimples, CompanheiraDetalhadaOuResumida)
{
    // 5% ISSQN on the labour of 120 gives the 6 expected below. History 60 leads to Param_Hist 3,
    // which must reach the companion's line.
    banco().executa("UPDATE Filial SET PERC_ISSQN = 5, Est_Hist = 60 WHERE Filial = 1");
    gravaLinha("HISTEST", {{"Est_Hist", 60}, {"Param_Hist", 3}});
    // A second labour line, so that a companion with one summary line can be told from one that
    // lists them. The labour is now 100 + 20 = 120.
    item(1002, 0, 1, 20);
    const MaoDeObraCompanheira mo{m(120), Moeda(), Moeda(), m(18), "SP"};
    auto linhas = [&](int tipo, const char* extra) {
        return contagem(QStringLiteral("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 500 AND Tipo_Nota = %1 %2")
                            .arg(tipo)
                            .arg(QLatin1String(extra)));
    };
    struct Caso {
        int fatModNf;
        // With 1 the companion (type 2) gets one summary line and both labour lines stay on type
        // 1. With 90 the two lines move to the companion and type 1 keeps none. The 90 row has to
        // stay last, because the clean-up below does not put the moved lines back.
        int linhasCompanheira, maoDeObraNoTipo1;
    } casos[] = {{1, 1, 2}, {90, 2, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fatModNf);
        // Twice: saving again rewrites the companion, never adds to it.
        for (int vez = 0; vez < 2; ++vez)
            ASSERT_TRUE(GravaCompanheiraNotaSimples(banco(), k, mo, c.fatModNf));
        EXPECT_EQ(linhas(2, ""), c.linhasCompanheira);
        EXPECT_EQ(linhas(1, "AND Num_Item > 1000"), c.maoDeObraNoTipo1);
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT VLR_NOTA FROM Notas WHERE Num_Nota = 500 AND Tipo_Nota = 2").toDouble(), 120);
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT BO_ICMS FROM Notas WHERE Num_Nota = 500 AND Tipo_Nota = 2").toDouble(), 120);
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT VLR_ISSQN FROM Notas WHERE Num_Nota = 500 AND Tipo_Nota = 2").toDouble(), 6);
        // Out of state "SP" on a 2026 date. The two direct calls at the end show the other
        // branches: "RS" gives 5124, and the day before 2003 still gives the three-digit 613.
        EXPECT_EQ(banco().escalar("SELECT Nat_Oper FROM Notas WHERE Num_Nota = 500 AND Tipo_Nota = 2").toInt(), 6124);
        EXPECT_EQ(banco().escalar("SELECT Parametro FROM Notai WHERE Num_Nota = 500 AND Tipo_Nota = 2 AND Num_Item = 1").toInt(), 3);
        // Removes the companion so that the next case starts without one; its counts filter by
        // document number and type and would include leftovers.
        banco().executa("DELETE FROM Notas WHERE Tipo_Nota = 2");
        banco().executa("DELETE FROM Notai WHERE Tipo_Nota = 2");
    }
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT PRECO_UNIT FROM Notai WHERE Num_Nota = 500 AND Tipo_Nota = 1 AND Num_Item = 1").toDouble(), 10);
    // No labour, no companion.
    ASSERT_TRUE(GravaCompanheiraNotaSimples(banco(), k, {}, 1));
    EXPECT_EQ(linhas(2, ""), 0);
    EXPECT_EQ(naturezaCompanheira("RS", QDate(2003, 1, 1)), 5124);
    EXPECT_EQ(naturezaCompanheira("SP", QDate(2002, 12, 31)), 613);
}

TEST_P(NotaSimples, CompanheiraComLinhaPresaNaoGravaNada)
{
    auto outra = amb().outraConexao();
    // Holds the labour line. The call below uses 90, the variant that moves this line to the
    // companion and so needs it free.
    ASSERT_TRUE(outra->travaRegistro("Notai", k.textoItem(1001), 77));
    DialogosRoteiro r;
    // This test registers no labour history. The message alone does not stop the save, which goes
    // on until it meets the held line; answering Cancelar there gives up, and the final message
    // reports it.
    r.mensagem(Casa::texto("Historico Mao de obra nao cadastrado"), Botao::Ok);
    r.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
    r.mensagem(Casa::texto(QString::fromUtf16(CompanheiraNaoGravada)), Botao::Ok);
    EXPECT_FALSE(GravaCompanheiraNotaSimples(banco(), k, {m(100), Moeda(), Moeda(), m(18), "SP"}, 90));
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2"), 0);
    // The labour line exists once, in whichever type: neither lost nor copied by the abandoned
    // move.
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM Notai WHERE Num_Item > 1000"), 1);
    outra->liberaTudo(77);
}

// Parameterised tests do not run until their suite is instantiated, so this line is needed for the
// tests above to run at all.
KRAV_NOS_DOIS_MOTORES(NotaSimples);

} // namespace

namespace {

// ---- the processing remittance picker ------------------------------------------------

class EscolhaBeneficiamento : public teste::EmpresaFatura {
protected:
    // Leaves two open remittances of product 10, with 4 and 8 to settle, 12 in total.
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasEstoque();
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "FIO"}});
        origem(100, 4);
        origem(101, 8);
    }
    // An origin is a type 3 document line plus a BENEF row with the O columns filled and no
    // destination. That open row holds the balance still to be settled.
    static void origem(int nota, double saldo)
    {
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", nota}, {"Tipo_Nota", 3}, {"Cod_Clifor", 5},
                             {"DT_ENTRADA", QDate(2026, 1, 2)}, {"Num_Item", 1}, {"Cod_Reduz", 10}, {"QUANTIDADE", saldo}});
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", nota}, {"OTipo_Nota", 3},
                             {"OData_Ent", QDate(2026, 1, 2)}, {"ONum_Item", 1}, {"Saldo", saldo}, {"Cod_Reduz", 10}});
    }
    // BENEF holds both the open origins and the links to destinations. The filter on DNum_Nota
    // picks the open row, whether the column is null or 0.
    double saldo(int nota)
    {
        return banco().escalar("SELECT Saldo FROM BENEF WHERE ONum_Nota = ? AND COALESCE(DNum_Nota, 0) = 0", {nota}).toDouble();
    }
    QList<double> ligacoes(int destino)
    {
        QList<double> r;
        // Ordered by origin number so that the list can be compared position by position.
        QSqlQuery q = banco().executa("SELECT Quantidade FROM BENEF WHERE DNum_Nota = ? ORDER BY ONum_Nota", {destino});
        while (q.next())
            r << q.value(0).toDouble();
        return r;
    }
    EscolheBeneficiamentoLogica picker(int nota, double qtd)
    {
        // The destination key is branch, client, number, type, date, item: the client comes second
        // here, unlike in ChaveDocumento, where it comes fourth. The quantity to settle and the
        // product follow.
        return EscolheBeneficiamentoLogica(banco(), {1, 5, nota, 1, QDate(2026, 2, 1), 1}, Moeda::deDouble(qtd), 10);
    }
};

TEST_P(EscolhaBeneficiamento, BaixaOrigemPorOrigem)
{
    auto p = picker(200, 10);
    p.FormShow();
    ASSERT_EQ(p.origens().size(), 2u);
    // The index refers to the current list, which shrinks when an origin reaches 0; that is why 0
    // is used twice for two different origins. Each call settles the smaller of the balance and
    // what is wanted: 4 of 10 here, then 6 of 8.
    ASSERT_TRUE(p.Baixar(0));
    EXPECT_EQ(p.QuantidadeABaixar, Moeda::deInteiro(6));
    EXPECT_FALSE(p.concluido());
    ASSERT_EQ(p.origens().size(), 1u); // the first reached 0 and left the list
    ASSERT_TRUE(p.Baixar(0));
    EXPECT_TRUE(p.concluido());
    // One link per origin, holding the part taken from it; 2 remain open on document 101.
    EXPECT_EQ(ligacoes(200), (QList<double>{4, 6}));
    EXPECT_DOUBLE_EQ(saldo(100), 0);
    EXPECT_DOUBLE_EQ(saldo(101), 2);

    // The next picker of the product sees what the first left.
    auto q = picker(201, 2);
    q.FormShow();
    ASSERT_EQ(q.origens().size(), 1u);
    EXPECT_EQ(q.origens()[0].saldo, Moeda::deInteiro(2));
    EXPECT_EQ(q.origens()[0].produto, QStringLiteral("FIO"));
    ASSERT_TRUE(q.Baixar(0));
    EXPECT_TRUE(q.concluido());
    // The second picker took exactly the 2 left, so no origin of the product stays open.
    EXPECT_TRUE(origensAbertasBeneficiamento(banco(), 1, 10).empty());

    // Without an origin nothing is written.
    auto r = picker(202, 5);
    r.FormShow();
    // Settling on an empty list reports success but changes nothing: the 5 remain to be settled
    // and no link is stored. Callers must look at concluido() or QuantidadeABaixar to know whether
    // the work is done.
    EXPECT_TRUE(r.Baixar(0));
    EXPECT_EQ(r.QuantidadeABaixar, Moeda::deInteiro(5));
    EXPECT_TRUE(ligacoes(202).isEmpty());
}

KRAV_NOS_DOIS_MOTORES(EscolhaBeneficiamento);

} // namespace
