// The invoice save: the recalculation on values (discount spread, goods
// walk, weights, volumes, commissions) and the whole save on both engines,
// with a second station for crashes and for two saves of one product.
#include "fatura_fixture.h"
#include "support/moeda_teste.h"
#include "core/arredondamento.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/TFoCadNFRemessa.h"
#include "invoicing/gravacao/desdobramento_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/itens/preco_comissao.h"
#include "invoicing/gravacao/preparo_gravacao.h"
#include "products/TfoEscolheDeposito.h"
#include "products/transferencia.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "services/log_sistema.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <limits>


using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

using krav::teste::m;

// Builds an item from its number, its three ICMS bases and its tax. Every other field keeps the
// struct's default, so a test sets just the quantities, prices or stamps its case depends on.
ItemNotaGravacao item(int num, double bt, double bi = 0, double bo = 0, double icms = 0)
{
    ItemNotaGravacao i;
    i.numItem = num;
    i.btIcms = m(bt);
    i.biIcms = m(bi);
    i.boIcms = m(bo);
    i.vlrIcms = m(icms);
    return i;
}

// ---- discount spread ---------------------------------------------------------------

TEST(RateioDesconto, DiferencaVaiParaAPrimeiraBaseNaoZeradaDoMaiorItem)
{
    // A refused case leaves esperado empty: the loop moves on right after checking the return
    // value, before it would index into the list. An accepted case needs one row of four values
    // for each item, in the same order as itens.
    struct Caso {
        const char* nome;
        std::vector<ItemNotaGravacao> itens;
        double desconto;
        bool aceito;
        std::vector<std::array<double, 4>> esperado; // bt, bi, bo, icms per item
    };
    // In the first case 10 over a base of 300 leaves each item at 96.67, and three of those make
    // 290.01. The cent too many is taken from the first item, 96.66, so that the bases add up to
    // exactly 290. The tax shrinks in the same proportion, 18 to 17.40. An item without a base
    // stays at zero and is passed over when the cent is placed, which is why item 2 takes it in
    // the fourth case.
    const Caso casos[] = {
        {"tres iguais: o centavo a menos no primeiro", {item(1, 100, 0, 0, 18), item(2, 100, 0, 0, 18), item(3, 100, 0, 0, 18)}, 10,
         true, {{96.66, 0, 0, 17.40}, {96.67, 0, 0, 17.40}, {96.67, 0, 0, 17.40}}},
        {"so outras no maior recebe ali", {item(1, 10), item(2, 0, 0, 200)}, 1, true, {{9.95, 0, 0, 0}, {0, 0, 199.05, 0}}},
        {"primeira base nao zerada do maior", {item(1, 0, 150, 50), item(2, 10)}, 1, true, {{0, 149.29, 49.76, 0}, {9.95, 0, 0, 0}}},
        {"item sem base nao recebe nada", {item(1, 0), item(2, 100), item(3, 100), item(4, 100)}, 10, true,
         {{0, 0, 0, 0}, {96.66, 0, 0, 0}, {96.67, 0, 0, 0}, {96.67, 0, 0, 0}}},
        {"diferenca maior que o item", {item(1, 0.01), item(2, 0.01), item(3, 0.01)}, 0.02, false, {}},
        {"documento sem base", {item(1, 0)}, 5, false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The spread changes the items in place. It works on a copy, so that c.itens still holds
        // the original bases for the sum taken before the discount.
        std::vector<ItemNotaGravacao> itens = c.itens;
        ASSERT_EQ(rateiaDescontoNota(itens, m(c.desconto)), c.aceito);
        if (!c.aceito)
            continue;
        Moeda soma, antes;
        for (const auto& i : c.itens)
            antes += i.baseIcms();
        for (size_t k = 0; k < itens.size(); ++k) {
            EXPECT_EQ(itens[k].btIcms, m(c.esperado[k][0])) << k;
            EXPECT_EQ(itens[k].biIcms, m(c.esperado[k][1])) << k;
            EXPECT_EQ(itens[k].boIcms, m(c.esperado[k][2])) << k;
            EXPECT_EQ(itens[k].vlrIcms, m(c.esperado[k][3])) << k;
            soma += itens[k].baseIcms();
        }
        // The rule behind all the cents: after an accepted spread the bases of the document add up
        // to the old total less the discount, with no rounding left over. In the second case 9.95
        // + 199.05 is exactly 210 - 1.
        EXPECT_EQ(soma, antes - m(c.desconto));
    }
}

// ---- goods walk ---------------------------------------------------------------------

// The lock key of an item is compared as text with what other stations
// wrote: it must stay the "%d|%d|%d|%d|" form with the ISO day (empty
// outside years 0 to 9999), whatever the numbers.
TEST(ChaveDocumentoTrava, TextoDoItemNaFormaDeSempre)
{
    struct Caso {
        ChaveDocumento k;
        int item;
    };
    // The numbers reach both ends of the int range and go below zero, because a separator or a
    // sign handled differently would give another key for the same item. The dates cover a year
    // below 1000, which must be padded to four digits (0999-03-07), an invalid date, a year of
    // five digits and a negative year; these last three leave the day empty.
    const Caso casos[] = {
        {{1, 119, 1, 5, QDate(2026, 1, 15)}, 2},
        {{0, 0, 0, 0, QDate(2000, 12, 31)}, 0},
        {{-3, 2147483647, -1, std::numeric_limits<int>::min(), QDate(999, 3, 7)}, -1001},
        {{12, 900001, 4, 77, QDate(1, 1, 1)}, 1000},
        {{12, 900001, 4, 77, QDate()}, 7},
        {{12, 900001, 4, 77, QDate(10000, 1, 1)}, 7},
        {{12, 900001, 4, 77, QDate(-5, 6, 1)}, std::numeric_limits<int>::max()},
    };
    for (const Caso& c : casos) {
        const QDate& d = c.k.dtEntrada;
        const QString dia = d.isValid() && d.year() >= 0 && d.year() <= 9999
                                ? QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day())
                                : QString();
        // The first case gives "1|119|1|5|2026-01-15|2". Without a usable day the two separators
        // stay side by side, as in "12|900001|4|77||7", so the number of fields does not change.
        // The expected text is built here with asprintf, independently of textoItem.
        const QString esperado = QString::asprintf("%d|%d|%d|%d|", c.k.filial, c.k.numNota, c.k.tipoNota, c.k.codClifor) +
                                 dia + QString::asprintf("|%d", c.item);
        EXPECT_EQ(c.k.textoItem(c.item), esperado);
    }
}

// Each installation has its own way to get volumes and weights from an item, chosen by fatModNf.
// One item per case goes through the walk and the three totals are compared.
TEST(CaminhadaItens, PesosEVolumesPorInstalacao)
{
    struct Caso {
        const char* nome;
        int fat;
        double qtd, qtd2, conversao, peso, pesoBruto;
        bool embalagem;
        double pesoLiq, pesoEmbal;
        QString unid;
        double volumes, liquido, bruto;
    };
    // For 102, 25 units in packs of 10 need 3 packs, and the gross weight is 25 + 3 x 0.5 = 26.5.
    // For 95 the 50 stock units are first divided by the conversion: 25 selling units of weight 2
    // give 50 net, and 3 packs of 1 give 53 gross. In the general case 30 / 3 = 10 units, times
    // 0.5 and 0.6. Packaging with no content gives no volumes instead of a division by zero.
    const Caso casos[] = {
        {"102: 25 em pacotes de 10", 102, 25, 0, 1, 9, 9, true, 10, 0.5, "", 3, 25, 26.5},
        {"102 sem embalagem nao soma", 102, 25, 0, 1, 9, 9, false, 0, 0, "", 0, 0, 0},
        {"102 embalagem sem conteudo", 180, 25, 0, 1, 9, 9, true, 0, 0.5, "", 0, 25, 25},
        {"43: volumes do item", 43, 8, 9.5, 1, 0, 0, false, 0, 0, "", 4, 8, 9.5},
        {"95: em unidades de venda", 95, 50, 0, 2, 2, 0, true, 10, 1, "", 3, 50, 53},
        {"131 sem embalagem: so o peso", 131, 50, 0, 2, 2, 0, false, 0, 0, "", 0, 50, 50},
        {"demais: peso e peso bruto", 1, 30, 0, 3, 0.5, 0.6, false, 0, 0, "", 0, 5, 6},
        {"73: metro cubico soma volumes", 73, 2.5, 0, 1, 1, 1, false, 0, 0, "M3", 2.5, 2.5, 2.5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ItemNotaGravacao i = item(1, 0);
        i.quantidade = m(c.qtd);
        i.quantidade2 = m(c.qtd2);
        // Set to 4 in every case, but expected back just for installation 43. In the other rows
        // the total shows that the item's own volume count is not used.
        i.qtVolumes = m(4);
        i.conversao = m(c.conversao);
        i.peso = m(c.peso);
        i.pesoBruto = m(c.pesoBruto);
        i.temEmbalagem = c.embalagem;
        i.pesoLiq = m(c.pesoLiq);
        i.pesoEmbal = m(c.pesoEmbal);
        i.unidPad = c.unid;
        std::vector<ItemNotaGravacao> itens{i};
        TotaisNota t;
        Moeda controle;
        ParametrosCaminhada p;
        p.fatModNf = c.fat;
        // The walk adds into t and controle, so both are created anew for each case; a total
        // carried over from the previous case would spoil the comparison.
        ASSERT_TRUE(percorreItensMercadoria(itens, p, t, controle));
        EXPECT_EQ(t.Volumes, m(c.volumes));
        EXPECT_EQ(t.PesoLiquido, m(c.liquido));
        EXPECT_EQ(t.PesoBruto, m(c.bruto));
    }
}

// Twelve equal goods items, three of them given one peculiarity each, and one labour item with
// large values. Since the items are equal, every expected total can be read as twelve times one
// item plus or minus the peculiarity.
TEST(CaminhadaItens, TotaisSemMaoDeObraComBonificacaoECarimbos)
{
    std::vector<ItemNotaGravacao> itens;
    for (int k = 1; k <= 12; ++k) {
        ItemNotaGravacao i = item(k, 100, 10, 5, 18);
        i.vlrIpi = m(10);
        i.btIpi = m(100);
        i.quantidade = m(20); // stock units
        i.conversao = m(2);   // 10 selling units
        i.precoUnit = m(12);
        i.carCodigo = k;      // twelve distinct stamps: two are dropped
        i.parametro = 50 + k;
        itens.push_back(i);
    }
    // Item 1 has its IPI inside the ICMS base, so it adds 105 instead of 115 to the products and
    // its 10 of IPI is not counted again in the control sum: 11 items x 10 = 110.
    itens[0].calcIcmIpi = "S";
    itens[1].foraDoTotal = true;
    itens[2].carimboAliqBase = 40;
    // Number 1001 makes this item labour. Its base of 1000, tax of 50 and stamp 99 are chosen so
    // that any leak into the goods totals shows at once.
    ItemNotaGravacao labour = item(1001, 1000, 0, 0, 50);
    labour.carCodigo = 99;
    itens.push_back(labour);

    TotaisNota t;
    Moeda controle;
    ParametrosCaminhada p;
    p.fatModNf = 1;
    p.frete = m(7);
    p.seguro = m(3);
    p.bonificacao = true;
    p.icmsNaturezaTributa = true;
    ASSERT_TRUE(percorreItensMercadoria(itens, p, t, controle));
    EXPECT_EQ(t.BaseIcmsTributada, m(1200));
    // Twelve times 18; the labour item's 50 is left out.
    EXPECT_EQ(t.ValorIcms, m(216));
    EXPECT_EQ(t.baseIcmsTotal(), m(1380));
    // 11 items at 115 + the IPI-in-base item at 105; one item out of the total.
    EXPECT_EQ(t.ValorProdutosNota, m(10 * 115 + 105));
    // freight + insurance + bases + IPI outside the base
    EXPECT_EQ(controle, m(10 + 1380 + 110));
    EXPECT_EQ(t.CorrecaoIpiNaBase, m(15));
    // 10 selling units x 12 - 115, twelve times
    EXPECT_DOUBLE_EQ(t.ValorBonificacaoNota, 12 * 5.0);
    // The value of the last goods item, 50 + 12. The labour item that comes after it in the list
    // does not replace it.
    EXPECT_EQ(t.ParametroEstoqueUltimoItem, 62);
    // The document has ten places for stamps, filled in item order without repeats. Item 3 puts
    // its rate stamp 40 ahead of its own 3, so the places end at stamp 9 and those of items 10 to
    // 12 find no room.
    EXPECT_EQ(t.CarimbosNota, (std::array<int, 10>{1, 2, 40, 3, 4, 5, 6, 7, 8, 9}));
}

// ---- commissions --------------------------------------------------------------------

TEST(ComissaoItem, ModelosNaSuaOrdem)
{
    // base 1234.5678, item rate 3.3333, item second rate 1.5, product rate 5,
    // list 100, price 90
    const EntradaComissaoItem e{m(1234.5678), m(3.3333), m(1.5), m(5), m(100), m(90)};
    // The model picks the formula and the installation comes beside it; the cases here pass the
    // same number for both. In a case of two commissions valor stays at zero and the amounts come
    // in vlrComiss and vlrComis2 instead.
    struct Caso {
        int modelo;
        int fat;
        double valor;
        bool minimo = false;
        bool duas = false;
    };
    // 3.3333 % of 1234.5678 is 41.15185, kept as 41.15 or as 41.1518 depending on the model's
    // decimals. The product's 5 % gives 61.73. For installation 7 the price 90 is 10 % below the
    // list of 100, which takes one point off: 4 % is 49.38.
    const Caso casos[] = {
        {1, 1, 41.15},           // item rate, two decimals
        {13, 13, 41.15},
        {10, 10, 41.1518},       // four decimals
        {86, 86, 41.1518},
        {129, 129, 41.1518},
        {30, 30, 61.73},         // the product's rate
        {7, 7, 49.38},           // 5 - 1 point for 10 % below the list
        {126, 126, 0, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        const ComissaoItem r = calculaComissaoItem(c.modelo, c.fat, e);
        EXPECT_EQ(r.valor, m(c.valor));
        EXPECT_EQ(r.abaixoDoMinimo, c.minimo);
        EXPECT_EQ(r.duasComissoes, c.duas);
    }
    // Model 126 pays both rates of the item, each on the full base and at four decimals: 3.3333 %
    // gives 41.1518 and 1.5 % gives 18.5185.
    const ComissaoItem duas = calculaComissaoItem(126, 126, e);
    EXPECT_EQ(duas.vlrComiss, m(41.1518));
    EXPECT_EQ(duas.vlrComis2, m(18.5185));

    // Installation 7: 40 % below the list leaves 1 %, which needs password
    // 16; above the list the rate rises; without a list it stays.
    EntradaComissaoItem baixo = e;
    // 60 against a list of 100 is 40 % below, four points off the product's 5 %, which leaves 1 %.
    baixo.precoUnit = m(60);
    EXPECT_TRUE(calculaComissaoItem(7, 7, baixo).abaixoDoMinimo);
    EntradaComissaoItem acima = e;
    // 110 is 10 % above the list, so the rate goes up one point to 6 %: 74.07.
    acima.precoUnit = m(110);
    EXPECT_EQ(calculaComissaoItem(7, 7, acima).valor, m(74.07));
    EntradaComissaoItem semLista = e;
    // A list price of zero gives no percentage to compare with. The product's rate is then used
    // unchanged, 5 % or 61.73.
    semLista.lista1Produto = Moeda();
    EXPECT_EQ(calculaComissaoItem(7, 7, semLista).valor, m(61.73));
}

// The price equals the list, so the product's rate of 1 % stays as it is and falls under the
// minimum of 1.5 %. With the password refused the walk itself returns false, which is how the save
// learns that it must stop.
TEST(ComissaoItem, SenhaRecusadaParaAGravacao)
{
    ItemNotaGravacao i = item(1, 100);
    i.perComis1Produto = m(1);
    i.lista1 = m(10);
    i.precoUnit = m(10);
    std::vector<ItemNotaGravacao> itens{i};
    TotaisNota t;
    Moeda controle;
    ParametrosCaminhada p;
    p.fatModNf = 7;
    p.comissoes = true;
    int pedidas = 0;
    // Counts the request and refuses it in one expression: after the increment the counter is at
    // least 1, so the comparison with zero is false. The count checked below proves that the
    // password is not asked a second time.
    p.senhaComissao = [&] { return ++pedidas < 0; };
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Comissao abaixo de 1,5%"), Botao::Ok);
    EXPECT_FALSE(percorreItensMercadoria(itens, p, t, controle));
    EXPECT_EQ(pedidas, 1);
}

// ---- the whole save ---------------------------------------------------------------------

const QDate kDia(2026, 3, 10);
// The print confirmation that ends most saves. A test answers it with Cancelar when printing is
// not its subject; the document is already committed by then, so that answer does not undo
// anything.
const Casa kConfirma = Casa::texto(QString::fromUtf16(ConfirmaEmissao));

// A short form of an item row for documento(). The columns not named here get fixed values there.
struct Item {
    int num;
    int produto;
    double qtd;
    double bt;
    double icms = -1; ///< -1: 18 % of the base
    // Columns written after the fixed ones, so a name repeated here replaces the default, as with
    // Parametro or Nat_Oper.
    QVariantMap extra = {};
};

// Fixture for the whole save. A test writes a document straight into the tables with documento(),
// opens it with abre(), scripts the expected dialogs and presses the save button, then reads the
// tables back. The services and stages of the save are shared by the whole program, so tests
// replace them freely and TearDown puts the old ones back. Each test runs once on each database
// engine.
class Gravacao : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasGravacaoNota();
        registraTabelasEstoque();
        // Copies taken before the first replacement, which comes two lines below. Taken any later,
        // they would bring a test's own lambda back in TearDown.
        servicos_ = servicosGravacaoNota();
        etapas_ = etapasGravacaoNota();
        // By default printing is just counted. A test that needs to look at the database at the
        // moment of printing puts its own function here.
        servicosGravacaoNota().ImprimeNotaFiscal = [this] { ++impressoes; };
        // The branch keeps no receivables: a sale of history 51 would be
        // told "Erro nas duplicatas" on every save (VendaSemDuplicatasAvisada
        // covers it), so the documents here sell under a history of their own.
        gravaLinha("HISTEST", {{"Est_Hist", 50}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "S"}});
        for (int p : {10, 11})
            produto(p, {});
        // Makes the balance table exist and stay empty, so that a test can count or delete its
        // rows even if no save has written a balance yet.
        banco().garanteTabela("Sldpr");
    }
    void TearDown() override
    {
        // The screen logic goes first, while the data module and the services it was working with
        // are still in place.
        logica_.reset();
        // The replaced functions capture this fixture or local variables of the test. Left in the
        // shared services they would be called by a later test after those objects are gone.
        servicosGravacaoNota() = servicos_;
        etapasGravacaoNota() = etapas_;
        EmpresaFatura::TearDown();
    }

    // Conversion and both weights default to 1, so that stock units, selling units and kilos are
    // the same number unless a test asks for something else through extra. As in documento(), the
    // extra columns win over the defaults.
    static void produto(int codigo, const QVariantMap& extra)
    {
        QVariantMap p{{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QString("PRODUTO %1").arg(codigo)},
                      {"CONVERSAO", 1.0}, {"PESO", 1.0}, {"PESOBRUTO", 1.0}, {"LISTA1", 10.0}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            p[it.key()] = it.value();
        gravaLinha("Estproma", p);
    }
    // The five columns that identify a document, shared by the header, its extension and the
    // items. The client is read from cliente_ at the moment of the call, so a test that saves for
    // another client must change cliente_ before it calls documento() or abre().
    QVariantMap chave(int numero, int tipo = 1) const
    {
        return {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", cliente_}, {"DT_ENTRADA", kDia}};
    }
    // Writes the header, its NOTAS3 row and the items directly, with no screen logic involved. The
    // header gets no base or product totals unless the test passes them, so a BT_ICMS found there
    // afterwards was put there by the save.
    void documento(int numero, const QList<Item>& itens, const QVariantMap& cabecalho = {},
                          const QVariantMap& notas3 = {}, int tipo = 1)
    {
        QVariantMap c = chave(numero, tipo);
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Nat_Oper", 5102}, {"Est_Hist", 50}, {"DT_EMISSAO", kDia}, {"PERC_ICMS", 18.0}, {"SERIE", "1"}})
            c[k] = v;
        // The caller's columns come after the defaults and replace them; a nature given here takes
        // the place of 5102.
        for (auto it = cabecalho.begin(); it != cabecalho.end(); ++it)
            c[it.key()] = it.value();
        gravaLinha("Notas", c);
        QVariantMap c3 = chave(numero, tipo);
        for (auto it = notas3.begin(); it != notas3.end(); ++it)
            c3[it.key()] = it.value();
        gravaLinha("NOTAS3", c3);
        for (const Item& i : itens) {
            QVariantMap r = chave(numero, tipo);
            for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                     {"Num_Item", i.num}, {"Parametro", 51}, {"Cod_Reduz", i.produto}, {"Cod_Deposi", 1},
                     {"ANO_MES", "202603"}, {"QUANTIDADE", i.qtd}, {"PRECO_UNIT", 10.0}, {"BT_ICMS", i.bt},
                     {"VLR_ICMS", i.icms < 0 ? i.bt * 0.18 : i.icms}, {"Nat_Oper", 5102}})
                r[k] = v;
            for (auto it = i.extra.begin(); it != i.extra.end(); ++it)
                r[it.key()] = it.value();
            gravaLinha("Notai", r);
        }
    }
    /// The header open in edit on the screen's module, as "Incluir" leaves it.
    MovFaturaLogica& abre(int numero, int tipo = 1, const char* modo = "I")
    {
        // The table belongs to the shared data module and may still be open from an earlier
        // document, so it is opened just when needed. Tests that save several documents can close
        // it in between to have it read again.
        Table& notas = DMMovPed().TNotas;
        if (!notas.Active())
            notas.Open();
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor", {1, numero, tipo, cliente_}));
        notas.Edit();
        // Assigning the new logic destroys the previous one. A reference returned by an earlier
        // abre() must not be used after this point.
        logica_ = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica_->ModoEdicaoNota = modo;
        // Fixes the day of the launch date, so that DT_LANCAM can be compared with 2026-03-10
        // whatever the day the tests run.
        logica_->hoje = [] { return kDia; };
        return *logica_;
    }
    // Finds the document by branch and number alone, so each test gives its documents numbers of
    // their own. When a transfer has written a counterpart with the same number, the type must be
    // in the query too, and the transfer test writes that query itself. The column and table names
    // are placed in the text because a bound parameter cannot stand for a name.
    QVariant nota(int numero, const char* campo, const char* tabela = "Notas")
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM %2 WHERE Filial = 1 AND Num_Nota = ?")
                                   .arg(QLatin1String(campo), QLatin1String(tabela)),
                               {numero});
    }
    QVariant itemNota(int numero, int numItem, const char* campo)
    {
        return banco().escalar(
            QStringLiteral("SELECT %1 FROM Notai WHERE Filial = 1 AND Num_Nota = ? AND Num_Item = ?").arg(QLatin1String(campo)),
            {numero, numItem});
    }
    /// The month's balance row of the product, when it exists.
    std::optional<SaldoMes> saldo(int produto) { return leSaldoMes(banco(), 1, "202603", produto, "", 1); }
    /// The balance a rebuild from the month's items gives now.
    SaldoMes recalculado(int produto)
    {
        // Starts from an empty balance and adds up the items of the month. A stored balance equal
        // to this one was neither counted twice nor left behind by a save. The installation
        // matters to the sum, so contexto() must hold the same one as during the save.
        return calculaSaldoMes({}, itensDoMesEstoque(banco(), 1, "202603", produto, "", 1), contexto().FatModNf);
    }
    QStringList auditoria()
    {
        // The log table is named after the real date of the machine and not after kDia, so the
        // name is asked for again on each call.
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        QStringList r;
        // The table does not exist before the first audited save. Its absence then means the same
        // as no rows, and tests for an untouched log can simply expect an empty list.
        if (!banco().existeTabela(tabela))
            return r;
        QSqlQuery q = banco().executa(QStringLiteral("SELECT Acao, Log FROM %1 ORDER BY 1").arg(tabela));
        while (q.next())
            r << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return r;
    }

    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica_;
    int impressoes = 0;
    // Client used by chave() and by abre(). The tests with several stations change it so that two
    // saves do not meet on the same client row.
    int cliente_ = 5;

private:
    ServicosGravacaoNota servicos_;
    EtapasGravacaoNota etapas_;
};

TEST_P(Gravacao, NotaGravadaComTotaisSaldosAuditoriaEImpressaoDepoisDoOk)
{
    // The question comes after the commit, so both answers must leave the same saved document,
    // balances and audit row. Just the printing differs.
    for (Botao resposta : {Botao::Ok, Botao::Cancelar}) {
        SCOPED_TRACE(resposta == Botao::Ok ? "Ok" : "Cancelar");
        const int numero = resposta == Botao::Ok ? 120 : 121;
        // Product 10 appears in two items, 3 + 1 units, so its balance row has to take both. The
        // header's 123.45 and 1.5 are stale on purpose: the audit text shows these values, while
        // the saved header ends with the recalculated 60 and 10.8.
        documento(numero, {{1, 10, 3, 30, 5.4}, {2, 11, 2, 20, 3.6}, {3, 10, 1, 10, 1.8}},
                  {{"VLR_NOTA", 123.45}, {"VLR_ICMS", 1.5}});
        impressoes = 0;
        bool cabecalhoGravadoAoImprimir = false;
        servicosGravacaoNota().ImprimeNotaFiscal = [&] {
            // Printing reads the database and not the open record, so this proves that the
            // recalculated base was already stored when the print began.
            ++impressoes;
            // Both NF-e passes see the finished header.
            cabecalhoGravadoAoImprimir = nota(numero, "BT_ICMS").toDouble() == 60.0;
        };
        MovFaturaLogica& l = abre(numero);
        DialogosRoteiro r;
        r.mensagem(kConfirma, resposta);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_FALSE(l.GravacaoEmAndamento);
        EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
        EXPECT_EQ(tela.chamadas.last(), "soLista");
        // The list's buttons work again, printed or not.
        EXPECT_EQ(tela.chamadas.value(tela.chamadas.size() - 2), "lista 1");
        EXPECT_EQ(impressoes, resposta == Botao::Ok ? 1 : 0);
        EXPECT_EQ(cabecalhoGravadoAoImprimir, resposta == Botao::Ok);
        EXPECT_DOUBLE_EQ(nota(numero, "BT_ICMS").toDouble(), 60.0);
        EXPECT_DOUBLE_EQ(nota(numero, "VLR_ICMS").toDouble(), 10.8);
        EXPECT_DOUBLE_EQ(nota(numero, "Vlr_TotProd").toDouble(), 60.0);
        EXPECT_DOUBLE_EQ(nota(numero, "VLR_NOTA").toDouble(), 60.0);
        EXPECT_EQ(nota(numero, "DT_LANCAM").toString().left(10), "2026-03-10");
        // The stored balance must match one rebuilt from the items, for both products and after
        // each of the two saves.
        for (int p : {10, 11}) {
            ASSERT_TRUE(saldo(p).has_value()) << p;
            EXPECT_EQ(*saldo(p), recalculado(p)) << p;
        }
        // The client's last purchase.
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT VALOR_ULTC FROM Clifor WHERE Filial = 1 AND Cod_Clifor = 5").toDouble(),
                         nota(numero, "VLR_NOTA").toDouble());
    }
    // Two documents, each taking out 3 + 1 units of product 10.
    EXPECT_EQ(saldo(10)->fisico, m(-8));
    const QStringList log = auditoria();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], "I:Inclusão de nota fiscal  |Num 120 |Tipo 1 |Clifor 5 |CLIENTE 5 |Cfop 5102|Valor: 123,45|Vlr Icms: "
                      "1,5|Vlr Ipi:  |Chave Acesso ");
}

TEST_P(Gravacao, AlteracaoAuditadaComLetraE)
{
    // An item with a taxed base and no ICMS: the warning comes after the
    // commit and the save goes on.
    documento(130, {{1, 10, 1, 10, 0}}, {{"VLR_NOTA", 7.0}});
    MovFaturaLogica& l = abre(130, 1, "A");
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QString::fromUtf16(AvisoAliquotaZerada)), Botao::Ok);
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    const QStringList log = auditoria();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("E:Alteração de nota fiscal  |Num 130 |Tipo 1 |")) << log[0].toStdString();
    // The typed 7 and not the recalculated 10: the audit takes the header as it was before the
    // totals were replaced.
    EXPECT_TRUE(log[0].contains("|Valor: 7|")) << log[0].toStdString();
    EXPECT_EQ(r.pendentes(), 0);
    // documento() gave the header 18 %. With a tax of zero over the base the save brings the
    // header's rate down to zero as well.
    EXPECT_EQ(nota(130, "PERC_ICMS").toDouble(), 0.0);
}

// The type of the document and the installation decide which steps a save takes. Each case counts
// the calls to the split screen, the transport step and the printing, and uses the presence of a
// balance row to tell the main route from the short ones.
TEST_P(Gravacao, Rotas)
{
    banco().executa("UPDATE FATURCFG SET CreCob = 'S' WHERE Filial = 1");
    struct Caso {
        const char* nome;
        int tipo;
        int fat;
        bool principal;
        bool pergunta;     ///< print confirmation asked
        int desdobramentos;
        int impressoes;
    };
    const Caso casos[] = {
        {"tipo 1", 1, 1, true, true, 1, 1},
        {"tipo 3 da 131: principal", 3, 131, true, true, 1, 1},
        {"tipo 3 da 7: curta sem duplicatas nem impressao", 3, 7, false, false, 0, 0},
        {"tipo 2: desdobramento e impressao sem pergunta", 2, 1, false, false, 1, 1},
        {"89 nunca pergunta", 1, 89, true, false, 1, 0},
    };
    int numero = 200;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++numero;
        contexto().FatModNf = c.fat;
        documento(numero, {{1, 10, 1, 10}}, {{"VLR_NOTA", 10.0}}, {}, c.tipo);
        // Removes the balance left by the previous case, so that the check below shows whether
        // this save wrote one.
        banco().executa("DELETE FROM Sldpr");
        impressoes = 0;
        int desdobramentos = 0;
        int transportes = 0;
        // The split screen itself, as the save opens it while preparing.
        telaDesdobramento() = [&](const EntradaDesdobramento& e) {
            ++desdobramentos;
            // The screen must receive the recalculated value of the document, and it must open
            // outside the transaction: a person may take long to answer, and locks would be held
            // all that time.
            EXPECT_EQ(e.valor, m(10));
            EXPECT_FALSE(banco().emTransacao());
            return PlanoDesdobramento();
        };
        // Replaces the transport step by a counter. It returns true so that the save goes on to
        // the steps after it.
        etapasGravacaoNota().Transporte.prepara = [&](MovFaturaLogica&) {
            ++transportes;
            return true;
        };
        MovFaturaLogica& l = abre(numero, c.tipo);
        DialogosRoteiro r;
        if (c.pergunta)
            r.mensagem(kConfirma, Botao::Ok);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
        EXPECT_EQ(saldo(10).has_value(), c.principal);
        EXPECT_EQ(desdobramentos, c.desdobramentos);
        EXPECT_EQ(impressoes, c.impressoes);
        // The conditional operator binds last: installation 89 and the short route of type 3
        // expect no transport step, everything else expects one.
        EXPECT_EQ(transportes, c.fat == 89 || (c.tipo == 3 && !c.principal) ? 0 : 1);
        EXPECT_EQ(l.TipoNotaOrigem, c.tipo);
    }
    // TearDown above restores the services and the stages but not this hook, whose lambda refers
    // to variables of the loop.
    telaDesdobramento() = {};
}

// With automatic NF-e the print generates it; the save's own generation
// runs only when no key came of the print.
TEST_P(Gravacao, NfeAutomaticaNuncaGeradaDuasVezes)
{
    GravaParametro(banco(), "1", "GeraNfeAutomaticamente", 1, true, 0, QString());
    int numero = 250;
    for (bool impressaoGera : {true, false}) {
        SCOPED_TRACE(impressaoGera);
        ++numero;
        documento(numero, {{1, 10, 1, 10}}, {{"VLR_NOTA", 10.0}});
        // The key is written by the print function itself, as an electronic invoice's 44 digits.
        // The save must read the header again after printing to notice it; trusting the record it
        // had before would generate the invoice a second time.
        servicosGravacaoNota().ImprimeNotaFiscal = [&] {
            if (impressaoGera)
                banco().executa(QStringLiteral("UPDATE Notas SET ChaveAcesso = '%1' WHERE Num_Nota = %2")
                                    .arg(QString(44, QLatin1Char('3')))
                                    .arg(numero));
        };
        int geracoes = 0;
        servicosGravacaoNota().GeraNotaFiscalEletronica = [&](MovFaturaLogica&) { ++geracoes; };
        MovFaturaLogica& l = abre(numero);
        DialogosRoteiro r;
        r.mensagem(kConfirma, Botao::Ok);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        // No key after the print means one generation by the save, a key means none.
        EXPECT_EQ(geracoes, impressaoGera ? 0 : 1);
    }
}

// A sale (history 51, not type 3) that made no receivables is reported
// once the transport data is in; the save goes on.
TEST_P(Gravacao, VendaSemDuplicatasAvisada)
{
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5949}, {"COMPLNATOP", "X"}, {"ICMS", "T"}, {"GERA_DUPL", "N"}});
    // Same Param_Hist as history 51 under another code. Its case gets no warning, which shows that
    // the code of the history decides and not its parameter.
    gravaLinha("HISTEST", {{"Est_Hist", 52}, {"DESCR_HIST", "OUTRA"}, {"Param_Hist", 51}});
    struct Caso {
        const char* nome;
        const char* creCob;
        int natureza;
        const char* complemento;
        int historico;
        bool regrava;
        const char* aviso; ///< nullptr: none
    };
    const Caso casos[] = {
        {"duplicatas feitas", "S", 5102, "", 51, true, nullptr},
        {"natureza sem duplicatas", "S", 5949, "X", 51, true, "Erro nas duplicatas :  *S_1_5949-X_I_S_        0,00"},
        // a branch without receivables is told too, its flag first
        {"filial sem cobranca", "N", 5102, "", 51, false, "Erro nas duplicatas :  *N_1_5102-_I_N_        0,00"},
        {"outro historico", "N", 5102, "", 52, false, nullptr},
    };
    int numero = 230;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco().executa("UPDATE FATURCFG SET CreCob = ? WHERE Filial = 1", {QString::fromLatin1(c.creCob)});
        ++numero;
        // The item carries the same nature as the header. Otherwise the header's nature would be
        // replaced by the one common to the items and the case would test something else.
        documento(numero, {{1, 10, 1, 10, -1, {{"Nat_Oper", c.natureza}, {"ComplNatOp", c.complemento}}}},
                  {{"Nat_Oper", c.natureza}, {"COMPLNATOP", c.complemento}, {"Est_Hist", c.historico}});
        MovFaturaLogica& l = abre(numero);
        l.RegravaDuplicatas = c.regrava;
        DialogosRoteiro r;
        if (c.aviso)
            r.mensagem(Casa::texto(QString::fromLatin1(c.aviso)), Botao::Ok);
        // The warning, when there is one, is scripted ahead of the print question. The transport
        // step that precedes it is part of the write, so the document is saved even when the
        // receivables are missing.
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
    }
}

TEST_P(Gravacao, RetencaoMP135PerguntadaAbaixoDeCincoMil)
{
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5933}, {"COMPLNATOP", ""}, {"ICMS", "N"}});
    for (Botao resposta : {Botao::Sim, Botao::Nao}) {
        const int numero = resposta == Botao::Sim ? 140 : 141;
        SCOPED_TRACE(numero);
        // 4.65 % of the 4000 is 186. The base lies under the limit of five thousand, so the user
        // is asked about the retention.
        documento(numero, {{1, 10, 1, 4000, -1, {{"Nat_Oper", 5933}}}}, {{"Nat_Oper", 5933}}, {{"PercMP135", 4.65}});
        MovFaturaLogica& l = abre(numero);
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf16(PerguntaMP135)), resposta);
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        // Yes waives the retention and stores zero, no keeps the 186. The logic's own
        // ValorRetencaoMP135 must agree with the stored column, since both are checked for each
        // answer.
        EXPECT_DOUBLE_EQ(nota(numero, "Vlr_MP135").toDouble(), resposta == Botao::Sim ? 0.0 : 186.0);
        EXPECT_EQ(l.ValorRetencaoMP135, resposta == Botao::Sim ? Moeda() : m(186));
    }
}

TEST_P(Gravacao, ComissoesGravadasNosItens)
{
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "V"}});
    struct Caso {
        int fat;
        double vlrComiss, vlrComis2;
        double perc1;
    };
    // base 100 with item rates 3.3333 and 1.5
    const Caso casos[] = {{10, 3.3333, 0, 3.33}, {86, 3.3333, 0, 3.33}, {126, 3.3333, 1.5, 3.33}, {13, 3.33, 0, 3.33}};
    int numero = 150;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fat);
        contexto().FatModNf = c.fat;
        documento(++numero, {{1, 10, 1, 100, -1, {{"Per_Comis1", 3.3333}, {"Per_Comis2", 1.5}}}});
        MovFaturaLogica& l = abre(numero);
        DialogosRoteiro r;
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_DOUBLE_EQ(itemNota(numero, 1, "VLR_COMISS").toDouble(), c.vlrComiss);
        EXPECT_DOUBLE_EQ(itemNota(numero, 1, "VlrComis2").toDouble(), c.vlrComis2);
        // Read from the shared totals that the last save left behind, so it must be checked before
        // the next document is saved.
        EXPECT_EQ(totaisNota().PercComissaoVendedor1, m(c.perc1));
    }
}

TEST_P(Gravacao, ParadaAntesDaTransacaoNaoGravaNadaEDeixaGravarDeNovo)
{
    // A discount the items cannot absorb: the spread would have been
    // written before the stop, and taken again by the next try.
    documento(160, {{1, 10, 1, 0.01}, {2, 10, 1, 0.01}, {3, 11, 1, 0.01}}, {{"VLR_DESCON", 0.02}});
    MovFaturaLogica& l = abre(160);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf16(DescontoMaiorQueItem)), Botao::Ok);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    // The running flag has to be cleared on this way out too, and the header stays in edit, so
    // that the same screen can be corrected and saved again.
    EXPECT_FALSE(l.GravacaoEmAndamento);
    EXPECT_EQ(DMMovPed().TNotas.State(), dsEdit);
    EXPECT_DOUBLE_EQ(itemNota(160, 1, "BT_ICMS").toDouble(), 0.01);
    EXPECT_TRUE(auditoria().isEmpty());
    EXPECT_FALSE(saldo(10).has_value());

    // Mended and saved again from the keyboard: one spread only.
    DMMovPed().TNotas.FieldByName("VLR_DESCON").SetAsFloat(0.01);
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QString::fromUtf16(AvisoAliquotaZerada)), Botao::Ok);
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    // 0.03 less the corrected discount of 0.01. If the refused attempt had already reduced the
    // items, the base would come out lower.
    EXPECT_DOUBLE_EQ(nota(160, "BT_ICMS").toDouble(), 0.02);
    EXPECT_EQ(auditoria().size(), 1);
}

TEST_P(Gravacao, FalhaNaEscritaDesfazTudoEMantemOCabecalhoEmEdicao)
{
    struct Caso {
        const char* nome;
        std::function<void(MovFaturaLogica&, Transacao&)> etapa;
        Casa mensagem;
    };
    // The two failures come from inside the write phase. The second asks the user a question
    // there, which must not wait for an answer with the transaction open; the attempt is reported
    // with the text of the question and everything is undone.
    const Caso casos[] = {
        {"erro de uma etapa", [](MovFaturaLogica&, Transacao&) { throw ErroBanco("falhou"); }, Casa::contem("falhou")},
        {"pergunta dentro da transacao",
         [](MovFaturaLogica&, Transacao&) { dialogos().confirma("Continua?"); }, Casa::contem("Continua?")},
    };
    documento(170, {{1, 10, 2, 20}}, {{"VLR_DESCON", 1.0}, {"VLR_NOTA", 5.0}});
    // One logic object serves all three attempts. Anything a failed attempt leaves in memory, such
    // as a base already reduced by the discount, would show in the last one.
    MovFaturaLogica& l = abre(170);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        etapasGravacaoNota().Duplicatas.grava = c.etapa;
        DialogosRoteiro r;
        r.mensagem(c.mensagem, Botao::Ok);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(DMMovPed().TNotas.State(), dsEdit);
        // The open record must be back to the typed 5, not just the row in the database. The
        // totals had already been put into the record when the stage failed.
        EXPECT_DOUBLE_EQ(DMMovPed().TNotas.FieldByName("VLR_NOTA").AsFloat(), 5.0);
        EXPECT_DOUBLE_EQ(nota(170, "BT_ICMS").toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(itemNota(170, 1, "BT_ICMS").toDouble(), 20.0);
        EXPECT_TRUE(auditoria().isEmpty());
        EXPECT_FALSE(saldo(10).has_value());
    }
    // An empty function takes the failing stage out, so the same document can now be saved.
    etapasGravacaoNota().Duplicatas.grava = {};
    DialogosRoteiro r;
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    // 20 less the discount of 1, applied once. Two failed attempts that had kept their spreads
    // would have brought it to 17.
    EXPECT_DOUBLE_EQ(itemNota(170, 1, "BT_ICMS").toDouble(), 19.0);
    EXPECT_DOUBLE_EQ(nota(170, "BT_ICMS").toDouble(), 19.0);
    EXPECT_EQ(saldo(10)->fisico, m(-2));
}

TEST_P(Gravacao, SaldoAdiadoNaoTocaOsSaldos)
{
    // With this parameter on, the save ends normally and leaves the balance table empty; SetUp
    // created it, so the count below is zero and not an error.
    GravaParametro(banco(), "1", "NaoAtualizaSaldoDuranteMovimento", 1, true, 0, QString());
    documento(180, {{1, 10, 2, 20}});
    MovFaturaLogica& l = abre(180);
    DialogosRoteiro r;
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Sldpr").toInt(), 0);
}

// An import is saved with its header totals: its own value (products
// typed in the import totals + contributions + customs + the item taxes),
// the customs expenses with PIS and COFINS, the launch date, the typed
// products total kept.
TEST_P(Gravacao, TotaisDeImportacaoGravadosPelaGravacao)
{
    gravaLinha("Natuoper", {{"Cod_NatOpe", 3102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "S"}});
    // State EX marks the client as being abroad.
    banco().executa("UPDATE Clifor SET ESTADO = 'EX' WHERE Filial = 1 AND Cod_Clifor = 5");
    // The two items bring bases of 100 and 50 and taxes of 12 and 6. The header's base of 9 and
    // value of 1 are stale and have to be replaced by 150 and 526, whereas the products total of
    // 500 was typed by the user and has to survive.
    documento(190, {{1, 10, 1, 100, 12, {{"Vlr_Pis", 2.0}, {"Vlr_Cofins", 3.0}, {"Nat_Oper", 3102}}},
                    {2, 11, 1, 50, 6, {{"VLR_IPI", 4.0}, {"Vlr_ImpImport", 10.0}, {"Nat_Oper", 3102}}}},
              {{"Nat_Oper", 3102}, {"Vlr_TotProd", 500.0}, {"Desp_Aduaneira", 7.0}, {"PERC_ICMS", 12.0},
               {"BT_ICMS", 9.0}, {"VLR_NOTA", 1.0}, {"Resiscomex", "DI1"}},
              {{"TipoDocImportacao", "0"}});
    MovFaturaLogica& l = abre(190);
    DialogosRoteiro r;
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(nota(190, "BT_ICMS").toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(nota(190, "VLR_ICMS").toDouble(), 18.0);
    // 500 + PIS 2 + COFINS 3 + customs 7 + import tax 10 + IPI 4
    EXPECT_DOUBLE_EQ(nota(190, "VLR_NOTA").toDouble(), 526.0);
    // The customs expenses of 7 with the PIS of 2 and the COFINS of 3 added.
    EXPECT_DOUBLE_EQ(nota(190, "DESPES_TRI").toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(nota(190, "Vlr_TotProd").toDouble(), 500.0);
    EXPECT_DOUBLE_EQ(nota(190, "Vlr_ImpImport").toDouble(), 10.0);
    EXPECT_EQ(nota(190, "DT_LANCAM").toString().left(10), "2026-03-10");
}

// The floating-point sums reach the header at four decimals.
TEST_P(Gravacao, TotaisEmPontoFlutuanteComQuatroCasas)
{
    documento(191, {{1, 10, 1, 100}});
    abre(191);
    TDMMovPed& dm = DMMovPed();
    // Calls the step that fills the header directly, without a save around it. Both tables must be
    // open for it: the header comes from abre(), its extension is opened here.
    dm.TNotas_3.Open();
    TotaisNota t;
    t.ValorBonificacaoNota = 1.23456789;
    t.ValorIcms = m(18);
    EXPECT_FALSE(GravaTotaisNota(dm.TNotas, dm.TNotas_3, t, kDia));
    // ValorBonificacaoNota is a plain double, so it carries more digits than the column should
    // get; 1.23456789 has to arrive as 1.2346.
    EXPECT_DOUBLE_EQ(dm.TNotas["VLR_BONIFI"].AsFloat(), 1.2346);
    // Both records are left by this call with pending changes. Cancelling drops them, so nothing
    // of this test is posted.
    dm.TNotas_3.Cancel();
    dm.TNotas.Cancel();
}

TEST_P(Gravacao, PrecoDoClienteProduto)
{
    // Client 5 has a zero price without a formula and a real one under formula AZUL. The expected
    // result for this client is the list price, so the row with the formula must not be picked in
    // place of the zero.
    gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 10}, {"Formula", ""}, {"PRECO", 0.0}});
    gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 10}, {"Formula", "AZUL"}, {"PRECO", 15.0},
                            {"Per_Comis1", 4.0}});
    gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 7}, {"Cod_Reduz", 10}, {"Formula", ""}, {"PRECO", 7.0},
                            {"Per_Comis1", 1.0}});
    gravaLinha("Valores", {{"Cod_Moeda", "02"}, {"Data", kDia}, {"Valor", 5.0}});
    // Each list gets a different price, LISTA1 being 10 from produto(), so the expected number
    // tells which one was used.
    banco().executa("UPDATE Estproma SET LISTA2 = 3, LISTA3 = 13, PER_COMIS1 = 2.5 WHERE Filial = 1 AND Cod_Reduz = 10");
    documento(195, {});
    abre(195);
    struct Caso {
        const char* nome;
        const char* fonte;
        int fat;
        int cliente;
        int produto;
        QDate dia;
        bool achou;
        double preco, comissao;
        QString mensagem;
    };
    // A zero client price falls back to list 1 with the product's commission, silently; a missing
    // client row does the same with a message. Installation 172 doubles the client's 7 to 14 and
    // keeps the client's commission of 1. The dollar source multiplies list 2 by the rate of the
    // day, 3 x 5 = 15, and a day without a rate falls back to 10. An unknown product returns false
    // and leaves both fields at zero.
    const Caso casos[] = {
        {"preco zero do cliente: a lista e a comissao do produto", "C", 1, 5, 10, kDia, true, 10, 2.5, {}},
        {"sem preco do cliente", "C", 1, 6, 10, kDia, true, 10, 2.5, "Cliente/produto sem preco no cadastro"},
        {"172 dobra o preco do cliente", "C", 172, 7, 10, kDia, true, 14, 1, {}},
        {"dolar do dia", "D", 1, 5, 10, kDia, true, 15, 2.5, {}},
        {"dia sem dolar", "D", 1, 5, 10, kDia.addDays(1), true, 10, 2.5, "Data sem dolar cadastrado :11/03/2026"},
        {"lista 3", "3", 1, 5, 10, kDia, true, 13, 2.5, {}},
        {"produto ausente", "1", 1, 5, 99, kDia, false, 0, 0, QString::fromUtf8("PRODUTO NÃO CADASTRADO")},
    };
    Table& itens = DMMovPed().TNotai;
    itens.Open();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        defineFilial("FATPRECOCL", c.fonte);
        contexto().FatModNf = c.fat;
        // The function writes into the item being typed, so it needs a row in insertion. The day
        // of the dollar is taken from that row's DT_ENTRADA, which is why it is set first.
        itens.Append();
        itens["DT_ENTRADA"].SetAsDate(c.dia);
        DialogosRoteiro r;
        if (!c.mensagem.isEmpty())
            r.mensagem(Casa::texto(c.mensagem), Botao::Ok);
        EXPECT_EQ(PrecoClienteProduto(c.cliente, c.produto), c.achou);
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_DOUBLE_EQ(itens["PRECO_UNIT"].AsFloat(), c.preco);
        EXPECT_DOUBLE_EQ(itens["Per_Comis1"].AsFloat(), c.comissao);
        // Drops the unsaved row, so each case begins with empty price and commission fields.
        itens.Cancel();
    }
}

TEST_P(Gravacao, DespesasEImpostosDosItensNaTransacao)
{
    // Items under a nature with PIS and IRRF; the first item has its
    // extension row with the PIS rate, the others get theirs from the save.
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5101}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "S"}, {"PIS", "T"},
                            {"IRRF", "T"}});
    produto(12, {{"CONVERSAO", 2.0}});
    const QVariantMap natureza{{"Nat_Oper", 5101}};
    // All three items come to the same base and the same 3 selling units. That makes the rounding
    // of the shares the one difference between them in freight and expenses.
    documento(500, {{1, 12, 6, 100, -1, natureza}, {2, 10, 3, 100, -1, natureza}, {3, 11, 3, 100, -1, natureza}},
              {{"Nat_Oper", 5101}, {"FRETE_NO", 10.0}, {"DESPES_TRI", 5.0}}, {{"PercIRRF", 1.5}});
    QVariantMap extensao = chave(500);
    extensao["Num_Item"] = 1;
    extensao["PercPis"] = 1.65;
    gravaLinha("NOTAI3", extensao);
    MovFaturaLogica& l = abre(500);
    {
        DialogosRoteiro r;
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    const auto extensaoItem = [this](int item, const char* campo) {
        return banco()
            .escalar(QStringLiteral("SELECT %1 FROM NOTAI3 WHERE Num_Nota = 500 AND Num_Item = ?").arg(QLatin1String(campo)),
                     {item})
            .toDouble();
    };
    struct Esperado {
        double frete, outras, btDespesas, basePis, pis, irrf;
    };
    // Freight 10 and other expenses 5 over three equal bases: the first
    // (the largest of equals) takes the cents; the expense base is 0.33 of
    // 15. IRRF 1.5 % of 10.00 a selling unit, 3 of them each (6 stock units
    // of a product converted by 2).
    const Esperado esperados[] = {{3.34, 1.66, 4.95, 104.95, 1.73, 0.45}, {3.33, 1.67, 4.95, 104.95, 0, 0.45},
                                  {3.33, 1.67, 4.95, 104.95, 0, 0.45}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        const Esperado& e = esperados[k];
        EXPECT_DOUBLE_EQ(extensaoItem(k + 1, "Vlr_Frete"), e.frete);
        EXPECT_DOUBLE_EQ(extensaoItem(k + 1, "Vlr_Outras_Despesas"), e.outras);
        EXPECT_DOUBLE_EQ(extensaoItem(k + 1, "Bt_Icms_Despesas"), e.btDespesas);
        // An item without a PIS rate keeps a PIS base of zero as well, so the expected base is
        // used just where some PIS is due.
        EXPECT_DOUBLE_EQ(extensaoItem(k + 1, "VlrBasePis"), e.pis == 0 ? 0 : e.basePis);
        EXPECT_DOUBLE_EQ(itemNota(500, k + 1, "Vlr_Pis").toDouble(), e.pis);
        EXPECT_DOUBLE_EQ(itemNota(500, k + 1, "Vlr_irrf").toDouble(), e.irrf);
    }
    // The branch's taxable freight share is 0: the other expenses enter the
    // taxed base, the freight the other base.
    EXPECT_DOUBLE_EQ(nota(500, "BT_ICMS").toDouble(), 305.0);
    EXPECT_DOUBLE_EQ(nota(500, "BO_ICMS").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(nota(500, "VLR_NOTA").toDouble(), 315.0);
    EXPECT_DOUBLE_EQ(nota(500, "VLR_ICMS").toDouble(), 54.9);
    EXPECT_DOUBLE_EQ(nota(500, "VLR_PIS").toDouble(), 1.73);
    // Three selling units of weight 1 in each item. Product 12 counts 6 / 2 and not its 6 stock
    // units.
    EXPECT_DOUBLE_EQ(nota(500, "PESO_LIQUI").toDouble(), 9.0);
}

TEST_P(Gravacao, NsuVolumesEHoraNaInclusaoDaInstalacao131)
{
    contexto().FatModNf = 131;
    // The change goes first and must not use up a number. The inclusion that follows then takes 8,
    // the next after the 7 in the branch's configuration, and the configuration ends at 8 after
    // both saves.
    for (const char* modo : {"A", "I"}) {
        SCOPED_TRACE(modo);
        const int numero = modo[0] == 'I' ? 511 : 510;
        documento(numero, {{1, 10, 4, 40}});
        MovFaturaLogica& l = abre(numero, 1, modo);
        DialogosRoteiro r;
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
        EXPECT_EQ(nota(numero, "NSU").toInt(), modo[0] == 'I' ? 8 : 0);
        // The time of issue is five characters, hours and minutes, and just the inclusion fills
        // it; a change leaves it empty.
        EXPECT_EQ(nota(numero, "Hora_Emissao").toString().size(), modo[0] == 'I' ? 5 : 0);
        EXPECT_EQ(nota(numero, "ESPEC_VOLU").toString(), "Volumes");
        EXPECT_DOUBLE_EQ(nota(numero, "PESO_BRUT").toDouble(), 4.0);
        DMMovPed().TNotas.Close();
    }
    EXPECT_EQ(banco().escalar("SELECT NSU FROM FATURCFG WHERE Filial = 1").toInt(), 8);
}

TEST_P(Gravacao, RegistroDeRemessaDepoisDaConfirmacao)
{
    // TIPO_EDI is what makes a history ask for the shipment record. History 51 has none and serves
    // as the counter case.
    gravaLinha("HISTEST", {{"Est_Hist", 52}, {"DESCR_HIST", "RETORNO"}, {"Param_Hist", 51}, {"TIPO_EDI", "01"}});
    const auto antes = exibeCadNFRemessa();
    QList<QVariantList> mostrados;
    // The record may be shown just after the commit: no transaction is open and the document's
    // totals can already be read from the database.
    exibeCadNFRemessa() = [&](const QVariantList& documento) {
        EXPECT_FALSE(banco().emTransacao());
        EXPECT_DOUBLE_EQ(nota(521, "BT_ICMS").toDouble(), 10.0);
        mostrados << documento;
    };
    for (int estHist : {51, 52}) {
        // Gives 520 for history 51 and 521 for history 52, the number the hook reads.
        const int numero = 469 + estHist;
        documento(numero, {{1, 10, 1, 10}}, {{"Est_Hist", estHist}});
        MovFaturaLogica& l = abre(numero);
        DialogosRoteiro r;
        // The branch keeps no receivables, so a sale under history 51 brings this warning. History
        // 52 does not, although its parameter is the same.
        if (estHist == 51)
            r.mensagem(Casa::contem("Erro nas duplicatas"), Botao::Ok);
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        DMMovPed().TNotas.Close();
    }
    exibeCadNFRemessa() = antes;
    ASSERT_EQ(mostrados.size(), 1);
    // The record receives the document's key in order: branch, number, type and client, with the
    // entry date as the fifth value.
    QList<int> chave;
    for (int k = 0; k < 4; ++k)
        chave << mostrados[0][k].toInt();
    EXPECT_EQ(chave, (QList<int>{1, 521, 1, 5}));
    EXPECT_EQ(mostrados[0][4].toDate(), kDia);
}

// ---- a second station -----------------------------------------------------------------

TEST_P(Gravacao, VerificacoesGravamCarimbosParametroENaturezaSoNaTransacao)
{
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5405}, {"COMPLNATOP", ""}, {"Car_Codigo", 4}, {"GERA_DUPL", "S"}});
    const auto carimbos = [this](int numero) {
        QStringList r;
        QSqlQuery q = banco().executa("SELECT Cod_Carimbo, Origem FROM NOTAS_Carimbos WHERE Num_Nota = ? ORDER BY 1", {numero});
        while (q.next())
            r << q.value(0).toString() + ":" + q.value(1).toString();
        return r;
    };
    // Every item under 5102: the header's 5405 gives way to it.
    documento(150, {{1, 10, 1, 10, -1, {{"Car_Codigo", 7}, {"Parametro", 0}}}, {2, 11, 1, 10, -1, {{"Parametro", 0}}}},
              {{"Nat_Oper", 5405}});
    MovFaturaLogica& l = abre(150);
    {
        DialogosRoteiro r;
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(nota(150, "Nat_Oper").toInt(), 5102);
    // Stamp 4 belongs to nature 5405, which the header had when the save began, although the
    // header ends with 5102. Stamp 7 comes from the item, and each row keeps the text of its
    // origin.
    EXPECT_EQ(carimbos(150), QStringList({"4:Cfop da NF", "7:Carimbo manual Item da NF"}));
    // The item came with zero and receives 51, the Param_Hist of the header's history 50.
    EXPECT_EQ(itemNota(150, 2, "Parametro").toInt(), 51);
    DMMovPed().TNotas.Close();

    // A stop at the zero-bases question writes none of it.
    documento(151, {{1, 10, 1, 0, 0, {{"Car_Codigo", 7}, {"Parametro", 0}}}});
    MovFaturaLogica& l2 = abre(151);
    {
        DialogosRoteiro r;
        // The carriage return closes the item number in the searched text, so that item 10 or 11
        // would not match. Answering no stops the save before the transaction, where neither the
        // stamps nor the parameter have been written.
        r.mensagem(Casa::contem("Item: 1\r"), Botao::Nao);
        l2.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_TRUE(carimbos(151).isEmpty());
    EXPECT_EQ(itemNota(151, 1, "Parametro").toInt(), 0);
    EXPECT_FALSE(l2.GravacaoEmAndamento);
}

// A stamp that cannot be written takes back only the stamps: the document
// is saved and the failure told after the commit.
TEST_P(Gravacao, CarimboQueFalhaNaoDesfazAGravacao)
{
    // Makes sure that the table exists, then takes it away under another name, so that writing a
    // stamp fails in the middle of the transaction. On PostgreSQL a failed statement blocks the
    // rest of a transaction unless it is rolled back to a savepoint, so the document can be saved
    // just if the stamps are undone on their own.
    banco().garanteTabela("NOTAS_Carimbos");
    banco().executa("ALTER TABLE NOTAS_Carimbos RENAME TO CarimbosFora");
    documento(152, {{1, 10, 1, 10, -1, {{"Car_Codigo", 7}}}});
    MovFaturaLogica& l = abre(152);
    DialogosRoteiro r;
    r.mensagem(Casa::contem("Os carimbos da nota fiscal não foram gravados."), Botao::Ok);
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    // The name is put back before any check, so that a failed expectation does not leave the
    // database without the table.
    banco().executa("ALTER TABLE CarimbosFora RENAME TO NOTAS_Carimbos");
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(nota(152, "BT_ICMS").toDouble(), 10.0);
    EXPECT_TRUE(saldo(10).has_value());
    EXPECT_EQ(auditoria().size(), 1);
}

TEST_P(Gravacao, DuplicatasAntigasExcluidasNaTransacaoSalvoBaixadas)
{
    banco().executa("UPDATE FATURCFG SET CreCob = 'S' WHERE Filial = 1");
    const auto duplicata = [](int nota, const char* numero, const QDate& entrada) {
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", numero},
                                {"DATA_ENT", entrada}, {"VALOR", 10.0}, {"DATA_VEN", QDate(2026, 4, 1)}, {"Nota", nota}});
    };
    const auto quantas = [this](int nota) {
        return banco().escalar("SELECT COUNT(*) FROM Duplicat WHERE Nota = ?", {nota}).toInt();
    };
    duplicata(190, "190-1", kDia);
    duplicata(190, "190-2", kDia);
    duplicata(190, "190-X", kDia.addDays(-1)); // another document with the same number
    documento(190, {{1, 10, 1, 10}});
    MovFaturaLogica& l = abre(190);
    {
        DialogosRoteiro r;
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    // The two instalments with this document's entry date are gone and the one of the day before
    // remains.
    EXPECT_EQ(quantas(190), 1);
    EXPECT_EQ(l.preparoGravacao().valorDuplicatas, m(10));
    DMMovPed().TNotas.Close();

    // A settled instalment keeps them all; the save goes on.
    duplicata(191, "191-1", kDia);
    duplicata(191, "191-2", kDia);
    gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "191-2"},
                            {"DATA_ENT", kDia}, {"VALOR", 10.0}, {"Cod_Histo", 1}});
    documento(191, {{1, 10, 1, 10}});
    MovFaturaLogica& l2 = abre(191);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Duplicata ja baixada"), Botao::Ok);
    r.mensagem(Casa::texto("IMPOSSIVEL EXCLUIR NOTA COM DUPLICATA BAIXADA"), Botao::Ok);
    r.mensagem(kConfirma, Botao::Cancelar);
    l2.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(quantas(191), 2);
    EXPECT_DOUBLE_EQ(nota(191, "BT_ICMS").toDouble(), 10.0);
}

TEST_P(Gravacao, DesdobramentoComBaixaAbertoAntesEGravadoNaTransacao)
{
    banco().executa("UPDATE FATURCFG SET CreCob = 'S' WHERE Filial = 1");
    GravaParametro(banco(), "1", "NovoDesdobramentoDuplicataFaturamento", 1, true, 0, QString());
    // Two old instalments of 4 make 8, while the document is now worth 10. Scaled to the new
    // value, each becomes 4 x 10 / 8 = 5, which is what the screen must receive.
    for (const char* numero : {"192-1", "192-2"})
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", numero},
                                {"DATA_ENT", kDia}, {"VALOR", 4.0}, {"DATA_VEN", QDate(2026, 4, 1)}, {"Nota", 192}});
    documento(192, {{1, 10, 1, 10}});
    std::optional<EntradaDesdobramento> recebida;
    // Starts at true so that the check fails if the screen is not shown at all.
    bool emTransacao = true;
    // Puts the previous hook back when the test ends, also when an ASSERT leaves it early. The
    // lambda set below refers to local variables and must not outlive them.
    struct Restaura {
        std::function<PlanoDesdobramento(const EntradaDesdobramento&)> antes = telaDesdobramento();
        ~Restaura() { telaDesdobramento() = antes; }
    } restaura;
    telaDesdobramento() = [&](const EntradaDesdobramento& e) {
        recebida = e;
        emTransacao = banco().emTransacao();
        PlanoDesdobramento p;
        // One key that is already stored and one that is new, so that replacing and inserting are
        // both covered.
        for (const char* numero : {"192-1", "192-3"})
            p.duplicatas.push_back({{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", numero},
                                    {"DATA_ENT", kDia}, {"VALOR", 5.0}, {"DATA_VEN", QDate(2026, 5, 1)}, {"Nota", 192}});
        p.vendedor1 = 3;
        return p;
    };
    MovFaturaLogica& l = abre(192);
    DialogosRoteiro r;
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);

    // Shown before the transaction with the old instalments scaled to R.
    ASSERT_TRUE(recebida.has_value());
    EXPECT_FALSE(emTransacao);
    EXPECT_EQ(recebida->valor, m(10));
    ASSERT_TRUE(recebida->baixa.has_value());
    ASSERT_EQ(recebida->baixa->linhas.size(), 2u);
    EXPECT_EQ(recebida->baixa->linhas[0].valor, m(5));
    EXPECT_TRUE(recebida->baixa->continuarHabilitado);
    // Its plan in the save's transaction: a receivable of a kept key
    // replaces it, the seller goes into the header.
    QSqlQuery q = banco().executa("SELECT DUPLICATA, VALOR FROM Duplicat WHERE Nota = 192 ORDER BY DUPLICATA");
    QStringList linhas;
    while (q.next())
        linhas << q.value(0).toString() + "=" + QString::number(q.value(1).toDouble());
    // 192-1 goes from 4 to the 5 of the plan, 192-3 is added, and 192-2, which the plan does not
    // name, keeps its 4.
    EXPECT_EQ(linhas, QStringList({"192-1=5", "192-2=4", "192-3=5"}));
    EXPECT_EQ(nota(192, "Cod_Vend1").toInt(), 3);
}

// Another process saves the document and is killed at a named point of the write. Before the
// commit nothing may remain of its work; after it, everything must be there. Where nothing
// remains, this station then saves the same document, which also proves that no lock survived the
// dead process.
TEST_P(Gravacao, EstacaoQueMorreDeixaANotaInteiraOuIntocada)
{
    struct Caso {
        const char* ponto;
        bool gravada;
    };
    // The first four points lie inside the transaction, the last one after the commit.
    const Caso casos[] = {{"auditoria", false}, {"itens", false}, {"saldos", false}, {"cabecalho", false}, {"confirmada", true}};
    // Stamps and the old receivables are written in the same transaction.
    banco().executa("UPDATE FATURCFG SET CreCob = 'S' WHERE Filial = 1");
    banco().executa("UPDATE Natuoper SET Car_Codigo = 4 WHERE Cod_NatOpe = 5102");
    // So are the items' freight shares.
    const auto escritas = [this](int numero) {
        return std::make_tuple(banco().escalar("SELECT COUNT(*) FROM Duplicat WHERE Nota = ?", {numero}).toInt(),
                               banco().escalar("SELECT COUNT(*) FROM NOTAS_Carimbos WHERE Num_Nota = ?", {numero}).toInt(),
                               banco().escalar("SELECT COUNT(*) FROM NOTAI3 WHERE Num_Nota = ? AND Vlr_Frete > 0", {numero}).toInt());
    };
    banco().garanteTabela("NOTAS_Carimbos");
    banco().garanteTabela("NOTAI3");
    int numero = 300;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ponto);
        ++numero;
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", QString::number(numero)},
                                {"DATA_ENT", kDia}, {"VALOR", 30.0}, {"Nota", numero}});
        // The discount of 3 on bases of 20 and 10 takes 2 and 1, so a saved document has 18 in the
        // first item and 27 in the header.
        documento(numero, {{1, 10, 2, 20, 3.6}, {2, 11, 1, 10, 1.8}}, {{"VLR_DESCON", 3.0}, {"FRETE_NO", 3.0}});
        const QVariant antes = itemNota(numero, 1, "BT_ICMS");
        // Balances add up from one case to the next, so what must be unchanged after a crash is
        // the value read here and not an empty row.
        const std::optional<SaldoMes> saldosAntes[] = {saldo(10), saldo(11)};
        const int contadorAntes = contador("UltimaNota");
        {
            teste::OutraEstacao outra({"grava", "EMPRESA", QString::number(numero), QStringLiteral("mata:") + c.ponto}, "");
            EXPECT_TRUE(outra.processo().waitForFinished(30000));
            // Confirms that the process really died at the point. Had it ended normally, the
            // checks below would be about a complete save.
            EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit)
                << outra.processo().readAllStandardOutput().constData() << outra.processo().readAllStandardError().constData();
        }
        EXPECT_EQ(contador("UltimaNota"), contadorAntes);
        EXPECT_EQ(escritas(numero), c.gravada ? std::make_tuple(0, 1, 2) : std::make_tuple(1, 0, 0));
        if (c.gravada) {
            EXPECT_DOUBLE_EQ(nota(numero, "BT_ICMS").toDouble(), 27.0);
            EXPECT_DOUBLE_EQ(itemNota(numero, 1, "BT_ICMS").toDouble(), 18.0);
            EXPECT_EQ(auditoria().size(), 1);
        } else {
            EXPECT_DOUBLE_EQ(nota(numero, "BT_ICMS").toDouble(), 0.0);
            EXPECT_EQ(itemNota(numero, 1, "BT_ICMS"), antes);
            EXPECT_TRUE(auditoria().isEmpty());
            EXPECT_EQ(saldo(10), saldosAntes[0]);
            EXPECT_EQ(saldo(11), saldosAntes[1]);
            // The dead station's locks are gone: this one saves the document.
            MovFaturaLogica& l = abre(numero);
            DialogosRoteiro r;
            r.mensagem(kConfirma, Botao::Cancelar);
            l.CabecalhoBotaoGravarClick();
            EXPECT_EQ(r.pendentes(), 0);
            EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
            EXPECT_DOUBLE_EQ(nota(numero, "BT_ICMS").toDouble(), 27.0);
            DMMovPed().TNotas.Close();
        }
        for (int p : {10, 11})
            EXPECT_EQ(saldo(p), recalculado(p)) << p;
        // Empties the log, so that the next case can again expect no row or exactly one.
        banco().executa(QStringLiteral("DELETE FROM %1").arg(TabelaLogSistema(QDate::currentDate())));
    }
}

TEST_P(Gravacao, DuasEstacoesGravandoOMesmoProduto)
{
    // Both saves list the audit log's words, new to this company, at once.
    documento(401, {{1, 10, 2, 20}});
    // Another client: the client's row is held by the save that writes it.
    cliente(6, {});
    // From here on chave() and abre() use client 6. Document 401 was written before this line and
    // stays with client 5.
    cliente_ = 6;
    documento(402, {{1, 10, 5, 50}});
    // The other station stops for a while inside its write phase, its
    // balance row (new this month) written but not committed, while this
    // one saves: this one must wait and then read that row, not insert it
    // a second time or rebuild it from what it alone sees.
    teste::OutraEstacao outra({"grava", "EMPRESA", "401", "pausa:saldos"}, "pausa");
    MovFaturaLogica& l = abre(402);
    DialogosRoteiro r;
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_TRUE(outra.processo().waitForFinished(30000));
    EXPECT_TRUE(outra.processo().readAllStandardOutput().contains("gravada"));
    EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
    // 2 units from the other station and 5 from this one. A balance rebuilt without seeing the
    // uncommitted row would give one of the two alone.
    EXPECT_EQ(saldo(10)->fisico, m(-7));
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM LogSys_Tipos WHERE Campo = 'foMovFatura'").toInt(), 1);
}

TEST_P(Gravacao, EstacoesDeProdutosDiferentesGravamAoMesmoTempo)
{
    // The test asks for two write transactions open at once, which SQLite does not have.
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "SQLite writes one transaction at a time";
    // The audit words every save lists are there already, as in any company
    // in use.
    GravaLogSistema(1, "foMovFatura", "I", "ANA", QString(), "aquecimento");
    documento(401, {{1, 10, 2, 20}});
    cliente(6, {});
    cliente_ = 6;
    // Product 11 and client 6 against product 10 and client 5: the two saves have no balance row
    // and no client row in common, so neither has a reason to wait.
    documento(402, {{1, 11, 5, 50}});
    // The other station stands inside its write, its audit row written, and
    // goes on only when told: this station's save must end meanwhile.
    teste::OutraEstacao outra({"grava", "EMPRESA", "401", "espera:cabecalho"}, "espera");
    // Seen by the server from inside this save's transaction, at the same
    // point: this session and one other each hold a transaction that has
    // written to this company's tables and not ended (a table written keeps
    // its RowExclusiveLock until the commit).
    bool ambasAbertas = false;
    // The save calls this function at named points. Asking the server at the point cabecalho
    // catches this session with its writes done but not committed, the same place where the other
    // station stands.
    servicosGravacaoNota().marco = [&](const char* ponto) {
        if (QLatin1String(ponto) != QLatin1String("cabecalho"))
            return;
        QSqlQuery q = banco().executa(
            "SELECT COUNT(DISTINCT l.pid) FILTER (WHERE l.pid = pg_backend_pid()), "
            "COUNT(DISTINCT l.pid) FILTER (WHERE l.pid <> pg_backend_pid()) FROM pg_locks l "
            "JOIN pg_class c ON c.oid = l.relation JOIN pg_namespace s ON s.oid = c.relnamespace "
            "WHERE s.nspname = current_schema() AND l.mode = 'RowExclusiveLock' AND l.granted");
        // Exactly one session on each side. Zero for the other would mean that it had already
        // ended, and the two saves would have run one after the other.
        ambasAbertas = q.next() && q.value(0).toInt() == 1 && q.value(1).toInt() == 1;
    };
    banco().executa("SET lock_timeout = '10s'"); // a queue behind the other fails here instead of hanging
    MovFaturaLogica& l = abre(402);
    DialogosRoteiro r;
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    banco().executa("RESET lock_timeout");
    EXPECT_EQ(r.pendentes(), 0);
    // This save reached its commit while the other was still holding its own transaction open, so
    // it did not have to wait for it.
    EXPECT_TRUE(ambasAbertas);
    EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(nota(402, "BT_ICMS").toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(nota(401, "BT_ICMS").toDouble(), 0.0); // the other's is not committed yet
    // Lets the other station go on to its commit; its totals can be read from here after that, as
    // the last check shows.
    outra.libera();
    EXPECT_TRUE(outra.processo().readAllStandardOutput().contains("gravada"));
    EXPECT_DOUBLE_EQ(nota(401, "BT_ICMS").toDouble(), 20.0);
}

TEST_P(Gravacao, OitoEstacoesGravamAoMesmoTempo)
{
    // Eight stations save at once, each its own client: first the first
    // saves of a new company (its audit tables, words and monthly log made
    // by whichever station comes first, each once), then saves of stations
    // that had a transaction undone just before. No save fails or waits out
    // another's deadlock; no station ends on an error.
    const int estacoes = 8;
    struct Rodada {
        const char* nome;
        const char* ponto;
        int primeira;
    };
    // Each round has its own numbers, 501 to 508 and 601 to 608. The third argument passed to the
    // station is the point: empty in the first round, "desfaz" in the second for the transaction
    // undone beforehand.
    const Rodada rodadas[] = {{"primeiras notas da empresa", "", 501}, {"depois de uma transação desfeita", "desfaz", 601}};
    for (int i = 0; i < estacoes; ++i)
        cliente(20 + i, {});
    int gravadas = 0;
    for (const Rodada& rodada : rodadas) {
        SCOPED_TRACE(rodada.nome);
        for (int i = 0; i < estacoes; ++i) {
            cliente_ = 20 + i;
            // Products alternate between 10 and 11, so four stations at a time compete for the
            // same balance row while each keeps its own client.
            documento(rodada.primeira + i, {{1, 10 + i % 2, 1, 10}});
        }
        // All eight processes are started before the first wait. Waiting inside the same loop
        // would make them save one after another.
        std::vector<std::unique_ptr<teste::OutraEstacao>> outras;
        for (int i = 0; i < estacoes; ++i)
            outras.push_back(std::make_unique<teste::OutraEstacao>(
                QStringList{"grava", "EMPRESA", QString::number(rodada.primeira + i), rodada.ponto, "1", QString::number(20 + i)},
                ""));
        for (auto& o : outras) {
            QProcess& p = o->processo();
            EXPECT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0);
            const QByteArray saida = p.readAllStandardOutput();
            EXPECT_TRUE(saida.contains("gravada")) << saida.constData() << p.readAllStandardError().constData();
            gravadas += saida.contains("gravada") ? 1 : 0;
        }
        for (int i = 0; i < estacoes; ++i)
            EXPECT_DOUBLE_EQ(nota(rodada.primeira + i, "BT_ICMS").toDouble(), 10.0) << rodada.primeira + i;
    }
    QSqlQuery q = banco().executa("SELECT COALESCE(Campo, ''), COUNT(*) FROM LogSys_Tipos GROUP BY COALESCE(Campo, '') ORDER BY 1");
    QStringList palavras;
    while (q.next())
        palavras << q.value(0).toString() + "=" + q.value(1).toString();
    // One row for each word, although sixteen saves listed them. A station that inserted a word
    // without noticing another's would raise a count to 2.
    EXPECT_EQ(palavras, QStringList({"=1", "Inserir=1", "foMovFatura=1"}));
    // One audit row for each save that reported success, over both rounds.
    EXPECT_EQ(auditoria().size(), gravadas);
    for (int p : {10, 11})
        EXPECT_EQ(saldo(p), recalculado(p)) << p;
}

// ---- the expense step's transfer, processing origin and NSU ---------------------------

TEST_P(Gravacao, TransferenciaGravaAContrapartidaNaTransacaoDaNota)
{
    // History 90 takes the goods out (69) and names 91, bringing them in,
    // as its counterpart's.
    gravaLinha("HISTEST", {{"Est_Hist", 90}, {"DESCR_HIST", "TRANSF SAIDA"}, {"Param_Hist", 69}, {"Hist_Trans", 91}});
    gravaLinha("HISTEST", {{"Est_Hist", 91}, {"DESCR_HIST", "TRANSF ENTRADA"}, {"Param_Hist", 19}, {"Hist_Trans", 90}});
    gravaLinha("DEPOSITO", {{"Filial", 1}, {"Cod_Deposi", 1}, {"DESC_DEPOS", "PRINCIPAL"}});
    gravaLinha("DEPOSITO", {{"Filial", 1}, {"Cod_Deposi", 3}, {"DESC_DEPOS", "LOJA"}});
    // A transfer also writes a mirror document of type 0 with the opposite history. Depending on
    // the installation the user is asked for the deposit that receives the goods, and closing that
    // choice stops the save before anything is written.
    struct Caso {
        const char* nome;
        int fat;
        std::optional<int> resposta; ///< the deposit choice's; none: not shown
        int deposito;                ///< the counterpart items'; 0: nothing written
    };
    const Caso casos[] = {
        {"deposito escolhido", 1, QDialog::Accepted, 3},
        {"escolha fechada sem OK: nada gravado", 1, QDialog::Rejected, 0},
        {"instalacao que mantem os depositos: nada perguntado", 207, std::nullopt, 1},
    };
    int numero = 600;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().FatModNf = c.fat;
        documento(++numero, {{1, 10, 4, 40}, {2, 11, 2, 20}}, {{"Est_Hist", 90}});
        MovFaturaLogica& l = abre(numero);
        DialogosRoteiro r;
        if (c.resposta)
            r.dialogo("TfoEscolheDeposito", [&](QDialog& d) {
                EXPECT_FALSE(banco().emTransacao());
                auto& e = static_cast<TfoEscolheDeposito&>(d);
                e.CbDeposito->setCurrentIndex(e.CbDeposito->findText("LOJA"));
                e.EdCFOP->setText("5152");
                if (*c.resposta == QDialog::Accepted)
                    e.BtOk->click();
                return *c.resposta;
            });
        // A refused choice ends the save before the print question, so that question is not
        // scripted there.
        if (c.deposito != 0)
            r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_FALSE(l.GravacaoEmAndamento);
        // Type 0 picks the counterpart's items. With the smallest and the largest deposit both
        // equal to the expected one, all the items went to the same place.
        QSqlQuery q = banco().executa("SELECT COUNT(*), MIN(Cod_Deposi), MAX(Cod_Deposi), MIN(Parametro) FROM Notai "
                                      "WHERE Num_Nota = ? AND Tipo_Nota = 0",
                                      {numero});
        ASSERT_TRUE(q.next());
        if (c.deposito == 0) {
            EXPECT_EQ(q.value(0).toInt(), 0);
            EXPECT_EQ(DMMovPed().TNotas.State(), dsEdit);
            EXPECT_DOUBLE_EQ(nota(numero, "BT_ICMS").toDouble(), 0.0);
            EXPECT_TRUE(auditoria().isEmpty());
            DMMovPed().TNotas.Cancel();
        } else {
            EXPECT_EQ(q.value(0).toInt(), 2);
            EXPECT_EQ(q.value(1).toInt(), c.deposito);
            EXPECT_EQ(q.value(2).toInt(), c.deposito);
            // The entry parameter of history 91, not the 69 of the document's own history 90.
            EXPECT_EQ(q.value(3).toInt(), 19);
            EXPECT_EQ(banco().escalar("SELECT Est_Hist FROM Notas WHERE Num_Nota = ? AND Tipo_Nota = 0", {numero}).toInt(), 91);
            EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
            EXPECT_DOUBLE_EQ(
                banco().escalar("SELECT BT_ICMS FROM Notas WHERE Num_Nota = ? AND Tipo_Nota = 1", {numero}).toDouble(), 60.0);
        }
        DMMovPed().TNotas.Close();
        banco().executa(QStringLiteral("DELETE FROM %1").arg(TabelaLogSistema(QDate::currentDate())));
    }
}

TEST_P(Gravacao, ItensDaContrapartidaTravadosComOsDaNotaAntesDeGravar)
{
    gravaLinha("HISTEST", {{"Est_Hist", 90}, {"DESCR_HIST", "TRANSF SAIDA"}, {"Param_Hist", 69}, {"Hist_Trans", 91}});
    gravaLinha("HISTEST", {{"Est_Hist", 91}, {"DESCR_HIST", "TRANSF ENTRADA"}, {"Param_Hist", 19}, {"Hist_Trans", 90}});
    contexto().FatModNf = 207; // the items keep their deposits: nothing asked
    const int numero = 700;
    documento(numero, {{1, 10, 4, 40}, {2, 11, 2, 20}}, {{"Est_Hist", 90}});
    // The counterpart of an earlier save had a third item, which another
    // station holds: the save asks before it writes anything, and the
    // chain deletes that item once it is free.
    for (int i = 1; i <= 3; ++i) {
        QVariantMap r = chave(numero, 0);
        r.insert("Num_Item", i);
        r.insert("Parametro", 19);
        r.insert("Cod_Reduz", 10);
        r.insert("Cod_Deposi", 1);
        r.insert("ANO_MES", "202603");
        r.insert("QUANTIDADE", 1.0);
        gravaLinha("Notai", r);
    }
    gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", "202603"}, {"Cod_Reduz", 10}, {"Tamanho", ""}, {"Cod_Deposi", 1}});
    auto outra = amb().outraConexao();
    Table alheia("Notai", outra.get());
    alheia.Open();
    // Puts item 3 of the old counterpart in edit over a second connection, which holds it as
    // another station would. The document itself has two items, so a save that locked just its own
    // would miss this one.
    ASSERT_TRUE(alheia.FindKey({1, numero, 0, cliente_, kDia, 3}));
    alheia.Edit();
    const int contrapartida = banco().escalar("SELECT COUNT(*) FROM Notai WHERE Num_Nota = ? AND Tipo_Nota = 0", {numero}).toInt();
    ASSERT_EQ(contrapartida, 3);
    // While the chain runs, the document's and the counterpart's items stay
    // held against other stations until the save commits.
    const ChaveDocumento daNota{1, numero, 1, cliente_, kDia}, outroLado{1, numero, 0, cliente_, kDia};
    const QList<Banco::RegistroTrava> itens{{"Notai", daNota.textoItem(2)}, {"Notai", outroLado.textoItem(1)}};
    int pontos = 0;
    QList<Banco::RegistroTrava> livresNaCadeia;
    if (GetParam() == Motor::PostgreSQL)
        marcoTransferencia() = [&](const char* ponto) {
            // The first test must come before the increment, so that pontos counts the "valoriza"
            // points alone. The locks are tried at the first of the two points and not at the
            // second.
            if (QByteArray(ponto) != "valoriza" || ++pontos != 1)
                return;
            // An empty result means that the other connection got the lock, so the item was free
            // when it should have been held. Such items are collected, and the list must end up
            // empty.
            for (const auto& r : itens)
                if (outra->travaRegistros({r}, 77).isEmpty())
                    livresNaCadeia << r;
            outra->liberaTudo(77);
        };
    MovFaturaLogica& l = abre(numero);
    {
        DialogosRoteiro r;
        // The message appears while the other station still holds item 3. The function runs with
        // it: it checks that nothing was written yet, then releases the item, so that answering OK
        // lets the save try again and succeed.
        r.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Ok, [&] {
            EXPECT_FALSE(banco().emTransacao());
            EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Notai WHERE Num_Nota = ? AND Tipo_Nota = 0", {numero}).toInt(), 3);
            EXPECT_TRUE(auditoria().isEmpty());
            alheia.Cancel();
        });
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    marcoTransferencia() = nullptr;
    EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
    QSqlQuery q = banco().executa("SELECT Num_Item, Cod_Reduz, Parametro FROM Notai WHERE Num_Nota = ? AND Tipo_Nota = 0 "
                                  "ORDER BY Num_Item",
                                  {numero});
    QStringList linhas;
    while (q.next())
        linhas << QString("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    // Items 1 and 2 now mirror the document, product 11 included, and the third item of the
    // earlier save is gone.
    EXPECT_EQ(linhas, QStringList({"1 10 19", "2 11 19"}));
    if (GetParam() == Motor::PostgreSQL) {
        EXPECT_EQ(pontos, 2);
        EXPECT_EQ(livresNaCadeia, QList<Banco::RegistroTrava>{});
    }
    // After the commit the same two items can be taken by the other connection, so the save
    // released them.
    EXPECT_EQ(outra->travaRegistros(itens, 77), QList<Banco::RegistroTrava>{});
    outra->liberaTudo(77);
}

TEST_P(Gravacao, OrigemDeBeneficiamentoPorItemOuNadaGravado)
{
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5901}, {"COMPLNATOP", "O"}, {"ICMS", "T"}, {"GERA_DUPL", "N"}});
    const QVariantMap natureza{{"Nat_Oper", 5901}, {"ComplNatOp", "O"}};
    documento(620, {{1, 10, 4, 40, -1, natureza}, {2, 11, 2.5, 25, -1, natureza}}, {{"Nat_Oper", 5901}, {"COMPLNATOP", "O"}});
    banco().garanteTabela("BENEF");
    const auto origens = [this] {
        QStringList r;
        QSqlQuery q = banco().executa("SELECT ONum_Item, Cod_Reduz, Saldo FROM BENEF WHERE ONum_Nota = 620 ORDER BY ONum_Item");
        while (q.next())
            r << QString("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toDouble());
        return r;
    };
    // Saves document 620 with the given answers and tells whether it went through, judged by the
    // header having left edit. A refused save is cancelled here, so that the next call can open
    // the document again.
    const auto grava = [this](const QList<std::pair<Casa, Botao>>& respostas) {
        MovFaturaLogica& l = abre(620);
        DialogosRoteiro r;
        for (const auto& [casa, botao] : respostas)
            r.mensagem(casa, botao);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        const bool gravada = DMMovPed().TNotas.State() == dsBrowse;
        if (!gravada)
            DMMovPed().TNotas.Cancel();
        DMMovPed().TNotas.Close();
        return gravada;
    };
    ASSERT_TRUE(grava({{kConfirma, Botao::Cancelar}}));
    EXPECT_EQ(origens(), QStringList({"1 10 4", "2 11 2.5"}));

    // The first origin row held elsewhere: the save takes nothing of its
    // work, the new quantity's balance included.
    banco().executa("UPDATE Notai SET QUANTIDADE = 5 WHERE Num_Nota = 620 AND Num_Item = 1");
    const std::optional<SaldoMes> saldoAntes = saldo(10);
    {
        Table outra("BENEF");
        outra.Open();
        ASSERT_TRUE(outra.Locate("ONum_Nota;ONum_Item", {620, 1}));
        outra.Edit();
        EXPECT_FALSE(grava({{Casa::contem("A nota fiscal não foi gravada"), Botao::Ok}}));
        EXPECT_EQ(origens(), QStringList({"1 10 4", "2 11 2.5"}));
        EXPECT_EQ(saldo(10), saldoAntes);
        // The one row is from the first save; the refused one added none.
        EXPECT_EQ(auditoria().size(), 1);
        outra.Cancel();
    }
    // Saved again: each item's row rewritten, none added.
    ASSERT_TRUE(grava({{kConfirma, Botao::Cancelar}}));
    // Item 1 follows the new quantity and there are still two rows, so the origin is found by its
    // item and updated instead of being inserted again.
    EXPECT_EQ(origens(), QStringList({"1 10 5", "2 11 2.5"}));
    EXPECT_EQ(saldo(10)->fisico, m(-5));
}

TEST_P(Gravacao, NsuComAConfiguracaoPresaPorOutroUsuario)
{
    contexto().FatModNf = 131;
    documento(630, {{1, 10, 4, 40}});
    // Holding the branch's row in edit blocks the number, because installation 131 takes the next
    // NSU from that same row.
    Table outra("FATURCFG");
    outra.Open();
    ASSERT_TRUE(outra.Locate("Filial", QVariant(1)));
    outra.Edit();
    MovFaturaLogica& l = abre(630);
    {
        // Given up: the save stops before its transaction.
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_FALSE(l.GravacaoEmAndamento);
    EXPECT_EQ(DMMovPed().TNotas.State(), dsEdit);
    EXPECT_EQ(nota(630, "NSU").toInt(), 0);
    EXPECT_DOUBLE_EQ(nota(630, "BT_ICMS").toDouble(), 0.0);
    EXPECT_TRUE(auditoria().isEmpty());
    EXPECT_FALSE(saldo(10).has_value());
    // Still 7: giving up does not use a number, so the save that follows takes 8 and the sequence
    // has no gap.
    EXPECT_EQ(banco().escalar("SELECT NSU FROM FATURCFG WHERE Filial = 1").toInt(), 7);

    // Released: "Gravar" again takes the next number.
    outra.Cancel();
    DialogosRoteiro r;
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
    EXPECT_EQ(nota(630, "NSU").toInt(), 8);
    EXPECT_EQ(banco().escalar("SELECT NSU FROM FATURCFG WHERE Filial = 1").toInt(), 8);
}

// Runs every TEST_P of the fixture on both engines. Without it GoogleTest would have no parameter
// to run them with.
KRAV_NOS_DOIS_MOTORES(Gravacao);

} // namespace
