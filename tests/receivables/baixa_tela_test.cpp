// The settlement screen as a clerk uses it, on both engines: the client and
// its receivables, "Baixar" and "OK" with every question asked before the
// write and the rows written together, the checks that stop it, interest,
// discount, alteration, the call-in values, the totals bar, and the window
// by keyboard.
#include "baixa_fixture.h"
#include "support/moeda_teste.h"

#include "data/dataset.h"
#include "receivables/TFoBaixaDupli.h"
#include "receivables/TFoConsDupliVencto.h"
#include "receivables/TfoEmiteBoleto.h"
#include "receivables/TfoEmiteDuplicata.h"
#include "receivables/TfoBaixaJuros.h"
#include "receivables/TfoImprAutenticacao.h"
#include "receivables/TfoInformaPrevCaixa.h"
#include "receivables/TfoLancaContabil.h"
#include "receivables/baixa_tela.h"
#include "receivables/grade_duplicatas.h"
#include "data/sessao.h"
#include "services/log_sistema.h"
#include "services/permissoes.h"
#include "services/tabelas_servicos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;
using krav::teste::kHojeBaixa;

namespace {

using krav::teste::m;

// The tests call BaixaDupliLogica directly in place of a window, so what the clerk would see is
// read from `tela` and what he typed from `baixa`; the keyboard and check box tests build the real
// TFoBaixaDupli instead. abre() brings the screen to the point just before "Baixar", a
// DialogosRoteiro answers whatever comes up, and the rows are then read back with SQL.
class BaixaNaTela : public teste::EmpresaBaixa {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the row below goes into the database it
        // prepares. Account 500 is the counterpart that the accounting tests type in, and CAIXA is
        // the name the entry dialog finds for it.
        EmpresaBaixa::SetUp();
        gravaLinha("Contas", {{"Filial", 1}, {"Cod_Reduz", 500}, {"Nome", "CAIXA"}});
    }
    /// The screen opened on client 7's receivable `numero`.
    BaixaDupliLogica& abre(const QString& numero)
    {
        // The new screen is built before the old one is released, and that release ends any
        // reference handed out by an earlier abre(). A test that opens several receivables in a
        // loop must take the reference again on each turn.
        l_ = std::make_unique<BaixaDupliLogica>();
        // Fixed before FormShow, so that the days late and the proposed payment date count from
        // 10/03/2026 and not from the clock.
        l_->hoje = kHojeBaixa;
        EXPECT_TRUE(l_->FormShow());
        l_->edCodCliforChange(QStringLiteral("7"));
        l_->Button1Click();
        EXPECT_TRUE(l_->tela.painelDuplicatas);
        // "Baixar" works on the row where the list stands, so a client with several receivables
        // needs the list moved to the wanted one first.
        EXPECT_TRUE(l_->duplicatas().Locate("DUPLICATA", QVariantList{numero}));
        return *l_;
    }
    // One string per settlement, its columns parted by blanks: "2 2.75 2" is sequence 2, amount
    // 2.75, history code 2.
    QStringList baixas(const QString& numero)
    {
        return linhas("SELECT Num_Seq, VALOR, Cod_Histo FROM Baixadpl WHERE DUPLICATA = ? ORDER BY Num_Seq", 3, {numero});
    }
    QStringList auditoria()
    {
        // The log table's name is derived from a date, and here that is the real current day, not
        // the fixed kHojeBaixa. The table need not exist before something is logged, so its
        // absence counts as an empty log instead of failing the query.
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        return banco().existeTabela(tabela)
                   ? linhas(QStringLiteral("SELECT Acao, Log FROM %1 WHERE Janela = 'FoBaixaDupli'").arg(tabela), 2)
                   : QStringList();
    }
    // Held by the fixture because abre() returns a reference that must outlive the call.
    std::unique_ptr<BaixaDupliLogica> l_;
};

/// Scripts the authentication dialog: closed without printing.
void fechaAutenticacao(DialogosRoteiro& r)
{
    r.dialogo("TfoImprAutenticacao", [](QDialog& d) {
        static_cast<TfoImprAutenticacao&>(d).btFechar->click();
        return d.result();
    });
}

} // namespace

TEST_P(BaixaNaTela, OkPerguntaTudoAntesEGravaTudoJunto)
{
    // 'S' asks for the client's credit and, when a counterpart account was typed, for its debit
    // too. 'A', used in the alteration test, asks for the counterpart's side alone.
    banco().executa("UPDATE CRECFG SET Contabil = 'S' WHERE Filial = 1");
    duplicata("D1", 100, kHojeBaixa.addDays(5));
    BaixaDupliLogica& l = abre("D1");
    l.BotaoIncluirClick();
    ASSERT_TRUE(l.tela.abaBaixa);
    EXPECT_EQ(l.SequenciaBaixa, 1);
    EXPECT_EQ(l.baixa.valor, m(100));
    EXPECT_EQ(l.baixa.dataPagamento, QStringLiteral("10/03/2026"));
    EXPECT_EQ(l.tela.foco, QStringLiteral("Historico"));
    l.baixa.historico = 4;  // "DESPESA": asks for the interest mark
    l.baixa.formaPagto = 6; // a cheque: the forecast is required
    l.baixa.banco = 9;
    l.baixa.cheque = QStringLiteral("123");
    l.baixa.contaContabil = QStringLiteral("500");
    // The answers are scripted before "OK" is pressed, because BotaoOkClick goes through its
    // dialogs and messages within that one call.
    DialogosRoteiro r;
    r.dialogo("TfoInformaPrevCaixa", [&](QDialog& d) {
        auto& w = static_cast<TfoInformaPrevCaixa&>(d);
        EXPECT_EQ(w.edDocumento->text(), QStringLiteral("D1"));
        EXPECT_EQ(w.edValor->text(), QStringLiteral("100,00"));
        w.edConta->setText(QStringLiteral("55"));
        // Refused with a message while the dialog stays open, so the same handler can fill in the
        // agency and press again.
        w.Button1->click();  // no agency yet
        w.edAgencia->setText(QStringLiteral("0001"));
        w.Button1->click();
        return d.result();
    });
    // Raised by the first Button1 click, while the forecast handler is still running; hence its
    // place after that dialog and before the history question.
    r.mensagem(Casa::texto(QStringLiteral("Agencia não selecionado!!!")), Botao::Ok);
    // After this Ok the receivable is expected with DEVE_JURO at 'S', checked below.
    r.mensagem(Casa::texto(QStringLiteral("DESPESA => DUPLICATA: D1")).titulo(QStringLiteral("Historico com opcao de juros/Despesas em aberto")),
               Botao::Ok);
    r.dialogo("TfoLancaContabil", [&](QDialog& d) {
        auto& w = static_cast<TfoLancaContabil&>(d);
        // Nothing is written while the questions are asked.
        EXPECT_FALSE(banco().emTransacao());
        EXPECT_EQ(conta("Baixadpl"), 0);
        // The client's side of the entry: the account offered is the client code 7, at credit, and
        // the text is put together from the history's name, the receivable and the client's name.
        EXPECT_EQ(w.edConta->text(), QStringLiteral("7"));
        EXPECT_EQ(w.edHistorico->text(), QStringLiteral("DESPESA - D1 JOSE DA SILVA"));
        EXPECT_EQ(w.cbDebCred->currentText(), QStringLiteral("CREDITO"));
        w.btOk->click();
        return d.result();
    });
    // The counterpart's side: account 500 from the settlement, at debit. The proposed text is
    // overwritten, and the typed one must be what reaches Loteictb.
    r.dialogo("TfoLancaContabil", [](QDialog& d) {
        auto& w = static_cast<TfoLancaContabil&>(d);
        EXPECT_EQ(w.edConta->text(), QStringLiteral("500"));
        EXPECT_EQ(w.cbConta->currentText(), QStringLiteral("CAIXA"));
        EXPECT_EQ(w.cbDebCred->currentText(), QStringLiteral("DEBITO"));
        w.edHistorico->setText(QStringLiteral("RECEBIDO EM CHEQUE"));
        w.btOk->click();
        return d.result();
    });
    l.BotaoOkClick();
    // An answer left over would mean that a question was skipped.
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_FALSE(l.tela.abaBaixa);
    EXPECT_EQ(baixas("D1"), QStringList({"1 100 4"}));
    EXPECT_EQ(linhas("SELECT PAGOVEND, TDoc_Cod, Cod_Contab, NR_CHEQUE, FormaPagto, DATA_LANC FROM Baixadpl", 6),
              QStringList({"ANA 2 500 123 6 2026-03-10"}));
    // Balance and days late: 100 - 100 = 0, and 10/03 against a due date of 15/03 gives -5,
    // negative while the receivable is not yet due.
    EXPECT_EQ(saldo("D1"), QStringLiteral("0 -5"));
    EXPECT_EQ(linhas("SELECT DEVE_JURO FROM Duplicat WHERE DUPLICATA = 'D1'", 1), QStringList({"S"}));
    EXPECT_EQ(linhas("SELECT Documento, Conta, Agencia, Loja, Num_Nota FROM Cheque", 5), QStringList({"D1 55 0001 3 4711"}));
    // The batch number is the settlement day written as digits: 10/03/2026 gives 20260310.
    EXPECT_EQ(linhas("SELECT Num_Lote, Tipo_Lote FROM LOTECTB", 2), QStringList({"20260310 6"}));
    // Read in writing order, credit first. D_C is 1 for the credit and 0 for the debit. The cheque
    // number 123 goes on the debit row, while the client's row shows "-" there. Both carry
    // Num_Baixa 1, the sequence of the settlement they belong to.
    EXPECT_EQ(linhas("SELECT Cod_Reduz, VLR_CONTAB, D_C, Num_Baixa, HISTORICO, Cheque, ANO_MES, CodNegocio FROM Loteictb "
                     "ORDER BY Autoincremento",
                     8),
              QStringList({"7 100 1 1 DESPESA - D1 JOSE DA SILVA - 202603 3", "500 100 0 1 RECEBIDO EM CHEQUE 123 202603 3"}));
    EXPECT_EQ(auditoria(), QStringList({"I Inclusao de Baixa de Duplicata D1 |CodClifor 7 |Dt Entrada01/02/2026 |Dt Pagto 10/03/2026"}));
    // The list stands on the receivable again, with its settlement.
    EXPECT_EQ(l.duplicatas()["DUPLICATA"].AsString(), QStringLiteral("D1"));
    EXPECT_EQ(l.baixas().RecordCount(), 1);
    // The next settlement starts from the values of the row just written.
    EXPECT_EQ(l.lembrados.historico, 4);
    EXPECT_EQ(l.lembrados.contaContabil, 500);
    EXPECT_EQ(l.lembrados.formaPagto, 6);
}

// Each case breaks one rule, then checks that "OK" reports it, stays on the settlement tab and
// leaves settlements, cheques and balance as they were.
TEST_P(BaixaNaTela, OkRecusadoNaoGravaNada)
{
    struct Caso {
        const char* nome;
        int fat;
        std::function<void(BaixaDupliLogica&)> prepara;  ///< after "Baixar"
        std::function<void(DialogosRoteiro&)> roteiro;
        bool caixa = false;  ///< the branch controls the cash
    };
    const auto mensagem = [](const char* t) {
        // The text is captured as a bare pointer, which holds because the cases pass string
        // literals, and those live for the whole run. A pointer into a temporary string would
        // dangle by the time the script is built.
        return [t](DialogosRoteiro& r) { r.mensagem(Casa::texto(QString::fromUtf8(t)), Botao::Ok); };
    };
    const Caso casos[] = {
        {"sem historico", 1, [](BaixaDupliLogica& l) { l.baixa.historico.reset(); }, mensagem("Historico em branco")},
        {"caixa sem operador", 1, [](BaixaDupliLogica&) {}, mensagem("Operador em branco"), true},
        {"167 sem forma de pagamento", 167, [](BaixaDupliLogica&) {}, mensagem("Forma de Pagamento em branco")},
        {"112 com desconto sem o tipo", 112, [](BaixaDupliLogica& l) { l.descontoDigitado(m(5)); },
         mensagem("Você deve escolher Percentual ou Valor para desconto!")},
        {"cheque sem a previsao", 1, [](BaixaDupliLogica& l) { l.baixa.formaPagto = 6; },
         [](DialogosRoteiro& r) {
             r.dialogo("TfoInformaPrevCaixa", [](QDialog& d) {
                 // Giving up the forecast closes its dialog without a complaint of its own; the
                 // refusal comes afterwards, as a separate message, because payment form 6
                 // requires the forecast.
                 static_cast<TfoInformaPrevCaixa&>(d).Button2->click();
                 return d.result();
             });
             r.mensagem(Casa::texto(QStringLiteral("Lançamento de fluxo de caixa obrigatório para esta forma de pagamento!!!")),
                        Botao::Ok);
         }},
        {"data da baixa que nao e data", 1, [](BaixaDupliLogica& l) { l.baixa.dataPagamento = QStringLiteral("31/02/2026"); },
         [](DialogosRoteiro& r) { r.mensagem(Casa::contem(QStringLiteral("Data da Baixa inválida")), Botao::Ok); }},
        {"periodo fechado", 1,
         [this](BaixaDupliLogica&) {
             // Puts the closing date at 15/03, later than the payment date of 10/03. It is changed
             // after "Baixar", so "OK" has to notice a date that was not there when the tab
             // opened.
             banco().executa("UPDATE CRECFG SET Data = ? WHERE Filial = 1", {banco().paraMotor(kHojeBaixa.addDays(5), TipoCampo::Date)});
         },
         [](DialogosRoteiro& r) { r.mensagem(Casa::qualquer(), Botao::Ok); }},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The mode, the cash control and the closing date are set again on each turn, so no case
        // inherits what an earlier one left.
        contexto().FatModNf = c.fat;
        banco().executa("UPDATE Filial SET FechaCaixa = ? WHERE Filial = 1", {c.caixa});
        banco().executa("UPDATE CRECFG SET Data = NULL WHERE Filial = 1");
        const QString numero = QStringLiteral("C%1").arg(++n);
        duplicata(numero, 100, kHojeBaixa.addDays(5));
        BaixaDupliLogica& l = abre(numero);
        l.BotaoIncluirClick();
        ASSERT_TRUE(l.tela.abaBaixa);
        // Set before prepara, because the first case takes the history away again.
        l.baixa.historico = 1;
        c.prepara(l);
        DialogosRoteiro r;
        c.roteiro(r);
        l.BotaoOkClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_TRUE(l.tela.abaBaixa);
        EXPECT_EQ(conta("Baixadpl"), 0);
        EXPECT_EQ(conta("Cheque"), 0);
        // The balance is untouched. The -5 was stored when abre() listed the client's receivables,
        // not by the refused "OK".
        EXPECT_EQ(saldo(numero), QStringLiteral("100 -5"));
    }
}

// What "Baixar" does on a paid receivable depends on FatModNf: 1 refuses with a message and leaves
// the button enabled, 167 refuses and disables it, 53 opens a further settlement.
TEST_P(BaixaNaTela, DuplicataJaBaixada)
{
    struct Caso {
        int fat;
        bool abre;
        bool baixarHabilitado;
    };
    const Caso casos[] = {{1, false, true}, {53, true, true}, {167, false, false}};
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fat);
        contexto().FatModNf = c.fat;
        const QString numero = QStringLiteral("J%1").arg(++n);
        duplicata(numero, 100, kHojeBaixa);
        // Pays the full 100 beforehand, so the settlement that 53 opens is the second in sequence.
        baixa(numero, 100, 1, kHojeBaixa, 1);
        BaixaDupliLogica& l = abre(numero);
        DialogosRoteiro r;
        if (!c.abre)
            r.mensagem(Casa::texto(QStringLiteral("Este documento já está baixado!")), Botao::Ok);
        l.BotaoIncluirClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(l.tela.abaBaixa, c.abre);
        EXPECT_EQ(l.tela.baixarHabilitado, c.baixarHabilitado);
        if (c.abre) {
            // 53 takes a settlement of 0.00 on a paid receivable.
            EXPECT_EQ(l.baixa.valor, Moeda());
            EXPECT_EQ(l.SequenciaBaixa, 2);
        }
    }
}

// Ten days late is still within the grace period, eleven is past it. The dialog then counts the
// full 11 days, grace included: 252.75 - 250.00 = 2.75, which is 0.25 for each day late.
TEST_P(BaixaNaTela, JurosDepoisDaCarenciaEmDuasLinhas)
{
    contexto().FatModNf = 142;
    struct Caso {
        int diasAtraso;
        bool juros;
    };
    for (const Caso& c : {Caso{10, false}, Caso{11, true}}) {
        SCOPED_TRACE(c.diasAtraso);
        banco().executa("DELETE FROM Baixadpl");
        const QString numero = QStringLiteral("V%1").arg(c.diasAtraso);
        // Due on 28/02/2026 for the 10 days and on 27/02/2026 for the 11.
        duplicata(numero, 250, kHojeBaixa.addDays(-c.diasAtraso));
        BaixaDupliLogica& l = abre(numero);
        l.BotaoIncluirClick();
        ASSERT_TRUE(l.tela.abaBaixa);
        EXPECT_EQ(l.tela.foco, QStringLiteral("Valor"));
        DialogosRoteiro r;
        if (c.juros)
            r.dialogo("TfoBaixaJuros", [](QDialog& d) {
                auto& w = static_cast<TfoBaixaJuros&>(d);
                EXPECT_EQ(w.edDias->text(), QStringLiteral("11"));
                EXPECT_EQ(w.edTotal->text(), QStringLiteral("252,75"));
                w.edAPagar->setText(QStringLiteral("252,75"));
                w.btOk->click();
                return d.result();
            });
        // Entering the amount field is where the interest dialog comes up; at 10 days late it
        // passes without a question.
        l.DBEdit4Enter();
        // Once the interest is accepted the amount can no longer be typed over; without interest
        // it stays open.
        EXPECT_EQ(l.tela.valorSomenteLeitura, c.juros);
        l.baixa.historico = 1;
        // Scripted after the interest dialog, because the authentication comes up later, on "OK".
        fechaAutenticacao(r);
        l.BotaoOkClick();
        EXPECT_EQ(r.pendentes(), 0);
        // The 252.75 is split: 250.00 under the chosen history 1, and the 2.75 in a row of its own
        // with the next sequence and history 2.
        EXPECT_EQ(baixas(numero), c.juros ? QStringList({"1 250 1", "2 2.75 2"}) : QStringList({"1 250 1"}));
        // The interest row does not count against the balance: 250 - 250 = 0, not -2.75.
        EXPECT_EQ(saldo(numero), QStringLiteral("0 %1").arg(c.diasAtraso));
        if (c.juros) {
            // The next settlement starts from the interest row.
            EXPECT_EQ(l.lembrados.historico, 2);
            EXPECT_EQ(l.lembrados.contaContabil, 0);
        }
    }
}

// Leaving the interest dialog with Escape does not mean settling without interest: the settlement
// tab closes and nothing is written.
TEST_P(BaixaNaTela, JurosDesistidoTerminaABaixa)
{
    contexto().FatModNf = 51;
    duplicata("V1", 100, kHojeBaixa.addDays(-20));
    BaixaDupliLogica& l = abre("V1");
    l.BotaoIncluirClick();
    ASSERT_TRUE(l.tela.abaBaixa);
    DialogosRoteiro r;
    r.dialogo("TfoBaixaJuros", [](QDialog& d) {
        d.reject();  // Escape
        return d.result();
    });
    l.DBEdit4Enter();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_FALSE(l.tela.abaBaixa);
    EXPECT_EQ(conta("Baixadpl"), 0);
}

// Ten percent of 33.33 is 3.333, kept as 3.33. The amount received is what remains, 33.33 - 3.33 =
// 30.00, so the two rows add up to the original and the balance ends at exactly 0.
TEST_P(BaixaNaTela, DescontoEmCentavos)
{
    contexto().FatModNf = 112;
    duplicata("E1", 33.33, kHojeBaixa.addDays(5));
    BaixaDupliLogica& l = abre("E1");
    l.BotaoIncluirClick();
    ASSERT_TRUE(l.tela.descontoVisivel);
    l.baixa.historico = 1;
    l.descontoDigitado(m(10));
    // Until a type is chosen the typed 10 is neither percentage nor amount, and mode 112 refuses
    // such a discount on "OK". This call makes it a percentage.
    l.cbPerClick(true);
    EXPECT_EQ(l.baixa.valorDesconto, m(3.33));
    DialogosRoteiro r;
    fechaAutenticacao(r);
    l.BotaoOkClick();
    EXPECT_EQ(r.pendentes(), 0);
    // The money received goes under history 1 and the discount into a second row under history 9.
    EXPECT_EQ(baixas("E1"), QStringList({"1 30 1", "2 3.33 9"}));
    EXPECT_EQ(saldo("E1"), QStringLiteral("0 -5"));
}

TEST_P(BaixaNaTela, AlterarTrocaALinhaESeusLancamentos)
{
    banco().executa("UPDATE CRECFG SET Contabil = 'A' WHERE Filial = 1");
    duplicata("L1", 100, kHojeBaixa);
    BaixaDupliLogica& l = abre("L1");
    l.BotaoIncluirClick();
    l.baixa.historico = 1;
    l.baixa.valor = m(60);
    l.baixa.contaContabil = QStringLiteral("500");
    DialogosRoteiro r;
    const auto ok = [](QDialog& d) {
        static_cast<TfoLancaContabil&>(d).btOk->click();
        return d.result();
    };
    r.dialogo("TfoLancaContabil", ok);
    l.BotaoOkClick();
    EXPECT_EQ(linhas("SELECT Cod_Reduz, VLR_CONTAB, Num_Baixa FROM Loteictb", 3), QStringList({"500 60 1"}));
    // Without a counterpart account "A" writes only the day's header.
    l.BotaoIncluirClick();
    l.baixa.historico = 1;
    l.baixa.valor = m(10);
    // A new settlement starts from the values of the last one, account 500 among them, so the
    // account has to be emptied to get a settlement without a counterpart.
    l.baixa.contaContabil.clear();
    l.BotaoOkClick();
    // The second settlement falls on the same day and shares the header made by the first.
    EXPECT_EQ(conta("LOTECTB"), 1);
    EXPECT_EQ(conta("Loteictb"), 1);
    // "Alterar" works on the settlement where this list stands, so the list is moved from wherever
    // the last "OK" left it.
    ASSERT_TRUE(l.baixas().Locate("Num_Seq", QVariantList{1}));
    l.BotaoAlterarClick();
    ASSERT_TRUE(l.tela.abaBaixa);
    EXPECT_EQ(l.ModoBaixa, QStringLiteral("A"));
    EXPECT_EQ(l.baixa.valor, m(60));
    EXPECT_EQ(l.baixa.contaContabil, QStringLiteral("500"));
    l.baixa.valor = m(70);
    r.dialogo("TfoLancaContabil", ok);
    l.BotaoOkClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(baixas("L1"), QStringList({"1 70 1", "2 10 1"}));
    EXPECT_EQ(saldo("L1"), QStringLiteral("20 0"));
    // There is still a single entry for Num_Baixa 1, now of 70: the entry of 60 was replaced, not
    // joined by a correcting one. The balance follows the new amount, 100 - 70 - 10 = 20.
    EXPECT_EQ(linhas("SELECT Cod_Reduz, VLR_CONTAB, Num_Baixa FROM Loteictb", 3), QStringList({"500 70 1"}));
    EXPECT_TRUE(auditoria().last().startsWith(QStringLiteral("E Edição de Baixa de Duplicata L1 |CodClifor 7 |Dt Entrada01/02/2026")));
}

TEST_P(BaixaNaTela, ChamadaParaBaixarFechaDepoisDoOk)
{
    duplicata("K1", 50, kHojeBaixa);
    duplicata("K2", 80, kHojeBaixa);
    // Built here and not through abre(), because the call-in values must be in place before
    // FormShow, which finds the client and the receivable from them and goes straight to the
    // settlement.
    BaixaDupliLogica l;
    l.hoje = kHojeBaixa;
    l.BancoDadosBaixa = QStringLiteral("tirvel");
    l.FilialChamada = QStringLiteral("1");
    l.ClienteChamada = QStringLiteral("7");
    // The second receivable is named, so a list left standing on K1 would propose 50 and not 80.
    l.DuplicataChamada = QStringLiteral("K2");
    l.AcaoChamada = QStringLiteral("Baixar");
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.tela.abaBaixa);
    EXPECT_EQ(l.baixa.valor, m(80));
    l.baixa.historico = 1;
    l.BotaoOkClick();
    EXPECT_TRUE(l.tela.fechar);
    EXPECT_EQ(saldo("K2"), QStringLiteral("0 0"));
    EXPECT_EQ(saldo("K1"), QStringLiteral("50 0"));
}

TEST_P(BaixaNaTela, TotaisDoClienteComDiasDeHoje)
{
    duplicata("T1", 100, kHojeBaixa.addDays(-5));
    duplicata("T2", 40, kHojeBaixa.addDays(5));
    duplicata("T3", 70, kHojeBaixa.addDays(-2));
    baixa("T3", 70, 1, kHojeBaixa, 1);
    // With a balance of 0, T3 counts in neither sum although its due date has passed: 100 overdue,
    // 40 to come, 140 in total, and 1000 - 140 = 860 left of the limit.
    banco().executa("UPDATE Duplicat SET Saldo = 0 WHERE DUPLICATA = 'T3'");
    // Another station holds T2: it keeps its days, without a question.
    std::unique_ptr<Banco> outra = amb().outraConexao();
    // Works through the second connection, so it is declared after it and destroyed before it.
    Table t(QStringLiteral("Duplicat"), outra.get());
    t.Open();
    ASSERT_TRUE(t.Locate("DUPLICATA", QVariantList{QStringLiteral("T2")}));
    // Edit() holds the row for this other station until Cancel().
    t.Edit();
    BaixaDupliLogica& l = abre("T1");
    EXPECT_EQ(saldo("T1"), QStringLiteral("100 5"));
    EXPECT_EQ(saldo("T2"), QStringLiteral("40 0"));
    EXPECT_EQ(l.tela.vencido.trimmed(), QStringLiteral("100,00"));
    EXPECT_EQ(l.tela.vencer.trimmed(), QStringLiteral("40,00"));
    EXPECT_EQ(l.tela.total.trimmed(), QStringLiteral("140,00"));
    EXPECT_EQ(l.tela.limite.trimmed(), QStringLiteral("1.000,00"));
    EXPECT_EQ(l.tela.saldo.trimmed(), QStringLiteral("860,00"));
    t.Cancel();
    // With the row free again, the same recalculation now stores T2's -5.
    l.AtualizaTotaisCliente();
    EXPECT_EQ(saldo("T2"), QStringLiteral("40 -5"));
    // "Só em aberto" leaves the paid one out.
    EXPECT_EQ(l.duplicatas().RecordCount(), 3);
    l.CheckBox1Click(true);
    EXPECT_EQ(l.duplicatas().RecordCount(), 2);
}

// Cancelar gives up waiting for the row, but the settlement tab keeps what was typed. Once the
// other station lets go, a second "OK" goes through with the same values.
TEST_P(BaixaNaTela, RegistroPresoNoOkNaoGravaNada)
{
    duplicata("H1", 100, kHojeBaixa);
    BaixaDupliLogica& l = abre("H1");
    l.BotaoIncluirClick();
    l.baixa.historico = 1;
    std::unique_ptr<Banco> outra = amb().outraConexao();
    Table t(QStringLiteral("Duplicat"), outra.get());
    t.Open();
    ASSERT_TRUE(t.Locate("DUPLICATA", QVariantList{QStringLiteral("H1")}));
    t.Edit();
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QStringLiteral("Existe outro usuário alterando este registro")), Botao::Cancelar);
    l.BotaoOkClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_TRUE(l.tela.abaBaixa);
    EXPECT_EQ(conta("Baixadpl"), 0);
    t.Cancel();
    l.BotaoOkClick();
    EXPECT_FALSE(l.tela.abaBaixa);
    EXPECT_EQ(saldo("H1"), QStringLiteral("0 0"));
}

TEST_P(BaixaNaTela, JanelaPeloTeclado)
{
    duplicata("W1", 100, kHojeBaixa.addDays(-3));
    TFoBaixaDupli w;
    w.logica.hoje = kHojeBaixa;
    w.show();
    // Qt reports a focus widget for the active window, so the focus checks below depend on the
    // activation having been processed.
    w.activateWindow();
    QApplication::processEvents();
    const auto tecla = [](QObject* alvo, int k) {
        // The key goes straight to the given widget, whatever has the focus. The events are
        // processed afterwards, so page and focus changes still queued are done before the next
        // check.
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(alvo, &e);
        QApplication::processEvents();
    };
    EXPECT_EQ(w.Paineis->currentIndex(), 0);
    w.edCodClifor->setFocus();
    QApplication::processEvents();
    w.edCodClifor->setText(QStringLiteral("7"));
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // make the window react as it would to a clerk.
    emit w.edCodClifor->textEdited(QStringLiteral("7"));
    tecla(w.gradeClientes, Qt::Key_Return);
    EXPECT_EQ(w.Paineis->currentIndex(), 1);
    EXPECT_EQ(w.lTotal->text().trimmed(), QStringLiteral("100,00"));
    EXPECT_EQ(w.gradeDuplicatas->cor(0), CorDuplicata::Vencida);
    tecla(w.BotaoIncluir, Qt::Key_Return);
    EXPECT_EQ(w.Abas->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w.cbHistorico);
    EXPECT_EQ(w.DBEdit4->text(), QStringLiteral("100,00"));
    // Enter goes on through the fields; Escape drops the settlement, not
    // the screen.
    tecla(w.cbHistorico, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.DBEdit4);
    tecla(w.DBEdit4, Qt::Key_Escape);
    EXPECT_EQ(w.Abas->currentIndex(), 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(conta("Baixadpl"), 0);
}

TEST_P(BaixaNaTela, EnterNaCaixaDeMarcarSegueSemMarcar)
{
    // On every receivable screen with check boxes, Enter on a box goes to
    // the next control and leaves the box as it was.
    duplicata("W1", 100, kHojeBaixa.addDays(-3));
    std::vector<std::unique_ptr<QDialog>> janelas;
    auto baixa = std::make_unique<TFoBaixaDupli>();
    // Stays valid after the move below: the vector takes over the pointer, and the dialog itself
    // does not change its place in memory.
    TFoBaixaDupli* b = baixa.get();
    janelas.push_back(std::move(baixa));
    janelas.push_back(std::make_unique<TFoConsDupliVencto>());
    janelas.push_back(std::make_unique<TfoEmiteBoleto>());
    janelas.push_back(std::make_unique<TfoEmiteDuplicata>(banco()));
    for (const auto& j : janelas) {
        SCOPED_TRACE(j->metaObject()->className());
        j->show();
        j->activateWindow();
        QApplication::processEvents();
        if (j.get() == b) {
            // The settlement's boxes are on its receivables panel.
            b->edCodClifor->setText(QStringLiteral("7"));
            emit b->edCodClifor->textEdited(QStringLiteral("7"));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(b->gradeClientes, &enter);
            QApplication::processEvents();
            ASSERT_EQ(b->Paineis->currentIndex(), 1);
        }
        int vistas = 0;
        for (QCheckBox* c : j->findChildren<QCheckBox*>()) {
            // A hidden or disabled box cannot take the focus, and the ASSERT below would end the
            // test on it.
            if (!c->isVisible() || !c->isEnabled())
                continue;
            c->setFocus();
            QApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), c) << c->text().toStdString();
            const bool marcada = c->isChecked();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(c, &enter);
            QApplication::processEvents();
            // Checks that the focus has left the box, not which control received it.
            EXPECT_NE(QApplication::focusWidget(), c) << c->text().toStdString();
            EXPECT_EQ(c->isChecked(), marcada) << c->text().toStdString();
            ++vistas;
        }
        // Without this, a screen whose boxes were all skipped would pass with nothing checked.
        EXPECT_GT(vistas, 0);
        j->close();
    }
}

TEST_P(BaixaNaTela, DireitosSoPeloLancadorESenhaSemLinhaLivre)
{
    defineTabelasServicos();
    for (const char* t : {"GruposUsuarios", "GruposPorUsuario", "PermissoesPorGrupo", "permissoes"})
        banco().garanteTabela(QString::fromLatin1(t));
    banco().executa("INSERT INTO GruposUsuarios (CodigoGrupo, Ativo) VALUES ('CAIXA', 'S')");
    // BIA gets IncBaixaDpl by way of the group CAIXA; ANA is put in no group and so has no such
    // right.
    banco().executa("INSERT INTO GruposPorUsuario (CodFilGrupo, CodGrupo, CodUsuario) VALUES (1, 'CAIXA', 'BIA')");
    banco().executa("INSERT INTO PermissoesPorGrupo (CodGrupoUsuario, Permissao, NomePermissao) VALUES ('CAIXA', 1, 'IncBaixaDpl')");
    // Rights are cached, so the cache is dropped for the rows just inserted to count, and dropped
    // again at the end so that later tests do not inherit them.
    LiberaCachePermissoes();
    duplicata("G1", 100, kHojeBaixa);
    struct Caso {
        const char* nome;
        bool lancador;
        const char* usuario;
        int fat;
        bool abre;
    };
    const Caso casos[] = {
        {"inicio normal: sem direitos a consultar", false, "ANA", 1, true},
        {"pelo lancador, sem o direito: nada e nenhuma mensagem", true, "ANA", 1, false},
        {"pelo lancador, com o direito", true, "BIA", 1, true},
        {"senha 93 da 164 sem linha em Acesso: livre", false, "ANA", 164, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Contexto& ctx = contexto();
        // Both flags move together. With them off the rights are not consulted, which is how ANA
        // gets through in the first case.
        ctx.LoginExterno = ctx.UsuarioLogado = c.lancador;
        ctx.UsuarioAtual = QString::fromLatin1(c.usuario);
        ctx.NivelUsuario = QStringLiteral("USU");
        ctx.FatModNf = c.fat;
        BaixaDupliLogica& l = abre("G1");
        DialogosRoteiro r;
        // Without the right the screen and its list still open; it is "Baixar" that does nothing,
        // and silently.
        l.BotaoIncluirClick();
        EXPECT_EQ(l.tela.abaBaixa, c.abre);
        EXPECT_TRUE(r.perguntas().empty());
    }
    contexto().LoginExterno = contexto().UsuarioLogado = false;
    LiberaCachePermissoes();
}

TEST_P(BaixaNaTela, LoteNaEmpresaDaContabilidade)
{
    defineBancoInstalacao(abreBancoDaInstalacao());
    bancoInstalacao().garanteTabela(QStringLiteral("Empresa"));
    bancoInstalacao().executa("INSERT INTO Empresa (Codigo, Nome, Diretorio) VALUES (1, 'LOJA', 'EMPRESA'), (2, 'CONTABIL', 'CONTAB')");
    // Company 2 of the installation keeps its data in CONTAB; this connection reads back what the
    // settlement writes there.
    std::unique_ptr<Banco> contabil = amb().outraConexao(QStringLiteral("CONTAB"));
    contexto().FatModNf = 102;
    // Set before FormShow, after which the choice of company is expected on the screen.
    contexto().EmpresaDbAberta = true;
    banco().executa("UPDATE CRECFG SET Contabil = 'S' WHERE Filial = 1");
    duplicata("B1", 100, kHojeBaixa);
    BaixaDupliLogica l;
    l.hoje = kHojeBaixa;
    ASSERT_TRUE(l.FormShow());
    EXPECT_TRUE(l.tela.empresaContabilVisivel);
    EXPECT_EQ(l.empresas.size(), 2u);
    // The client "OK" waits for the company to be chosen.
    l.edCodCliforChange(QStringLiteral("7"));
    l.Button1Click();
    EXPECT_FALSE(l.tela.painelDuplicatas);
    l.escolheEmpresaContabil(QStringLiteral("CONTAB"));
    l.Button1Click();
    ASSERT_TRUE(l.duplicatas().Locate("DUPLICATA", QVariantList{QStringLiteral("B1")}));
    l.BotaoIncluirClick();
    l.baixa.historico = 1;
    DialogosRoteiro r;
    // One dialog, although Contabil is 'S': no counterpart account was typed, so just the client's
    // side is asked.
    r.dialogo("TfoLancaContabil", [](QDialog& d) {
        static_cast<TfoLancaContabil&>(d).btOk->click();
        return d.result();
    });
    l.BotaoOkClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(saldo("B1"), QStringLiteral("0 0"));
    // The settlement and the balance stay in this company's database, while the entry and its
    // header go to the chosen company alone.
    EXPECT_EQ(conta("Loteictb"), 0);
    EXPECT_EQ(contabil->escalar("SELECT COUNT(*) FROM Loteictb WHERE DOCUMENTO = 'B1'").toInt(), 1);
    EXPECT_EQ(contabil->escalar("SELECT COUNT(*) FROM LOTECTB").toInt(), 1);
    // The context outlives this test, so the flag is put back.
    contexto().EmpresaDbAberta = false;
}

// The balance is judged before the date: zero is paid even nine days past due, and a negative
// balance takes the default colour even when overdue.
TEST(CorDuplicata, SaldoEVencimentoContraHoje)
{
    const QDate hoje(2026, 3, 10);
    EXPECT_EQ(corDuplicata(Moeda(), hoje.addDays(-9), hoje), CorDuplicata::Paga);
    EXPECT_EQ(corDuplicata(m(1), hoje, hoje), CorDuplicata::VenceHoje);
    EXPECT_EQ(corDuplicata(m(1), hoje.addDays(-1), hoje), CorDuplicata::Vencida);
    EXPECT_EQ(corDuplicata(m(1), hoje.addDays(1), hoje), CorDuplicata::Padrao);
    EXPECT_EQ(corDuplicata(m(-1), hoje.addDays(-1), hoje), CorDuplicata::Padrao);
}

// Runs each TEST_P above once per engine. The colour test is a plain TEST because it needs no
// database.
KRAV_NOS_DOIS_MOTORES(BaixaNaTela);
