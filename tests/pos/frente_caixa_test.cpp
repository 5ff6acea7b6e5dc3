/*
 * Drives the till's sale logic, FrenteCaixa, through a windowless screen and checks what reaches
 * the database, the number counter and the simulated printer. In the sale tests PreparaNovaVenda
 * takes a number and leaves a sale waiting, BtnProdutosClick runs the checks, writes Notas with
 * its companion NOTAS3 and opens the item screen, and Button2Click leaves the till. The screen
 * object tela is shared by the cases of a test: its hook aoMostrarItens plays the item screen, and
 * its fields are both set and read back. Other tests start a second process as a rival till, or
 * open the real operator and client windows.
 */
#include "invoicing/fatura_fixture.h"
#include "pos/TfoFrenteCaixaCliente.h"
#include "pos/frente_caixa.h"
#include "pos/TfoFrenteCaixaOperador.h"
#include "pos/tef_configuracao.h"
#include "ui/grade_dados.h"
#include "pos/impressora_fiscal.h"
#include "pos/impressora_simulada.h"
#include "registries/cadastros_codigos.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"
#include <QTableWidget>
#include <QPushButton>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

class FrenteCaixaTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        // The base class goes first because contexto() and banco() are used straight after it.
        EmpresaFatura::SetUp();
        contexto().SubModoFaturamento = QStringLiteral("NFS");
        for (const char* t : {"Clifor", "Natuoper", "Estado", "LIMITCOD", "Notai"})
            banco().garanteTabela(QString::fromLatin1(t));
        // 6002 is the nature the first test expects on the written header, so its row has to exist
        // before the sale.
        for (int n : {6002, 6102})
            teste::gravaLinha("Natuoper", {{"Cod_NatOpe", n}, {"COMPLNATOP", ""}, {"GERA_DUPL", "S"}});
        tela.vend1 = 3;
        // Default hook: each sale gets an item, so F9 keeps the sale. A test that replaces it with
        // a lambda holding references to its own locals must put this one back before those locals
        // die.
        tela.aoMostrarItens = [this] { vendeUmItem(); };
    }
    /// The item screen's work: one item on each sale that has none, so the
    /// sale is not left empty when the screen closes.
    void vendeUmItem()
    {
        // The insert runs over the whole of Notas, not one number, so a leftover header without
        // items would get one as well. The five compared columns are the full key shared by header
        // and item; the same number under another client or date counts as a different sale.
        banco().executa(
            "INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item) "
            "SELECT n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, 1 FROM Notas n WHERE NOT EXISTS "
            "(SELECT 1 FROM Notai i WHERE i.Filial = n.Filial AND i.Num_Nota = n.Num_Nota AND i.Tipo_Nota = n.Tipo_Nota "
            "AND i.Cod_Clifor = n.Cod_Clifor AND i.DT_ENTRADA = n.DT_ENTRADA)");
    }
    int linhas(const char* tabela, int numero)
    {
        // The table name is put into the SQL text because a placeholder can only stand for a
        // value. Only branch 1 is counted, and rows of any client, type or date with the number
        // are included.
        return banco()
            .escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Filial = 1 AND Num_Nota = ?").arg(QLatin1String(tabela)),
                     {numero})
            .toInt();
    }
    void TearDown() override
    {
        // simulada_ is set only by cupom(), so tests without a coupon leave the installed
        // libraries and KRAV_ESTACAO alone. The printer is uninstalled here, before the temporary
        // directory it was given goes away with the fixture.
        if (simulada_) {
            instalaBibliotecasEcf(nullptr);
            qunsetenv("KRAV_ESTACAO");
        }
        EmpresaFatura::TearDown();
    }
    /// Coupon sales on the simulated printer playing `modelo`.
    ImpressoraSimulada& cupom(const QString& modelo)
    {
        qputenv("KRAV_ESTACAO", estacao_.path().toLocal8Bit());
        // The printer's state lives in this file, so without the removal a second call in the same
        // test would go on from the previous case's counts.
        QFile::remove(estacao_.path() + QStringLiteral("/ECFSIMULADA.json"));  // a printer afresh
        auto sim = std::make_unique<ImpressoraSimulada>(estacao_.path());
        // The raw pointer is taken before the unique_ptr is moved away below; afterwards sim is
        // empty.
        simulada_ = sim.get();
        // The last document is number 41, so the next coupon is 42, the number the coupon tests
        // expect.
        simulada_->altera([](EstadoSimulado& e) { e.coo = 41; });
        // Ownership passes to the installed libraries. The reference returned by an earlier call
        // must not be used once cupom() has run again.
        instalaBibliotecasEcf(std::move(sim));
        // From here on the context numbers sales by the printer. Nothing in the fixture's helpers
        // switches it back to notes, so a test that mixes both must run its note cases first.
        contexto().ModoFaturamento = QStringLiteral("CUP");
        contexto().SubModoFaturamento = QStringLiteral("CFS");
        contexto().ModeloEcf = modelo;
        contexto().PortaEcf = QStringLiteral("1");
        return *simulada_;
    }
    // FrenteCaixa receives this screen by reference, so it is a fixture member and outlives each
    // till declared in a test body.
    TelaFrenteCaixaSemJanela tela;

private:
    QTemporaryDir estacao_;
    // Not owned: the installed libraries hold the printer. Null means that no simulated printer
    // was set up.
    ImpressoraSimulada* simulada_ = nullptr;
};

TEST_P(FrenteCaixaTeste, VendaLiberadaGravaCabecalhoEComplementoEPreparaAProxima)
{
    FrenteCaixa caixa(tela);
    caixa.numeroCaixa = 2;
    caixa.PreparaNovaVenda();
    EXPECT_EQ(caixa.numero(), 120);
    EXPECT_EQ(caixa.estado().GvOperacao, "I");
    EXPECT_EQ(tela.cliente, 30000);
    EXPECT_EQ(linhas("Notas", 120), 0);  // the waiting header is not written
    // Chosen after PreparaNovaVenda, which has just put the default client 30000 on the screen;
    // set earlier, the 5 would be lost.
    tela.cliente = 5;

    int vistoNaTelaDeItens = 0;
    tela.aoMostrarItens = [&] {
        // Counts while the item screen is open: one header plus one companion gives 2, so both
        // rows must be written before the screen appears and not when it closes.
        vistoNaTelaDeItens = linhas("Notas", 120) + linhas("NOTAS3", 120);
        vendeUmItem();
    };
    caixa.BtnProdutosClick();
    EXPECT_EQ(vistoNaTelaDeItens, 2);
    EXPECT_EQ(banco().escalar("SELECT Nat_Oper FROM Notas WHERE Num_Nota = 120").toInt(), 6002);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Perc_Icms FROM Notas WHERE Num_Nota = 120").toDouble(), 18.0);
    EXPECT_EQ(banco().escalar("SELECT Cod_Clifor FROM Notas WHERE Num_Nota = 120").toInt(), 5);
    EXPECT_EQ(banco().escalar("SELECT Cod_Ecf FROM NOTAS3 WHERE Num_Nota = 120").toInt(), 2);
    EXPECT_EQ(banco().escalar("SELECT ModeloNFe FROM NOTAS3 WHERE Num_Nota = 120").toString(), "1");
    // The next sale waits with the next number.
    EXPECT_EQ(caixa.numero(), 121);
    EXPECT_TRUE(tela.f9 && tela.f10);
}

// Each refused check leaves nothing written; the number is given back only
// when the go-ahead was withdrawn (the early stops keep it for the retry).
TEST_P(FrenteCaixaTeste, ChecagensDoF9)
{
    const QDate hoje = QDate::currentDate();
    struct Caso {
        const char* nome;
        int instalacao;
        QVariantMap cliente;
        QVariantMap filial;
        int atraso;           ///< left by the open-documents screen (51)
        // Passwords the case refuses; autorizaSenha grants any number not listed here.
        QList<int> senhasNegadas;
        const char* mensagem;
        bool grava;
        // Read only when grava is false. A written sale expects 121, because the next sale takes
        // its number straight away.
        int contadorDepois;
    };
    // The message appears even in cases that end in a sale, such as 10 days late at installation
    // 51. There 10 days pass and 11 do not, although no password is refused, so the limit lies
    // between them. A client whose name starts with FUNC passes at 30 days even with password 161
    // refused. In the last column, 120 marks an early stop that keeps its number and 119 a refusal
    // that gave it back.
    const Caso casos[] = {
        {"inativo", 1, {{"Ativo", false}}, {}, 0, {}, "Cadastro do cliente está inativo", false, 120},
        {"conceito vencido na 177", 177, {{"Dt_ValConc", hoje}}, {}, 0, {138}, "Data da Validade do Conceito Vencida!", false, 120},
        {"conceito vencido com limite", 1, {{"Dt_ValConc", hoje.addDays(-1)}}, {{"FatLimCred", "S"}}, 0, {},
         "DATA DE VALIDADE DO CONCEITO VENCIDA", false, 119},
        {"renovacao na 148", 148, {{"Data_Renov", hoje.addDays(-200)}}, {{"FatLimCred", "S"}}, 0, {84},
         "DATA DE RENOVAÇÃO DO CADASTRO ULTRAPASSA 6 MESES", false, 119},
        {"51 com 10 dias e senha", 51, {}, {{"FatLimCred", "S"}, {"FatDiasAtr", "D"}}, 10, {},
         "CLIENTE COM PRESTAÇÃO EM ATRASO: 10 DIAS.", true, 120},
        {"51 com 11 dias", 51, {}, {{"FatLimCred", "S"}, {"FatDiasAtr", "D"}}, 11, {},
         "CLIENTE COM PRESTAÇÃO EM ATRASO: 11 DIAS.", false, 119},
        {"51 funcionario", 51, {{"NOME", "FUNC JOSE"}}, {{"FatLimCred", "S"}, {"FatDiasAtr", "D"}}, 30, {161},
         "CLIENTE COM PRESTAÇÃO EM ATRASO: 30 DIAS.", true, 120},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The rows of the case before must go: each case takes number 120 again and creates client
        // 5 again with its own fields.
        banco().executa("DELETE FROM Notas");
        banco().executa("DELETE FROM NOTAS3");
        banco().executa("DELETE FROM Clifor");
        defineFilial("UltimaNota", 119);
        // Settings a case does not name go back to "N" and empty here, so the credit limit of one
        // case does not leak into the next.
        defineFilial("FatLimCred", c.filial.value("FatLimCred", "N"));
        defineFilial("FatDiasAtr", c.filial.value("FatDiasAtr", ""));
        contexto().FatModNf = c.instalacao;
        cliente(5, c.cliente);
        FrenteCaixa caixa(tela);
        QList<int> pedidas;
        caixa.autorizaSenha = [&](int s) {
            pedidas << s;
            return !c.senhasNegadas.contains(s);
        };
        tela.duplicatas.maiorAtraso = c.atraso;
        caixa.PreparaNovaVenda();
        ASSERT_EQ(caixa.numero(), 120);
        tela.cliente = 5;
        DialogosRoteiro roteiro;
        // The script holds the one message expected. The check for zero pending below proves that
        // it was really shown.
        roteiro.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        caixa.BtnProdutosClick();
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(linhas("Notas", 120), c.grava ? 1 : 0);
        EXPECT_EQ(linhas("NOTAS3", 120), c.grava ? 1 : 0);
        EXPECT_EQ(contador("UltimaNota"), c.grava ? 121 : c.contadorDepois);
        // Both buttons must be usable again after a refusal as well as after a sale, or the
        // operator could not retry.
        EXPECT_TRUE(tela.f9 && tela.f10);
        caixa.Button2Click();
    }
}

// The item screen left without an item (Esc): the header and its companion
// go and the number is free for the next F9, from the counter (given back)
// or from the printer (the same coupon number again). A header a previous
// run of this till left without items is taken over the same way; another
// till's, or one with items, still refuses the number.
TEST_P(FrenteCaixaTeste, VendaDeixadaSemItensLiberaONumero)
{
    struct Caso {
        const char* nome;
        bool cupom;
        int numero;
        const char* sobra;  ///< left by a previous run: "", "propria", "outro caixa", "com itens"
        bool grava;
    };
    // The note case stays first, since cupom() moves the context to coupon mode for the rest of
    // the loop. "propria" is the takeover: a header with no items whose companion carries this
    // till's number. Changing only the till, or only adding an item, turns it into a refusal.
    const Caso casos[] = {
        {"nota, Esc", false, 120, "", true},
        {"cupom, Esc", true, 42, "", true},
        {"cupom, reinicio", true, 42, "propria", true},
        {"cupom, cabecalho de outro caixa", true, 42, "outro caixa", false},
        {"cupom, cabecalho com itens", true, 42, "com itens", false},
    };
    const QDate hoje = QDate::currentDate();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"Notas", "NOTAS3", "Notai"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        defineFilial("UltimaNota", 119);
        if (c.cupom)
            cupom(QStringLiteral("BEMAFI32"));
        const QString sobra = QString::fromLatin1(c.sobra);
        if (!sobra.isEmpty()) {
            // The same key the new sale will have: coupon 42, client 5, today. That makes the
            // leftover collide with it.
            const QVariantMap chave{{"Filial", 1}, {"Num_Nota", c.numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                    {"DT_ENTRADA", hoje}};
            teste::gravaLinha("Notas", chave);
            QVariantMap complemento = chave;
            // No numeroCaixa is set on the till in this test, so 1 stands for its own default
            // number and 2 for another till.
            complemento["Cod_Ecf"] = sobra == "outro caixa" ? 2 : 1;
            teste::gravaLinha("NOTAS3", complemento);
            if (sobra == "com itens") {
                QVariantMap item = chave;
                item["Num_Item"] = 1;
                teste::gravaLinha("Notai", item);
            }
        }
        FrenteCaixa caixa(tela);
        caixa.PreparaNovaVenda();
        ASSERT_EQ(caixa.numero(), c.numero);
        tela.cliente = 5;
        if (sobra.isEmpty()) {
            // F9, then back from the items with nothing entered.
            tela.aoMostrarItens = nullptr;
            caixa.BtnProdutosClick();
            EXPECT_EQ(linhas("Notas", c.numero), 0);
            EXPECT_EQ(linhas("NOTAS3", c.numero), 0);
            EXPECT_EQ(caixa.numero(), c.numero);
            if (!c.cupom)
                EXPECT_EQ(contador("UltimaNota"), 120);  // taken again by the sale now waiting
            // The sale now waiting was prepared anew, so the client has to be chosen again.
            tela.cliente = 5;
        }
        DialogosRoteiro roteiro;
        if (!c.grava)
            roteiro.mensagem(Casa::texto(QStringLiteral("Nota Fiscal ja existe")), Botao::Ok);
        // Counted from inside the item screen. In the refused cases the leftover header still
        // stands in Notas, so a count made afterwards could not tell a refusal from a sale; a 0
        // here means the screen never opened.
        int vistos = 0;
        tela.aoMostrarItens = [&] {
            vistos = linhas("Notas", c.numero);
            vendeUmItem();
        };
        caixa.BtnProdutosClick();
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(vistos, c.grava ? 1 : 0);
        // The hook above refers to vistos and c, which end with this iteration.
        tela.aoMostrarItens = [this] { vendeUmItem(); };
        caixa.Button2Click();
    }
}

// Installation 51 invoicing: the number taken may stand on recent rows of
// a sale that never finished.
TEST_P(FrenteCaixaTeste, NumeroReusadoNa51)
{
    for (const char* t : {"Notai", "Duplicat"})
        banco().garanteTabela(QString::fromLatin1(t));
    registraTabelasCodigos();
    banco().garanteTabela(QStringLiteral("FormaPgt"));
    const QDate hoje = QDate::currentDate();
    struct Caso {
        const char* nome;
        std::function<void()> linhas;
        const char* mensagem;
        bool negaSenha;
        bool grava;
    };
    // The leftover header belongs to client 9 with type 2, so it shares only the number with the
    // new sale of client 5. The till must therefore look for the number itself and not for the
    // whole key.
    auto nota = [&](int natureza, int hist, double valor, int dias, int forma = 0) {
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 2}, {"Cod_Clifor", 9},
                                    {"DT_ENTRADA", hoje.addDays(-dias)}, {"Nat_Oper", natureza}, {"Est_Hist", hist},
                                    {"Vlr_Nota", valor}, {"FormaPagto", forma}});
    };
    auto item = [&] {
        teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                    {"DT_ENTRADA", hoje}, {"Num_Item", 1}, {"Nat_Oper", 5102}});
    };
    auto duplicata = [&](double valor) {
        teste::gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 9}, {"DUPLICATA", "120/1"},
                                       {"DATA_ENT", hoje.addDays(-1)}, {"Nota", 120}, {"VALOR", valor}});
    };
    // Age decides first: a header 2 days old stops the sale and one 6 days old is ignored. With
    // nature 1102 instead of 5102 the recent header no longer blocks outright. A value with no
    // payment form then brings the inconsistency message and needs password 199, while form 4,
    // described as "Cheque Presente", passes with no message. Leftover items alone are deleted and
    // the sale goes on.
    const Caso casos[] = {
        {"cabecalho recente", [&] { nota(5102, 51, 10, 2); }, "JÁ EXISTE UMA NOTA COM ESTE NÚMERO.", false, false},
        {"duplicata recente", [&] { duplicata(10); }, "JÁ EXISTE UMA NOTA COM ESTE NÚMERO.", false, false},
        {"so itens: apagados", item, nullptr, false, true},
        {"cabecalho antigo", [&] { nota(5102, 51, 10, 6); }, nullptr, false, true},
        {"valor sem pagamento, senha negada", [&] { nota(1102, 51, 10, 1); }, "INCONSISTÊNCIA NA NOTA ANTERIOR: 119", true, false},
        {"valor sem pagamento, senha dada", [&] { nota(1102, 51, 10, 1); }, "INCONSISTÊNCIA NA NOTA ANTERIOR: 119", false, true},
        {"pago com cheque presente", [&] {
             teste::gravaLinha("FormaPgt", {{"Codigo", 4}, {"Descricao", "Cheque Presente"}});
             nota(1102, 51, 10, 1, 4);
         }, nullptr, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"Notas", "NOTAS3", "Notai", "Duplicat", "FormaPgt", "Clifor"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        defineFilial("UltimaNota", 119);
        contexto().FatModNf = 51;
        cliente(5, {{"CGC", "12345678909"}});
        c.linhas();
        FrenteCaixa caixa(tela);
        QList<int> pedidas;
        caixa.autorizaSenha = [&](int s) {
            pedidas << s;
            // Only 199 can be refused, so that a failed case points to the inconsistency check and
            // not to another password.
            return !(c.negaSenha && s == 199);
        };
        caixa.PreparaNovaVenda();
        ASSERT_EQ(caixa.numero(), 120);
        tela.cliente = 5;
        DialogosRoteiro roteiro;
        if (c.mensagem)
            roteiro.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        // Starts at -1 so that a sale whose item screen never opened fails the check below instead
        // of passing as 0 items.
        int itensAoAbrir = -1;  // seen by the item screen, before it sells its own
        tela.aoMostrarItens = [&] {
            itensAoAbrir = banco().escalar("SELECT COUNT(*) FROM Notai").toInt();
            vendeUmItem();
        };
        caixa.BtnProdutosClick();
        EXPECT_EQ(roteiro.pendentes(), 0);
        // Filtered by client 5, because the leftover headers carry the same number 120 under
        // client 9.
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120 AND Cod_Clifor = 5").toInt(), c.grava ? 1 : 0);
        EXPECT_EQ(c.grava ? itensAoAbrir : banco().escalar("SELECT COUNT(*) FROM Notai").toInt(), 0)
            << "items of an unfinished sale are cleared";
        tela.aoMostrarItens = [this] { vendeUmItem(); };
        // 199 must be asked for in the inconsistency cases and in no others. A null mensagem makes
        // an empty QByteArray, so those cases expect no request. The prefix stops before the
        // accented letter, which keeps the byte comparison independent of encoding.
        EXPECT_EQ(pedidas.contains(199), QByteArray(c.mensagem).startsWith("INCON"));
        EXPECT_EQ(contador("UltimaNota"), c.grava ? 121 : 120);  // an early stop keeps the number for the retry
        caixa.Button2Click();
    }
}

// Two tills numbering at once: a refusal or an exit gives back only its
// own number.
TEST_P(FrenteCaixaTeste, DevolucaoSoDoProprioNumero)
{
    FrenteCaixa a(tela);
    a.PreparaNovaVenda();
    ASSERT_EQ(a.numero(), 120);
    defineFilial("UltimaNota", 121);  // the other till took 121
    a.Button2Click();
    // The counter holds 121 and not the 120 this till took, so leaving changes nothing; stepping
    // back would hand out 121 twice.
    EXPECT_EQ(contador("UltimaNota"), 121);
    EXPECT_TRUE(tela.fechada);

    FrenteCaixa b(tela);
    b.PreparaNovaVenda();
    ASSERT_EQ(b.numero(), 122);
    b.Button2Click();
    // Here the counter still held 122, this till's own number, so leaving takes it back to 121.
    EXPECT_EQ(contador("UltimaNota"), 121);
}

// A till killed while it writes the sale leaves the sale whole or absent;
// the counter never falls below a number written, and the next sale goes on.
TEST_P(FrenteCaixaTeste, CaixaMortoNaGravacaoDaVenda)
{
    struct Caso {
        const char* ponto;
        bool inteira;
    };
    const Caso casos[] = {{"mata:cabecalho", false}, {"mata:complemento", false}, {"mata:confirma", false}, {"nenhum", true}};
    // Numbers run on across the cases. The three killed tills use up 120, 121 and 122; the whole
    // sale writes 123 and its till takes 124, so proximo ends at 125.
    int proximo = 120;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ponto);
        const int numero = proximo;
        {
            teste::OutraEstacao outra({"caixa", "EMPRESA", c.ponto, "vende"}, c.inteira ? "vendida" : "");
            if (!c.inteira) {  // the whole sale's "vendida" was awaited above
                // A killed till never prints "vendida", so there is nothing to await but its end;
                // the tables are counted only after that.
                outra.processo().waitForFinished(20000);
                EXPECT_FALSE(outra.processo().readAllStandardOutput().contains("vendida"));
            }
        }
        EXPECT_EQ(linhas("Notas", numero), c.inteira ? 1 : 0);
        EXPECT_EQ(linhas("NOTAS3", numero), c.inteira ? 1 : 0);
        // The number taken stays taken (a gap, never a number used twice);
        // a whole sale's till took the next one for the sale after it.
        proximo = numero + (c.inteira ? 2 : 1);
        // Another process moved the counter, so this process refreshes its own view of the branch
        // row before reading it.
        DMFilial().TFilial.Refresh();
        EXPECT_EQ(contador("UltimaNota"), proximo - 1);
    }
    // Nothing of a dead till holds this one.
    FrenteCaixa caixa(tela);
    caixa.PreparaNovaVenda();
    EXPECT_EQ(caixa.numero(), proximo);
    tela.cliente = 5;
    caixa.BtnProdutosClick();
    EXPECT_EQ(linhas("Notas", proximo), 1);
}

// Two tills in two processes: the one that leaves gives back only a number
// the counter still holds.
TEST_P(FrenteCaixaTeste, DoisCaixasNumerandoAoMesmoTempo)
{
    // The other process takes 120 and then stops at "espera:numerado", holding its number while
    // this till takes 121.
    teste::OutraEstacao outra({"caixa", "EMPRESA", "espera:numerado", "sai"}, "espera");
    FrenteCaixa caixa(tela);
    caixa.PreparaNovaVenda();
    EXPECT_EQ(caixa.numero(), 121);
    outra.libera();
    EXPECT_TRUE(outra.processo().readAllStandardOutput().contains("numero:120"));
    DMFilial().TFilial.Refresh();
    // The other till has left, but the counter had moved on to 121, so its 120 is not given back
    // and remains a gap.
    EXPECT_EQ(contador("UltimaNota"), 121);
    caixa.Button2Click();
    // This till's 121 was the number in the counter, so it is given back.
    EXPECT_EQ(contador("UltimaNota"), 120);
}

TEST_P(FrenteCaixaTeste, CupomNumeraPelaImpressoraSemTocarOContador)
{
    cupom("BEMAFI32");
    FrenteCaixa caixa(tela);
    caixa.PreparaNovaVenda();
    EXPECT_EQ(caixa.numero(), 42);
    EXPECT_EQ(caixa.cabecalho().value("Serie").toString(), "CUP");
    // The credit check runs only with this setting on; it provides the refusal whose effect on the
    // numbering is tested.
    defineFilial("FatLimCred", "S");
    banco().executa("DELETE FROM Clifor");
    tela.cliente = 5;
    cliente(5, {{"Dt_ValConc", QDate::currentDate().addDays(-1)}});
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("DATA DE VALIDADE DO CONCEITO VENCIDA"), Botao::Ok);
        caixa.BtnProdutosClick();
    }
    EXPECT_EQ(linhas("Notas", 42), 0);
    // Neither counter has moved: not when the coupon number was taken from the printer, and not
    // when the refused sale was dropped.
    EXPECT_EQ(contador("UltimaNota"), 119);
    EXPECT_EQ(contador("UltimCupom"), 50);
}

TEST_P(FrenteCaixaTeste, TeclasDaImpressora)
{
    struct Caso {
        const char* modelo;
        int tecla;
        const char* mensagem;
        int reducoes;
        int leituras;
    };
    // F5 and F6 each raise only their own count. MP2100 prints nothing for F6, yet it still asks
    // first, reports and leaves a numbered sale waiting.
    const Caso casos[] = {
        {"BEMAFI32", Qt::Key_F5, "Leitura X emitida", 0, 1},
        {"BEMAFI32", Qt::Key_F6, "Redução Z emitida", 1, 0},
        {"MP2100", Qt::Key_F6, "Redução Z não emitida: o modelo MP2100 não a emite por aqui", 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.modelo) + " " + c.mensagem);
        ImpressoraSimulada& sim = cupom(c.modelo);
        // The test never calls PreparaNovaVenda, so the waiting sale checked at the end has to
        // come from FormKeyDown itself.
        FrenteCaixa caixa(tela);
        caixa.autorizaSenha = [](int) { return true; };
        // tela is shared by the cases, and an old "espera 5000" would satisfy the check below.
        tela.eventos.clear();
        DialogosRoteiro roteiro;
        if (c.tecla == Qt::Key_F6)
            roteiro.mensagem(Casa::texto("Deseja emitir a redução Z ?"), Botao::Sim);
        roteiro.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        EXPECT_TRUE(caixa.FormKeyDown(c.tecla));
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(sim.estado().crz, c.reducoes);
        EXPECT_EQ(sim.estado().leiturasX, c.leituras);
        EXPECT_TRUE(tela.eventos.contains("espera 5000"));
        EXPECT_EQ(caixa.numero(), sim.estado().coo + 1);  // a new sale waits, after the printed document
    }
}

// F8: the card manager's administration only with card payment on, after
// the manager choice when the station has two; a cancelled choice stops.
TEST_P(FrenteCaixaTeste, F8AdministraOGerenciadorEscolhido)
{
    struct Caso {
        const char* nome;
        bool ativo;
        int gerenciadores;
        std::optional<QString> escolha;
        QStringList eventos;
        const char* gerenciador;
    };
    // "um gerenciador" offers GP2 as the choice on purpose: with a single manager the question
    // must not be asked, so GP1 stays. The cancelled case records "gp" without "tef", which shows
    // that the administration was not started.
    const Caso casos[] = {
        {"desligado", false, 1, QStringLiteral("GP1"), {}, "GP1"},
        {"um gerenciador", true, 1, QStringLiteral("GP2"), {"tef"}, "GP1"},
        {"dois, o segundo", true, 2, QStringLiteral("GP2"), {"gp", "tef"}, "GP2"},
        {"dois, cancelado", true, 2, std::nullopt, {"gp"}, "GP1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A reference to the shared configuration, not a copy, so the check at the end sees a
        // manager changed by the key handler.
        TTEF& t = ConfiguracaoTef();
        t = TTEF();
        t.Ativo = c.ativo;
        t.QtdGerenciadores = c.gerenciadores;
        t.Gerenciador = QStringLiteral("GP1");
        cupom(QStringLiteral("BEMAFI32"));
        FrenteCaixa caixa(tela);
        tela.eventos.clear();
        tela.gerenciador = c.escolha;
        // The key counts as handled even with card payment off; only the recorded events differ.
        EXPECT_TRUE(caixa.FormKeyDown(Qt::Key_F8));
        QStringList vistos;
        for (const QString& e : tela.eventos)
            if (e == QLatin1String("gp") || e == QLatin1String("tef"))
                vistos << e;
        EXPECT_EQ(vistos, c.eventos);
        EXPECT_EQ(t.Gerenciador, QString::fromLatin1(c.gerenciador));
    }
    // The configuration outlives the test, so it goes back to defaults for whatever runs next.
    ConfiguracaoTef() = TTEF();
}

// The operator chosen before the till opened signs its next sales; none
// chosen leaves the till's own.
TEST_P(FrenteCaixaTeste, OperadorEscolhidoAntesDoCaixa)
{
    // This is shared state returned by reference; the test sets it before each till is prepared
    // and clears it at the end.
    VendedorOperadorEscolhido() = 0;
    {
        FrenteCaixa caixa(tela);
        caixa.PreparaNovaVenda();
        EXPECT_EQ(caixa.estado().VendedorOperador, 0);
    }
    VendedorOperadorEscolhido() = 7;
    FrenteCaixa caixa(tela);
    caixa.PreparaNovaVenda();
    EXPECT_EQ(caixa.estado().VendedorOperador, 7);
    VendedorOperadorEscolhido() = 0;
}

// The operator window: Enter on a seller keeps it; "Cancelar" keeps the one
// chosen before.
TEST_P(FrenteCaixaTeste, JanelaDoOperador)
{
    banco().garanteTabela(QStringLiteral("Vendedor"));
    // The checks on the grid rely on this order: row 0 is ANA with code 3, row 1 is RUI with code
    // 8.
    for (auto [codigo, nome] : {std::pair{3, "ANA"}, std::pair{8, "RUI"}})
        teste::gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", codigo}, {"NOME_VENDE", nome}});
    EXPECT_EQ(VendedoresOperador(banco(), 1).size(), 2u);
    VendedorOperadorEscolhido() = 3;
    {
        auto* w = new TfoFrenteCaixaOperador;
        w->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->Grade->currentRow(), 0);  // on the seller chosen before
        w->Grade->setCurrentCell(1, 0);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent straight to the grid, so the test does not depend on which widget has the keyboard
        // focus.
        QApplication::sendEvent(w->Grade, &enter);
        EXPECT_EQ(VendedorOperadorEscolhido(), 8);
    }
    // Runs any deletion the closed window posted for itself, so the first window is gone before
    // the second one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        auto* w = new TfoFrenteCaixaOperador;
        w->show();
        QCoreApplication::processEvents();
        // Moves to seller 3 before cancelling, so the 8 expected below shows that moving the
        // cursor alone chooses nobody.
        w->Grade->setCurrentCell(0, 0);
        w->findChild<QPushButton*>("BotaoCancelar")->click();
        EXPECT_EQ(VendedorOperadorEscolhido(), 8);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VendedorOperadorEscolhido() = 0;
}

// Installation 1 ignores the path. At 150 the folder pdv2 gives 30002, but pdv3 anywhere above it
// wins with 30003. At 167 the folder 03B gives 30002 and 05C below it wins with 30003, so the
// result does not simply follow the first or the last folder.
TEST(ClientePadraoCaixa, PeloCaminhoDoPrograma)
{
    EXPECT_EQ(ClientePadraoCaixa(1, "/opt/pdv2/krav"), 30000);
    EXPECT_EQ(ClientePadraoCaixa(150, "/opt/pdv2/krav"), 30002);
    EXPECT_EQ(ClientePadraoCaixa(150, "/opt/pdv3/pdv2/krav"), 30003);
    EXPECT_EQ(ClientePadraoCaixa(167, "/loja/03B/krav"), 30002);
    EXPECT_EQ(ClientePadraoCaixa(167, "/loja/03B/05C/krav"), 30003);
}

// The client window: the name box finds the nearest name whatever its
// case, the columns keep their widths through a change of order and come
// back as they were left when the window is opened again.
TEST_P(FrenteCaixaTeste, JanelaDeClientesPesquisaENaoEstreitaAsColunas)
{
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 40}, {"Sistema", "0"}, {"NOME", "ROCHA COSTA"}});
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 41}, {"Sistema", "0"}, {"NOME", "SOUZA ALMEIDA"}});
    // A supplier that comes first by name and is never offered.
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 950001}, {"Sistema", "0"}, {"NOME", "ROCHA AAA FORNECEDOR"}});
    auto digita = [](QWidget* w, const QString& texto) {
        for (QChar c : texto) {
            // The key code is 0 and only the text is set, which is enough for a line edit to
            // insert the character. Going letter by letter makes the window search after each one,
            // as with real typing.
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &k);
        }
    };
    int largura = 0;
    {
        TfoFrenteCaixaCliente janela;
        janela.show();
        QApplication::processEvents();
        // The width is set before any search, so each later change of order has a chance to
        // disturb it.
        janela.DBGrid1->horizontalHeader()->resizeSection(1, 333);
        janela.edNomeClifor->setFocus();
        digita(janela.edNomeClifor, QStringLiteral("roch"));
        // "ROCHA AAA FORNECEDOR" would sort before "ROCHA COSTA", so 40 here also proves that the
        // supplier is left out.
        EXPECT_EQ(janela.clienteSelecionado(), 40);
        janela.edNomeClifor->selectAll();
        digita(janela.edNomeClifor, QStringLiteral("souza"));
        // The box keeps what was typed, in its own case; the name found is not written over it.
        EXPECT_EQ(janela.edNomeClifor->text(), "souza");
        EXPECT_EQ(janela.clienteSelecionado(), 41);
        janela.meCodClifor->setFocus();
        // 950001 would be the nearest code to this one, so the search by code must leave the
        // supplier out too.
        digita(janela.meCodClifor, QStringLiteral("950000"));
        EXPECT_NE(janela.clienteSelecionado(), 950001);
        largura = janela.DBGrid1->horizontalHeader()->sectionSize(1);
        EXPECT_EQ(largura, 333);
        EXPECT_EQ(janela.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Código"));
        janela.close();
    }
    TfoFrenteCaixaCliente outra;
    outra.show();
    QApplication::processEvents();
    // A new window object shows 333, so the width was kept outside the first window, which is
    // already destroyed.
    EXPECT_EQ(outra.DBGrid1->horizontalHeader()->sectionSize(1), 333);
    outra.close();
}

// A TEST_P test runs only when its suite is instantiated with parameters, so a further
// parameterised fixture would need a line of its own like this one.
KRAV_NOS_DOIS_MOTORES(FrenteCaixaTeste);

} // namespace
