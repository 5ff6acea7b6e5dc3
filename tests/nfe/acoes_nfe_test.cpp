// The invoice screen's NF-e actions driven headless through the stand-in
// manager on both engines: generation, synchronisation, the consultations,
// key removal, the read-only release, the pop-up's state and the save's
// automatic generation.

#include "nfe_fixture.h"

#include "nfe/acoes_nfe.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;
using teste::kChave44;
using teste::kHoje;

namespace {

const QString kExec119 = QStringLiteral("Nfe_Exec|Tirvel|1|10/03/2026|5102|1|119|=5");
const QString kAutUso119 = QStringLiteral("Nfe_ConsAutUsoNfe|Tirvel|1|10/03/2026|5102|1|119");
// The stand-in's key for invoice 119 of type 1.
const QString kChavePadrao = QStringLiteral("00012026031000000001190100000000050000000000");
const Casa kPerguntaAutorizacao = Casa::texto(QString::fromUtf16(PerguntaAutorizacaoUso));

// The cases follow one path: limpa() empties the tables, documento() stores an invoice, cenario()
// sets how the manager answers, lista() opens the document on the screen's logic, and the handler
// under test runs. The outcome is then read from two sides, the calls the manager logged and the
// key and protocol of the invoice.
class AcoesNfe : public teste::EmpresaNfe {
protected:
    // Goes through nota(), not through the open dataset. QString compares null and empty as equal,
    // so an expected "" also accepts a NULL column.
    std::pair<QString, QString> chaveProtocolo(int numero = 119, int tipo = 1)
    {
        return {nota(numero, tipo, "ChaveAcesso").toString(), nota(numero, tipo, "Protocolo").toString()};
    }
    void limpa()
    {
        // Cases share one database within a test, so the rows of the previous one must go before
        // invoice 119 is stored again. The audit log is left alone: checks on it either search the
        // whole log or compare its growth.
        for (const char* t : {"Notas", "NOTAS3", "Notai", "NfeEnvio_nf"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
};

TEST_P(AcoesNfe, GeracaoPorCenario)
{
    using Prepara = std::function<void(AcoesNfe&)>;
    using Roteiro = std::function<void(DialogosRoteiro&)>;
    struct Caso {
        const char* nome;
        // Runs after documento(119), so it can alter or delete the standard invoice before the
        // screen opens it; empty means the invoice stays as stored.
        Prepara prepara;
        const char* cenario;
        int tipoAberto;
        Roteiro roteiro;
        QStringList chamadas;
        std::pair<QString, QString> depois; ///< key and protocol of 119 type 1
    };
    const QString autorizada = QStringLiteral("143240000000001");
    // A keyless invoice is sent unless the send table already has its key or it lies outside
    // invoicing. With a key and a protocol nothing runs; with a key alone only the authorisation
    // fetch does. After a send that brings no protocol the user is asked, and the fetch runs only
    // on Yes.
    const Caso casos[] = {
        {"autorizada", {}, "", 1, {}, {kExec119}, {kChavePadrao, autorizada}},
        {"sem autorizacao: busca aceita", {}, "[Envio]\nProtocolo=\n[Autorizacao]\nProtocolo=143260000000009", 1,
         [](DialogosRoteiro& r) { r.mensagem(kPerguntaAutorizacao, Botao::Sim); }, {kExec119, kAutUso119},
         {kChavePadrao, "143260000000009"}},
        {"sem autorizacao: busca recusada", {}, "[Envio]\nProtocolo=", 1,
         [](DialogosRoteiro& r) { r.mensagem(kPerguntaAutorizacao, Botao::Nao); }, {kExec119}, {kChavePadrao, ""}},
        {"tipo 2 envia a gemea de tipo 1",
         [](AcoesNfe&) { documento(119, {}, 2); }, "", 2, {}, {kExec119}, {kChavePadrao, autorizada}},
        {"tipo 2 sem gemea",
         [](AcoesNfe& t) {
             // Removes the type 1 invoice just stored, so the type 2 document has no twin and goes
             // out itself, with 2 in the sixth field.
             t.sql("DELETE FROM Notas");
             documento(119, {}, 2);
         },
         "", 2, {}, {"Nfe_Exec|Tirvel|1|10/03/2026|5102|2|119|=5"}, {}},
        {"ja tem chave", [](AcoesNfe& t) { t.sql("UPDATE Notas SET ChaveAcesso = '" + kChave44 + "', Protocolo = '1'"); },
         "", 1, {}, {}, {kChave44, "1"}},
        // the key the manager kept comes in by the silent synchronisation
        {"chave so na tabela de envio",
         [](AcoesNfe&) {
             // The send table holds the key with an "NFe" prefix, and the invoice must receive it
             // without. No manager call is expected, since the key is already known.
             gravaLinha("NfeEnvio_nf", {{"Filial", 1}, {"Num_nota", 119}, {"Tipo_nota", 1}, {"Cod_clifor", 5},
                                        {"Dt_entrada", kHoje}, {"Chave_nfe", "NFe" + kChave44},
                                        {"Protocolo_autorizauso", "143260000000007"}, {"Status", "Autorizada"}});
         },
         "", 1, {}, {}, {kChave44, "143260000000007"}},
        {"enviada sem autorizacao: so a busca",
         [](AcoesNfe& t) { t.sql("UPDATE Notas SET ChaveAcesso = '" + kChave44 + "'"); },
         "[Autorizacao]\nProtocolo=143260000000008", 1,
         [](DialogosRoteiro& r) {
             r.mensagem(Casa::contem("Nota fiscal já foi enviada, porém não obteve autorização de uso")
                            .tipo(TipoMensagem::Informacao),
                        Botao::Ok);
         },
         {kAutUso119}, {kChave44, "143260000000008"}},
        {"fora do faturamento", [](AcoesNfe& t) { t.sql("UPDATE Notas SET SISTEMA = 'E'"); }, "", 1, {}, {},
         {"", ""}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        documento(119);
        if (c.prepara)
            c.prepara(*this);
        cenario(QString::fromLatin1(c.cenario));
        MovFaturaLogica& l = lista(119, c.tipoAberto);
        {
            // The script lives only around the click. With pendentes() at zero, each expected
            // dialog did appear; the texts seen are printed when one did not.
            DialogosRoteiro r;
            if (c.roteiro)
                c.roteiro(r);
            btnGerarNfeClick(l);
            EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
        }
        EXPECT_EQ(chamadas(), c.chamadas);
        // A pair written as {} holds null strings and skips the check, as type 1 was deleted in
        // that case. The pair {"", ""} is empty but not null, so there the absence of a key is
        // checked.
        if (!c.depois.first.isNull()) {
            EXPECT_EQ(chaveProtocolo(), c.depois);
        }
    }
    // The fetch leaves its audit row.
    EXPECT_TRUE(auditoria().contains("Acionar Busca Autorizaçãod e Uso NF-e  |Num 119 |Tipo 1 |Clifor 5 |CLIENTE 5"))
        << auditoria().join("\n").toStdString();
}

// A header being edited goes to disk before the manager reads it; the
// receivable prints are offered after the send when the screen asks for them.
TEST_P(AcoesNfe, GeracaoGravaOCabecalhoEmEdicaoEOfereceAsDuplicatas)
{
    documento(119);
    MovFaturaLogica& l = lista(119);
    Table& n = DMMovPed().TNotas;
    n.Edit();
    // The value sits only in the dataset's edit buffer here. The click has to post it, which
    // leaves the state at dsBrowse, before the manager reads the row.
    n["VLR_NOTA"].SetAsFloat(999.5);
    l.EmiteBoletosAposNfe = true;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Deseja emitir as duplicatas ref. a esta nota fiscal?"), Botao::Nao);
        btnGerarNfeClick(l);
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(n.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(nota(119, 1, "VLR_NOTA").toDouble(), 999.5);
    EXPECT_EQ(chamadas(), QStringList{kExec119});
    // Read from the open dataset, so the screen has the new key without reopening the document.
    EXPECT_EQ(n["ChaveAcesso"].AsString(), kChavePadrao);
}

// The save's generation looks at the configuration and the key when it
// runs, not at what a pop-up showed earlier.
TEST_P(AcoesNfe, GeracaoAutomaticaTestaAsCondicoesNaHora)
{
    documento(119);
    documento(120, {{"ChaveAcesso", kChave44}, {"Protocolo", "1"}});
    GeraNfeAutomatica(lista(120));
    EXPECT_TRUE(chamadas().isEmpty());
    semGerenciador();
    GeraNfeAutomatica(lista(119));
    EXPECT_TRUE(chamadas().isEmpty());
    configuraGerenciador();
    // Only this third run may call the manager: invoice 120 has a key, and the second run found no
    // manager configured. The list therefore ends with a single entry.
    GeraNfeAutomatica(lista(119));
    EXPECT_EQ(chamadas(), QStringList{kExec119});
}

TEST_P(AcoesNfe, SincronizacaoPorCenario)
{
    struct Caso {
        const char* nome;
        QVariantMap cabecalho;
        QVariantMap envio; ///< the send row, when there is one
        std::function<void(DialogosRoteiro&)> roteiro;
        bool auditada;
        std::pair<QString, QString> depois;
    };
    const QVariantMap autorizada{{"Chave_nfe", "NFe" + kChave44}, {"Protocolo_autorizauso", "143260000000005"},
                                 {"Status", "Autorizada"}};
    // Start of the final message; each case appends the protocol it expects. Without a protocol
    // the text ends right after the label, which the exact comparison requires.
    const QString sincronizada = QStringLiteral("Os dados abaixo forma marcados na nota selecionada : \rChave de acesso : ")
        + kChave44 + QStringLiteral("\rProtocolo : ");
    const Caso casos[] = {
        {"sem linha de envio", {}, {},
         [](DialogosRoteiro& r) {
             r.mensagem(Casa::texto("Não existe referencia de Nf-e para a nota selecionada!"), Botao::Ok);
         },
         true, {"", ""}},
        {"marcada: nao continua", {{"ChaveAcesso", "antiga"}, {"Protocolo", "antigo"}}, autorizada,
         [](DialogosRoteiro& r) {
             r.mensagem(Casa::texto("A nf selecionada já possui chave de acesso e protocolo marcados :\rChave : antiga\r"
                                    "Protocolo : antigo\r\rDeseja continuar ???"),
                        Botao::Nao);
         },
         false, {"antiga", "antigo"}},
        {"marcada: continua", {{"ChaveAcesso", "antiga"}, {"Protocolo", "antigo"}}, autorizada,
         [&](DialogosRoteiro& r) {
             r.mensagem(Casa::contem("Deseja continuar ???"), Botao::Sim)
                 .mensagem(Casa::texto(sincronizada + "143260000000005"), Botao::Ok);
         },
         true, {kChave44, "143260000000005"}},
        {"sem protocolo: oferece a busca", {}, {{"Chave_nfe", kChave44}, {"Status", "Enviada"}},
         [&](DialogosRoteiro& r) {
             r.mensagem(Casa::texto(sincronizada), Botao::Ok).mensagem(kPerguntaAutorizacao, Botao::Nao);
         },
         true, {kChave44, ""}},
        {"fora do faturamento, nao cancelada", {{"SISTEMA", "E"}}, autorizada, {}, false, {"", ""}},
        {"fora do faturamento, anulada", {{"SISTEMA", "S"}, {"Anulada", true}}, autorizada,
         [&](DialogosRoteiro& r) { r.mensagem(Casa::texto(sincronizada + "143260000000005"), Botao::Ok); }, true,
         {kChave44, "143260000000005"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        documento(119, c.cabecalho);
        if (!c.envio.isEmpty()) {
            // Identifies the send row by the same branch, number, type, customer and date as the
            // invoice; the case then adds its own columns or replaces these.
            QVariantMap e{{"Filial", 1}, {"Num_nota", 119}, {"Tipo_nota", 1}, {"Cod_clifor", 5}, {"Dt_entrada", kHoje}};
            e.insert(c.envio);
            gravaLinha("NfeEnvio_nf", e);
        }
        const int antes = auditoria().size();
        MovFaturaLogica& l = lista(119);
        {
            DialogosRoteiro r;
            if (c.roteiro)
                c.roteiro(r);
            btnSincronizarNfeClick(l);
            EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
        }
        EXPECT_EQ(chaveProtocolo(), c.depois);
        EXPECT_EQ(auditoria().size(), antes + (c.auditada ? 1 : 0));
        if (c.auditada) {
            EXPECT_EQ(auditoria().last(), "Acionar Sincronização de NF com NF-e  |Num 119 |Tipo 1 |Clifor 5 |CLIENTE 5");
        }
        // Synchronising copies from the send table alone; even the case that offers the fetch
        // answers No, so no manager call is expected.
        EXPECT_TRUE(chamadas().isEmpty());
    }
}

// Which document each consultation runs for.
TEST_P(AcoesNfe, ConsultasDanfeEmailEAutorizacao)
{
    using Acao = void (*)(MovFaturaLogica&);
    struct Caso {
        const char* nome;
        QVariantMap cabecalho;
        Acao acao;
        const char* chamada; ///< empty: nothing runs
    };
    const QVariantMap comChave{{"ChaveAcesso", kChave44}, {"Protocolo", "1"}};
    QVariantMap canceladaFora = comChave;
    // Overwrites the protocol copied from comChave. Outside invoicing only the protocol differs
    // between this header and the next, "Cancelada" against "1", and only the cancelled one may
    // print its DANFE.
    canceladaFora.insert({{"SISTEMA", "S"}, {"Protocolo", "Cancelada"}});
    QVariantMap autorizadaFora = comChave;
    autorizadaFora.insert("SISTEMA", "S");
    const Caso casos[] = {
        {"consulta", comChave, btnConsultaNfeClick, "Nfe_Cons|Tirvel|1|10/03/2026|5102|1|119"},
        {"consulta sem chave", {}, btnConsultaNfeClick, ""},
        {"danfe", comChave, btnImprimeDanfeNfeClick, "Nfe_ImpDanfe|Tirvel|1|10/03/2026|5102|1|119"},
        {"danfe da cancelada fora do faturamento", canceladaFora, btnImprimeDanfeNfeClick,
         "Nfe_ImpDanfe|Tirvel|1|10/03/2026|5102|1|119"},
        {"danfe da autorizada fora do faturamento", autorizadaFora, btnImprimeDanfeNfeClick, ""},
        {"email", comChave, btnEnviarEmailNfeClick, "Nfe_EnvEmailDanfe|Tirvel|1|10/03/2026|5102|1|119"},
        {"autorizacao", comChave, btnBuscaAutUsoNfeClick, "Nfe_ConsAutUsoNfe|Tirvel|1|10/03/2026|5102|1|119"},
        {"autorizacao fora do faturamento", autorizadaFora, btnBuscaAutUsoNfeClick, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cenario(QString());
        documento(119, c.cabecalho);
        c.acao(lista(119));
        // An empty text has the terminator as its first character, so the dereference is false and
        // no call is expected.
        EXPECT_EQ(chamadas(), *c.chamada ? QStringList{QString::fromLatin1(c.chamada)} : QStringList());
    }
    // "Imprimir" of an NF-e asks for the DANFE, and its Yes consults.
    limpa();
    cenario(QString());
    documento(119, comChave);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Nota Eletrônica : Deseja imprimir Danfe ?"), Botao::Sim);
        PerguntaDanfeImpressao(lista(119));
    }
    EXPECT_EQ(chamadas(), QStringList{"Nfe_Cons|Tirvel|1|10/03/2026|5102|1|119"});
}

TEST_P(AcoesNfe, RemocaoDaChaveEstadoDoMenuELiberacaoDasGrades)
{
    documento(119, {{"ChaveAcesso", kChave44}, {"Protocolo", "1"}});
    documento(120, {{"Emitente", "T"}, {"ChaveAcesso", kChave44}});
    // Invoice 120, stored with Emitente T, keeps its key. No dialog is scripted, because the
    // request ends before any question.
    RemoverChaveAcessoProtocoloClick(lista(120));
    EXPECT_EQ(chaveProtocolo(120), std::make_pair(kChave44, QString()));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem("Tem certeza que deseja remover a chave de acesso"), Botao::Sim)
            .mensagem(Casa::texto("Chave de acesso e protocolo foram removidos!!!"), Botao::Ok);
        RemoverChaveAcessoProtocoloClick(lista(119));
    }
    EXPECT_EQ(chaveProtocolo(), std::make_pair(QString(), QString()));
    EXPECT_TRUE(DMMovPed().TNotas["ChaveAcesso"].AsString().isEmpty());

    struct Caso {
        const char* nome;
        QVariantMap cabecalho;
        bool configurado;
        // The flags in braces are consultar, gerar and anular. A keyless invoice with a manager
        // gives false, true, true: nothing to consult yet, but it can be sent or annulled. Taking
        // the manager away turns only gerar off.
        EstadoMenuNfe estado;
    } casos[] = {
        {"sem chave", {}, true, {false, true, true}},
        {"com chave", {{"ChaveAcesso", kChave44}}, true, {true, false, true}},
        {"sem gerenciador", {}, false, {false, false, true}},
        {"anulada", {{"Anulada", true}}, true, {false, true, false}},
        {"fora do faturamento", {{"SISTEMA", "E"}}, true, {false, true, false}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        if (c.configurado)
            configuraGerenciador();
        else
            semGerenciador();
        documento(119, c.cabecalho);
        const EstadoMenuNfe e = estadoMenuNfe(lista(119));
        EXPECT_EQ(std::tie(e.consultar, e.gerar, e.anular), std::tie(c.estado.consultar, c.estado.gerar, c.estado.anular));
    }

    // Ctrl+Alt+E: only a supervisor, and it is logged.
    struct Tela : TelaMovFaturaSemJanela {
        int liberacoes = 0;
        void liberaEdicaoGrades() override { ++liberacoes; }
    } tela;
    // Built by hand so that the counting screen is the one the logic calls; the data module is the
    // shared one.
    MovFaturaLogica l(tela, DMMovPed());
    const int antes = auditoria().size();
    contexto().NivelUsuario = QStringLiteral("ADM");
    EXPECT_FALSE(TirarReadOnlyClick(l));
    EXPECT_EQ(tela.liberacoes, 0);
    contexto().NivelUsuario = QStringLiteral("SUP");
    EXPECT_TRUE(TirarReadOnlyClick(l));
    EXPECT_EQ(tela.liberacoes, 1);
    // One new row for two attempts: the refused one leaves nothing in the log.
    EXPECT_EQ(auditoria().size(), antes + 1);
}

// TEST_P bodies run only when the suite is instantiated; this does it for both engines.
KRAV_NOS_DOIS_MOTORES(AcoesNfe);

} // namespace
