#include "products/transferencia.h"

#include "core/caminhos.h"
#include "data/sessao.h"
#include "data/travas_adotadas.h"
#include "estoque_fixture.h"
#include "products/tabelas_produtos.h"
#include "services/diretorios_lojas.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::Mov;

namespace {

// Histories of the transfers: 90 takes goods out (69), 91 brings them in
// (19); each names the other as the counterpart's.
constexpr int SaiTransf = 90;
constexpr int EntraTransf = 91;
const QDate Dia(2024, 3, 15);
constexpr int Numero = 500;

class Transferencia : public krav::teste::TesteEstoque {
protected:
    void SetUp() override
    {
        TesteEstoque::SetUp();
        registraTabelasProdutos();
        grava("HISTEST", {{"Est_Hist", SaiTransf}, {"DESCR_HIST", "TRANSF SAIDA"}, {"Param_Hist", 69}, {"Hist_Trans", EntraTransf}});
        grava("HISTEST", {{"Est_Hist", EntraTransf}, {"DESCR_HIST", "TRANSF ENTRADA"}, {"Param_Hist", 19}, {"Hist_Trans", SaiTransf}});
        grava("DEPOSITO", {{"Filial", 1}, {"Cod_Deposi", 1}, {"DESC_DEPOS", "PRINCIPAL"}});
        grava("DEPOSITO", {{"Filial", 1}, {"Cod_Deposi", 3}, {"DESC_DEPOS", "LOJA"}});
        grava("DEPOSITO", {{"Filial", 2}, {"Cod_Deposi", 4}, {"DESC_DEPOS", "OUTRA FILIAL"}});
        grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 100}, {"ULTIMOCUST", 9.0}});
        grava("Estproma", {{"Filial", 1}, {"Cod_Reduz", 101}, {"ULTIMOCUST", 7.0}});
        // Product 100: 10 units worth 50 in deposit 1 before the transfer.
        Mov compra;
        compra.qtd = 10;
        compra.custoInf = 50;
        compra.dia = QDate(2024, 3, 1);
        mov(100, compra);
        atualiza("202403", 100);
    }

    struct ItemTransf {
        int produto;
        double qtd;
        QString tam;
    };

    /// The transfer document: by default product 100 (4 units) and product
    /// 101 size M (2 units), both in deposit 1.
    void documento(int hist, int loja = 0, int numero = Numero,
                   const std::vector<ItemTransf>& itens = {{100, 4.0, QString()}, {101, 2.0, QString("M")}})
    {
        const QVariantMap chave{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7}, {"DT_ENTRADA", Dia}};
        QVariantMap cab = chave;
        cab.insert("Est_Hist", hist);
        cab.insert("SISTEMA", "F");
        cab.insert("Loja", loja);
        grava("Notas", cab);
        const int param = parametroDe(hist == SaiTransf ? 69 : 19);
        int n = 0;
        for (const auto& [produto, qtd, tam] : itens) {
            QVariantMap it = chave;
            it.insert("Num_Item", ++n);
            it.insert("Parametro", param);
            it.insert("Cod_Reduz", produto);
            it.insert("Cod_Deposi", 1);
            it.insert("ANO_MES", "202403");
            it.insert("TAMANHO", tam);
            it.insert("QUANTIDADE", qtd);
            it.insert("PRECO_UNIT", 11.5);
            grava("Notai", it);
        }
    }

    /// Saves the transfer as the invoice save does: header in edit.
    bool transfere(int parametro, EscolhaDeposito escolha = {3, 5152}, int numero = Numero)
    {
        Table notas("Notas");
        notas.Open();
        EXPECT_TRUE(notas.FindKey({1, numero, 1, 7, Dia}));
        notas.Edit();
        Table hist("HISTEST");
        const bool ok = GeraMovimentoTransferencia(escolha, notas, notai, hist, sldpr, estproma, parametro);
        if (ok) {
            EXPECT_EQ(notas.State(), dsEdit);
            EXPECT_EQ(notas["Num_Nota"].AsInteger(), numero);
            notas.Post();
        }
        return ok;
    }

    /// The counterpart's items as "item product size deposit parameter quantity cost".
    static QStringList contrapartida(Banco& b, int numero = Numero)
    {
        QStringList r;
        QSqlQuery q = b.executa("SELECT Num_Item, Cod_Reduz, TAMANHO, Cod_Deposi, Parametro, QUANTIDADE, VLR_CUSTO FROM Notai "
                                "WHERE Num_Nota = ? AND Tipo_Nota = 0 ORDER BY Num_Item",
                                {numero});
        while (q.next())
            r << QString("%1 %2 %3 %4 %5 %6 %7")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toString().isEmpty() ? "-" : q.value(2).toString())
                     .arg(q.value(3).toInt())
                     .arg(q.value(4).toInt())
                     .arg(q.value(5).toDouble())
                     .arg(q.value(6).toDouble());
        return r;
    }

    static QVariant custoItem(int item)
    {
        return bancoEmpresa().escalar("SELECT VLR_CUSTO FROM Notai WHERE Num_Nota = ? AND Tipo_Nota = 1 AND Num_Item = ?",
                                      {Numero, item});
    }
};

TEST_P(Transferencia, SaidaParaOutroDepositoDuasVezes)
{
    documento(SaiTransf);
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_TRUE(transfere(69)) << vez;
        // Deposit 3 receives what deposit 1 gave; 100 at its average cost
        // (50 / 10), 101 without any cost of its own at its last cost.
        EXPECT_EQ(contrapartida(banco()), QStringList({"1 100 - 3 19 4 20", "2 101 M 3 19 2 14"})) << vez;
        EXPECT_EQ(campoSaldo("202403", 100, "Fisico"), 6.0);
        EXPECT_EQ(campoSaldo("202403", 100, "Fisico", {}, 3), 4.0);
        EXPECT_EQ(campoSaldo("202403", 101, "Fisico", "M", 1), -2.0);
        EXPECT_EQ(campoSaldo("202403", 101, "Fisico", "M", 3), 2.0);
    }
    EXPECT_DOUBLE_EQ(custoItem(1).toDouble(), 20);
    QSqlQuery cab = banco().executa(
        "SELECT Est_Hist, Nat_Oper, DT_EMISSAO, SISTEMA FROM Notas WHERE Num_Nota = ? AND Tipo_Nota = 0 AND Cod_Clifor = 7",
        {Numero});
    ASSERT_TRUE(cab.next());
    EXPECT_EQ(cab.value(0).toInt(), EntraTransf);
    EXPECT_EQ(cab.value(1).toInt(), 5152);
    EXPECT_EQ(Banco::doMotor(cab.value(2), TipoCampo::Date).toDate(), Dia);
    EXPECT_EQ(cab.value(3).toString(), "F");
}

/// Every balance row as stored and as a rebuild from the movements gives
/// it, where the two differ ("key: stored / rebuilt").
QStringList saldosForaDosMovimentos()
{
    Banco& b = bancoEmpresa();
    auto linhas = [&] {
        QMap<QString, QString> r;
        QSqlQuery q = b.executa("SELECT Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2 FROM Sldpr WHERE Filial = 1");
        while (q.next())
            r.insert(QString("%1 %2 %3 %4").arg(q.value(0).toString()).arg(q.value(1).toInt()).arg(q.value(2).toString())
                         .arg(q.value(3).toInt()),
                     QString("%1 %2").arg(q.value(4).toDouble()).arg(q.value(5).toDouble()));
        return r;
    };
    const QMap<QString, QString> guardados = linhas();
    std::vector<ChaveSaldo> chaves;
    QSqlQuery q = b.executa("SELECT Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi FROM Sldpr WHERE Filial = 1 UNION "
                            "SELECT ANO_MES, Cod_Reduz, TAMANHO, Cod_Deposi FROM Notai WHERE Filial = 1");
    while (q.next())
        chaves.push_back({q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt()});
    QMap<QString, QString> refeitos;
    {
        Transacao tr(b);
        AtualizaSaldosEstoque(tr, chaves);
        refeitos = linhas();
    } // rolled back: the rows stay as the chain left them
    QStringList r;
    for (auto it = refeitos.begin(); it != refeitos.end(); ++it)
        if (guardados.value(it.key(), "0 0") != it.value())
            r << it.key() + ": " + guardados.value(it.key(), "-") + " / " + it.value();
    return r;
}

TEST_P(Transferencia, SaldosDoLadoAntigoRefeitosNaAlteracao)
{
    // A transfer saved again after its counterpart's deposit changed, or
    // after the document lost an item: the rows the earlier counterpart
    // moved must no longer count it.
    struct Caso {
        const char* nome;
        EscolhaDeposito segunda;
        bool tiraItem;
    };
    for (const Caso& c : {Caso{"outro deposito", {5, 5152}, false}, Caso{"item retirado", {3, 5152}, true}}) {
        banco().executa("DELETE FROM Notas WHERE Num_Nota = ?", {Numero});
        banco().executa("DELETE FROM Notai WHERE Num_Nota = ?", {Numero});
        documento(SaiTransf);
        ASSERT_TRUE(transfere(69)) << c.nome;
        ASSERT_TRUE(saldosForaDosMovimentos().isEmpty()) << c.nome << saldosForaDosMovimentos().join("; ").toStdString();
        if (c.tiraItem) {
            // The document's own side is rebuilt by the item's deletion.
            banco().executa("DELETE FROM Notai WHERE Num_Nota = ? AND Tipo_Nota = 1 AND Num_Item = 2", {Numero});
            atualiza("202403", 101, "M", 1);
        }
        ASSERT_TRUE(transfere(69, c.segunda)) << c.nome;
        EXPECT_EQ(saldosForaDosMovimentos(), QStringList()) << c.nome;
        // What the first save put in deposit 3 of the product no longer moved there.
        EXPECT_EQ(campoSaldo("202403", 101, "Fisico", "M", 3).toDouble(), 0.0) << c.nome;
    }
}

TEST_P(Transferencia, ValorSemCustoMedioConformeOLado)
{
    // 101 has no average cost in deposit 1 nor in the chosen one: what
    // enters elsewhere is valued at the last cost, what leaves at nothing.
    struct Caso {
        int hist;
        int parametro;
        const char* item2;
    };
    for (const Caso& c : {Caso{SaiTransf, 69, "2 101 M 3 19 2 14"}, Caso{EntraTransf, 19, "2 101 M 3 69 2 0"}}) {
        banco().executa("DELETE FROM Notas WHERE Num_Nota = ?", {Numero});
        banco().executa("DELETE FROM Notai WHERE Num_Nota = ?", {Numero});
        documento(c.hist);
        ASSERT_TRUE(transfere(c.parametro));
        EXPECT_EQ(contrapartida(banco()).value(1), c.item2) << c.parametro;
    }
}

TEST_P(Transferencia, FalhaNoMeioDeixaTudoComoEstava)
{
    documento(SaiTransf);
    ASSERT_TRUE(transfere(69));
    const QStringList antes = contrapartida(banco());
    // A second save with another quantity, while another cursor holds the
    // counterpart's second item: nothing of the second save may remain.
    banco().executa("UPDATE Notai SET QUANTIDADE = 8 WHERE Num_Nota = ? AND Tipo_Nota = 1 AND Num_Item = 1", {Numero});
    Table outro("Notai");
    outro.Open();
    ASSERT_TRUE(outro.FindKey({1, Numero, 0, 7, Dia, 2}));
    outro.Edit();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Ok);
        roteiro.mensagem(Casa::texto("A transferência não foi gravada."), Botao::Ok);
        EXPECT_FALSE(transfere(69));
    }
    outro.Cancel();
    EXPECT_EQ(contrapartida(banco()), antes);
    EXPECT_DOUBLE_EQ(custoItem(1).toDouble(), 20);
    EXPECT_EQ(campoSaldo("202403", 100, "Fisico", {}, 3), 4.0);
    EXPECT_EQ(banco().escalar("SELECT QUANTIDADE FROM Notai WHERE Num_Nota = ? AND Tipo_Nota = 1 AND Num_Item = 1", {Numero})
                  .toDouble(),
              8.0);
}

TEST_P(Transferencia, ItemAntigoDaContrapartidaPresoNoutraEstacaoNaoEApagado)
{
    // The document loses its third item after a first transfer: the
    // counterpart's third item, which another station holds, is deleted
    // only under its lock.
    documento(SaiTransf, 0, Numero, {{100, 4.0, QString()}, {101, 2.0, QString("M")}, {100, 1.0, QString()}});
    ASSERT_TRUE(transfere(69));
    const QStringList antes = contrapartida(banco());
    ASSERT_EQ(antes.size(), 3);
    banco().executa("DELETE FROM Notai WHERE Num_Nota = ? AND Tipo_Nota = 1 AND Num_Item = 3", {Numero});
    auto outra = amb().outraConexao();
    Table alheia("Notai", outra.get());
    alheia.Open();
    ASSERT_TRUE(alheia.FindKey({1, Numero, 0, 7, Dia, 3}));
    alheia.Edit();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Ok);
        roteiro.mensagem(Casa::texto("A transferência não foi gravada."), Botao::Ok);
        EXPECT_FALSE(transfere(69));
    }
    EXPECT_EQ(contrapartida(banco()), antes);
    alheia.Cancel();
    ASSERT_TRUE(transfere(69));
    EXPECT_EQ(contrapartida(banco()), antes.mid(0, 2));
}

TEST_P(Transferencia, DuasEstacoesComOsMesmosProdutosEmOrdensOpostas)
{
    // Both products have stock in deposit 1, so each valuation rewrites
    // rows of both.
    Mov compra;
    compra.qtd = 5;
    compra.custoInf = 35;
    compra.tam = "M";
    compra.dia = QDate(2024, 3, 1);
    mov(101, compra);
    atualiza("202403", 101, "M");
    documento(SaiTransf, 0, Numero, {{100, 4.0, QString()}, {101, 2.0, QString("M")}});
    documento(SaiTransf, 0, Numero + 1, {{101, 1.0, QString("M")}, {100, 3.0, QString()}});
    if (GetParam() == Motor::PostgreSQL)
        banco().executa("SET lock_timeout = '20s'"); // a wait that never ends fails here instead of hanging
    // The other station pauses after valuing its first product (101), its
    // writes not committed, while this one transfers 100 first and then 101.
    teste::OutraEstacao outra({"transfere", "EMPRESA", QString::number(Numero + 1), "pausa:valoriza"}, "pausa");
    const bool feita = transfere(69);
    if (GetParam() == Motor::PostgreSQL)
        banco().executa("RESET lock_timeout");
    EXPECT_TRUE(feita);
    QProcess& p = outra.processo();
    ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(30000));
    const QByteArray saida = p.readAllStandardOutput();
    EXPECT_TRUE(saida.contains("transferida")) << saida.constData();
    EXPECT_EQ(contrapartida(banco(), Numero).size(), 2);
    EXPECT_EQ(contrapartida(banco(), Numero + 1).size(), 2);
    EXPECT_EQ(campoSaldo("202403", 100, "Fisico"), 3.0);
    EXPECT_EQ(campoSaldo("202403", 100, "Fisico", {}, 3), 7.0);
    EXPECT_EQ(campoSaldo("202403", 101, "Fisico", "M", 1), 2.0);
    EXPECT_EQ(campoSaldo("202403", 101, "Fisico", "M", 3), 3.0);
}

TEST_P(Transferencia, DocumentoPresoNoutraEstacaoDesfazATransferenciaAntesDeAvisar)
{
    // The valuation rewrites the purchase's item, which another station
    // holds as an invoice alteration holds its items while it waits for
    // the balances this chain has locked.
    documento(SaiTransf);
    auto outra = amb().outraConexao();
    Table alheia("Notai", outra.get());
    alheia.Open();
    ASSERT_TRUE(alheia.FindKey({1, 1, 1, 7, QDate(2024, 3, 1), 1}));
    alheia.Edit();
    bool outraGravou = false;
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Ok,
                         [&] { outraGravou = refazSaldoNoutraEstacao(*outra, {"202403", 100, QString(), 1}); });
        roteiro.mensagem(Casa::texto("A transferência não foi gravada."), Botao::Ok);
        EXPECT_FALSE(transfere(69));
    }
    EXPECT_TRUE(outraGravou) << "the chain's balance locks were held while it told the user";
    EXPECT_TRUE(contrapartida(banco()).isEmpty());
    EXPECT_TRUE(custoItem(1).isNull() || custoItem(1).toDouble() == 0);
    EXPECT_FALSE(campoSaldo("202403", 100, "Fisico", {}, 3).isValid());
    alheia.Cancel();
    ASSERT_TRUE(transfere(69));
    EXPECT_EQ(contrapartida(banco()).size(), 2);
    EXPECT_DOUBLE_EQ(custoItem(1).toDouble(), 20);
}

TEST_P(Transferencia, RegistroDevolvidoLogoEmSeguidaNaoParaATransferencia)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "a lock is a row of the write transaction: nobody gives one back while the chain runs";
    // The purchase's item, which the valuation rewrites, held for a moment
    // by another station, as a chain that has just committed still holds
    // its records: the transfer waits for it instead of stopping.
    documento(SaiTransf);
    teste::OutraEstacao outra({"trava-ms", "EMPRESA", "400", "Notai", "1", "1", "1", "7", "2024-03-01", "1"});
    ASSERT_TRUE(transfere(69));
    EXPECT_EQ(contrapartida(banco()).size(), 2);
    EXPECT_DOUBLE_EQ(custoItem(1).toDouble(), 20);
    QProcess& p = outra.processo();
    ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(10000));
    EXPECT_TRUE(p.readAllStandardOutput().contains("livre"));
}

TEST_P(Transferencia, SaldoCriadoDepoisDaLeituraDasChavesEValorizadoSobSuaTrava)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "a writing transaction holds the whole database: no other station creates a row meanwhile";
    documento(SaiTransf);
    // After the first item's valuation another station saves a document
    // of the second item's product into deposit 5, creating its balance
    // row; the second item's valuation rewrites that row and must hold it.
    auto outra = amb().outraConexao();
    int pontos = 0;
    bool livreDuranteACadeia = true;
    marcoTransferencia() = [&](const char* ponto) {
        if (QByteArray(ponto) != "valoriza")
            return;
        if (++pontos == 1)
            outra->executa("INSERT INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2, Medio) "
                           "VALUES (1, '202403', 101, 'M', 5, 0, 0, 0)");
        else if (pontos == 2)
            try {
                // Only the lock: a write would wait on the row itself.
                Transacao t(*outra);
                outra->executa("SET LOCAL lock_timeout = 300");
                TravaSaldosEstoque(t, {{"202403", 101, "M", 5}});
                t.confirma();
            } catch (const std::exception&) {
                livreDuranteACadeia = false;
            }
    };
    const bool feita = transfere(69);
    marcoTransferencia() = nullptr;
    EXPECT_TRUE(feita);
    EXPECT_EQ(pontos, 2);
    EXPECT_FALSE(livreDuranteACadeia);
    EXPECT_EQ(contrapartida(banco()).size(), 2);
}

TEST_P(Transferencia, TravasDaValoracaoSoFicamLivresNoFimDaCadeia)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "the lock rows' deletes are writes of the chain: no other station writes before it ends";
    documento(SaiTransf);
    // The first item's valuation rewrites product 100's balance row; once
    // it has ended, another station asks for that row's record lock.
    const Banco::RegistroTrava saldo = registroTrava(sldpr, {1, "202403", 100, QString(""), 1});
    auto outra = amb().outraConexao();
    int pontos = 0;
    bool livreNaCadeia = true;
    marcoTransferencia() = [&](const char* ponto) {
        if (QByteArray(ponto) != "valoriza" || ++pontos != 1)
            return;
        livreNaCadeia = outra->travaRegistros({saldo}, 77).isEmpty();
        outra->liberaTudo(77);
    };
    const bool feita = transfere(69);
    marcoTransferencia() = nullptr;
    ASSERT_TRUE(feita);
    EXPECT_EQ(pontos, 2);
    EXPECT_FALSE(livreNaCadeia) << "taken by another station before the rows written under it were committed";
    EXPECT_TRUE(outra->travaRegistros({saldo}, 77).isEmpty());
    outra->liberaTudo(77);
}

// The moment the chain ends another station, woken by its commit, asks for
// what the chain held (the counterpart's items it wrote, the balance row
// its valuation rewrote): all free by then. The message held through the
// chain is shown exactly then, before this station does anything else.
TEST_P(Transferencia, TravasDaCadeiaLivresQuandoElaTermina)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "the lock rows' deletes are writes of the chain: they go with its commit";
    documento(SaiTransf);
    Table notai("Notai");
    const QList<Banco::RegistroTrava> registros{registroTrava(notai, {1, Numero, 0, 7, Dia, 1}),
                                                registroTrava(notai, {1, Numero, 0, 7, Dia, 2}),
                                                registroTrava(sldpr, {1, "202403", 100, QString(""), 1})};
    auto outra = amb().outraConexao();
    QList<Banco::RegistroTrava> presos = registros;
    bool avisou = false;
    marcoTransferencia() = [&](const char* ponto) {
        if (QByteArray(ponto) == "valoriza" && !avisou) {
            avisou = true;
            dialogos().mostra(QStringLiteral("fim da cadeia"));
        }
    };
    bool feita = false;
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("fim da cadeia"), Botao::Ok, [&] {
            presos = outra->travaRegistros(registros, 77);
            outra->liberaTudo(77);
        });
        feita = transfere(69);
    }
    marcoTransferencia() = nullptr;
    ASSERT_TRUE(feita);
    EXPECT_EQ(presos, (QList<Banco::RegistroTrava>{}));
    EXPECT_EQ(contrapartida(banco()).size(), 2);
}

TEST_P(Transferencia, NotaTipoZeroNaoEContrapartidaDeSiMesma)
{
    // Type 0 is the counterpart's own type: the chain would take the
    // document's items for its counterpart's and turn them round.
    const QVariantMap chave{{"Filial", 1}, {"Num_Nota", Numero}, {"Tipo_Nota", 0}, {"Cod_Clifor", 7}, {"DT_ENTRADA", Dia}};
    QVariantMap cab = chave;
    cab.insert("Est_Hist", SaiTransf);
    grava("Notas", cab);
    QVariantMap it = chave;
    for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"Num_Item", 1}, {"Parametro", 69}, {"Cod_Reduz", 100}, {"Cod_Deposi", 1}, {"ANO_MES", "202403"}, {"QUANTIDADE", 4.0}})
        it.insert(k, v);
    grava("Notai", it);
    Table notas("Notas");
    notas.Open();
    ASSERT_TRUE(notas.FindKey({1, Numero, 0, 7, Dia}));
    notas.Edit();
    Table hist("HISTEST");
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto(avisoTransferenciaTipoZero()), Botao::Ok);
    EXPECT_TRUE(GeraMovimentoTransferencia({3, 5152}, notas, notai, hist, sldpr, estproma, 69));
    notas.Post();
    EXPECT_EQ(contrapartida(banco()), QStringList({"1 100 - 1 69 4 0"}));
    EXPECT_FALSE(campoSaldo("202403", 100, "Fisico", {}, 3).isValid());
}

TEST_P(Transferencia, HistoricoInexistenteNaoGeraNada)
{
    documento(77);
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Historico nao cadastrado:77"), Botao::Ok);
    EXPECT_TRUE(transfere(69));
    EXPECT_TRUE(contrapartida(banco()).isEmpty());
}

TEST_P(Transferencia, LojaRecebeAContrapartidaEAEmpresaRecalcula)
{
    contexto().FatModNf = 51;
    documento(SaiTransf, 2);
    ASSERT_TRUE(transfere(69, {}));
    // The items keep their own deposit; the company no longer holds the
    // counterpart and its balance counts only the document.
    EXPECT_TRUE(contrapartida(banco()).isEmpty());
    EXPECT_EQ(campoSaldo("202403", 100, "Fisico"), 6.0);
    std::unique_ptr<Banco> loja = abreBancoDaLoja(2, 51);
    EXPECT_EQ(contrapartida(*loja), QStringList({"1 100 - 1 19 4 20", "2 101 M 1 19 2 14"}));
    EXPECT_EQ(loja->escalar("SELECT COUNT(*) FROM Notas WHERE Num_Nota = ? AND Tipo_Nota = 0", {Numero}).toInt(), 1);
}

TEST_P(Transferencia, EscolhaDoDeposito)
{
    struct Caso {
        int parametro;
        const char* rotulo;
    };
    for (const Caso& c : {Caso{19, "Origem"}, Caso{69, "Destino"}}) {
        DialogosRoteiro roteiro;
        roteiro.dialogo("TfoEscolheDeposito", [&](QDialog& d) {
            auto& e = static_cast<TfoEscolheDeposito&>(d);
            EXPECT_EQ(e.LbDeposito->text(), c.rotulo);
            // Only the branch's deposits, by name.
            EXPECT_EQ(e.CbDeposito->count(), 2);
            EXPECT_EQ(e.CbDeposito->itemText(0), "LOJA");
            e.EdCFOP->setText("51x");
            e.BtOk->click();
            EXPECT_EQ(e.result(), QDialog::Rejected);
            e.EdCFOP->setText("5152");
            e.BtOk->click();
            return e.result();
        });
        roteiro.mensagem(Casa::contem("CFOP inválido"), Botao::Ok);
        const std::optional<EscolhaDeposito> r = EscolheDepositoTransferencia(c.parametro);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->deposito, 3);
        EXPECT_EQ(r->cfop, 5152);
    }
    DialogosRoteiro roteiro;
    roteiro.dialogo("TfoEscolheDeposito", [](QDialog& d) {
        // The code typed last is offered again.
        EXPECT_EQ(static_cast<TfoEscolheDeposito&>(d).EdCFOP->text(), "5152");
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(EscolheDepositoTransferencia(69));
    EXPECT_FALSE(transferenciaPedeDeposito(51));
    EXPECT_FALSE(transferenciaPedeDeposito(207));
    EXPECT_TRUE(transferenciaPedeDeposito(167));
    EXPECT_TRUE(transferenciaMantemDeposito(167));
}

TEST_P(Transferencia, DiretorioDaLojaPadraoOuConfigurado)
{
    EXPECT_EQ(DiretorioDaLoja(0, 51), "Tirvel\\Matriz");
    EXPECT_EQ(DiretorioDaLoja(3, 51), "Tirvel\\Loja03");
    EXPECT_EQ(DiretorioDaLoja(12, 51), "Tirvel\\Loja12");
    EXPECT_EQ(DiretorioDaLoja(3, 167), "TIRVEL\\SIPELU\\LOJA03");
    {
        QSettings ini(caminhos::junta(caminhos::instalacao(), "Lojas.ini"), QSettings::IniFormat);
        ini.setValue("Diretorios/3", "LOJAS\\CENTRO");
    }
    EXPECT_EQ(DiretorioDaLoja(3, 51), "LOJAS\\CENTRO");
}

KRAV_NOS_DOIS_MOTORES(Transferencia);

} // namespace
