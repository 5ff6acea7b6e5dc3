// The contribution and substitution routines alone, one table each.

#include "invoicing/impostos/impostos_rotinas.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace krav;

namespace {

Moeda M(const char* t) { return Moeda::deDouble(QString::fromLatin1(t).toDouble()); }

// One row holds the inputs first and the expected results last. The base of 1000 and the quantity
// of 10 are not here because the loop gives them to each row. The tax is held by reference, so it
// has to outlive the table.
struct CasoContribuicao {
    const char* nome;
    const Contribuicao& tributo;
    const char* flag;
    const char* percItem;
    // Absent and "0" are different inputs: with no product rate the item's rate stands, while a
    // product rate of zero beats the item's 1.65 and gives code 006.
    std::optional<const char*> percProduto;
    const char* aliqQtdProduto;
    // Here perc and base are the figures in force after the calculation, whether the routine wrote
    // them or left the item's own.
    const char *codigo, *perc, *base, *valor, *aliqQtd;
};

TEST(ImpostosRotinas, PisECofins)
{
    const Contribuicao& pis = contribuicaoPis();
    const Contribuicao& cof = contribuicaoCofins();
    // The value is the percentage of the base, so 1.65 on 1000 gives 16.50. With "R" the product's
    // rate is an amount per unit: 10 units at 0.5 give a base of 10 and a value of 5. A product
    // rate of 0.65 (3 for COFINS) replaces the item's, but one of 1.65 (7.6 for COFINS) does not,
    // which is why those rows keep code 001 and the item's lower rate.
    const CasoContribuicao casos[] = {
        {"1,65 no item", pis, "T", "1.65", {}, "", "001", "1.65", "1000", "16.50", ""},
        {"0,65 no item", pis, "T", "0.65", {}, "", "001", "0.65", "1000", "6.50", ""},
        {"outra taxa no item", pis, "T", "2", {}, "", "002", "2", "1000", "20", ""},
        {"0,65 do produto vence o item", pis, "T", "1.65", "0.65", "", "003", "0.65", "1000", "6.50", ""},
        {"1,65 do produto fica de fora", pis, "T", "0.65", "1.65", "P", "001", "0.65", "1000", "6.50", ""},
        {"por unidade", pis, "T", "1.65", "0.5", "R", "003", "0.5", "10", "5", "R"},
        {"taxa zero", pis, "T", "0", {}, "", "006", "0", "0", "0", ""},
        {"produto com taxa zero", pis, "T", "1.65", "0", "", "006", "0", "0", "0", ""},
        {"monofasico", pis, "M", "1.65", {}, "", "004", "1.65", "0", "0", ""},
        {"isento", pis, "I", "1.65", {}, "", "007", "1.65", "0", "0", ""},
        {"sem incidencia", pis, "N", "1.65", {}, "", "008", "1.65", "0", "0", ""},
        {"suspenso", pis, "S", "1.65", {}, "", "009", "1.65", "0", "0", ""},
        {"outros", pis, "O", "1.65", {}, "", "099", "1.65", "0", "0", ""},
        {"COFINS 7,6", cof, "T", "7.6", {}, "", "001", "7.6", "1000", "76", ""},
        {"COFINS 3 do produto", cof, "T", "7.6", "3", "", "003", "3", "1000", "30", ""},
        {"COFINS 7,6 do produto fica de fora", cof, "T", "3", "7.6", "", "001", "3", "1000", "30", ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // Built anew for each row, so a product rate set by one row cannot linger in the next,
        // where the optional must be empty.
        EntradaContribuicao e;
        e.flag = QLatin1String(k.flag);
        e.origem = QStringLiteral("0");
        e.base = M("1000");
        e.perc = M(k.percItem);
        if (k.percProduto)
            e.percProduto = M(*k.percProduto);
        e.aliqQtdProduto = QLatin1String(k.aliqQtdProduto);
        // Ten units differ from the base of 1000, so the "R" row shows which of the two was
        // multiplied.
        e.quantidade = M("10");
        const auto r = calculaContribuicao(k.tributo, e);
        // The field names come from the tax itself, which lets the same checks serve PIS and
        // COFINS.
        const QString perc = QLatin1String(k.tributo.campoPerc), base = QLatin1String(k.tributo.campoBase);
        EXPECT_EQ(r.extensao.texto(QLatin1String(k.tributo.campoCodigo)), QLatin1String(k.codigo));
        // The rate is looked up in the result first, and where it was not written the item's rate
        // still stands. The base below follows the same rule.
        EXPECT_EQ(r.extensao.contem(perc) ? r.extensao.moeda(perc) : e.perc, M(k.perc));
        EXPECT_EQ(r.extensao.contem(base) ? r.extensao.moeda(base) : e.base, M(k.base));
        EXPECT_EQ(r.item.moeda(QLatin1String(k.tributo.campoValor)), M(k.valor));
        EXPECT_EQ(r.extensao.texto(QLatin1String(k.tributo.campoAliqQtd)), QLatin1String(k.aliqQtd));
    }
}

TEST(ImpostosRotinas, Issqn)
{
    // The base is 200 and the rate 5, so the tax is 10. It lands either in the normal pair or in
    // the retained pair, never in both, and the other pair must read zero. A null codigo means the
    // code field must be absent, which is not the same as empty.
    struct {
        const char* nome;
        bool servicos;
        const char *flag, *retido;
        const char *base, *valor, *baseRet, *valorRet, *codigo;
    } casos[] = {
        {"sem servicos", false, "T", "N", "0", "0", "0", "0", nullptr},
        {"isento", true, "I", "N", "0", "0", "0", "0", "I"},
        {"tributado", true, "T", "N", "200", "10", "0", "0", "N"},
        {"retido", true, "T", "S", "0", "0", "200", "10", "R"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // The entry is filled by position and its first two members are both amounts. Swapped,
        // they would still multiply to 10, and only the base checks would notice.
        const auto r = calculaIssqn({M("200"), M("5"), k.servicos, QLatin1String(k.flag), QLatin1String(k.retido)});
        const auto& x = r.extensao;
        EXPECT_EQ(x.moeda("PercIssqn"), M("5"));
        EXPECT_EQ(x.moeda("BaseIssqn"), M(k.base));
        EXPECT_EQ(x.moeda("VlrIssqn"), M(k.valor));
        EXPECT_EQ(x.moeda("VlrBaseISSQNRetido"), M(k.baseRet));
        EXPECT_EQ(x.moeda("VlrIssqnRetido"), M(k.valorRet));
        // Without services the code is left as it was.
        EXPECT_EQ(x.contem("CSitTribIssqn"), k.codigo != nullptr);
        // The guard keeps a null pointer from being compared as a text in the row that expects no
        // code.
        if (k.codigo)
            EXPECT_EQ(x.texto("CSitTribIssqn"), QLatin1String(k.codigo));
    }
}

TEST(ImpostosRotinas, CsosnEmOrdemComCredito)
{
    struct {
        const char* nome;
        bool simples;
        const char *crt, *flag, *k, *sit, *btSubstit;
        // The credit is the rate on the base of 1000, so 2.56 gives 25.60. It goes with 101 and
        // 201 alone: the 203 row has a rate of 1 and still expects 0.
        const char *csosn, *credito;
    } casos[] = {
        {"filial fora do Simples", false, "", "S", "2.56", "000", "0", "", "0"},
        {"regime 3", true, "3", "S", "2.56", "000", "0", "", "0"},
        {"credito", true, "1", "S", "2.56", "000", "0", "101", "25.60"},
        {"S sem credito", true, "", "S", "0", "000", "0", "900", "0"},
        {"N", true, "", "N", "0", "000", "0", "102", "0"},
        {"I", true, "", "I", "0", "000", "0", "103", "0"},
        {"S com ST", true, "", "S", "2.56", "010", "50", "201", "25.60"},
        {"N com ST", true, "", "N", "0", "070", "50", "202", "0"},
        {"I com credito e ST", true, "", "I", "1", "030", "50", "203", "0"},
        {"I sem credito com ST", true, "", "I", "0", "030", "50", "103", "0"},
        {"N com codigo 10 sem base ST", true, "", "N", "0", "010", "0", "102", "0"},
        {"E", true, "", "E", "0", "000", "0", "300", "0"},
        {"X", true, "", "X", "0", "000", "0", "400", "0"},
        {"60 sem base ST", true, "", "N", "0", "060", "0", "500", "0"},
        {"O", true, "", "O", "0", "060", "0", "900", "0"},
        {"sem flag", true, "", "", "0", "000", "0", "900", "0"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const auto r = calculaCreditoSimples({M("1000"), k.simples, QLatin1String(k.crt), QLatin1String(k.flag), M(k.k),
                                              QLatin1String(k.sit), M(k.btSubstit)});
        EXPECT_EQ(r.extensao.texto("CSOSN"), QLatin1String(k.csosn));
        EXPECT_EQ(r.extensao.moeda("CSOSN_vCredSN"), M(k.credito));
    }
}

TEST(ImpostosRotinas, SubstituicaoGenericaSemLinhaOuSemEstado)
{
    ProdutoImposto p;
    p.sitTribut = QStringLiteral("0");
    p.substTrib = QStringLiteral("S");
    EntradaSubstituicao e;
    e.baseSubst = e.basePropria = M("1000");
    // The entry keeps only the address, so p has to live as long as e is used.
    e.produto = &p;
    e.cliente.revenda = true;
    e.estado = EstadoImposto{QStringLiteral("A"), true, M("18"), M("7"), M("12")};
    // The rate table is reached through this function, so the test chooses what the lookup finds.
    // An empty optional means there is no row.
    e.aliqBase = [](const QString&) { return std::nullopt; };
    e.sitTributItem = QStringLiteral("000");
    // No row and not retained before: nothing is written.
    EXPECT_TRUE(calculaIcmsSubst(e).escrita.item.vazio());
    // Code 60 without a row: retained before, base and value zero.
    e.sitTributItem = QStringLiteral("060");
    auto r = calculaIcmsSubst(e);
    // Presence is checked apart from the amount, so that a base of zero counts as written and is
    // told from the case above, where nothing was.
    EXPECT_TRUE(r.escrita.item.contem("Bt_Substit"));
    EXPECT_EQ(r.escrita.item.moeda("Vlr_IcmSub"), Moeda());
    // A nature not taxed reduces the base by the row's percentage first.
    e.sitTributItem = QStringLiteral("000");
    // This row keeps 50% of the base, taxes at 12% and adds a margin of 40%. The 1000 becomes 500,
    // and 500 with the margin is 700.
    e.aliqBase = [](const QString&) {
        LinhaAliqBase l;
        l.baseIcms = M("50");
        l.aliquota = M("12");
        l.percSubst = M("40");
        return std::optional(l);
    };
    e.naturezaItem.icms = QStringLiteral("I");
    e.naturezaItem.codNatOpe = 1102;
    r = calculaIcmsSubst(e);
    EXPECT_EQ(r.base, M("700"));      // 500 x 1.4
    // The 126 is the state's 18% on 700, and the 60 taken off is 12% on the reduced 500, not on
    // the full 1000.
    EXPECT_EQ(r.valor, M("66"));      // 126 - 60
    EXPECT_EQ(r.escrita.extensao.moeda("PICMSST"), M("7")); // entry rate below 5001
    // Without the client's state nothing is written; without the product neither.
    e.estado.reset();
    EXPECT_TRUE(calculaIcmsSubst(e).escrita.item.vazio());
    e.produto = nullptr;
    EXPECT_TRUE(calculaIcmsSubst(e).escrita.item.vazio());
}

TEST(ImpostosRotinas, CstIpiSemCodigoAcimaDe4999ParaT)
{
    struct {
        int cfop;
        const char *flag, *codigo;
    } casos[] = {
        {5102, "T", "0"}, {5102, "I", "052"}, {5102, "O", "053"}, {5102, "N", "053"}, {5102, "E", "054"},
        {5102, "S", "055"}, {5102, "Z", "0"}, {1102, "T", "049"}, {1102, "I", "002"}, {1102, "N", "003"},
        {1102, "E", "004"}, {1102, "S", "005"}, {4999, "", "049"},
    };
    for (const auto& k : casos)
        EXPECT_EQ(cstIpi(k.cfop, QLatin1String(k.flag), QStringLiteral("0")), QLatin1String(k.codigo))
            << k.cfop << " " << k.flag;
}

} // namespace

// A tax code is its origin and two digits, each possibly empty or outside
// Latin-1; empty on both sides it is an empty text that is not null (a null
// one is written as NULL where an empty one is written as '').
TEST(ImpostosRotinas, CodigoTributoJuntaOrigemEDigitos)
{
    // The origin is a QString because it may hold characters outside Latin-1, and the digits are
    // plain bytes. A missing origin adds nothing, so "41" stays two characters long.
    struct {
        QString origem;
        const char* digitos;
        QString codigo;
    } casos[] = {
        {QStringLiteral("0"), "00", QStringLiteral("000")}, {QString(), "41", QStringLiteral("41")},
        {QStringLiteral("2"), "", QStringLiteral("2")},     {QString::fromUtf8("\u00c9\u4e2d"), "1", QString::fromUtf8("\u00c9\u4e2d1")},
    };
    // Twice over, so each is also answered from the codes made before it.
    for (int volta = 0; volta < 2; ++volta)
        for (const auto& k : casos)
            EXPECT_EQ(codigoTributo(k.origem, k.digitos), k.codigo) << k.digitos;
    // Digits from one buffer whose contents change, and a kept code changed
    // by its caller: neither reaches the next answer.
    char digitos[3] = "10";
    QString alterado = codigoTributo(QStringLiteral("0"), digitos);
    // QString shares its data until someone writes to it. The append must give the caller its own
    // copy, or the "x" would show up in the third answer below.
    alterado += QLatin1String("x");
    // The address stays the same and the text becomes "11". An answer remembered by pointer
    // instead of by content would still be 010.
    digitos[1] = '1';
    EXPECT_EQ(codigoTributo(QStringLiteral("0"), digitos), QStringLiteral("011"));
    digitos[1] = '0';
    EXPECT_EQ(codigoTributo(QStringLiteral("0"), digitos), QStringLiteral("010"));
    const QString vazio = codigoTributo(QString(), "");
    EXPECT_TRUE(vazio.isEmpty());
    // A null origin joined to empty digits is the one case where both sides add nothing, and the
    // result must still not be null.
    EXPECT_FALSE(vazio.isNull());
}

TEST(ImpostosRotinas, CamposEscritosCasamNomesEmQualquerCaixa)
{
    // A field written again under another spelling keeps its first place
    // and takes the last value; names that only look alike stay apart.
    struct Caso {
        const char *primeiro, *segundo;
        bool mesmo;
    };
    // '[' and '{' differ by the same single bit as the two cases of an ASCII letter (0x5B and
    // 0x7B), so a comparison that merely masked that bit would merge them. The accented pairs need
    // real case folding, and an accent never matches the bare letter.
    const Caso casos[] = {
        {"BT_ICMS", "BT_ICMS", true},   {"BT_ICMS", "bt_icms", true},   {"Vlr_Pis", "VLR_PIS", true},
        {"BT_ICMS", "BI_ICMS", false},  {"BT_ICMS", "BT_ICM", false},   {"A_B", "A@B", false},
        {"CAMPO[", "CAMPO{", false},    {"Pe\u00c7a", "PE\u00e7A", true}, {"Pe\u00c7a", "PeCa", false},
        // the first letter alone differing, in case or outside ASCII
        {"vlr_pis", "VLR_PIS", true},   {"[X", "{X", false},            {"\u00c9xito", "\u00e9XITO", true},
        {"\u00c9xito", "Exito", false},
    };
    for (const Caso& c : casos) {
        CamposEscritos e;
        e.define(QString::fromUtf8(c.primeiro), Moeda::deDouble(1));
        // A field in between makes the position visible: a match leaves two entries, and a new
        // name goes third, behind this one.
        e.define(QStringLiteral("OUTRO"), Moeda::deDouble(2));
        e.define(QString::fromUtf8(c.segundo), Moeda::deDouble(3));
        // Asserted and not just expected, because front() on an empty list is undefined.
        ASSERT_EQ(e.lista().size(), c.mesmo ? 2u : 3u) << c.primeiro << " / " << c.segundo;
        EXPECT_EQ(e.lista().front().first, QString::fromUtf8(c.primeiro));
        // With a match the first name now reads 3. Without one it must still read 1, untouched by
        // the later write.
        EXPECT_EQ(e.moeda(QString::fromUtf8(c.primeiro)), Moeda::deDouble(c.mesmo ? 3 : 1)) << c.primeiro;
        EXPECT_TRUE(e.contem(QString::fromUtf8(c.segundo).toLower())) << c.segundo;
    }
}

TEST(ImpostosRotinas, CamposEscritosAchamCadaNomeDepoisDeMesclasEMuitosCampos)
{
    // Against a plain list walked by name: names sharing a length and a
    // first letter, one starting outside ASCII, lists merged into an empty
    // one and into a full one, and more fields than a byte can place.
    QStringList nomes = {QStringLiteral("BT_ICMS"), QStringLiteral("BI_ICMS"), QStringLiteral("bo_icms"),
                         QStringLiteral("Vlr_Pis"), QStringLiteral("VLR_IPI"), QStringLiteral("\u00c9xito"),
                         QStringLiteral("X")};
    // Together with the seven above this makes 307 names, more than the 256 values one byte can
    // hold.
    for (int i = 0; i < 300; ++i)
        nomes << QStringLiteral("C%1").arg(i);
    std::vector<std::pair<QString, Moeda>> esperado;
    // The model the container is measured against: a walk from the start, blind to case, that
    // replaces the value but keeps the place and spelling of the first write.
    const auto poe = [&](const QString& nome, Moeda v) {
        for (auto& [n, x] : esperado)
            if (n.compare(nome, Qt::CaseInsensitive) == 0) {
                x = v;
                return;
            }
        esperado.emplace_back(nome, v);
    };
    CamposEscritos a, b, todos;
    for (qsizetype i = 0; i < nomes.size(); ++i) {
        // Names whose index divides by 3 go to b and the others to a. No name is in both, and each
        // value is the name's own index.
        CamposEscritos& alvo = i % 3 ? a : b;
        alvo.define(nomes[i], Moeda::deInteiro(i));
    }
    // The model has to be filled in the order of the merges, the names of a before those of b,
    // because the final check compares position by position.
    todos.mescla(a);
    for (qsizetype i = 0; i < nomes.size(); ++i)
        if (i % 3)
            poe(nomes[i], Moeda::deInteiro(i));
    todos.mescla(b);
    for (qsizetype i = 0; i < nomes.size(); i += 3)
        poe(nomes[i], Moeda::deInteiro(i));
    // Written again in another case, and a few new ones after the merges.
    for (qsizetype i = 0; i < nomes.size(); i += 7) {
        // Values from 1000 up lie beyond those written so far, at most 306, so a write that went
        // astray would show.
        todos.define(nomes[i].toUpper(), Moeda::deInteiro(1000 + i));
        poe(nomes[i].toUpper(), Moeda::deInteiro(1000 + i));
    }
    // Two of these are new. The accented one is already in the list in another case, so it must
    // take the value 7 in its old place, and the list ends with 309 fields.
    for (const QString& novo : {QStringLiteral("BX_ICMS"), QStringLiteral("\u00e9XITO"), QStringLiteral("Y")}) {
        todos.define(novo, Moeda::deInteiro(7));
        poe(novo, Moeda::deInteiro(7));
    }
    ASSERT_EQ(todos.lista().size(), esperado.size());
    for (size_t i = 0; i < esperado.size(); ++i) {
        // The spelling is compared exactly here, while the value below is asked for in lower case,
        // so storage and lookup are checked apart.
        EXPECT_EQ(todos.lista()[i].first, esperado[i].first) << i;
        EXPECT_EQ(todos.moeda(esperado[i].first.toLower()), esperado[i].second) << qPrintable(esperado[i].first);
    }
    // Near misses: one letter short, the same length and first letter as a real field, one past
    // the last number, and an accent dropped.
    for (const char* ausente : {"BT_ICM", "BZ_ICMS", "C300", "Exito", "Z"})
        EXPECT_FALSE(todos.contem(QLatin1String(ausente))) << ausente;
}
