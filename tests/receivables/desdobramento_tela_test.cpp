// The split screens as the invoice save opens them: shown before its
// transaction, driven through the scripted dialogs, their plan written in
// the save's transaction or not at all; the settlement split's grid.
#include "invoicing/fatura_fixture.h"
#include "support/moeda_teste.h"

#include "data/banco.h"
#include "core/contexto.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "products/tabelas_estoque.h"
#include "receivables/TFoDesdobDupli.h"
#include "receivables/TfoDesdobDupli_Baixa.h"
#include "receivables/TfoMovDuplManual.h"
#include "receivables/TfoMovDuplManualDias.h"
#include "receivables/TfoRecebeNossoNumero.h"
#include "receivables/desdobramento_dias.h"
#include "receivables/desdobramento_manual.h"
#include "receivables/lote_contabil.h"
#include "receivables/tabelas_receber.h"
#include "receivables/telas_desdobramento.h"
#include "services/duplica2.h"
#include "services/log_sistema.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// Exercises the split of an invoice into receivables from both ends: through the invoice header's
// save, with the dialogs driven by a script, and through the logic classes on their own. A split
// screen produces a plan of rows, settlements, audit and accounting lines, which the save then
// writes together with the invoice; tests check that no transaction is open while a screen is up
// and that a failure leaves none of it. This day serves as today, issue date and entry date, so
// due dates are compared as days counted from it.
const QDate kDia(2026, 3, 10);
// The question the save asks near its end. The tests answer it with Cancelar and still find the
// rows written, so that answer does not undo the save.
const Casa kConfirma = Casa::texto(QString::fromUtf16(ConfirmaEmissao));
using krav::teste::m;

// Extends the invoicing fixture with what a split needs: the installed screens, a branch with
// letters and default codes, term 7, bank 9 and two payment forms. Its helpers turn database rows
// into short texts, so that a whole result is compared in one line.
class Desdobramento : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasGravacaoNota();
        registraTabelasEstoque();
        // The services and the split screen are process-wide hooks. Both are copied before the
        // registration that follows replaces the screen, so that TearDown can put back exactly
        // what was there.
        servicos_ = servicosGravacaoNota();
        tela_ = telaDesdobramento();
        registraTelasDesdobramento();
        registraTabelasReceber();
        banco().executa("UPDATE FATURCFG SET CreCob = 'S' WHERE Filial = 1");
        // These defaults surface in the results: ABC gives the number endings -A, -B and -C, and
        // the cash-flow account 4 is taken by receivables that have none of their own.
        banco().executa("UPDATE Filial SET TIPO_DUPL = 'ABC', Cod_Histo = 3, TDoc_Cod = 2, Reduzido = 4 WHERE Filial = 1");
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "S"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "PRODUTO"}, {"CONVERSAO", 1.0}, {"LISTA1", 10.0}});
        // Term 7 has two equal halves at 30 and 60 days and, on purpose, no description; the
        // screen has to build "30/60" by itself. A document of 10.00 therefore splits into 5 and
        // 5.
        gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 7}, {"VCT_VENC1", 30}, {"VCT_PERC1", 50.0}, {"VCT_VENC2", 60},
                              {"VCT_PERC2", 50.0}});
        gravaLinha("Banco", {{"Filial", 1}, {"Cod_Banco", 9}, {"ABREV", "BCO"}});
        gravaLinha("FormaPgt", {{"Codigo", 1}, {"Descricao", "DINHEIRO"}, {"TipoTef", 1}});
        gravaLinha("FormaPgt", {{"Codigo", 4}, {"Descricao", "DUPLICATA"}, {"TipoTef", 4}});
        banco().garanteTabela("Sldpr");
    }
    void TearDown() override
    {
        // The logic was built over tela and DMMovPed(), so it goes before the base class takes the
        // company down.
        logica_.reset();
        // Also removes the failing marco hook that one test installs; left in place, it would make
        // the later saves fail.
        servicosGravacaoNota() = servicos_;
        telaDesdobramento() = tela_;
        EmpresaFatura::TearDown();
    }

    /// A one-item document of 10.00 with its header open in edit, as
    /// "Incluir" leaves it.
    MovFaturaLogica& documento(int numero, int tipo = 1)
    {
        // The same five key fields go into Notas, NOTAS3 and Notai, which is what ties header,
        // complement and item together.
        const QVariantMap chave{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}};
        QVariantMap c = chave;
        // Off the main route nothing recomputes the header's value.
        if (tipo != 1)
            c["VLR_NOTA"] = 10.0;
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Nat_Oper", 5102}, {"Est_Hist", 51}, {"DT_EMISSAO", kDia}, {"PERC_ICMS", 18.0}, {"SERIE", "1"}})
            c[k] = v;
        gravaLinha("Notas", c);
        gravaLinha("NOTAS3", chave);
        QVariantMap i = chave;
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Num_Item", 1}, {"Parametro", 51}, {"Cod_Reduz", 10}, {"Cod_Deposi", 1}, {"ANO_MES", "202603"},
                 {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 10.0}, {"BT_ICMS", 10.0}, {"VLR_ICMS", 1.8}, {"Nat_Oper", 5102}})
            i[k] = v;
        gravaLinha("Notai", i);
        // The table object is shared through DMMovPed() and may already be open from an earlier
        // document of the same test, so it is opened once and then positioned on the new row. The
        // save works on this row in edit state, so a Locate that fails would leave it on another
        // document.
        Table& notas = DMMovPed().TNotas;
        if (!notas.Active())
            notas.Open();
        EXPECT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor", {1, numero, tipo, 5}));
        notas.Edit();
        // A new logic object for each document; the reference from an earlier call must not be
        // used after this.
        logica_ = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica_->ModoEdicaoNota = "I";
        // Fixes the day for the logic, so that texts and due dates do not depend on when the test
        // runs.
        logica_->hoje = [] { return kDia; };
        return *logica_;
    }
    void duplicata(int nota, const char* numero, double valor)
    {
        // Balance equals value and the due date is 22 days after kDia, which is the 22 seen in the
        // expected texts. No TIPO_VCTO is given.
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", numero}, {"DATA_ENT", kDia},
                                {"VALOR", valor}, {"Saldo", valor}, {"DATA_VEN", QDate(2026, 4, 1)}, {"Nota", nota}});
    }
    /// "number value balance days" of the document's receivables.
    QStringList duplicatas(int nota)
    {
        QStringList r;
        QSqlQuery q = banco().executa("SELECT DUPLICATA, VALOR, Saldo, DATA_VEN, TIPO_VCTO FROM Duplicat WHERE Nota = ? "
                                      "ORDER BY DUPLICATA",
                                      {nota});
        // The fifth part is TIPO_VCTO; when it is empty the text ends in a space, as in "0000400-A
        // 5 5 30 ". doMotor brings the date back from the form the engine stores.
        while (q.next())
            r << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(q.value(0).toString())
                     .arg(q.value(1).toDouble())
                     .arg(q.value(2).toDouble())
                     .arg(kDia.daysTo(Banco::doMotor(q.value(3), TipoCampo::Date).toDate()))
                     .arg(q.value(4).toString());
        return r;
    }
    QStringList baixas()
    {
        QStringList r;
        // Each text holds number, value, sequence and payment form of a settlement, over the whole
        // table and not for one document.
        QSqlQuery q = banco().executa("SELECT DUPLICATA, VALOR, Num_Seq, FormaPagto FROM Baixadpl ORDER BY DUPLICATA");
        while (q.next())
            r << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString()).arg(q.value(1).toDouble()).arg(q.value(2).toInt()).arg(q.value(3).toInt());
        return r;
    }
    QStringList auditoria()
    {
        // The log table is named after the real date, not kDia. It may not exist before something
        // is logged, and that counts as an empty audit, which is what the failed save expects.
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        QStringList r;
        if (!banco().existeTabela(tabela))
            return r;
        QSqlQuery q = banco().executa(QStringLiteral("SELECT Log FROM %1 WHERE Janela = 'FoDesdobDupli' ORDER BY 1").arg(tabela));
        while (q.next())
            r << q.value(0).toString();
        return r;
    }
    /// "debit/credit account value business" of the accounting lines.
    QStringList lote()
    {
        QStringList r;
        // Ordered by insertion, so the expected lists also fix that a debit comes right before its
        // credit. The suffixes c and b add the client and the settlement number, by which the
        // replacement chooses the lines to remove.
        QSqlQuery q = banco().executa("SELECT D_C, Cod_Reduz, VLR_CONTAB, CodNegocio, Cod_Clifor, Num_Baixa FROM Loteictb "
                                      "ORDER BY Autoincremento");
        while (q.next())
            r << QStringLiteral("%1 %2 %3 %4 c%5 b%6")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toDouble())
                     .arg(q.value(3).toInt())
                     .arg(q.value(4).toInt())
                     .arg(q.value(5).toInt());
        return r;
    }
    /// The entry the manual and by-days splits start from: document 4711
    /// of client 5 with the fixture's branch.
    EntradaDesdobramento entrada(double valor)
    {
        EntradaDesdobramento e;
        e.documento = {1, "0", 5, 4711, kDia};
        // The field names are in mixed case here; tests that start the manual logic directly
        // convert them to upper case first, the form that EntradaManual is given throughout.
        e.cabecalho = {{"Num_Nota", 4711}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}, {"DT_EMISSAO", kDia}, {"Tipo_Nota", 1},
                       {"VLR_NOTA", valor}};
        e.modoEdicao = "I";
        e.valor = m(valor);
        return e;
    }
    QVariant nota(int numero, const char* campo)
    {
        // Looks the document up by number alone, so a test must not write two documents with the
        // same number.
        return banco().escalar(QStringLiteral("SELECT %1 FROM Notas WHERE Num_Nota = ?").arg(QLatin1String(campo)), {numero});
    }

    // Declared ahead of logica_, which refers to it, so that it is also destroyed after it.
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica_;

private:
    ServicosGravacaoNota servicos_;
    std::function<PlanoDesdobramento(const EntradaDesdobramento&)> tela_;
};

} // namespace

TEST_P(Desdobramento, GravarOuCancelarNaTelaDoPrazo)
{
    struct Caso {
        const char* nome;
        bool grava;
        QStringList esperado;
        const char* auditoria;
    };
    const Caso casos[] = {
        {"gravar", true, {"0000400-A 5 5 30 ", "0000400-B 5 5 60 "},
         "Gravação de duplicatas NF: 400|Clifor: 5|Data: 10/03/2026|Valor Total Dpl: 10,00|Descr. Vencimento: 30/60"},
        {"cancelar", false, {"VELHA 10 10 22 "},
         "Gravação de duplicatas - USUARIO CANCELOU GRAVAÇÃO - NF : 401|Clifor: 5|Data: 10/03/2026|Valor Total Dpl: 10,00"},
    };
    int numero = 400;
    gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 8}, {"Descricao", "PROPRIA"}, {"VCT_VENC1", 15}});
    // A term of another branch, with 0 and 30 days and no description. It shows that the
    // descriptions are written back beyond the current branch and that a leading zero day is kept,
    // giving 00/30.
    gravaLinha("Vencto", {{"Filial", 2}, {"Vct_Codigo", 9}, {"VCT_VENC1", 0}, {"VCT_VENC2", 30}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The old receivable is replaced by the split, and kept with its
        // key copy when the split is cancelled.
        duplicata(numero, "VELHA", 10);
        // Gives the old receivable its copy in duplica2, so that the test can tell whether the
        // copy goes or stays along with the row.
        AtualizaDuplica2(banco(), {1, "0", QDate(2026, 4, 1), "VELHA", 5, kDia});
        MovFaturaLogica& l = documento(numero);
        // Starts as true so that the check below fails if the dialog is not shown at all; the
        // handler stores the real state.
        bool emTransacao = true;
        DialogosRoteiro r;
        // The script is keyed by the dialog's class name, which is what makes the static_cast in
        // the handler valid.
        r.dialogo("TFoDesdobDupli", [&](QDialog& d) {
            auto& t = static_cast<TFoDesdobDupli&>(d);
            emTransacao = banco().emTransacao();
            // The term without a description is listed by its days.
            const int i = t.DBLCBoxVenc->findData(7);
            EXPECT_EQ(t.DBLCBoxVenc->itemText(i), QStringLiteral("30/60"));
            t.DBLCBoxVenc->setCurrentIndex(i);
            // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the
            // signal is raised by hand; without it the screen would not react to the term.
            emit t.DBLCBoxVenc->activated(i);
            // The bank picked here has to arrive in the invoice header and in both new
            // receivables, as checked after the save.
            t.DBLookupComboBox3->setCurrentIndex(t.DBLookupComboBox3->findData(9));
            (c.grava ? t.BotaoGravar : t.BotaoCancelar)->click();
            return d.result();
        });
        // Scripted for both cases: cancelling the split does not cancel the invoice, whose save
        // goes on to the same question and leaves the old receivable as it was.
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_FALSE(emTransacao);
        EXPECT_EQ(duplicatas(numero), c.esperado);
        // A cancelled split is audited too, with its own wording and no term, so the audit row
        // alone does not mean that receivables were written.
        EXPECT_TRUE(auditoria().contains(QString::fromUtf8(c.auditoria))) << auditoria().join('\n').toStdString();
        if (c.grava) {
            EXPECT_EQ(nota(numero, "Prazo").toString(), QStringLiteral("30/60"));
            EXPECT_EQ(nota(numero, "Vct_codigo").toInt(), 7);
            EXPECT_EQ(nota(numero, "Cod_Banco").toInt(), 9);
            EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2 WHERE Duplicata LIKE '0000400-%'").toInt(), 2);
            EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Duplicat WHERE Nota = ? AND Cod_Banco = 9", {numero}).toInt(), 2);
        }
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2 WHERE Duplicata = 'VELHA'").toInt(), c.grava ? 0 : 1);
        // The cancelled case leaves this copy behind, and the count above is not limited to one
        // document, so it is cleared on each pass.
        banco().executa("DELETE FROM duplica2 WHERE Duplicata = 'VELHA'");
        ++numero;
    }
    // The description built for a term without one is written back, on
    // every branch's terms; a stored one stays.
    QStringList descricoes;
    QSqlQuery q = banco().executa("SELECT Filial, Vct_Codigo, Descricao FROM Vencto ORDER BY Filial, Vct_Codigo");
    while (q.next())
        descricoes << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toString());
    EXPECT_EQ(descricoes, QStringList({"1 7 30/60", "1 8 PROPRIA", "2 9 00/30"}));
}

TEST_P(Desdobramento, ForaDaRotaPrincipalODesdobramentoUsaOValorDaNota)
{
    // A type 2 document: the term split on the header's value, shown before
    // the transaction, its rows and header fields written in it.
    MovFaturaLogica& l = documento(450, 2);
    bool emTransacao = true;
    DialogosRoteiro r;
    r.dialogo("TFoDesdobDupli", [&](QDialog& d) {
        auto& t = static_cast<TFoDesdobDupli&>(d);
        emTransacao = banco().emTransacao();
        // The 10 comes from the VLR_NOTA that documento() writes for types other than 1.
        EXPECT_EQ(t.logica.entrada().valor, m(10));
        const int i = t.DBLCBoxVenc->findData(7);
        t.DBLCBoxVenc->setCurrentIndex(i);
        emit t.DBLCBoxVenc->activated(i);
        t.BotaoGravar->click();
        return d.result();
    });
    // No confirmation is scripted for this type, unlike the type 1 documents of the other tests;
    // the save ends once the split has been written.
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0) << r.textos().join('\n').toStdString();
    EXPECT_FALSE(emTransacao);
    EXPECT_EQ(duplicatas(450), QStringList({"0000450-A 5 5 30 ", "0000450-B 5 5 60 "}));
    EXPECT_EQ(nota(450, "Prazo").toString(), QStringLiteral("30/60"));
}

TEST_P(Desdobramento, NotaDePedidosDoClienteTomaOVencimentoDosPedidosNa192)
{
    contexto().FatModNf = 192;
    contexto().CondicaoPagamentoPedido = 7;
    MovFaturaLogica& l = documento(460);
    // Both this flag and the global payment condition are set before the save, since the screen
    // reads them as it opens.
    l.NotaComPedidosCliente = true;
    DialogosRoteiro r;
    r.dialogo("TFoDesdobDupli", [](QDialog& d) {
        auto& t = static_cast<TFoDesdobDupli&>(d);
        // The term is already chosen when the screen appears, and the handler goes straight to
        // Gravar without raising activated; the header must still receive term 7.
        EXPECT_EQ(t.DBLCBoxVenc->currentData().toInt(), 7);
        t.BotaoGravar->click();
        return d.result();
    });
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(nota(460, "Vct_codigo").toInt(), 7);
    // These two globals are put back in the test itself, since this fixture's TearDown does not
    // touch them.
    contexto().FatModNf = 0;
    contexto().CondicaoPagamentoPedido = 0;
}

TEST_P(Desdobramento, FalhaNaTransacaoNaoDeixaDuplicatas)
{
    MovFaturaLogica& l = documento(410);
    // marco is called with the name of each point the save reaches. Throwing at "cabecalho" stops
    // the save inside its transaction, after the split screen has been accepted.
    servicosGravacaoNota().marco = [](const char* ponto) {
        if (QLatin1String(ponto) == QLatin1String("cabecalho"))
            throw std::runtime_error("disco cheio");
    };
    DialogosRoteiro r;
    r.dialogo("TFoDesdobDupli", [](QDialog& d) {
        auto& t = static_cast<TFoDesdobDupli&>(d);
        const int i = t.DBLCBoxVenc->findData(7);
        t.DBLCBoxVenc->setCurrentIndex(i);
        emit t.DBLCBoxVenc->activated(i);
        t.BotaoGravar->click();
        return d.result();
    });
    // The exception does not escape the click: it becomes this message, and the final confirmation
    // is not asked.
    r.mensagem(Casa::contem("A nota fiscal não foi gravada"), Botao::Ok);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    // The three empty results are rows, audit and key copies: all of the accepted plan went back
    // with the transaction.
    EXPECT_EQ(duplicatas(410), QStringList());
    EXPECT_EQ(auditoria(), QStringList());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2").toInt(), 0);
}

TEST_P(Desdobramento, ContinuarComBaixaSubstituiAsDuplicatasNaTransacao)
{
    // This parameter makes the save open TfoDesdobDupli_Baixa in place of the term screen.
    GravaParametro(banco(), "1", "NovoDesdobramentoDuplicataFaturamento", 1, true, 0, QString());
    gravaLinha("Histcc", {{"Cod_Histo", 1}, {"DESC_HISTO", "RECEBIMENTO"}, {"Tipo_Histo", "1"}});
    // The two rows add up to 8.00 against a document of 10.00, so the screen rescales each from 4
    // to 5 in keeping with their equal weight.
    duplicata(420, "420-1", 4);
    duplicata(420, "420-2", 4);
    // A row's own cash-flow account stays; one without takes the branch's (4).
    banco().executa("UPDATE Duplicat SET Reduzido = 77 WHERE DUPLICATA = '420-2'");
    AtualizaDuplica2(banco(), {1, "0", QDate(2026, 4, 1), "420-1", 5, kDia});
    // A settlement of the old 420-1, under payment form 4. If it survived the replacement, it
    // would appear in baixas() beside the new one.
    gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "420-1"}, {"DATA_ENT", kDia},
                            {"VALOR", 4.0}, {"Cod_Histo", 1}, {"FormaPagto", 4}});
    MovFaturaLogica& l = documento(420);
    bool emTransacao = true;
    DialogosRoteiro r;
    r.dialogo("TfoDesdobDupli_Baixa", [&](QDialog& d) {
        auto& t = static_cast<TfoDesdobDupli_Baixa&>(d);
        emTransacao = banco().emTransacao();
        // Rescaled to 10.00, the latest due date first; "Cancelar" stays.
        EXPECT_TRUE(t.btnCancelar->isEnabled());
        EXPECT_EQ(t.grdDuplicatas->item(0, TfoDesdobDupli_Baixa::ColDocumento)->text(), QStringLiteral("420-2"));
        EXPECT_EQ(t.lTotalLancado->text(), QStringLiteral("Total Lançado : 10,00"));
        // Row 0 becomes a cash payment with a settlement history; row 1 keeps its data. That is
        // why one of the two ends with balance 0 and a settlement while the other stays open at 5.
        t.digita(0, TfoDesdobDupli_Baixa::ColFormaPag, "1");
        t.digita(0, TfoDesdobDupli_Baixa::ColHistBaixa, "1");
        EXPECT_EQ(t.grdDuplicatas->item(0, TfoDesdobDupli_Baixa::ColDescFormaPag)->text(), QStringLiteral("DINHEIRO"));
        t.btnContinuar->click();
        return d.result();
    });
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_FALSE(emTransacao);
    // The cash instalment is settled at once, its balance rebuilt from the
    // settlement; the old settlement and key copies are gone with the old
    // receivables, the new ones have theirs.
    EXPECT_EQ(duplicatas(420), QStringList({"420-1 5 5 22 ", "420-2 5 0 22 "}));
    // Reads as 5.00 on 420-2, first in sequence, payment form 1, which is the cash form typed in
    // the grid.
    EXPECT_EQ(baixas(), QStringList({"420-2 5 1 1"}));
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2 WHERE Duplicata LIKE '420-%'").toInt(), 2);
    QStringList fluxos;
    QSqlQuery q = banco().executa("SELECT DUPLICATA, Reduzido FROM Duplicat WHERE Nota = 420 ORDER BY DUPLICATA");
    while (q.next())
        fluxos << q.value(0).toString() + " " + q.value(1).toString();
    // 77 survives although the row itself was deleted and written again, so the account has to
    // travel through the screen's plan.
    EXPECT_EQ(fluxos, QStringList({"420-1 4", "420-2 77"}));
}

TEST_P(Desdobramento, CancelarComBaixaDeixaAsDuplicatas)
{
    GravaParametro(banco(), "1", "NovoDesdobramentoDuplicataFaturamento", 1, true, 0, QString());
    duplicata(430, "430-1", 4);
    MovFaturaLogica& l = documento(430);
    DialogosRoteiro r;
    r.dialogo("TfoDesdobDupli_Baixa", [&](QDialog& d) {
        auto& t = static_cast<TfoDesdobDupli_Baixa&>(d);
        // Rescaled from 4.00 to 10.00 and still cancelled: nothing changes.
        t.btnCancelar->click();
        return d.result();
    });
    // The invoice save carries on after the cancelled split, as it does with the term screen.
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(duplicatas(430), QStringList({"430-1 4 4 22 "}));
}

TEST_P(Desdobramento, SimulacaoDaTelaComBaixa)
{
    struct Caso {
        const char* nome;
        double valor;
        std::vector<const char*> dias;
        int forma;
        QStringList grade;
        bool continua;
        QStringList perguntas;
    };
    // The cent is settled on the first row here, while the term split leaves it to the last. 100 /
    // 3 rounds to 33.33, three times 99.99, so the first gets 33.34; 200 / 3 rounds to 66.67,
    // three times 200.01, so the first gives one back, 66.66.
    const Caso casos[] = {
        {"100 em tres: a primeira leva o centavo", 100, {"0", "30", "60"}, 4, {"4711-1 33.34 0", "4711-2 33.33 30", "4711-3 33.33 60"},
         true, {}},
        {"200 em tres: a primeira devolve o centavo", 200, {"0", "30", "60"}, 4,
         {"4711-1 66.66 0", "4711-2 66.67 30", "4711-3 66.67 60"}, true, {}},
        {"um a vista em dinheiro", 50, {"0"}, 1, {"4711-1 50.00 0"}, true, {}},
        {"prazo que nao e numero nao muda a grade", 50, {"0", "3x"}, 4, {}, false,
         {"Prazo 2 inválido: '3x' não é um número de dias.", "Valor Lançado diferente do valor da nota fiscal!!!"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradaDesdobramento e;
        e.documento = {1, "0", 5, 4711, kDia};
        e.cabecalho = {{"Num_Nota", 4711}, {"Cod_Clifor", 5}};
        e.valor = m(c.valor);
        DesdobBaixaLogica b(banco());
        b.hoje = kDia;
        b.mostra(e);
        for (size_t k = 0; k < c.dias.size(); ++k)
            b.dias[k] = QString::fromLatin1(c.dias[k]);
        DialogosRoteiro r;
        // Queued in the order they appear: the bad day is reported by simulaPorDia(), and the
        // difference by continua(), because the grid stayed empty and nothing adds up to the
        // 50.00.
        for (const QString& p : c.perguntas)
            r.mensagem(Casa::texto(p), Botao::Ok);
        b.simulaPorDia();
        QStringList grade;
        for (LinhaBaixaDuplicata& x : b.linhas) {
            // Written through a reference into the logic's own rows, before continua() reads the
            // payment form to decide which rows are settled at once.
            x.formaPag = c.forma;
            grade << QStringLiteral("%1 %2 %3").arg(x.duplicata).arg(x.valor.paraDouble(), 0, 'f', 2).arg(kDia.daysTo(x.dataVen));
        }
        EXPECT_EQ(grade, c.grade);
        EXPECT_EQ(b.continua(), c.continua);
        EXPECT_EQ(r.pendentes(), 0);
        // Payment form 1 plans a settlement for the full value and marks the receivable "A"; form
        // 4 plans neither, and its row does not even contain TIPO_VCTO.
        if (c.forma == 1) {
            ASSERT_EQ(b.plano.duplicatas.size(), 1u);
            EXPECT_EQ(b.plano.duplicatas[0].value("TIPO_VCTO").toString(), QStringLiteral("A"));
            // The balance comes from the rebuild after the settlement is written.
            EXPECT_DOUBLE_EQ(b.plano.duplicatas[0].value("Saldo").toDouble(), 50);
            ASSERT_EQ(b.plano.baixas.size(), 1u);
            EXPECT_DOUBLE_EQ(b.plano.baixas[0].value("VALOR").toDouble(), 50);
            // The plan carries the function that writes the settlements, so the save can call it
            // inside its own transaction.
            EXPECT_TRUE(bool(b.plano.gravaBaixas));
        } else if (c.continua) {
            EXPECT_TRUE(b.plano.baixas.empty());
            EXPECT_FALSE(b.plano.duplicatas[0].contains("TIPO_VCTO"));
        }
    }
}

TEST_P(Desdobramento, EnterLevaAProximaColunaEAoProximoCampo)
{
    EntradaDesdobramento e;
    e.documento = {1, "0", 5, 4711, kDia};
    e.cabecalho = {{"Num_Nota", 4711}, {"Cod_Clifor", 5}};
    e.valor = m(10);
    // The screen starts from ready-made rows, 5 + 5 = 10, so no simulation is needed to have two
    // lines to move between.
    TelaBaixaDuplicatas t;
    for (const char* numero : {"4711-1", "4711-2"}) {
        LinhaBaixaDuplicata l;
        l.dataVen = kDia;
        l.valor = m(5);
        l.duplicata = QString::fromLatin1(numero);
        t.linhas.push_back(l);
    }
    e.baixa = t;
    TfoDesdobDupli_Baixa w(banco(), e);
    w.grdDuplicatas->setCurrentCell(0, TfoDesdobDupli_Baixa::ColValor);
    // One event object serves both sends: sendEvent delivers it at once and does not take
    // ownership, so it can live on the stack.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.grdDuplicatas, &enter);
    EXPECT_EQ(w.grdDuplicatas->currentColumn(), TfoDesdobDupli_Baixa::ColVencimento);
    // From the last editable column to the next row's value.
    w.grdDuplicatas->setCurrentCell(0, TfoDesdobDupli_Baixa::ColHistBaixa);
    QApplication::sendEvent(w.grdDuplicatas, &enter);
    EXPECT_EQ(w.grdDuplicatas->currentRow(), 1);
    EXPECT_EQ(w.grdDuplicatas->currentColumn(), TfoDesdobDupli_Baixa::ColValor);
    // A typed value that is not money is refused and the row keeps its own.
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Valor inválido em \"Valor\": abc"), Botao::Ok);
    // The refusal has to reach both sides: the logic keeps 5 and the cell is written back as 5,00,
    // otherwise the grid would show a value that is not going to be saved.
    w.digita(1, TfoDesdobDupli_Baixa::ColValor, "abc");
    EXPECT_EQ(w.logica.linhas[1].valor, m(5));
    EXPECT_EQ(w.grdDuplicatas->item(1, TfoDesdobDupli_Baixa::ColValor)->text(), QStringLiteral("5,00"));
}

TEST_P(Desdobramento, EnterNaTelaDoPrazoVaiAoProximoCampoEApertaOBotao)
{
    EntradaDesdobramento e;
    e.documento = {1, "0", 5, 4711, kDia};
    e.cabecalho = {{"Num_Nota", 4711}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}};
    e.modoEdicao = "I";
    e.valor = m(10);
    TFoDesdobDupli w(banco(), e);
    w.show();
    // focusWidget() answers for the active window, so the dialog is shown, activated and given a
    // turn of the event loop before the key is sent.
    w.activateWindow();
    w.DBEdit1->setFocus();
    QApplication::processEvents();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.DBEdit1, &enter);
    EXPECT_EQ(QApplication::focusWidget(), w.JvDBDateEdit1);
    // Enter on "Gravar" saves: the term's two instalments are planned.
    w.DBLCBoxVenc->setCurrentIndex(w.DBLCBoxVenc->findData(7));
    emit w.DBLCBoxVenc->activated(w.DBLCBoxVenc->currentIndex());
    // The key goes to the button itself, and the dialog has to end as accepted with the plan
    // filled, just as a click would leave it.
    QApplication::sendEvent(w.BotaoGravar, &enter);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.logica.plano.duplicatas.size(), 2u);
}

TEST_P(Desdobramento, EnterNasTelasManuaisVaiAoProximoCampo)
{
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EntradaManual em;
    em.documento = {1, "0", 5, 4711, kDia};
    // Header keys in upper case, as the manual logic expects them.
    em.cabecalho = {{"NUM_NOTA", 4711}, {"COD_CLIFOR", 5}, {"DT_EMISSAO", kDia}};
    em.filial = {{"TIPO_DUPL", "AB"}};
    em.saldo = m(10);
    TfoMovDuplManual w(banco(), em);
    w.show();
    w.activateWindow();
    // DBEdit41 holds the value of the instalment. It is left as proposed, the whole balance of 10,
    // so a single save brings the balance to zero and ends the dialog.
    w.DBEdit41->setFocus();
    QApplication::processEvents();
    QApplication::sendEvent(w.DBEdit41, &enter);
    EXPECT_EQ(QApplication::focusWidget(), w.DbeVenctoDuplicata);
    // Enter on "Gravar" saves the whole balance and the dialog closes.
    w.DbeVenctoDuplicata->setText("10/04/2026");
    QApplication::sendEvent(w.BotaoGravar, &enter);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(w.logica.plano.duplicatas.size(), 1u);

    // By days: a field left with Enter rebuilds the grid.
    EntradaDias d;
    d.documento = em.documento;
    d.cabecalho = em.cabecalho;
    d.filial = em.filial;
    d.valor = m(10);
    TfoMovDuplManualDias dias(banco(), d);
    dias.show();
    dias.activateWindow();
    dias.ed[0]->setFocus();
    QApplication::processEvents();
    // setText alone does not signal that editing is over; it is Enter moving the focus on that
    // makes the screen rebuild its grid, and the pending events are run before the checks.
    dias.ed[0]->setText("30");
    QApplication::sendEvent(dias.ed[0], &enter);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), dias.ed[1]);
    EXPECT_EQ(dias.grade->rowCount(), 1);
}

TEST(LoteContabilNota, UmParPorValor)
{
    struct Caso {
        const char* nome;
        int tipoNota;
        // With no business given, the lines get 1; a type 3 document ignores even a given one and
        // uses 88.
        std::optional<int> negocio;
        double maoDeObra, aPrazo, aVista;
        QStringList linhas;  ///< "debit/credit account value business"
    };
    const Caso casos[] = {
        {"a vista e a prazo", 1, {}, 0, 900, 100, {"0 5 100 1", "1 11 100 1", "0 5 900 1", "1 12 900 1"}},
        {"tudo zero", 1, {}, 0, 0, 0, {}},
        {"mao de obra sem conta credita a conta 0", 1, 7, 50, 0, 0, {"0 5 50 7", "1 0 50 7"}},
        {"tipo 3 e sempre o negocio 88", 3, 7, 0, 0, 10, {"0 5 10 88", "1 11 10 88"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradaLoteContabil e;
        e.filial = 1;
        e.cliente = 5;
        e.numNota = 4711;
        e.tipoNota = c.tipoNota;
        e.entrada = QDate(2024, 1, 31);
        e.hoje = kDia;
        // Accounts for cash, term and labour, in that order. The labour account of 0 is still
        // credited, so a missing account does not drop the line.
        e.contas = {11, 12, 0};
        e.negocio = c.negocio;
        // The amounts are passed as labour, term, cash, while the lines come out with cash ahead
        // of term. Each amount other than zero makes a pair: a debit on the client's number, 5,
        // and a credit on the account; three zeros make no line.
        const LoteContabilPlano l = loteContabilNota(e, m(c.maoDeObra), m(c.aPrazo), m(c.aVista));
        QStringList linhas;
        for (const QVariantMap& x : l.itens) {
            linhas << QStringLiteral("%1 %2 %3 %4")
                          .arg(x.value("D_C").toInt())
                          .arg(x.value("Cod_Reduz").toInt())
                          .arg(x.value("VLR_CONTAB").toDouble())
                          .arg(x.value("CodNegocio").toInt());
            // The document key joins number, type and entry date, so two types of the same number
            // do not mix. The batch number and ANO_MES follow the entry date as well, while the
            // posting date is today.
            EXPECT_EQ(x.value("DOCUMENTO").toString(), QStringLiteral("4711*%1*20240131").arg(c.tipoNota));
            EXPECT_EQ(x.value("HISTORICO").toString(), QStringLiteral("NOTA FISCAL NUMERO: 4711"));
            EXPECT_EQ(x.value("ANO_MES").toString(), QStringLiteral("202401"));
            EXPECT_EQ(x.value("Num_Baixa").toInt(), 1);
            EXPECT_EQ(x.value("DT_LANCAM").toDate(), kDia);
        }
        EXPECT_EQ(linhas, c.linhas);
        EXPECT_EQ(l.numLote, 20240131);
        EXPECT_EQ(l.tipoLote, 2);
    }
}

TEST_P(Desdobramento, LoteContabilSubstituiOsLancamentosDaNotaNaTransacao)
{
    banco().executa("UPDATE FATURCFG SET Contabil = 'S' WHERE Filial = 1");
    registraTabelasReceber();
    // The tables have to exist before the save, because the earlier lines are written straight
    // into them.
    garanteTabelasReceber(banco());
    // The document's earlier lines go; another client's with the same key
    // and the document's settlement lines stay.
    for (auto [cliente, baixa] : {std::pair{5, 1}, std::pair{6, 1}, std::pair{5, 2}})
        gravaLinha("Loteictb", {{"Filial", 1}, {"Num_Lote", 20260310}, {"Tipo_Lote", 2}, {"Cod_Clifor", cliente},
                                {"DOCUMENTO", "430*1*20260310"}, {"Num_Baixa", baixa}, {"VLR_CONTAB", 1.0}});
    // Number 430, type 1 and entry on kDia give the same key as the lines written above,
    // 430*1*20260310, so the save meets them as its own.
    MovFaturaLogica& l = documento(430);
    DialogosRoteiro r;
    r.dialogo("TFoDesdobDupli", [&](QDialog& d) {
        auto& t = static_cast<TFoDesdobDupli&>(d);
        const int i = t.DBLCBoxVenc->findData(7);
        t.DBLCBoxVenc->setCurrentIndex(i);
        emit t.DBLCBoxVenc->activated(i);
        // Only the term account is typed, as term 7 has no part paid at sight.
        t.edContaAPrazoCTB->setText("12");
        t.BotaoGravar->click();
        return d.result();
    });
    r.mensagem(kConfirma, Botao::Cancelar);
    l.CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    // The first two entries are the survivors: client 6, and the line with settlement number 2.
    // The new pair posts the 10 as one amount, not one pair for each of the two instalments.
    EXPECT_EQ(lote(), QStringList({"0 0 1 0 c6 b1", "0 0 1 0 c5 b2", "0 5 10 1 c5 b1", "1 12 10 1 c5 b1"}));
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM LOTECTB WHERE Filial = 1 AND Num_Lote = 20260310 AND Tipo_Lote = 2").toInt(), 1);
}

TEST_P(Desdobramento, ManualEPorDiaGravamNaTransacaoOuNada)
{
    banco().executa("UPDATE FATURCFG SET Contabil = 'S' WHERE Filial = 1");
    // Each case drives the term screen and the screen it opens.
    struct Caso {
        const char* nome;
        std::function<void(DialogosRoteiro&)> roteiro;
        QStringList duplicatas;
        QStringList lote;
        // A null text means the header's term is not checked; the manual split leaves it null.
        QString prazo;
    };
    // A null value leaves the amount the screen proposes, which is the balance still to split.
    const auto digitaManual = [](QDialog& d, const char* vencimento, const char* valor) {
        auto& w = static_cast<TfoMovDuplManual&>(d);
        w.DbeVenctoDuplicata->setText(vencimento);
        if (valor)
            w.DBEdit41->setText(valor);
        w.BotaoGravar->click();
    };
    const Caso casos[] = {
        {"manual: uma a vista e uma a prazo, com o lote",
         [&](DialogosRoteiro& r) {
             // The second screen opens while this handler is still running, inside the click, so
             // the script lists the term screen first and then the one it opens.
             r.dialogo("TFoDesdobDupli", [](QDialog& d) {
                 auto& t = static_cast<TFoDesdobDupli&>(d);
                 t.edContaAVistaCTB->setText("11");
                 t.edContaAPrazoCTB->setText("12");
                 t.BotaoManual->click();
                 return d.result();
             });
             r.dialogo("TfoMovDuplManual", [&](QDialog& d) {
                 auto& w = static_cast<TfoMovDuplManual&>(d);
                 EXPECT_FALSE(banco().emTransacao());
                 EXPECT_EQ(w.DBEdit40->text(), QStringLiteral("0000440-A"));
                 // Due on the entry date, so the 4 go to the cash account 11; the 6 due 31 days
                 // later go to the term account 12.
                 digitaManual(d, "10/03/2026", "4");
                 EXPECT_EQ(w.DBEdit40->text(), QStringLiteral("0000440-B"));
                 // 10 - 4 = 6 is proposed as the next value, and the letter has moved on to B;
                 // saving that 6 leaves no balance, and the dialog closes by itself.
                 EXPECT_EQ(w.logica.valor, m(6));
                 digitaManual(d, "10/04/2026", nullptr);
                 return d.result();
             });
         },
         {"0000440-A 4 4 0 ", "0000440-B 6 6 31 "},
         {"0 5 4 1 c5 b1", "1 11 4 1 c5 b1", "0 5 6 1 c5 b1", "1 12 6 1 c5 b1"},
         QString()},
        {"por dia: 30 e 60",
         [&](DialogosRoteiro& r) {
             r.dialogo("TFoDesdobDupli", [](QDialog& d) {
                 static_cast<TFoDesdobDupli&>(d).BotaoPorDia->click();
                 return d.result();
             });
             r.dialogo("TfoMovDuplManualDias", [&](QDialog& d) {
                 auto& w = static_cast<TfoMovDuplManualDias&>(d);
                 EXPECT_FALSE(banco().emTransacao());
                 w.ed[0]->setText("30");
                 w.ed[1]->setText("60");
                 // Raised by hand because setText does not emit editingFinished, and the grid is
                 // rebuilt on that signal.
                 emit w.ed[1]->editingFinished();
                 EXPECT_EQ(w.grade->rowCount(), 2);
                 w.BotaoGravar->click();
                 return d.result();
             });
         },
         {"0000440-A 5 5 30 ", "0000440-B 5 5 60 "},
         {},
         "030060"},
        {"por dia cancelado e depois a tela cancelada: nada",
         [&](DialogosRoteiro& r) {
             r.dialogo("TFoDesdobDupli", [](QDialog& d) {
                 auto& t = static_cast<TFoDesdobDupli&>(d);
                 t.BotaoPorDia->click();
                 // Cancelling the inner screen brings the user back to the term screen without
                 // closing it, so it needs its own cancel.
                 EXPECT_EQ(d.result(), QDialog::Rejected);
                 t.BotaoCancelar->click();
                 return d.result();
             });
             r.dialogo("TfoMovDuplManualDias", [](QDialog& d) {
                 auto& w = static_cast<TfoMovDuplManualDias&>(d);
                 w.ed[0]->setText("30");
                 emit w.ed[0]->editingFinished();
                 w.BotaoCancelar->click();
                 return d.result();
             });
         },
         {},
         {},
         QString()},
    };
    int numero = 440;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one database, and lote() reads the whole table, so rows of the case
        // before would show up in the next.
        banco().executa("DELETE FROM Duplicat");
        if (banco().existeTabela("Loteictb"))
            banco().executa("DELETE FROM Loteictb");
        MovFaturaLogica& l = documento(numero);
        DialogosRoteiro r;
        c.roteiro(r);
        r.mensagem(kConfirma, Botao::Cancelar);
        l.CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0) << r.textos().join('\n').toStdString();
        QStringList esperadas;
        // The expected numbers are written for 440; each case has a document of its own, so the
        // number is swapped in, padded to seven digits.
        for (const QString& x : c.duplicatas)
            esperadas << QString(x).replace("0000440", QStringLiteral("%1").arg(numero, 7, 10, QLatin1Char('0')));
        EXPECT_EQ(duplicatas(numero), esperadas);
        // The by-days split gives no accounting lines even though accounting is switched on here;
        // the manual one does.
        EXPECT_EQ(lote(), c.lote);
        if (!c.prazo.isNull()) {
            EXPECT_EQ(nota(numero, "Prazo").toString(), c.prazo);
        }
        ++numero;
    }
}

TEST_P(Desdobramento, ManualPropoeAsLetrasEFechaNoSaldoZero)
{
    contexto().FatModNf = 50;
    // Under installation 50 the save asks for plate and mileage; these are the scripted answers,
    // and they come back joined in OBS1 of the first receivable.
    dialogosNota().placaKilo.define("Edit1", "ABC1234");
    dialogosNota().placaKilo.define("Edit2", "120");
    const EntradaDesdobramento d = entrada(300);
    EntradaManual e;
    e.documento = d.documento;
    // entrada() gives mixed-case names, so they are converted here to the upper case the manual
    // logic looks up.
    for (auto it = d.cabecalho.cbegin(); it != d.cabecalho.cend(); ++it)
        e.cabecalho.insert(it.key().toUpper(), it.value());
    e.filial = {{"TIPO_DUPL", "ABC"}, {"TDOC_COD", 2}, {"COD_HISTO", 3}, {"REDUZIDO", 4}};
    e.saldo = m(300);
    DuplManualLogica l(banco());
    l.mostra(e);
    QStringList numeros;
    for (int n = 0; n < 3; ++n) {
        // Read before grava(), as a successful save already moves the proposal on to the next
        // letter.
        numeros << l.numero;
        l.valor = m(100);
        l.vencimento = kDia.addDays(30 * (n + 1));
        ASSERT_TRUE(l.grava());
        // 300 goes down by 100 at a time, so just the third save brings the balance to zero and
        // ends the split.
        EXPECT_EQ(l.concluida(), n == 2);
    }
    EXPECT_EQ(numeros, QStringList({"0004711-A", "0004711-B", "0004711-C"}));
    ASSERT_EQ(l.plano.duplicatas.size(), 3u);
    EXPECT_EQ(l.plano.duplicatas[0].value("OBS1").toString(), QStringLiteral("Placa: ABC1234  Km: 120"));
    EXPECT_EQ(l.plano.duplicatas[0].value("TDoc_Cod").toInt(), 2);
    // The invoice's own values go with the first receivable alone, so that sums over the rows do
    // not count them twice.
    EXPECT_TRUE(l.plano.duplicatas[0].contains("VALOR_MERC"));
    EXPECT_FALSE(l.plano.duplicatas[1].contains("VALOR_MERC"));
    // The three due dates lie after the entry date, so the whole 300 counts as term.
    EXPECT_EQ(l.totalAPrazo, m(300));
    EXPECT_EQ(l.plano.auditoria[0].janela, QStringLiteral("foMovDuplManual"));
    contexto().FatModNf = 0;
}

TEST_P(Desdobramento, ManualForaDaNotaGravaNaSuaTransacao)
{
    const EntradaDesdobramento d = entrada(200);
    // The document may already be there; it is needed because the plan's bank is written to its
    // header at the end.
    if (!banco().escalar("SELECT 1 FROM Notas WHERE Num_Nota = 4711").isValid())
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 4711}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}});
    const auto plano = [&] {
        EntradaManual e;
        e.documento = d.documento;
        for (auto it = d.cabecalho.cbegin(); it != d.cabecalho.cend(); ++it)
            e.cabecalho.insert(it.key().toUpper(), it.value());
        e.filial = {{"TIPO_DUPL", "AB"}, {"TDOC_COD", 2}};
        e.saldo = m(200);
        DuplManualLogica l(banco());
        l.mostra(e);
        for (int n = 0; n < 2; ++n) {
            l.valor = m(100);
            l.vencimento = kDia.addDays(30 * (n + 1));
            // Set for each instalment; it ends up as the header's Cod_Banco once the plan is
            // written.
            l.banco = 9;
            EXPECT_TRUE(l.grava());
        }
        return l.plano;
    };
    // A row of the same key written meanwhile: neither row, nor key copy, nor header.
    const PlanoDesdobramento p = plano();
    // A copy of the plan's second row, not the first: the clash comes after one row could be
    // written, so the check shows that this one is taken back too.
    QVariantMap outra = p.duplicatas[1];
    gravaLinha("Duplicat", outra);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem("Registro ja existe"), Botao::Ok);
        EXPECT_FALSE(GravaDuplicatasManuais(banco(), d.documento, p));
    }
    // The single row is the one put there by the test.
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Duplicat").toInt(), 1);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2").toInt(), 0);
    banco().executa("DELETE FROM Duplicat");
    // The same plan is used again after the failure, so a refused write must not have used it up.
    EXPECT_TRUE(GravaDuplicatasManuais(banco(), d.documento, p));
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Duplicat").toInt(), 2);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2").toInt(), 2);
    EXPECT_EQ(banco().escalar("SELECT Cod_Banco FROM Notas WHERE Num_Nota = ?", {d.documento.numNota}).toInt(), 9);
}

TEST_P(Desdobramento, ManualRecusas)
{
    struct Caso {
        const char* nome;
        int fatModNf;
        int dias;  ///< due date from the entry date; 9999 for none
        bool semTipoDocumento;
        QStringList existentes;
        QString mensagem;
    };
    // Limits of installation 51: a due date one day before the entry is refused, and so is a first
    // instalment at 46 days, while 45 passes further down. The last case gives the number the
    // screen is going to propose, so it is taken before anything is typed.
    const Caso casos[] = {
        {"sem vencimento", 0, 9999, false, {}, "Informe a data de vencimento da duplicata!"},
        {"51: antes da entrada", 51, -1, false, {}, "Vencimento inválido !"},
        {"51: a primeira depois de 45 dias", 51, 46, false, {}, "Prazo maior que 45 dias !"},
        {"90: sem tipo de documento", 90, 30, true, {}, "Tipo de documento em branco"},
        {"numero ja planejado", 0, 30, false, {"0004711-A"}, "Duplicata ja existe"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().FatModNf = c.fatModNf;
        EntradaManual e;
        e.documento = {1, "0", 5, 4711, kDia};
        e.cabecalho = {{"NUM_NOTA", 4711}, {"COD_CLIFOR", 5}, {"DT_EMISSAO", kDia}};
        e.filial = {{"TIPO_DUPL", "AB"}, {"TDOC_COD", 2}};
        e.saldo = m(100);
        e.existentes = c.existentes;
        DuplManualLogica l(banco());
        l.mostra(e);
        l.vencimento = c.dias == 9999 ? QDate() : kDia.addDays(c.dias);
        l.banco = 9;
        // Cleared after mostra(), which may fill it from the branch's TDOC_COD.
        if (c.semTipoDocumento)
            l.tipoDocumento.reset();
        DialogosRoteiro r;
        r.mensagem(Casa::texto(c.mensagem), Botao::Ok);
        EXPECT_FALSE(l.grava());
        EXPECT_EQ(r.pendentes(), 0);
        // A refusal must leave no trace: nothing in the plan and the balance still at 100, so the
        // user can correct the entry and save again.
        EXPECT_TRUE(l.plano.duplicatas.empty());
        EXPECT_EQ(l.saldo, m(100));
    }
    // Installation 51: the second instalment may be 75 days out; 122: a
    // supplier's rows are payables. A value above the balance is warned of.
    contexto().FatModNf = 51;
    EntradaManual e;
    e.documento = {1, "0", 950000, 4711, kDia};
    e.cabecalho = {{"NUM_NOTA", 4711}, {"COD_CLIFOR", 950000}, {"DT_EMISSAO", kDia}};
    e.filial = {{"TIPO_DUPL", "AB"}};
    e.saldo = m(100);
    DuplManualLogica l(banco());
    l.mostra(e);
    EXPECT_FALSE(l.numeroHabilitado);
    l.valor = m(50);
    l.vencimento = kDia.addDays(45);
    ASSERT_TRUE(l.grava());
    l.valor = m(20);
    l.vencimento = kDia.addDays(75);
    ASSERT_TRUE(l.grava());
    // The installation is changed while the split is open, and the rules follow at once: the first
    // row was planned with SISTEMA 0, the third gets 1.
    contexto().FatModNf = 122;
    l.valor = m(40);
    l.vencimento = kDia.addDays(100);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Valor maior que o saldo"), Botao::Ok);
    // The value is checked on leaving the field: 100 - 50 - 20 leaves 30, and 40 is more than
    // that. It is a warning alone, so the save that follows is accepted and the balance drops to
    // -10.
    l.saiValor();
    ASSERT_TRUE(l.grava());
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(l.plano.duplicatas[0].value("SISTEMA").toString(), QStringLiteral("0"));
    EXPECT_EQ(l.plano.duplicatas[2].value("SISTEMA").toString(), QStringLiteral("1"));
    EXPECT_EQ(l.saldo, m(-10));
    // The split ends at a balance of exactly zero, so an overshoot of 10 does not close it.
    EXPECT_FALSE(l.concluida());
    contexto().FatModNf = 0;
}

TEST_P(Desdobramento, PorDiaParcelasIguais)
{
    struct Caso {
        const char* nome;
        double valor, icms;
        std::vector<const char*> dias;
        const char* transf;
        QStringList linhas;  ///< "number value days-from-issue"
        QString prazo;
        QString mensagem;
    };
    // Equal shares with the rounding left to the last row: 100 / 3 = 33.33 twice, then 33.34. The
    // term text is three digits per instalment without a separator, 030060090. The transfer is 12%
    // of 1000 = 120.00, replaced by the nearby ICMS of 120.05, which leaves 879.95; it falls due
    // on 31 March, 21 days on.
    const Caso casos[] = {
        {"30 e 60 sobre 1000", 1000, 0, {"30", "60"}, "", {"0004711-A 500 30", "0004711-B 500 60"}, "030060", {}},
        {"30, 60, 90 sobre 100: a ultima leva o centavo", 100, 0, {"30", "60", "90"}, "",
         {"0004711-A 33.33 30", "0004711-B 33.33 60", "0004711-C 33.34 90"}, "030060090", {}},
        {"30, vazio, 90: duas, a segunda na emissao", 100, 0, {"30", "", "90"}, "", {"0004711-A 50 30", "0004711-B 50 0"},
         "030000", {}},
        {"transferencia de 12% perto do ICMS", 1000, 120.05, {"30"}, "12", {"0004711-A 879.95 30", "0004711TI 120.05 21"}, "030",
         {}},
        {"prazo que nao e numero", 100, 0, {"30", "6x"}, "", {}, {}, "Prazo 2 inválido: '6x' não é um número de dias."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradaDias e;
        e.documento = {1, "0", 5, 4711, kDia};
        e.cabecalho = {{"NUM_NOTA", 4711}, {"COD_CLIFOR", 5}, {"DT_EMISSAO", kDia}, {"VLR_ICMS", c.icms}};
        e.filial = {{"TIPO_DUPL", "ABC"}};
        e.valor = m(c.valor);
        DuplDiasLogica l(banco());
        l.mostra(e);
        for (size_t k = 0; k < c.dias.size(); ++k)
            l.dias[k] = QString::fromLatin1(c.dias[k]);
        l.transfIcms = QString::fromLatin1(c.transf);
        DialogosRoteiro r;
        if (!c.mensagem.isEmpty())
            r.mensagem(Casa::texto(c.mensagem), Botao::Ok);
        // A day that is not a number makes the rebuild fail as a whole: one message, a false
        // result and no rows, not even for the valid 30.
        EXPECT_EQ(l.reconstroi(), c.mensagem.isEmpty());
        EXPECT_EQ(r.pendentes(), 0);
        QStringList linhas;
        for (const QVariantMap& x : l.linhas)
            linhas << QStringLiteral("%1 %2 %3")
                          .arg(x.value("DUPLICATA").toString())
                          .arg(x.value("VALOR").toDouble())
                          .arg(kDia.daysTo(x.value("DATA_VEN").toDate()));
        EXPECT_EQ(linhas, c.linhas);
        if (c.mensagem.isEmpty()) {
            EXPECT_EQ(l.prazo, c.prazo);
            EXPECT_TRUE(l.grava());
        }
    }
    // A row taken out with "-": the total no longer closes.
    EntradaDias e;
    e.documento = {1, "0", 5, 4711, kDia};
    // The stored term text is enough to rebuild the grid on opening: 030060 gives two rows of 50.
    e.cabecalho = {{"NUM_NOTA", 4711}, {"DT_EMISSAO", kDia}, {"PRAZO", "030060"}};
    e.filial = {{"TIPO_DUPL", "AB"}};
    e.valor = m(100);
    DuplDiasLogica l(banco());
    l.mostra(e);
    ASSERT_EQ(l.linhas.size(), 2u);
    // Removing a row does not share its value out again: 50 is left against 100, and the save is
    // refused.
    l.exclui(0);
    DialogosRoteiro r;
    r.mensagem(Casa::contem("Atenção : Valor das duplicatas não fecha com valor da nota fiscal!"), Botao::Ok);
    EXPECT_FALSE(l.grava());
    EXPECT_EQ(r.pendentes(), 0);
    // A settled receivable blocks every rebuild.
    e.DuplicataNotaBaixada = true;
    r.mensagem(Casa::texto("Impossivel alterar NF com duplicata ja baixada"), Botao::Ok);
    l.mostra(e);
    EXPECT_TRUE(l.linhas.empty());
    EXPECT_EQ(r.pendentes(), 0);
}

TEST_P(Desdobramento, NossoNumeroPedidoPorDuplicataAntesDaGravacao)
{
    contexto().FatModNf = 119;
    DesdobDupliLogica l(banco());
    l.mostra(entrada(10));
    // Called directly on the logic, which stands for the choice in the combo box. The two
    // instalments mean two questions, answered in the order of the rows.
    l.escolheVencimento(7);
    DialogosRoteiro r;
    r.dialogo("TfoRecebeNossoNumero", [](QDialog& d) {
        auto& w = static_cast<TfoRecebeNossoNumero&>(d);
        EXPECT_EQ(w.Label3->text(), QStringLiteral("0004711-A"));
        w.Edit1->setText("00012345");
        w.BotaoOk->click();
        return d.result();
    });
    // Cancelling the question does not stop the save: the second receivable is planned without
    // NUM_REGIST, which is absent rather than empty.
    r.dialogo("TfoRecebeNossoNumero", [](QDialog& d) {
        static_cast<TfoRecebeNossoNumero&>(d).BotaoCancelar->click();
        return d.result();
    });
    ASSERT_TRUE(l.grava());
    EXPECT_EQ(r.pendentes(), 0);
    ASSERT_EQ(l.plano.duplicatas.size(), 2u);
    // Kept as text, so the leading zeros survive.
    EXPECT_EQ(l.plano.duplicatas[0].value("NUM_REGIST").toString(), QStringLiteral("00012345"));
    EXPECT_FALSE(l.plano.duplicatas[1].contains("NUM_REGIST"));
    contexto().FatModNf = 0;
}

// TEST_P cases run through an instantiation like this one; the plain TEST on the accounting lines
// needs no database and runs once.
KRAV_NOS_DOIS_MOTORES(Desdobramento);
