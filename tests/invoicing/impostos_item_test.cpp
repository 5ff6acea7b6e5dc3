// The item tax engine on plain values: one table per decision the engine
// takes, over a small item (10 x 100.00, CFOP 5102) whose rows each case
// changes where it matters.

#include "core/arredondamento.h"
#include "invoicing/impostos/impostos_item.h"
#include "invoicing/impostos/impostos_rotinas.h"

#include <gtest/gtest.h>

#include <map>

using namespace krav;

namespace {

Moeda M(const char* t) { return Moeda::deDouble(QString::fromLatin1(t).toDouble()); }

// Builds a rate row from the taxed share of the base, the rate and the substitution margin, all in
// percent. The row's own CST, base mode and exempt-or-other flag keep their defaults unless a case
// sets them.
LinhaAliqBase linha(const char* base, const char* aliq, const char* margem = "0")
{
    LinhaAliqBase l;
    l.baseIcms = M(base);
    l.aliquota = M(aliq);
    l.percSubst = M(margem);
    return l;
}

// PIS and COFINS are taxed, ISSQN is "I" and the Simples flag is "N" unless a case says otherwise,
// so a table on ICMS or IPI need not mention them.
NaturezaImposto natureza(int cfop, const char* icms, const char* ipi = "T")
{
    NaturezaImposto n;
    n.codNatOpe = cfop;
    n.icms = QLatin1String(icms);
    n.ipi = QLatin1String(ipi);
    n.pis = n.cofins = QStringLiteral("T");
    n.issqn = QStringLiteral("I");
    n.icmsSimples = QStringLiteral("N");
    return n;
}

// A complete input plus the rate rows it can find. The constructor gives an item that calculates
// without a stop, a case changes it, and roda() turns the rows into the lookup the engine calls.
struct Caso {
    EntradaImpostosItem e;
    // Keyed by tax region. The state is in "A"; one case adds "9", the region looked up when the
    // client's ICM is 1.
    std::map<QString, LinhaAliqBase> linhas;

    Caso()
    {
        e.item.quantidade = M("10");
        e.item.precoUnit = M("100");
        e.item.natOper = 5102;
        e.cabecalho.natOper = 5102;
        // Only a fallback. It shows when no rate row is found, as in "T sem linha", where the tax
        // is 170.00 instead of 180.00.
        e.cabecalho.percIcms = M("17");
        e.cabecalho.dtEntrada = QDate(2024, 3, 15);
        e.cabecalho.tipoNota = 1;
        e.produto.sitTribut = QStringLiteral("0");
        e.produto.substTrib = QStringLiteral("N");
        EstadoImposto est;
        est.regiaoFisc = QStringLiteral("A");
        // The three state rates differ from one another, so an expected amount reveals which one
        // was applied.
        est.percIcms = M("18");
        est.icmsEnt = M("7");
        est.icmsSai = M("12");
        e.estado = est;
        // IPI starts as "N", so it adds nothing to a base until a case turns it on.
        e.natureza = natureza(5102, "T", "N");
        // This is a copy: later changes to one nature do not reach the other. Some cases use that
        // on purpose and set only one of them.
        e.naturezaItem = e.natureza;
        linhas[QStringLiteral("A")] = linha("100", "18");
    }
    // Changes both natures together, so both must be present: it cannot be called after one has
    // been reset.
    void flag(const char* icms) { e.natureza->icms = e.naturezaItem->icms = QLatin1String(icms); }
    void substituido() { e.produto.substTrib = QStringLiteral("S"); }
    void estadoSt() { e.estado->substTrib = true; }
    ResultadoImpostosItem roda()
    {
        // The lookup carries its own copy of the rows, taken at each run. Rows changed after a run
        // are therefore seen by the next one, and the stored function does not depend on the map
        // staying alive.
        e.aliqBase = [l = linhas](const QString& r) -> std::optional<LinhaAliqBase> {
            auto it = l.find(r);
            // A region without a row yields no value instead of a row of zeros. The two differ: no
            // row falls back to the header's rate, while a base of 0 can leave the item untaxed.
            return it == l.end() ? std::nullopt : std::optional(it->second);
        };
        return calculaImpostosItem(e);
    }
};

using Prepara = std::function<void(Caso&)>;

// Runs one case from a new Caso, so no table row inherits changes from the row before.
ResultadoImpostosItem roda(const Prepara& prepara)
{
    Caso c;
    prepara(c);
    return c.roda();
}

// The three base columns are compared with Bt_Icms, Bi_Icms and Bo_Icms. In each row of the table
// they add up to the item's net value, which is a quick check when adding a case.
struct CasoIcms {
    const char* nome;
    Prepara prepara;
    const char *bt, *bi, *bo, *cst, *vlrIcms;
};

// The product 147.4491 is first rounded to 147.45, and only then is the discount taken, giving
// 132.70. At 18 % the ICMS is 23.886, written as 23.89.
void descontoNoMeioCentavo(Caso& c)
{
    c.e.item.quantidade = M("3");
    c.e.item.precoUnit = M("49.1497");
    c.e.item.vlrDescIt = M("10");
    c.e.item.descItPV = "P";
}

TEST(ImpostosItem, IcmsPorFlagEBaseDaTabela)
{
    // The first digit of the CST is the product's origin, "0" when the product has none, and the
    // other two come from the flag and the case. A base of 61.11 % taxes 611.10 and leaves 388.90
    // out; 18 % of it is 109.998, written as 110.00. A base of 0 counts as 100 % while the state
    // has no substitution, and as nothing taxed once it has.
    const CasoIcms casos[] = {
        {"T base 100", [](Caso&) {}, "1000", "0", "0", "000", "180"},
        {"T base 100 ST com margem", [](Caso& c) { c.substituido(); c.linhas["A"].percSubst = M("40"); }, "1000", "0", "0", "010", "180"},
        {"T base 100 ST sem margem", [](Caso& c) { c.substituido(); }, "1000", "0", "0", "000", "180"},
        {"T base reduzida", [](Caso& c) { c.linhas["A"] = linha("61.11", "18"); }, "611.10", "388.90", "0", "020", "110.00"},
        {"T reduzida ST", [](Caso& c) { c.substituido(); c.linhas["A"] = linha("60", "18", "30"); }, "600", "400", "0", "070", "108"},
        {"T base 0, estado sem ST: 100", [](Caso& c) { c.linhas["A"] = linha("0", "18"); }, "1000", "0", "0", "000", "180"},
        {"T base 0, estado com ST", [](Caso& c) { c.estadoSt(); c.linhas["A"] = linha("0", "18"); }, "0", "0", "1000", "040", "0"},
        {"T base 0 isenta", [](Caso& c) { c.estadoSt(); c.linhas["A"] = linha("0", "18"); c.linhas["A"].baseIsentaOutras = "I"; }, "0", "1000", "0", "040", "0"},
        {"T base 0 Simples", [](Caso& c) { c.estadoSt(); c.linhas["A"] = linha("0", "18"); c.e.filial.simples = true; }, "0", "0", "1000", "041", "0"},
        {"T base 0 ST", [](Caso& c) { c.estadoSt(); c.substituido(); c.linhas["A"] = linha("0", "18"); }, "0", "0", "1000", "060", "0"},
        {"T sem linha: aliquota do cabecalho", [](Caso& c) { c.linhas.clear(); }, "1000", "0", "0", "000", "170"},
        {"T regiao 9 pelo ICM do cliente", [](Caso& c) { c.e.cliente.icm = M("1"); c.linhas["9"] = linha("100", "7"); }, "1000", "0", "0", "000", "70"},
        {"T por deposito", [](Caso& c) { c.e.filial.tipoTributo = "DP"; c.e.deposito = DepositoImposto{M("100"), M("12"), "S"}; }, "1000", "0", "0", "010", "120"},
        {"T CST da tabela", [](Caso& c) { c.linhas["A"].cstIcms = "90"; }, "1000", "0", "0", "090", "180"},
        {"O", [](Caso& c) { c.flag("O"); }, "0", "0", "1000", "050", "0"},
        {"O produto ST", [](Caso& c) { c.flag("O"); c.substituido(); }, "0", "0", "1000", "060", "0"},
        {"O CFOP 5901", [](Caso& c) { c.flag("O"); c.e.item.natOper = 5901; c.e.natureza->codNatOpe = 5901; }, "0", "0", "1000", "051", "0"},
        {"O instalacao 7", [](Caso& c) { c.flag("O"); c.e.filial.fatModNf = 7; }, "0", "0", "1000", "060", "0"},
        {"I", [](Caso& c) { c.flag("I"); }, "0", "1000", "0", "040", "0"},
        {"I Simples", [](Caso& c) { c.flag("I"); c.e.filial.simples = true; }, "0", "1000", "0", "041", "0"},
        {"I sem origem no produto", [](Caso& c) { c.flag("I"); c.e.produto.sitTribut.clear(); }, "0", "1000", "0", "040", "0"},
        {"I origem 1", [](Caso& c) { c.flag("I"); c.e.produto.sitTribut = "1"; }, "0", "1000", "0", "140", "0"},
        {"N", [](Caso& c) { c.flag("N"); }, "0", "1000", "0", "041", "0"},
        {"N 5405 ST", [](Caso& c) { c.flag("N"); c.substituido(); c.e.item.natOper = 5405; }, "0", "0", "1000", "060", "0"},
        {"N 5949", [](Caso& c) { c.flag("N"); c.e.item.natOper = 5949; }, "0", "1000", "0", "090", "0"},
        {"D", [](Caso& c) { c.flag("D"); }, "0", "1000", "0", "051", "0"},
        {"D ST", [](Caso& c) { c.flag("D"); c.substituido(); }, "0", "1000", "0", "060", "0"},
        {"L", [](Caso& c) { c.flag("L"); }, "0", "1000", "0", "050", "0"},
        {"S reduzida", [](Caso& c) { c.flag("S"); c.linhas["A"] = linha("60", "18"); }, "0", "0", "1000", "020", "0"},
        {"S sem linha", [](Caso& c) { c.flag("S"); c.linhas.clear(); }, "0", "0", "1000", "040", "0"},
        // 3 x 49.1497 = 147.45; 10 % of it is 14.745, rounded to cents as
        // every cent amount is (14.75), not to the even cent (14.74).
        {"T desconto no meio centavo", [](Caso& c) { descontoNoMeioCentavo(c); }, "132.70", "0", "0", "000", "23.89"},
        {"I desconto no meio centavo", [](Caso& c) { c.flag("I"); descontoNoMeioCentavo(c); }, "0", "132.70", "0", "040", "0"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const auto r = roda(k.prepara);
        // An unexpected stop ends the whole table here, with its messages in the failure, since
        // the fields compared below would not have been written.
        ASSERT_FALSE(r.parou) << r.mensagens.join('|').toStdString();
        EXPECT_EQ(r.item.moeda("Bt_Icms"), M(k.bt));
        EXPECT_EQ(r.item.moeda("Bi_Icms"), M(k.bi));
        EXPECT_EQ(r.item.moeda("Bo_Icms"), M(k.bo));
        EXPECT_EQ(r.item.texto("SIT_TRIBUT"), QLatin1String(k.cst));
        // The code must agree in both places: the item's field and the shared result that other
        // routines read.
        EXPECT_EQ(r.valores.cstIcmsCalculado, QLatin1String(k.cst));
        EXPECT_EQ(r.item.moeda("Vlr_Icms"), M(k.vlrIcms));
    }
}

TEST(ImpostosItem, BaseReduzidaComIpiNaBaseEContribuicoes)
{
    Caso c;
    c.linhas["A"] = linha("61.11", "18");
    c.e.produto.perIpiS = M("10");
    c.e.natureza->ipi = "T";
    // "S" adds the IPI to the ICMS base before the reduction: (1,000 + 100) x 61.11 % = 672.21,
    // and 18 % of it is 120.9978, written as 121.00.
    c.e.item.calcIcmIpi = "S";
    c.e.extensao.percPis = M("1.65");
    c.e.extensao.percCofins = M("7.6");
    auto r = c.roda();
    // The reduction is the complement of the taxed share: 100 - 61.11.
    EXPECT_EQ(r.extensao.moeda("PercRedBaseCalcICMS"), M("38.89"));
    EXPECT_EQ(r.extensao.texto("ModBC_Icms"), "3");
    // The reduction and the IPI touch only the ICMS: PIS and COFINS stay on the full 1,000.00.
    EXPECT_EQ(r.extensao.moeda("VlrBasePis"), M("1000"));
    EXPECT_EQ(r.item.moeda("Vlr_Pis"), M("16.50"));
    EXPECT_EQ(r.item.moeda("Vlr_Cofins"), M("76.00"));
    EXPECT_EQ(r.extensao.texto("SitTribut_Pis"), "001");
    EXPECT_EQ(r.extensao.texto("SitTribut_Cofins"), "001");
    EXPECT_EQ(r.extensao.texto("SitTribut_Ipi"), "050");
    EXPECT_EQ(r.item.moeda("Vlr_Ipi"), M("100"));
    EXPECT_EQ(r.item.moeda("AliquotaIPI"), M("10"));
    EXPECT_EQ(r.item.moeda("Bt_Icms"), M("672.21"));
    EXPECT_EQ(r.item.moeda("Vlr_Icms"), M("121.00"));
    EXPECT_EQ(r.item.moeda("Aliq_Icms"), M("18"));
    EXPECT_EQ(r.valores.aliquotaIcmsCalculada, M("18"));

    // The same item without the IPI in the base: back to 611.10 and 110.00.
    c.e.item.calcIcmIpi = "N";
    r = c.roda();
    EXPECT_EQ(r.item.moeda("Bt_Icms"), M("611.10"));
    EXPECT_EQ(r.item.moeda("Vlr_Icms"), M("110.00"));
}

TEST(ImpostosItem, ValorDescontoQuantidadeEArredondamento)
{
    {
        SCOPED_TRACE("10% de 33,33 tira 3,33; o IPI fica sobre o valor sem desconto");
        Caso c;
        c.e.item.quantidade = M("1");
        c.e.item.precoUnit = M("33.33");
        c.e.item.vlrDescIt = M("10");
        // "P" reads the 10 as a percentage: 3.333 is cut to 3.33 and the ICMS base is 30.00. Left
        // unset, as in the next block, the discount is an amount.
        c.e.item.descItPV = "P";
        c.e.natureza->ipi = "T";
        c.e.produto.perIpiS = M("10");
        const auto r = c.roda();
        EXPECT_EQ(r.item.moeda("Bt_Icms"), M("30.00"));
        EXPECT_EQ(r.item.moeda("Bt_Ipi"), M("33.33"));
        EXPECT_EQ(r.item.moeda("Vlr_Ipi"), M("3.33"));
    }
    {
        SCOPED_TRACE("desconto em valor");
        Caso c;
        c.e.item.vlrDescIt = M("0.50");
        EXPECT_EQ(c.roda().item.moeda("Bt_Icms"), M("999.50"));
    }
    {
        SCOPED_TRACE("quantidade zero: so IndTotal");
        Caso c;
        // With no quantity there is nothing to value, yet IndTotal is decided earlier and is still
        // written: "N" here, because the item's nature keeps it out of the total.
        c.e.item.quantidade = Moeda();
        c.e.naturezaItem->naoSomaTotalProdServ = "S";
        const auto r = c.roda();
        EXPECT_TRUE(r.item.vazio());
        // ASSERT on the size proves that IndTotal is the only extension field written.
        ASSERT_EQ(r.extensao.lista().size(), 1u);
        EXPECT_EQ(r.extensao.texto("IndTotal"), "N");
    }
    {
        SCOPED_TRACE("instalacao 172 valoriza a segunda quantidade; 102 as pecas");
        Caso c;
        c.e.filial.fatModNf = 172;
        // Quantity 3 at 100.00 gives 300.00, although the main quantity is still 10.
        c.e.item.quantidade2 = M("3");
        EXPECT_EQ(c.roda().item.moeda("Bt_Icms"), M("300"));
        // The second quantity stays set to 3, so the 400.00 below can only come from the 4 pieces.
        c.e.filial.fatModNf = 102;
        c.e.item.qtdPecas = M("4");
        EXPECT_EQ(c.roda().item.moeda("Bt_Icms"), M("400"));
    }
    {
        SCOPED_TRACE("metro cubico, preco por peca, sem arredondar a centavos");
        Caso c;
        // The cubic metre path is taken with this installation, the document kind "PED" and the
        // unit "M3" together, and "PC" makes the price count per piece.
        c.e.filial.fatModNf = 73;
        c.e.especieDocumento = "PED";
        c.e.produto.unidPad = "M3";
        c.e.item.unidPreco = "PC";
        c.e.item.precoUnit = M("50");
        c.e.item.qtdPecas = M("3");
        // The volume is worked out from the pieces: 3 x 2 x 0.5 x 0.1 = 0.3, which differs from
        // the 0.2 given as quantity.
        c.e.item.compriment = M("2");
        c.e.item.altura = M("0.5");
        c.e.item.largura = M("0.1");
        // The value is read from Bo_Ipi because the nature's IPI flag is "N", which puts the whole
        // value there. Rounding to cents would have turned 99.9999 into 100.00.
        c.e.item.quantidade = M("0.2");
        // 150 / 0.3 = 500; x 0.2 = 100; / 3 = 33.3333; x 3 = 99.9999
        EXPECT_EQ(c.roda().item.moeda("Bo_Ipi"), M("99.9999"));
    }
    {
        SCOPED_TRACE("um empate: meio para cima e ABNT 5891");
        Caso c;
        c.e.item.quantidade = M("1");
        c.e.item.precoUnit = M("100.25"); // 18% = 18.045
        EXPECT_EQ(c.roda().item.moeda("Vlr_Icms"), M("18.05"));
        // The reader is global and is consulted at each calculation. Under this rule a tie goes to
        // the even cent, so 18.045 becomes 18.04 instead of 18.05.
        defineLeitorRegraArredondamento([] { return QString::fromUtf16(RegraAbnt5891); });
        EXPECT_EQ(c.roda().item.moeda("Vlr_Icms"), M("18.04"));
        // Puts the default rule back. Left in place, the even-cent rule would reach later tests in
        // the same process and change their ties.
        defineLeitorRegraArredondamento({});
    }
}

// Base and value are compared with Bt_Substit and Vlr_IcmSub; a row of two zeros means that no
// substitution was charged.
struct CasoSt {
    const char* nome;
    Prepara prepara;
    const char *base, *valor, *cst;
};

TEST(ImpostosItem, SubstituicaoGenericaEPorInstalacao)
{
    // The full set of conditions for the generic calculation, which the cases below then break one
    // at a time. The base is 1,000 x 1.40 = 1,400; at the state's 18 % that is 252.00, less the
    // own ICMS of 120.00 at 12 %, leaving 132.00.
    auto generica = [](Caso& c) {
        c.e.substituicaoGenerica = true;
        c.linhas["A"] = linha("100", "12", "40");
        c.substituido();
        c.e.cliente.revenda = true;
        c.estadoSt();
    };
    // Installation 191 charges only with all of this in place and from September 2009 on. The own
    // ICMS is at 18 % here, so 252.00 - 180.00 = 72.00.
    auto industria = [](Caso& c) {
        c.e.filial.fatModNf = 191;
        c.e.filial.nome = "MATRIZ INDUSTRIA";
        c.e.item.natOper = 6401;
        c.linhas["A"].percSubst = M("40");
        c.estadoSt();
        c.e.cliente.revenda = true;
        c.e.cliente.inscEst = "123";
    };
    // Outside the generic switch each installation has its own rule. For 41 the base is the gap to
    // list 6: (10 - 8) x 100 = 200, at 18 % = 36.00, and nothing once the price reaches the list.
    // For 99 the own rate is 17 %: 1,244.16 x 17 % - 170.00 = 41.51. For 11 the product's IPI
    // enters the base although the nature's IPI flag is "N": 1,100 x 1.40 = 1,540.
    const CasoSt casos[] = {
        {"generica", generica, "1400", "132", "010"},
        {"generica com IPI na base", [&](Caso& c) { generica(c); c.e.naturezaItem->ipi = "T"; c.e.produto.perIpiS = M("10"); }, "1540", "157.20", "010"},
        {"generica, cliente nao revenda", [&](Caso& c) { generica(c); c.e.cliente.revenda = false; }, "0", "0", "010"},
        {"generica, natureza I vira 30", [&](Caso& c) { generica(c); c.flag("I"); c.e.naturezaItem->icms = "T"; }, "0", "0", "030"},
        {"generica, retida antes", [&](Caso& c) { generica(c); c.linhas.clear(); c.e.item.sitTribut = "060"; }, "0", "0", "000"},
        {"desligada, outra instalacao", [](Caso& c) { c.substituido(); c.linhas["A"].percSubst = M("40"); c.e.cliente.revenda = true; c.estadoSt(); }, "0", "0", "010"},
        {"150 multiplicador 20", [](Caso& c) { c.e.filial.fatModNf = 150; c.e.produto.multiplicador = M("20"); c.e.cliente.revenda = true; }, "1200", "24", "010"},
        {"150 multiplicador 30", [](Caso& c) { c.e.filial.fatModNf = 150; c.e.produto.multiplicador = M("30"); c.e.cliente.revenda = true; }, "1300", "36.40", "010"},
        {"41 abaixo da lista 6", [](Caso& c) { c.e.filial.fatModNf = 41; c.e.produto.lista6 = M("10"); c.e.item.precoUnit = M("8"); c.e.item.quantidade = M("100"); }, "200", "36", "000"},
        {"41 na lista 6, produto ST", [](Caso& c) { c.e.filial.fatModNf = 41; c.e.produto.lista6 = M("10"); c.e.item.precoUnit = M("10"); c.e.item.quantidade = M("100"); c.substituido(); }, "0", "0", "060"},
        {"99", [](Caso& c) { c.e.filial.fatModNf = 99; c.substituido(); c.linhas["A"] = linha("100", "17"); c.e.cabecalho.dtEntrada = QDate(2008, 1, 31); }, "1244.16", "41.51", "000"},
        {"99 pauta depois de 200801", [](Caso& c) { c.e.filial.fatModNf = 99; c.substituido(); c.linhas["A"] = linha("100", "17"); c.e.produto.lista3 = M("20"); c.e.produto.lista4 = M("10"); c.e.item.precoUnit = M("10"); c.e.item.quantidade = M("100"); }, "1800", "136", "000"},
        {"191 industria", industria, "1400", "72", "010"},
        {"191 industria antes de 200909", [&](Caso& c) { industria(c); c.e.cabecalho.dtEntrada = QDate(2009, 8, 31); }, "0", "0", "010"},
        {"191 sem industria", [](Caso& c) { c.e.filial.fatModNf = 191; c.e.item.natOper = 5405; }, "0", "0", "060"},
        {"11", [](Caso& c) { c.e.filial.fatModNf = 11; c.e.item.natOper = 5411; c.linhas["A"].percSubst = M("40"); c.estadoSt(); c.e.produto.perIpiS = M("10"); }, "1540", "97.20", "010"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const auto r = roda(k.prepara);
        ASSERT_FALSE(r.parou);
        EXPECT_EQ(r.item.moeda("Bt_Substit"), M(k.base));
        EXPECT_EQ(r.item.moeda("Vlr_IcmSub"), M(k.valor));
        // The base has to reach the shared result as well as the item's field.
        EXPECT_EQ(r.valores.baseSubstituicaoItem, M(k.base));
        EXPECT_EQ(r.item.texto("SIT_TRIBUT"), QLatin1String(k.cst));
    }
}

// Fixes a difference that is easy to mistake for an error: the rate reported in the extension is
// not the one behind the value, and both must stay as they are.
TEST(ImpostosItem, SubstituicaoGenericaInformaUmaAliquotaEUsaOutra)
{
    Caso c;
    c.e.substituicaoGenerica = true;
    c.linhas["A"] = linha("100", "12", "40");
    c.linhas["A"].modBcST = "";
    c.substituido();
    c.e.cliente.revenda = true;
    c.estadoSt();
    const auto r = c.roda();
    EXPECT_EQ(r.extensao.moeda("PICMSST"), M("12")); // ICMS_SAI; the value used PercIcms 18
    EXPECT_EQ(r.extensao.texto("ModBC_IcmsST"), "4");
    EXPECT_EQ(r.extensao.moeda("VlrBaseIcmsST_RetAnt"), Moeda());
    // 1,400 x 18 % - 120.00. With the reported 12 % it would have been 168.00 - 120.00 = 48.00.
    EXPECT_EQ(r.valores.valorSubstituicaoItem, M("132"));
}

// The code is the expected SitTribut_Ipi, and the last member tells whether the header result must
// contain IpiSuspenso.
struct CasoIpi {
    const char* nome;
    Prepara prepara;
    const char* codigo;
    const char *bt, *bi, *bo, *valor;
    bool suspenso;
};

TEST(ImpostosItem, IpiCodigoValorESuspensao)
{
    // Builds the preparation for one flag, rate and CFOP. Capturing by value matters, because the
    // returned function runs after this one has ended. Only the document's nature receives the
    // flag.
    auto ipi = [](const char* flag, const char* aliq, int cfop = 5102) {
        return [=](Caso& c) {
            c.e.natureza->ipi = flag;
            c.e.produto.perIpiS = M(aliq);
            c.e.item.natOper = cfop;
        };
    };
    // Prepares a client with suspended IPI on CFOP 5101, varying what decides whether the
    // suspension holds: the entry date, the installation and the product's own-production mark.
    auto suspenso = [](QDate d, int fat = 0, const char* producao = "") {
        return [=](Caso& c) {
            c.e.natureza->ipi = "T";
            c.e.produto.perIpiS = M("10");
            c.e.item.natOper = 5101;
            c.e.cliente.ipiSuspenso = true;
            c.e.cabecalho.dtEntrada = d;
            c.e.filial.fatModNf = fat;
            c.e.produto.producao = producao;
        };
    };
    // An exit and an entry with the same flag differ in the tens digit of the code: 050 and 000,
    // 052 and 002, 099 and 049. A taxed item without a rate becomes 051, or 001 on entry, with its
    // value moved to Bo_Ipi, or to Bi_Ipi at installation 8. In the last case only the header has
    // an import CFOP; the item keeps 5102, so it is calculated here and the typed 55.00 is kept.
    const CasoIpi casos[] = {
        {"T com aliquota", ipi("T", "10"), "050", "1000", "0", "0", "100", false},
        {"T sem aliquota", ipi("T", "0"), "051", "0", "0", "1000", "0", false},
        {"T sem aliquota, instalacao 8", [&](Caso& c) { ipi("T", "0")(c); c.e.filial.fatModNf = 8; }, "051", "0", "1000", "0", "0", false},
        {"T entrada", ipi("T", "10", 1102), "000", "1000", "0", "0", "100", false},
        {"T entrada sem aliquota", ipi("T", "0", 1102), "001", "0", "0", "1000", "0", false},
        {"I", ipi("I", "10"), "052", "0", "1000", "0", "0", false},
        {"I entrada", ipi("I", "10", 1102), "002", "0", "1000", "0", "0", false},
        {"O", ipi("O", "10"), "053", "0", "0", "1000", "0", false},
        {"N entrada", ipi("N", "10", 1102), "003", "0", "0", "1000", "0", false},
        {"E", ipi("E", "10"), "054", "0", "0", "1000", "0", false},
        {"S", ipi("S", "10"), "055", "0", "0", "1000", "0", false},
        {"outra letra", ipi("X", "10"), "099", "0", "0", "0", "0", false},
        {"outra letra, entrada", ipi("X", "10", 1102), "049", "0", "0", "0", "0", false},
        {"suspenso desde 20021001", suspenso(QDate(2002, 10, 1)), "055", "0", "0", "1000", "0", true},
        {"suspenso antes da data: cobra, mas o codigo e 55", suspenso(QDate(2002, 9, 30)), "055", "1000", "0", "0", "100", false},
        {"121 sem producao propria", suspenso(QDate(2024, 1, 1), 121, "N"), "055", "1000", "0", "0", "100", false},
        {"121 producao propria", suspenso(QDate(2024, 1, 1), 121, "S"), "055", "0", "0", "1000", "0", true},
        {"importacao com IPI digitado", [&](Caso& c) { ipi("T", "10")(c); c.e.cabecalho.natOper = 3102; c.e.item.vlrIpi = M("55"); }, "050", "1000", "0", "0", "55", false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const auto r = roda(k.prepara);
        EXPECT_EQ(r.extensao.texto("SitTribut_Ipi"), QLatin1String(k.codigo));
        EXPECT_EQ(r.item.moeda("Bt_Ipi"), M(k.bt));
        EXPECT_EQ(r.item.moeda("Bi_Ipi"), M(k.bi));
        EXPECT_EQ(r.item.moeda("Bo_Ipi"), M(k.bo));
        EXPECT_EQ(r.item.moeda("Vlr_Ipi"), M(k.valor));
        // Only the presence of the field is checked. It is absent when the tax is charged, even
        // where the code is already 055.
        EXPECT_EQ(r.cabecalho.contem("IpiSuspenso"), k.suspenso);
    }
}

TEST(ImpostosItem, CsosnLeABaseSubstituidaQueOItemTemAoSerCalculado)
{
    // Installation 99 leaves the item's substitution base for the end of the
    // run, so the Simples code sees the one of the previous valuation.
    Caso c;
    c.e.filial.fatModNf = 99;
    c.e.filial.simples = true;
    // With the margin of 40 in the rate row, this gives the item a substitution code, which the
    // Simples code depends on.
    c.substituido();
    c.linhas["A"] = linha("100", "17", "40"); // code 10
    auto r = c.roda();
    EXPECT_EQ(r.item.moeda("Bt_Substit"), M("1244.16"));
    EXPECT_EQ(r.extensao.texto("CSOSN"), "102");
    // The engine does not write back into its input, so the test does what a second valuation of a
    // saved item would see. Only this field changes between the runs, and the Simples code moves
    // from 102 to 202.
    c.e.item.btSubstit = M("1244.16");
    r = c.roda();
    EXPECT_EQ(r.extensao.texto("CSOSN"), "202");
}

// The 10 % bonus lowers the bases to 900.00 and the ICMS to 162.00. The IPI amount stays at 10 %
// of the full 1,000.00, so it does not match its own reported base.
TEST(ImpostosItem, BonificacaoReduzAsBasesMasNaoOIpi)
{
    Caso c;
    c.e.cabecalho.percBonif = M("10");
    c.e.natureza->ipi = "T";
    c.e.produto.perIpiS = M("10");
    // Makes the IPI amount also appear as a credit in VLR_CREIPI.
    c.e.naturezaItem->geraCredIpiAutomatico = "S";
    const auto r = c.roda();
    EXPECT_EQ(r.item.moeda("Bt_Icms"), M("900"));
    EXPECT_EQ(r.item.moeda("Vlr_Icms"), M("162"));
    EXPECT_EQ(r.item.moeda("Bt_Ipi"), M("900"));
    EXPECT_EQ(r.item.moeda("Vlr_Ipi"), M("100"));
    EXPECT_EQ(r.item.moeda("VLR_CREIPI"), M("100"));
}

// Under flag "S" the taxed share of 60 % leaves 400.00 in Bi_SGaucho and no ICMS rate, while PIS
// and ISSQN still work on the whole 1,000.00.
TEST(ImpostosItem, FlagSDeixaAReducaoNaBaseGaucha)
{
    Caso c;
    c.flag("S");
    c.linhas["A"] = linha("60", "18");
    c.e.extensao.percPis = M("1.65");
    // The service settings are read from the item's nature. With both in place the ISSQN is 5 % of
    // 1,000.00, or 50.00.
    c.e.naturezaItem->servicos = true;
    c.e.naturezaItem->issqn = "T";
    c.e.cabecalho.percIssqn = M("5");
    const auto r = c.roda();
    EXPECT_EQ(r.item.moeda("Bi_SGaucho"), M("400"));
    EXPECT_EQ(r.item.moeda("Aliq_Icms"), Moeda());
    EXPECT_EQ(r.extensao.moeda("VlrBasePis"), M("1000"));
    EXPECT_EQ(r.extensao.moeda("BaseIssqn"), M("1000"));
    EXPECT_EQ(r.extensao.moeda("VlrIssqn"), M("50"));
}

// Messages and the stop are expected separately, because a message can also be a mere warning.
struct CasoParada {
    const char* nome;
    Prepara prepara;
    QStringList mensagens;
    bool parou;
};

TEST(ImpostosItem, MensagensDeParadaEAviso)
{
    // Pieces without dimensions give a volume of zero, and the item must then count as having no
    // value instead of being divided by it.
    auto metroCubicoSemLargura = [](Caso& c) {
        c.e.filial.fatModNf = 73;
        c.e.especieDocumento = "PED";
        c.e.produto.unidPad = "M3";
        c.e.item.qtdPecas = M("2");
        c.e.gravarItemComFoco = true;
    };
    // Ten units at 0.0001 make 0.001, which is zero in cents. That stops the run only while the
    // save button has the focus, and not at installation 103. For the deposit cases no deposit row
    // is supplied, so the message names the item's code 7. At installation 95 a discount equal to
    // the whole value only warns.
    const CasoParada casos[] = {
        {"valor zero com o botao de gravar em foco", [](Caso& c) { c.e.item.precoUnit = M("0.0001"); c.e.gravarItemComFoco = true; }, {"item com valor zerado"}, true},
        {"valor zero sem o foco segue", [](Caso& c) { c.e.item.precoUnit = M("0.0001"); }, {}, false},
        {"valor zero na instalacao 103 segue", [](Caso& c) { c.e.item.precoUnit = M("0.0001"); c.e.gravarItemComFoco = true; c.e.filial.fatModNf = 103; }, {}, false},
        {"metro cubico sem dimensoes", metroCubicoSemLargura, {"item com valor zerado"}, true},
        {"natureza nao cadastrada", [](Caso& c) { c.e.natureza.reset(); c.e.item.complNatOp = "A"; },
         {"Natureza de operacao nao cadastrada: 5102-A",
          "Acesse o cadastro de natureza de operação e confira se os campos de Tributação estão corretos : ICMS, IPI, PIS e COFINS."},
         true},
        {"flag de ICMS errada", [](Caso& c) { c.flag("X"); }, {"Tributacao de icms da CFOP errada"}, true},
        {"deposito nao cadastrado", [](Caso& c) { c.e.filial.tipoTributo = "DP"; c.e.item.codDeposi = 7; }, {"Deposito Nao cadastrado :7"}, true},
        {"flag S sem o deposito", [](Caso& c) { c.flag("S"); c.e.filial.tipoTributo = "DP"; c.e.item.codDeposi = 7; }, {"Deposito Nao cadastrado :7"}, true},
        {"bases zero na instalacao 95", [](Caso& c) { c.e.filial.fatModNf = 95; c.e.item.vlrDescIt = M("1000"); }, {"Bases do icms = zero"}, false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const auto r = roda(k.prepara);
        EXPECT_EQ(r.mensagens, k.mensagens);
        EXPECT_EQ(r.parou, k.parou);
        // A stop keeps what was written before it, and writes nothing after.
        EXPECT_EQ(r.extensao.texto("IndTotal"), "S");
        // The CST is written after the points where a run can stop, so its absence shows that the
        // run really ended there.
        if (k.parou)
            EXPECT_FALSE(r.item.contem("SIT_TRIBUT"));
    }
}

TEST(ImpostosItem, Instalacao95MarcaAVendaEZeraImpostosDoTipo3)
{
    Caso c;
    c.e.filial.fatModNf = 95;
    // This is the item's own note type; the header keeps type 1. Without it the taxes below would
    // be 180.00 and 100.00.
    c.e.item.tipoNota = 3;
    c.e.natureza->ipi = "T";
    c.e.produto.perIpiS = M("10");
    const auto r = c.roda();
    EXPECT_EQ(r.item.texto("Cod_Venda"), "X");
    EXPECT_TRUE(r.mensagens.isEmpty());
    EXPECT_EQ(r.item.moeda("Vlr_Icms"), Moeda());
    EXPECT_EQ(r.item.moeda("Vlr_Ipi"), Moeda());
}

// An item with an import CFOP is only flagged and gets no item fields, so the caller must test
// importacao before using the result.
TEST(ImpostosItem, ImportacaoFicaParaASuaRotina)
{
    Caso c;
    c.e.item.natOper = 3102;
    const auto r = c.roda();
    EXPECT_TRUE(r.importacao);
    EXPECT_TRUE(r.item.vazio());
}

TEST(ImpostosItem, CustoDoItem)
{
    // A longer code is cut to its first three characters, "0201" to "020".
    const auto c = custoItemNota(M("3"), M("1.3333"), "0201", QDate(2024, 5, 2));
    EXPECT_EQ(c.texto("SIT_TRIBUT"), "020");
    // The cost is not rounded to cents: 3 x 1.3333 stays 3.9999, so it is compared as a real
    // number.
    EXPECT_DOUBLE_EQ(c.real("Vlr_Custo"), 3 * 1.3333);
    EXPECT_EQ(c.moeda("UltimoCust"), M("1.3333"));
    // With no code to carry, the field is left out altogether, so a CST already in the row is not
    // overwritten.
    EXPECT_FALSE(custoItemNota(M("1"), M("1"), QString(), QDate(2024, 5, 2)).contem("SIT_TRIBUT"));
}

} // namespace
