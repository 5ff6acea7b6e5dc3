// The tax routines on the movement module's current rows, on both engines:
// each reads the rows it needs, writes its fields into the rows in edit and
// posts nothing.

#include "core/contexto.h"
#include "data/campo_moeda.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "products/tabelas_produtos.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

using namespace krav;
using krav::teste::TesteMotores;

namespace {

const QDate kDiaImpostos(2024, 3, 15);

Moeda M(const char* t) { return Moeda::deDouble(QString::fromLatin1(t).toDouble()); }

// Builds the key shared by the rows of Notas, Notai and NOTAI3, so that they belong to the same
// document. Fields passed in extra are added and replace a default of the same name.
QVariantMap documento(QVariantMap extra = {})
{
    QVariantMap m{{"Filial", 1}, {"Num_Nota", 50}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7}, {"DT_ENTRADA", kDiaImpostos}};
    m.insert(extra);
    return m;
}

// Stores one small document and leaves its item in edit, which is the state the routines under
// test start from. Tests then compare the row in edit with what a separate cursor finds stored.
class ImpostosCursores : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        reiniciaContexto();
        contexto().FilialAtual = 1;
        registraTabelasMovPed();
        registraTabelasFilial();
        registraTabelasProdutos();
        // Both calls return state that outlives a test. Without these resets a generic
        // substitution switched on, or a CST calculated by one test, would reach the next.
        ambienteImpostos() = AmbienteImpostos();
        valoresImpostoItem() = ValoresImpostoItem();
        using teste::gravaLinha;
        // A Simples branch: this is why the exempt nature ends in 41 and why the CSOSN fields are
        // filled.
        gravaLinha("Filial", {{"Filial", 1}, {"Simples", true}, {"Crt_CodRegTributario", "1"}});
        // The only nature stored here. An item moved to another CFOP finds none, which the stop
        // test relies on.
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"IPI", "T"}, {"PIS", "T"},
                                {"COFINS", "T"}, {"ISSQN", "T"}, {"ICMS_SIMPLES", "S"}, {"Servicos", true}});
        // The substitution value uses PercIcms, 18 %, while PICMSST reports ICMS_SAI, 12 %. The
        // rates differ, so the expected values tell them apart.
        gravaLinha("Estado", {{"ESTADO", "SP"}, {"REGIAOFISC", "A"}, {"PercIcms", 18.0}, {"ICMS_ENT", 7.0},
                              {"ICMS_SAI", 12.0}, {"Subst_Trib", true}});
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}, {"ESTADO", "SP"}, {"Revenda", true}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"SIT_TRIBUT", "0"}, {"SUBST_TRIB", "S"},
                                {"PER_IPI_S", 10.0}, {"ULTIMOCUST", 2.5}});
        // The row's 12 % wins over the 17 % in the document header: the ICMS expected for 1,000.00
        // is 120.00, not 170.00.
        gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 10}, {"REGIAOFISC", "A"}, {"ALIQUOTA", 12.0},
                                {"BASEICMS", 100.0}, {"PercSubst", 40.0}});
        gravaLinha("Notas", documento({{"Nat_Oper", 5102}, {"PERC_ICMS", 17.0}, {"PERC_ISSQN", 5.0}}));
        // "N" in CalcIcmIpi keeps the 100.00 of IPI out of the ICMS base, which stays at 1,000.00.
        // The IPI still enters the substitution base.
        gravaLinha("Notai", documento({{"Num_Item", 1}, {"Cod_Reduz", 10}, {"QUANTIDADE", 10.0}, {"PRECO_UNIT", 100.0},
                                       {"Nat_Oper", 5102}, {"CalcIcmIpi", "N"}}));
        gravaLinha("NOTAI3", documento({{"Num_Item", 1}, {"PercPis", 1.65}, {"PercCofins", 7.6},
                                        {"CSOSN_pCredSN", 2.0}, {"IssqnRetido", "N"}}));
        TDMMovPed& m = DMMovPed();
        m.TNotas.Open();
        m.TClifor.Open();
        // The client cursor has to stand on the document's client before any calculation. ASSERT
        // in SetUp makes a missing row fail here and skips the test body.
        ASSERT_TRUE(m.TClifor.Locate("Filial;Cod_Clifor", QVariantList{1, 7}));
        m.TNotai.Open();
        // The item is put in edit here, but TNotai_3 is not even opened: the routines do that, or
        // a test that needs to fill it first.
        m.TNotai.Edit();
    }
    // The modules, with their open cursors, are released before the base class takes its
    // environment down.
    void TearDown() override
    {
        liberaDMMovPed();
        liberaDMFilial();
        ambienteImpostos() = AmbienteImpostos();
        reiniciaContexto();
        TesteMotores::TearDown();
    }

    static TDMMovPed& mp() { return DMMovPed(); }
    // These helpers read the module's current row, pending edits included, and so show what a
    // routine wrote before any post.
    static Moeda item(const char* campo) { return leMoeda(mp().TNotai[campo]); }
    static Moeda extensao(const char* campo) { return leMoeda(mp().TNotai_3[campo]); }
    static QString textoExtensao(const char* campo) { return mp().TNotai_3[campo].AsString(); }

    // What is stored, read through a cursor of its own.
    static QVariant gravado(const char* tabela, const char* campo)
    {
        // A fresh cursor does not see the module's pending edits. It reads the row it stands on
        // after Open, which is enough while each of the tables read has a single row.
        Table t(tabela);
        t.Open();
        return t[campo].Value();
    }
    // The fields checked are ones SetUp leaves unset, so null proves that nothing was posted. Both
    // cursors must still be in edit, so the extension has to have been put in edit before this is
    // called.
    static void nadaGravado()
    {
        EXPECT_TRUE(gravado("Notai", "BT_ICMS").isNull());
        EXPECT_TRUE(gravado("Notai", "SIT_TRIBUT").isNull());
        EXPECT_TRUE(gravado("NOTAI3", "SitTribut_Pis").isNull());
        EXPECT_EQ(mp().TNotai.State(), dsEdit);
        EXPECT_EQ(mp().TNotai_3.State(), dsEdit);
    }
};

TEST_P(ImpostosCursores, CalculaImpostosItemEscreveItemEExtensaoSemGravar)
{
    ambienteImpostos().substituicaoGenerica = true;
    CalculaImpostosItem();
    EXPECT_EQ(item("BT_ICMS"), M("1000"));
    EXPECT_EQ(item("VLR_ICMS"), M("120"));
    EXPECT_EQ(mp().TNotai["SIT_TRIBUT"].AsString(), "010");
    EXPECT_EQ(item("Bt_Substit"), M("1540")); // (1000 + 100 of IPI) x 1.4
    // 18 % of 1,540.00 is 277.20, less the item's own ICMS of 120.00.
    EXPECT_EQ(item("Vlr_IcmSub"), M("157.20"));
    EXPECT_EQ(item("VLR_IPI"), M("100"));
    EXPECT_EQ(item("Vlr_Pis"), M("16.50"));
    EXPECT_EQ(textoExtensao("SitTribut_Ipi"), "050");
    EXPECT_EQ(textoExtensao("SitTribut_Cofins"), "001");
    EXPECT_EQ(extensao("BaseIssqn"), M("1000"));
    EXPECT_EQ(extensao("PICMSST"), M("12"));
    // The generic substitution wrote the item's base before the Simples code.
    EXPECT_EQ(textoExtensao("CSOSN"), "201");
    EXPECT_EQ(extensao("CSOSN_vCredSN"), M("20"));
    // The result is also left in the shared values, from where later routines can take it.
    EXPECT_EQ(valoresImpostoItem().cstIcmsCalculado, "010");
    EXPECT_EQ(valoresImpostoItem().aliquotaIcmsCalculada, M("12"));
    nadaGravado();
}

TEST_P(ImpostosCursores, ParadaMostraAsMensagensEGuardaOQueJaEscreveu)
{
    // No Natuoper row exists for 5949 yet, so the calculation has to stop.
    mp().TNotai["Nat_Oper"].SetAsInteger(5949);
    teste::DialogosRoteiro roteiro;
    // Both dialogs are scripted before the call, in the order they appear.
    roteiro.mensagem(teste::Casa::texto("Natureza de operacao nao cadastrada: 5949-"), Botao::Ok);
    roteiro.mensagem(teste::Casa::contem("Acesse o cadastro de natureza"), Botao::Ok);
    CalculaImpostosItem();
    // Written before the stop, so it stays in the row in edit although it was not posted.
    EXPECT_EQ(textoExtensao("IndTotal"), "S");
    EXPECT_TRUE(mp().TNotai["SIT_TRIBUT"].IsNull());
    EXPECT_TRUE(gravado("NOTAI3", "IndTotal").isNull());
    // Registered meanwhile, the nature is found on the next try.
    teste::gravaLinha("Natuoper", {{"Cod_NatOpe", 5949}, {"COMPLNATOP", ""}, {"ICMS", "I"}});
    // No dialog is scripted for this second run: with the nature present it has to go through in
    // silence.
    CalculaImpostosItem();
    EXPECT_EQ(mp().TNotai["SIT_TRIBUT"].AsString(), "041"); // a Simples branch
}

TEST_P(ImpostosCursores, CustoItemNotaLevaOCustoEOCst)
{
    CalculaImpostosItem();
    // Emptying the field shows that the code 010 comes back from elsewhere. CalculaImpostosItem
    // has to run first, as it leaves the code in valoresImpostoItem().
    mp().TNotai["SIT_TRIBUT"].SetAsString("");
    CustoItemNota();
    EXPECT_EQ(mp().TNotai["SIT_TRIBUT"].AsString(), "010");
    // Quantity 10 at the product's last cost of 2.50.
    EXPECT_DOUBLE_EQ(mp().TNotai["VLR_CUSTO"].AsFloat(), 25.0);
    EXPECT_EQ(item("ULTIMOCUST"), M("2.5"));
    // The posting date is the day of the run, not the document's entry date.
    EXPECT_EQ(mp().TNotai["DT_LANCAM"].AsDate(), QDate::currentDate());
    nadaGravado();
}

TEST_P(ImpostosCursores, PisECofinsLeemABaseDaExtensao)
{
    // The bases must be in the extension before the two calls, so the test opens and edits it
    // itself. With 200.00 there, 1.65 % gives 3.30 and 7.6 % gives 15.20; the item's own 1,000.00
    // would give 16.50 and 76.00.
    mp().TNotai_3.Open();
    mp().TNotai_3.Edit();
    gravaMoeda(mp().TNotai_3["VlrBasePis"], M("200"));
    gravaMoeda(mp().TNotai_3["VlrBaseCofins"], M("200"));
    CalculaPisItem();
    CalculaCofinsItem();
    EXPECT_EQ(item("Vlr_Pis"), M("3.30"));
    EXPECT_EQ(item("Vlr_Cofins"), M("15.20"));
    EXPECT_EQ(textoExtensao("SitTribut_Pis"), "001");
    nadaGravado();
}

TEST_P(ImpostosCursores, IssqnESimples)
{
    CalculaIssqnItem(M("300"));
    EXPECT_EQ(extensao("VlrIssqn"), M("15"));
    EXPECT_EQ(textoExtensao("CSitTribIssqn"), "N");
    CalculaCreditoSimplesItem(M("300"));
    // 101 here against 201 in the full calculation, because no substitution base has been written
    // to this item. The credit is 2 % of the 300.00 passed in.
    EXPECT_EQ(textoExtensao("CSOSN"), "101");
    EXPECT_EQ(extensao("CSOSN_vCredSN"), M("6"));
    nadaGravado();
}

TEST_P(ImpostosCursores, SubstituicaoGenericaECstIpi)
{
    // Called directly, the routine works although the generic switch is off. It adds the IPI
    // itself: (1,000 + 100) x 1.4 = 1,540.
    CalculaIcmsSubstItem(M("1000"), M("1000"));
    EXPECT_EQ(item("Bt_Substit"), M("1540"));
    EXPECT_EQ(item("Vlr_IcmSub"), M("157.20"));
    EXPECT_EQ(valoresImpostoItem().valorSubstituicaoItem, M("157.20"));
    EXPECT_EQ(textoExtensao("ModBC_IcmsST"), "4");
    QString codigo;
    CstIpiItem(5102, codigo);
    EXPECT_EQ(codigo, "0");
    CstIpiItem(1102, codigo);
    EXPECT_EQ(codigo, "049");
    EXPECT_TRUE(gravado("Notai", "Bt_Substit").isNull());
    EXPECT_EQ(mp().TNotai_3.State(), dsEdit);
}

} // namespace

KRAV_NOS_DOIS_MOTORES(ImpostosCursores);
