// The balance rebuild and the settlement writer, on both engines: the
// balance from the settlements whose history reduces it, the days by the two
// installation lists, the rows of one settlement written whole or not at all,
// the sequence taken under the receivable's lock, the accounting lines of an
// alteration, the debtor-registry follow-up and the counters.
#include "baixa_fixture.h"

#include "data/dataset.h"
#include "data/sessao.h"
#include "receivables/gravacao_baixa.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;
using krav::teste::kEntradaBaixa;
using krav::teste::kHojeBaixa;

namespace {

// Casa::texto takes the whole message, unlike Casa::contem, which the tests below use with a
// fragment.
const Casa kRegistroPreso = Casa::texto(QStringLiteral("Existe outro usuário alterando este registro"));

// Each test runs once per engine. The helpers build a settlement ready for GravaBaixa and read
// back the rows it wrote, so tests start from a full settlement and strip what they don't need.
class GravacaoBaixa : public teste::EmpresaBaixa {
protected:
    void TearDown() override
    {
        // The hook outlives a test. If an ASSERT leaves a test while its throwing hook is
        // installed, the next settlement written would fail too, so it is cleared here whatever
        // the outcome.
        marcoBaixa() = nullptr;
        EmpresaBaixa::TearDown();
    }
    /// A settlement of 60.00 followed by a discount (10.00, type "1") and
    /// an interest row (5.00, type "2"), with its cheque, the interest mark,
    /// two accounting lines and the audit row.
    static BaixaPreparada completa(const QString& numero)
    {
        BaixaPreparada p;
        p.duplicata = chave(numero);
        // No Num_Seq is given here or in the following rows: the writer assigns them. Against the
        // balance this settlement counts 70, the 60 plus the 10 discount; the 5 of interest stays
        // out.
        p.principal = {{"DATA_PAG", kHojeBaixa}, {"DATA_CON", kHojeBaixa}, {"VALOR", 60.0}, {"Cod_Histo", 1}};
        p.seguintes = {{{"DATA_PAG", kHojeBaixa}, {"VALOR", 10.0}, {"Cod_Histo", 9}},
                       {{"DATA_PAG", kHojeBaixa}, {"VALOR", 5.0}, {"Cod_Histo", 2}}};
        p.cheque = QVariantMap{{"Filial", 1}, {"Cod_Banco", 9}, {"NumCheque", "123"}, {"Documento", numero}, {"Valor", 60.0}};
        p.deveJuro = true;
        LoteBaixa l;
        l.filial = 1;
        l.numLote = 20260310;
        l.dtMovim = kHojeBaixa;
        // The D_C 1 line on account 7 goes first, then D_C 0 on account 500. Neither carries
        // Num_Baixa, which the writer fills in.
        for (int dc : {1, 0})
            l.linhas.push_back({{"Filial", 1}, {"Num_Lote", 20260310}, {"Tipo_Lote", 6}, {"Cod_Reduz", dc ? 7 : 500},
                                {"VLR_CONTAB", 5.0}, {"DOCUMENTO", numero}, {"D_C", dc}, {"Cod_Clifor", 7}});
        p.lote = l;
        p.auditoria = AuditoriaBaixa{"FoBaixaDupli", "I", "Inclusao de Baixa de Duplicata " + numero};
        return p;
    }
    QStringList sequencias(const QString& numero)
    {
        // Each row comes back as its columns joined by spaces, so "1 60 1" is sequence 1, value
        // 60, history 1.
        return linhas("SELECT Num_Seq, VALOR, Cod_Histo FROM Baixadpl WHERE DUPLICATA = ? ORDER BY Num_Seq", 3, {numero});
    }
};

} // namespace

// Each case stores a receivable and its payments directly, rebuilds, and compares "balance days".
// In the first, 100 - 30 - 70 gives 0, the 5 under history 2 being ignored, and the days are 4
// because sequence 3 was paid 4 days after the due date.
TEST_P(GravacaoBaixa, SaldoRefeitoDasBaixasDeHistoricoQueBaixa)
{
    struct Pagamento {
        double valor;
        int historico;
        // Negative means paid before the due date.
        int diasAposVencimento;
        int seq;
    };
    struct Caso {
        const char* nome;
        // Installation number, which picks the rule for negative days: 10 zeroes them on a settled
        // receivable, 212 on an open one, and 1 keeps them.
        int fat;
        double valor;
        int venceEm;  ///< days from today
        std::vector<Pagamento> pagamentos;
        QString esperado;  ///< "balance days"
        QStringList mensagens;
    };
    // Days run to the last payment only when the balance is exactly zero; otherwise they run to
    // today. The overpaid case shows it: 100 - 120 leaves -20, and although both payments fell on
    // the due date, the days are 5, counted to today.
    const Caso casos[] = {
        {"30 e 70 quitam, os 5 de juros nao contam", 1, 100, -20, {{30, 1, -5, 1}, {5, 2, -2, 2}, {70, 1, 4, 3}}, "0 4", {}},
        {"paga 3 dias antes", 1, 100, 0, {{100, 1, -3, 1}}, "0 -3", {}},
        {"paga 3 dias antes na 10", 10, 100, 0, {{100, 1, -3, 1}}, "0 0", {}},
        {"paga 3 dias antes na 212, que so zera as abertas", 212, 100, 0, {{100, 1, -3, 1}}, "0 -3", {}},
        {"aberta vencendo amanha", 1, 100, 1, {}, "100 -1", {}},
        {"aberta vencendo amanha na 212", 212, 100, 1, {}, "100 0", {}},
        {"baixas acima do valor", 1, 100, -5, {{60, 1, 0, 1}, {60, 1, 0, 2}}, "-20 5", {}},
        {"historico nao cadastrado nao conta", 1, 100, -5, {{40, 8, 0, 1}}, "100 5", {"Histórico não cadastrado: 8"}},
        {"os dias sao os da ultima pela sequencia", 1, 100, -10, {{50, 1, 3, 2}, {50, 1, -1, 1}}, "0 3", {}},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().FatModNf = c.fat;
        // Rows of earlier cases stay in the database, so each case needs its own number.
        const QString numero = QStringLiteral("S%1").arg(++n);
        const QDate vencimento = kHojeBaixa.addDays(c.venceEm);
        duplicata(numero, c.valor, vencimento);
        // Payments go in as listed, and the last case lists sequence 2 before 1, so taking the
        // last inserted row would give -1 day instead of 3.
        for (const Pagamento& p : c.pagamentos)
            baixa(numero, p.valor, p.historico, vencimento.addDays(p.diasAposVencimento), p.seq);
        DialogosRoteiro r;
        for (const QString& m : c.mensagens)
            r.mensagem(Casa::texto(m), Botao::Ok);
        const std::optional<SaldoDuplicata> s = AtualizaSaldoDuplicata(banco(), chave(numero), kHojeBaixa);
        ASSERT_TRUE(s);
        // Nothing left in the script means every expected message was really shown.
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(saldo(numero), c.esperado);
        // The returned value must agree with what was stored, checked just above.
        EXPECT_EQ(QStringLiteral("%1 %2").arg(s->saldo.paraDouble()).arg(s->dias), c.esperado);
    }
}

// While another connection is editing the receivable, both the rebuild and the writer ask, and
// Cancelar makes them return empty with nothing changed.
TEST_P(GravacaoBaixa, RegistroPresoDesistidoNaoMudaNada)
{
    duplicata("P1", 100, kHojeBaixa.addDays(-5));
    // Inserted without a rebuild, so the stored balance is still 100. A rebuild that slipped past
    // the lock would turn it into 0, which the "100 0" check below would catch.
    baixa("P1", 100, 1, kHojeBaixa, 1);
    // Another station holds the receivable.
    std::unique_ptr<Banco> outra = amb().outraConexao();
    Table t(QStringLiteral("Duplicat"), outra.get());
    t.Open();
    ASSERT_TRUE(t.Locate("DUPLICATA", QVariantList{QStringLiteral("P1")}));
    // Edit is what takes the lock; opening and locating the row are only the way to it.
    t.Edit();
    DialogosRoteiro r;
    r.mensagem(kRegistroPreso, Botao::Cancelar);
    EXPECT_FALSE(AtualizaSaldoDuplicata(banco(), chave("P1"), kHojeBaixa));
    r.mensagem(kRegistroPreso, Botao::Cancelar);
    EXPECT_FALSE(GravaBaixa(banco(), completa("P1"), kHojeBaixa));
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(saldo("P1"), QStringLiteral("100 0"));
    EXPECT_EQ(conta("Baixadpl"), 1);
    EXPECT_EQ(conta("Cheque"), 0);
    // Released, the same settlement goes through.
    t.Cancel();
    ASSERT_TRUE(GravaBaixa(banco(), completa("P1"), kHojeBaixa));
    // 100 less the 100 already paid, the 60 and the 10 discount gives -70; the due date was 5 days
    // ago.
    EXPECT_EQ(saldo("P1"), QStringLiteral("-70 5"));
}

// New rows continue from the highest sequence and leave gaps alone: after 1, 2 and 5 comes 6, not
// 3. The following rows take the next numbers after the main one.
TEST_P(GravacaoBaixa, ProximasSequenciasDaDuplicata)
{
    struct Caso {
        const char* nome;
        std::vector<int> existentes;
        int seguintes;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"sem baixas", {}, 0, {"1"}},
        {"1, 2 e 5", {1, 2, 5}, 0, {"1", "2", "5", "6"}},
        {"com desconto e juros: tres seguidas", {1}, 2, {"1", "2", "3", "4"}},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString numero = QStringLiteral("Q%1").arg(++n);
        duplicata(numero, 1000, kHojeBaixa);
        for (int s : c.existentes)
            baixa(numero, 1, 1, kHojeBaixa, s);
        BaixaPreparada p = completa(numero);
        // Cuts the two prepared rows down to none or keeps both. A larger count would add empty
        // rows.
        p.seguintes.resize(size_t(c.seguintes));
        p.cheque.reset();
        p.lote.reset();
        ASSERT_TRUE(GravaBaixa(banco(), p, kHojeBaixa));
        EXPECT_EQ(linhas("SELECT Num_Seq FROM Baixadpl WHERE DUPLICATA = ? ORDER BY Num_Seq", 1, {numero}), c.esperado);
    }
}

// The writer is made to fail at each of its stages in turn, and each time every table must look as
// if it had never been called. The last run, with no failure, proves the same settlement was
// valid.
TEST_P(GravacaoBaixa, BaixaGravadaInteiraOuNada)
{
    duplicata("T1", 100, kHojeBaixa.addDays(-3));
    // These must match the names the writer passes to the hook. A name it never passes would raise
    // nothing, and the EXPECT_FALSE below would fail.
    for (const char* ponto : {"baixa", "seguintes", "cheque", "lote", "saldo", "fim"}) {
        SCOPED_TRACE(ponto);
        // The writer catches the error itself: it shows the message, undoes its work and returns
        // empty, so no exception reaches the test.
        marcoBaixa() = [ponto](const char* p) {
            if (QLatin1String(p) == QLatin1String(ponto))
                throw ErroBanco(QStringLiteral("disco cheio"));
        };
        DialogosRoteiro r;
        r.mensagem(Casa::contem(QStringLiteral("disco cheio")), Botao::Ok);
        EXPECT_FALSE(GravaBaixa(banco(), completa("T1"), kHojeBaixa));
        EXPECT_EQ(r.pendentes(), 0);
        for (const char* t : {"Baixadpl", "Cheque", "LOTECTB", "Loteictb"})
            EXPECT_EQ(conta(t), 0) << t;
        EXPECT_EQ(saldo("T1"), QStringLiteral("100 0"));
    }
    // The hook for "fim" is still installed and would stop this run as well.
    marcoBaixa() = nullptr;
    const std::optional<ResultadoBaixa> r = GravaBaixa(banco(), completa("T1"), kHojeBaixa);
    ASSERT_TRUE(r);
    // Starting at 1 also shows that the six failed attempts used up no sequence.
    EXPECT_EQ(r->sequencias, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(sequencias("T1"), QStringList({"1 60 1", "2 10 9", "3 5 2"}));
    // The interest (type "2") leaves the balance; the lines account for the
    // last row written.
    EXPECT_EQ(saldo("T1"), QStringLiteral("30 3"));
    EXPECT_EQ(linhas("SELECT DEVE_JURO FROM Duplicat WHERE DUPLICATA = 'T1'", 1), QStringList({"S"}));
    EXPECT_EQ(linhas("SELECT NumCheque, Documento FROM Cheque", 2), QStringList({"123 T1"}));
    EXPECT_EQ(linhas("SELECT Num_Lote, Tipo_Lote FROM LOTECTB", 2), QStringList({"20260310 6"}));
    EXPECT_EQ(linhas("SELECT Cod_Reduz, D_C, Num_Baixa FROM Loteictb ORDER BY Autoincremento", 3),
              QStringList({"7 1 3", "500 0 3"}));
}

// Both settlements share one lot number, so removing lines by lot alone would also take those of
// the second. Num_Baixa is what tells them apart.
TEST_P(GravacaoBaixa, AlteracaoTrocaSoOsLancamentosDaBaixa)
{
    duplicata("A1", 100, kHojeBaixa);
    BaixaPreparada p = completa("A1");
    p.seguintes.clear();
    p.cheque.reset();
    p.deveJuro = false;
    ASSERT_TRUE(GravaBaixa(banco(), p, kHojeBaixa));  // 1: 60.00
    p.principal["VALOR"] = 10.0;
    ASSERT_TRUE(GravaBaixa(banco(), p, kHojeBaixa));  // 2: 10.00
    // Alter the first: its lines go, the second's stay.
    p.alteracao = true;
    // Num_Seq names the row to alter; no new sequence is taken. The balance then becomes 100 - 40
    // - 10 = 50.
    p.principal = {{"Num_Seq", 1}, {"VALOR", 40.0}, {"Cod_Histo", 1}, {"DATA_PAG", kHojeBaixa}};
    // One line instead of two, so a leftover from the first writing would show up in the final
    // list.
    p.lote->linhas.resize(1);
    p.lote->linhas[0]["VLR_CONTAB"] = 40.0;
    ASSERT_TRUE(GravaBaixa(banco(), p, kHojeBaixa));
    EXPECT_EQ(sequencias("A1"), QStringList({"1 40 1", "2 10 1"}));
    EXPECT_EQ(saldo("A1"), QStringLiteral("50 0"));
    EXPECT_EQ(linhas("SELECT Num_Baixa, Cod_Reduz, VLR_CONTAB FROM Loteictb ORDER BY Num_Baixa, Autoincremento", 3),
              QStringList({"1 7 40", "2 7 5", "2 500 5"}));
}

// Full payment clears the receivable's mark and number, but the reminder is written only when no
// other receivable is still marked. Paying 40 of 100 leaves everything as it was.
TEST_P(GravacaoBaixa, QuitadaNoSpcDeixaOLembreteDeRetirar)
{
    banco().garanteTabela("RegSpc");
    struct Caso {
        const char* nome;
        double pago;
        bool outraNoSpc;
        bool lembrete;
        QString marca;  ///< "RegSpc NumRegSpc" after
    };
    const Caso casos[] = {
        {"quitada, sem outra no SPC", 100, false, true, "0 -"},
        {"quitada, com outra ainda no SPC", 100, true, false, "0 -"},
        {"paga em parte", 40, false, false, "1 R77"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A marked receivable left by an earlier case, such as OUTRA, would count as another one
        // still registered and suppress the reminder.
        banco().executa("DELETE FROM Duplicat");
        banco().executa("DELETE FROM RegSpc");
        const QString numero = QStringLiteral("R%1").arg(++n);
        duplicata(numero, 100, kHojeBaixa, {{"RegSpc", true}, {"NumRegSpc", "R77"}});
        if (c.outraNoSpc)
            duplicata("OUTRA", 100, kHojeBaixa, {{"RegSpc", true}});
        BaixaPreparada p = completa(numero);
        p.principal["VALOR"] = c.pago;
        // Without the discount and interest rows, the value paid alone decides whether the balance
        // reaches zero.
        p.seguintes.clear();
        p.acompanhaSpc = true;
        p.nomeCliente = QStringLiteral("JOSE DA SILVA");
        const std::optional<ResultadoBaixa> r = GravaBaixa(banco(), p, kHojeBaixa);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->lembreteSpc, c.lembrete);
        const QVariant marcada = banco().escalar("SELECT RegSpc FROM Duplicat WHERE DUPLICATA = ?", {numero});
        const QVariant registro = banco().escalar("SELECT NumRegSpc FROM Duplicat WHERE DUPLICATA = ?", {numero});
        // NULL prints as "-", so the number has to be emptied, not just the mark.
        EXPECT_EQ(QStringLiteral("%1 %2").arg(marcada.toBool() ? 1 : 0).arg(registro.isNull() ? "-" : registro.toString()),
                  c.marca);
        // The reminder carries R77 as its document, although the receivable itself no longer holds
        // that number.
        EXPECT_EQ(linhas("SELECT Documento, TipoDoc, Nome FROM RegSpc", 3),
                  c.lembrete ? QStringList({"R77 CRE JOSE DA SILVA"}) : QStringList());
    }
}

// The call returns the stored value plus one and keeps it: branch 1 gets 42, so branch 2, falling
// back to the same row, gets 43. Each column counts separately.
TEST_P(GravacaoBaixa, ContadoresDaLinhaDaFilialOuDaPrimeira)
{
    gravaLinha("CRECFG", {{"Filial", 3}, {"Nro_Autent", 700}, {"NumRecibo", 10}});
    EXPECT_EQ(ProximoContadorReceber(banco(), 1, "Nro_Autent"), 42);
    EXPECT_EQ(ProximoContadorReceber(banco(), 3, "Nro_Autent"), 701);
    // A branch without its row takes the first one's.
    EXPECT_EQ(ProximoContadorReceber(banco(), 2, "Nro_Autent"), 43);
    EXPECT_EQ(ProximoContadorReceber(banco(), 3, "NumRecibo"), 11);
}

// The rebuild works on the database it is handed, not on the company's. Rows are inserted through
// a separate connection, which then reads the result.
TEST_P(GravacaoBaixa, SaldoNoBancoDeOutraLoja)
{
    std::unique_ptr<Banco> loja = amb().outraConexao(QStringLiteral("LOJA02"));
    garanteTabelasReceber(*loja);
    loja->executa("INSERT INTO Histcc (Cod_Histo, Tipo_Histo) VALUES (1, '1')");
    // Raw SQL skips the fixture's helpers, so dates are converted for the engine by hand, and the
    // key columns have to agree with what chave builds for the rebuild to find the row.
    loja->executa(QStringLiteral("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, VALOR, Saldo, DATA_VEN) "
                                 "VALUES (1, '0', 7, 'L1', ?, 80, 80, ?)"),
                  {loja->paraMotor(kEntradaBaixa, TipoCampo::Date), loja->paraMotor(kHojeBaixa, TipoCampo::Date)});
    loja->executa(QStringLiteral("INSERT INTO Baixadpl (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, VALOR, Cod_Histo, "
                                 "Num_Seq, DATA_PAG) VALUES (1, '0', 7, 'L1', ?, 30, 1, 1, ?)"),
                  {loja->paraMotor(kEntradaBaixa, TipoCampo::Date), loja->paraMotor(kHojeBaixa, TipoCampo::Date)});
    BancoDadosReceber nomeado(QStringLiteral("LOJA02"));
    ASSERT_NE(nomeado.banco(), nullptr);
    EXPECT_FALSE(nomeado.daEmpresa());
    ASSERT_TRUE(AtualizaSaldoDuplicata(*nomeado.banco(), chave("L1"), kHojeBaixa));
    // 80 - 30 = 50, read through the test's first connection, so the change was really committed
    // in that store's database.
    EXPECT_DOUBLE_EQ(loja->escalar("SELECT Saldo FROM Duplicat WHERE DUPLICATA = 'L1'").toDouble(), 50);
    // The company's own name and an empty one are the company's database.
    EXPECT_EQ(BancoDadosReceber(QStringLiteral("tirvel")).banco(), &bancoEmpresa());
    EXPECT_EQ(BancoDadosReceber().banco(), &bancoEmpresa());
    // A directory with no data is refused, nothing created.
    DialogosRoteiro r;
    r.mensagem(Casa::contem(QStringLiteral("Dados da empresa não encontrados")), Botao::Ok);
    EXPECT_EQ(BancoDadosReceber(QStringLiteral("NADA")).banco(), nullptr);
    // Checked after the refused opening, which must not have created the directory's database on
    // the way.
    EXPECT_FALSE(existeBancoDoDiretorio(QStringLiteral("NADA")));
}

// Instantiates the tests above for both engines; a TEST_P without it has no parameters to run
// with.
KRAV_NOS_DOIS_MOTORES(GravacaoBaixa);
