/*
 * Drives the save of invoice items against a database and a screen without a window, then the
 * writer of item rows and the station's tab order file. ItensNota puts document 500 in edit,
 * novoItem opens and types an item through MovFaturaLogica, and the tests press OK and compare
 * table states, recorded screen calls and rows read back with SQL. Scripted messages and
 * DialogosItemTeste supply the user's answers. EscritaItens calls EscritaLinhasItens directly, and
 * OrdemItens needs just a temporary folder. Context, branch settings and tables are shared, so a
 * case that changes them has to undo it before the next one in the same test.
 */
#include "fatura_fixture.h"
#include "invoicing/itens/itens_nota.h"
#include "invoicing/itens/escrita_itens.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/motor_direto.h"
#include "invoicing/tela/movfatura_logica.h"
#include "data/erros.h"
#include "print/layouts.h"
#include "support/dialogos_roteiro.h"

#include <QFile>
#include <QSqlQuery>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// Part of the key of document 500, and the source of the month 202603 that the stock row and the
// item's ANO_MES are expected to carry. Changing it means changing those texts too.
const QDate kDiaItens(2026, 3, 10);

/// Dialogs of the item save as a test drives them.
struct DialogosItemTeste : DialogosItemNota {
    // An empty function counts as an accepted dialog, so a test sets just the one it wants to
    // refuse or to use for typing values.
    std::function<bool()> grade, metragem, codigoCupom;
    std::function<void(Table&)> importacao;
    QStringList chamados;
    // Set by criaPedidoParcial and not cleared again, so the dialog goes on existing for this
    // object until novaTela makes a new one. QuemChamaAGravacao depends on that.
    bool pedidoCriado = false;
    void observacoesItem() override { chamados << QStringLiteral("observacoes"); }
    void dadosImportacaoItem(Table& t) override
    {
        // The call is recorded even without a callback. Nothing is posted here, so a test that
        // wants the import row stored has to call Post in its callback.
        chamados << QStringLiteral("importacao");
        if (importacao)
            importacao(t);
    }
    bool gradeTamanhos() override { return grade ? grade() : true; }
    bool codigoTributacaoCupom() override { return codigoCupom ? codigoCupom() : true; }
    bool metragemCubica() override { return metragem ? metragem() : true; }
    bool pedidoParcialExiste() override { return pedidoCriado; }
    void criaPedidoParcial() override { pedidoCriado = true; }
};

// The logic keeps working on tela, so tela is declared first and outlives it when the members are
// destroyed in reverse order.
class ItensNota : public teste::EmpresaFatura {
protected:
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica;
    std::shared_ptr<DialogosItemTeste> dlg;
    int calculos = 0;
    // Password codes asked for, in order. Comparing the whole list catches a password asked twice
    // or one that should not be asked at all.
    QList<int> senhas;
    bool senhaDada = false;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone. Without this test
        // the rows below would be written on a half-built company.
        if (HasFatalFailure())
            return;
        // The two histories give both directions: 51 with parameter 60 is the sale that takes from
        // stock and updates the product, 1 with parameter 40 is the entry.
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 60}, {"ATUCADPROD", "S"}});
        gravaLinha("HISTEST", {{"Est_Hist", 1}, {"Param_Hist", 40}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"GERA_DUPL", "S"}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 3102}, {"GERA_DUPL", "N"}});
        // Some tests count or delete rows of these tables by plain SQL without having written to
        // them, so the tables have to exist from the start.
        for (const char* t : {"Sldpr", "Pdcpi", "NOTAI3", "ObseProd", "ObsNotai", "Nfe_notai_imp"})
            banco().garanteTabela(QString::fromLatin1(t));
        produto(1, {});
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDiaItens},
                             {"Nat_Oper", 5102}, {"Est_Hist", 51}, {"Vlr_TotProd", 100.0}});
        novaTela();
    }
    // The logic goes first because it works on the tables of DMMovPed(). The header is still in
    // edit from novaTela and is cancelled before the base fixture takes the company down.
    void TearDown() override
    {
        logica.reset();
        DMMovPed().TNotas.Cancel();
        EmpresaFatura::TearDown();
    }

    /// A fresh screen on document 500, as after its inclusion.
    void novaTela()
    {
        tela.chamadas.clear();
        // The screen holds the header in edit while items are typed.
        Table& n = DMMovPed().TNotas;
        if (!n.Active())
            n.Open();
        // Cancel comes before Refresh and FindKey so that header values typed by the previous
        // case, such as Est_Hist 1, are dropped and not carried into the next one.
        n.Cancel();
        n.Refresh();
        // The key goes in the order branch, number, type, customer, date. A failed assertion
        // leaves novaTela only, with the old logic or none in place, and the calling test goes on.
        ASSERT_TRUE(n.FindKey({1, 500, 1, 5, kDiaItens}));
        n.Edit();
        if (!DMMovPed().TNotai.Active())
            DMMovPed().TNotai.Open();
        // A new object starts with no credit used and no limits changed, which is how the loop in
        // PortaoDaGravacao clears what a case left in the logic.
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        dlg = std::make_shared<DialogosItemTeste>();
        logica->dialogosItem = dlg;
        // Only counts the calls. The tax values of an item are therefore the ones a test typed,
        // and the count is not cleared by novaTela.
        logica->calculaImpostosItem = [this] { ++calculos; };
        logica->custoItemNota = [] {};
        // Answers with the value of senhaDada at the moment of the call, since the lambda holds
        // the fixture and not a copy of the flag.
        logica->autorizaSenha = [this](int c) {
            senhas << c;
            return senhaDada;
        };
        logica->ModoEdicaoNota = QStringLiteral("I");
        logica->MaxItensNota = 30;
        logica->UltimoTipoDesconto = QStringLiteral("P");
    }
    // The values in `campos` replace the defaults, and an empty QVariant blanks a field. Keys must
    // be spelled as in the defaults: QVariantMap is case-sensitive, so another case adds a second
    // entry for the same column.
    static void produto(int codigo, const QVariantMap& campos)
    {
        QVariantMap p{{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QString("PRODUTO %1").arg(codigo)}, {"UNID_PAD", "UN"},
                      {"CONVERSAO", 1.0}, {"SIT_TRIBUT", "0"}, {"LISTA2", 40.0}, {"PER_COMIS1", 2.5}};
        for (auto it = campos.begin(); it != campos.end(); ++it)
            p[it.key()] = it.value();
        gravaLinha("Estproma", p);
    }
    /// A field of the branch row, as the branch registry would save it.
    void filial(const QString& campo, const QVariant& valor)
    {
        // A column name cannot be a bound parameter, so it is spliced into the text while the
        // value is bound. The Refresh after it is needed because TFilial does not take part in
        // this direct UPDATE.
        banco().executa(QStringLiteral("UPDATE Filial SET %1 = ? WHERE Filial = 1").arg(campo), {valor});
        DMFilial().TFilial.Refresh();
    }
    // Changes the header's edit buffer without posting it. The logic sees the value at once, the
    // stored row does not change, and the Cancel in novaTela throws it away.
    void defineCabecalho(const QString& campo, const QVariant& valor)
    {
        DMMovPed().TNotas[campo].SetValue(valor);
    }
    /// Opens a new item and types it: product 1, 3 x 50,00, base 150,00,
    /// unless `campos` says otherwise.
    void novoItem(const QVariantMap& campos = {})
    {
        logica->ListaBotaoIncluirClick();
        Table& i = DMMovPed().TNotai;
        // Stops here when the opening was refused, for instance by a full document, since the
        // fields below can only be typed into an open item.
        ASSERT_EQ(i.State(), dsInsert);
        QVariantMap v{{"Cod_Reduz", 1}, {"QUANTIDADE", 3.0}, {"PRECO_UNIT", 50.0}, {"BT_ICMS", 150.0}, {"Cod_Vend2", 7}};
        for (auto it = campos.begin(); it != campos.end(); ++it)
            v[it.key()] = it.value();
        // The map is walked in key order, so BT_ICMS is set before QUANTIDADE whatever order the
        // test wrote them in. A test that depends on typing order cannot use `campos` for it.
        for (auto it = v.begin(); it != v.end(); ++it)
            i[it.key()].SetValue(it.value());
        // Puts the product table on the item's product, as the save takes conversion, origin and
        // price lists from there. The product must already be stored, which is why produto() runs
        // before novoItem().
        ASSERT_TRUE(DMMovPed().TEstProma.FindKey({1, v["Cod_Reduz"]}));
        // Unit, fiscal code and description belong to the screen and not to the item row. They are
        // filled on each call, so a test that wants one blank has to clear it after novoItem().
        tela.unidade = QStringLiteral("UN");
        tela.ncm = QStringLiteral("12345678");
        tela.descricao = QStringLiteral("PRODUTO TESTE");
    }
    // Counts stored rows, so an item still open in insert does not appear. Together with the state
    // of TNotai it tells a refused item from a saved one.
    int itens() { return banco().escalar("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 500").toInt(); }
    // Reads the stored row and not the open dataset, which may hold the quantity in selling units.
    // The table can be NOTAI3, which is keyed by the same document and item number.
    QVariant doItem(int numItem, const char* campo, const char* tabela = "Notai")
    {
        return banco().escalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE Num_Nota = 500 AND Num_Item = ?").arg(QLatin1String(campo), QLatin1String(tabela)),
            {numItem});
    }
    QVariant doProduto(int codigo, const char* campo)
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM Estproma WHERE Cod_Reduz = ?").arg(QLatin1String(campo)), {codigo});
    }
    // Stores an item without going through the logic, so no check, conversion or stock change
    // happens. The dataset does not know of the row until it is refreshed or opened again.
    void itemGravado(int numItem, const QVariantMap& campos)
    {
        QVariantMap c{{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDiaItens},
                      {"Num_Item", numItem}, {"Cod_Reduz", 1}};
        for (auto it = campos.begin(); it != campos.end(); ++it)
            c[it.key()] = it.value();
        gravaLinha("Notai", c);
    }
};

// Each case types a valid item with one thing changed, presses OK and compares the messages, the
// passwords asked and whether the row was stored. Some messages refuse the item and others only
// inform, so the text alone does not tell the outcome.
TEST_P(ItensNota, PortaoDaGravacao)
{
    using Mensagens = QList<std::pair<Casa, Botao>>;
    struct Caso {
        const char* nome;
        std::function<void()> prepara; ///< before the item opens
        QVariantMap item;
        std::function<void()> digita; ///< after the item is typed
        Mensagens mensagens;
        bool grava;
        QList<int> senhas;
        std::function<void()> confere;
    };
    // The balance is right-aligned in twelve characters: eight spaces and the four of \"4,00\".
    const QString semSaldo = QStringLiteral("Produto sem saldo: ") + QString(8, QLatin1Char(' ')) + QStringLiteral("4,00");
    auto saldo4 = [&] {
        // Four pieces in deposit 1 for the month of the document. The cases ask for 10, so the
        // balance falls short by 6.
        gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", "202603"}, {"Cod_Reduz", 1}, {"Cod_Deposi", 1}, {"Fisico", 4.0}});
    };
    auto credito = [&] {
        // With 900 already used, the standard item of 150 gives 1050 and passes the limit of 1000.
        filial("FatLimCred", "S");
        banco().executa("UPDATE Clifor SET LIMITCRED = 1000 WHERE Cod_Clifor = 5");
        logica->CreditoUtilizadoCliente = Moeda::deInteiro(900);
    };
    // The columns are name, preparation, item fields, late typing, messages, saved or not,
    // passwords and a last check. The lambdas capture the test's locals by reference and run
    // inside this test, while those are still alive.
    const Caso casos[] = {
        {"unidade em branco", {}, {}, [&] { tela.unidade.clear(); }, {{Casa::texto("Unidade Padrão em branco..."), Botao::Ok}}, false, {}, {}},
        {"conversao em branco corrigida para 1", [&] { produto(2, {{"CONVERSAO", QVariant()}}); }, {{"Cod_Reduz", 2}}, {},
         {{Casa::contem("CONVERSÃO em branco, será corrigido para 1"), Botao::Ok}}, true, {},
         [&] { EXPECT_EQ(doProduto(2, "CONVERSAO").toDouble(), 1.0); }},
        {"origem em branco", [&] { produto(3, {{"SIT_TRIBUT", QVariant()}}); }, {{"Cod_Reduz", 3}}, {},
         {{Casa::contem("campo ORIGEM em branco"), Botao::Ok}}, false, {}, {}},
        {"bases zeradas", {}, {{"BT_ICMS", QVariant()}}, {},
         {{Casa::texto("Soma das 3 bases de icms igual a zero : verifique"), Botao::Ok}}, false, {},
         [&] { EXPECT_TRUE(tela.chamadas.contains("focaQuantidade")); }},
        {"quantidade zerada", {}, {{"QUANTIDADE", 0.0}}, {}, {{Casa::texto("Quantidade não pode ser zerada"), Botao::Ok}}, false, {}, {}},
        {"preco zerado", {}, {{"PRECO_UNIT", -1.0}}, {}, {{Casa::texto("Preço Unitário não pode ser zerado"), Botao::Ok}}, false, {}, {}},
        {"ncm vazio so avisa", {}, {}, [&] { tela.ncm.clear(); },
         {{Casa::texto("Produto sem NCM, isto impede a validação e autenticidade da NF-e!!!"), Botao::Ok}}, true, {}, {}},
        {"ncm de tamanho errado so avisa", {}, {}, [&] { tela.ncm = "1234"; }, {{Casa::texto("Ncm Inválido, verifique!"), Botao::Ok}},
         true, {}, {}},
        {"exportacao fora da CST 041 so informa", {}, {{"Nat_Oper", 7101}, {"SIT_TRIBUT", "000"}}, {},
         {{Casa::contem("Para EXPORTAÇÂO a CST do Item deve ser 041."), Botao::Ok}}, true, {}, {}},
        {"importacao de produto nacional", [&] { defineCabecalho("Nat_Oper", 3102); }, {}, {},
         {{Casa::texto("Verfique o cadastro do item : \n\nProduto em nota de importação deve ter o campo origem marcado como "
                       "IMPORTADO!"),
           Botao::Ok}},
         false, {}, {}},
        {"credito 900 + 150 acima de 1000", credito, {}, {}, {{Casa::texto("LIMITE DE CREDITO ULTRAPASSADO"), Botao::Ok}}, false, {}, {}},
        {"credito ultrapassado segue na instalacao 129",
         [&] {
             // The same 1050 against 1000 as in the case above. On installation 129 the message is
             // still shown, but the item is stored.
             credito();
             contexto().FatModNf = 129;
         },
         {}, {}, {{Casa::texto("LIMITE DE CREDITO ULTRAPASSADO"), Botao::Ok}}, true, {}, {}},
        {"sem saldo e senha 127 recusada",
         [&] {
             // The balance is checked here because the branch asks for it. The message comes first
             // and password 127 then decides, so the refused and the granted case differ only in
             // senhaDada.
             filial("BloqSldNeg", "S");
             saldo4();
         },
         {{"QUANTIDADE", 10.0}}, {}, {{Casa::texto(semSaldo), Botao::Ok}}, false, {127}, {}},
        {"sem saldo e senha 127 dada",
         [&] {
             filial("BloqSldNeg", "S");
             saldo4();
             // Must be set before the click, and the loop puts it back to false so that a later
             // case does not inherit a granted password.
             senhaDada = true;
         },
         {{"QUANTIDADE", 10.0}}, {}, {{Casa::texto(semSaldo), Botao::Ok}}, true, {127},
         [&] { EXPECT_EQ(doItem(1, "QUANTIDADE").toDouble(), 10.0); }},
        {"entrada (parametro 40) sem conferencia de saldo",
         [&] {
             filial("BloqSldNeg", "S");
             // History 1 has parameter 40, an entry. No stock row exists and 10 pieces are typed,
             // yet neither message nor password is expected.
             defineCabecalho("Est_Hist", 1);
         },
         {{"QUANTIDADE", 10.0}}, {}, {}, true, {}, {}},
        {"primeira regra de saldo na instalacao 121",
         [&] {
             // BloqSldNeg stays blank in this case: installation 121 checks the balance without
             // the branch setting and asks for the same password 127.
             contexto().FatModNf = 121;
             saldo4();
         },
         {{"QUANTIDADE", 10.0}}, {}, {{Casa::texto(semSaldo), Botao::Ok}}, false, {127}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Runs before the item opens because it may store the product that novoItem looks up, or
        // change the header and the installation that the opening reads.
        if (c.prepara)
            c.prepara();
        novoItem(c.item);
        // Runs after the typing because novoItem fills unit and fiscal code again. Cleared any
        // earlier, they would be back by the time of the click.
        if (c.digita)
            c.digita();
        {
            // The script lives only around the click, so the checks and the cancel below do not
            // run under it.
            DialogosRoteiro roteiro;
            for (const auto& [casa, botao] : c.mensagens)
                roteiro.mensagem(casa, botao);
            logica->ItensBotaoOKClick();
        }
        EXPECT_EQ(itens(), c.grava ? 1 : 0);
        // A refused item has to stay in insert with what was typed, so that the user can correct
        // it. A saved one goes back to browse and the screen returns to the list.
        EXPECT_EQ(DMMovPed().TNotai.State(), c.grava ? dsBrowse : dsInsert);
        EXPECT_EQ(tela.chamadas.contains("abasLista"), c.grava);
        EXPECT_EQ(senhas, c.senhas);
        if (c.confere)
            c.confere();
        // Back to the fixture's document for the next case.
        logica->ItensBotaoCancelarClick();
        // Emptied after the cancel, when no item is open any more. A row left in Notai would make
        // the next count wrong, and a row left in Sldpr would change the next balance.
        for (const char* t : {"Notai", "NOTAI3", "Sldpr"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // An empty QVariant writes NULL, the state in which the fixture starts. The header needs
        // no such step, as novaTela cancels its edit.
        filial("FatLimCred", QVariant());
        filial("BloqSldNeg", QVariant());
        banco().executa("UPDATE Clifor SET LIMITCRED = NULL");
        contexto().FatModNf = 1;
        senhas.clear();
        senhaDada = false;
        novaTela();
    }
}

TEST_P(ItensNota, AberturaDoItemContaLinhasENumeraAcimaDoMaior)
{
    // With this setting product 2, which has three names, takes three lines of the document. The
    // branch deposit 4 is there to differ from the deposits of the items.
    filial("Usa3NomeNF", "S");
    filial("Cod_Deposi", 4);
    produto(2, {{"NOME2", "SEGUNDO NOME"}, {"NOME3", "TERCEIRO NOME"}});
    itemGravado(1, {{"BT_ICMS", 10.0}, {"Cod_Deposi", 2}});                      // one line
    itemGravado(7, {{"Cod_Reduz", 2}, {"BI_ICMS", 5.0}, {"Cod_Deposi", 3}});     // three lines
    itemGravado(3, {{"BT_ICMS", 0.0}});                                          // bases 0: none
    gravaLinha("ObseProd", {{"Filial", 1}, {"Cod_Reduz", 2}, {"Sequencia", 1}, {"Observacao", "OBS"}});

    logica->ListaBotaoIncluirClick();
    Table& i = DMMovPed().TNotai;
    // Traced: one line for item 1, three for item 7 and none for item 3 make four, and the new
    // item is the fifth. The number is 7 + 1 = 8, not the count of items plus one, so gaps are not
    // filled.
    ASSERT_EQ(i.State(), dsInsert);
    EXPECT_EQ(logica->LinhasNota, 5); // four lines of the items and the new one
    EXPECT_EQ(i["Num_Item"].AsInteger(), 8);
    EXPECT_EQ(i["Cod_Deposi"].AsInteger(), 3); // the last item's
    EXPECT_EQ(i["ANO_MES"].AsString(), "202603");
    // Parameter 60 comes from history 51 of the header, and the month above from its date. Both
    // are filled at the opening, before anything is typed.
    EXPECT_EQ(i["Parametro"].AsInteger(), 60);
    EXPECT_EQ(i["CalcIcmIpi"].AsString(), "N");
    EXPECT_EQ(DMMovPed().TNotai_3["IndTotal"].AsString(), "S");
    EXPECT_EQ(logica->ModoEdicaoItem, "I");
    EXPECT_TRUE(tela.chamadas.contains("abasItem 0"));
    logica->ItensBotaoCancelarClick();
    EXPECT_EQ(itens(), 3);

    // Installation 158 counts the product's observation lines too.
    contexto().FatModNf = 158;
    logica->ListaBotaoIncluirClick();
    // One observation line of product 2 more than before: 4 + 1 + 1 = 6.
    EXPECT_EQ(logica->LinhasNota, 6);
    logica->ItensBotaoCancelarClick();

    // Full: the limit counts lines, not items; coupon mode allows 999.
    contexto().FatModNf = 1;
    // Three items are stored, but they take four lines, so the new one would be the fifth and is
    // refused with a limit of 4.
    logica->MaxItensNota = 4;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Itens da Nota Fiscal completo"), Botao::Ok);
        logica->ListaBotaoIncluirClick();
    }
    EXPECT_EQ(i.State(), dsBrowse);
    contexto().ModoFaturamento = QStringLiteral("CUP");
    logica->ListaBotaoIncluirClick();
    // Coupon mode overwrites the limit of 4 set above, and the opening that was just refused goes
    // through.
    EXPECT_EQ(logica->MaxItensNota, 999);
    EXPECT_EQ(i.State(), dsInsert);
    logica->ItensBotaoCancelarClick();

    // An empty document: item 1 on the branch's deposit.
    banco().executa("DELETE FROM Notai");
    logica->ListaBotaoIncluirClick();
    // The numbering starts over at 1 and the deposit comes from the branch, as there is no earlier
    // item to copy 3 from.
    EXPECT_EQ(i["Num_Item"].AsInteger(), 1);
    EXPECT_EQ(i["Cod_Deposi"].AsInteger(), 4);
    EXPECT_EQ(logica->LinhasNota, 1);
}

TEST_P(ItensNota, ConversaoGuardaUnidadesDeEstoqueEAlteracaoMostraAsDeVenda)
{
    // One selling unit is two stock units, so the 3 typed by novoItem must be stored as 6.
    produto(2, {{"CONVERSAO", 2.0}, {"LISTA2", 60.0}, {"LISTA4", 50.0}});
    novoItem({{"Cod_Reduz", 2}});
    logica->ItensBotaoOKClick();
    EXPECT_EQ(doItem(1, "QUANTIDADE").toDouble(), 6.0);
    EXPECT_EQ(doItem(1, "TipoPreco").toString(), "A"); // exactly Lista4, below Lista2
    EXPECT_EQ(doItem(1, "DESCR_PROD").toString(), "PRODUTO TESTE");
    EXPECT_EQ(doItem(1, "Unid_Pad").toString(), "UN");
    // Commission and description are copied to the item at the save, the first from PER_COMIS1 of
    // the product and the second from the screen.
    EXPECT_EQ(doItem(1, "Per_Comis2").toDouble(), 2.5);
    EXPECT_EQ(doItem(1, "IndTotal", "NOTAI3").toString(), "S");
    // Last sale of the product: the history takes from stock and updates it.
    EXPECT_EQ(doProduto(2, "Nr_Ult_Nf").toInt(), 500);
    EXPECT_EQ(doProduto(2, "QTD_VEND").toDouble(), 6.0);
    // The salesman typed on the item is carried to the header, where it is still unposted in the
    // edit buffer.
    EXPECT_EQ(DMMovPed().TNotas["Cod_Vend2"].AsInteger(), 7);

    logica->ListaBotaoAlterarClick();
    Table& i = DMMovPed().TNotai;
    ASSERT_EQ(i.State(), dsEdit);
    // The alteration divides the stored 6 by 2 to show the 3 that was typed. The save multiplies
    // it again, so saving with nothing changed must leave 6, not 12 and not 3.
    EXPECT_EQ(i["QUANTIDADE"].AsFloat(), 3.0);
    EXPECT_TRUE(tela.chamadas.contains("unidade UN"));
    logica->ItensBotaoOKClick();
    EXPECT_EQ(doItem(1, "QUANTIDADE").toDouble(), 6.0);
    EXPECT_EQ(itens(), 1);

    // Pieces typed win over the converted quantity.
    banco().executa("UPDATE Notai SET QTD_PECAS = 4");
    // The pieces were written by SQL, so the dataset has to read the row again. The panel then
    // shows 4 pieces and not 6 / 2 = 3.
    i.Refresh();
    logica->ListaBotaoAlterarClick();
    EXPECT_EQ(i["QUANTIDADE"].AsFloat(), 4.0);
    logica->ItensBotaoCancelarClick();
}

// An exact match decides first and the last equal list wins: 45 stands in the third and fourth
// places and gives the fourth's \"a\". 30 is below the first list but equals the last, hence
// \"Q\". With no match, 20 lies below every list and gives \"*\", while 41 is above the first and
// gives \"C\".
TEST(TipoPrecoItem, UltimaListaIgualVence)
{
    auto m = [](double v) { return Moeda::deDouble(v); };
    const QList<Moeda> listas{m(40), m(50), m(45), m(45), m(30)};
    struct {
        double preco;
        const char* tipo;
    } casos[] = {{20, "*"}, {41, "C"}, {50, "B"}, {45, "a"}, {30, "Q"}, {40.00001, "C"}};
    for (const auto& c : casos)
        EXPECT_EQ(tipoPrecoItem(m(c.preco), listas), c.tipo) << c.preco;
}

TEST_P(ItensNota, QuemChamaAGravacao)
{
    // The partial-order dialog stops before the post, with the item open
    // in stock units for it.
    novoItem();
    // The caller's origin is the argument that changes the course of the save. The state stays
    // dsInsert because the dialog still needs the open item.
    logica->ItensBotaoOKClick(OrigemItem::PedidoParcial);
    EXPECT_EQ(itens(), 0);
    EXPECT_EQ(DMMovPed().TNotai.State(), dsInsert);
    EXPECT_TRUE(dlg->pedidoCriado);
    EXPECT_FALSE(tela.chamadas.contains("abasLista"));
    logica->ItensBotaoCancelarClick();

    // Any other caller runs every step but the post and the list.
    novoItem();
    // The screen adds up its calls, so the list is cleared to make the check below speak of this
    // click alone.
    tela.chamadas.clear();
    logica->ItensBotaoOKClick(OrigemItem::Outro);
    EXPECT_EQ(itens(), 0);
    EXPECT_EQ(DMMovPed().TNotai.State(), dsInsert);
    EXPECT_FALSE(tela.chamadas.contains("abasLista"));
    logica->ItensBotaoCancelarClick();

    // While the partial-order dialog exists, installation 10 opens items
    // only from it.
    contexto().FatModNf = 10;
    // Relies on pedidoCriado, still true from the first part of the test. The ordinary opening is
    // refused without a message and the same click with the dialog as its origin opens the item.
    logica->ListaBotaoIncluirClick();
    EXPECT_EQ(DMMovPed().TNotai.State(), dsBrowse);
    logica->ListaBotaoIncluirClick(OrigemItem::PedidoParcial);
    EXPECT_EQ(DMMovPed().TNotai.State(), dsInsert);
    // Same value as the UltimoTipoDesconto that novaTela sets: a new item starts with the last
    // discount type used.
    EXPECT_EQ(DMMovPed().TNotai["DESCIT_PV"].AsString(), "P");
    EXPECT_TRUE(tela.chamadas.contains("tipoDesconto"));
}

// Item, extension row, order line and product are written as one unit. The test makes the product
// fail and expects none of the others to remain, then saves the same open item again.
TEST_P(ItensNota, CadeiaDoPedidoEDoProdutoEhUmaSo)
{
    contexto().FatModNf = 178;
    gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 77}, {"Cod_Clifor", 5}, {"Num_Item", 2},
                         {"QUANTIDADE", 10.0}, {"QT_ENTREGE", 1.0}, {"QT_CANCELA", 2.0}, {"Saldo", 7.0}});
    // Fails the post of the product, when other rows of the save may already have been sent. The
    // hook sits on a table shared through DMMovPed(), so it has to be taken off again below.
    DMMovPed().TEstProma.BeforePost = [](DataSet&) { throw ErroBanco(QStringLiteral("disco cheio")); };
    novoItem({{"Ord_Compra", 77}, {"It_OrdComp", 2}});
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("disco cheio"), Botao::Ok);
        logica->ItensBotaoOKClick();
    }
    EXPECT_EQ(itens(), 0);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM NOTAI3").toInt(), 0);
    // These are the values the order line had before the click. A delivered quantity of 4 here
    // would mean the order was written outside the transaction.
    EXPECT_EQ(banco().escalar("SELECT QT_ENTREGE FROM Pdcpi").toDouble(), 1.0);
    EXPECT_EQ(banco().escalar("SELECT Saldo FROM Pdcpi").toDouble(), 7.0);
    EXPECT_TRUE(doProduto(1, "Nr_Ult_Nf").isNull() || doProduto(1, "Nr_Ult_Nf").toInt() == 0);
    // The item is back on the panel as typed, in selling units.
    Table& i = DMMovPed().TNotai;
    // The typed item survives the failure, still in insert, so the second click needs no new
    // typing. The used credit stays at zero, since the item was not stored.
    EXPECT_EQ(i.State(), dsInsert);
    EXPECT_EQ(i["QUANTIDADE"].AsFloat(), 3.0);
    EXPECT_EQ(logica->CreditoUtilizadoCliente, Moeda());

    // Saved again once the product can be written: every row together.
    DMMovPed().TEstProma.BeforePost = nullptr;
    logica->ItensBotaoOKClick();
    EXPECT_EQ(itens(), 1);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM NOTAI3").toInt(), 1);
    // On this installation the order line takes the item's quantity, 3 instead of 10. Delivered
    // goes from 1 to 1 + 3 = 4, and with 2 cancelled the balance is 3 - 4 - 2 = -3. It may go
    // negative.
    EXPECT_EQ(banco().escalar("SELECT QUANTIDADE FROM Pdcpi").toDouble(), 3.0);
    EXPECT_EQ(banco().escalar("SELECT QT_ENTREGE FROM Pdcpi").toDouble(), 4.0);
    EXPECT_EQ(banco().escalar("SELECT Saldo FROM Pdcpi").toDouble(), -3.0);
    EXPECT_EQ(doProduto(1, "Nr_Ult_Nf").toInt(), 500);
}

// Saving adds the item to the credit used, and an alteration adds only the difference: 700 + 150 =
// 850, then 850 - 150 + 200 = 900. Counting the whole 200 again would give 1050 and refuse the
// alteration.
TEST_P(ItensNota, CreditoUtilizadoContaAAlteracaoPelaDiferenca)
{
    filial("FatLimCred", "S");
    banco().executa("UPDATE Clifor SET LIMITCRED = 1000 WHERE Cod_Clifor = 5");
    logica->CreditoUtilizadoCliente = Moeda::deInteiro(700);
    novoItem();
    logica->ItensBotaoOKClick();
    EXPECT_EQ(logica->CreditoUtilizadoCliente, Moeda::deInteiro(850));

    // The same item raised from 150 to 200: 900 used, and a later item of
    // 100 still fits.
    logica->ListaBotaoAlterarClick();
    DMMovPed().TNotai["BT_ICMS"].SetAsFloat(200);
    logica->ItensBotaoOKClick();
    EXPECT_EQ(logica->CreditoUtilizadoCliente, Moeda::deInteiro(900));
    // 900 + 100 reaches exactly the limit of 1000 and is accepted, so only a value above the limit
    // is refused.
    novoItem({{"BT_ICMS", 100.0}});
    logica->ItensBotaoOKClick();
    EXPECT_EQ(itens(), 2);
    EXPECT_EQ(logica->CreditoUtilizadoCliente, Moeda::deInteiro(1000));
}

TEST_P(ItensNota, DialogosQueRetiramOItem)
{
    // Size grid cancelled: it withdrew the typed item; nothing stored or counted.
    produto(2, {{"GRADE", "1"}});
    novoItem({{"Cod_Reduz", 2}});
    // The grid cancels the insert itself before answering false. The save has to notice that no
    // item is open any more and must not post, while the screen still returns to the list.
    dlg->grade = [] {
        DMMovPed().TNotai.Cancel();
        return false;
    };
    logica->ItensBotaoOKClick();
    EXPECT_EQ(itens(), 0);
    EXPECT_EQ(logica->CreditoUtilizadoCliente, Moeda());
    EXPECT_TRUE(tela.chamadas.contains("abasLista"));

    // No tax code on the fiscal printer: the item stays open for correction.
    contexto().ModoFaturamento = QStringLiteral("CUP");
    tela.chamadas.clear();
    // Unlike the grid, this refusal leaves the dataset alone. The item stays in insert, and the
    // second click stores it without typing again.
    dlg->codigoCupom = [] { return false; };
    novoItem();
    logica->ItensBotaoOKClick();
    EXPECT_EQ(itens(), 0);
    EXPECT_EQ(DMMovPed().TNotai.State(), dsInsert);
    EXPECT_FALSE(tela.chamadas.contains("abasLista"));
    dlg->codigoCupom = [] { return true; };
    logica->ItensBotaoOKClick();
    EXPECT_EQ(itens(), 1);
    // Put back before the next part, as the mode is global and would also change the checks of the
    // saves below.
    contexto().ModoFaturamento = QStringLiteral("FAT");

    // Cubic metres cancelled during an alteration: the stored item stays as it was.
    filial("UsaMetrCub", "S");
    // The cubic metre dialog belongs to products in M3 on a branch with UsaMetrCub, so both are
    // set here, after the item was stored in UN.
    banco().executa("UPDATE Estproma SET UNID_PAD = 'M3' WHERE Cod_Reduz = 1");
    logica->ListaBotaoAlterarClick();
    DMMovPed().TNotai["PRECO_UNIT"].SetAsFloat(99);
    dlg->metragem = [] { return false; };
    logica->ItensBotaoOKClick();
    EXPECT_EQ(itens(), 1);
    // The 99 typed before the refusal must not reach the row. The refusal cancels the edit as
    // well, so the dataset is back in browse.
    EXPECT_EQ(doItem(1, "PRECO_UNIT").toDouble(), 50.0);
    EXPECT_EQ(DMMovPed().TNotai.State(), dsBrowse);

    // Accepted: the dimensions are remembered and a length of 1 with other
    // sides not 1 gives the unit "M".
    dlg->metragem = [] {
        Table& i = DMMovPed().TNotai;
        i["LARGURA"].SetAsFloat(2);
        i["ALTURA"].SetAsFloat(3);
        i["COMPRIMENT"].SetAsFloat(1);
        return true;
    };
    novoItem();
    logica->ItensBotaoOKClick();
    // The screen still says UN. The dimensions win over it: length 1 with width 2 and height 3
    // gives M.
    EXPECT_EQ(doItem(2, "Unid_Pad").toString(), "M");
    EXPECT_EQ(logica->UltimasDimensoes, (DimensoesItem{2, 3, 1}));
}

TEST_P(ItensNota, DadosDeImportacaoDoItem)
{
    // Nature 3102 makes the document an import. The product therefore needs an imported origin,
    // here 1, or the save would stop at the message tested in PortaoDaGravacao.
    defineCabecalho("Nat_Oper", 3102);
    defineCabecalho("Resiscomex", "12/345-6");
    produto(2, {{"SIT_TRIBUT", "1"}});
    QString ndi;
    // Reads Ndi before posting, which shows that the number was filled in before the dialog got
    // the table. It is the header's Resiscomex with only the digits kept: 12/345-6 gives 123456.
    dlg->importacao = [&](Table& t) {
        ndi = t["Ndi"].AsString();
        t.Post();
    };
    novoItem({{"Cod_Reduz", 2}});
    {
        DialogosRoteiro r;
        // Ok to the question is what opens the import dialog.
        r.mensagem(Casa::contem("Deseja lançar os dados de importação do item"), Botao::Ok);
        logica->ItensBotaoOKClick();
    }
    EXPECT_EQ(ndi, "123456");
    EXPECT_EQ(calculos, 1); // a new import item is valued before the checks
    EXPECT_EQ(banco().escalar("SELECT Ndi FROM Nfe_notai_imp").toString(), "123456");
    EXPECT_EQ(itens(), 1);
}

TEST_P(ItensNota, AlteracaoDeItemDePedido)
{
    itemGravado(1, {{"Ord_Compra", 9}, {"BT_ICMS", 10.0}, {"QUANTIDADE", 1.0}});
    // The row was stored without the dataset, which has to read it before the alteration can stand
    // on it.
    DMMovPed().TNotai.Refresh();
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Item referente a pedido nao pode ser alterado"), Botao::Ok);
        logica->ListaBotaoAlterarClick();
    }
    EXPECT_EQ(DMMovPed().TNotai.State(), dsBrowse);
    // The permission turns the refusal into a warning. Without it the item stays in browse; with
    // it the message is shown and the edit opens in mode \"A\".
    logica->PermiteAlterarItensNfComPedido = true;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("ATENÇÃO : este item faz referência a pedido!"), Botao::Ok);
        logica->ListaBotaoAlterarClick();
    }
    EXPECT_EQ(DMMovPed().TNotai.State(), dsEdit);
    EXPECT_EQ(logica->ModoEdicaoItem, "A");
    logica->ItensBotaoCancelarClick();
    EXPECT_EQ(DMMovPed().TNotai.State(), dsBrowse);
}

// The total adds the three bases and also the IPI, unless CalcIcmIpi is S and the IPI is already
// in the base. Item 1 gives 111, item 2 gives 1000 + 50 = 1050 and item 3 gives 0.50 + 0.25 =
// 0.75, together 1161.75.
TEST_P(ItensNota, TotaisDaNota)
{
    itemGravado(1, {{"BT_ICMS", 100.0}, {"BI_ICMS", 10.0}, {"BO_ICMS", 1.0}, {"VLR_IPI", 5.0}, {"CalcIcmIpi", "S"}, {"QUANTIDADE", 2.0}});
    itemGravado(2, {{"BT_ICMS", 1000.0}, {"VLR_IPI", 50.0}, {"CalcIcmIpi", "N"}, {"QUANTIDADE", 1.5}});
    itemGravado(3, {{"BT_ICMS", 0.5}, {"VLR_IPI", 0.25}, {"QUANTIDADE", 0.5}}); // no flag: outside the base
    logica->MostraTotaisNota();
    EXPECT_EQ(logica->TotalItensNota, Moeda::deDouble(1161.75));
    EXPECT_EQ(logica->QuantidadeItensNota, Moeda::deInteiro(4));
    // Both figures go to the screen as text with two decimals, right-aligned in fourteen
    // characters.
    EXPECT_EQ(tela.chamadas.last(), "totais [      1.161,75] [          4,00]");

    banco().executa("DELETE FROM Notai");
    logica->MostraTotaisNota();
    // With no items left the total has to return to zero and not keep the previous sum.
    EXPECT_EQ(logica->TotalItensNota, Moeda());
}

TEST_P(ItensNota, FecharPermiteSairDeNovo)
{
    logica->SaidaPermitida = false;
    logica->BotaoFecharClick();
    EXPECT_TRUE(logica->SaidaPermitida);
    EXPECT_EQ(tela.chamadas.last(), "fecha");
}

// GoogleTest combines parameterised tests with their instantiation when the program starts, so the
// ItensNota test at the end of the file is covered although it comes after this line.
KRAV_NOS_DOIS_MOTORES(ItensNota);

class EscritaItens : public teste::EmpresaFatura {};

// Computed fields written to the items' rows come back as written, of every
// kind, through statements kept per list of fields: lists alternating, an
// extension row created when missing, a refused text failing alone, and the
// connection's kept statements let go in between.
TEST_P(EscritaItens, CamposVoltamComoForamEscritos)
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("NOTAI3"));
    const QDate dia(2026, 3, 10);
    for (int item : {1, 2, 3})
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 700}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia},
                             {"Num_Item", item}, {"SIT_TRIBUT", "090"}, {"Vlr_Pis", 9}});
    // Only item 1 has an extension row. Items 2 and 3 have to be created by the writer, which is
    // allowed to by the last argument, true, of its constructor.
    gravaLinha("NOTAI3", {{"Filial", 1}, {"Num_Nota", 700}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia},
                          {"Num_Item", 1}, {"SitTribut_Pis", "99"}});
    // The key of the document without the item number, which goes to grava() separately. The date
    // is converted to the form the engine stores, or the WHERE would find no row.
    const QVariantList chave{1, 700, 1, 5, b.paraMotor(dia, TipoCampo::Date)};
    EscritaLinhasItens itens(b, QStringLiteral("Notai"), chave, false), extensoes(b, QStringLiteral("NOTAI3"), chave, true);
    // Item 3 has one field more than the others, so it needs a statement of its own. Item 2 has a
    // letter outside ASCII, which takes more bytes than characters in UTF-8.
    const auto item = [](int n) {
        CamposEscritos c;
        c.define(QStringLiteral("Vlr_Pis"), Moeda::deDouble(1.65 * n));
        c.define(QStringLiteral("SIT_TRIBUT"), n == 2 ? QString::fromUtf8("0É0") : QStringLiteral("000"));
        c.define(QStringLiteral("DT_LANCAM"), QDate(2026, 4, n));
        c.define(QStringLiteral("Cod_Vend1"), Moeda::deDouble(40 + n));
        // The table has no such column. The writer has to skip it and still write the rest.
        c.define(QStringLiteral("NaoExisteNaTabela"), true);
        if (n == 3)
            c.define(QStringLiteral("VLR_IPI"), 2.5);
        return c;
    };
    const auto extensao = [](int n) {
        CamposEscritos c;
        c.define(QStringLiteral("VlrBasePis"), Moeda::deDouble(100.0 * n));
        c.define(QStringLiteral("SitTribut_Pis"), QStringLiteral("01"));
        c.define(QStringLiteral("CSOSN"), QString());
        return c;
    };
    for (int n : {1, 2, 3}) {
        // The number is part of the text, so these are 210 different statements, and document -1
        // matches no row. They push the writers' statements out just before item 3 is written.
        if (n == 3)
            for (int k = 0; k < 210; ++k) // more than the connection keeps
                executaDireto(b, QStringLiteral("UPDATE Notai SET Parametro = %1 WHERE Num_Nota = -1").arg(k));
        itens.grava(n, item(n));
        extensoes.grava(n, extensao(n));
    }
    CamposEscritos nulo;
    // A text with a null character inside is refused. The money value of 7 in the same call must
    // not be written either, which the 1.65 expected for item 1 below confirms.
    nulo.define(QStringLiteral("SIT_TRIBUT"), QString("a") + QChar(0));
    nulo.define(QStringLiteral("Vlr_Pis"), Moeda::deDouble(7));
    EXPECT_THROW(itens.grava(1, nulo), ErroBanco);
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        QSqlQuery q = b.executa("SELECT i.Vlr_Pis, i.SIT_TRIBUT, i.DT_LANCAM, i.Cod_Vend1, i.VLR_IPI, e.VlrBasePis, "
                                "e.SitTribut_Pis, e.CSOSN FROM Notai i JOIN NOTAI3 e ON e.Filial = i.Filial AND "
                                "e.Num_Nota = i.Num_Nota AND e.Num_Item = i.Num_Item WHERE i.Num_Nota = 700 AND "
                                "i.Num_Item = ?",
                                {n});
        ASSERT_TRUE(q.next());
        // 1.65 * n is not exact in binary, so the comparison allows a difference in the last bits.
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 1.65 * n);
        EXPECT_EQ(q.value(1).toString(), n == 2 ? QString::fromUtf8("0É0") : QStringLiteral("000"));
        EXPECT_EQ(Banco::doMotor(q.value(2), TipoCampo::Date).toDate(), QDate(2026, 4, n));
        EXPECT_EQ(q.value(3).toInt(), 40 + n);
        if (n == 3)
            EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 2.5);
        else
            EXPECT_TRUE(q.value(4).isNull());
        EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 100.0 * n);
        EXPECT_EQ(q.value(6).toString(), QStringLiteral("01"));
        EXPECT_TRUE(q.value(7).toString().isEmpty());
    }
}

// A new valuation writes only the fields whose value differs from the row
// as it was read. The rows are changed behind the writer after the read: a
// field left alone keeps that change, a written one has the new value.
TEST_P(EscritaItens, SoOQueMudouEGravado)
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("NOTAI3"));
    const QDate dia(2026, 3, 10);
    const QVariantMap chave{{"Filial", 1}, {"Num_Nota", 701}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia}};
    for (int item : {1, 2, 3, 4}) {
        QVariantMap r = chave;
        r.insert({{"Num_Item", item}, {"Vlr_Pis", 9}, {"SIT_TRIBUT", "090"}, {"VLR_ICMS", 5}});
        gravaLinha("Notai", r);
    }
    // Item 2 gets no extension row, and the row of item 3 is removed after the read, so the three
    // ways an extension can be found are covered.
    for (int item : {1, 3}) {
        QVariantMap r = chave;
        r.insert({{"Num_Item", item}, {"VlrBasePis", 100}, {"SitTribut_Pis", "99"}});
        gravaLinha("NOTAI3", r);
    }
    const ColunasGuardadas gi(QStringLiteral("Notai"), {"Vlr_Pis", "SIT_TRIBUT", "VLR_IPI", "VLR_ICMS", "DT_LANCAM", "Sumiu"});
    // A column the row is read with anyway is taken from its place there.
    const ColunasGuardadas ge(QStringLiteral("NOTAI3"), {"VlrBasePis", "SitTribut_Pis", "CSOSN"}, {"sittribut_pis"}, 1);
    ASSERT_EQ(gi.colunas().size(), 5); // a name the table does not have is not read
    ASSERT_EQ(ge.colunas().size(), 2);
    const QVariantList k{1, 701, 1, 5, b.paraMotor(dia, TipoCampo::Date)};
    std::map<int, LinhaGuardada> atuaisItens, atuaisExtensoes;
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
    // The second argument of le() is the position of the first guarded column: 1 after the item
    // number, and 2 in the extension query, which also reads SitTribut_Pis. Adding a column before
    // them means changing these numbers.
    ConsultaLinhas(b, QStringLiteral("SELECT Num_Item, ") + gi.colunas().join(QStringLiteral(", ")) + QStringLiteral(" FROM Notai") + onde, k,
                   [&](const LinhaConsulta& l) { atuaisItens[int(l.inteiro(0))] = gi.le(l, 1); });
    ConsultaLinhas(b, QStringLiteral("SELECT Num_Item, SitTribut_Pis, ") + ge.colunas().join(QStringLiteral(", ")) + QStringLiteral(" FROM NOTAI3") + onde, k,
                   [&](const LinhaConsulta& l) { atuaisExtensoes[int(l.inteiro(0))] = ge.le(l, 2); });
    ASSERT_EQ(atuaisItens.size(), 4u);
    ASSERT_EQ(atuaisExtensoes.size(), 2u);
    // Marks the rows after the read with values nobody will write. A mark still there shows a
    // field that was skipped, a mark gone shows one that was written.
    b.executa("UPDATE Notai SET Vlr_Pis = 111, SIT_TRIBUT = 'zzz', VLR_ICMS = 222 WHERE Num_Nota = 701");
    b.executa("UPDATE NOTAI3 SET VlrBasePis = 555, SitTribut_Pis = 'zz' WHERE Num_Nota = 701");
    b.executa("DELETE FROM NOTAI3 WHERE Num_Nota = 701 AND Num_Item = 3");

    // The writers receive the guarded columns by address, so gi and ge have to live as long as
    // they do.
    EscritaLinhasItens itens(b, QStringLiteral("Notai"), k, false, &gi), extensoes(b, QStringLiteral("NOTAI3"), k, true, &ge);
    const auto campos = [](std::initializer_list<std::pair<const char*, CamposEscritos::Valor>> l) {
        CamposEscritos c;
        for (const auto& [n, v] : l)
            c.define(QString::fromLatin1(n), v);
        return c;
    };
    // `lido` says whether the row as read is handed over. Without it there is nothing to compare
    // with, and all the given fields are written. `gravou` is the expected return value.
    struct Caso {
        int item;
        CamposEscritos campos;
        bool lido, gravou;
        const char* esperado; // Vlr_Pis|SIT_TRIBUT|VLR_IPI|VLR_ICMS|DT_LANCAM afterwards
    };
    const Caso casos[] = {
        // Every value as read, as money, text and a double: nothing written.
        {1, campos({{"Vlr_Pis", Moeda::deInteiro(9)}, {"SIT_TRIBUT", QStringLiteral("090")}, {"VLR_ICMS", 5.0}}), true, false,
         "111|zzz||222|"},
        // Only the text that differs; a name in another case still matches.
        {2, campos({{"Vlr_Pis", Moeda::deInteiro(9)}, {"SIT_TRIBUT", QStringLiteral("000")}, {"vlr_icms", 5.0}}), true, true,
         "111|000||222|"},
        // A column read empty, a date (never compared), a field the table
        // does not keep.
        {3, campos({{"Vlr_Pis", Moeda::deInteiro(9)}, {"VLR_IPI", Moeda()}, {"DT_LANCAM", QDate(2026, 4, 1)}, {"NaoExiste", true}}),
         true, true, "111|zzz|0|222|2026-04-01"},
        // A row not read: every field written.
        {4, campos({{"Vlr_Pis", Moeda::deInteiro(9)}, {"SIT_TRIBUT", QStringLiteral("090")}}), false, true, "9|090||222|"},
    };
    // In item 3, VLR_IPI was read as NULL and the new value is zero. These count as different, so
    // 0 is written, while the unchanged Vlr_Pis keeps its mark of 111.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(itens.gravaMudados(c.item, c.campos, c.lido ? &atuaisItens[c.item] : nullptr), c.gravou);
        QSqlQuery q = b.executa("SELECT Vlr_Pis, SIT_TRIBUT, VLR_IPI, VLR_ICMS, DT_LANCAM FROM Notai WHERE Num_Nota = 701 AND Num_Item = ?",
                                {c.item});
        ASSERT_TRUE(q.next());
        QStringList v;
        for (int i = 0; i < 4; ++i)
            v << (q.value(i).isNull() ? QString() : QString::number(q.value(i).toDouble()));
        // The loop turned the four columns into numbers, which is meaningless for the tax code, so
        // its place is overwritten with the text. NULL shows as an empty piece, which tells it
        // from a written 0.
        v[1] = q.value(1).toString();
        v << Banco::doMotor(q.value(4), TipoCampo::Date).toDate().toString(Qt::ISODate);
        EXPECT_EQ(v.join(QLatin1Char('|')).toStdString(), c.esperado);
    }

    // Extension rows: one read and changed only in a column read empty;
    // one not there when read, created; one read but gone before the
    // write, created whole rather than with only the field that differed.
    const CamposEscritos ext = campos(
        {{"VlrBasePis", Moeda::deInteiro(100)}, {"SitTribut_Pis", QStringLiteral("99")}, {"CSOSN", QStringLiteral("1")}});
    // Compared with the row as read, only CSOSN differs, so 555 and zz stay.
    EXPECT_TRUE(extensoes.gravaMudados(1, ext, &atuaisExtensoes[1]));
    EXPECT_TRUE(extensoes.gravaMudados(2, ext, nullptr));
    // Only CSOSN differs here too, but the UPDATE finds no row. The writer then has to insert the
    // three fields, as a row created with CSOSN alone would lose the 100 and the 99.
    EXPECT_TRUE(extensoes.gravaMudados(3, ext, &atuaisExtensoes[3]));
    QSqlQuery q = b.executa("SELECT Num_Item, VlrBasePis, SitTribut_Pis, CSOSN FROM NOTAI3 WHERE Num_Nota = 701 ORDER BY Num_Item");
    QStringList linhas;
    while (q.next())
        linhas << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toInt()).arg(q.value(1).toDouble()).arg(q.value(2).toString(),
                                                                                                   q.value(3).toString());
    EXPECT_EQ(linhas.join(QStringLiteral(", ")).toStdString(), "1 555 zz 1, 2 100 99 1, 3 100 99 1");
}

// Two writers of the same fields whose rows were read with the guarded
// columns in other places, one after the other: each compares every field
// with its own row's value (a row changed behind the second writer shows
// it wrote only the field that differed).
TEST_P(EscritaItens, ColunasGuardadasEmOutraOrdemCadaUmaComOsSeusLugares)
{
    Banco& b = banco();
    const QDate dia(2026, 3, 11);
    // The row is read with 7 and 2, and the writer is given 1 and 2, so only Vlr_Pis differs.
    QVariantMap r{{"Filial", 1}, {"Num_Nota", 702}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia}, {"Num_Item", 1}};
    r.insert({{"Vlr_Pis", 7}, {"VLR_ICMS", 2}});
    gravaLinha("Notai", r);
    const QVariantList k{1, 702, 1, 5, b.paraMotor(dia, TipoCampo::Date)};
    CamposEscritos c;
    c.define(QStringLiteral("Vlr_Pis"), Moeda::deInteiro(1));
    c.define(QStringLiteral("VLR_ICMS"), Moeda::deInteiro(2));
    for (const QStringList& ordem : {QStringList{"Vlr_Pis", "VLR_ICMS"}, QStringList{"VLR_ICMS", "Vlr_Pis"}}) {
        SCOPED_TRACE(ordem.join(",").toStdString());
        const ColunasGuardadas g(QStringLiteral("Notai"), ordem);
        LinhaGuardada atual;
        ConsultaLinhas(b, QStringLiteral("SELECT ") + g.colunas().join(", ") + " FROM Notai WHERE Num_Nota = 702", {},
                       [&](const LinhaConsulta& l) { atual = g.le(l, 0); });
        // Changes VLR_ICMS after the read. If the writer used the places of the other order, it
        // would compare 1 with 2 and 2 with 7, write both fields and turn the 99 into 2.
        b.executa("UPDATE Notai SET Vlr_Pis = 7, VLR_ICMS = 99 WHERE Num_Nota = 702");
        EscritaLinhasItens escrita(b, QStringLiteral("Notai"), k, false, &g);
        EXPECT_TRUE(escrita.gravaMudados(1, c, &atual));
        QSqlQuery q = b.executa("SELECT Vlr_Pis, VLR_ICMS FROM Notai WHERE Num_Nota = 702");
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 99.0);
        // Puts back the values of the start, so the second order reads the same row as the first.
        b.executa("UPDATE Notai SET Vlr_Pis = 7, VLR_ICMS = 2 WHERE Num_Nota = 702");
    }
}

// Writers of the same fields share one statement, which keeps what it was
// bound from one row to the next: writers of two documents alive at once and
// taking turns, a writer made after another is gone, a refused text between
// rows and values repeating or not from row to row each write their own
// values to their own rows, and nothing to the other document's.
TEST_P(EscritaItens, EscritasQueSeRevezamGravamCadaUmaSuasLinhas)
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("NOTAI3"));
    const QDate dias[] = {QDate(2026, 3, 12), QDate(2026, 3, 13)};
    for (int d : {0, 1})
        for (int item : {1, 2, 3})
            gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 710 + d}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                 {"DT_ENTRADA", dias[d]}, {"Num_Item", item}, {"Vlr_Pis", -1}});
    const auto chave = [&](int d) {
        return QVariantList{1, 710 + d, 1, 5, b.paraMotor(dias[d], TipoCampo::Date)};
    };
    // The same value on every row but the fields that tell rows apart.
    const auto campos = [](int d, int item, const QString& codigo) {
        CamposEscritos c;
        c.define(QStringLiteral("Vlr_Pis"), Moeda::deDouble(10.0 * d + item));
        c.define(QStringLiteral("SIT_TRIBUT"), codigo);
        c.define(QStringLiteral("VLR_IPI"), Moeda());
        c.define(QStringLiteral("DT_LANCAM"), QDate(2026, 4, item));
        return c;
    };
    {
        // Both writers are alive together with the same field list, and their calls alternate.
        // Before each row the shared statement has to get the key of the writer that is calling.
        EscritaLinhasItens a(b, QStringLiteral("Notai"), chave(0), false);
        EscritaLinhasItens c(b, QStringLiteral("Notai"), chave(1), false);
        a.grava(1, campos(0, 1, QStringLiteral("000")));
        c.grava(1, campos(1, 1, QStringLiteral("000")));
        CamposEscritos nulo = campos(0, 2, QString("a") + QChar(0));
        // The refusal falls between two rows, when part of the values may already be bound. The
        // same row is then written with a valid text and must be complete.
        EXPECT_THROW(a.grava(2, nulo), ErroBanco);
        a.grava(2, campos(0, 2, QStringLiteral("000")));
        // The code is equal in two rows running while number and date change, so a value kept from
        // the row before has to be right and a changed one has to be bound again.
        c.grava(2, campos(1, 2, QString::fromUtf8("0É0")));
        c.grava(3, campos(1, 3, QString::fromUtf8("0É0")));
    }
    // Made after the other two are gone, so it must not rely on a key or value they left in the
    // statement.
    EscritaLinhasItens depois(b, QStringLiteral("Notai"), chave(0), false);
    depois.grava(3, campos(0, 3, QStringLiteral("040")));
    const QString codigos[2][3] = {{"000", "000", "040"}, {"000", QString::fromUtf8("0É0"), QString::fromUtf8("0É0")}};
    for (int d : {0, 1})
        for (int item : {1, 2, 3}) {
            SCOPED_TRACE(QStringLiteral("%1/%2").arg(d).arg(item).toStdString());
            QSqlQuery q = b.executa("SELECT Vlr_Pis, SIT_TRIBUT, VLR_IPI, DT_LANCAM, DT_ENTRADA FROM Notai WHERE "
                                    "Num_Nota = ? AND Num_Item = ?",
                                    {710 + d, item});
            ASSERT_TRUE(q.next());
            EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 10.0 * d + item);
            EXPECT_EQ(q.value(1).toString(), codigos[d][item - 1]);
            EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0.0);
            EXPECT_EQ(Banco::doMotor(q.value(3), TipoCampo::Date).toDate(), QDate(2026, 4, item));
            // The date belongs to the key. If it were changed, a document would have got a row of
            // the other.
            EXPECT_EQ(Banco::doMotor(q.value(4), TipoCampo::Date).toDate(), dias[d]);
            EXPECT_FALSE(q.next());
        }
    // Still the six rows of the start: no writer inserted one where it should have updated.
    EXPECT_EQ(b.escalar("SELECT COUNT(*) FROM Notai WHERE Num_Nota IN (710, 711)").toInt(), 6);
}

KRAV_NOS_DOIS_MOTORES(EscritaItens);

// ---- tab order -------------------------------------------------------------------

class OrdemItens : public ::testing::Test {
protected:
    // A new folder for each test, removed with the fixture, so a file of one test is not found by
    // the next.
    QTemporaryDir pasta;
    // Takes raw bytes so that a test decides code page and line ends. An existing file of the same
    // name is cut to zero, and the file is closed on leaving the function.
    void escreve(const QString& nome, const QByteArray& bytes)
    {
        QFile f(pasta.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Turns the positions into texts such as \"ItensBotaoOK:3:S\": control, index, and whether Tab
    // stops there.
    static QStringList paradas(const OrdemTabulacao& o)
    {
        QStringList r;
        for (const auto& p : o.posicoes())
            r << QStringLiteral("%1:%2:%3").arg(p.controle).arg(p.indice).arg(p.paraComTab ? "S" : "N");
        return r;
    }
};

TEST_F(OrdemItens, ArquivosDaEstacao)
{
    // No file: the twelve default lines, Tab stopping at the first four.
    OrdemTabulacao o = ordemItensNotaPadrao();
    // False means there was no file, and the object keeps the default lines it was made with.
    EXPECT_FALSE(o.carrega(pasta.path()));
    const QStringList padrao = paradas(o);
    ASSERT_EQ(padrao.size(), 12);
    EXPECT_EQ(padrao[3], "ItensBotaoOK:3:S");
    // The stop line takes an index like any other line but is no tab stop, nor are the lines after
    // it.
    EXPECT_EQ(padrao[4], "Parar Aqui...:4:N");
    EXPECT_EQ(padrao[11], "Dbe_Itens_Quantidade2:11:N");

    // A file of an older station: other case, Windows code page, CR LF, a
    // control that no longer exists keeps its index.
    escreve("cfgtaborder_itensnota.INI",
            "Dbe_Itens_Preco;Pre\xe7o Unitario do Item\r\nSumiu;Controle antigo\r\nDbe_Itens_Desc;Descri\xe7\xe3o do Item\r\n"
            "Parar Aqui...;Parar Aqui...\r\nItensBotaoOK;Bot\xe3o Gravar do Item\r\n");
    // The bytes e7 and e3 are ç and ã in the Windows code page. Read as UTF-8 they would be
    // invalid, and the comparison of the first line would fail.
    EXPECT_TRUE(o.carrega(pasta.path()));
    EXPECT_EQ(o.linhas[0], "Dbe_Itens_Preco;Preço Unitario do Item");
    EXPECT_EQ(paradas(o), (QStringList{"Dbe_Itens_Preco:0:S", "Sumiu:1:S", "Dbe_Itens_Desc:2:S", "Parar Aqui...:3:N",
                                       "ItensBotaoOK:4:N"}));

    // Without the stop line every listed control is a tab stop.
    escreve("cfgtaborder_itensnota.INI", "Dbe_Itens_Desc;D\nItensBotaoOK;B\n");
    // The file was rewritten right after a reading, so this also needs the new content and not the
    // lines kept from before. Plain LF ends the lines here.
    EXPECT_TRUE(o.carrega(pasta.path()));
    EXPECT_EQ(paradas(o), (QStringList{"Dbe_Itens_Desc:0:S", "ItensBotaoOK:1:S"}));
}

// An opening takes the lines of a file read before while the folder and
// the file are as they were; a change in place (same size), a new file of
// another case, a removal or a save is seen at the next reading.
TEST_F(OrdemItens, ArquivoLidoAntesSoVoltaAoDiscoQuandoMuda)
{
    escreve("CfgTabOrder_ItensNota.ini", "Dbe_Itens_Desc;D\r\n");
    // Stamps as old as a station's file usually is: kept between readings.
    QThread::msleep(2100);
    OrdemTabulacao o = ordemItensNotaPadrao();
    ASSERT_TRUE(o.carrega(pasta.path()));
    EXPECT_EQ(o.linhas, QStringList{"Dbe_Itens_Desc;D"});
    OrdemTabulacao outra = ordemItensNotaPadrao();
    ASSERT_TRUE(outra.carrega(pasta.path()));
    EXPECT_EQ(outra.linhas, QStringList{"Dbe_Itens_Desc;D"});

    {
        // Written in place, same length, at once after the reading.
        QFile f(pasta.filePath("CfgTabOrder_ItensNota.ini"));
        // ReadWrite does not cut the file. Both contents have 18 bytes, line end included, so the
        // size gives no sign of the change, and a shorter text would leave the old tail behind.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("Dbe_Itens_Preco;\r\n");
    }
    ASSERT_TRUE(o.carrega(pasta.path()));
    EXPECT_EQ(o.linhas, QStringList{"Dbe_Itens_Preco;"});

    ASSERT_TRUE(QFile::remove(pasta.filePath("CfgTabOrder_ItensNota.ini")));
    OrdemTabulacao sem = ordemItensNotaPadrao();
    // A removed file must not be answered from the lines read before: the result is false and the
    // defaults stay.
    EXPECT_FALSE(sem.carrega(pasta.path()));
    EXPECT_EQ(sem.linhas, ordemItensNotaPadrao().linhas);

    escreve("cfgtaborder_itensnota.INI", "ItensBotaoOK;B\r\n");
    ASSERT_TRUE(sem.carrega(pasta.path()));
    EXPECT_EQ(sem.linhas, QStringList{"ItensBotaoOK;B"});

    // `outra` still holds the lines of its first reading. Saving from one object has to be seen by
    // the others, so `o` is asked to load again.
    outra.linhas = {"Dbe_Itens_Lote;L"};
    ASSERT_TRUE(outra.grava(pasta.path()));
    ASSERT_TRUE(o.carrega(pasta.path()));
    EXPECT_EQ(o.linhas, QStringList{"Dbe_Itens_Lote;L"});
    // Restoring takes the station's file away, so the next load finds none.
    ASSERT_TRUE(outra.restaura(pasta.path()));
    EXPECT_FALSE(sem.carrega(pasta.path()));
}

TEST_F(OrdemItens, AplicadaAosControlesDaJanela)
{
    QWidget janela;
    auto* desc = new QLineEdit(&janela);
    desc->setObjectName("Dbe_Itens_Desc");
    auto* qtd = new QLineEdit(&janela);
    qtd->setObjectName("Dbe_Itens_Quantidade");
    auto* ok = new QPushButton(&janela);
    ok->setObjectName("ItensBotaoOK");
    auto* unidade = new QLineEdit(&janela);
    unidade->setObjectName("Dbe_Itens_UnidadePadrao");
    auto* rotulo = new QWidget(&janela);
    rotulo->setObjectName("Dbe_Itens_Preco"); // not an entry control: left alone
    rotulo->setFocusPolicy(Qt::NoFocus);

    // Two names cannot be followed: the label takes no focus and Inexistente is not in the window.
    // Both are skipped, and the chain goes from the button straight to the description.
    OrdemTabulacao o(QStringLiteral("x.ini"), {"ItensBotaoOK;B", "Dbe_Itens_Preco;P", "Dbe_Itens_Desc;D", "Inexistente;I",
                                               "Parar Aqui...;Parar Aqui...", "Dbe_Itens_UnidadePadrao;U"});
    o.aplica(janela);
    EXPECT_EQ(ok->nextInFocusChain(), desc);
    EXPECT_EQ(desc->nextInFocusChain(), unidade);
    EXPECT_EQ(ok->focusPolicy(), Qt::StrongFocus);
    // It comes after the stop line, so Tab passes it by while a mouse click still gives it the
    // focus.
    EXPECT_EQ(unidade->focusPolicy(), Qt::ClickFocus);
    // The quantity is not in the list at all and keeps the policy a QLineEdit has by default.
    EXPECT_EQ(qtd->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(rotulo->focusPolicy(), Qt::NoFocus);
}

TEST_P(ItensNota, ConfigTabOrderLeOArquivoDaEstacao)
{
    logica->ConfigTabOrderItens();
    // With no file in the folder yet, the screen still gets an order, the default one.
    EXPECT_EQ(tela.ordemItens, ordemItensNotaPadrao().linhas);
    QFile f(DiretorioIni() + "/CfgTabOrder_ItensNota.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ItensBotaoOK;B\r\n");
    // Closed before the logic reads it, as the bytes may still be in the buffer of the QFile.
    f.close();
    tela.chamadas.clear();
    logica->ConfigTabOrderItens();
    // The whole list is compared, so a second call to the screen would fail the test as well.
    EXPECT_EQ(tela.chamadas, QStringList{"ordemItens"});
    EXPECT_EQ(tela.ordemItens, QStringList{"ItensBotaoOK;B"});
}

} // namespace
