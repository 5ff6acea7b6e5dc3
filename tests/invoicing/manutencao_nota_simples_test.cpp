// The processing-service invoice's list, alteration, deletion and save, on
// both engines.
#include "fatura_fixture.h"
#include "invoicing/gravacao/TFoCadNFRemessa.h"
#include "invoicing/beneficiamento/gravacao_nota_simples.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/beneficiamento/manutencao_nota_simples.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "services/duplica2.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// The month of this date must match the "202601" written on the lines and balances, since fisico()
// reads the balance of that month.
const QDate kDia(2026, 1, 15);
// The date is part of an origin's key and appears as 2026-01-02 in the lock key of the
// stopped-deletion test, so the two have to change together.
const QDate kOrigem(2026, 1, 2);

// Gives the five key columns shared by a Notas row and its Notai lines. Callers insert the
// remaining columns into the returned map, so a header and its lines cannot drift apart on the
// key.
QVariantMap chave(int numero, int tipo)
{
    return {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}};
}

// Each test starts from document 500 as documento() writes it, and drives the maintenance object
// or the save against it. Password requests are answered by a handler that records them. The
// process-wide print and shipment hooks are saved before a test can replace them and put back
// afterwards.
class ManutencaoSimples : public teste::EmpresaFatura {
protected:
    // Branch, number, type, client and date of the document under test. It is a plain member so
    // that a case can point it at a missing number and the next one restore it.
    ChaveDocumento k{1, 500, 1, 5, kDia};
    // The password codes asked for, in order, so a test can check both which were requested and
    // how far the operation got before it stopped.
    QList<int> senhas;
    bool senhaAceita = true;
    std::unique_ptr<ManutencaoNotaSimples> m;
    // Copy of the shared services taken in SetUp. The save test overwrites the print entry with a
    // lambda that captures its own locals by reference, so leaving it installed would let a later
    // test call into a dead frame.
    ServicosGravacaoNota servicos;
    std::function<void(const QVariantList&)> remessa;
    // A second connection that plays another station holding record locks. It is opened by the
    // tests that need it and closed before the company is torn down.
    std::unique_ptr<Banco> outra;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasEstoque();
        defineTabelaDuplica2();
        servicos = servicosGravacaoNota();
        remessa = exibeCadNFRemessa();
        for (const char* t : {"Estproma", "Sldpr", "Pdcpi", "BENEF", "Obserfat", "duplica2", "Estoqcfg", "HISTEST"})
            banco().garanteTabela(QString::fromLatin1(t));
        // The counter equals the document's own number, which is what lets a deletion hand the
        // number back (500 to 499). MAOOBRA 'S' makes the deletion take the type 2 companion
        // along.
        banco().executa("UPDATE Filial SET MAOOBRA = 'S', UltimaNota = 500, Est_Hist = 51 WHERE Filial = 1");
        gravaLinha("Estoqcfg", {{"Filial", 1}, {"CRECOB", "S"}});
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 51}});
        for (int p : {10, 20})
            gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", p}, {"NOME1", QString("P%1").arg(p)}});
        documento();
        m = std::make_unique<ManutencaoNotaSimples>(banco());
        // The handler reads senhaAceita at the time of the call, so a test can change the answer
        // without installing another handler.
        m->autorizaSenha = [this](int s) {
            senhas << s;
            return senhaAceita;
        };
    }
    void TearDown() override
    {
        // The maintenance object and the second connection go before the base class's teardown,
        // because both work on the company that it takes down.
        m.reset();
        outra.reset();
        servicosGravacaoNota() = servicos;
        exibeCadNFRemessa() = remessa;
        EmpresaFatura::TearDown();
    }

    /// Document 500: a return (two product lines, the first delivering
    /// order 30 and settling two origins, and labour line 1001 of product
    /// 20 still on it), its companion with labour lines 1 to 3, an
    /// unfinished twin and 21 receivables.
    void documento()
    {
        // Type 1 is the return itself, type 2 its companion and type 0 the unfinished twin. All
        // three share number, client and date, so queries on Num_Nota = 500 count three headers
        // and seven lines.
        QVariantMap c = chave(500, 1);
        c.insert({{"SISTEMA", "F"}, {"Nat_Oper", 5902}, {"COMPLNATOP", "D"}, {"VLR_DESCON", 0.0}, {"TRANSF_ICMS", 2.0},
                  {"Prazo", "030060"}, {"Est_Hist", 51}, {"ESTADO", "SP"}});
        gravaLinha("Notas", c);
        QVariantMap c2 = chave(500, 2);
        c2.insert({{"SISTEMA", "F"}, {"Nat_Oper", 6124}, {"VLR_DESCON", 7.0}});
        gravaLinha("Notas", c2);
        gravaLinha("Notas", chave(500, 0));
        linha(1, 1, 10, 10, 30);
        linha(1, 2, 10, 5);
        linha(1, 1001, 20, 2);
        for (int n : {1, 2, 3})
            linha(2, n, 20, n);
        // The twin gets a line of its own, so that a deletion which removed its header but left
        // its lines would show in the Notai count.
        linha(0, 1, 10, 1);
        for (int i = 1; i <= 21; ++i)
            duplicata(QStringLiteral("0000500-%1").arg(i));
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 30}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                             {"QUANTIDADE", 20.0}, {"QT_ENTREGE", 10.0}});
        // Two origins settled by line 1 (4 and 6); one link carries no
        // quantity of its own and gives back the line's.
        origem(100, 0);
        origem(101, 2);
        link(100, 4.0);
        link(101, QVariant());
        // The stored balance deliberately disagrees with the lines. Product 10 has lines of 10, 5
        // and 1, product 20 of 2, 1, 2 and 3, and no selection of either adds up to 9. Adding
        // quantities back to -9 could not reach 0, so a 0 after the deletion proves a rebuild.
        for (int p : {10, 20})
            gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", "202601"}, {"Cod_Reduz", p}, {"Tamanho", ""}, {"Cod_Deposi", 1},
                                 {"Fisico", -9.0}});
        for (int s : {1001, 1002, 1003, 1004})
            gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Num_Nota", 500}, {"DT_ENTRADA", kDia}, {"Seq_Obs", s},
                                    {"OBSERFAT", QString("OBS %1").arg(s)}});
    }
    // Writes one line of document 500 under the given type. An ordem of 0 means the line delivers
    // no order, and the order's item number is then 0 too; otherwise it points at item 1 of that
    // order.
    static void linha(int tipo, int n, int produto, double qtd, int ordem = 0)
    {
        QVariantMap l = chave(500, tipo);
        l.insert({{"Num_Item", n}, {"Cod_Reduz", produto}, {"QUANTIDADE", qtd}, {"PRECO_UNIT", 10.0}, {"Parametro", 51},
                  {"Cod_Deposi", 1}, {"ANO_MES", "202601"}, {"Ord_Compra", ordem}, {"It_OrdComp", ordem ? 1 : 0},
                  {"DESCR_PROD", QString("LINHA %1").arg(n)}});
        gravaLinha("Notai", l);
    }
    // Writes the receivable and then its key copy in duplica2, which keeps both tables at 21 rows.
    // The due date is part of the copy's key, so the save test has to repeat kDia plus 30 days to
    // remove one.
    void duplicata(const QString& d)
    {
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", d}, {"DATA_ENT", kDia},
                                {"VALOR", 10.0}, {"Nota", 500}, {"DATA_VEN", kDia.addDays(30)}});
        AtualizaDuplica2(banco(), {1, "0", kDia.addDays(30), d, 5, kDia});
    }
    // An origin row leaves the D columns unset. Links live in the same BENEF table with the same O
    // columns, so the missing destination is what tells the two apart.
    static void origem(int nota, double saldo)
    {
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", nota}, {"OTipo_Nota", 3}, {"OData_Ent", kOrigem},
                             {"ONum_Item", 1}, {"Saldo", saldo}, {"Cod_Reduz", 10}});
    }
    static void link(int nota, const QVariant& quantidade)
    {
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", nota}, {"OTipo_Nota", 3}, {"OData_Ent", kOrigem},
                             {"ONum_Item", 1}, {"DCodClifor", 5}, {"DNum_Nota", 500}, {"DTipo_Nota", 1}, {"DData_Ent", kDia},
                             {"DNum_Item", 1}, {"Quantidade", quantidade}});
    }
    int conta(const QString& sql) { return banco().escalar(sql).toInt(); }
    double real(const QString& sql) { return banco().escalar(sql).toDouble(); }
    // Links share ONum_Nota with their origin, so the query keeps the row without a destination
    // client; COALESCE accepts both null and 0 as "none".
    double saldoOrigem(int nota)
    {
        return real(QStringLiteral("SELECT Saldo FROM BENEF WHERE ONum_Nota = %1 AND COALESCE(DCodClifor, 0) = 0").arg(nota));
    }
    // Returns -1000 when the month has no balance row, so a missing row cannot pass for a balance
    // of 0.
    double fisico(int produto)
    {
        const auto s = leSaldoMes(banco(), 1, "202601", produto, "", 1);
        return s ? s->fisico.paraDouble() : -1000;
    }
    /// Everything the deletion touches, as one text to compare.
    QString retrato()
    {
        // Row counts and the balances that matter, in a fixed order. Changes to other columns do
        // not show, which is why a case may switch a header's SISTEMA and still compare equal to
        // the text taken before.
        return QStringList{QString::number(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 500")),
                           QString::number(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 500")),
                           QString::number(conta("SELECT COUNT(*) FROM Duplicat WHERE Nota = 500")),
                           QString::number(conta("SELECT COUNT(*) FROM duplica2")),
                           QString::number(conta("SELECT COUNT(*) FROM BENEF")),
                           QString::number(saldoOrigem(100)), QString::number(saldoOrigem(101)),
                           QString::number(real("SELECT QT_ENTREGE FROM Pdcpi")), QString::number(fisico(10)),
                           QString::number(fisico(20)), QString::number(contador("UltimaNota")),
                           QString::number(conta("SELECT COUNT(*) FROM Obserfat"))}
            .join(QLatin1Char(' '));
    }
};

TEST_P(ManutencaoSimples, ExclusaoLevaTudoNumaTransacao)
{
    DialogosRoteiro r;
    // The script expects this one question and answers it. A count of 0 pending entries afterwards
    // shows that it was really asked.
    r.mensagem(Casa::texto("Confirma exclusao da nota?"), Botao::Sim);
    ASSERT_TRUE(m->exclusao(k));
    EXPECT_EQ(r.pendentes(), 0);
    // The code 76 is requested twice in a full deletion; the stopped cases below show that the
    // second request comes before the confirmation.
    EXPECT_EQ(senhas, (QList<int>{76, 76}));
    // The document, its companion and its twin with every line; all 21
    // receivables and their key copies.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM duplica2"), 0);
    // Every link undone, each origin given back what its link settled.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM BENEF WHERE DNum_Nota IS NOT NULL"), 0);
    // Origin 100 had 0 and its link carries 4, so it ends at 4.
    EXPECT_DOUBLE_EQ(saldoOrigem(100), 4);
    EXPECT_DOUBLE_EQ(saldoOrigem(101), 12);
    EXPECT_DOUBLE_EQ(real("SELECT QT_ENTREGE FROM Pdcpi"), 0);
    // The balances of both products rebuilt without the lines (the labour
    // line's product too).
    EXPECT_DOUBLE_EQ(fisico(10), 0);
    EXPECT_DOUBLE_EQ(fisico(20), 0);
    // The deleted number was the branch's last one, so the counter steps back by one.
    EXPECT_EQ(contador("UltimaNota"), 499);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Obserfat"), 0);
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

TEST_P(ManutencaoSimples, ExclusaoParadaNaoMudaNada)
{
    // Taken once, before any case runs: every case has to leave the same state, so damage done by
    // one also shows in those after it.
    const QString antes = retrato();
    struct Caso {
        const char* nome;
        // Runs after the loop has restored the defaults, so it may change the answer, the handler
        // or the key. The second case swaps the handler for one that accepts while fewer than two
        // requests are recorded: yes to the first, no to the second.
        std::function<void()> prepara;
        std::vector<std::pair<QString, Botao>> roteiro;
        // The list shows where the deletion stopped. One entry means it ended before the second
        // request; two mean that it passed both or was refused at the second.
        QList<int> senhasPedidas;
    } casos[] = {
        {"senha recusada", [this] { senhaAceita = false; }, {}, {76}},
        {"segunda senha recusada", [this] { m->autorizaSenha = [this](int s) { senhas << s; return senhas.size() < 2; }; },
         {}, {76, 76}},
        {"confirmacao negada", [] {}, {{"Confirma exclusao da nota?", Botao::Nao}}, {76, 76}},
        {"nao e do faturamento", [this] { banco().executa("UPDATE Notas SET SISTEMA = 'E' WHERE Tipo_Nota = 1"); },
         {{"Nota nao pertence ao faturamento", Botao::Ok}}, {76}},
        {"nota ausente", [this] { k.numNota = 501; }, {{"Nota não cadastrada", Botao::Ok}}, {76}},
        {"vigesima primeira duplicata baixada",
         [this] {
             // The settlement is on receivable 21 and the refusal comes after the user has said
             // yes. The comparison then checks that the other twenty, and everything else in the
             // snapshot, are still there.
             gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "0000500-21"},
                                     {"DATA_ENT", kDia}, {"VALOR", 1.0}});
         },
         {{"Confirma exclusao da nota?", Botao::Sim}, {"Duplicata ja baixada", Botao::Ok}}, {76, 76}},
        {"origem presa, usuario desiste",
         [this] {
             outra = amb().outraConexao();
             // The key lists branch, client, number, type, date and item of origin 101, as
             // origem() writes them. The lock stays held until after the loop, so a case added
             // behind this one would run with that origin still locked.
             ASSERT_TRUE(outra->travaRegistro("BENEF", "1|5|101|3|2026-01-02|1", 91));
         },
         {{"Confirma exclusao da nota?", Botao::Sim}, {"Existe outro usuário alterando este registro", Botao::Cancelar}},
         {76, 76}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Recorded codes, answer, handler and key are all reset before prepara, because earlier
        // cases change each of them. Resetting afterwards would wipe out the case's own setup.
        senhas.clear();
        senhaAceita = true;
        m->autorizaSenha = [this](int s) {
            senhas << s;
            return senhaAceita;
        };
        k = {1, 500, 1, 5, kDia};
        c.prepara();
        DialogosRoteiro r;
        for (const auto& [texto, botao] : c.roteiro)
            r.mensagem(Casa::texto(texto), botao);
        EXPECT_FALSE(m->exclusao(k));
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(senhas, c.senhasPedidas);
        EXPECT_EQ(retrato(), antes);
        // Undoes what the cases wrote to the tables. Without it the next deletion would stop at
        // the wrong system or at the settled receivable instead of at its own reason.
        banco().executa("UPDATE Notas SET SISTEMA = 'F'");
        banco().executa("DELETE FROM Baixadpl");
    }
    // The other connection was opened by the last case, and its lock is released here under the
    // same station number, 91, that took it.
    outra->liberaTudo(91);
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

// Unlike a held origin, a held order or branch row does not stop the deletion: it still succeeds
// and the held row alone keeps its old value.
TEST_P(ManutencaoSimples, ExclusaoComPedidoOuFilialPresos)
{
    const std::pair<QString, Botao> confirma{"Confirma exclusao da nota?", Botao::Sim};
    struct Caso {
        const char* nome;
        const char* tabela;
        const char* chave;
        std::vector<std::pair<QString, Botao>> roteiro;
        double entregue;
        int ultimaNota;
    } casos[] = {
        // The order keeps its quantity; the number is still given back.
        {"pedido preso, usuario desiste dele", "Pdcpi", "1|0|30|5|1",
         {confirma, {"Existe outro usuário alterando este registro", Botao::Cancelar}}, 10, 499},
        // No question: the counter stays.
        {"filial presa", "Filial", "1", {confirma}, 0, 500},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // These are the tables documento() fills. They are emptied even on the first pass, since
        // SetUp has already written the document once and a second copy would clash or double the
        // counts.
        for (const char* t : {"Notas", "Notai", "Duplicat", "duplica2", "BENEF", "Pdcpi", "Sldpr", "Obserfat"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // The previous case may have lowered the counter to 499. Document 500 has to be the last
        // number again for the give-back to apply.
        banco().executa("UPDATE Filial SET UltimaNota = 500 WHERE Filial = 1");
        documento();
        outra = amb().outraConexao();
        ASSERT_TRUE(outra->travaRegistro(c.tabela, c.chave, 91));
        DialogosRoteiro r;
        for (const auto& [texto, botao] : c.roteiro)
            r.mensagem(Casa::texto(texto), botao);
        EXPECT_TRUE(m->exclusao(k));
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas"), 0);
        EXPECT_DOUBLE_EQ(real("SELECT QT_ENTREGE FROM Pdcpi"), c.entregue);
        EXPECT_EQ(contador("UltimaNota"), c.ultimaNota);
        // Ours are all given back.
        EXPECT_TRUE(outra->travaRegistro("Notas", textoCabecalhoNota(k), 92));
        EXPECT_EQ(banco().liberacoesPendentes(), 0);
        // Both station numbers are released: 91 held the row of the case, 92 was used to prove
        // that the document's own lock had been given back.
        outra->liberaTudo(91);
        outra->liberaTudo(92);
        outra.reset();
    }
}

TEST_P(ManutencaoSimples, ExclusaoSemCobrancaEDeNotaAntiga)
{
    // Receivables kept by the branch only with CreCob "S"; an older number
    // leaves the counter; a branch without companions keeps the type 2.
    banco().executa("UPDATE Estoqcfg SET CRECOB = 'N'");
    banco().executa("UPDATE Filial SET MAOOBRA = 'N', UltimaNota = 510");
    // The branch row was changed by direct SQL, so the module's cursor is reloaded to bring in the
    // new MAOOBRA and UltimaNota.
    DMFilial().TFilial.Refresh();
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma exclusao da nota?"), Botao::Sim);
    ASSERT_TRUE(m->exclusao(k));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat"), 21);
    // 500 is below the last number 510, and stepping back would issue a number that is already
    // used.
    EXPECT_EQ(contador("UltimaNota"), 510);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 3);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota IN (0, 1)"), 0);
}

TEST_P(ManutencaoSimples, ExclusaoDeNaturezaDeCompraUsaPedidosDeCompra)
{
    // "1102" sorts before "500": purchase orders and receivables of system "1".
    banco().executa("UPDATE Notas SET Nat_Oper = 1102 WHERE Tipo_Nota = 1");
    // Moves twenty of the 21 receivables to system "1". The one left under "0" has to survive,
    // which gives the count of 1 at the end.
    banco().executa("UPDATE Duplicat SET SISTEMA = '1' WHERE DUPLICATA <> '0000500-1'");
    // Same order number, client and item as the sales order, differing just in SISTEMA. Its 12
    // delivered becomes 12 - 10 = 2, while the other keeps its 10; touching the wrong order would
    // show in both figures.
    gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "1"}, {"Num_Pdcp", 30}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                         {"QUANTIDADE", 20.0}, {"QT_ENTREGE", 12.0}});
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma exclusao da nota?"), Botao::Sim);
    ASSERT_TRUE(m->exclusao(k));
    EXPECT_DOUBLE_EQ(real("SELECT QT_ENTREGE FROM Pdcpi WHERE SISTEMA = '1'"), 2);
    EXPECT_DOUBLE_EQ(real("SELECT QT_ENTREGE FROM Pdcpi WHERE SISTEMA = '0'"), 10);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat"), 1);
}

// A station killed inside the deletion's transaction leaves everything as
// it was and its locks free.
TEST_P(ManutencaoSimples, EstacaoMortaNaExclusao)
{
    const QString antes = retrato();
    // Each name is a point at which the helper process is told to die, so the rollback is checked
    // at three different stages of the same deletion.
    for (const char* ponto : {"itens", "saldos", "cabecalho"}) {
        SCOPED_TRACE(ponto);
        teste::OutraEstacao outra({"exclui-simples", "EMPRESA", "500", QStringLiteral("mata:") + QLatin1String(ponto),
                                   kDia.toString(Qt::ISODate)},
                                  "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        // A crash exit is the expected result: a normal exit would mean that the station ended
        // without being killed at that point, and the unchanged state would prove nothing.
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        EXPECT_EQ(retrato(), antes);
    }
    // The script holds just the confirmation, with no answer for a "record in use" question.
    // Completing the deletion here shows that the killed stations left no lock behind.
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma exclusao da nota?"), Botao::Sim);
    EXPECT_TRUE(m->exclusao(k));
}

TEST_P(ManutencaoSimples, AlteracaoTrazAMaoDeObraSoQuandoDetalhada)
{
    // Itemized: companion lines 1..3 come back as 1001..1003 (1001 over
    // the old one), the companion's discount ticks the box.
    std::optional<AlteracaoNotaSimples> a = m->alteracao(k, 90);
    // The second argument decides how the companion is read: with 90 its lines are labour lines
    // and come back, with 1 further down it is a summary and they do not.
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(senhas, QList<int>{77});
    EXPECT_TRUE(a->descontoNaMaoDeObra);
    // The goods header has a discount of 0 and the companion 7, so the companion's is the one
    // returned.
    EXPECT_EQ(a->desconto, Moeda::deInteiro(7));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1 AND Num_Item > 1000"), 3);
    EXPECT_DOUBLE_EQ(real("SELECT QUANTIDADE FROM Notai WHERE Tipo_Nota = 1 AND Num_Item = 1003"), 3);
    EXPECT_DOUBLE_EQ(real("SELECT QUANTIDADE FROM Notai WHERE Tipo_Nota = 1 AND Num_Item = 1001"), 1);
    EXPECT_EQ(a->observacoes, (QStringList{"OBS 1001", "OBS 1002", "OBS 1003", "OBS 1004"}));
    EXPECT_EQ(a->transferencia, QStringLiteral("2"));
    EXPECT_EQ(a->dias, (std::array<QString, 6>{"030", "060", "", "", "", ""}));
    EXPECT_EQ(banco().liberacoesPendentes(), 0);

    // A summary companion's line 1 is not a labour line: nothing comes
    // back over 1001. A discount on the goods unticks the box.
    banco().executa("DELETE FROM Notai WHERE Tipo_Nota = 1 AND Num_Item > 1001");
    // Puts back the original quantity of 2, so that a wrongly copied companion line would be seen
    // turning it into 1.
    banco().executa("UPDATE Notai SET QUANTIDADE = 2 WHERE Tipo_Nota = 1 AND Num_Item = 1001");
    // The companion still has its discount of 7. Getting 3 back shows that a discount on the goods
    // takes precedence over it.
    banco().executa("UPDATE Notas SET VLR_DESCON = 3 WHERE Tipo_Nota = 1");
    a = m->alteracao(k, 1);
    ASSERT_TRUE(a.has_value());
    EXPECT_FALSE(a->descontoNaMaoDeObra);
    EXPECT_EQ(a->desconto, Moeda::deInteiro(3));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1 AND Num_Item > 1000"), 1);
    EXPECT_DOUBLE_EQ(real("SELECT QUANTIDADE FROM Notai WHERE Tipo_Nota = 1 AND Num_Item = 1001"), 2);

    // Refused password, missing document.
    senhaAceita = false;
    EXPECT_FALSE(m->alteracao(k, 90).has_value());
    senhaAceita = true;
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Nota não cadastrada"), Botao::Ok);
    EXPECT_FALSE(m->alteracao({1, 501, 1, 5, kDia}, 90).has_value());
    EXPECT_EQ(r.pendentes(), 0);

    // Another station holds the document (entering or altering it): asked,
    // given up, no labour line comes back.
    banco().executa("DELETE FROM Notai WHERE Tipo_Nota = 1 AND Num_Item > 1000");
    // With the labour lines just deleted, the count of 0 below can hold only if the alteration
    // gives up before copying anything from the companion.
    outra = amb().outraConexao();
    ASSERT_TRUE(outra->travaRegistro("Notas", textoCabecalhoNota(k), 91));
    {
        DialogosRoteiro presa;
        presa.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        EXPECT_FALSE(m->alteracao(k, 90).has_value());
        EXPECT_EQ(presa.pendentes(), 0);
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1 AND Num_Item > 1000"), 0);
    outra->liberaTudo(91);
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

TEST_P(ManutencaoSimples, ListaDaFilialPesquisaPorNumero)
{
    // Number 12 is stored with type 2 before type 1, and with type 0 in branch 2. Landing on type
    // 1 therefore proves that rows are ordered by type and that the other branch is left out.
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 12}, {"Tipo_Nota", 2}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}});
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 12}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}});
    gravaLinha("Notas", {{"Filial", 2}, {"Num_Nota", 12}, {"Tipo_Nota", 0}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}});
    ListaNotasSimples l;
    l.abre(1);
    l.QNotas.First();
    EXPECT_EQ(l.QNotas["Num_Nota"].AsInteger(), 12);
    EXPECT_EQ(l.QNotas["Nome"].AsString(), QStringLiteral("CLIENTE 5"));
    // The cases run in order and share one list position. After "13" lands on 500 type 0, the
    // empty text and "x" must leave it there; "11" then moves to 12 and "900" to the last row, 500
    // type 2.
    struct Caso {
        const char* texto;
        bool achou;
        int numero, tipo;
    } casos[] = {{"500", true, 500, 0}, {"12", true, 12, 1}, {"13", false, 500, 0}, {"", false, 500, 0},
                 {"x", false, 500, 0},  {"11", false, 12, 1}, {"900", false, 500, 2}};
    // A number missing lands on the next one (past the last: the last);
    // text that is no number leaves the list where it stands.
    l.pesquisa("500");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(l.pesquisa(c.texto), c.achou);
        const auto s = l.selecionada();
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->filial, 1);
        EXPECT_EQ(s->numNota, c.numero);
        EXPECT_EQ(s->tipoNota, c.tipo);
    }
    // The term is cut into groups of three characters for six places: the seventh group, "210", is
    // dropped, and in the next check a short last group is kept as "06".
    EXPECT_EQ(diasDoPrazo("030060090120150180210"), (std::array<QString, 6>{"030", "060", "090", "120", "150", "180"}));
    EXPECT_EQ(diasDoPrazo("03006"), (std::array<QString, 6>{"030", "06", "", "", "", ""}));
}

TEST_P(ManutencaoSimples, ListaLeONomeDoClienteDeCadaLinha)
{
    // More rows than a page; clients of this branch, of the other branch
    // only, and of none; one code named differently in each branch.
    cliente(6, {});
    gravaLinha("Clifor", {{"Filial", 2}, {"Cod_Clifor", 6}, {"NOME", "OUTRA FILIAL"}});
    gravaLinha("Clifor", {{"Filial", 2}, {"Cod_Clifor", 7}, {"NOME", "SO NA FILIAL 2"}});
    // Indexed by n % 4, so number 1 gets client 6, 2 gets 7, 3 gets 8 and 4 gets 5. Clients with
    // and without a name thus alternate through the list.
    const int clientes[] = {5, 6, 7, 8};
    for (int n = 1; n <= 80; ++n)
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", n}, {"Tipo_Nota", 1}, {"Cod_Clifor", clientes[n % 4]}, {"DT_ENTRADA", kDia}});
    // Clients 7 and 8 expect a blank name: 7 exists in branch 2 alone and 8 nowhere. A look-up
    // that ignored the branch would show "SO NA FILIAL 2" for 7.
    const QMap<int, QString> nomes{{5, "CLIENTE 5"}, {6, "CLIENTE 6"}, {7, ""}, {8, ""}};
    ListaNotasSimples l;
    l.abre(1);
    int linhas = 0;
    for (l.QNotas.First(); !l.QNotas.Eof(); l.QNotas.Next(), ++linhas) {
        SCOPED_TRACE(l.QNotas["Num_Nota"].AsInteger());
        EXPECT_EQ(l.QNotas["Nome"].AsString(), nomes.value(int(l.QNotas["Cod_Clifor"].AsInteger())));
    }
    // The 80 documents written here plus the three headers of document 500.
    EXPECT_EQ(linhas, 83);
    // A reload reads the names again.
    banco().executa("UPDATE Clifor SET NOME = 'NOVO NOME' WHERE Filial = 1 AND Cod_Clifor = 6");
    l.QNotas.Refresh();
    // 41 % 4 is 1, which is client 6, the one just renamed.
    ASSERT_TRUE(l.pesquisa("41"));
    EXPECT_EQ(l.QNotas["Nome"].AsString(), QStringLiteral("NOVO NOME"));
}

TEST_P(ManutencaoSimples, ListaAndaPelaChaveNosDoisSentidos)
{
    // Numbers shared by several documents (type, client and date tell them
    // apart), more rows than a page, the other branch's rows among them.
    using Chave = std::tuple<int, int, int, QDate>;
    // Starts with the three headers that SetUp wrote, as they belong to branch 1 and appear in the
    // list too.
    std::vector<Chave> esperadas{{500, 0, 5, kDia}, {500, 1, 5, kDia}, {500, 2, 5, kDia}};
    for (int n = 1; n <= 60; ++n) {
        std::vector<Chave> destas{{n, 1, 5, kDia}};
        // Every third number gets three more documents that differ in type, client or date. That
        // makes 60 + 20 * 3 = 120 rows, 123 with document 500.
        if (n % 3 == 0)
            destas.insert(destas.end(), {{n, 0, 6, kDia}, {n, 1, 5, kDia.addDays(1)}, {n, 1, 6, kDia.addDays(-1)}});
        for (const auto& [numero, tipo, cliente, data] : destas) {
            gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", cliente},
                                 {"DT_ENTRADA", data}});
            gravaLinha("Notas", {{"Filial", 2}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", cliente},
                                 {"DT_ENTRADA", data}});
        }
        esperadas.insert(esperadas.end(), destas.begin(), destas.end());
    }
    // Tuples compare field by field, so this sorts by number, type, client and date, the order in
    // which the list has to walk.
    std::sort(esperadas.begin(), esperadas.end());
    ListaNotasSimples l;
    l.abre(1);
    auto atual = [&] {
        const auto s = l.selecionada();
        return s ? Chave{s->numNota, s->tipoNota, s->codClifor, s->dtEntrada} : Chave{};
    };
    // Collects keys from the current row to the end in the given direction, including the starting
    // row. A backward walk is reversed at the end so that both directions compare with the same
    // ascending list.
    auto anda = [&](bool frente) {
        std::vector<Chave> r;
        for (; !(frente ? l.QNotas.Eof() : l.QNotas.Bof()); frente ? l.QNotas.Next() : l.QNotas.Prior())
            r.push_back(atual());
        if (!frente)
            std::reverse(r.begin(), r.end());
        return r;
    };
    EXPECT_EQ(anda(true), esperadas);
    // Back from the last row, and back and on from a search's row.
    l.QNotas.Last();
    EXPECT_EQ(anda(false), esperadas);
    ASSERT_TRUE(l.pesquisa("45"));
    // 45 is a multiple of 3, so it has four documents; the type 0 one sorts first and is where the
    // search must land.
    const auto desde = std::find(esperadas.begin(), esperadas.end(), Chave{45, 0, 6, kDia});
    EXPECT_EQ(anda(false), std::vector<Chave>(esperadas.begin(), desde + 1));
    // The backward walk left the list at its beginning, so the search is repeated to start the
    // forward walk from the same row.
    ASSERT_TRUE(l.pesquisa("45"));
    EXPECT_EQ(anda(true), std::vector<Chave>(desde, esperadas.end()));
}

TEST_P(ManutencaoSimples, GravacaoImprimeComAMaoDeObraEDepoisGravaACompanheira)
{
    // With the companion gone, the type 2 rows found after the save must have been created by it.
    banco().executa("DELETE FROM Notas WHERE Tipo_Nota = 2");
    banco().executa("DELETE FROM Notai WHERE Tipo_Nota = 2");
    // The grid took one key copy away.
    ExcluiDuplica2(banco(), {1, "0", kDia.addDays(30), "0000500-1", 5, kDia});
    // Stays at -1 unless the print hook runs, which separates "not printed" from "printed with no
    // labour lines".
    int linhasMaoDeObraNaImpressao = -1;
    Moeda totalNaImpressao;
    // The hook reads the tables at the moment of printing. The labour line is moved to the
    // companion afterwards, so checking after the save could not show that it was still on the
    // document.
    servicosGravacaoNota().ImprimeNotaFiscal = [&] {
        linhasMaoDeObraNaImpressao = conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1 AND Num_Item > 1000");
        totalNaImpressao = valoresImpressaoSimples().totalMaoDeObra;
    };
    int remessas = 0;
    exibeCadNFRemessa() = [&](const QVariantList&) { ++remessas; };
    banco().executa("UPDATE HISTEST SET TIPO_EDI = '01'");

    // A discount of 5 marked as belonging to the labour, against a labour total of 20. The print
    // and the companion's VLR_NOTA must both show 20 - 5 = 15.
    EntradaGravacaoSimples e{k, {"UM", "DOIS"}, Moeda::deInteiro(5), true, Moeda::deInteiro(20), Moeda(), 90};
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma emissao da nota fiscal"), Botao::Ok);
        ASSERT_TRUE(GravaNotaSimples(banco(), e));
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(remessas, 1);
    EXPECT_EQ(linhasMaoDeObraNaImpressao, 1);
    EXPECT_EQ(totalNaImpressao, Moeda::deInteiro(15));
    // Itemized: the labour moved to the companion after the print.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1 AND Num_Item > 1000"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 1);
    EXPECT_DOUBLE_EQ(real("SELECT VLR_NOTA FROM Notas WHERE Tipo_Nota = 2"), 15);
    // Two memo lines over four rows keep the third and fourth.
    EXPECT_EQ(banco().escalar("SELECT OBSERFAT FROM Obserfat WHERE Seq_Obs = 1002").toString(), QStringLiteral("DOIS"));
    EXPECT_EQ(banco().escalar("SELECT OBSERFAT FROM Obserfat WHERE Seq_Obs = 1003").toString(), QStringLiteral("OBS 1003"));
    // One of the 21 key copies was removed above, so the full count shows that the save wrote it
    // again.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM duplica2"), 21);
    // A labour discount is not the goods': the header keeps 0.
    EXPECT_DOUBLE_EQ(real("SELECT VLR_DESCON FROM Notas WHERE Tipo_Nota = 1"), 0);

    // Installations that never ask; a goods discount goes to the header.
    for (int fat : {89, 73, 83, 221}) {
        // Cleared on each pass, since the first save left 1 here. There is no dialog script in
        // this loop, and the value staying at -1 shows that the print hook was not called.
        linhasMaoDeObraNaImpressao = -1;
        EntradaGravacaoSimples sem{k, {}, Moeda::deInteiro(4), false, Moeda(), Moeda(), fat};
        ASSERT_TRUE(GravaNotaSimples(banco(), sem)) << fat;
        EXPECT_EQ(linhasMaoDeObraNaImpressao, -1) << fat;
    }
    // The discount of 4 is marked as not being on the labour, so this time it is stored in the
    // goods header.
    EXPECT_DOUBLE_EQ(real("SELECT VLR_DESCON FROM Notas WHERE Tipo_Nota = 1"), 4);
}

KRAV_NOS_DOIS_MOTORES(ManutencaoSimples);

} // namespace
