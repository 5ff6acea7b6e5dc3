// The labour companion of a goods invoice: its items from the labour
// items, the one labour line, the goods header it replaces, a held row
// that writes nothing, the labour taxes a whole save hands it, and a
// station killed inside its transaction.
#include "fatura_fixture.h"
#include "data/banco.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/mao_de_obra/mao_de_obra_gravacao.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/mao_de_obra/nota_mao_de_obra.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QLineEdit>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

TEST(NotaMaoDeObra, Natureza)
{
    // With suffix "933" the first digit follows the state: 5933 inside it, 6933 outside. For 2002
    // the result has three digits, 513 or 613. Goods natures 5925 and 6925 lead to 5125 and 6125
    // instead. On installation 8, 5905 is kept as it is, and that row alone gets back the
    // complement "A", although each call passes it in.
    struct Caso {
        int fat, natMercadoria;
        bool mesmoEstado;
        int ano, esperada;
        QString complemento;
    } casos[] = {
        {1, 5102, true, 2026, 5933, ""},  {1, 6102, false, 2026, 6933, ""}, {1, 5102, true, 2002, 513, ""},
        {1, 6102, false, 2002, 613, ""},  {1, 5925, true, 2026, 5125, ""},  {1, 6925, false, 2026, 6125, ""},
        {8, 5905, true, 2026, 5905, "A"}, {8, 5102, true, 2026, 5933, ""},
    };
    for (const Caso& c : casos) {
        const NaturezaMaoDeObra n = naturezaNotaMaoDeObra(c.fat, c.natMercadoria, QStringLiteral("A"), c.mesmoEstado, c.ano, "933");
        EXPECT_EQ(n.natureza, c.esperada) << c.fat << " " << c.natMercadoria << " " << c.ano;
        EXPECT_EQ(n.complemento, c.complemento) << c.fat << " " << c.natMercadoria;
    }
}

// Data shared by the companion tests: one branch set up for labour, and helpers that write a
// header and its items under the same key (branch 1, note 1234, party 5, entry date), so only the
// note type and item number vary. Both the tests and entrada8 rely on that key matching, since the
// save finds its source rows through it.
class NotaMaoDeObraGravacao : public teste::EmpresaFatura {
protected:
    const QDate entrada{2026, 3, 10};
    TelaMovFaturaSemJanela tela;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the rest of this
        // set-up has to be skipped by hand.
        if (HasFatalFailure())
            return;
        registraTabelasMovPed();
        for (const char* t : {"NOTAI3", "HISTEST", "Estproma", "Natuoper", "Sldpr", "BENEF"})
            banco().garanteTabela(QString::fromLatin1(t));
        // These values come back in the companion: history 60 in its header, and deposit 3 in the
        // single labour line of type 8.
        banco().executa(QStringLiteral("UPDATE Filial SET Est_Hist = 60, Cod_Deposi = 3, MAOOBRA = 'S' WHERE Filial = 1"));
        // The suffix that makes nature 5933 out of an in-state sale.
        banco().executa(QStringLiteral("UPDATE FATURCFG SET MOCFOP = '933' WHERE Filial = 1"));
        // Param_Hist 4 is what the companion's items must show as Parametro.
        gravaLinha("HISTEST", {{"Est_Hist", 60}, {"DESCR_HIST", "SERVICOS"}, {"Param_Hist", 4}});
        // Products 9 and 10 differ in the conversion factor alone: 0 must leave a quantity as it
        // is, and 2 must double it.
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 9}, {"CONVERSAO", 0.0}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"CONVERSAO", 2.0}});
    }

    // The issue date is a day before the entry date, which is the one in the key. Gross weight
    // 12.5 and IRRF 4 are there to be found again in the companion's header. btIcms decides
    // whether the goods header counts as having a taxed base.
    void cabecalho(int tipo, double btIcms)
    {
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                             {"DT_EMISSAO", QDate(2026, 3, 9)}, {"Nat_Oper", 5102}, {"BT_ICMS", btIcms}, {"Cod_Vend1", 3},
                             {"PESO_BRUT", 12.5}, {"VLR_IRRF", 4.0}});
    }
    // Numbers above 1000 mark labour items, lower ones goods. ANO_MES has to agree with the month
    // of `entrada`, because the stock balance is read by month. The description carries the
    // number, so a moved item can still be recognised after it is renumbered.
    void item(int tipo, int numero, int produto, double quantidade)
    {
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                             {"Num_Item", numero}, {"Cod_Reduz", produto}, {"QUANTIDADE", quantidade}, {"PRECO_UNIT", 100.0},
                             {"ANO_MES", "202603"}, {"DESCR_PROD", QString("ITEM %1").arg(numero)}});
    }
    // Input for installation 8 with the labour items moved to the companion. `origem` repeats the
    // key written by cabecalho() and item(); the tests change the other fields as they need.
    EntradaNotaMaoDeObra entrada8(int tipo)
    {
        EntradaNotaMaoDeObra e;
        e.origem = {1, 1234, tipo, 5, entrada};
        e.fatModNf = 8;
        e.itens = true;
        e.total = Moeda::deInteiro(300);
        return e;
    }
    // A null value reads as 0 here, so an expected 0 does not tell a missing value from a stored
    // zero.
    int conta(const QString& sql) { return banco().escalar(sql).toInt(); }
    QVariant valor(const QString& sql) { return banco().escalar(sql); }
};

// Goods item 1 stays in type 1, while 1001 and 1002 leave it and become items 1 and 2 of type 2.
// The renumbering starts at 1 and follows the old order.
TEST_P(NotaMaoDeObraGravacao, ItensDeMaoDeObraPassamParaACompanheira)
{
    cabecalho(1, 100);
    item(1, 1, 9, 1);
    item(1, 1001, 9, 2);
    item(1, 1002, 10, 3);
    // The extension row of a labour item has to move with it and take its new number, or its
    // service code would be lost.
    gravaLinha("NOTAI3", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                          {"Num_Item", 1001}, {"CListServ", "1401"}});
    DialogosRoteiro roteiro;
    ASSERT_TRUE(GravaNotaMaoDeObra(banco(), entrada8(1)));

    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTAI3 WHERE Tipo_Nota = 1"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 1"), 1);
    // a conversion factor of 0 keeps the quantity; 2 doubles it
    EXPECT_DOUBLE_EQ(valor("SELECT QUANTIDADE FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1").toDouble(), 2);
    EXPECT_DOUBLE_EQ(valor("SELECT QUANTIDADE FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 2").toDouble(), 6);
    EXPECT_EQ(valor("SELECT DESCR_PROD FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 2").toString(), "ITEM 1002");
    EXPECT_EQ(valor("SELECT SIT_TRIBUT FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1").toString(), "050");
    EXPECT_EQ(conta("SELECT Nat_Oper FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1"), 5933);
    EXPECT_EQ(conta("SELECT Parametro FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1"), 4);
    EXPECT_EQ(conta("SELECT Cod_Deposi FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1"), 1);
    EXPECT_EQ(valor("SELECT CListServ FROM NOTAI3 WHERE Tipo_Nota = 2 AND Num_Item = 1").toString(), "1401");

    // The header's value is the total handed in, not a sum of the items: 2 x 100 + 3 x 100 would
    // give 500.
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_NOTA FROM Notas WHERE Tipo_Nota = 2").toDouble(), 300);
    EXPECT_DOUBLE_EQ(valor("SELECT BO_ICMS FROM Notas WHERE Tipo_Nota = 2").toDouble(), 300);
    EXPECT_DOUBLE_EQ(valor("SELECT PESO_BRUT FROM Notas WHERE Tipo_Nota = 2").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_IRRF FROM Notas WHERE Tipo_Nota = 2").toDouble(), 4);
    EXPECT_EQ(conta("SELECT Est_Hist FROM Notas WHERE Tipo_Nota = 2"), 60);
    EXPECT_EQ(conta("SELECT Nat_Oper FROM Notas WHERE Tipo_Nota = 2"), 5933);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTAS3 WHERE Tipo_Nota = 2"), 1);

    // saved again with no labour item brought back: the companion keeps its
    // items and its header is refreshed, not doubled
    EntradaNotaMaoDeObra e = entrada8(1);
    e.total = Moeda::deInteiro(350);
    ASSERT_TRUE(GravaNotaMaoDeObra(banco(), e));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 2);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_NOTA FROM Notas WHERE Tipo_Nota = 2").toDouble(), 350);
    // An undisturbed save, first or repeated, raises no dialog at all.
    EXPECT_TRUE(roteiro.textos().isEmpty()) << roteiro.textos().join('|').toStdString();
}

// From a type 3 document on installation 1 the companion is type 8. With `itens` false no item is
// moved: its one line is built from the product, description and values in the input.
TEST_P(NotaMaoDeObraGravacao, LinhaDeMaoDeObraNoTipo8)
{
    cabecalho(3, 100);
    item(3, 1, 9, 1);
    EntradaNotaMaoDeObra e = entrada8(3);
    e.fatModNf = 1;
    e.itens = false;
    e.icms = Moeda::deInteiro(54);
    e.codProduto = 9;
    e.descricao = QStringLiteral("CONSERTO");
    DialogosRoteiro roteiro;
    ASSERT_TRUE(GravaNotaMaoDeObra(banco(), e));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 8"), 1);
    EXPECT_EQ(valor("SELECT DESCR_PROD FROM Notai WHERE Tipo_Nota = 8 AND Num_Item = 1").toString(), "CONSERTO");
    // The line's price is the whole total, 300, which is its ICMS base as well.
    EXPECT_DOUBLE_EQ(valor("SELECT PRECO_UNIT FROM Notai WHERE Tipo_Nota = 8").toDouble(), 300);
    EXPECT_DOUBLE_EQ(valor("SELECT BT_ICMS FROM Notai WHERE Tipo_Nota = 8").toDouble(), 300);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_ICMS FROM Notai WHERE Tipo_Nota = 8").toDouble(), 54);
    EXPECT_EQ(conta("SELECT Cod_Deposi FROM Notai WHERE Tipo_Nota = 8"), 3);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_ICMS FROM Notas WHERE Tipo_Nota = 8").toDouble(), 54);
    // The rate is worked back from the input: 54 / 300 = 18%.
    EXPECT_DOUBLE_EQ(valor("SELECT PERC_ICMS FROM Notas WHERE Tipo_Nota = 8").toDouble(), 18);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 3"), 1);
}

TEST_P(NotaMaoDeObraGravacao, CabecalhoDeMercadoriaSoSaiSemItensDeMercadoria)
{
    // The goods header goes only when three things hold together: it has no ICMS base, it has no
    // goods item, and the labour items were moved out. Each later row breaks one of them, and the
    // header must then stay.
    struct Caso {
        const char* nome;
        double btIcms;
        bool itemMercadoria, itens;
        int cabecalhosFicam;
    } casos[] = {
        {"so mao de obra", 0, false, true, 0},
        {"mercadoria sem base ainda", 0, true, true, 1},
        {"com base", 100, false, true, 1},
        {"linha: os itens de mao de obra ficam", 0, false, false, 1},
    };
    for (const Caso& c : casos) {
        // The cases reuse one key, so what the previous case left, companion included, has to be
        // deleted first.
        for (const char* t : {"Notas", "NOTAS3", "Notai", "NOTAI3"})
            banco().executa(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        cabecalho(1, c.btIcms);
        if (c.itemMercadoria)
            item(1, 1, 9, 1);
        // The labour item is present in each case. In the last one it is not moved, so removing
        // the header would leave it without a document.
        item(1, 1001, 9, 1);
        EntradaNotaMaoDeObra e = entrada8(1);
        e.itens = c.itens;
        DialogosRoteiro roteiro;
        ASSERT_TRUE(GravaNotaMaoDeObra(banco(), e)) << c.nome;
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 1"), c.cabecalhosFicam) << c.nome;
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2"), 1) << c.nome;
    }
}

TEST_P(NotaMaoDeObraGravacao, RegistroPresoNaoGravaNada)
{
    cabecalho(1, 100);
    item(1, 1, 9, 1);
    item(1, 1001, 9, 2);
    // Type 2 makes this the companion's key, so the lock below sits on a row the save is about to
    // write, not on one it reads from.
    const ChaveDocumento c{1, 1234, 2, 5, entrada};
    const quint64 outro = novoDonoNotaSimples();
    ASSERT_TRUE(banco().travaRegistro(QStringLiteral("Notai"), c.textoItem(1), outro));
    {
        DialogosRoteiro roteiro;
        // Answering Ok tries the lock again and meets the same message; Cancelar gives up, and the
        // save then reports that the labour note was not written and returns false.
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Ok);
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        roteiro.mensagem(Casa::texto("Nota de mao de obra nao gravada"), Botao::Ok);
        EXPECT_FALSE(GravaNotaMaoDeObra(banco(), entrada8(1)));
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2"), 0);
    // The labour item is still in the goods document, so a later save can move it.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1"), 2);
    // none of the locks taken before the held one stays behind
    EXPECT_TRUE(banco().travaRegistro(QStringLiteral("Notai"), ChaveDocumento{1, 1234, 1, 5, entrada}.textoItem(1001), outro));
    // This frees both of the other owner's locks, the one on the companion's item and the one just
    // taken; either could stop the save below.
    banco().liberaTudo(outro);

    DialogosRoteiro roteiro;
    EXPECT_TRUE(GravaNotaMaoDeObra(banco(), entrada8(1)));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 1);
}

/// The invoice save of document 1234 (goods item 1, labour item 1001) on
/// installation 8, the items window replaced by `janela`; `antes` runs
/// on the data before the save.
class GravacaoComMaoDeObra : public NotaMaoDeObraGravacao {
protected:
    // Copies of the shared hook tables. The tests replace entries in the originals, and TearDown
    // puts these copies back so that no replacement reaches another test.
    EtapasGravacaoNota etapas;
    ServicosGravacaoNota servicos;
    JanelasMaoDeObra janelas;
    std::unique_ptr<MovFaturaLogica> logica;

    void SetUp() override
    {
        NotaMaoDeObraGravacao::SetUp();
        if (HasFatalFailure())
            return;
        registraTabelasGravacaoNota();
        registraTabelasEstoque();
        // The copies are taken before registraMaoDeObraNota(), so whatever it puts into these
        // tables is undone by TearDown too.
        etapas = etapasGravacaoNota();
        servicos = servicosGravacaoNota();
        janelas = janelasMaoDeObra();
        registraMaoDeObraNota();
        contexto().FatModNf = 8;
        defineFilial("MAOOBRA", "S");
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "N"}});
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                             {"DT_EMISSAO", entrada}, {"Nat_Oper", 5102}, {"Est_Hist", 51}, {"PERC_ICMS", 18.0}, {"SERIE", "1"}});
        gravaLinha("NOTAS3", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada}});
        // Both items start on the goods nature 5102; the tax test moves 1001 to the labour nature
        // itself.
        for (int n : {1, 1001})
            itemSalvo(n, 5102, 1);
    }
    void TearDown() override
    {
        // The logic object works on DMMovPed(), so it is destroyed before the base fixture tears
        // down.
        logica.reset();
        etapasGravacaoNota() = etapas;
        servicosGravacaoNota() = servicos;
        janelasMaoDeObra() = janelas;
        NotaMaoDeObraGravacao::TearDown();
    }
    // Item 1 is the taxed one: base 100 in BT_ICMS and ICMS 18, which is 18%. Any other number
    // puts its base in BO_ICMS and has no ICMS. The ICMS is fixed and does not follow the
    // quantity, so item 1 should keep quantity 1.
    void itemSalvo(int n, int natureza, double quantidade)
    {
        const double base = 100.0 * quantidade;
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                             {"Num_Item", n}, {"Parametro", 51}, {"Cod_Reduz", 9}, {"Cod_Deposi", 1}, {"ANO_MES", "202603"},
                             {"QUANTIDADE", quantidade}, {"PRECO_UNIT", 100.0}, {"BT_ICMS", n == 1 ? base : 0.0},
                             {"BO_ICMS", n == 1 ? 0.0 : base}, {"VLR_ICMS", n == 1 ? 18.0 : 0.0}, {"Nat_Oper", natureza}});
    }
    /// `antesDaImpressao` scripts the dialogs before the print question.
    void grava(const std::function<void(DialogosRoteiro&)>& antesDaImpressao = {})
    {
        Table& notas = DMMovPed().TNotas;
        notas.Open();
        // The save works on the table's current row, so the header must be found and put in edit
        // state before the button is pressed.
        ASSERT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor", {1, 1234, 1, 5}));
        notas.Edit();
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica->ModoEdicaoNota = "I";
        logica->RegravaDuplicatas = true;
        // A fixed day keeps the result independent of the clock.
        logica->hoje = [this] { return entrada; };
        DialogosRoteiro r;
        // Dialogs are scripted in the order they appear, so the caller's come ahead of the two
        // that end each save.
        if (antesDaImpressao)
            antesDaImpressao(r);
        // A sale at a branch that keeps no receivables is told so.
        r.mensagem(Casa::contem("Erro nas duplicatas :  *_1_5102-_I_S_"), Botao::Ok);
        r.mensagem(Casa::texto(QString::fromUtf16(ConfirmaEmissao)), Botao::Ok);
        logica->CabecalhoBotaoGravarClick();
        // A dialog that was scripted but not shown fails the test here, with the texts that did
        // appear.
        EXPECT_EQ(r.pendentes(), 0) << r.textos().join('|').toStdString();
    }
    double real(const QString& sql) { return valor(sql).toDouble(); }
};

TEST_P(GravacaoComMaoDeObra, GravacaoDaNotaFazACompanheiraDepoisDaImpressao)
{
    int dialogosMaoDeObra = 0;
    // This stands in for the items window and hands over only a total. 200 differs from the item's
    // own 100, so the companion's VLR_NOTA shows which of the two was used.
    janelasMaoDeObra().itens = [&](MaoDeObraItens&, MovFaturaLogica& l) {
        ++dialogosMaoDeObra;
        l.TotalMaoDeObra = Moeda::deInteiro(200);
    };
    // -1 tells a printing step that never ran from one that found no labour items.
    int itensNaImpressao = -1;
    servicosGravacaoNota().ImprimeNotaFiscal = [&] {
        itensNaImpressao = conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1 AND Num_Item > 1000");
    };
    grava();
    EXPECT_EQ(dialogosMaoDeObra, 1);
    // While printing, item 1001 is still in type 1; the counts below show it moved afterwards.
    EXPECT_EQ(itensNaImpressao, 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 1);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_NOTA FROM Notas WHERE Tipo_Nota = 2").toDouble(), 200);
}

// The labour items' taxes with the header's percentages, an item the
// items window added included, reach the companion; the retention dialog
// shows the labour IRRF and its correction is what the companion adds to
// the goods header's IRRF, which keeps the goods pass's total (run before
// the window added item 1002).
TEST_P(GravacaoComMaoDeObra, ImpostosDaMaoDeObraChegamACompanheira)
{
    // These are the percentages the labour taxes must use. With the IRRF rate of 1.5 below, they
    // apply to a labour base of 200 from item 1001 and 100 from item 1002.
    banco().executa("UPDATE Notas SET PercPis = 1.65, PercCofins = 7.6, PERC_ISSQN = 5 WHERE Tipo_Nota = 1");
    banco().executa("UPDATE NOTAS3 SET PercIRRF = 1.5 WHERE Tipo_Nota = 1");
    // The base is changed along with the quantity, 2 x 100 = 200, to keep the row consistent.
    banco().executa("UPDATE Notai SET Nat_Oper = 5933, QUANTIDADE = 2, BO_ICMS = 200 WHERE Num_Item = 1001");
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5933}, {"COMPLNATOP", ""}, {"ICMS", "N"}, {"PIS", "T"}, {"COFINS", "T"},
                            {"Servicos", true}, {"ISSQN", "T"}, {"IRRF", "T"}, {"GERA_DUPL", "N"}});
    // the item's own percentages give way to the header's
    gravaLinha("NOTAI3", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                          {"Num_Item", 1001}, {"PercPis", 0.65}, {"PercCofins", 3.0}});
    janelasMaoDeObra().itens = [&](MaoDeObraItens&, MovFaturaLogica& l) {
        // Item 1002 is written while the window is open, after the goods pass has added up its
        // totals. It has base 100 and is marked with ISSQN retained, unlike item 1001.
        itemSalvo(1002, 5933, 1);
        gravaLinha("NOTAI3", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                              {"DT_ENTRADA", entrada}, {"Num_Item", 1002}, {"IssqnRetido", "S"}});
        // 200 + 100, the bases of the two labour items.
        l.TotalMaoDeObra = Moeda::deInteiro(300);
    };
    grava([](DialogosRoteiro& r) {
        r.dialogo(QStringLiteral("TfoCalcMP135"), [](QDialog& d) {
            QLineEdit* irrf = d.findChild<QLineEdit*>(QStringLiteral("eVlrIRRF"));
            // 1.5% of 300, so the item added by the window is already counted.
            EXPECT_EQ(irrf->text(), "4,5");
            // The correction from 4.5 to 4 must reach the companion's header.
            irrf->setText(QStringLiteral("4"));
            d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
            return d.result();
        });
    });
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 2);
    // Old item 1001 is now item 1 and carries the header's 1.65 in place of its own 0.65.
    EXPECT_DOUBLE_EQ(real("SELECT PercPis FROM NOTAI3 WHERE Tipo_Nota = 2 AND Num_Item = 1"), 1.65);
    EXPECT_DOUBLE_EQ(real("SELECT Vlr_Pis FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 2"), 1.65);
    // 1.5% of 200: the correction made in the dialog changes the header's total and leaves the
    // item's value alone.
    EXPECT_DOUBLE_EQ(real("SELECT Vlr_irrf FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1"), 3.0);
    // PIS is 1.65% of 300 = 4.95 and COFINS 7.6% of 300 = 22.8. ISSQN is split by retention: item
    // 1001 gives base 200 and tax 10 in the header, while the retained item 1002 gives base 100
    // and tax 5 in the extension row.
    struct Caso {
        const char* campo;
        double esperado;
    } cabecalho[] = {{"Vlr_pis", 4.95}, {"Vlr_Cofins", 22.8}, {"Bt_Issqn", 200}, {"Vlr_Issqn", 10}, {"VLR_NOTA", 300}},
      extensao[] = {{"VlrBaseISSQNRetido", 100}, {"VlrIssqnRetido", 5}, {"VlrBasePis", 300}, {"VlrBaseCofins", 300}};
    for (const Caso& c : cabecalho)
        EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT %1 FROM Notas WHERE Tipo_Nota = 2").arg(c.campo)), c.esperado) << c.campo;
    for (const Caso& c : extensao)
        EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT %1 FROM NOTAS3 WHERE Tipo_Nota = 2").arg(c.campo)), c.esperado) << c.campo;
    // 1.5% of 200, from item 1001 alone.
    EXPECT_DOUBLE_EQ(real("SELECT VLR_IRRF FROM Notas WHERE Tipo_Nota = 1"), 3);
    // The goods header's 3 plus the corrected 4.
    EXPECT_DOUBLE_EQ(real("SELECT VLR_IRRF FROM Notas WHERE Tipo_Nota = 2"), 7);
}

// A station killed at each point of the companion's transaction leaves the
// goods document whole and no companion; its locks die with it, and this
// station then writes the companion with balances that match its items.
TEST_P(NotaMaoDeObraGravacao, EstacaoMortaNaTransacaoDaCompanheira)
{
    // Product 10 is the one with conversion factor 2, so its balance depends on the converted
    // quantity.
    auto saldo = [&] { return leSaldoMes(banco(), 1, "202603", 10, "", 1); };
    std::optional<SaldoMes> antes;
    for (const char* ponto : {"mao-de-obra:cabecalho", "mao-de-obra:itens", "mao-de-obra:saldos"}) {
        SCOPED_TRACE(ponto);
        // Sldpr is cleared too, so each point starts without a balance left by the one before.
        for (const char* t : {"Notas", "NOTAS3", "Notai", "NOTAI3", "Sldpr"})
            banco().executa(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        cabecalho(1, 100);
        item(1, 1, 9, 1);
        item(1, 1001, 9, 2);
        item(1, 1002, 10, 3);
        // Read before the other station starts. It may be empty, and the comparison after the
        // crash then requires that there is still no balance row.
        antes = saldo();
        {
            // The other station is a separate process, told through "mata:" at which point to die.
            // The block ends its life before the tables are checked.
            teste::OutraEstacao outra({"companheira", "EMPRESA", "1234", QStringLiteral("mata:") + QLatin1String(ponto),
                                       entrada.toString(Qt::ISODate)},
                                      "");
            EXPECT_TRUE(outra.processo().waitForFinished(30000));
            // CrashExit proves the process was killed; a normal exit would mean it had run past
            // the point, and the checks below would prove nothing.
            EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        }
        for (const char* t : {"Notas", "NOTAS3", "Notai", "NOTAI3"})
            EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Tipo_Nota = 2").arg(QLatin1String(t))), 0) << t;
        // All three items are back under type 1, so the move was undone as a whole.
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1"), 3);
        EXPECT_EQ(saldo(), antes);
    }
    DialogosRoteiro roteiro;
    // This runs on the rows left by the last point of the loop. With no dialog scripted, a lock
    // surviving from the dead station would show up as a message.
    ASSERT_TRUE(GravaNotaMaoDeObra(banco(), entrada8(1)));
    EXPECT_TRUE(roteiro.textos().isEmpty()) << roteiro.textos().join('|').toStdString();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 2);
    const std::optional<SaldoMes> s = saldo();
    // Stops here when there is no balance row, since the next line dereferences it.
    ASSERT_TRUE(s.has_value());
    // The expected balance is calculated from the month's stored items, starting from an empty
    // one, so the check ties the balance to the rows actually written.
    EXPECT_EQ(*s, calculaSaldoMes({}, itensDoMesEstoque(banco(), 1, "202603", 10, "", 1), 8));
}

} // namespace

// TEST_P cases run only for a suite that is instantiated, and doing so for the base fixture does
// not cover the derived one, so each needs its own line.
KRAV_NOS_DOIS_MOTORES(NotaMaoDeObraGravacao);
KRAV_NOS_DOIS_MOTORES(GravacaoComMaoDeObra);
