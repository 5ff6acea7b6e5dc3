/*
 * Runs the OK of the order inclusion dialog, and the helpers around it, without opening a window.
 * A test writes client 5 to the database, opens a cursor on it and calls OkClick with a number;
 * messages land in textos_ through the recording dialogs, password codes in senhas_ through the
 * autorizaSenha hook. The choices in escolhasPedido() and the settings in contexto() live outside
 * the objects under test, so they are set or cleared before the call being checked.
 */
#include "orders/TfoIncluirPedido.h"
#include "orders/inclusao_pedido.h"
#include "orders/incluir_pedido_logica.h"
#include "orders/dialogos_anotados.h"
#include "orders/pedido_fixture.h"
#include "support/dialogos_roteiro.h"

#include <QLineEdit>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

class IncluirPedidoTeste : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        EmpresaPedido::SetUp();
        escolhasPedido() = EscolhasPedido();
        // The cases use code 1 to bring up password 108, and code 2, the one with a MSG_TELA, to
        // bring up "FALAR COM FINANCEIRO".
        gravaLinha("Conceito", {{"Cod_Conc", 1}, {"DESC_CONC", "Ruim"}, {"MSG_TELA", ""}});
        gravaLinha("Conceito", {{"Cod_Conc", 2}, {"DESC_CONC", "BOM"}, {"MSG_TELA", "PP"}});
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 800001}, {"NOME_VENDE", "VEND"}, {"UltiPedido", 500}});
        anterior_ = instalaDialogos(std::make_unique<teste::DialogosAnotados>(textos_));
    }
    void TearDown() override
    {
        // The recorder writes into textos_, a member of this fixture, so it has to be taken out
        // before the fixture is destroyed.
        instalaDialogos(std::move(anterior_));
        EmpresaPedido::TearDown();
    }
    /// Client 5 with `campos`, on a cursor of its own.
    Table& cliente(const QVariantMap& campos)
    {
        // Names and values are gathered in one pass, so placeholders and bound values keep the
        // same order: {Ativo, Cod_Conc} gives "Ativo = ?, Cod_Conc = ?" with two values.
        QString sets;
        QVariantList valores;
        for (auto it = campos.begin(); it != campos.end(); ++it) {
            sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + it.key() + QStringLiteral(" = ?");
            valores << banco().paraMotor(it.value());
        }
        if (!sets.isEmpty())
            banco().executa(QStringLiteral("UPDATE Clifor SET %1 WHERE Cod_Clifor = 5").arg(sets), valores);
        // Opened after the UPDATE so that the cursor reads the new values. This also destroys the
        // cursor of an earlier call, whose reference must not be used any more.
        cli_ = std::make_unique<Table>(QStringLiteral("Clifor"));
        cli_->Open();
        EXPECT_TRUE(cli_->Locate(QStringLiteral("Cod_Clifor"), 5));
        return *cli_;
    }

    std::unique_ptr<Dialogos> anterior_;
    std::unique_ptr<Table> cli_;
    QStringList textos_;
};

// The OK's checks in their order: each refusal keeps the dialog open,
// the later checks still run and show their messages.
TEST_P(IncluirPedidoTeste, ChecagensDoOkEmOrdem)
{
    // senha is the answer given to any password question, fecha the expected return of OkClick,
    // and senhas the codes expected in the order asked.
    struct Caso {
        const char* nome;
        int instalacao;
        const char* sistema;
        const char* numero;
        QVariantMap cliente;
        bool senha;
        bool fecha;
        QStringList mensagens;
        QList<int> senhas;
        int vendedorEscolhido;
    };
    const QString ruim = QStringLiteral("CONCEITO DO CLIENTE NÃO PERMITE FATURAMENTO");
    const QString vazio = QStringLiteral("Numero do pedido não pode ser vazio");
    const QString clienteNaCompra = QStringLiteral(
        "Você está selecionando um CLIENTE para uma ORDEM DE COMPRA, selecione um FORNECEDOR e continue...");
    const QString fornecedorNaVenda =
        QStringLiteral("Você está selecionando um FORNECEDOR para um PEDIDO, selecione um CLIENTE e continue...");
    // This client passes as a sales order on installation 7; its Cod_Vend1 = 3 is the seller
    // installation 121 must leave in VendedorEscolhido.
    const QVariantMap normal{{"Sistema", "0"}, {"Cod_Conc", 0}, {"Ativo", true}, {"Cod_Vend1", 3}, {"IpiSuspenso", false}};
    const auto com = [&](const QVariantMap& extra) {
        QVariantMap m = normal;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m[it.key()] = it.value();
        return m;
    };
    // Number "0" is treated like an empty one. Where number 0 meets a refused password on concept
    // 1, the list expects the number's text before the concept's, so swapping the checks breaks
    // the case.
    const std::vector<Caso> casos = {
        {"passa", 7, "0", "13", normal, true, true, {}, {}, 0},
        {"numero vazio", 7, "0", "", normal, true, false, {vazio}, {}, 0},
        {"numero zero", 7, "0", "0", normal, true, false, {vazio}, {}, 0},
        {"conceito ruim com senha", 7, "0", "13", com({{"Cod_Conc", 1}}), true, true, {ruim}, {108}, 0},
        {"conceito ruim recusado segue checando", 7, "0", "0", com({{"Cod_Conc", 1}}), false, false, {vazio, ruim}, {108}, 0},
        {"cliente na compra", 7, "1", "13", normal, true, false, {clienteNaCompra}, {}, 0},
        {"fornecedor na venda", 7, "0", "13", com({{"Sistema", "1"}}), true, false, {fornecedorNaVenda}, {}, 0},
        {"falar com financeiro", 7, "0", "13", com({{"Cod_Conc", 2}}), true, false, {QStringLiteral("FALAR COM FINANCEIRO")}, {}, 0},
        {"ipi suspenso so avisa", 10, "0", "13", com({{"IpiSuspenso", true}}), true, true,
         {QStringLiteral("Cliente com ipi suspenso")}, {}, 0},
        {"desativado 95", 95, "0", "13", com({{"Ativo", false}}), true, false, {QStringLiteral("Cliente desativado!")}, {}, 0},
        {"desativado 7 passa", 7, "0", "13", com({{"Ativo", false}}), true, true, {}, {}, 0},
        {"121 vendedor do cliente", 121, "0", "13", normal, true, true, {}, {}, 3},
        {"121 sem vendedor", 121, "0", "13", com({{"Cod_Vend1", 0}}), true, false, {QStringLiteral("Cliente sem vendedor.")}, {}, 0},
        {"241 sem vendedor", 241, "0", "13", com({{"Cod_Vend1", 0}}), true, false, {QStringLiteral("Cliente sem vendedor.")}, {}, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one database and one context. Choices, texts and codes are emptied here,
        // and cliente() rewrites all the fields of normal, so nothing carries over.
        contexto().FatModNf = c.instalacao;
        contexto().SistemaPedido = QString::fromLatin1(c.sistema);
        escolhasPedido() = EscolhasPedido();
        textos_.clear();
        senhas_.clear();
        Table& cli = cliente(c.cliente);
        IncluirPedidoLogica l(banco());
        l.autorizaSenha = [&](int s) {
            senhas_ << s;
            return c.senha;
        };
        QString numero = QString::fromLatin1(c.numero);
        EXPECT_EQ(l.OkClick(cli, numero), c.fecha);
        EXPECT_EQ(textos_, c.mensagens);
        EXPECT_EQ(senhas_, c.senhas);
        EXPECT_EQ(escolhasPedido().VendedorEscolhido, c.vendedorEscolhido);
    }
}

// Installation 102: a client of a seller above 800000 takes the seller's
// numbering; the branch number goes back once, and a second OK in the same
// opening takes no second seller number.
TEST_P(IncluirPedidoTeste, NumeracaoDoVendedorUmaVezPorAbertura)
{
    contexto().FatModNf = 102;
    gravaLinha("Conceito", {{"Cod_Conc", 3}, {"DESC_CONC", "BOM"}, {"MSG_TELA", ""}});
    banco().executa(QStringLiteral("UPDATE PEDIDCFG SET UltPedido = 13"));
    // The counter at 13 plays the number this opening already took. Sistema 1 makes OK refuse
    // after the numbering, so the same logic object can be asked again.
    Table& cli = cliente({{"Cod_Vend1", 800001}, {"Sistema", "1"}, {"Cod_Conc", 3}});
    IncluirPedidoLogica l(banco());
    l.autorizaSenha = [](int) { return true; };
    QString numero = QStringLiteral("13");
    EXPECT_FALSE(l.OkClick(cli, numero)); // a supplier: refused after numbering
    EXPECT_EQ(numero, QStringLiteral("501"));
    // The logic object remembers that it has numbered; doing it again would give 502 and bring the
    // order counter down to 11.
    EXPECT_FALSE(l.OkClick(cli, numero));
    EXPECT_EQ(numero, QStringLiteral("501"));
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltiPedido FROM Vendedor")).toInt(), 501);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltPedido FROM PEDIDCFG")).toInt(), 12);
}

// The client list: bound values, the one-seller rule only for sales orders
// without the independence right.
TEST(FiltroClientesInclusao, VendedorUnicoPorCliente)
{
    const auto f = FiltroClientesInclusao(3, true, true, 8, false);
    EXPECT_EQ(f.condicao, QStringLiteral("Filial = ? AND Ativo = ? AND (Cod_Vend1 = ? OR Cod_Vend1 = 0 OR Cod_Vend1 IS NULL)"));
    EXPECT_EQ(f.valores, (QVariantList{3, true, 8}));
    // Each variant changes one argument of the call above (the third, the fifth, the second), and
    // any one of these changes drops the seller condition.
    for (const auto& g : {FiltroClientesInclusao(3, true, false, 8, false), FiltroClientesInclusao(3, true, true, 8, true),
                          FiltroClientesInclusao(3, false, true, 8, false)})
        EXPECT_EQ(g.condicao, QStringLiteral("Filial = ? AND Ativo = ?"));
}

// The seller dialog's answers; the consumer data entered afresh.
TEST_P(IncluirPedidoTeste, VendedorEDadosDoConsumidor)
{
    EXPECT_TRUE(ConfirmaEscolhaVendedor(7, 0));
    EXPECT_EQ(escolhasPedido().VendedorEscolhido, 7);
    EXPECT_EQ(escolhasPedido().ClienteEscolhido, 0);
    EXPECT_FALSE(ConfirmaEscolhaVendedor(0, 5));
    EXPECT_EQ(textos_, QStringList{QStringLiteral("Selecione ao menos o vendedor...")});
    CancelaEscolhaVendedor();
    EXPECT_EQ(escolhasPedido().VendedorEscolhido, 0);

    TDMMovPed& dm = DMMovPed();
    dm.TPdcps.Open();
    ASSERT_TRUE(dm.TPdcps.Locate(QStringLiteral("Num_PdCp"), 12));
    // The second pass meets an order that already has consumer data: its row must be replaced,
    // leaving a single row named SEGUNDO.
    for (const char* nome : {"PRIMEIRO", "SEGUNDO"}) {
        ASSERT_TRUE(PreparaDadosConsumidor(dm.TDadosCon, dm.TPdcps));
        dm.TDadosCon["Nome"].SetAsString(QString::fromLatin1(nome));
        contexto().FatModNf = 10;
        // The refusal must keep the entered row pending, because the next call saves it without
        // the name being entered again.
        EXPECT_FALSE(GravaDadosConsumidor(dm.TDadosCon, 10)); // 10 needs the CPF
        contexto().FatModNf = 7;
        EXPECT_TRUE(GravaDadosConsumidor(dm.TDadosCon, 7));
    }
    EXPECT_EQ(conta("DadosCon"), 1);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Nome FROM DadosCon WHERE Num_Pdcp = 12")).toString().trimmed(),
              QStringLiteral("SEGUNDO"));
    // reopened and cancelled: the order is left without consumer data
    ASSERT_TRUE(PreparaDadosConsumidor(dm.TDadosCon, dm.TPdcps));
    // Cancel drops the new entry; the saved row was already removed by PreparaDadosConsumidor,
    // hence zero rows.
    dm.TDadosCon.Cancel();
    EXPECT_EQ(conta("DadosCon"), 0);
}

KRAV_NOS_DOIS_MOTORES(IncluirPedidoTeste);

} // namespace
