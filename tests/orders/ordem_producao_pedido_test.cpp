#include "orders/ordem_producao_pedido.h"
#include "orders/pedido_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QProcess>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// Product 10's sheet "01": components 20 (confirmed by its application) and
// 30 (made to measure, with a length), and a row 1000 that is not copied.
// Sub-component lists: 20 -> 21, 22; 21 -> 23 (a third level).
class OrdemProducaoTeste : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        EmpresaPedido::SetUp();
        registraTabelasOrdemProducao();
        NomeUltimoComponente().clear();
        gravaLinha("Fichatec", {{"Filial", 1}, {"Cod_Reduz", 10}, {"COMPLFICHA", "01"}, {"Referencia", "REF10"},
                                {"Cor", "AZUL"}, {"Observ1", "COSTURA DUPLA"}});
        ficha(10, "01", 1, 20, 2.0, {{"Aplicacao", 1}, {"Observ", "FORRO"}});
        ficha(10, "01", 2, 30, 0.5, {{"Comprimento", 2.5}});
        ficha(10, "01", 1000, 99, 1.0);
        ficha(20, "", 1, 21, 3.0);
        ficha(20, "", 2, 22, 1.0);
        ficha(21, "", 1, 23, 4.0);
        gravaLinha("Aplica", {{"Cod_Aplica", 1}, {"Desc_Aplic", "FORRO"}, {"Confirma", "S"}, {"Monta_Nome", "S"}});
        for (int p : {10, 20, 21, 22, 23, 25, 30, 99})
            produto(p, {{"NOME2", QStringLiteral("N%1").arg(p)}});
        banco().executa(QStringLiteral("UPDATE Estproma SET Producao = 'M' WHERE Cod_Reduz = 30"));
    }
    void ficha(int produto, const char* variante, int ordem, int componente, double qtd, const QVariantMap& mais = {})
    {
        QVariantMap r{{"Filial", 1}, {"Cod_Reduz", produto}, {"COMPLFICHA", variante}, {"OrdComp", ordem},
                      {"Componente", componente}, {"Quantidade", qtd}};
        for (auto it = mais.begin(); it != mais.end(); ++it)
            r[it.key()] = it.value();
        gravaLinha("Fichatit", r);
    }
    static ItemOrdemProducao item(double quantidade = 5)
    {
        ItemOrdemProducao i;
        i.filial = 1;
        i.cliente = 5;
        i.pedido = 12;
        i.sequencia = 3;
        i.produto = 10;
        i.complFicha = QStringLiteral("01");
        i.entregaPrevista = QDate(2026, 12, 18);
        i.quantidade = quantidade;
        i.descricao = QStringLiteral("BOLSA");
        return i;
    }
    // The written components as "OrdComp:Cod_Reduz>Componente=quantity".
    QStringList componentes(int numero = 41)
    {
        QStringList r;
        QSqlQuery q = banco().executa(QStringLiteral("SELECT OrdComp, Cod_Reduz, Componente, QUANTIDADE FROM Osi WHERE "
                                                     "Filial = 1 AND NumOrdServ = ? ORDER BY OrdComp"),
                                      {numero});
        while (q.next())
            r << QStringLiteral("%1:%2>%3=%4").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt()).arg(
                q.value(3).toDouble());
        return r;
    }
    void grava(const PlanoOrdemProducao& p, int inst)
    {
        banco().inicia();
        GravaPlanoOrdem(banco(), p, inst);
        banco().confirma();
    }
};

// The copy per installation: the sheet's quantities, or the item's times
// the sheet's on the multiplying installations (a "M" component keeps the
// sheet's, sub-components follow their parent), level by level from 1001,
// the row 1000 left out.
TEST_P(OrdemProducaoTeste, ComponentesESubcomponentesPorInstalacao)
{
    struct Caso {
        int inst;
        QStringList esperado;
    };
    const Caso casos[] = {
        {7, {"1:10>20=2", "2:10>30=0.5", "1001:20>21=3", "1002:20>22=1", "1003:21>23=4"}},
        {62, {"1:10>20=10", "2:10>30=0.5", "1001:20>21=30", "1002:20>22=10", "1003:21>23=120"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.inst);
        DialogosComponentes d;
        const auto p = MontaPlanoOrdem(banco(), item(), 41, c.inst, d);
        ASSERT_TRUE(p);
        grava(*p, c.inst);
        EXPECT_EQ(componentes(), c.esperado);
        EXPECT_TRUE(p->ciclos.isEmpty());
    }
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM Os WHERE NumOrdServ = 41")).toInt(), 1);
    const QVariantList cab = {banco().escalar(QStringLiteral("SELECT Referencia FROM Os")),
                              banco().escalar(QStringLiteral("SELECT Posicao FROM Os")),
                              banco().escalar(QStringLiteral("SELECT Item FROM Os")),
                              banco().escalar(QStringLiteral("SELECT Observ1 FROM Os"))};
    EXPECT_EQ(cab, (QVariantList{"REF10", "PC", 3, "COSTURA DUPLA"}));
    // Sub-components carry no order key of their own.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM Osi WHERE OrdComp > 1000 AND Pedido IS NULL")).toInt(), 3);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT OBSERV FROM Osi WHERE OrdComp = 1")).toString(), "FORRO");
}

// The dialogs run on the rows in memory: a confirmed component changes the
// row before its sub-components are read, the length dialog's value is
// written, and 172 builds the description from the names.
TEST_P(OrdemProducaoTeste, DialogosNasLinhasAntesDaGravacao)
{
    ficha(25, "", 1, 22, 7.0);
    QStringList chamadas;
    DialogosComponentes d;
    d.confirmaComponente = [&](ComponenteOrdem& c) {
        chamadas << QStringLiteral("componente %1 %2").arg(c.ordComp).arg(c.descAplicacao);
        if (c.componente == 20)
            c.componente = 25;
    };
    d.confirmaComprimento = [&](ComponenteOrdem& c) {
        chamadas << QStringLiteral("comprimento %1 %2").arg(c.ordComp).arg(c.comprimento);
        c.comprimento = 3;
    };
    const auto p = MontaPlanoOrdem(banco(), item(), 41, 172, d);
    ASSERT_TRUE(p);
    EXPECT_EQ(chamadas, (QStringList{"componente 1 FORRO", "componente 2 ", "comprimento 2 2.5"}));
    EXPECT_EQ(p->descricao, "BOLSA N25");
    EXPECT_EQ(NomeUltimoComponente(), "PRODUTO 30");
    grava(*p, 172);
    EXPECT_EQ(componentes(), (QStringList{"1:10>25=2", "2:10>30=0.5", "1001:25>22=7"}));
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Comprimento FROM Osi WHERE OrdComp = 2")).toDouble(), 3.0);

    // 21 asks neither confirmation; 82 asks the component's but not the
    // one before the length.
    chamadas.clear();
    MontaPlanoOrdem(banco(), item(), 42, 21, d);
    EXPECT_EQ(chamadas, (QStringList{"comprimento 2 2.5"}));
    chamadas.clear();
    MontaPlanoOrdem(banco(), item(), 42, 82, d);
    EXPECT_EQ(chamadas, (QStringList{"componente 1 FORRO", "comprimento 2 2.5"}));
}

// Regenerating replaces every row of the old order (components added since,
// sub-components, consumption per size); a sheet that leads back to a
// product on its own path ends, the product written once and not expanded.
TEST_P(OrdemProducaoTeste, RegeneracaoECicloDaFicha)
{
    DialogosComponentes d;
    grava(*MontaPlanoOrdem(banco(), item(), 41, 7, d), 7);
    gravaLinha("Osi", {{"Filial", 1}, {"NumOrdServ", 41}, {"OrdComp", 1009}, {"Componente", 77}});
    gravaLinha("ConsuOsi", {{"Filial", 1}, {"NumOrdServ", 41}, {"OrdComp", 1}, {"Tamanho", "38"}, {"Consumo", 1.0}});
    gravaLinha("Osi", {{"Filial", 1}, {"NumOrdServ", 40}, {"OrdComp", 1}, {"Componente", 77}});
    gravaLinha("Os", {{"Filial", 1}, {"NumOrdServ", 40}, {"Item", 1}});

    ficha(23, "", 1, 20, 1.0); // 23 leads back to 20
    ficha(22, "", 1, 22, 1.0); // 22 leads to itself
    const auto p = MontaPlanoOrdem(banco(), item(), 41, 7, d);
    ASSERT_TRUE(p);
    grava(*p, 7);
    EXPECT_EQ(componentes(), (QStringList{"1:10>20=2", "2:10>30=0.5", "1001:20>21=3", "1002:20>22=1", "1003:21>23=4",
                                          "1004:22>22=1", "1005:23>20=1"}));
    EXPECT_EQ(p->ciclos.size(), 2);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM ConsuOsi")).toInt(), 0);
    // Another order is left alone; deleting one with no header does nothing.
    EXPECT_EQ(componentes(40), QStringList{"1:0>77=0"});
    banco().inicia();
    ExcluiOrdemServicoItem(banco(), 1, 41);
    ExcluiOrdemServicoItem(banco(), 1, 99);
    banco().confirma();
    EXPECT_TRUE(componentes().isEmpty());
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM Os")).toInt(), 1);
}

// 130: the component list and the consumption per size, copied from the
// product's table for the confirmed components without a quantity, edited
// in the dialog and written as edited.
TEST_P(OrdemProducaoTeste, ConsumoPorTamanhoDa130)
{
    banco().executa(QStringLiteral("UPDATE Fichatit SET Quantidade = 0 WHERE Componente = 20"));
    gravaLinha("Consumo", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Componente", 20}, {"OrdComp", 1}, {"Tamanho", "38"},
                           {"Grupo", "A"}, {"Consumo", 1.5}});
    gravaLinha("Consumo", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Componente", 20}, {"OrdComp", 1}, {"Tamanho", "40"},
                           {"Grupo", "A"}, {"Consumo", 1.7}});
    ItemOrdemProducao it = item();
    it.produtoComGrade = true;
    DialogosComponentes d;
    int confirmacoes = 0;
    d.confirmaComponente = [&](ComponenteOrdem&) { ++confirmacoes; };
    d.confirmaComponentesOS = [](PlanoOrdemProducao& p) {
        // the list drops component 30
        std::erase_if(p.componentes, [](const ComponenteOrdem& c) { return c.componente == 30; });
    };
    d.consumoPorTamanho = [](PlanoOrdemProducao& p) {
        ASSERT_EQ(p.consumos.size(), 2u);
        p.consumos[1].consumo = 2.25;
    };
    const auto p = MontaPlanoOrdem(banco(), it, 41, 130, d);
    ASSERT_TRUE(p);
    EXPECT_EQ(confirmacoes, 1); // only before the length dialog
    grava(*p, 130);
    EXPECT_EQ(componentes(), (QStringList{"1:10>20=0", "1001:20>21=3", "1002:20>22=1", "1003:21>23=4"}));
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Consumo FROM ConsuOsi WHERE Tamanho = '40'")).toDouble(), 2.25);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM ConsuOsi WHERE NumOrdServ = 41 AND OrdComp = 1")).toInt(), 2);
}

// Through the item save: the order, its components and the schedule row in
// the item's transaction; 62's No keeps the number without rows; a missing
// sheet says so and saves the item.
TEST_P(OrdemProducaoTeste, NaGravacaoDoItem)
{
    banco().executa(QStringLiteral("UPDATE Filial SET UsaOs = 'S', UltOrdServ = 40"));
    DMFilial().TFilial.Refresh();
    contexto().NomeFilialAtual = QStringLiteral("GUNRIVAS MATRIZ");
    struct Caso {
        int inst;
        const char* complFicha;
        QList<std::pair<QString, Botao>> dialogos;
        int ordens, componentes;
    };
    const Caso casos[] = {
        {1, "01", {}, 1, 5},
        {62, "01", {{QStringLiteral("Gerar Ordem de Serviço ?"), Botao::Nao}}, 0, 0},
        {1, "02", {{QStringLiteral("Produto sem ficha técnica !"), Botao::Ok}}, 0, 0},
    };
    int numero = 40;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.inst);
        contexto().FatModNf = c.inst;
        MovPedidosLogica& l = logica("I");
        OrdemProducaoPedido op(l, DMMovPed());
        op.instala();
        novoItem(l, 10, 1, 12);
        DMMovPed().TPdcpi["COMPLFICHA"].SetAsString(QString::fromLatin1(c.complFicha));
        DMMovPed().TPdcpi["DT_ENTPREV"].SetAsDate(QDate(2026, 12, 18)); // a Friday
        DialogosRoteiro r;
        for (const auto& [texto, botao] : c.dialogos)
            r.mensagem(Casa::texto(texto), botao);
        ASSERT_TRUE(l.btnGravarItensClick());
        ++numero;
        EXPECT_EQ(banco().escalar(QStringLiteral("SELECT NumOrdServ FROM Pdcpi WHERE Num_Item = 3")).toInt(), numero);
        EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM Os WHERE NumOrdServ = ?"), {numero}).toInt(), c.ordens);
        EXPECT_EQ(componentes(numero).size(), c.componentes);
        EXPECT_EQ(Banco::doMotor(banco().escalar(QStringLiteral("SELECT Data_Fim FROM PREVPROD WHERE Sequencia = 3")),
                                 TipoCampo::Date)
                      .toDate(),
                  QDate(2026, 12, 24));
        l.AcaoItem = QStringLiteral("A");
        banco().executa(QStringLiteral("DELETE FROM Pdcpi WHERE Num_Item = 3"));
        logica_.reset();
    }
}

// A second station killed while it regenerates the order leaves the old
// order whole; let through, the new one replaces it.
TEST_P(OrdemProducaoTeste, EstacaoMortaNaRegeneracao)
{
    DialogosComponentes d;
    grava(*MontaPlanoOrdem(banco(), item(), 41, 7, d), 7);
    gravaLinha("Osi", {{"Filial", 1}, {"NumOrdServ", 41}, {"OrdComp", 1009}, {"Componente", 77}});
    const QStringList antes = componentes();
    for (const char* ponto : {"ordem-excluida", "componente"}) {
        SCOPED_TRACE(ponto);
        teste::OutraEstacao outra({"gera-ordem-producao", "EMPRESA", "12", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardError().constData();
        EXPECT_EQ(componentes(), antes);
        EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM Os")).toInt(), 1);
    }
    teste::OutraEstacao outra({"gera-ordem-producao", "EMPRESA", "12", "nenhum"}, "");
    EXPECT_TRUE(outra.processo().waitForFinished(30000));
    EXPECT_EQ(outra.processo().exitCode(), 0) << outra.processo().readAllStandardOutput().constData();
    EXPECT_EQ(componentes(), (QStringList{"1:10>20=2", "2:10>30=0.5", "1001:20>21=3", "1002:20>22=1", "1003:21>23=4"}));
}

} // namespace

KRAV_NOS_DOIS_MOTORES(OrdemProducaoTeste);

// Four working days on a "GUNRIVAS" branch, Saturday and Sunday skipped;
// any other branch ends on the delivery itself.
TEST(FimPrevisaoProducao, QuatroDiasUteis)
{
    const struct {
        QDate entrega;
        const char* filial;
        QDate fim;
    } casos[] = {
        {QDate(2026, 12, 18), "GUNRIVAS", QDate(2026, 12, 24)},     // Friday -> Thursday
        {QDate(2026, 12, 14), "Loja Gunrivas", QDate(2026, 12, 18)}, // Monday -> Friday
        {QDate(2026, 12, 17), "GUNRIVAS", QDate(2026, 12, 23)},     // Thursday -> Wednesday
        {QDate(2026, 12, 18), "MATRIZ", QDate(2026, 12, 18)},
        {QDate(), "GUNRIVAS", QDate()},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FimPrevisaoProducao(c.entrega, QString::fromLatin1(c.filial)), c.fim) << c.filial;
}
