/*
 * Checks how a product typed or searched for on the invoice screen becomes an invoice item. The
 * first tests call the pure rules for CFOP, typed codes, prices and weight. The rest drive
 * MovFaturaLogica without a window, over real tables: a search moves the product cursor, the
 * change handler copies the product under it into the item being inserted, and the exit handlers
 * then check price and CFOP. Both the item and the header must be in edit or insert for this,
 * which the fixture and novoItem() arrange. Hooks count tax calculations and password requests,
 * and a script answers the dialogues.
 */
#include "fatura_fixture.h"
#include "support/moeda_teste.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/entrada_produto.h"
#include "invoicing/tela/movfatura_logica.h"
#include "print/layouts.h"
#include "support/dialogos_roteiro.h"
#include "ui/TfoConfigOrdemCampos.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

using krav::teste::m;

// The rule weighs three things about the product against the header's CFOP: whether it is
// produced, whether it is under substitution, and its multiplier.
TEST(RegrasEntradaProduto, CfopDaProducaoDoModelo150)
{
    struct Caso {
        int cabecalho;
        const char *producao, *subst;
        double mult;
        int cfop;
        // Not the same as "the CFOP changed": in the first case 5401 stays 5401 and the complement
        // is still blanked.
        bool branco;
    };
    // Under header 5401, a produced product keeps 5401 with a multiplier and gets 5101 without
    // one. A product not produced gets 5403 if it has a multiplier or is under substitution,
    // otherwise 5102. Values other than S and N leave the header's CFOP alone. Under 5101 or 5102,
    // the S/N answer picks 5101 or 5102, but substitution on a product not produced changes
    // nothing.
    const Caso casos[] = {
        {5401, "S", "N", 2, 5401, true}, {5401, "S", "N", 0, 5101, true}, {5401, "N", "N", 0, 5102, true},
        {5401, "N", "N", 1, 5403, true}, {5401, "N", "S", 0, 5403, true}, {5401, "X", "X", 0, 5401, false},
        {5102, "S", "N", 0, 5101, true}, {5101, "N", "N", 0, 5102, true}, {5102, "N", "S", 0, 5102, false},
    };
    for (const Caso& c : casos) {
        const auto r = cfopProducao150(c.cabecalho, {c.producao, c.subst, m(c.mult)});
        ASSERT_TRUE(r) << c.cabecalho;
        EXPECT_EQ(r->cfop, c.cfop) << c.cabecalho << c.producao << c.subst << c.mult;
        EXPECT_EQ(r->complementoEmBranco, c.branco) << c.cabecalho << c.producao << c.subst << c.mult;
    }
    // For a header it has no rule for, the function returns no value instead of echoing the CFOP.
    EXPECT_FALSE(cfopProducao150(6102, {"S", "N", m(0)}));
    // The other installations: only x102 of a produced product.
    EXPECT_EQ(cfopProducaoGeral(6102, {"S", "N", m(0)}), 6101);
    // The leading digit is kept and substitution plays no part: 7102 becomes 7101 just as 6102
    // becomes 6101.
    EXPECT_EQ(cfopProducaoGeral(7102, {"S", "S", m(0)}), 7101);
    EXPECT_EQ(cfopProducaoGeral(6102, {"N", "N", m(0)}), 6102);
    EXPECT_EQ(cfopProducaoGeral(5405, {"S", "N", m(0)}), 5405);
}

TEST(RegrasEntradaProduto, CodigoDigitadoEPrefixo)
{
    struct Caso {
        const char* texto;
        int fat;
        std::optional<int> produto;
        const char *cor, *tamanho;
    };
    // Under 132 the text is cut as 8 digits of product, 3 of colour and 3 of size. At 11 digits
    // the colour is reported, at 14 just the size. 222 ignores the colour at 11 digits, and 277
    // reports it. Under 1 the whole text is the product, so "12005" is product 12005. Letters, or
    // a number too large for an int, give no product.
    const Caso casos[] = {
        {"00000012", 132, 12, "", ""},          {"00000012005", 132, 12, "005", ""}, {"00000012005040", 132, 12, "", "040"},
        {"00000012005", 222, 12, "", ""},       {"00000012005040", 222, 12, "", "040"}, {"00000012005", 277, 12, "005", ""},
        {"12AB", 132, std::nullopt, "", ""},    {"12", 1, 12, "", ""},               {"12005", 1, 12005, "", ""},
        {"abc", 1, std::nullopt, "", ""},       {"99999999999", 1, std::nullopt, "", ""},
    };
    for (const Caso& c : casos) {
        const CodigoDigitado d = leCodigoDigitado(QString::fromLatin1(c.texto), c.fat);
        EXPECT_EQ(d.produto, c.produto) << c.texto << " " << c.fat;
        EXPECT_EQ(d.cor, QString::fromLatin1(c.cor)) << c.texto << " " << c.fat;
        EXPECT_EQ(d.tamanho, QString::fromLatin1(c.tamanho)) << c.texto << " " << c.fat;
    }
}

TEST(RegrasEntradaProduto, PrecosEPeso)
{
    // Zero discounts are skipped and the others padded to five characters, so an entry's place in
    // the list does not tell which list column it came from.
    EXPECT_EQ(entradasListaDesconto({5, 0, 8, 0, 0, 0, 0, 0}), (QStringList{"PREÇO UNIT.", " 5,00", " 8,00"}));
    EXPECT_EQ(entradasListaDesconto({12.5}), (QStringList{"PREÇO UNIT.", "12,50"}));
    EXPECT_EQ(percentualDaEntrada(QStringLiteral(" 8,00")), 8.0);
    // The first entry is a caption, not a number, and reads as 0%, which means the full price.
    EXPECT_EQ(percentualDaEntrada(QStringLiteral("PREÇO UNIT.")), 0.0);
    // The two percentages are added before they are applied: 8 + 2 = 10% off 100. One after the
    // other they would give 90.16.
    EXPECT_EQ(precoComDesconto(m(100), 8, 2), m(90));
    EXPECT_EQ(precoComDesconto(m(33.33), 5, 0), m(31.66)); // discount 1.6665 rounds to 1.67
    EXPECT_EQ(precoMinimo(m(200), 10), m(180));
    EXPECT_EQ(mensagemPrecoMinimo(m(200), m(150), m(180)),
              QStringLiteral("Preço digitado menor que o mínimo :\n\nPreço da lista  : 200\nPreço utilizado : 150\nPreço mínimo    : 180"));
    // The item takes its share of the total weight by value, then divides it by the quantity: 80 x
    // 250 / 1000 = 20, and 20 / 4 = 5.
    EXPECT_EQ(pesoLiquidoPorUnidade(m(1000), m(80), m(250), m(4)), m(5));
    // A zero quantity gives no value instead of a division by zero.
    EXPECT_FALSE(pesoLiquidoPorUnidade(m(1000), m(80), m(250), m(0)));
}

const QDate kDiaEntrada(2026, 3, 10);

// Starts each test with document 500 in edit, three products that sort differently by code, name,
// reference and formula, and a fresh logic object. Tests reach the product, item and header
// through atual(), item() and cabecalho(), which work on the data module's current rows.
class EntradaProduto : public teste::EmpresaFatura {
protected:
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica;
    // Raised by the tax hook, so a test can tell that an action recalculated exactly once or not
    // at all.
    int calculos = 0;
    QList<int> senhas;
    // The answer given to the next password request. senhas records which codes were asked for.
    bool senhaDada = false;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // A failed ASSERT in the base SetUp ends just that function. Without this check the code
        // below would go on with a database that may not be ready.
        if (HasFatalFailure())
            return;
        registraTabelasGravacaoNota();
        for (const char* t : {"Sldpr", "Pdcpi", "NOTAI3", "ObseProd", "ObsNotai", "Nfe_notai_imp", "Vendedor", "Embalage", "Estproma"})
            banco().garanteTabela(QString::fromLatin1(t));
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 60}});
        // The histories differ on purpose: 7 and 8 can be recognised when copied to the header,
        // while 0 stands for a nature that has none.
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"Est_Hist", 7}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5405}, {"Est_Hist", 0}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 1102}, {"Est_Hist", 8}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5101}});
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "ANA"}, {"Desconto", 10.0}});
        // LISTA1 and LISTA2 serve as prices. LISTA3 to LISTA5 are read as discount percentages
        // when the model is 10 and as prices otherwise.
        produto(1, {{"NOME1", "ARRUELA"}, {"REFERENCIA", "R-9"}, {"Formula", "AB%1"}, {"LISTA1", 200.0}, {"LISTA2", 100.0},
                    {"LISTA3", 5.0}, {"LISTA4", 0.0}, {"LISTA5", 8.0}, {"PER_COMIS2", 2.0}, {"PER_COMIS3", 3.0},
                    {"PER_COMIS4", 4.0}, {"PercPis", 1.65}, {"GTIN_cEAN", "789"}, {"CLAS_FISC", "12345678"}, {"Producao", "S"}});
        // Has no PIS rate, GTIN or fiscal class, so it shows which values of an earlier product
        // are cleared and which stay.
        produto(20, {{"NOME1", "PARAFUSO"}, {"REFERENCIA", "A-1"}, {"Formula", "ABX"}});
        produto(300, {{"NOME1", "BUCHA"}, {"Formula", "XY"}});
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDiaEntrada},
                             {"Nat_Oper", 5102}, {"Est_Hist", 51}, {"Cod_Vend1", 3}});
        Table& n = DMMovPed().TNotas;
        n.Open();
        ASSERT_TRUE(n.FindKey({1, 500, 1, 5, kDiaEntrada}));
        // The header stays in edit for the whole test, so cabecalho() can change fields without
        // saving them.
        n.Edit();
        DMMovPed().TNotai.Open();
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica->calculaImpostosItem = [this] { ++calculos; };
        logica->custoItemNota = [] {};
        logica->autorizaSenha = [this](int c) {
            senhas << c;
            return senhaDada;
        };
        logica->ModoEdicaoNota = QStringLiteral("I");
        logica->MaxItensNota = 30;
        // Order 0 searches by product code. A test that needs another order selects it itself.
        logica->ComboBoxOrdemChange(0);
    }
    void TearDown() override
    {
        logica.reset();
        // Drops the header changes left unsaved, before the base class clears up.
        DMMovPed().TNotas.Cancel();
        EmpresaFatura::TearDown();
    }
    static void produto(int codigo, const QVariantMap& campos)
    {
        QVariantMap p{{"Filial", 1}, {"Cod_Reduz", codigo}, {"UNID_PAD", "UN"}, {"CONVERSAO", 1.0}, {"SIT_TRIBUT", "0"},
                      {"Situacao", "1"}};
        for (auto it = campos.begin(); it != campos.end(); ++it)
            p[it.key()] = it.value();
        gravaLinha("Estproma", p);
    }
    // A search answers by moving the product table, so its result is the code of the row the
    // cursor stands on.
    int atual() { return DMMovPed().TEstProma[QStringLiteral("Cod_Reduz")].AsInteger(); }
    Field& item(const char* campo) { return DMMovPed().TNotai[QString::fromLatin1(campo)]; }
    /// A new item in insert, as "Incluir" of the item list opens it.
    void novoItem()
    {
        logica->ListaBotaoIncluirClick();
        // An ASSERT in a helper ends the helper and not the test that called it, though the
        // failure is still reported.
        ASSERT_EQ(DMMovPed().TNotai.State(), dsInsert);
    }
    void cabecalho(const char* campo, const QVariant& v) { DMMovPed().TNotas[QString::fromLatin1(campo)].SetValue(v); }
};

TEST_P(EntradaProduto, PesquisaPorTeclaEmCadaOrdem)
{
    struct Passo {
        int ordem;
        // Codes compare as numbers: among 1, 20 and 300, "21" goes to 300. By formula, case is
        // ignored and "ab" stops at AB%1, which sorts before ABX.
        const char* texto;
        int produto;
    };
    // Every keystroke seeks the nearest key at or after the text.
    const Passo passos[] = {
        {0, "2", 20},   {0, "20", 20},   {0, "21", 300}, {0, "1", 1},     {1, "B", 300},   {1, "P", 20},
        {1, "AR", 1},   {2, "A", 20},    {2, "R", 1},    {4, "ab", 1},    {4, "abx", 20},  {4, "AB%", 1},
        {4, "x", 300},
    };
    for (const Passo& p : passos) {
        logica->ComboBoxOrdemChange(p.ordem);
        EXPECT_TRUE(logica->EditPesqChange(QString::fromLatin1(p.texto))) << p.texto;
        EXPECT_EQ(atual(), p.produto) << p.ordem << " " << p.texto;
    }
    // A code that is no number, an empty text and a formula nobody has leave
    // the grid where it was, with no message.
    DialogosRoteiro roteiro;
    logica->ComboBoxOrdemChange(0);
    logica->EditPesqChange(QStringLiteral("20"));
    // By formula the text must be a real prefix: "Q" fails although XY sorts after it. "A_" fails
    // too, so the underscore is an ordinary character and not a wildcard that would match AB.
    for (auto [ordem, texto] : {std::pair{0, "2x"}, {0, ""}, {4, "A_"}, {4, "Q"}}) {
        logica->ComboBoxOrdemChange(ordem);
        EXPECT_FALSE(logica->EditPesqChange(QString::fromLatin1(texto))) << texto;
        EXPECT_EQ(atual(), 20) << texto;
    }
    // Leaving the panel prices the item from the client's price and keeps
    // the order chosen: coming back, the name still finds by name.
    novoItem();
    logica->ComboBoxOrdemChange(1);
    ASSERT_TRUE(logica->EditPesqChange(QStringLiteral("P")));
    // Stands for the grid's change event: EditPesqChange just moves the cursor, and this call
    // copies the product into the item.
    logica->DBEditCodReduzChange();
    logica->PTopPesquisaItensExit();
    EXPECT_EQ(item("Cod_Reduz").AsInteger(), 20);
    EXPECT_TRUE(logica->EditPesqChange(QStringLiteral("BU")));
    EXPECT_EQ(atual(), 300);
    EXPECT_TRUE(logica->EditPesqChange(QStringLiteral("AR")));
    EXPECT_EQ(atual(), 1);
}

TEST_P(EntradaProduto, CodigoComCorETamanhoDigitadoEColado)
{
    contexto().FatModNf = 132;
    registraCoresETamanhos();
    gravaLinha("Cores", {{"Codigo", 5}, {"Descricao", "AZUL"}});
    gravaLinha("Tamanhos", {{"Codigo", 40}, {"Tamanho", "G"}});
    novoItem();
    // Product 20, colour 005 and size 040. The codes registered above are the numbers 5 and 40, so
    // the leading zeros are dropped for the look-up.
    const QString codigo = QStringLiteral("00000020005040");
    for (int k = 1; k <= codigo.size(); ++k) {
        logica->EditPesqChange(codigo.left(k));
        if (k == 8)
            EXPECT_EQ(atual(), 20);
        // At 11 characters the text ends with the colour, whose code goes into the item's
        // Cod_Deposi. Typing on to 14 does not clear it.
        if (k == 11)
            EXPECT_EQ(item("Cod_Deposi").AsInteger(), 5);
    }
    EXPECT_EQ(item("TAMANHO").AsString(), "G");
    // Pasted at once: only the size is looked up.
    item("Cod_Deposi").SetAsInteger(0);
    item("TAMANHO").SetAsString(QString());
    // A text of 14 characters comes back from leCodigoDigitado with an empty colour. Typed key by
    // key, the colour was caught on the way at 11; pasted, that length is not seen.
    logica->EditPesqChange(codigo);
    EXPECT_EQ(item("Cod_Deposi").AsInteger(), 0);
    EXPECT_EQ(item("TAMANHO").AsString(), "G");
    // Codes not registered only tell; the search goes on.
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Cor: 009 - Não encontrada no cadastro."), Botao::Ok);
    roteiro.mensagem(Casa::texto("Tamanho: 041 Não encontrado no cadastro."), Botao::Ok);
    EXPECT_TRUE(logica->EditPesqChange(QStringLiteral("00000001009")));
    EXPECT_EQ(atual(), 1);
    // Has the same unknown colour 009 inside, but at this length just the size is looked up, so
    // the second message is the one shown.
    EXPECT_TRUE(logica->EditPesqChange(QStringLiteral("00000001009041")));
}

TEST_P(EntradaProduto, ProdutoEntraNoItemSemGravarAExtensao)
{
    Table& p = DMMovPed().TEstProma;
    // No item in edit: moving through the products changes nothing.
    logica->EditPesqChange(QStringLiteral("1"));
    logica->DBEditCodReduzChange();
    // The item table is not in edit or insert yet, so the product is not taken and the flag stays
    // off.
    EXPECT_FALSE(logica->ProdutoEscolhido);

    novoItem();
    ASSERT_TRUE(p.Locate(QStringLiteral("Cod_Reduz"), 1));
    logica->DBEditCodReduzChange();
    EXPECT_TRUE(logica->ProdutoEscolhido);
    EXPECT_EQ(item("Cod_Reduz").AsInteger(), 1);
    EXPECT_EQ(item("Nat_Oper").AsInteger(), 5101); // a produced product turns 5102 into 5101
    Table& ext = DMMovPed().TNotai_3;
    // The extension row is opened for insert together with the item and filled in memory. Posting
    // it here would leave a row behind if the user cancelled the item.
    EXPECT_EQ(ext.State(), dsInsert);
    EXPECT_DOUBLE_EQ(ext[QStringLiteral("PercPis")].AsFloat(), 1.65);
    EXPECT_EQ(tela.unidade, "UN");
    EXPECT_EQ(item("DESCR_PROD").AsString(), "ARRUELA"); // the bound boxes' fields too
    EXPECT_EQ(item("Unid_Pad").AsString(), "UN");
    EXPECT_TRUE(tela.descricao.contains(QStringLiteral("ARRUELA"))) << tela.descricao.toStdString();
    // The extension values wait for the item's save.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM NOTAI3")).toInt(), 0);
    // While the partial-order dialog moves the products, the item is left alone.
    logica->PreenchendoItensPedido = true;
    ASSERT_TRUE(p.Locate(QStringLiteral("Cod_Reduz"), 20));
    // The cursor now stands on product 20, but the flag makes the handler return without touching
    // the item, which keeps product 1.
    logica->DBEditCodReduzChange();
    EXPECT_EQ(item("Cod_Reduz").AsInteger(), 1);
}

// Product after product, some repeating: the item and its extension hold
// the last product's values each time, a value the next product lacks
// emptied again (the PIS rate is taken only from a product that has one).
TEST_P(EntradaProduto, ProdutoAposProdutoDeixaOsValoresDoUltimo)
{
    // Same name as product 20 but with another unit, GTIN, class and commission, so treating an
    // equal name as "nothing changed" would be caught.
    produto(21, {{"NOME1", "PARAFUSO"}, {"UNID_PAD", "CX"}, {"GTIN_cEAN", "555"}, {"CLAS_FISC", "87654321"}, {"PER_COMIS1", 1.5}});
    novoItem();
    Table& p = DMMovPed().TEstProma;
    Table& ext = DMMovPed().TNotai_3;
    struct Passo {
        int produto;
        const char *nome, *unidade, *gtin, *ncm;
        double pis, comissao;
        int cfop;
    };
    // The CFOP is worked out again from the header's 5102 each time: 5101 for product 1, which is
    // produced, and back to 5102 for product 20. The PIS rate of 1.65 comes from product 1 and
    // stays through the products that have none.
    const Passo passos[] = {
        {1, "ARRUELA", "UN", "789", "12345678", 1.65, 0, 5101}, {20, "PARAFUSO", "UN", "", "", 1.65, 0, 5102},
        {20, "PARAFUSO", "UN", "", "", 1.65, 0, 5102},          {21, "PARAFUSO", "CX", "555", "87654321", 1.65, 1.5, 5102},
        {1, "ARRUELA", "UN", "789", "12345678", 1.65, 0, 5101}, {300, "BUCHA", "UN", "", "", 1.65, 0, 5102},
    };
    for (const Passo& c : passos) {
        SCOPED_TRACE(c.produto);
        ASSERT_TRUE(p.Locate(QStringLiteral("Cod_Reduz"), c.produto));
        logica->DBEditCodReduzChange();
        EXPECT_EQ(item("Cod_Reduz").AsInteger(), c.produto);
        EXPECT_EQ(item("DESCR_PROD").AsString(), c.nome);
        EXPECT_EQ(item("Unid_Pad").AsString(), c.unidade);
        EXPECT_EQ(tela.unidade, c.unidade);
        EXPECT_DOUBLE_EQ(item("Per_Comis1").AsFloat(), c.comissao);
        EXPECT_EQ(item("Nat_Oper").AsInteger(), c.cfop);
        EXPECT_EQ(ext[QStringLiteral("GTIN_cEAN")].AsString(), c.gtin);
        // A missing GTIN must be null and not an empty text, since the row is later stored as it
        // stands.
        EXPECT_EQ(ext[QStringLiteral("GTIN_cEAN")].IsNull(), QString::fromLatin1(c.gtin).isEmpty());
        EXPECT_EQ(ext[QStringLiteral("Ncm")].AsString(), c.ncm);
        EXPECT_DOUBLE_EQ(ext[QStringLiteral("PercPis")].AsFloat(), c.pis);
    }
    // What the entry put, repeated or not, is what the posts write.
    ext.Post();
    // The last product, 300, has neither fiscal class nor GTIN, so both are stored as null, while
    // the PIS rate is still the one from product 1.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM NOTAI3 WHERE Ncm IS NULL AND GTIN_cEAN IS NULL AND PercPis = 1.65")).toInt(), 1);
}

TEST_P(EntradaProduto, SubstituicaoPeloEstadoDoClienteDaNota)
{
    // The document's client, not the first of the table, gives the state.
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5403}});
    // Nat_Subst names the CFOP that takes over under substitution. It applies when the product is
    // marked for it and the client's state is too.
    banco().executa(QStringLiteral("UPDATE Natuoper SET Nat_Subst = 5403 WHERE Cod_NatOpe = 5102"));
    banco().executa(QStringLiteral("UPDATE Estado SET Subst_Trib = ? WHERE ESTADO = 'RJ'"), {true});
    teste::EmpresaFatura::cliente(9, {{"ESTADO", "RJ"}});
    produto(40, {{"NOME1", "TINTA"}, {"Subst_Trib", "S"}, {"Producao", "N"}});
    // Product and header CFOP are the same in both rounds. Only the client changes, and client 9
    // in RJ is the one that gets 5403.
    for (auto [cliente, cfop] : {std::pair{5, 5102}, std::pair{9, 5403}}) {
        cabecalho("Cod_Clifor", cliente);
        novoItem();
        ASSERT_TRUE(DMMovPed().TEstProma.Locate(QStringLiteral("Cod_Reduz"), 40));
        logica->DBEditCodReduzChange();
        EXPECT_EQ(item("Nat_Oper").AsInteger(), cfop) << cliente;
        // Leaves insert mode, so the next round can open a new item.
        logica->ItensBotaoCancelarClick();
    }
}

TEST_P(EntradaProduto, ListaDeDescontosDos10)
{
    contexto().FatModNf = 10;
    novoItem();
    ASSERT_TRUE(DMMovPed().TEstProma.Locate(QStringLiteral("Cod_Reduz"), 1));
    logica->DBEditCodReduzChange();
    // LISTA3 and LISTA5 appear as 5 and 8. LISTA4 is zero and is skipped.
    EXPECT_EQ(logica->EntradasPrecoItem, (QStringList{"PREÇO UNIT.", " 5,00", " 8,00"}));
    // Under this model the base price is LISTA2 (100), not LISTA1 (200), and the commission is
    // PER_COMIS2.
    EXPECT_DOUBLE_EQ(item("PRECO_UNIT").AsFloat(), 100);
    EXPECT_DOUBLE_EQ(item("Per_Comis1").AsFloat(), 2);
    item("DifIcms").SetAsFloat(2);
    struct Caso {
        int entrada;
        double preco, comissao, lista3;
    };
    // Entry 2 takes 8% plus the 2% of DifIcms: 100 - 10 = 90. Entry 1 takes 5 + 2, giving 93. The
    // caption and "no entry" return to the full 100 without DifIcms. The commission follows the
    // entry's position, PER_COMIS2 plus the index, so entry 2 uses PER_COMIS4 although its
    // discount came from LISTA5.
    for (const Caso& c : {Caso{2, 90, 4, 8}, Caso{1, 93, 3, 5}, Caso{0, 100, 2, 0}, Caso{-1, 100, 2, 0}}) {
        const int antes = calculos;
        logica->ComboBox2Change(c.entrada);
        EXPECT_DOUBLE_EQ(item("PRECO_UNIT").AsFloat(), c.preco) << c.entrada;
        EXPECT_DOUBLE_EQ(item("Per_Comis1").AsFloat(), c.comissao) << c.entrada;
        EXPECT_DOUBLE_EQ(item("Lista3").AsFloat(), c.lista3) << c.entrada;
        // Recalculated once per change, even when no entry is selected.
        EXPECT_EQ(calculos, antes + 1);
    }
}

TEST_P(EntradaProduto, ListaDePrecoEPrecoMinimo)
{
    logica->ControlarDescontoItemPercVendedor = true;
    novoItem();
    ASSERT_TRUE(DMMovPed().TEstProma.Locate(QStringLiteral("Cod_Reduz"), 1));
    logica->DBEditCodReduzChange();
    // No entry chosen: the item keeps its price; entry 0 is the first list.
    item("PRECO_UNIT").SetAsFloat(123);
    logica->ComboBox2Change(-1);
    EXPECT_DOUBLE_EQ(item("PRECO_UNIT").AsFloat(), 123);
    logica->ComboBox2Change(0);
    EXPECT_DOUBLE_EQ(item("PRECO_UNIT").AsFloat(), 200);
    struct Caso {
        double preco;
        int vendedor;
        bool senha;
        bool aceito;
        bool pergunta;
    };
    // List 200, seller's discount 10%: the minimum is 180.
    const Caso casos[] = {{185, 3, false, true, false}, {150, 3, true, true, true}, {150, 3, false, false, true}, {150, 0, false, true, false}};
    for (const Caso& c : casos) {
        DialogosRoteiro roteiro;
        if (c.pergunta) {
            roteiro.mensagem(Casa::contem("Preço mínimo    : 180"), Botao::Ok);
            if (!c.senha)
                roteiro.mensagem(Casa::texto("Digite o valor do produto novamente..."), Botao::Ok);
        }
        cabecalho("Cod_Vend1", c.vendedor);
        senhas.clear();
        senhaDada = c.senha;
        item("PRECO_UNIT").SetAsFloat(c.preco);
        EXPECT_EQ(logica->Dbe_Itens_PrecoExit(), c.aceito) << c.preco << " " << c.vendedor;
        // The password is requested once when the price is under the minimum and not at all
        // otherwise.
        EXPECT_EQ(senhas, c.pergunta ? QList<int>{122} : QList<int>{}) << c.preco << " " << c.vendedor;
        EXPECT_DOUBLE_EQ(item("PRECO_UNIT").AsFloat(), c.preco); // a refusal leaves the item as typed
    }
}

TEST_P(EntradaProduto, ListaPadraoEPrecoConfirmadoPorOutraEstacao)
{
    novoItem();
    ASSERT_TRUE(DMMovPed().TEstProma.Locate(QStringLiteral("Cod_Reduz"), 1));
    logica->DBEditCodReduzChange();
    // Another station alters the product's third list while this one types.
    amb().outraConexao()->executa(QStringLiteral("UPDATE Estproma SET LISTA3 = 7.5 WHERE Cod_Reduz = 1"));
    logica->ListaPrecosFaturamentoPadrao = QStringLiteral("03");
    logica->EditPesqExit();
    // List "03" is the third, index 2 counted from zero. The price of 7.5 shows that it was read
    // again from the database on leaving the search.
    EXPECT_EQ(logica->EntradaPrecoItem, 2);
    EXPECT_DOUBLE_EQ(item("PRECO_UNIT").AsFloat(), 7.5);
    // 207 on a document of history 69 then takes the second list.
    contexto().FatModNf = 207;
    cabecalho("Est_Hist", 69);
    tela.chamadas.clear();
    logica->EditPesqExit();
    // The standard list is applied first and the special case then overrides it with index 1,
    // LISTA2. In the opposite order the item would end at 7.5.
    EXPECT_EQ(tela.chamadas, (QStringList{"preco 2", "preco 1"}));
    EXPECT_DOUBLE_EQ(item("PRECO_UNIT").AsFloat(), 100);
}

TEST_P(EntradaProduto, CfopDoItemAoSair)
{
    novoItem();
    struct Caso {
        int cfop;
        const char* complemento;
        const char* mensagem;
    };
    // 6102 is not registered either, so its message proves that the first digit is compared with
    // the header's 5102 before the nature is looked up.
    const Caso casos[] = {
        {6102, "", "UF da CFOP difere da CFOP do cabeçalho"}, // before any look-up
        {5999, "", "Natureza de operacao nao cadastrada: 5999-"},
        {5405, "", nullptr},
    };
    for (const Caso& c : casos) {
        DialogosRoteiro roteiro;
        if (c.mensagem)
            roteiro.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        tela.chamadas.clear();
        const int antes = calculos;
        item("Nat_Oper").SetAsInteger(c.cfop);
        item("ComplNatOp").SetAsString(QString::fromLatin1(c.complemento));
        EXPECT_EQ(logica->DBEdit46Exit(), c.mensagem == nullptr) << c.cfop;
        // A refused CFOP sends the focus back to its field, and taxes are recalculated just for an
        // accepted one.
        EXPECT_EQ(tela.chamadas.contains(QStringLiteral("foco Nat_Oper")), c.mensagem != nullptr) << c.cfop;
        EXPECT_EQ(calculos, antes + (c.mensagem ? 0 : 1)) << c.cfop;
    }
    logica->DblCstIcmsItemClick(QStringLiteral("010 Nacional Trib c/ cob. ICMS p/ ST"));
    // The code is the first three characters of the line picked.
    EXPECT_EQ(logica->CstIcmsItem, "010");
}

TEST_P(EntradaProduto, PesoLiquidoDoItemImportado)
{
    novoItem();
    struct Caso {
        double despesa, peso, quantidade;
        const char* erro;
        const char* resultado;
    };
    const Caso casos[] = {
        {0, 80, 4, "Não foi informado valor de despesa aduaneira total da importação, no cabeçalho da nota!", nullptr},
        {1000, 0, 4, "Não foi informado peso liquido total da nota, no cabeçalho!", nullptr},
        {1000, 80, 0, "Informe a quantidade do item antes de calcular o peso liquido.", nullptr},
        {1000, 80, 4, nullptr, "O peso liquido do produto deve ser de 5"},
    };
    for (const Caso& c : casos) {
        DialogosRoteiro roteiro;
        // The value is asked for once the header has both expense and weight. A missing quantity
        // is found after that, so its case still goes through the question.
        const bool pergunta = c.despesa != 0 && c.peso != 0;
        if (pergunta) {
            roteiro.mensagem(Casa::contem("calcular o peso liquido deste item"), Botao::Ok);
            roteiro.entrada(Casa::texto("Valor :"), QStringLiteral("250,00"));
        }
        roteiro.mensagem(Casa::texto(QString::fromUtf8(c.erro ? c.erro : c.resultado)), Botao::Ok);
        cabecalho("Desp_Aduaneira", c.despesa);
        cabecalho("PESO_LIQUI", c.peso);
        // Set after the header values. In the last case 80 x 250 / 1000 / 4 gives the 5 shown in
        // the message.
        item("QUANTIDADE").SetAsFloat(c.quantidade);
        logica->JvXPButton1Click();
    }
}

TEST_P(EntradaProduto, CfopDoCabecalhoAoSair)
{
    // System "1" is what makes client 9 a supplier for the warning on outgoing operations.
    teste::EmpresaFatura::cliente(9, {{"Sistema", "1"}});
    struct Caso {
        const char* modo;
        int cliente;
        int cfop;
        int fat;
        bool aviso;
        int histEsperado;
        int maxEsperado;
    };
    const Caso casos[] = {
        {"I", 5, 5102, 1, false, 7, 30},   // inclusion: the nature's history
        {"A", 5, 5102, 1, false, 51, 30},  // alteration never changes it
        {"I", 5, 5405, 1, false, 51, 30},  // a nature without history keeps the header's
        {"I", 9, 5102, 1, true, 7, 30},    // outgoing on a supplier warns, the CFOP stays
        {"I", 9, 1102, 1, false, 8, 30},
        {"I", 5, 5102, 116, false, 7, 35}, // FATQTITNF 30 + 5
    };
    for (const Caso& c : casos) {
        DialogosRoteiro roteiro;
        if (c.aviso)
            roteiro.mensagem(Casa::texto(avisoSaidaFornecedor()).botoes(Botao::Ok), Botao::Ok);
        contexto().FatModNf = c.fat;
        logica->ModoEdicaoNota = QString::fromLatin1(c.modo);
        logica->MaxItensNota = 30;
        cabecalho("Cod_Clifor", c.cliente);
        // Put back in each case because the one before may have replaced the history, and the
        // expected 51 means "left as it was".
        cabecalho("Est_Hist", 51);
        cabecalho("Nat_Oper", c.cfop);
        // The supplier warning informs without blocking: the handler still returns true.
        EXPECT_TRUE(logica->DbeNaturezaNotaExit()) << c.cfop;
        EXPECT_EQ(DMMovPed().TNotas[QStringLiteral("Est_Hist")].AsInteger(), c.histEsperado) << c.modo << c.cfop;
        EXPECT_EQ(DMMovPed().TNotas[QStringLiteral("Nat_Oper")].AsInteger(), c.cfop);
        EXPECT_EQ(logica->MaxItensNota, c.maxEsperado) << c.fat;
    }
    // 116 on 5902 leaves the limit; an unknown nature tells and fails.
    contexto().FatModNf = 116;
    logica->MaxItensNota = 30;
    cabecalho("Nat_Oper", 5902);
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Natureza de operacao nao cadastrada: 5902-"), Botao::Ok);
    // The item limit is checked afterwards as well: it stays at 30 because 5902 does not get the 5
    // extra items that 116 gave to 5102.
    EXPECT_FALSE(logica->DbeNaturezaNotaExit());
    EXPECT_EQ(logica->MaxItensNota, 30);
}

} // namespace

namespace {

TEST_P(EntradaProduto, OrdemDosCamposSalvaAplicadaERestaurada)
{
    const QString arquivo = DiretorioIni() + QStringLiteral("/CfgTabOrder_ItensNota.ini");
    // A file left from another run would make the check for its existence pass without anything
    // having been saved.
    QFile::remove(arquivo);
    // A copy taken before the change, to compare with afterwards.
    const QStringList padrao = logica->OrdemItens.linhas;
    {
        // The second field moved above the first, then saved.
        DialogosRoteiro roteiro;
        roteiro.dialogo(QStringLiteral("TfoConfigOrdemCampos"), [&](QDialog& d) {
            // The cast relies on the script having matched the dialogue by this class name.
            auto& e = static_cast<TfoConfigOrdemCampos&>(d);
            EXPECT_EQ(e.rotulos(), logica->OrdemItens.rotulos());
            e.ListBox1->setCurrentRow(1);
            // Row 1 moves to row 0 and the first field slides down, so the two swap and the rest
            // keep their places.
            e.BtnNivelAcimaClick();
            e.BtnSalvar->click();
            return e.result();
        });
        tela.chamadas.clear();
        logica->ConfigurarOrdemdosCampos1Click();
    }
    ASSERT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(logica->OrdemItens.linhas[0], padrao[1]);
    EXPECT_EQ(logica->OrdemItens.linhas[1], padrao[0]);
    EXPECT_EQ(logica->OrdemItens.linhas.mid(2), padrao.mid(2));
    EXPECT_TRUE(tela.chamadas.contains(QStringLiteral("ordemItens"))); // handed to the window
    EXPECT_EQ(tela.ordemItens, logica->OrdemItens.linhas);
    // Starts from the default order and loads the file, which proves that the new order was stored
    // and not just kept in memory.
    OrdemTabulacao lida = ordemItensNotaPadrao();
    ASSERT_TRUE(lida.carrega(DiretorioIni()));
    EXPECT_EQ(lida.linhas, logica->OrdemItens.linhas);
    {
        // "Restaurar" removes the file and changes nothing now.
        DialogosRoteiro roteiro;
        roteiro.dialogo(QStringLiteral("TfoConfigOrdemCampos"), [&](QDialog& d) {
            // Deletes the saved order and closes the dialogue. The standard order comes back when
            // the order is next loaded without a file.
            static_cast<TfoConfigOrdemCampos&>(d).BtnRestaurar->click();
            return d.result();
        });
        roteiro.mensagem(Casa::contem("foi definida conforme o original"), Botao::Ok);
        logica->ConfigurarOrdemdosCampos1Click();
    }
    EXPECT_FALSE(QFile::exists(arquivo));
    // Without a selection the editor only tells.
    TfoConfigOrdemCampos e;
    // Filling the list selects no row, so the move has nothing to act on and the order must stay
    // A, B.
    e.preenche({"A", "B"});
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Selecione um campo da lista ao lado para posicionar..."), Botao::Ok);
    e.BtnNivelAbaixoClick();
    EXPECT_EQ(e.rotulos(), (QStringList{"A", "B"}));
}

} // namespace

// Placed after both namespace blocks, it covers the EntradaProduto tests in each of them. The
// RegrasEntradaProduto tests are plain TESTs and run without it.
KRAV_NOS_DOIS_MOTORES(EntradaProduto);
