// Import items on plain values: 10 x 100.00 from abroad (origin "1") with
// duty 10 %, IPI 5 %, ICMS 18 %, PIS 1.65 % and COFINS 7.6 %, on a document
// of 2,000.00 of products with 50.00 of customs expenses and 100.00 of
// freight; each case changes what it is about. The cursor form is run once
// on both engines, with the duty row read from the table.

#include "invoicing/impostos/importacao_item.h"

#include "core/arredondamento.h"
#include "data/modulos/dm_movped.h"
#include "fatura_fixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace krav;

namespace {

Moeda M(const char* t) { return Moeda::deDouble(QString::fromLatin1(t).toDouble()); }

NaturezaImposto natureza(int cfop, const char* icms)
{
    NaturezaImposto n;
    n.codNatOpe = cfop;
    n.icms = QLatin1String(icms);
    n.ipi = QStringLiteral("T");
    return n;
}

// The base item is worth 10 x 100.00 = 1,000.00 of a document of 2,000.00, so its share by value
// is 50 %. It is built anew on each call, which lets a case change it freely without touching the
// next one.
EntradaImportacaoItem importacao()
{
    EntradaImportacaoItem e;
    EntradaImpostosItem& m = e.motor;
    m.item.quantidade = M("10");
    m.item.precoUnit = M("100");
    m.item.natOper = 3102;
    m.item.sitTribut = QStringLiteral("1");
    m.cabecalho.natOper = 3102;
    m.cabecalho.percIcms = M("18");
    m.cabecalho.dtEntrada = QDate(2024, 3, 15);
    m.produto.sitTribut = QStringLiteral("1");
    m.produto.substTrib = QStringLiteral("N");
    m.produto.perIpiS = M("5");
    // The two natures are separate copies. A case that changes only motor.natureza leaves
    // naturezaItem with the ICMS flag "T" and CFOP 3102.
    m.natureza = m.naturezaItem = natureza(3102, "T");
    EstadoImposto est;
    est.regiaoFisc = QStringLiteral("A");
    est.icmsEnt = M("20");
    m.estado = est;
    // This rate also grosses up the ICMS base, since the tax is part of its own base: (1,000 + 100
    // duty + 25 + 50 + 57.50 IPI + 23.91 + 110.13) / 0.82 = 1,666.5122, and 18 % of that is
    // 299.9722.
    e.aliqIcmsItem = M("18");
    e.despAduaneira = M("50");
    e.vlrTotProd = M("2000");
    e.frete = M("100");
    e.percPis = M("1.65");
    e.percCofins = M("7.6");
    // This field is optional: resetting it stands for a missing duty row, which is expected to
    // give a duty of 0 and not an error.
    e.percImportacao = M("10");
    return e;
}

using Campos = std::map<QString, const char*>;

// One row of the table. The maps hold only the fields a case cares about, and the last two lists
// default to empty so that ordinary cases can leave them out.
struct Caso {
    const char* nome;
    // May be empty, as in the first case, which runs the base item unchanged. The loop tests it
    // first because calling an empty std::function throws.
    std::function<void(EntradaImportacaoItem&)> prepara;
    Campos item, extensao;
    QStringList mensagens = {};
    QStringList erros = {};
};

// Looks up each expected field in what the calculation wrote. Fields that were written but are not
// expected pass unnoticed, so a case that must prove a field absent needs a check of its own.
void confere(const CamposEscritos& escritos, const Campos& esperados, const char* onde)
{
    for (const auto& [campo, valor] : esperados) {
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(QLatin1String(onde), campo).toStdString());
        const CamposEscritos::Valor* v = escritos.procura(campo);
        // ASSERT leaves only this helper, so the null pointer is not read below and the caller
        // goes on with its other checks.
        ASSERT_NE(v, nullptr);
        // The type actually written decides the comparison: the expected text is turned into an
        // amount for a Moeda and compared as text otherwise, so "1150" can match whatever the
        // number of decimals.
        if (const Moeda* m = std::get_if<Moeda>(v))
            EXPECT_EQ(*m, M(valor)) << m->paraDouble();
        else
            EXPECT_EQ(std::get<QString>(*v), QLatin1String(valor));
    }
}

TEST(ImportacaoItem, CasosDeValoracao)
{
    // The text after the hyphen is the item's nature complement, which the base item leaves unset.
    const QString naoCadastrada = QStringLiteral("Natureza de operacao nao cadastrada: 3102-");
    // Shares follow the discounted value: in the "desconto" case 900 / 2,000 = 45 %, hence 22.50
    // of expenses and 45.00 of freight. Without a duty row the IPI base is 1,000 + 0 + 50 = 1,050.
    const Caso casos[] = {
        // Duty 100.00; shares 50 %: expenses 25.00, freight 50.00; IPI over
        // 1,150.00; PIS and COFINS over 1,315.061 / 90.75; the ICMS base
        // 1,366.54 / 0.82 carries its own 18 %.
        {"documento inteiro", {},
         {{"Vlr_BaseImpImport", "1000"}, {"Vlr_ImpImport", "100"}, {"Desp_Aduaneira", "25"}, {"BT_IPI", "1150"},
          {"VLR_IPI", "57.5"}, {"AliquotaIPI", "5"}, {"Vlr_Pis", "23.91"}, {"Vlr_Cofins", "110.13"},
          {"BT_ICMS", "1666.5122"}, {"BI_ICMS", "0"}, {"Vlr_Icms", "299.9722"}, {"Aliq_Icms", "18"}, {"SIT_TRIBUT", "100"}},
         {{"ModBC_Icms", "3"}, {"Vlr_Frete", "50"}, {"SitTribut_Ipi", "100"}, {"VlrBasePis", "265.061"},
          {"SitTribut_Pis", "101"}, {"CSOSN", ""}}},
        // The discount lowers the customs value (and the duty) but not the
        // IPI base's goods: 1,000 + 90 + 45.
        {"desconto", [](EntradaImportacaoItem& e) { e.motor.item.vlrDescIt = M("100"); },
         {{"Vlr_BaseImpImport", "900"}, {"Vlr_ImpImport", "90"}, {"Desp_Aduaneira", "22.5"}, {"BT_IPI", "1135"}},
         {{"Vlr_Frete", "45"}}},
        // 10 % of 147.45 is 14.745: rounded to cents as every cent amount
        // (14.75), not to the even cent.
        {"desconto percentual no meio centavo",
         [](EntradaImportacaoItem& e) {
             e.motor.item.quantidade = M("1");
             e.motor.item.precoUnit = M("147.45");
             e.motor.item.vlrDescIt = M("10");
             // "P" makes the discount a percentage. Without it the same field is an amount, as in
             // the "desconto" case, where 100 is taken off 1,000.
             e.motor.item.descItPV = "P";
         },
         {{"Vlr_BaseImpImport", "132.70"}}, {}},
        // 1.0001 x 50 % = 0.50005: half up, never to the even 0.5000.
        {"quatro casas meio para cima",
         [](EntradaImportacaoItem& e) {
             e.motor.item.quantidade = M("1");
             e.motor.item.precoUnit = M("1.0001");
             e.percImportacao = M("50");
         },
         {{"Vlr_ImpImport", "0.5001"}}, {}},
        {"sem linha de imposto de importacao", [](EntradaImportacaoItem& e) { e.percImportacao.reset(); },
         {{"Vlr_ImpImport", "0"}, {"BT_IPI", "1050"}}, {}},
        {"rateio por peso",
         [](EntradaImportacaoItem& e) {
             // By weight the item counts 10 x 2 = 20 of the document's 80, or 25 %: 12.50 of the
             // 50.00 of expenses and 25.00 of the 100.00 of freight.
             e.rateioPorPeso = true;
             e.pesoProduto = M("2");
             e.pesoLiquido = M("80");
         },
         {{"Desp_Aduaneira", "12.5"}}, {{"Vlr_Frete", "25"}}},
        {"produto sem peso", [](EntradaImportacaoItem& e) {
             // With no product weight the shares are zero and the text goes to the separate error
             // list. The calculation is not stopped and the message list stays empty.
             e.rateioPorPeso = true;
             e.pesoLiquido = M("80");
         },
         {{"Desp_Aduaneira", "0"}}, {{"Vlr_Frete", "0"}}, {}, {QString::fromUtf16(ProdutoSemPesoLiquido)}},
        // A document without weight or products total shares nothing out
        // instead of dividing by zero.
        {"cabecalho sem peso", [](EntradaImportacaoItem& e) { e.rateioPorPeso = true; e.pesoProduto = M("2"); },
         {{"Desp_Aduaneira", "0"}}, {{"Vlr_Frete", "0"}}},
        {"cabecalho sem total", [](EntradaImportacaoItem& e) { e.vlrTotProd = Moeda(); },
         {{"Desp_Aduaneira", "0"}, {"BT_IPI", "1100"}}, {{"Vlr_Frete", "0"}}},
        {"ipi suspenso", [](EntradaImportacaoItem& e) { e.motor.cliente.ipiSuspenso = true; },
         {{"BT_IPI", "0"}, {"BO_IPI", "1150"}, {"VLR_IPI", "0"}}, {}},
        {"isenta no simples",
         [](EntradaImportacaoItem& e) {
             // Exemption moves the whole base to BI_ICMS. The code 141 joins the product's origin
             // "1" to 41, the exempt code expected for a Simples branch.
             e.motor.natureza->icms = QStringLiteral("I");
             e.motor.filial.simples = true;
             e.motor.filial.crt = QStringLiteral("3");
             e.crtFilial = QStringLiteral("1");
         },
         {{"BT_ICMS", "0"}, {"BI_ICMS", "1666.5122"}, {"SIT_TRIBUT", "141"}}, {{"CSOSN", "900"}}},
        {"outras 5901", [](EntradaImportacaoItem& e) {
             e.motor.natureza->icms = QStringLiteral("O");
             // The CFOP picks the ending 51 for flag "O"; the base goes to BO_ICMS.
             e.motor.item.natOper = 5901;
         },
         {{"BO_ICMS", "1666.5122"}, {"SIT_TRIBUT", "151"}}, {}},
        // Margin 40 %, entry rate 20 %: base 2,333.1171, less the own ICMS.
        {"substituicao generica",
         [](EntradaImportacaoItem& e) {
             // The generic substitution needs the switch, a product marked "S", a reselling client
             // and a state with substitution, so the case sets all four.
             e.motor.substituicaoGenerica = true;
             e.motor.produto.substTrib = QStringLiteral("S");
             e.motor.cliente.revenda = true;
             e.motor.estado->substTrib = true;
             e.motor.aliqBase = [](const QString& r) -> std::optional<LinhaAliqBase> {
                 // Only region "A", the one given to the state in the base item, has a row. A
                 // lookup for another region would find nothing and the margin would be lost.
                 if (r != QLatin1String("A"))
                     return std::nullopt;
                 LinhaAliqBase l;
                 // 1,666.5122 x 1.40 = 2,333.1171; 20 % of it is 466.6234, and taking off the
                 // item's own 299.9722 leaves 166.6512.
                 l.percSubst = M("40");
                 return l;
             };
         },
         {{"Bt_Substit", "2333.1171"}, {"Vlr_IcmSub", "166.6512"}, {"SIT_TRIBUT", "110"}},
         {{"ModBC_IcmsST", "4"}, {"PICMSST", "20"}}},
        {"natureza nao cadastrada", [](EntradaImportacaoItem& e) { e.motor.natureza.reset(); },
         {{"Vlr_ImpImport", "100"}}, {}, {naoCadastrada, QStringLiteral("Tributacao da nota esta incorreta")}},
        {"flag de icms errado", [](EntradaImportacaoItem& e) { e.motor.natureza->icms = QStringLiteral("N"); },
         {{"VLR_IPI", "57.5"}}, {}, {QStringLiteral("Tributacao de icms da CFOP errada")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradaImportacaoItem e = importacao();
        if (c.prepara)
            c.prepara(e);
        const ResultadoImportacaoItem r = calculaImpostosImportacaoItem(e);
        // Checked for stopped cases too: an unknown nature still leaves the duty written, and a
        // wrong ICMS flag still leaves the IPI written.
        confere(r.r.item, c.item, "item");
        confere(r.r.extensao, c.extensao, "extensao");
        EXPECT_EQ(r.r.mensagens, c.mensagens);
        // In this table a message always means a stop. Entries in the error list do not count
        // here.
        EXPECT_EQ(r.r.parou, !c.mensagens.isEmpty());
        EXPECT_EQ(r.erros, c.erros);
        // Tied to the case's name: renaming "ipi suspenso" in the table breaks this check.
        EXPECT_EQ(r.r.cabecalho.logico(QStringLiteral("IpiSuspenso")), QString(c.nome) == QLatin1String("ipi suspenso"));
    }
}

// Zeroes one factor at a time, because either one alone must leave item, extension and error list
// empty.
TEST(ImportacaoItem, SemQuantidadeOuPrecoNadaEscreve)
{
    for (const char* campo : {"quantidade", "preco"}) {
        EntradaImportacaoItem e = importacao();
        (QLatin1String(campo) == QLatin1String("preco") ? e.motor.item.precoUnit : e.motor.item.quantidade) = Moeda();
        const ResultadoImportacaoItem r = calculaImpostosImportacaoItem(e);
        EXPECT_TRUE(r.r.item.vazio() && r.r.extensao.vazio() && r.erros.isEmpty()) << campo;
    }
}

class ImportacaoItemCursores : public teste::EmpresaFatura {};

// The duty rate comes from the product's row for the client's country, by
// one keyed read on either engine.
TEST_P(ImportacaoItemCursores, LinhaDoPaisDoCliente)
{
    // The two rows differ only in country and rate, so a read that ignored the country could not
    // satisfy both expectations below.
    teste::gravaLinha("ALIQBASE_Importacao", {{"Filial", 1}, {"Cod_Reduz", 7}, {"CodPais", "1058"}, {"Operacao", "E"},
                                              {"PercImpImportacao", 14.0}});
    teste::gravaLinha("ALIQBASE_Importacao", {{"Filial", 1}, {"Cod_Reduz", 7}, {"CodPais", "0249"}, {"Operacao", "E"},
                                              {"PercImpImportacao", 16.0}});
    EXPECT_EQ(percImpostoImportacao(banco(), 1, 7, QStringLiteral("0249")), M("16"));
    EXPECT_EQ(percImpostoImportacao(banco(), 1, 7, QStringLiteral("1058")), M("14"));
    // A product or a branch without a row gives no value at all, which is distinct from a stored
    // rate of 0.
    EXPECT_FALSE(percImpostoImportacao(banco(), 1, 8, QStringLiteral("1058")).has_value());
    EXPECT_FALSE(percImpostoImportacao(banco(), 2, 7, QStringLiteral("1058")).has_value());
}

KRAV_NOS_DOIS_MOTORES(ImportacaoItemCursores);

} // namespace
