#include "invoicing/inclusao/numeracao_nota.h"
#include "orders/faturamento_pedido.h"
#include "orders/dialogos_anotados.h"
#include "orders/pedido_fixture.h"
#include "support/estacao_auxiliar.h"

#include <QProcess>
#include <memory>

using namespace krav;
using krav::teste::gravaLinha;

namespace {

// Order 12 of client 5 ready to invoice: its items on product 10, nature
// 5102 registered, an exit history, the branch numbering from 0.
class FaturamentoTeste : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        EmpresaPedido::SetUp();
        prepara();
        anterior_ = instalaDialogos(std::make_unique<teste::DialogosAnotados>(textos_));
    }
    void TearDown() override
    {
        instalaDialogos(std::move(anterior_));
        EmpresaPedido::TearDown();
    }
    void prepara()
    {
        pedido();
        for (const char* t : {"Notas", "Notai", "Natuoper", "HISTEST", "Estado", "Estproma", "Obserfat"}) {
            banco().garanteTabela(QString::fromLatin1(t));
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        }
        banco().executa(QStringLiteral("UPDATE Filial SET UltimaNota = 0, FATQTITNF = 99 WHERE Filial = 1"));
        banco().executa(QStringLiteral("UPDATE Clifor SET ESTADO = 'RS', CGC = '12345678901', Ativo = ? WHERE Cod_Clifor = 5"),
                        {true});
        banco().executa(QStringLiteral("UPDATE Pdcps SET Nat_Oper = 5102"));
        banco().executa(QStringLiteral("UPDATE Pdcpi SET Cod_Reduz = 10"));
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"DESC_NATOP", "VENDA"}});
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
        gravaLinha("Estado", {{"ESTADO", "RS"}, {"ICMS_SAI", 17.0}});
        produto(10);
        reabreFilial();
    }
    void reabreFilial()
    {
        DMFilial().TFilial.Close();
        ASSERT_TRUE(DMFilial().PosicionaFilial(1));
    }
    /// `n` items of order 12 with the given Sequencia, quantity and delivered.
    void itens(const std::vector<std::tuple<int, double, double>>& linhas)
    {
        banco().executa(QStringLiteral("DELETE FROM Pdcpi"));
        int item = 0;
        for (const auto& [seq, qt, entregue] : linhas)
            gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5}, {"Num_Item", ++item},
                                 {"Sequencia", seq}, {"QUANTIDADE", qt}, {"QT_ENTREGE", entregue}, {"PRECO_UNIT", 10.0},
                                 {"Cod_Reduz", 10}});
    }
    FaturamentoPedido& faturamento()
    {
        logica_ = std::make_unique<MovPedidosLogica>(tela_, DMMovPed());
        logica_->autorizaSenha = [this](int s) {
            senhas_ << s;
            return senhaAceita_;
        };
        f_ = std::make_unique<FaturamentoPedido>(*logica_, tela_, DMMovPed());
        f_->calculaImpostosItem = [this] { impostos_ << DMMovPed().TNotai["QUANTIDADE"].AsFloat(); };
        f_->custoItemNota = [] {};
        f_->gravaNota = [this] {
            gravadas_ << DMMovPed().TNotas["Num_Nota"].AsInteger();
            DMMovPed().TNotas.Cancel();
            return true;
        };
        f_->saldoLimiteCredito = [](int) { return std::optional<Moeda>(Moeda()); };
        f_->diasAtraso = [](int, const QString&) { return std::optional<int>(0); };
        Query& lista = DMMovPed().QPdcps;
        lista.Close();
        lista.SetSQL(QStringLiteral("SELECT Filial, SISTEMA AS Sistema, Num_PdCp AS Num_Pdcp, Cod_Clifor FROM Pdcps"));
        lista.Open();
        textos_.clear();
        return *f_;
    }
    int ultimaNota() { return banco().escalar(QStringLiteral("SELECT UltimaNota FROM Filial WHERE Filial = 1")).toInt(); }
    double entregue() { return banco().escalar(QStringLiteral("SELECT SUM(QT_ENTREGE) FROM Pdcpi")).toDouble(); }
    double faturado() { return banco().escalar(QStringLiteral("SELECT COALESCE(SUM(QUANTIDADE), 0) FROM Notai")).toDouble(); }

    std::unique_ptr<FaturamentoPedido> f_;
    std::unique_ptr<Dialogos> anterior_;
    QStringList textos_;
    QList<double> impostos_;
    QList<qint64> gravadas_;
};

// The invoicing's cases as one table: what is invoiced, what stays open,
// the messages and the counter.
TEST_P(FaturamentoTeste, CasosDoFaturamento)
{
    const QString confirma = QStringLiteral("Confirma faturamento do pedido ?");
    struct Caso {
        const char* nome;
        int instalacao;
        std::vector<std::tuple<int, double, double>> linhas; ///< Sequencia, quantity, delivered
        int maxItens;
        int ultimaNota;
        int notasAntes; ///< invoices already issued (numbers 1..n)
        bool faturado;
        int itensNota;
        QList<double> impostos;
        QStringList mensagens;
        int ultimaNotaDepois;
    };
    const std::vector<Caso> casos = {
        {"tudo entregue", 7, {{1, 2, 2}, {2, 3, 3}}, 99, 0, 0, false, 0, {}, {confirma, QStringLiteral("PEDIDO COM FATURAMENTO TOTAL")}, 0},
        {"maximo de 3 itens com 5", 7, {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}}, 3, 0, 0, true, 3,
         {1, 1, 1}, {confirma, QStringLiteral("Completou o maximo de itens da nota fiscal")}, 1},
        {"quantidade aberta negativa pulada", 7, {{1, 2, 3}, {2, 2, 0}}, 99, 0, 0, true, 1, {2}, {confirma}, 1},
        {"primeira nota comparada com 1", 7, {{1, 2, 0}}, 99, 4, 0, false, 0, {},
         {confirma, QStringLiteral("O número desta Nota deve ser 1")}, 4},
        {"45 segue com o numero tomado", 45, {{1, 2, 0}}, 99, 4, 0, true, 1, {2},
         {confirma, QStringLiteral("O número desta Nota deve ser 1")}, 5},
        {"sequencia em par", 7, {{1, 2, 0}, {1, 3, 0}, {2, 1, 0}}, 99, 2, 2, true, 3, {5, 1}, {confirma}, 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        prepara();
        itens(c.linhas);
        contexto().FatModNf = c.instalacao;
        banco().executa(QStringLiteral("UPDATE Filial SET UltimaNota = ?, FATQTITNF = ? WHERE Filial = 1"),
                        {c.ultimaNota, c.maxItens});
        for (int n = 1; n <= c.notasAntes; ++n)
            gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", n}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7},
                                 {"DT_ENTRADA", QDate(2026, 1, 1)}, {"SISTEMA", "F"}, {"SERIE", " "}});
        reabreFilial();
        impostos_.clear();
        gravadas_.clear();
        FaturamentoPedido& f = faturamento();
        f.escolheNota = [] { return std::optional<int>(0); };
        const double antes = entregue();
        EXPECT_EQ(f.BotaoFaturarClick(), c.faturado);
        EXPECT_EQ(textos_, c.mensagens);
        EXPECT_EQ(ultimaNota(), c.ultimaNotaDepois);
        EXPECT_EQ(conta("Notas"), c.notasAntes + (c.faturado ? 1 : 0));
        EXPECT_EQ(conta("Notai"), c.itensNota);
        EXPECT_EQ(impostos_, c.impostos);
        EXPECT_DOUBLE_EQ(entregue() - antes, faturado()); // the order's balance follows the invoice
        EXPECT_EQ(gravadas_.size(), c.faturado ? 1 : 0);
    }
    // the two items left open by the maximum go on a second invoice
    prepara();
    itens({{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}});
    banco().executa(QStringLiteral("UPDATE Filial SET FATQTITNF = 3 WHERE Filial = 1"));
    reabreFilial();
    EXPECT_TRUE(faturamento().BotaoFaturarClick());
    reabreFilial();
    EXPECT_TRUE(faturamento().BotaoFaturarClick());
    EXPECT_EQ(conta("Notai"), 5);
    EXPECT_EQ(conta("Pdcpi", "WHERE QT_ENTREGE = QUANTIDADE"), 5);
}

// Products under tax substitution take the nature's substitution nature in
// a state with substitution; 86 keeps a trace row per invoiced item.
TEST_P(FaturamentoTeste, NaturezaDeSubstituicaoERastro)
{
    banco().executa(QStringLiteral("UPDATE Natuoper SET Nat_Subst = 5405, ComplSubst = 'S'"));
    banco().executa(QStringLiteral("UPDATE Estado SET Subst_Trib = ?"), {true});
    banco().executa(QStringLiteral("UPDATE Estproma SET SUBST_TRIB = 'S'"));
    contexto().FatModNf = 86;
    FaturamentoPedido& f = faturamento();
    f.escolheNota = [] { return std::optional<int>(0); };
    ASSERT_TRUE(f.BotaoFaturarClick());
    EXPECT_EQ(textos_.value(0), QStringLiteral("HISTÓRICO: 51"));
    EXPECT_EQ(conta("Notai", "WHERE Nat_Oper = 5405 AND ComplNatOp = 'S'"), 2);
    EXPECT_EQ(conta("TMP054"), 2);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT MAX(Codigo) FROM TMP054")).toInt(), 2);
}

// A missing product or nature stops before the number is taken; nothing is
// written and the counter stays.
TEST_P(FaturamentoTeste, ProdutoOuNaturezaAusenteNaoEscreveNada)
{
    for (const char* falta : {"produto", "natureza"}) {
        SCOPED_TRACE(falta);
        prepara();
        banco().executa(QString::fromLatin1(std::string(falta) == "produto" ? "DELETE FROM Estproma" : "DELETE FROM Natuoper"));
        FaturamentoPedido& f = faturamento();
        EXPECT_FALSE(f.BotaoFaturarClick());
        EXPECT_EQ(textos_.value(1), std::string(falta) == "produto"
                                        ? QStringLiteral("PRODUTO NAO CADASTRADO")
                                        : QStringLiteral("Natureza de operacao nao cadastrada: 5102-"));
        EXPECT_EQ(conta("Notas"), 0);
        EXPECT_EQ(conta("Notai"), 0);
        EXPECT_EQ(ultimaNota(), 0);
        EXPECT_DOUBLE_EQ(entregue(), 0);
    }
}

// A second station killed inside the invoicing or the order's deletion
// leaves all or nothing.
TEST_P(FaturamentoTeste, EstacaoMortaDeixaTudoOuNada)
{
    const struct {
        const char* acao;
        const char* ponto;
    } casos[] = {{"fatura-pedido", "cabecalho"}, {"fatura-pedido", "item"}, {"fatura-pedido", "itens"},
                 {"exclui-pedido", "auditoria"}, {"exclui-pedido", "itens"}, {"exclui-pedido", "cabecalho"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.acao) + " " + c.ponto);
        prepara();
        {
            teste::OutraEstacao outra({c.acao, "EMPRESA", "12", QStringLiteral("mata:") + QLatin1String(c.ponto)}, "");
            EXPECT_TRUE(outra.processo().waitForFinished(30000));
            EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit)
                << outra.processo().readAllStandardOutput().constData() << outra.processo().readAllStandardError().constData();
        }
        EXPECT_EQ(conta("Notas"), 0);
        EXPECT_EQ(conta("Notai"), 0);
        EXPECT_DOUBLE_EQ(entregue(), 0);
        EXPECT_EQ(conta("Pdcps"), 1);
        EXPECT_EQ(conta("Pdcpi"), 2);
        EXPECT_EQ(conta("pdcpscv2"), 1);
        EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltPedido FROM PEDIDCFG")).toInt(), 12);
        EXPECT_TRUE(auditoria().isEmpty());
    }
    for (const char* acao : {"fatura-pedido", "exclui-pedido"}) {
        teste::OutraEstacao outra({acao, "EMPRESA", "12", "nenhum"}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitCode(), 0) << outra.processo().readAllStandardOutput().constData();
        if (std::string(acao) == "fatura-pedido") {
            EXPECT_EQ(conta("Notai"), 2);
            EXPECT_DOUBLE_EQ(entregue(), faturado());
        }
    }
    EXPECT_EQ(conta("Pdcps"), 0);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltPedido FROM PEDIDCFG")).toInt(), 11);
}

KRAV_NOS_DOIS_MOTORES(FaturamentoTeste);

} // namespace
