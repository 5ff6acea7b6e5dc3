// The NF-e reversal on both engines: every document of the source's number
// copied under one new number with its CFOPs turned, the stock history's
// parameter, the reference to the reversed key, the item taxes worked out
// for the new CFOP, all in one transaction with the number (a station
// killed inside leaves nothing; two stations take distinct numbers); the
// item import and the correction letter's command lines.

#include "nfe_fixture.h"

#include "nfe/estorno_nfe.h"
#include "services/copia.h"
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

const QString kMotivo = QStringLiteral("DEVOLUCAO TOTAL DA MERCADORIA POR AVARIA");

// Codes above 5000 lose 4000 and the others gain it: 6108 becomes 2108 and 2949 becomes 6949. The
// limit itself counts as the lower side, so 5000 gives 9000, while 5001 gives 1001. Zero stays
// zero.
TEST(CfopEstorno, EntradaESaida)
{
    const std::pair<int, int> casos[] = {{5102, 1102}, {1102, 5102}, {5001, 1001}, {5000, 9000}, {6108, 2108},
                                         {2949, 6949}, {3102, 7102}, {7949, 3949}, {0, 0}};
    for (const auto& [de, para] : casos)
        EXPECT_EQ(cfopEstorno(de), para) << de;
}

// Prepares the histories, the product and the two CFOPs a reversal needs, and answers the history
// chooser from escolha_ instead of opening a window. The cases then create their own source
// documents.
class EstornoNfe : public teste::EmpresaNfe {
protected:
    void SetUp() override
    {
        EmpresaNfe::SetUp();
        sql("UPDATE Filial SET Crt_CodRegTributario = '3' WHERE Filial = 1");
        // The table object may still hold the branch row read before the update. The refresh
        // brings in the tax regime that the new document is expected to carry in CrtFilial.
        DMFilial().TFilial.Refresh();
        gravaLinha("HISTEST", {{"Est_Hist", 60}, {"DESCR_HIST", "DEVOLUCAO"}, {"Param_Hist", 60}});
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "PRODUTO"}, {"SIT_TRIBUT", "0"}});
        // These rows decide the tax codes of the copied items: IPI "N" on 1102 leads to 003 in
        // place of the source's 050, and "T" for PIS and COFINS leads to 001.
        for (int cfop : {1102, 5102})
            gravaLinha("Natuoper", {{"Cod_NatOpe", cfop}, {"COMPLNATOP", ""}, {"IPI", "N"}, {"PIS", "T"}, {"COFINS", "T"}});
        escolha_ = QStringLiteral("60");
        // The hook outlives the fixture unless it is removed, and it captures this. It reads
        // escolha_ when called, so a case can change the answer after SetUp.
        defineEscolhaUnica([this](const PedidoEscolhaUnica& p) {
            pedidos_ << p.tabela + "." + p.campoCodigo;
            return escolha_;
        });
    }
    void TearDown() override
    {
        // Removed before the base class tears down, so that no later chooser calls into a
        // destroyed fixture.
        defineEscolhaUnica(nullptr);
        EmpresaNfe::TearDown();
    }
    /// An authorised exit (5102) with its labour twin, each with two items
    /// whose extension rows carry the contribution bases.
    void origem(int numero)
    {
        for (int tipo : {1, 2}) {
            documento(numero, {{"ChaveAcesso", kChave44}, {"Protocolo", "143260000000001"}, {"ESTADO", "RJ"}}, tipo);
            for (int item : {1, 2}) {
                QVariantMap e = chave(numero, tipo);
                e.insert({{"Num_Item", item}, {"VlrBasePis", 60.0}, {"PercPis", 1.65}, {"VlrBaseCofins", 60.0},
                          {"PercCofins", 7.6}, {"SitTribut_Ipi", "050"}});
                gravaLinha("NOTAI3", e);
            }
        }
    }
    // Counts the documents of both types, so a complete reversal of origem() gives 2 and an
    // abandoned one 0.
    int notasDoNumero(int numero) { return conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = ?", {numero}); }
    QVariant valor(const QString& sqlTexto, const QVariantList& v = {}) { return banco().escalar(sqlTexto, v); }

    // nullopt stands for a chooser closed without a choice.
    std::optional<QString> escolha_;
    QStringList pedidos_;
};

// Follows one complete reversal of 119 into 120: first the question and the reason, then the
// choice of history, then the copied rows, and last the state of the source and of the list.
TEST_P(EstornoNfe, CopiaOsDocumentosDoNumero)
{
    origem(119);
    MovFaturaLogica& l = lista(119);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("tem certeza que deseja estornar a NF-e selecionada?"), Botao::Sim)
            .entrada(Casa::texto("Motivo:").titulo("Insira movito do estorno:"), kMotivo)
            .mensagem(Casa::texto("Ok, agora envie a nfe de estorno para concluir o procedimento...")
                          .tipo(TipoMensagem::Informacao),
                      Botao::Ok);
        BotaoEstornoNFeClick(l);
        EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
    }
    EXPECT_EQ(pedidos_, QStringList{"HISTEST.Est_Hist"});
    // The counter moves by one although two documents are created, because the twin shares the new
    // number.
    EXPECT_EQ(contador("UltimaNota"), 120);
    ASSERT_EQ(notasDoNumero(120), 2);
    for (int tipo : {1, 2}) {
        SCOPED_TRACE(tipo);
        EXPECT_EQ(nota(120, tipo, "Nat_Oper").toInt(), 1102);
        EXPECT_EQ(nota(120, tipo, "Est_Hist").toInt(), 60);
        EXPECT_EQ(nota(120, tipo, "ESTADO").toString(), "SP");
        EXPECT_EQ(nota(120, tipo, "SERIE").toString(), " ");
        EXPECT_EQ(nota(120, tipo, "Emitente").toString(), "P");
        EXPECT_EQ(nota(120, tipo, "SISTEMA").toString(), "F");
        // The copy has no authorisation of its own yet, so key and protocol must be empty. The
        // source's key survives only in RefNfe.
        EXPECT_EQ(nota(120, tipo, "ChaveAcesso").toString(), "");
        EXPECT_EQ(nota(120, tipo, "Protocolo").toString(), "");
        // The value is converted from the engine's own form first, so that the comparison is
        // between dates on either engine.
        EXPECT_EQ(Banco::doMotor(nota(120, tipo, "DT_EMISSAO"), TipoCampo::Date).toDate(), kHoje);
        EXPECT_DOUBLE_EQ(nota(120, tipo, "VLR_NOTA").toDouble(), 120.0);
        const QVariantList k{120, tipo};
        // Only the column name is filled in as text, since a column cannot be bound. The number
        // and type stay bound values.
        const QString e = QStringLiteral("SELECT %1 FROM NOTAS3 WHERE Num_Nota = ? AND Tipo_Nota = ?");
        EXPECT_EQ(valor(e.arg("RefNfe"), k).toString(), kChave44);
        EXPECT_EQ(valor(e.arg("FinalidadeNFe"), k).toInt(), 3);
        EXPECT_EQ(valor(e.arg("Status"), k).toString(), "Estorno");
        EXPECT_EQ(valor(e.arg("ModeloNFe"), k).toString(), "55");
        EXPECT_EQ(valor(e.arg("NfReferenciada_Modelo"), k).toString(), "55");
        EXPECT_EQ(valor(e.arg("CrtFilial"), k).toString(), "3");
        EXPECT_EQ(valor(e.arg("VersaoNfe"), k).toString(), "4.00");
        // item 1 takes the history's parameter, item 2 (50, no stock) keeps it
        const QString i = QStringLiteral("SELECT %1 FROM Notai WHERE Num_Nota = 120 AND Tipo_Nota = ? AND Num_Item = ?");
        EXPECT_EQ(valor(i.arg("Parametro"), {tipo, 1}).toInt(), 60);
        EXPECT_EQ(valor(i.arg("Parametro"), {tipo, 2}).toInt(), 50);
        EXPECT_EQ(valor(i.arg("Nat_Oper"), {tipo, 1}).toInt(), 1102);
        // Worked out from the bases in NOTAI3: 60.00 at 1.65% is 0.99, and 60.00 at 7.6% is 4.56.
        EXPECT_DOUBLE_EQ(valor(i.arg("Vlr_Pis"), {tipo, 2}).toDouble(), 0.99);
        EXPECT_DOUBLE_EQ(valor(i.arg("Vlr_Cofins"), {tipo, 2}).toDouble(), 4.56);
        const QString x = QStringLiteral("SELECT %1 FROM NOTAI3 WHERE Num_Nota = 120 AND Tipo_Nota = ? AND Num_Item = 1");
        EXPECT_EQ(valor(x.arg("SitTribut_Ipi"), {tipo}).toString(), "003");
        EXPECT_EQ(valor(x.arg("SitTribut_Pis"), {tipo}).toString(), "001");
        EXPECT_EQ(valor(x.arg("SitTribut_Cofins"), {tipo}).toString(), "001");
    }
    // The reversed document is marked, its twin and its rows as they were;
    // the reason is the new document's first observation line.
    EXPECT_EQ(valor("SELECT Status FROM NOTAS3 WHERE Num_Nota = 119 AND Tipo_Nota = 1").toString(), "Estornada");
    EXPECT_EQ(valor("SELECT Status FROM NOTAS3 WHERE Num_Nota = 119 AND Tipo_Nota = 2").toString(), "");
    // Two documents with two items each, all still on the exit CFOP.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 119 AND Nat_Oper = 5102").toInt(), 4);
    EXPECT_EQ(valor("SELECT OBSERFAT FROM Obserfat WHERE Num_Nota = 120 AND Seq_Obs = 1").toString(), kMotivo);
    // The list stands on the new document, ready for "Gerar NF-e".
    EXPECT_EQ(DMMovPed().TNotas["Num_Nota"].AsInteger(), 120);
    // The reversal itself starts no outside program. Sending the new document is left to the user,
    // as the last message says.
    EXPECT_TRUE(chamadas().isEmpty());
}

// Every way out before the transaction. The first three cases script no dialogue because the click
// ends without a word; the others stop at the question, the reason or the history. None may create
// a document or use up a number.
TEST_P(EstornoNfe, CondicoesEDesistencias)
{
    using Roteiro = std::function<void(DialogosRoteiro&)>;
    const Roteiro pergunta = [](DialogosRoteiro& r) {
        r.mensagem(Casa::contem("deseja estornar"), Botao::Sim).entrada(Casa::texto("Motivo:"), kMotivo);
    };
    struct Caso {
        const char* nome;
        QVariantMap cabecalho;
        std::optional<QString> escolha;
        Roteiro roteiro;
    };
    const Caso casos[] = {
        {"sem chave", {{"ChaveAcesso", ""}}, "60", {}},
        {"anulada", {{"Anulada", true}}, "60", {}},
        {"fora do faturamento", {{"SISTEMA", "S"}}, "60", {}},
        {"nao confirmada", {}, "60", [](DialogosRoteiro& r) { r.mensagem(Casa::contem("deseja estornar"), Botao::Nao); }},
        {"sem motivo", {}, "60",
         [](DialogosRoteiro& r) { r.mensagem(Casa::contem("deseja estornar"), Botao::Sim).entrada(Casa::texto("Motivo:"), ""); }},
        {"motivo cancelado", {}, "60",
         [](DialogosRoteiro& r) {
             r.mensagem(Casa::contem("deseja estornar"), Botao::Sim).entrada(Casa::texto("Motivo:"), std::nullopt);
         }},
        {"nenhum historico", {}, std::nullopt, pergunta},
        {"historico inexistente", {}, "99", pergunta},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The source is written again as 119 for each case, so the rows of the case before have to
        // go first.
        for (const char* t : {"Notas", "NOTAS3", "Notai"})
            sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        QVariantMap cab{{"ChaveAcesso", kChave44}};
        // Inserting the case's fields last lets them replace the default key, which is how "sem
        // chave" ends up with an empty one.
        cab.insert(c.cabecalho);
        documento(119, cab);
        escolha_ = c.escolha;
        MovFaturaLogica& l = lista(119);
        DialogosRoteiro r;
        // An empty std::function throws when called, and the cases without dialogue have one.
        if (c.roteiro)
            c.roteiro(r);
        BotaoEstornoNFeClick(l);
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(notasDoNumero(120), 0);
        EXPECT_EQ(contador("UltimaNota"), 119);
    }
}

// A station killed inside the reversal's transaction leaves no document,
// no number used and the source unmarked.
TEST_P(EstornoNfe, EstacaoMortaNaTransacao)
{
    origem(119);
    // Both points run against the same source. The second works only because the first left 119
    // reversible and the counter untouched.
    for (const char* ponto : {"cabecalho", "itens"}) {
        SCOPED_TRACE(ponto);
        teste::OutraEstacao outra({"estorna", "EMPRESA", "119", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        // A normal exit would mean that the station never reached the point where it is killed,
        // and the checks below would prove nothing.
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        EXPECT_EQ(notasDoNumero(120), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Obserfat WHERE Num_Nota = 120"), 0);
        EXPECT_EQ(valor("SELECT Status FROM NOTAS3 WHERE Num_Nota = 119 AND Tipo_Nota = 1").toString(), "");
        EXPECT_EQ(contador("UltimaNota"), 119);
    }
}

// Two stations reversing at once: the second waits for the first's branch
// row and takes the next number.
TEST_P(EstornoNfe, DuasEstacoesNumerosDistintos)
{
    // Two sources are needed, one for each station, so that the only thing they compete for is the
    // number.
    origem(119);
    origem(118);
    // This station is started first and pauses at its items with the transaction open, so it is
    // the one that gets 120.
    teste::OutraEstacao outra({"estorna", "EMPRESA", "119", "pausa:itens"}, "pausa");
    MovFaturaLogica& l = lista(118);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem("deseja estornar"), Botao::Sim)
            .entrada(Casa::texto("Motivo:"), kMotivo)
            .mensagem(Casa::contem("agora envie a nfe de estorno"), Botao::Ok);
        // Runs while the other station still has its transaction open, and returns only after
        // getting its own number, 121.
        BotaoEstornoNFeClick(l);
        EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
    }
    ASSERT_TRUE(outra.processo().waitForFinished(30000));
    const QByteArray saida = outra.processo().readAllStandardOutput();
    EXPECT_TRUE(saida.contains("numero:120")) << saida.constData();
    EXPECT_EQ(DMMovPed().TNotas["Num_Nota"].AsInteger(), 121);
    EXPECT_EQ(contador("UltimaNota"), 121);
    // Each number holds a document and its twin, both on the entry CFOP. A mix of the two
    // reversals under one number would change these counts.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120 AND Nat_Oper = 1102"), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 121 AND Nat_Oper = 1102"), 2);
}

// The import starts only for a 3102 document without items. In the other cases an error is shown,
// no program is called and the items stay as they were.
TEST_P(EstornoNfe, ImportacaoDeItensECartaDeCorrecao)
{
    struct Caso {
        const char* nome;
        int cfop;
        bool itens;
        const char* mensagem;
        int itensDepois;
    } casos[] = {
        {"importacao sem itens", 3102, false, nullptr, 2},
        {"nao e importacao", 1102, false, "Nota não é de importação!", 0},
        {"com itens", 3102, true, "Primeiro excluia os itens, e em seguida faça a importação!", 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"Notas", "NOTAS3", "Notai"})
            sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        cenario("[Importacao]\nItens=2");
        documento(119, {{"Nat_Oper", c.cfop}});
        if (!c.itens)
            sql("DELETE FROM Notai");
        MovFaturaLogica& l = lista(119);
        DialogosRoteiro r;
        if (c.mensagem)
            r.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)).tipo(TipoMensagem::Erro), Botao::Ok);
        ImportarItensArquivoXmlClick(l);
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(chamadas(), c.mensagem ? QStringList() : QStringList{"Nfe_ImpArqXml3102|Tirvel|1|10/03/2026||1|119|5"});
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 119"), c.itensDepois);
    }

    for (const char* t : {"Notas", "NOTAS3", "Notai"})
        sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    cenario(QString());
    documento(119);
    JvXPButton2Click(lista(119));
    documento(120, {{"ChaveAcesso", kChave44}});
    JvXPButton2Click(lista(120));
    // A single call for two clicks: document 119 has no access key and starts nothing, while 120
    // passes its key on as the last argument.
    EXPECT_EQ(chamadas(), QStringList{"Nfe_CCe|Tirvel|1|" + kChave44});
}

KRAV_NOS_DOIS_MOTORES(EstornoNfe);

} // namespace
