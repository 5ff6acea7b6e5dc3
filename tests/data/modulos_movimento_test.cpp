/*
 * Exercises the movement, balance and client modules against real tables: linked cursors, cascaded
 * deletes, calculated fields, generated observation lines and the client change log. A test
 * usually writes its rows through independent cursors, opens the module's cursors, moves or edits
 * the leading one and checks what the dependent ones show or what reached the tables. The movement
 * tests share one document key built by documento(), while the client tests go through altera(),
 * which arms the log flag around each edit. Each fixture creates its module after the database is
 * ready and destroys it before the base teardown.
 */
#include "core/contexto.h"
#include "data/erros.h"
#include "data/modulos/dm_as.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "support/ambiente_teste.h"
#include "support/linhas_teste.h"
#include "support/dialogos_roteiro.h"

#include <QDate>

using namespace krav;
using krav::teste::TesteMotores;

namespace {

// Entry date shared by the documents. It is part of the header and item keys, so FindKey must be
// given this same date.
const QDate kDia(2024, 3, 15);

class ModulosMovimento : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        // The context is global state, so it is reset before the branch is set and again in
        // TearDown; otherwise a value such as FatModNf set by one test would reach the next. The
        // module is created once the branch is in place.
        reiniciaContexto();
        contexto().FilialAtual = 1;
        mp = std::make_unique<TDMMovPed>();
    }
    void TearDown() override
    {
        mp.reset();
        reiniciaContexto();
        TesteMotores::TearDown();
    }

    // A posted row of any table, from field/value pairs.
    static void grava(const QString& tabela, const QVariantMap& campos) { teste::gravaLinha(tabela, campos); }
    // The five fields that identify a document, which also begin the keys of its items. FindKey
    // lists them as branch, number, type, client, date: document 10 is {1, 10, 1, 7, kDia}, and
    // item 4 of it adds a final 4.
    static QVariantMap documento(int num, int cliente = 7)
    {
        return {{"Filial", 1}, {"Num_Nota", num}, {"Tipo_Nota", 1}, {"Cod_Clifor", cliente}, {"DT_ENTRADA", kDia}};
    }
    // Works on a copy of m, so the base map can be reused. A field present in both takes the value
    // from extra, which is how a test turns order 40 into 41 or gives a document another entry
    // date.
    static QVariantMap mais(QVariantMap m, const QVariantMap& extra)
    {
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }
    // Item 1 of document 10: 2 x 10 = 20, taxes 100 + 1 + 2 + 3 + 4 = 110.
    static void gravaItemDeTotais()
    {
        grava("Notai", mais(documento(10), {{"Num_Item", 1},
                                            {"QUANTIDADE", 2.0},
                                            {"PRECO_UNIT", 10.0},
                                            {"BT_ICMS", 100.0},
                                            {"BI_ICMS", 1.0},
                                            {"BO_ICMS", 2.0},
                                            {"VLR_IPI", 3.0},
                                            {"Vlr_IcmSub", 4.0}}));
    }
    // Counts through a new cursor with no master, so the result covers the whole table and not
    // only the rows of the module's current document.
    static int linhas(const QString& tabela)
    {
        Table t(tabela);
        t.Open();
        return t.RecordCount();
    }
    // The observation lines of document `num`, "seq:text".
    static QStringList observacoes(int num)
    {
        // Reads the table itself, not the module's TObserfat, so it also returns lines that the
        // module's cursor does not show.
        Table t("Obserfat");
        t.Open();
        QStringList r;
        for (t.First(); !t.Eof(); t.Next())
            if (t["Num_Nota"].AsInteger() == num)
                r << t["Seq_Obs"].AsString() + ":" + t["OBSERFAT"].AsString();
        return r;
    }

    std::unique_ptr<TDMMovPed> mp;
};

TEST_P(ModulosMovimento, ItensEComplementosSeguemOCabecalhoAtual)
{
    for (int n : {10, 20}) {
        grava("Notas", documento(n));
        grava("NOTAS3", mais(documento(n), {{"SubSerie", QString::number(n)}}));
        for (int i = 1; i <= 3; ++i) {
            // Codes carry both document and item (1001 is item 1 of document 10, 2003 item 3 of
            // document 20), and only item 2 is marked "S". A companion that lags one row behind
            // would therefore put the "S" on the wrong item.
            grava("Notai", mais(documento(n), {{"Num_Item", i}, {"Cod_Reduz", n * 100 + i}, {"QUANTIDADE", 1.0}}));
            grava("NOTAI3", mais(documento(n), {{"Num_Item", i}, {"NaoAtualizaSaldos", i == 2 ? "S" : "N"}}));
        }
    }
    mp->TNotas.Open();
    mp->TNotai.Open();
    mp->TNotas_3.Open();
    mp->TNotai_3.Open();
    QStringList visto;
    // Only the header is moved here. The inner loop has no filter of its own, so getting three
    // items per document, each with its own complement, depends on the links between the cursors.
    for (mp->TNotas.First(); !mp->TNotas.Eof(); mp->TNotas.Next()) {
        const qint64 n = mp->TNotas["Num_Nota"].AsInteger();
        EXPECT_EQ(mp->TNotas_3["SubSerie"].AsString(), QString::number(n));
        for (mp->TNotai.First(); !mp->TNotai.Eof(); mp->TNotai.Next())
            visto << QStringLiteral("%1/%2/%3").arg(n).arg(mp->TNotai["Cod_Reduz"].AsInteger()).arg(
                         mp->TNotai_3["NaoAtualizaSaldos"].AsString());
    }
    EXPECT_EQ(visto, QStringList({"10/1001/N", "10/1002/S", "10/1003/N", "20/2001/N", "20/2002/S", "20/2003/N"}));

    // An item appended under the header takes the header's key.
    mp->TNotas.First();
    // Only Num_Item is filled in. The other five key fields must come from the current header,
    // document 10, for the search by full key below to find the row.
    mp->TNotai.Append();
    mp->TNotai["Num_Item"].SetAsInteger(4);
    mp->TNotai.Post();
    Table t("Notai");
    t.Open();
    EXPECT_TRUE(t.FindKey({1, 10, 1, 7, kDia, 4}));
}

TEST_P(ModulosMovimento, ComplementoDoItemMostraCadaCampoComOValorGravado)
{
    // The item complements follow the document's items reading a few of
    // their fields: every field of every item still shows what was
    // written, as a fresh read of the row by its key gives it.
    for (int n : {10, 20})
        for (int i = 1; i <= 4; ++i) {
            grava("Notai", mais(documento(n), {{"Num_Item", i}, {"Cod_Reduz", n * 100 + i}}));
            // Even items have a null Vlr_Frete and only item 3 has a non-empty CSOSN, so a value
            // left over from the neighbouring item would show as a difference.
            grava("NOTAI3", mais(documento(n), {{"Num_Item", i},
                                                {"NaoAtualizaSaldos", i == 2 ? "S" : "N"},
                                                {"Ncm", QString::number(84000000 + n * 10 + i)},
                                                {"PercPis", 1.65 + i},
                                                {"GTIN_cEAN", QString("789%1%2").arg(n).arg(i)},
                                                {"Vlr_Frete", i % 2 ? QVariant(2.5 * i) : QVariant()},
                                                {"CSOSN", i == 3 ? "101" : ""}}));
        }
    grava("Notas", documento(10));
    grava("Notas", documento(20));
    mp->TNotas.Open();
    mp->TNotai.Open();
    mp->TNotai_3.Open();
    Table fresca("NOTAI3");
    fresca.Open();
    int itens = 0;
    // Two passes over 2 documents of 4 items give the 16 visits checked at the end; the second
    // pass returns to rows already shown once.
    for (int volta = 0; volta < 2; ++volta)
        for (mp->TNotas.First(); !mp->TNotas.Eof(); mp->TNotas.Next())
            for (mp->TNotai.First(); !mp->TNotai.Eof(); mp->TNotai.Next()) {
                const int n = int(mp->TNotas["Num_Nota"].AsInteger()), i = int(mp->TNotai["Num_Item"].AsInteger());
                ASSERT_TRUE(fresca.FindKey({1, n, 1, 7, kDia, i}));
                Table& c = mp->TNotai_3;
                // One field is read by itself before the loop asks for all the others, so the rest
                // of the row is requested after a partial read.
                EXPECT_EQ(c["NaoAtualizaSaldos"].AsString(), i == 2 ? "S" : "N");
                for (int k = 0; k < fresca.FieldCount(); ++k) {
                    const QString nome = fresca.Fields(k).FieldName();
                    EXPECT_EQ(c[nome].Value(), fresca.Fields(k).Value()) << n << "/" << i << " " << nome.toStdString();
                    EXPECT_EQ(c[nome].AsString(), fresca.Fields(k).AsString()) << n << "/" << i << " " << nome.toStdString();
                }
                ++itens;
            }
    EXPECT_EQ(itens, 16);
}

TEST_P(ModulosMovimento, ApagarCabecalhoEItemLevaSeusComplementos)
{
    for (int n : {10, 20}) {
        grava("Notas", documento(n));
        grava("NOTAS3", documento(n));
        grava("NotasDataSoft", documento(n));
        // Three rows per document in this table against one in the other header companions, so the
        // delete has to remove several rows for one header and still leave the three of document
        // 20.
        for (int c = 1; c <= 3; ++c)
            grava("NOTAS_Carimbos", mais(documento(n), {{"Cod_Carimbo", c}}));
        for (int i = 1; i <= 2; ++i) {
            const QVariantMap item = mais(documento(n), {{"Num_Item", i}, {"Parametro", 51}, {"Cod_Reduz", 500 + i}});
            grava("Notai", item);
            grava("NOTAI3", mais(documento(n), {{"Num_Item", i}}));
            grava("nfe_notai_veic", item);
            grava("nfe_notai_medicamentos", item);
            grava("Nfe_notai_imp", mais(documento(n), {{"Num_Item", i}, {"Cod_Reduz", 500 + i}}));
        }
    }
    mp->TNotas.Open();
    mp->TNotai.Open();
    ASSERT_TRUE(mp->TNotas.FindKey({1, 10, 1, 7, kDia}));
    // Locate searches the items of the header just found, so the row deleted next is item 2 of
    // document 10 and not that of document 20.
    ASSERT_TRUE(mp->TNotai.Locate("Num_Item", 2));
    mp->TNotai.Delete();
    // Each table started with 2 documents x 2 items = 4 rows.
    for (const char* t : {"NOTAI3", "nfe_notai_veic", "nfe_notai_medicamentos", "Nfe_notai_imp"})
        EXPECT_EQ(linhas(t), 3) << t; // only item 2 of document 10 went

    // The screens delete the items; the module takes the companions.
    mp->TNotai.First();
    mp->TNotai.Delete();
    mp->TNotas.Delete();
    EXPECT_EQ(linhas("NOTAS3"), 1);
    EXPECT_EQ(linhas("NotasDataSoft"), 1);
    EXPECT_EQ(linhas("NOTAS_Carimbos"), 3);
    EXPECT_EQ(linhas("Notas"), 1);
    EXPECT_EQ(linhas("NOTAI3"), 2);
}

TEST_P(ModulosMovimento, CompanheirasDoPedidoSeguemCabecalhoEItem)
{
    const QVariantMap pedido{{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", 40}, {"Cod_Clifor", 7}};
    grava("Pdcps", pedido);
    // A second order under the same client, whose observation line must stay out of the list read
    // for order 40.
    grava("Pdcps", mais(pedido, {{"Num_PdCp", 41}}));
    // Lines written out of order come back in line order, and only the
    // current order's.
    for (int seq : {3, 1, 2})
        grava("PdCpO", mais(pedido, {{"Seq_Obs", seq}, {"Observacao", QStringLiteral("linha %1").arg(seq)}}));
    grava("PdCpO", mais(pedido, {{"Num_PdCp", 41}, {"Seq_Obs", 1}, {"Observacao", "outro"}}));
    for (int seq : {1, 2})
        grava("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 40}, {"Cod_Clifor", 7}, {"Num_Item", seq},
                        {"Sequencia", seq}});
    // Both lots carry Sequencia 2, so the lot cursor must show two rows on item 2 and become empty
    // on item 1.
    for (int lote : {900, 901})
        grava("Lotepcp", {{"Filial", 1}, {"Cod_Clifor", 7}, {"Num_PdCp", 40}, {"Sequencia", 2}, {"Num_Lote", lote}});

    mp->TPdcps.Open();
    mp->TPdcpo.Open();
    mp->TPdcpi.Open();
    mp->TLotePcp.Open();
    ASSERT_TRUE(mp->TPdcps.FindKey({1, "0", 40, 7}));
    QStringList linhasObs;
    for (mp->TPdcpo.First(); !mp->TPdcpo.Eof(); mp->TPdcpo.Next())
        linhasObs << mp->TPdcpo["Observacao"].AsString();
    EXPECT_EQ(linhasObs, QStringList({"linha 1", "linha 2", "linha 3"}));
    ASSERT_TRUE(mp->TPdcpi.Locate("Num_Item", 2));
    EXPECT_EQ(mp->TLotePcp.RecordCount(), 2);
    ASSERT_TRUE(mp->TPdcpi.Locate("Num_Item", 1));
    EXPECT_EQ(mp->TLotePcp.RecordCount(), 0);

    // The order index, the purchase counter and the schedule with its
    // postings refuse a second row under the same key.
    const QVariantMap previsao{{"Filial", 1}, {"Sistema", "0"}, {"Cod_CliFor", 7}, {"Num_PdCp", 40}, {"Sequencia", 1},
                               {"Seq_Prev", 1}};
    const std::vector<std::pair<QString, QVariantMap>> linhasUnicas{
        {"pdcpscv2", {{"Filial", 1}, {"Sistema", "0"}, {"Cod_Clifor", 7}, {"Num_Pdcp", 40}}},
        {"COMPRCFG", {{"Filial", 1}, {"UltOrdComp", 12}}},
        {"PREVPROD", mais(previsao, {{"Quantidade", 5.0}, {"Ini_Prev", kDia}, {"Tempo_Fixo", false}})},
        {"BxPrvPrd", mais(previsao, {{"Seq_Baixa", 1}, {"Quantidade", 2.0}})},
    };
    // The same row is written twice. The second write must throw and leave one row, so the key is
    // enforced by the table and not by any check in the screens.
    for (const auto& [tabela, campos] : linhasUnicas) {
        grava(tabela, campos);
        EXPECT_THROW(grava(tabela, campos), ErroChaveDuplicada) << tabela.toStdString();
        EXPECT_EQ(linhas(tabela), 1) << tabela.toStdString();
    }
}

TEST_P(ModulosMovimento, CancelarCabecalhoDesfazAlteracaoPendenteDoComplemento)
{
    grava("Notas", documento(10));
    grava("NOTAS3", mais(documento(10), {{"SubSerie", "A"}}));
    // Unlinked, so only the handler can cancel it.
    mp->TNotas_3.SetMasterSource(nullptr, QString());
    mp->TNotas.Open();
    mp->TNotas_3.Open();
    mp->TNotas.Edit();
    mp->TNotas_3.Edit();
    mp->TNotas_3["SubSerie"].SetAsString("B");
    // Only the header is cancelled. The complement must leave edit state too and show "A" again,
    // or its pending "B" could still be posted later.
    mp->TNotas.Cancel();
    EXPECT_EQ(mp->TNotas_3.State(), dsBrowse);
    EXPECT_EQ(mp->TNotas_3["SubSerie"].AsString(), "A");
}

TEST_P(ModulosMovimento, CamposCalculados)
{
    grava("Notas", documento(10));
    grava("Notai", mais(documento(10), {{"Num_Item", 1},
                                        {"QUANTIDADE", 3.0},
                                        {"PRECO_UNIT", 1.33333},
                                        {"BT_ICMS", 100.00004},
                                        {"BI_ICMS", 0.1},
                                        {"BO_ICMS", 0.2},
                                        {"VLR_IPI", 5.5},
                                        {"Vlr_IcmSub", 1.25}}));
    mp->TNotai.Open();
    // Each factor goes to four decimals first: 3 x 1.3333.
    EXPECT_DOUBLE_EQ(mp->TNotai["CalcTotalItem"].AsCurrency(), 3.9999);
    // The tax total rounds its parts in the same way and leaves quantity and price out: 100.0000 +
    // 0.1 + 0.2 + 5.5 + 1.25 = 107.05.
    EXPECT_DOUBLE_EQ(mp->TNotai["Vlr_TotItem"].AsCurrency(), 107.05);

    grava("ModelosNotasFiscais", {{"Codigo", "01"}, {"Modelo", "55"}, {"Descricao", "NOTA FISCAL ELETRONICA"}});
    mp->TModeloNf.Open();
    EXPECT_EQ(mp->TModeloNf["CALC_DESCRICAO"].AsString(), "55 - NOTA FISCAL ELETRONICA");

    // This month's balance over sizes and deposits; other months and products do not count.
    const QString mes = QDate::currentDate().toString("yyyyMM");
    const QString anterior = QDate::currentDate().addMonths(-1).toString("yyyyMM");
    grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 55}, {"NOME1", "PRODUTO"}});
    // The two deposits add up to 12.50004, expected as 12.5 after rounding to four decimals. The
    // 99 of last month and the 7 of product 56 are large enough to be noticed if they were added.
    grava("Sldpr", {{"Filial", 1}, {"Ano_Mes", mes}, {"Cod_Reduz", 55}, {"Tamanho", "P"}, {"Cod_Deposi", 1}, {"Fisico", 10.00004}});
    grava("Sldpr", {{"Filial", 1}, {"Ano_Mes", mes}, {"Cod_Reduz", 55}, {"Tamanho", "P"}, {"Cod_Deposi", 2}, {"Fisico", 2.5}});
    grava("Sldpr", {{"Filial", 1}, {"Ano_Mes", anterior}, {"Cod_Reduz", 55}, {"Cod_Deposi", 1}, {"Fisico", 99.0}});
    grava("Sldpr", {{"Filial", 1}, {"Ano_Mes", mes}, {"Cod_Reduz", 56}, {"Cod_Deposi", 1}, {"Fisico", 7.0}});
    mp->TEstProma.Open();
    EXPECT_TRUE(mp->TEstProma["SaldoMes"].IsNull()); // TSaldoProd closed
    mp->TSaldoProd.Open();
    // The null was calculated while the balance table was closed, so the row has to be read again
    // for the calculated field to pick up the balance.
    mp->TEstProma.Refresh();
    EXPECT_DOUBLE_EQ(mp->TEstProma["SaldoMes"].AsCurrency(), 12.5);
}

TEST_P(ModulosMovimento, CamposCalculadosDoItemEmOutraOrdemDeCampos)
{
    // The item's calculated fields take the fields they sum by their place
    // once found: a cursor whose fields stand elsewhere, valued after the
    // item cursor and before it again, sums its own.
    grava("Notas", documento(10));
    gravaItemDeTotais();
    mp->TNotai.Open();
    EXPECT_DOUBLE_EQ(mp->TNotai["CalcTotalItem"].AsCurrency(), 20);
    EXPECT_DOUBLE_EQ(mp->TNotai["Vlr_TotItem"].AsCurrency(), 110);
    Query q;
    // Same fields as the item cursor needs, in another order, and the two calculated fields are
    // added in a different order too. With a single item in the table, no filter is needed to get
    // the same 20 and 110.
    q.SetSQL("SELECT Vlr_IcmSub, VLR_IPI, PRECO_UNIT, BO_ICMS, BI_ICMS, QUANTIDADE, BT_ICMS FROM Notai");
    q.AdicionaCalculado("Vlr_TotItem", TipoCampo::Currency);
    q.AdicionaCalculado("CalcTotalItem", TipoCampo::Currency);
    // The query borrows the module's own handler, so both cursors pass through the same code and
    // through whatever it remembers about field positions.
    q.OnCalcFields = [this](DataSet& d) { mp->TNotaiCalcFields(d); };
    q.Open();
    EXPECT_DOUBLE_EQ(q["CalcTotalItem"].AsCurrency(), 20);
    EXPECT_DOUBLE_EQ(q["Vlr_TotItem"].AsCurrency(), 110);
    // Back on the item cursor after the query has used the handler: 3 x 10 = 30 and 100 + 1 + 2 +
    // 13 + 4 = 120. Positions kept from the query would add up the wrong fields.
    mp->TNotai.Edit();
    mp->TNotai["QUANTIDADE"].SetAsFloat(3);
    mp->TNotai["VLR_IPI"].SetAsFloat(13);
    EXPECT_DOUBLE_EQ(mp->TNotai["CalcTotalItem"].AsCurrency(), 30);
    EXPECT_DOUBLE_EQ(mp->TNotai["Vlr_TotItem"].AsCurrency(), 120);
    mp->TNotai.Cancel();
}

TEST_P(ModulosMovimento, TotaisDoItemSeguemCadaCampoQueSomam)
{
    // Each total is brought up to date alone when read alone: a set of any
    // field either one reads shows in both right after, whichever is read
    // first, and reading one does not leave the other behind.
    grava("Notas", documento(10));
    gravaItemDeTotais();
    mp->TNotai.Open();
    struct Caso {
        const char* campo;
        double valor, calcTotal, totItem;
    };
    // The changes accumulate, so each row expects the totals after all the sets above it. Quantity
    // 3 gives 3 x 10 = 30 and price 1.5 then gives 4.5, with the taxes still at 110; BT_ICMS at 50
    // brings these to 60, and so on down to 50 + 0.5 + 0 + 13 + 2.25 = 65.75. A new case must be
    // worked out from the row before it.
    const Caso casos[] = {{"QUANTIDADE", 3, 30, 110},   {"PRECO_UNIT", 1.5, 4.5, 110}, {"BT_ICMS", 50, 4.5, 60},
                          {"BI_ICMS", 0.5, 4.5, 59.5},  {"BO_ICMS", 0, 4.5, 57.5},     {"VLR_IPI", 13, 4.5, 67.5},
                          {"Vlr_IcmSub", 2.25, 4.5, 65.75}};
    // The first pass reads CalcTotalItem before Vlr_TotItem after every set, the second reads
    // Vlr_TotItem first, so both reading orders are covered.
    for (const bool totalPrimeiro : {true, false}) {
        mp->TNotai.Edit();
        for (const Caso& c : casos) {
            mp->TNotai[c.campo].SetAsFloat(c.valor);
            if (totalPrimeiro)
                EXPECT_DOUBLE_EQ(mp->TNotai["CalcTotalItem"].AsCurrency(), c.calcTotal) << c.campo;
            EXPECT_DOUBLE_EQ(mp->TNotai["Vlr_TotItem"].AsCurrency(), c.totItem) << c.campo;
            EXPECT_DOUBLE_EQ(mp->TNotai["CalcTotalItem"].AsCurrency(), c.calcTotal) << c.campo;
        }
        // Cancelling must bring both totals back to the stored 20 and 110, which is also the
        // starting point the next pass relies on.
        mp->TNotai.Cancel();
        EXPECT_DOUBLE_EQ(mp->TNotai["CalcTotalItem"].AsCurrency(), 20);
        EXPECT_DOUBLE_EQ(mp->TNotai["Vlr_TotItem"].AsCurrency(), 110);
    }
}

TEST_P(ModulosMovimento, LinhasDeObservacaoAposGravarCabecalho)
{
    contexto().FatModNf = 21;
    // A line that exists before the header is posted, numbered far above the generated ones. It
    // must survive both posts unchanged.
    grava("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 7}, {"Num_Nota", 10}, {"DT_ENTRADA", kDia}, {"Seq_Obs", 1001},
                       {"OBSERFAT", "COMPLEMENTAR"}});
    mp->TNotas.Open();
    mp->TObserfat.Open();
    mp->TNotas.Append();
    for (auto [k, v] : documento(10).asKeyValueRange())
        mp->TNotas[k].SetValue(v);
    mp->TNotas["IpiSuspenso"].SetAsBoolean(true);
    mp->TNotas["OC_DOCLIE"].SetAsString("123");
    mp->TNotas.Post();
    const QStringList esperado{"1:SAIDA COM SUSPENSAO DE IPI, LEI 10.637 ART. 29 DE 30/12/2002.", "2:Ord.Compra: 123",
                               "3:Cod Cliente: 7", "1001:COMPLEMENTAR"};
    EXPECT_EQ(observacoes(10), esperado);
    EXPECT_EQ(mp->TObserfat.RecordCount(), 3); // the open cursor shows the new lines

    // Posting again rewrites in place and adds nothing.
    mp->TNotas.Edit();
    mp->TNotas["OC_DOCLIE"].SetAsString("456");
    mp->TNotas.Post();
    QStringList reescrito = esperado;
    reescrito[1] = "2:Ord.Compra: 456";
    EXPECT_EQ(observacoes(10), reescrito);

    // Other installations: only what the parameter asks for; "/" is no order.
    contexto().FatModNf = 95;
    QStringList pedidos;
    // Answers yes to every parameter and records the names, so the test can check both the
    // resulting line and that exactly one parameter was asked for, once.
    mp->LeParametroBooleano = [&pedidos](const QString& nome) {
        pedidos << nome;
        return true;
    };
    mp->TNotas.Append();
    for (auto [k, v] : documento(11).asKeyValueRange())
        mp->TNotas[k].SetValue(v);
    mp->TNotas["IpiSuspenso"].SetAsBoolean(true);
    // The order line is left out because of the "/". The client code line is missing as well,
    // although document 11 has client 7, since this FatModNf does not produce it.
    mp->TNotas["OC_DOCLIE"].SetAsString("/");
    mp->TNotas.Post();
    EXPECT_EQ(observacoes(11), QStringList{"1:SAIDA COM SUSPENSAO DE IPI, LEI 10.637 ART. 29 DE 30/12/2002."});
    EXPECT_EQ(pedidos, QStringList{"InserirAutomaticamenteTextoIpiSuspenso"});
}

TEST_P(ModulosMovimento, CadeiaDoSaldoSegueOItemPeloIndiceAnoMes)
{
    grava("HISTEST", {{"Est_Hist", 1}, {"Param_Hist", 1}});
    grava("HISTEST", {{"Est_Hist", 2}, {"Param_Hist", 51}});
    grava("Notas", mais(documento(10), {{"Est_Hist", 1}}));
    // Five days earlier than document 10, so it must come first in the range although its number
    // is higher.
    grava("Notas", mais(documento(20), {{"Est_Hist", 2}, {"DT_ENTRADA", kDia.addDays(-5)}}));
    grava("Notai", mais(documento(10), {{"Num_Item", 1}, {"ANO_MES", "202403"}, {"Cod_Reduz", 9}, {"TAMANHO", "m"}}));
    grava("Notai", mais(documento(20), {{"DT_ENTRADA", kDia.addDays(-5)}, {"Num_Item", 1}, {"ANO_MES", "202403"},
                                        {"Cod_Reduz", 9}, {"TAMANHO", "M"}}));
    // Only document 10 has an item complement. Document 20 must therefore show an empty text, as
    // in "20:51:", and not the "S" of the other item.
    grava("NOTAI3", mais(documento(10), {{"Num_Item", 1}, {"NaoAtualizaSaldos", "S"}}));
    // Here the item leads: moving TNotai has to bring its header, then the HISTEST row named by
    // the header's Est_Hist, and the item complement.
    TDMAS as;
    as.TNotai.Open();
    as.TNotas.Open();
    as.THistEst.Open();
    as.TNotai3.Open();
    as.TNotai.SetRange({1, "202403", 9, "M"}, {1, "202403", 9, "M"}); // sizes compare without case
    QStringList visto;
    for (as.TNotai.First(); !as.TNotai.Eof(); as.TNotai.Next())
        visto << QStringLiteral("%1:%2:%3").arg(as.TNotai["Num_Nota"].AsInteger()).arg(as.THistEst["Param_Hist"].AsInteger()).arg(
                     as.TNotai3["NaoAtualizaSaldos"].AsString());
    EXPECT_EQ(visto, QStringList({"20:51:", "10:1:S"})); // entry-date order
}

// ---------------------------------------------------------------- clients

class ModuloClifor : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        cf = std::make_unique<TDMClifor>();
    }
    void TearDown() override
    {
        cf.reset();
        TesteMotores::TearDown();
    }
    // Edits the current client through the registry's arming protocol.
    void altera(const QVariantMap& campos)
    {
        // The flag is armed before Edit and again before Post. Post has to switch it off, which
        // the last line checks on every call, so one logged change does not leave the next post
        // armed.
        cf->LogAlteracaoClienteArmado = true;
        cf->TClifor.Edit();
        for (auto it = campos.begin(); it != campos.end(); ++it)
            cf->TClifor[it.key()].SetValue(it.value());
        cf->LogAlteracaoClienteArmado = true;
        cf->TClifor.Post();
        EXPECT_FALSE(cf->LogAlteracaoClienteArmado);
    }
    std::unique_ptr<TDMClifor> cf;
};

TEST_P(ModuloClifor, LogDeAlteracaoUmaLinhaPorDiaComValoresAnteriores)
{
    Table t("CLIFOR");
    t.Open();
    t.Append();
    t["Filial"].SetAsInteger(1);
    t["Cod_Clifor"].SetAsInteger(5);
    t["NOME"].SetAsString("ALFA LTDA");
    t["CGC"].SetAsString("11222333000181");
    t.Post();
    t.Append();
    t["Filial"].SetAsInteger(1);
    t["Cod_Clifor"].SetAsInteger(6);
    t["NOME"].SetAsString("JOSE");
    t["CGC"].SetAsString("12345678909");
    t["BAIRRO"].SetAsString("CENTRO");
    t.Post();

    cf->TClifor.Open();
    cf->tSped_AlteraClifor.Open();
    ASSERT_TRUE(cf->TClifor.Locate("Cod_Clifor", 5));
    // The telephone is not a logged field, so even an armed post writes no row.
    altera({{"TELEFONE1", "5133334444"}});
    EXPECT_EQ(cf->tSped_AlteraClifor.RecordCount(), 0);

    altera({{"NOME", "ALFA S.A."}});
    // A second change on the same day reuses the row and replaces its values: Nome goes from "ALFA
    // LTDA" to "ALFA S.A.", the name just before this change, and the old CGC is added.
    altera({{"NOME", "ALFA SA"}, {"CGC", "11222333000262"}});
    ASSERT_EQ(cf->tSped_AlteraClifor.RecordCount(), 1);
    EXPECT_EQ(cf->tSped_AlteraClifor["Nome"].AsString(), "ALFA S.A.");
    // A 14-digit CGC is logged as Cnpj, while the 11-digit one of client 6 goes to Cpf; the other
    // column stays null.
    EXPECT_EQ(cf->tSped_AlteraClifor["Cnpj"].AsString(), "11222333000181");
    EXPECT_EQ(cf->tSped_AlteraClifor["AnoMes"].AsString(), QDate::currentDate().toString("yyyy_MM"));
    EXPECT_EQ(cf->tSped_AlteraClifor["Dt_Altera"].AsDate(), QDate::currentDate());
    // A field that did not change stays null, unlike one that was empty before the change, which
    // is logged as "Vazio".
    EXPECT_TRUE(cf->tSped_AlteraClifor["Bairro"].IsNull());

    // An individual: the previous CPF, and "Vazio" for what was empty.
    ASSERT_TRUE(cf->TClifor.Locate("Cod_Clifor", 6));
    // Three cases in one edit: a number replaced, an address filled in for the first time and a
    // district cleared. The log cursor follows the client, so the count is 1 again although client
    // 5 also has a row.
    altera({{"CGC", "98765432100"}, {"ENDERECO", "RUA A"}, {"BAIRRO", QVariant()}});
    ASSERT_EQ(cf->tSped_AlteraClifor.RecordCount(), 1);
    EXPECT_EQ(cf->tSped_AlteraClifor["Cpf"].AsString(), "12345678909");
    EXPECT_EQ(cf->tSped_AlteraClifor["Endereco"].AsString(), "Vazio");
    EXPECT_EQ(cf->tSped_AlteraClifor["Bairro"].AsString(), "CENTRO");
    EXPECT_TRUE(cf->tSped_AlteraClifor["Cnpj"].IsNull());

    // Posts of screens that do not arm the log are not logged.
    cf->TClifor.Edit();
    cf->TClifor["NOME"].SetAsString("OUTRO");
    cf->TClifor.Post();
    // The name of client 6 had not been changed before, so the log row would hold "JOSE" if this
    // post had been logged.
    EXPECT_EQ(cf->tSped_AlteraClifor["Nome"].AsString(), "");
}

TEST_P(ModuloClifor, SacramentosECepDoMunicipio)
{
    Table c("CLIFOR");
    c.Open();
    c.Append();
    c["Filial"].SetAsInteger(1);
    c["Cod_Clifor"].SetAsInteger(5);
    c.Post();
    cf->TClifor.Open();
    cf->QFilhos.Open();
    cf->TFilhos.Open();
    cf->TFilhos.Append();
    cf->TFilhos["Filial"].SetAsInteger(1);
    cf->TFilhos["Cod_Clifor"].SetAsInteger(5);
    cf->TFilhos["Numero"].SetAsInteger(1);
    // Baptism gets a date, which sets BATISMO to "S" and keeps its place. The PC_ fields get a
    // place and a church but no date, so posting clears them and leaves PRIM_COMUN null.
    cf->TFilhos["BT_DATA"].SetAsDate(QDate(2010, 5, 2));
    cf->TFilhos["BT_LOCAL"].SetAsString("CAPELA");
    cf->TFilhos["PC_LOCAL"].SetAsString("MATRIZ");
    cf->TFilhos["PC_IGREJA"].SetAsString("SAO JOAO");
    cf->TFilhos.Post();
    EXPECT_EQ(cf->TFilhos["BATISMO"].AsString(), "S");
    EXPECT_EQ(cf->TFilhos["BT_LOCAL"].AsString(), "CAPELA");
    EXPECT_TRUE(cf->TFilhos["PRIM_COMUN"].IsNull());
    EXPECT_TRUE(cf->TFilhos["PC_LOCAL"].IsNull());
    EXPECT_TRUE(cf->TFilhos["PC_IGREJA"].IsNull());
    // The children query follows the client and is run again when it moves.
    cf->QFilhos.Refresh();
    EXPECT_EQ(cf->QFilhos.RecordCount(), 1);

    Table m("MUNIC");
    m.Open();
    // A range of "7" is padded to "007" after the hyphen, while an empty one adds nothing and
    // leaves "90000-". The rows are inserted in descending code order and expected back in
    // ascending order.
    for (auto [cod, faixa] : {std::pair{"4314902", "7"}, std::pair{"4304606", ""}}) {
        m.Append();
        m["CoMunicipio"].SetAsString(cod);
        m["CoCep"].SetAsString("90000");
        m["InFaixa"].SetAsString(faixa);
        m.Post();
    }
    cf->tbMunic.Open();
    QStringList ceps;
    for (cf->tbMunic.First(); !cf->tbMunic.Eof(); cf->tbMunic.Next())
        ceps << cf->tbMunic["CalcCep"].AsString();
    EXPECT_EQ(ceps, QStringList({"90000-", "90000-007"}));
}

TEST_P(ModuloClifor, FalhaDoLogAvisaEAGravacaoDoClienteFica)
{
    Table t("CLIFOR");
    t.Open();
    t.Append();
    t["Filial"].SetAsInteger(1);
    t["Cod_Clifor"].SetAsInteger(5);
    t["NOME"].SetAsString("ALFA");
    t.Post();
    cf->TClifor.Open();
    // This first change creates today's log row. Without it the other station would have no row to
    // hold below.
    altera({{"NOME", "BETA"}});

    // Another station holds today's log row.
    auto outra = amb().outraConexao();
    Table log("Sped_AlteraClifor", outra.get());
    log.Open();
    // Staying in edit keeps the row locked until the Cancel at the end, so the module's attempt to
    // update the log has to fail.
    log.Edit();
    teste::DialogosRoteiro roteiro;
    // The expected warning is scripted before the change that causes it, with Ok as the answer.
    roteiro.mensagem(teste::Casa::contem("Falha na gravação do log de alteração de clientes/fornecedores p/ registro 0175 do "
                                         "sped!\r\r"),
                     Botao::Ok);
    // The log fails but the client must still be saved as "GAMA", and altera() also checks that
    // the flag is switched off on this path.
    altera({{"NOME", "GAMA"}});
    Table c("CLIFOR");
    c.Open();
    EXPECT_EQ(c["NOME"].AsString(), "GAMA");
    // The failed log edit must not stay pending, or the cursor would carry it into the next
    // change.
    EXPECT_EQ(cf->tSped_AlteraClifor.State(), dsBrowse);
    log.Cancel();
}

} // namespace

// TEST_P cases run only once their fixture is instantiated, so a new fixture in these tests needs
// its own line here.
KRAV_NOS_DOIS_MOTORES(ModulosMovimento);
KRAV_NOS_DOIS_MOTORES(ModuloClifor);
