// Corrections of a saved document from the invoice window's pop-ups on both
// engines: seller, state registration, import totals and item description,
// each with its refusals, its write and its audit row in one transaction; a
// station killed inside the description's transaction and two stations
// correcting one item.

#include "fatura_fixture.h"
#include "invoicing/tela/correcoes_nota.h"
#include "invoicing/tela/janela_fatura_logica.h"

#include "data/dataset.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "services/copia.h"
#include "services/log_sistema.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Exercises the CorrecoesNota click methods against stored rows and scripted dialogs. SetUp writes
// the rows, then builds MovFaturaLogica over the shared DMMovPed tables and JanelaFaturaLogica
// over that. A test moves those tables to a document or item, queues the expected dialogs in a
// DialogosRoteiro and calls one click method, whose result tells whether the correction was made.
// Outcomes are checked mainly by SQL, independently of the datasets the click worked on. The
// permission and picker callbacks read fixture members at call time, so a test steers them by
// plain assignment.
const QDate kDia(2026, 3, 15);
// Matched as a whole text in the two-station test, where its appearance is the cue to release the
// other station.
const QString kTravado = QStringLiteral("Existe outro usuário alterando este registro");

class CorrecoesNotaTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so without this
        // check the rows below would be written on a half-built company.
        if (HasFatalFailure())
            return;
        registraTabelasMovPed();
        for (const char* t : {"Natuoper", "Vendedor", "Estproma", "NOTAI3"})
            banco().garanteTabela(QString::fromLatin1(t));
        nota(300, 1, {{"Cod_Vend1", 3}, {"Insc_Est", "111"}});
        // Same number, date and client, another type: never touched.
        nota(300, 2, {{"Cod_Vend1", 3}, {"Insc_Est", "111"}});
        // Nature 3102 makes this the import document, while 300 keeps the default 5102 from nota()
        // and serves as the refusal case.
        nota(301, 1, {{"Nat_Oper", 3102}, {"Vlr_TotProd", 100.0}, {"DESPES_TRI", 5.0}, {"VLR_NOTA", 105.0}});
        teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 300}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                                    {"Num_Item", 1}, {"Cod_Reduz", 10}, {"DESCR_PROD", "TECIDO CRU"}});
        logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
        // A right is granted unless its name is in negados_. The list is read on each call, so a
        // test can change it without rebuilding the window.
        logica_->temPermissao = [this](const QString& nome, bool) { return !negados_.contains(nome); };
        // Holds a reference to *logica_, hence built after it and released before it in TearDown.
        janela_ = std::make_unique<JanelaFaturaLogica>(*logica_, DMMovPed());
        janela_->FormCreate();
        defineEscolhaUnica([this](const PedidoEscolhaUnica& p) -> std::optional<QString> {
            // Records each request as table/code field/filter fields=first filter value, for
            // example "Vendedor/Cod_Vende/Filial=1", so a test can check what the list was asked
            // for without showing it.
            pedidos_ << p.tabela + QLatin1Char('/') + p.campoCodigo + QLatin1Char('/') + p.camposIguais.join(',') + '='
                            + QString::number(p.valoresIguais.value(0).toInt());
            return vendedor_;
        });
    }
    void TearDown() override
    {
        // The installed lambda captures this fixture; left in place, it would outlive the object
        // and be called on a dead one.
        defineEscolhaUnica(nullptr);
        servicosGravacaoNota().marco = nullptr;
        janela_.reset();
        logica_.reset();
        EmpresaFatura::TearDown();
    }
    static void nota(int numero, int tipo, const QVariantMap& campos)
    {
        QVariantMap c{{"Filial", 1},      {"Num_Nota", numero},  {"Tipo_Nota", tipo}, {"Cod_Clifor", 5},
                      {"DT_ENTRADA", kDia}, {"SISTEMA", "F"}, {"Nat_Oper", 5102}};
        // Values in campos replace the defaults by key. QVariantMap keys are case sensitive, so an
        // override must be spelled as above: "Nat_Oper" replaces 5102, another casing would add a
        // second entry.
        for (auto it = campos.begin(); it != campos.end(); ++it)
            c[it.key()] = it.value();
        teste::gravaLinha("Notas", c);
    }
    void vaiPara(int numero, int tipo = 1)
    {
        Table& n = DMMovPed().TNotas;
        // The rows are written outside this dataset, so it is read again before the search.
        n.Refresh();
        // The type is part of the search because number 300 exists as type 1 and type 2.
        // ASSERT_TRUE needs a function returning void, which is why the helper reports nothing to
        // its caller.
        ASSERT_TRUE(n.Locate(QStringLiteral("Filial;Num_Nota;Tipo_Nota"), {1, numero, tipo}));
    }
    void noItem()
    {
        // The header is placed first so that both the document and its item are current when the
        // description is corrected.
        vaiPara(300);
        Table& i = DMMovPed().TNotai;
        if (!i.Active())
            i.Open();
        i.Refresh();
        // The item number is enough here, since SetUp stores a single item.
        ASSERT_TRUE(i.Locate(QStringLiteral("Num_Item"), 1));
    }
    QVariant valor(const QString& sql) { return banco().escalar(sql); }
    QStringList auditoria()
    {
        QStringList r;
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        // No log table for today counts as an empty audit, which lets the refusal cases run before
        // anything has been logged.
        if (!banco().existeTabela(tabela))
            return r;
        // Sorted by the text itself, not by time, so with several rows the position says nothing
        // about which was logged first.
        QSqlQuery q = banco().executa(QStringLiteral("SELECT Log FROM %1 ORDER BY 1").arg(tabela));
        while (q.next())
            r << q.value(0).toString();
        return r;
    }
    QString descricao() { return valor("SELECT DESCR_PROD FROM Notai WHERE Num_Nota = 300").toString(); }

    TelaMovFaturaSemJanela tela_;
    std::unique_ptr<MovFaturaLogica> logica_;
    std::unique_ptr<JanelaFaturaLogica> janela_;
    QStringList negados_;
    QStringList pedidos_;
    // What the picker answers: a code, or nullopt for a user who leaves the list without choosing.
    std::optional<QString> vendedor_ = QStringLiteral("7");
};

// The document part that closes the header audit texts. Cfop is the Nat_Oper default of nota(),
// and the access key is blank because the stored row has none.
const QString kSufixo300 = QStringLiteral(" |Num 300 |Tipo 1 |Clifor 5 |CLIENTE 5 |Cfop 5102 |Chave Acesso ");

// The seller: refusals change nothing and log nothing; the change reaches
// only the header of the current type, with its exact audit text.
TEST_P(CorrecoesNotaTeste, Vendedor)
{
    struct Caso {
        const char* nome;
        bool direito;
        Botao confirma;
        std::optional<QString> escolha;
    };
    const Caso recusas[] = {
        {"sem direito", false, Botao::Sim, "7"},
        {"nao confirma", true, Botao::Nao, "7"},
        {"escolhe 0", true, Botao::Sim, "0"},
        {"desiste da lista", true, Botao::Sim, std::nullopt},
    };
    for (const Caso& c : recusas) {
        SCOPED_TRACE(c.nome);
        negados_ = c.direito ? QStringList() : QStringList{"AcessoTrocarCodVendNf"};
        vendedor_ = c.escolha;
        vaiPara(300);
        DialogosRoteiro r;
        // Without the right no question is queued: the refusal has to come before any dialog.
        if (c.direito)
            r.mensagem(Casa::texto("Confirma troca de vendedor?"), c.confirma);
        EXPECT_FALSE(CorrecoesNota(*janela_).AjustarVendedor1Click());
        EXPECT_EQ(r.pendentes(), 0);
        // Both documents numbered 300 start with seller 3, so a count of 2 shows that neither was
        // touched.
        EXPECT_EQ(valor("SELECT COUNT(*) FROM Notas WHERE Cod_Vend1 = 3").toInt(), 2);
    }
    EXPECT_TRUE(auditoria().isEmpty());

    negados_.clear();
    vendedor_ = QStringLiteral("7");
    // Drops the requests left by the refused cases that got as far as the list, so the comparison
    // below sees this run's request alone.
    pedidos_.clear();
    vaiPara(300);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma troca de vendedor?"), Botao::Sim);
    r.mensagem(Casa::texto("Vendedor alterado...!"), Botao::Ok);
    EXPECT_TRUE(CorrecoesNota(*janela_).AjustarVendedor1Click());
    EXPECT_EQ(pedidos_, QStringList{"Vendedor/Cod_Vende/Filial=1"});
    EXPECT_EQ(valor("SELECT Cod_Vend1 FROM Notas WHERE Num_Nota = 300 AND Tipo_Nota = 1").toInt(), 7);
    EXPECT_EQ(valor("SELECT Cod_Vend1 FROM Notas WHERE Num_Nota = 300 AND Tipo_Nota = 2").toInt(), 3);
    // Read again, the list still on the document.
    EXPECT_EQ(DMMovPed().TNotas[QStringLiteral("Cod_Vend1")].AsInteger(), 7);
    EXPECT_EQ(DMMovPed().TNotas[QStringLiteral("Num_Nota")].AsInteger(), 300);
    EXPECT_EQ(DMMovPed().TNotas[QStringLiteral("Tipo_Nota")].AsInteger(), 1);
    EXPECT_EQ(auditoria(), QStringList{"Alteração de codigo de vendedor : Vend Original: 3 trocado para vendedor : 7" + kSufixo300});
}

// The state registration: a cancelled box and the same text say so and
// change nothing; a new text is cut to 16 and logged.
TEST_P(CorrecoesNotaTeste, InscricaoEstadual)
{
    struct Caso {
        const char* nome;
        std::optional<QString> resposta;
    };
    // Cancelling and retyping 111 share one script because both end in the same "mesma IE"
    // message.
    for (const Caso& c : {Caso{"cancela", std::nullopt}, Caso{"a mesma", QStringLiteral("111")}}) {
        SCOPED_TRACE(c.nome);
        vaiPara(300);
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Deseja alterar a Inscrição Estadual desta nota fiscal?"), Botao::Sim);
        r.entrada(Casa::texto("Insc. Est.:"), c.resposta);
        r.mensagem(Casa::texto("Você informou a mesma IE, nada foi alterado!"), Botao::Ok);
        EXPECT_FALSE(CorrecoesNota(*janela_).AjustarInscEstadualdoClienteFornecedordestaNota1Click());
        EXPECT_EQ(r.pendentes(), 0);
    }
    negados_ = QStringList{"AcessoAltNfIe"};
    {
        // An empty script: the missing right must end the click before the first question.
        DialogosRoteiro r;
        EXPECT_FALSE(CorrecoesNota(*janela_).AjustarInscEstadualdoClienteFornecedordestaNota1Click());
    }
    EXPECT_TRUE(auditoria().isEmpty());
    negados_.clear();
    vaiPara(300);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Deseja alterar a Inscrição Estadual desta nota fiscal?"), Botao::Sim);
    // Nineteen digits, of which the first sixteen are expected both in the column and in the audit
    // text.
    r.entrada(Casa::texto("Insc. Est.:"), QStringLiteral("1234567890123456789"));
    EXPECT_TRUE(CorrecoesNota(*janela_).AjustarInscEstadualdoClienteFornecedordestaNota1Click());
    EXPECT_EQ(valor("SELECT Insc_Est FROM Notas WHERE Num_Nota = 300 AND Tipo_Nota = 1").toString(), "1234567890123456");
    EXPECT_EQ(valor("SELECT Insc_Est FROM Notas WHERE Num_Nota = 300 AND Tipo_Nota = 2").toString(), "111");
    EXPECT_EQ(auditoria(), QStringList{"Alteração de Insc. Estadual da nota : IE Original: 111 trocada para IE : "
                                       "1234567890123456"
                                       + kSufixo300});
}

// Import totals: the right first; "Gravar" posts the totals as typed (no
// total recomputed) with an audit row.
TEST_P(CorrecoesNotaTeste, TotaisDeImportacao)
{
    vaiPara(301);
    negados_ = QStringList{"AcessoAltNfImportAjuste"};
    EXPECT_FALSE(CorrecoesNota(*janela_).PopAjustarNotadeImportacaoClick());
    negados_.clear();
    DialogosRoteiro r;
    // The lambda plays the user on the open dialog: it types with a decimal comma, clicks "Gravar"
    // and hands the dialog's result back to the caller.
    r.dialogo(QStringLiteral("TfoRecebeIcmsImportacao"), [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Vlr_TotProd"))->setText(QStringLiteral("110,50"));
        d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        return d.result();
    });
    EXPECT_TRUE(CorrecoesNota(*janela_).PopAjustarNotadeImportacaoClick());
    EXPECT_DOUBLE_EQ(valor("SELECT Vlr_TotProd FROM Notas WHERE Num_Nota = 301").toDouble(), 110.5);
    // Products rise by 10.50, yet the document total stays at 105.00 instead of becoming 115.50.
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_NOTA FROM Notas WHERE Num_Nota = 301").toDouble(), 105.0);
    const QStringList log = auditoria();
    ASSERT_EQ(log.size(), 1);
    // All three totals are listed as old -> new, including the two that did not change.
    EXPECT_EQ(log[0], "Ajuste de valores de nota de importação : Total dos Produtos: 100,00 -> 110,50 Despesas Trib.: 5,00 -> "
                      "5,00 Total da Nota: 105,00 -> 105,00 |Num 301 |Tipo 1 |Clifor 5 |CLIENTE 5 |Cfop 3102 |Chave Acesso ")
        << log[0].toStdString();
    // Not on a document whose nature is not an import.
    vaiPara(300);
    // The rights were cleared above, so this refusal comes from nature 5102 and not from a
    // permission.
    EXPECT_FALSE(CorrecoesNota(*janela_).PopAjustarNotadeImportacaoClick());
}

// The item description: empty or the same ends without a word; "No" ends;
// a new text is cut to 60 and logged with the item's data.
TEST_P(CorrecoesNotaTeste, DescricaoDoItem)
{
    const QString pergunta = QStringLiteral("Confirma alteração da descrição deste item?\r\rDescr. Original: TECIDO CRU\r\r"
                                            "Nova Descrição : ");
    struct Caso {
        const char* nome;
        std::optional<QString> resposta;
        // Whether the case gets as far as the confirmation; the first three must end right after
        // the entry box.
        bool pergunta;
    };
    const Caso recusas[] = {{"cancela", std::nullopt, false}, {"vazia", QString(), false},
                            {"a mesma", QStringLiteral("TECIDO CRU"), false}, {"nao confirma", QStringLiteral("OUTRA"), true}};
    for (const Caso& c : recusas) {
        SCOPED_TRACE(c.nome);
        noItem();
        DialogosRoteiro r;
        r.entrada(Casa::texto("Descrição:"), c.resposta);
        if (c.pergunta)
            r.mensagem(Casa::texto(pergunta + "OUTRA"), Botao::Nao);
        EXPECT_FALSE(CorrecoesNota(*janela_).AlterarDescriodoItem1Click());
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(descricao(), "TECIDO CRU");
    EXPECT_TRUE(auditoria().isEmpty());
    noItem();
    const QString longa = QString(70, QLatin1Char('X'));
    DialogosRoteiro r;
    r.entrada(Casa::texto("Descrição:"), longa);
    // The question already shows 60 of the 70 characters, so the cut happens before asking and the
    // user confirms exactly what is stored.
    r.mensagem(Casa::texto(pergunta + longa.left(60)), Botao::Sim);
    EXPECT_TRUE(CorrecoesNota(*janela_).AlterarDescriodoItem1Click());
    EXPECT_EQ(descricao(), longa.left(60));
    // The date is the document's kDia and the code is the item's Cod_Reduz, both from the row
    // SetUp wrote.
    EXPECT_EQ(auditoria(), QStringList{"Alt descr. item NF 300 de 15/03/2026 Item: 1 Codigo: 10 DESC. ANTIGA: TECIDO CRU NOVA "
                                       "DESCR.: "
                                       + longa.left(60)});
}

// A station killed inside the description's transaction leaves the item and
// the audit as they were; the next station's change goes through.
TEST_P(CorrecoesNotaTeste, EstacaoMortaNaDescricao)
{
    {
        // The arguments give the action, company, document, item and new text; the last one makes
        // the process die at the "correcao" point.
        teste::OutraEstacao outra({"descricao", "EMPRESA", "300", "1", "NOVA", "mata:correcao"}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        // Proves that the process really died. A normal exit would make the unchanged item below
        // meaningless.
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
    }
    EXPECT_EQ(descricao(), "TECIDO CRU");
    EXPECT_TRUE(auditoria().isEmpty());
    // The same correction without the kill, which also shows that the dead station left no lock in
    // the way.
    teste::OutraEstacao outra({"descricao", "EMPRESA", "300", "1", "NOVA", ""}, "");
    EXPECT_TRUE(outra.processo().waitForFinished(30000));
    EXPECT_TRUE(outra.processo().readAllStandardOutput().contains("corrigida"));
    EXPECT_EQ(descricao(), "NOVA");
    // The one row belongs to the second run; the killed one added none.
    EXPECT_EQ(auditoria().size(), 1);
}

// Two stations correct one item: the second waits for the first's lock and
// logs the first's text as the one it replaced.
TEST_P(CorrecoesNotaTeste, DuasEstacoesNumItem)
{
    // This station reads the item while it still says TECIDO CRU, so its loaded copy is stale once
    // the other station commits.
    noItem();
    teste::OutraEstacao outra({"descricao", "EMPRESA", "300", "1", "DA OUTRA", "espera:correcao-travada"}, "espera");
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Descrição:"), QStringLiteral("DESTA"));
        roteiro.mensagem(Casa::contem("Confirma alteração da descrição deste item?"), Botao::Sim);
        // The other station is released from inside the lock message, which guarantees that this
        // one met the lock before it could go on.
        roteiro.mensagem(Casa::texto(kTravado), Botao::Ok, [&] { outra.libera(); });
        EXPECT_TRUE(CorrecoesNota(*janela_).AlterarDescriodoItem1Click());
    }
    EXPECT_EQ(descricao(), "DESTA");
    const QStringList log = auditoria();
    ASSERT_EQ(log.size(), 2);
    // The replaced text must be DA OUTRA, not the TECIDO CRU loaded earlier, so the old text has
    // to be read after the lock is obtained. The row is searched by content because the log is
    // sorted by text.
    EXPECT_TRUE(log.filter(QStringLiteral("DESC. ANTIGA: DA OUTRA NOVA DESCR.: DESTA")).size() == 1) << log.join('\n').toStdString();
}

// Instantiates the suite for both engines; TEST_P bodies do not run without an instantiation.
KRAV_NOS_DOIS_MOTORES(CorrecoesNotaTeste);

} // namespace
