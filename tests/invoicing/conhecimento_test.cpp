// Road transport document: the checks of "Gravar" on plain values, and the
// numbering and the companion row on both engines.

#include "fatura_fixture.h"
#include "invoicing/gravacao/conhecimento.h"

#include "data/banco.h"

using namespace krav;

namespace {

// Follows a transport document from its checks to its stored row. ConfereConhecimento decides on
// plain values, without a database. The storage functions then write, read and delete the row, and
// find the last number among the note headers. Last comes the dialog, which fills the open header
// and leaves the document in conhecimentoPendente() until the Transporte step writes it inside the
// save's transaction. The dialog tests share global hooks, so their fixture puts these back after
// each test.
Moeda M(double v) { return Moeda::deDouble(v); }

// The defaults make a party that passes the checks: active, with a document number and a state. A
// case spoils only the argument it is about.
ParteConhecimento parte(int codigo, const char* cgc = "12345678000199", const char* uf = "SP", bool ativo = true)
{
    return {codigo, ativo, QString::fromLatin1(cgc), QString::fromLatin1(uf)};
}

// A document that passes as it is, with freight FOB, sender 5 and receiver 6. The total is set
// directly, so it does not depend on the components, which stay unset here.
Conhecimento conhecimento(int numero)
{
    Conhecimento c;
    c.filial = 1;
    c.numConhec = numero;
    c.emissao = QDate(2026, 3, 10);
    c.frete = QStringLiteral("FOB");
    c.remetente = 5;
    c.destinatario = 6;
    c.vlrTotal = M(109.75);
    return c;
}

} // namespace

// Freight 100 + others 2.50 + 0 + dispatch 1.25 + toll 6 = 109.75. The two 999 values would show
// at once if either entered the sum.
TEST(Conhecimento, TotalDosComponentes)
{
    Conhecimento c;
    c.vlrFrete = M(100);
    c.vlrOutros = M(2.5);
    c.vlrSecCat = M(0);
    c.vlrDespacho = M(1.25);
    c.vlrPedagio = M(6);
    c.vlrServ = M(999); // not a component
    c.vlrMerc = M(999);
    EXPECT_EQ(c.somaComponentes(), M(109.75));
}

TEST(Conhecimento, ConferenciaDoGravar)
{
    struct Caso {
        const char* nome;
        std::optional<ParteConhecimento> rem, dest;
        // False for an alteration, which keeps its number: 3 against a last number of 7 then gives
        // no message, even though it is in use.
        bool inclusao;
        // The expected number is `ultimo` + 1, so 0 means the first document should be 1.
        int numero, ultimo;
        bool usado;
        QStringList mensagens;
        // Two separate results. `parou` means the check ended at an error, and `liberada` stays
        // true in those cases. It is false only when a party lacks its document number, where the
        // check still runs to the end. A caller has to look at both.
        bool parou, liberada;
    };
    const auto ok = std::optional<ParteConhecimento>(parte(5));
    const auto dest = std::optional<ParteConhecimento>(parte(6));
    // A number out of sequence only warns: 5 with a last of 0 is accepted after the message. It
    // stops when the number is also in use, as 7 with a last of 7: first the warning for 8, then
    // the error. Two absent parties count as equal and get the "same party" message, while a
    // single absent one is asked for. A missing document number is excused when the state is "EX"
    // or empty.
    const Caso casos[] = {
        {"primeiro numero 1", ok, dest, true, 1, 0, false, {}, false, true},
        {"primeiro numero 5 avisa e grava", ok, dest, true, 5, 0, false, {"O número deste Conhecimento deve ser 1"}, false,
         true},
        {"igual ao ultimo", ok, dest, true, 7, 7, true,
         {"O número deste Conhecimento deve ser 8", "Já existe um Conhecimento com esse número"}, true, true},
        {"usado abaixo do ultimo", ok, dest, true, 3, 7, true,
         {"O número deste Conhecimento deve ser 8", "Já existe um Conhecimento com esse número"}, true, true},
        {"alteracao nao confere numero", ok, dest, false, 3, 7, true, {}, false, true},
        {"mesma parte", ok, ok, true, 1, 0, false, {"Remetente e Destinatário não podem ser o mesmo"}, true, true},
        {"nenhuma parte", std::nullopt, std::nullopt, true, 1, 0, false,
         {"Remetente e Destinatário não podem ser o mesmo"}, true, true},
        {"uma parte so", ok, std::nullopt, true, 1, 0, false, {"Informe o remetente e o destinatário"}, true, true},
        {"destinatario inativo", ok, parte(6, "1", "SP", false), true, 1, 0, false, {"Destinatário está inativo"}, true,
         true},
        {"sem documento: as duas e o aviso, nada gravado", parte(5, "", "SP"), parte(6, " ", "RJ"), true, 4, 0, false,
         {"Remetente sem CNPJ/CPF", "Destinatário sem CNPJ/CPF", "O número deste Conhecimento deve ser 1"}, false,
         false},
        {"exterior ou sem estado passa", parte(5, "", "EX"), parte(6, "", ""), true, 1, 0, false, {}, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const ConferenciaConhecimento r =
            ConfereConhecimento(conhecimento(c.numero), c.rem, c.dest, c.inclusao, c.ultimo, c.usado);
        EXPECT_EQ(r.mensagens, c.mensagens);
        EXPECT_EQ(r.parou, c.parou);
        EXPECT_EQ(r.liberada, c.liberada);
        // The header values are compared only when the check ran to its end. This includes the
        // case that is not released, so they are filled there as well.
        if (!r.parou) {
            EXPECT_EQ(r.codClifor, 6);
            EXPECT_EQ(r.frtCifFob, 2);
            EXPECT_EQ(r.vlrNota, M(109.75));
        }
    }
    Conhecimento cif = conhecimento(1);
    cif.frete = QStringLiteral("CIF");
    // CIF gives 1 and makes the sender, 5, the debtor. FOB gives 2 and makes the receiver, 6, the
    // debtor.
    EXPECT_EQ(ConfereConhecimento(cif, ok, dest, false, 0, false).frtCifFob, 1);
    EXPECT_EQ(DevedorConhecimento(cif), 5);
    EXPECT_EQ(DevedorConhecimento(conhecimento(1)), 6);
}

class ConhecimentoBanco : public teste::EmpresaFatura {
protected:
    // Stores a note header. The defaults are invoicing and branch 1, so a call names only what
    // sets its row apart.
    void nota(int numero, int tipo, const char* serie, const char* sistema = "F", int filial = 1)
    {
        teste::gravaLinha("Notas", {{"Filial", filial}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5},
                                    {"DT_ENTRADA", QDate(2026, 3, 1)}, {"SERIE", serie}, {"SISTEMA", sistema}});
    }
};

TEST_P(ConhecimentoBanco, UltimoNumeroEUsados)
{
    registraTabelaConhecimento();
    // With no document stored the last number is 0, so the first one expected is 1.
    EXPECT_EQ(UltimoNumeroConhecimento(banco(), 1), 0);
    nota(3, 4, "");
    nota(7, 4, " ");
    nota(9, 4, "CUP");      // coupon series
    nota(10, 4, "", "P");   // not invoicing
    nota(11, 1, "");        // an invoice
    nota(12, 4, "", "F", 2); // another branch
    // Only 3 and 7 count, with an empty and a blank series. Each of 9 to 12 is higher but differs
    // in one condition, so a filter that was lost would change the result.
    EXPECT_EQ(UltimoNumeroConhecimento(banco(), 1), 7);
    EXPECT_TRUE(ConhecimentoExiste(banco(), 1, 3));
    EXPECT_FALSE(ConhecimentoExiste(banco(), 1, 4));
    // Number 9 is stored, but with the coupon series, so it does not block a transport document of
    // that number.
    EXPECT_FALSE(ConhecimentoExiste(banco(), 1, 9));
}

TEST_P(ConhecimentoBanco, LinhaGravadaNaTransacaoDoCabecalho)
{
    registraTabelaConhecimento();
    Conhecimento c = conhecimento(8);
    c.vlrFrete = M(100);
    c.placaVeic = QStringLiteral("ABC1234");
    c.quantidade = 2.5;
    {
        // a header that fails undoes its companion row with it
        Transacao tr(banco());
        GravaConhecimento(banco(), c);
    }
    // The transaction left its scope without confirma(), so the row was undone.
    EXPECT_FALSE(LeConhecimento(banco(), 1, 8, c.emissao));
    {
        Transacao tr(banco());
        GravaConhecimento(banco(), c);
        tr.confirma();
    }
    // Branch, number and issue date together find the row. The same date must be given to read or
    // delete it.
    std::optional<Conhecimento> lido = LeConhecimento(banco(), 1, 8, c.emissao);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->vlrFrete, M(100));
    EXPECT_EQ(lido->vlrTotal, M(109.75));
    EXPECT_EQ(lido->placaVeic, QStringLiteral("ABC1234"));
    EXPECT_EQ(lido->quantidade, 2.5);
    EXPECT_EQ(lido->destinatario, 6);
    lido->vlrPedagio = M(6);
    GravaConhecimento(banco(), *lido); // alteration replaces the row
    EXPECT_EQ(LeConhecimento(banco(), 1, 8, c.emissao)->vlrPedagio, M(6));
    // Deletes by the same three values used for reading.
    ApagaConhecimento(banco(), 1, 8, c.emissao);
    EXPECT_FALSE(LeConhecimento(banco(), 1, 8, c.emissao));
}

KRAV_NOS_DOIS_MOTORES(ConhecimentoBanco);

// ---- the dialog over the header, and the row written by the save --------------

#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/conhecimento_tela.h"
#include "invoicing/gravacao/duplicatas_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

// Adds the dialog and the save step to the database fixture. The steps, the client lookup, the
// payer and the pending document are global, so SetUp and TearDown keep one test from reaching the
// next.
class ConhecimentoTela : public ConhecimentoBanco {
protected:
    void SetUp() override
    {
        ConhecimentoBanco::SetUp();
        // Copied before registraConhecimentoNota() runs, so that TearDown can put back the steps
        // as they were.
        etapas_ = etapasGravacaoNota();
        registraTabelaConhecimento();
        registraConhecimentoNota();
        cliente(6, {{"NOME", "RECEBEDOR"}});
        // Has no CNPJ/CPF, for the case where the document is checked but not saved.
        cliente(7, {{"NOME", "SEM CNPJ"}, {"CGC", ""}});
        conhecimentoPendente().reset();
    }
    void TearDown() override
    {
        etapasGravacaoNota() = etapas_;
        // The lookup installed by a test captures its local list by reference, so it must not
        // outlive that test.
        pesquisaClienteConhecimento() = {};
        pagadorTransporte() = {};
        conhecimentoPendente().reset();
        ConhecimentoBanco::TearDown();
    }
    /// The header of the new document, appended as "Incluir" leaves it
    /// (`gravado`: a stored header in edit, as "Alterar" does).
    Table& cabecalho(int numero, bool gravado = false)
    {
        Table& notas = DMMovPed().TNotas;
        if (gravado)
            nota(numero, 4, "");
        // GravarRecusado calls this once per case, and the table may still be open from the call
        // before.
        if (!notas.Active())
            notas.Open();
        if (gravado) {
            EXPECT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota", {1, numero, 4}));
            notas.Edit();
            return notas;
        }
        // The row stays in insertion and is not posted here. The dialog fills its fields, and the
        // test cancels it at the end.
        notas.Append();
        const std::pair<const char*, QVariant> valores[] = {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 4},
                                                            {"Cod_Clifor", 5}, {"DT_ENTRADA", QDate(2026, 3, 1)}};
        for (const auto& [campo, valor] : valores)
            notas[QString::fromLatin1(campo)].SetValue(valor);
        return notas;
    }
    /// Types into a box and leaves it with Enter, as the operator does.
    static void digita(QDialog& d, const char* nome, const QString& texto)
    {
        auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(nome));
        e->setFocus();
        e->setText(texto);
        // setText() does not count as typing in Qt, so the key event is sent to the box to finish
        // the entry as Enter would.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(e, &enter);
    }
    // Clicks OK and returns the dialog's result. When a check refuses, the dialog is not accepted
    // and would stay open, so it is rejected here to let the script end.
    static int grava(QDialog& d)
    {
        d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        if (d.result() != QDialog::Accepted)
            d.reject();
        return d.result();
    }

private:
    EtapasGravacaoNota etapas_;
};

TEST_P(ConhecimentoTela, InclusaoPreencheCabecalhoEEsperaATransacaoDaGravacao)
{
    // Answers the two lookups in the order of the clicks: Button2 takes 5 as the sender, then
    // Button3 takes 6 as the receiver.
    QList<int> escolhas{5, 6};
    pesquisaClienteConhecimento() = [&] { return escolhas.takeFirst(); };
    Table& notas = cabecalho(1);
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoMovConhecTransp"), [&](QDialog& d) {
            d.show();
            d.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
            d.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
            EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("Destinatario"))->text().startsWith("6 - RECEBEDOR"));
            auto* frete = d.findChild<QComboBox*>(QStringLiteral("Frete"));
            frete->setCurrentIndex(0);
            // Changing the index in code does not emit activated() in Qt, only a choice by the
            // user does, so the signal is emitted by hand.
            emit frete->activated(0);
            for (const auto& [caixa, valor] : {std::pair{"Vlr_Frete", "100,00"}, std::pair{"Vlr_Outros", "2,50"},
                                               std::pair{"Vlr_Despacho", "1,25"}, std::pair{"Vlr_Pedagio", "6"}})
                digita(d, caixa, QString::fromLatin1(valor));
            // 100.00 + 2.50 + 1.25 + 6 = 109.75, added up by the dialog from the boxes typed
            // above.
            EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Vlr_Total"))->text(), QStringLiteral("109,75"));
            return grava(d);
        });
        EXPECT_TRUE(MostraConhecimento(notas, true, 1));
    }
    // The header began with client 5. The receiver takes its place, even though under CIF the
    // sender pays.
    EXPECT_EQ(notas["Cod_Clifor"].AsInteger(), 6);
    EXPECT_EQ(notas["FRT_CIFFOB"].AsInteger(), 1);
    EXPECT_EQ(notas["VLR_NOTA"].AsFloat(), 109.75);
    ASSERT_TRUE(conhecimentoPendente());
    EXPECT_EQ(conhecimentoPendente()->emissao, QDate(2026, 3, 1)); // the header's date
    EXPECT_EQ(pagadorTransporte()(), std::optional<int>(5));      // CIF: the sender pays
    // Accepting the dialog stores no row. The document waits in conhecimentoPendente().
    EXPECT_FALSE(LeConhecimento(banco(), 1, 1, QDate(2026, 3, 1)));

    // written by the save's transaction only
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica l(tela, DMMovPed());
    {
        Transacao tr(banco());
        etapasGravacaoNota().Transporte.grava(l, tr);
    }
    // Without confirma() the row is undone along with the save.
    EXPECT_FALSE(LeConhecimento(banco(), 1, 1, QDate(2026, 3, 1)));
    {
        Transacao tr(banco());
        // The same step runs again without reopening the dialog, so the pending document must
        // survive a save that was undone.
        etapasGravacaoNota().Transporte.grava(l, tr);
        tr.confirma();
    }
    std::optional<Conhecimento> gravado = LeConhecimento(banco(), 1, 1, QDate(2026, 3, 1));
    ASSERT_TRUE(gravado);
    EXPECT_EQ(gravado->vlrTotal, M(109.75));
    EXPECT_EQ(gravado->remetente, 5);
    notas.Cancel();
}

TEST_P(ConhecimentoTela, GravarRecusado)
{
    // With 7 stored the next number is 8. The cases using 8 therefore get no numbering message,
    // and the one using 7 gets both.
    nota(7, 4, "");
    struct Caso {
        const char* nome;
        int numero, remetente, destinatario;
        QStringList mensagens;
    };
    // The receiver 0 stands for a lookup with nobody chosen. In the last case the check does not
    // stop, yet the dialog must still refuse to save.
    const Caso casos[] = {
        {"uma parte so", 8, 5, 0, {"Informe o remetente e o destinatário"}},
        {"numero usado abaixo do ultimo", 7, 5, 6,
         {"O número deste Conhecimento deve ser 8", "Já existe um Conhecimento com esse número"}},
        {"parte sem CNPJ: avisos e nada gravado", 8, 7, 6, {"Remetente sem CNPJ/CPF"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QList<int> escolhas{c.remetente, c.destinatario};
        pesquisaClienteConhecimento() = [&] { return escolhas.takeFirst(); };
        Table& notas = cabecalho(c.numero);
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoMovConhecTransp"), [&](QDialog& d) {
            d.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
            d.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
            return grava(d);
        });
        // Scripted before the dialog opens, since the messages appear while its OK button is being
        // handled.
        for (const QString& m : c.mensagens)
            r.mensagem(Casa::texto(m), Botao::Ok);
        EXPECT_FALSE(MostraConhecimento(notas, true, c.numero));
        // A refusal must leave no pending document, or a later save could write it.
        EXPECT_FALSE(conhecimentoPendente());
        // Drops the appended header so that the next case can start its own.
        notas.Cancel();
    }
}

TEST_P(ConhecimentoTela, AlteracaoNaoMudaPartesNemFrete)
{
    Table& notas = cabecalho(3, true);
    Conhecimento c = conhecimento(3);
    // The dialog finds the stored document by the header's date, so the helper's 10 March is
    // replaced by 1 March.
    c.emissao = QDate(2026, 3, 1);
    GravaConhecimento(banco(), c);
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoMovConhecTransp"), [&](QDialog& d) {
        EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("Button2"))->isEnabled());
        EXPECT_FALSE(d.findChild<QComboBox*>(QStringLiteral("Frete"))->isEnabled());
        return grava(d);
    });
    EXPECT_TRUE(MostraConhecimento(notas, false, 0));
    // The stored header has client 5. The 6 comes from the receiver of the document read, not from
    // a choice in the dialog.
    EXPECT_EQ(notas["Cod_Clifor"].AsInteger(), 6);
    EXPECT_EQ(notas["FRT_CIFFOB"].AsInteger(), 2);
    EXPECT_EQ(pagadorTransporte()(), std::nullopt); // FOB: the receiver, the header's client
    notas.Cancel();
}

// A derived fixture is a suite of its own in GoogleTest, so the line for ConhecimentoBanco does
// not cover these tests.
KRAV_NOS_DOIS_MOTORES(ConhecimentoTela);
