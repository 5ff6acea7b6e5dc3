// "Anular / Cancelar" on both engines: the manager's cancel, then the
// document's deletion and its annulled record in one transaction. Denied
// documents need no cancel, documents more than a day old need "SIM", a
// cancel that did not happen deletes nothing, and a station killed inside
// the transaction leaves the document whole.

#include "nfe_fixture.h"

#include "nfe/acoes_nfe.h"
#include "support/estacao_auxiliar.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;
using teste::kChave44;
using teste::kHoje;

namespace {

const Casa kConfirma = Casa::texto("Confirma anulação e cancelamento da nota fiscal selecionada?");

// Documents are told apart by type: the invoice is type 1 and its annulled record type 4, both
// under number 119 and the same date. linhas() counts either one and extensao() reads a NOTAS3
// column, so a case can show that one gave way to the other.
class AnulacaoNfe : public teste::EmpresaNfe {
public:
    void limpa()
    {
        for (const char* t : {"Notas", "NOTAS3", "Notai", "NfeEnvio_nf"})
            sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    /// The manager's send row of invoice 119, as its send left it.
    static void enviada(const QDate& dia, const QString& protocolo)
    {
        // Status follows the protocol: "Denegada" gives a denied row, anything else an authorised
        // one.
        gravaLinha("NfeEnvio_nf", {{"Filial", 1}, {"Num_nota", 119}, {"Tipo_nota", 1}, {"Cod_clifor", 5}, {"Dt_entrada", dia},
                                   {"Chave_nfe", "NFe" + kChave44}, {"Protocolo_autorizauso", protocolo},
                                   {"Status", protocolo == "Denegada" ? "Denegada" : "Autorizada"}});
    }
    int linhas(const char* tabela, int tipo, const QDate& dia)
    {
        // Table names cannot be bound as parameters and are put into the text; the date goes
        // through paraMotor() to reach the engine in use in the form it takes.
        return conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Num_Nota = 119 AND Tipo_Nota = ? AND DT_ENTRADA = ?")
                         .arg(QLatin1String(tabela)),
                     {tipo, banco().paraMotor(dia, TipoCampo::Date)});
    }
    QVariant extensao(int tipo, const char* campo, const QDate& dia)
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM NOTAS3 WHERE Num_Nota = 119 AND Tipo_Nota = ? AND DT_ENTRADA = ?")
                                   .arg(QLatin1String(campo)),
                               {tipo, banco().paraMotor(dia, TipoCampo::Date)});
    }
};

TEST_P(AnulacaoNfe, CasosDeAnulacao)
{
    using Roteiro = std::function<void(DialogosRoteiro&)>;
    // The date placeholder is filled with the document's own day, so a document one day old
    // expects 09/03/2026.
    const QString cancel = QStringLiteral("Nfe_Canc|Tirvel|1|%1|5102|1|119");
    struct Caso {
        const char* nome;
        int dias;              ///< the document's age
        QVariantMap cabecalho;
        const char* cenario;
        // Called without a test for emptiness, so every case must supply a script; an empty
        // std::function would throw.
        Roteiro roteiro;
        bool cancela;          ///< "Nfe_Canc" runs
        bool anulada;          ///< the document gave way to its annulled record
        const char* protocolo; ///< the annulled record's, after the final synchronisation
        const char* modelo;
    };
    const QVariantMap autorizada{{"ChaveAcesso", kChave44}, {"Protocolo", "143260000000001"}};
    const QVariantMap denegada{{"ChaveAcesso", kChave44}, {"Protocolo", "Denegada"}};
    const Roteiro confirma = [](DialogosRoteiro& r) { r.mensagem(kConfirma, Botao::Sim); };
    const Roteiro sim = [](DialogosRoteiro& r) {
        // The order is part of the rule: notice of the age, typed confirmation, then the usual
        // question. "sIm " shows that case and the trailing blank do not matter.
        r.mensagem(Casa::contem("A nota 119 já foi emitida a 2 dia(s)."), Botao::Ok)
            .entrada(Casa::texto("Confirme : ").titulo("Digite SIM se mesmo assim deseja continuar :"), QStringLiteral("sIm "))
            .mensagem(kConfirma, Botao::Sim);
    };
    const Caso casos[] = {
        // denied: no cancel, no question about its age
        {"denegada de cinco dias", 5, denegada, "", confirma, false, true, "Denegada", "55"},
        {"autorizada ontem", 1, autorizada, "", confirma, true, true, "Cancelada", "55"},
        {"dois dias: SIM em qualquer caixa", 2, autorizada, "", sim, true, true, "Cancelada", "55"},
        {"dois dias: outra resposta", 2, autorizada, "",
         [](DialogosRoteiro& r) {
             // "S" is not enough: the procedure ends before the question and before the manager is
             // called.
             r.mensagem(Casa::contem("já foi emitida a 2 dia(s)"), Botao::Ok).entrada(Casa::texto("Confirme : "), QStringLiteral("S"));
         },
         false, false, nullptr, nullptr},
        {"nao confirmada", 0, autorizada, "", [](DialogosRoteiro& r) { r.mensagem(kConfirma, Botao::Nao); }, false, false,
         nullptr, nullptr},
        {"cancelamento recusado", 0, autorizada, "[Cancelamento]\nResultado=Rejeitado",
         [](DialogosRoteiro& r) {
             // The manager is called here, yet nothing is deleted: cancela is true and anulada
             // false.
             r.mensagem(kConfirma, Botao::Sim)
                 .mensagem(Casa::texto("Procedimento cancelado, com erro ou abortado!").tipo(TipoMensagem::Erro), Botao::Ok);
         },
         true, false, nullptr, nullptr},
        // not electronic: no cancel, the model the extension had
        {"sem chave", 0, {}, "", confirma, false, true, "", "01"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        const QDate dia = kHoje.addDays(-c.dias);
        documento(119, c.cabecalho, 1, dia);
        if (!c.cabecalho.isEmpty())
            enviada(dia, c.cabecalho.value("Protocolo").toString());
        // An invoice without a key gets model 01, to show that the annulled record keeps that
        // model where the electronic ones have 55. The update needs no WHERE, as limpa() left only
        // this document.
        if (c.cabecalho.isEmpty())
            sql("UPDATE NOTAS3 SET ModeloNFe = '01'");
        cenario(QString::fromLatin1(c.cenario));
        MovFaturaLogica& l = lista(119, 1, dia);
        {
            DialogosRoteiro r;
            c.roteiro(r);
            btnAnularCancelarNfeClick(l);
            EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
        }
        const QString data = dia.toString("dd/MM/yyyy");
        EXPECT_EQ(chamadas(), c.cancela ? QStringList{cancel.arg(data)} : QStringList());
        EXPECT_EQ(l.NotaExcluida, c.anulada);
        EXPECT_EQ(linhas("Notas", 1, dia), c.anulada ? 0 : 1);
        EXPECT_EQ(linhas("Notai", 1, dia), c.anulada ? 0 : 2);
        // Fatal because the checks below read the annulled record; without it they would only
        // repeat the same failure.
        ASSERT_EQ(linhas("Notas", 4, dia), c.anulada ? 1 : 0);
        if (!c.anulada)
            continue;
        EXPECT_EQ(nota(119, 4, "SISTEMA", dia).toString(), "S");
        EXPECT_TRUE(nota(119, 4, "Anulada", dia).toBool());
        EXPECT_EQ(nota(119, 4, "Protocolo", dia).toString(), QString::fromUtf8(c.protocolo));
        EXPECT_EQ(nota(119, 4, "ChaveAcesso", dia).toString(), c.cabecalho.value("ChaveAcesso").toString());
        EXPECT_EQ(nota(119, 4, "Nat_Oper", dia).toInt(), 5102);
        EXPECT_EQ(nota(119, 4, "SERIE", dia).toString(), "1");
        EXPECT_EQ(extensao(4, "ModeloNFe", dia).toString(), QString::fromLatin1(c.modelo));
        EXPECT_EQ(extensao(4, "SituacaoDocSped", dia).toString(), "02");
        EXPECT_EQ(extensao(4, "VersaoNfe", dia).toString(), "4.00");
        EXPECT_EQ(extensao(4, "FinalidadeNFe", dia).toInt(), 1);
        EXPECT_EQ(extensao(4, "ProtConsultaLoteNfe", dia).toString(), "LOTE7");
        EXPECT_EQ(extensao(4, "ProtocoloCancNFE", dia).toString(), c.cancela ? "135240000000002" : "");
    }
    const QStringList log = auditoria();
    EXPECT_TRUE(log.contains("Acionar Anulação de NF-e  |Num 119 |Tipo 1 |Clifor 5 |CLIENTE 5|Chave:" + kChave44));
    EXPECT_TRUE(log.contains("Anulação de NF-e emitida a 2 dia(s) confirmada com SIM  |Num 119 |Tipo 1 |Clifor 5 |CLIENTE 5"));
}

// A failure writing the annulled record takes the deletion back: the
// document stays whole (the NF-e cancelled, as the manager left it).
TEST_P(AnulacaoNfe, FalhaNoRegistroAnuladoNaoExcluiNada)
{
    documento(119, {{"ChaveAcesso", kChave44}, {"Protocolo", "Denegada"}});
    // A type 4 row with the same key is already there, so writing the annulled record collides
    // after the deletion has begun. The protocol is denied, which keeps the manager's cancel out
    // of this test.
    gravaLinha("Notas", chave(119, 4));
    MovFaturaLogica& l = lista(119);
    {
        DialogosRoteiro r;
        r.mensagem(kConfirma, Botao::Sim)
            .mensagem(Casa::contem("A nota fiscal não foi excluída; nada foi alterado.").tipo(TipoMensagem::Erro), Botao::Ok);
        btnAnularCancelarNfeClick(l);
        EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
    }
    EXPECT_FALSE(l.NotaExcluida);
    EXPECT_EQ(linhas("Notas", 1, kHoje), 1);
    EXPECT_EQ(linhas("Notai", 1, kHoje), 2);
    EXPECT_EQ(linhas("NOTAS3", 1, kHoje), 1);
    // The logic object can go on being used after a failure, so both flags must be down again on
    // this path too.
    EXPECT_FALSE(l.GravacaoNaExclusao);
    EXPECT_FALSE(l.ExclusaoSilenciosa);
}

// A station killed inside the annulment's transaction: all or nothing.
TEST_P(AnulacaoNfe, EstacaoMortaNaTransacao)
{
    // The other station gets no date among its arguments, so the document is dated with the
    // system's day instead of kHoje.
    const QDate hoje = QDate::currentDate();
    for (const char* ponto : {"itens", "cabecalho", "anulada"}) {
        SCOPED_TRACE(ponto);
        limpa();
        documento(119, {{"ChaveAcesso", kChave44}, {"Protocolo", "Denegada"}}, 1, hoje);
        {
            teste::OutraEstacao outra({"anula", "EMPRESA", "119", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
            EXPECT_TRUE(outra.processo().waitForFinished(30000));
            // A crash exit shows that the process died instead of finishing. A station that ended
            // normally without annulling would leave the same rows and pass the counts below.
            EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        }
        EXPECT_EQ(linhas("Notas", 1, hoje), 1);
        EXPECT_EQ(linhas("Notai", 1, hoje), 2);
        EXPECT_EQ(linhas("NOTAS3", 1, hoje), 1);
        EXPECT_EQ(linhas("Notas", 4, hoje), 0);
    }
    // The same station left to finish, on the document the last pass left intact: it shows that
    // the untouched rows above come from the kill and not from a station that does nothing.
    teste::OutraEstacao outra({"anula", "EMPRESA", "119", "nenhum"}, "anulada");
    EXPECT_TRUE(outra.processo().waitForFinished(30000));
    EXPECT_EQ(linhas("Notas", 1, hoje), 0);
    EXPECT_EQ(linhas("Notas", 4, hoje), 1);
}

KRAV_NOS_DOIS_MOTORES(AnulacaoNfe);

} // namespace
