// The open-order picker and the transfer of order lines into the invoice,
// on both engines: the lists, the size grid, the seller rule, the invoice
// rows and the order balances they consume, and what a refused line, a
// failed write or an order row held by another station leave behind.
#include "fatura_fixture.h"
#include "data/banco.h"
#include "data/modulos/dm_movped.h"
#include "data/motor_interno.h"
#include "invoicing/pedidos/TfoPedidosAbertos.h"
#include "invoicing/pedidos/escolha_pedidos.h"
#include "invoicing/itens/itens_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/pedidos/transferencia_nota.h"
#include "print/letras_alt.h"
#include "products/tabelas_produtos.h"
#include "services/parametros.h"
#include "support/dialogos_roteiro.h"
#include "support/letras_teste.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest/QTest>
#include <QSqlRecord>
#include <sqlite3.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

const QDate kDiaTransferencia(2026, 3, 10);

/// The statements SQLite runs while it lives whose text holds `trecho`
/// (none counted on PostgreSQL: `medido` says whether it counts).
class ContaLeituras {
public:
    ContaLeituras(Banco& b, const char* trecho) : db_(b.sqlite() ? sqliteDe(b) : nullptr), trecho_(QString::fromLatin1(trecho))
    {
        if (db_)
            sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &ContaLeituras::viu, this);
    }
    ~ContaLeituras() { para(); }
    void para()
    {
        if (db_)
            sqlite3_trace_v2(db_, 0, nullptr, nullptr);
        db_ = nullptr;
    }
    bool medido() const { return medido_; }
    int n = 0;

private:
    static int viu(unsigned, void* c, void* p, void*)
    {
        auto* self = static_cast<ContaLeituras*>(c);
        if (QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(p))).contains(self->trecho_, Qt::CaseInsensitive))
            ++self->n;
        return 0;
    }
    sqlite3* db_;
    const bool medido_ = db_ != nullptr;
    QString trecho_;
};

class TransferenciaPedidos : public teste::EmpresaFatura {
protected:
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica;
    std::unique_ptr<EscolhaPedidosLogica> escolha;
    std::unique_ptr<TransferenciaPedido> transferencia;
    QList<int> senhas;
    bool senhaDada = false;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        if (HasFatalFailure())
            return;
        registraTabelasMovPed();
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 60}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"GERA_DUPL", "S"}});
        for (const char* t : {"Sldpr", "Pdcps", "Pdcpi", "ObsPdcpi", "NOTAI3", "ObsNotai", "Obserfat", "Precocli"})
            banco().garanteTabela(QString::fromLatin1(t));
        produto(1, {});
        produto(2, {});
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDiaTransferencia},
                             {"Nat_Oper", 5102}, {"Est_Hist", 51}});
        Table& n = DMMovPed().TNotas;
        n.Open();
        ASSERT_TRUE(n.FindKey({1, 500, 1, 5, kDiaTransferencia}));
        n.Edit();
        DMMovPed().TNotai.Open();
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        // The engine as a stand-in: ICMS base the item's value, 18 %.
        logica->calculaImpostosItem = [] {
            Table& i = DMMovPed().TNotai;
            const double v = i["QUANTIDADE"].AsFloat() * i["PRECO_UNIT"].AsFloat();
            i["BT_ICMS"].SetAsFloat(v);
            i["VLR_ICMS"].SetAsFloat(v * 0.18);
        };
        logica->custoItemNota = [] {};
        logica->autorizaSenha = [this](int c) {
            senhas << c;
            return senhaDada;
        };
        logica->ModoEdicaoNota = QStringLiteral("I");
        logica->MaxItensNota = 30;
        logica->hoje = [] { return kDiaTransferencia; };
        transferencia = std::make_unique<TransferenciaPedido>(*logica);
        escolha = std::make_unique<EscolhaPedidosLogica>(banco());
        escolha->transfere = [this](const PassagemPedido& p) { transferencia->executa(p); };
    }
    void TearDown() override
    {
        escolha.reset();
        transferencia.reset();
        logica.reset();
        DMMovPed().TNotas.Cancel();
        EmpresaFatura::TearDown();
    }

    static void produto(int codigo, const QVariantMap& campos)
    {
        QVariantMap p{{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QString("PRODUTO %1").arg(codigo)}, {"UNID_PAD", "UN"},
                      {"CONVERSAO", 1.0}, {"SIT_TRIBUT", "0"}, {"PER_COMIS1", 2.5}};
        for (auto it = campos.begin(); it != campos.end(); ++it)
            p[it.key()] = it.value();
        gravaLinha("Estproma", p);
    }
    static void pedido(int numero, const QVariantMap& extra = {}, const char* sistema = "0")
    {
        QVariantMap p{{"Filial", 1}, {"SISTEMA", sistema}, {"Num_PdCp", numero}, {"Cod_Clifor", 5}, {"SITUACAO", "1"},
                      {"DT_EMISSAO", QDate(2026, 3, 1)}, {"DT_INIENT", QDate(2026, 3, 5)}, {"Est_Hist", 51}, {"Nat_Oper", 5102},
                      {"Cod_Vend1", 7}, {"ORDCOMPCLI", QString("OC%1").arg(numero)}, {"VCT_CODIGO", 3}, {"TR_CODIGO", 4}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            p[it.key()] = it.value();
        gravaLinha("Pdcps", p);
    }
    /// A size row of an order line: ordered `qtd`, `entregue` delivered.
    static void tamanho(int numero, int item, int seq, const char* tam, double qtd, double entregue, const QVariantMap& extra = {},
                        const char* sistema = "0")
    {
        QVariantMap l{{"Filial", 1}, {"SISTEMA", sistema}, {"Num_Pdcp", numero}, {"Cod_Clifor", 5}, {"Num_Item", item},
                      {"Sequencia", seq}, {"Cod_Reduz", 1}, {"TAMANHO", tam}, {"QUANTIDADE", qtd}, {"QT_ENTREGE", entregue},
                      {"QT_CANCELA", 0.0}, {"Saldo", qtd - entregue}, {"PRECO_UNIT", 10.0}, {"DESCR_PROD", "CAMISA"},
                      {"Cod_Deposi", 1}, {"Unid_Pad", "UN"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            l[it.key()] = it.value();
        gravaLinha("Pdcpi", l);
    }
    /// The usual order: line 1 of three sizes with balances 2, 0 and 5.
    void pedidoDeTresTamanhos(int numero = 10, const char* sistema = "0")
    {
        pedido(numero, {}, sistema);
        tamanho(numero, 1, 1, "P", 2, 0, {}, sistema);
        tamanho(numero, 2, 1, "M", 3, 3, {}, sistema);
        tamanho(numero, 3, 1, "G", 5, 0, {}, sistema);
    }
    void abrePedido(int numero)
    {
        escolha->FormShow(5);
        ASSERT_TRUE(escolha->Edit3Change(QString::number(numero)));
        escolha->DBGrid1DblClick();
    }
    QList<QVariantList> itens(const char* campos)
    {
        QList<QVariantList> r;
        QSqlQuery q = banco().executa(QStringLiteral("SELECT %1 FROM Notai WHERE Num_Nota = 500 ORDER BY Num_Item").arg(QLatin1String(campos)));
        while (q.next()) {
            QVariantList l;
            for (int k = 0; k < q.record().count(); ++k)
                l << q.value(k);
            r << l;
        }
        return r;
    }
    QVariant ordem(int numero, int item, const char* campo, const char* sistema = "0")
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM Pdcpi WHERE Filial = 1 AND SISTEMA = ? AND Num_Pdcp = ? AND Num_Item = ?")
                                   .arg(QLatin1String(campo)),
                               {sistema, numero, item});
    }
    int contaItens() { return banco().escalar("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 500").toInt(); }
};

// ---- the picker ---------------------------------------------------------------------

TEST_P(TransferenciaPedidos, ListaSoPedidosAbertosELinhasComSaldo)
{
    pedidoDeTresTamanhos(10);
    tamanho(10, 4, 2, "U", 4, 4); // a line delivered in full
    pedido(11, {{"SITUACAO", "3"}});
    pedido(12, {{"SITUACAO", "4"}});
    escolha->FormShow(5);
    QStringList numeros;
    for (const LinhaPedido& p : escolha->pedidos)
        numeros << p.value("NUM_PDCP").toString();
    EXPECT_EQ(numeros, QStringList({"10", "12"}));

    ASSERT_TRUE(escolha->Edit3Change("10"));
    escolha->DBGrid1DblClick();
    EXPECT_TRUE(escolha->linhasVisiveis);
    EXPECT_TRUE(escolha->itemHabilitado);
    ASSERT_EQ(escolha->linhas.size(), 1u);
    EXPECT_EQ(escolha->linhas[0].value("SALDO").toDouble(), 7.0);

    // The sizes, every one whatever its balance, into the grid.
    escolha->DBGrid2DblClick();
    EXPECT_TRUE(escolha->painelGrade);
    EXPECT_EQ(escolha->nomeProduto, "CAMISA");
    ASSERT_EQ(escolha->tamanhos.size(), 3u);
    escolha->btnCopiarGradeClick();
    EXPECT_EQ(escolha->LinhasGrade, 3);
    EXPECT_EQ(escolha->textoQuantidade, "7");
    EXPECT_EQ(escolha->textoValor, "70,00");
    // The totals follow each edit; a quantity not yet a number keeps them.
    escolha->editaGrade(2, "1,5");
    EXPECT_EQ(escolha->textoQuantidade, "3,5");
    EXPECT_EQ(escolha->textoValor, "35,00");
    escolha->editaGrade(0, "x");
    EXPECT_EQ(escolha->textoQuantidade, "3,5");

    // Entering the order list closes the lines.
    escolha->DBGrid1Enter();
    EXPECT_TRUE(escolha->linhas.empty());
    EXPECT_FALSE(escolha->ItensEscolhidos);

    // Searching by the client's order number, by prefix.
    escolha->Edit4Enter();
    EXPECT_EQ(escolha->OrdemLista, 2);
    EXPECT_TRUE(escolha->Edit4Change("OC1"));
    EXPECT_FALSE(escolha->Edit4Change("ZZ"));
    escolha->btnFecharClick();
    EXPECT_EQ(escolha->CondicaoPagamentoPedido, 3);
    EXPECT_EQ(escolha->TransportadoraPedido, 4);
}

TEST_P(TransferenciaPedidos, UmVendedorPorAberturaSalvoEm8E176)
{
    pedido(10, {{"Cod_Vend1", 7}});
    pedido(11, {{"Cod_Vend1", 8}});
    struct Caso {
        int fat;
        bool segundoAceito;
    };
    for (const Caso c : {Caso{1, false}, Caso{8, true}, Caso{176, true}}) {
        SCOPED_TRACE(c.fat);
        contexto().FatModNf = c.fat;
        QList<int> passagens;
        QList<bool> vendedorGravado;
        escolha->transfere = [&](const PassagemPedido& p) {
            passagens << p.pedido.value("NUM_PDCP").toInt();
            vendedorGravado << p.gravaVendedor;
        };
        escolha->FormShow(5);
        for (const char* n : {"10", "11"}) {
            ASSERT_TRUE(escolha->Edit3Change(n));
            DialogosRoteiro r;
            if (!c.segundoAceito && QLatin1String(n) == QLatin1String("11"))
                r.mensagem(Casa::texto("Vendedor diferente do item anterior"), Botao::Ok);
            escolha->btnPedidoClick();
        }
        EXPECT_EQ(passagens, c.segundoAceito ? QList<int>({10, 11}) : QList<int>({10}));
        EXPECT_EQ(vendedorGravado.first(), true);
        EXPECT_EQ(escolha->ModoTransferencia, "PEDIDO");
    }
}

TEST_P(TransferenciaPedidos, ItemPedeEscolhaENadaFazEm10E126)
{
    pedidoDeTresTamanhos(10);
    int passagens = 0;
    escolha->transfere = [&](const PassagemPedido&) { ++passagens; };
    abrePedido(10);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Você precisa selecionar ao menos um item..."), Botao::Ok);
        escolha->btnItemClick({});
    }
    for (int fat : {10, 126}) {
        contexto().FatModNf = fat;
        escolha->btnItemClick({0});
        EXPECT_TRUE(escolha->ItensEscolhidos);
        escolha->btnGradeClick();
    }
    EXPECT_EQ(passagens, 0);
}

TEST_P(TransferenciaPedidos, JanelaPeloTeclado)
{
    pedidoDeTresTamanhos(10);
    TfoMovFatPedidoParcial j(banco(), 5);
    auto enter = [](QWidget* w) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    ASSERT_EQ(j.DBGrid1->rowCount(), 1);
    EXPECT_TRUE(j.DBGrid2->isHidden());
    EXPECT_FALSE(j.btnItem->isEnabled());
    enter(j.DBGrid1);
    EXPECT_FALSE(j.DBGrid2->isHidden());
    EXPECT_TRUE(j.btnItem->isEnabled());
    ASSERT_EQ(j.DBGrid2->rowCount(), 1);
    enter(j.DBGrid2);
    EXPECT_FALSE(j.Panel1->isHidden());
    EXPECT_EQ(j.DBGrid4->rowCount(), 3);
    EXPECT_EQ(j.SG->rowCount(), LinhasGradePedido);
    j.btnCopiaGrade->click();
    EXPECT_EQ(j.Edit1->text(), "7");
    // Editing a quantity cell recomputes the totals at once.
    j.SG->item(1, 2)->setText("");
    EXPECT_EQ(j.Edit1->text(), "7");
    j.SG->item(2, 2)->setText("1");
    EXPECT_EQ(j.Edit1->text(), "3");
    EXPECT_EQ(j.Edit2->text(), "30,00");
    // Enter in the grid goes down the quantity column.
    j.SG->setCurrentCell(0, 2);
    enter(j.SG);
    EXPECT_EQ(j.SG->currentRow(), 1);
    EXPECT_EQ(j.SG->currentColumn(), 2);
}

TEST_P(TransferenciaPedidos, JanelaSaiDasGradesComTabEApertaOsBotoesComAlt)
{
    pedidoDeTresTamanhos(10);
    TfoMovFatPedidoParcial j(banco(), 5);
    j.show();
    QApplication::setActiveWindow(&j);
    QTest::keyClick(j.DBGrid1, Qt::Key_Return);
    QTest::keyClick(j.DBGrid2, Qt::Key_Return);
    ASSERT_FALSE(j.Panel1->isHidden());
    // Tab leaves each grid, whatever cell it stands on; Shift+Tab too.
    for (QTableWidget* g : {j.DBGrid1, j.DBGrid2, j.DBGrid4, j.SG}) {
        for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            g->setFocus();
            g->setCurrentCell(0, 0);
            QTest::keyClick(g, Qt::Key_Tab, m);
            EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(g)) << g->objectName().toStdString() << ' ' << int(m);
        }
    }
    // Every command button has its own Alt letter, and the letter presses it
    // from a grid.
    EXPECT_EQ(teste::faltasDeLetras(&j), QStringList());
    int fechados = 0;
    QObject::connect(j.btnFechar, &QPushButton::clicked, [&] { ++fechados; });
    j.DBGrid2->setFocus();
    teste::apertaLetra(j.btnFechar);
    EXPECT_EQ(fechados, 1);
    EXPECT_FALSE(j.isVisible());
}

TEST_P(TransferenciaPedidos, EscapeFechaComoFecharLevandoCondicaoETransportadora)
{
    // The order's term 3 and carrier 4 reach the header however the
    // picker is left.
    pedidoDeTresTamanhos(10);
    TfoMovFatPedidoParcial j(banco(), 5);
    j.show();
    QApplication::setActiveWindow(&j);
    QTest::keyClick(j.DBGrid1, Qt::Key_Return);
    QTest::keyClick(j.DBGrid2, Qt::Key_Escape);
    EXPECT_FALSE(j.isVisible());
    EXPECT_EQ(j.logica.CondicaoPagamentoPedido, 3);
    EXPECT_EQ(j.logica.TransportadoraPedido, 4);
}

// ---- the transfer -------------------------------------------------------------------

TEST_P(TransferenciaPedidos, TamanhosComSaldoViramItensEConsomemOPedido)
{
    pedidoDeTresTamanhos(10);
    abrePedido(10);
    escolha->btnPedidoClick();

    // Two items, consecutive, each of its size's balance; the line's taxes
    // all on the last, whose sale code says so.
    EXPECT_EQ(itens("Num_Item, TAMANHO, QUANTIDADE, BT_ICMS, VLR_ICMS, COALESCE(COD_VENDA, ''), Ord_Compra, It_OrdComp, ORDCOMPCLI"),
              (QList<QVariantList>{{1, "P", 2.0, 0.0, 0.0, "", 10, 1, "OC10"}, {2, "G", 5.0, 70.0, 70.0 * 0.18, "3", 10, 3, "OC10"}}));
    for (auto [item, entregue, saldo] : {std::tuple{1, 2.0, 0.0}, {2, 3.0, 0.0}, {3, 5.0, 0.0}}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(ordem(10, item, "QT_ENTREGE").toDouble(), entregue);
        EXPECT_EQ(ordem(10, item, "Saldo").toDouble(), saldo);
    }
    EXPECT_EQ(ordem(10, 1, "NotaFiscal").toInt(), 500);
    EXPECT_FALSE(ordem(10, 2, "NotaFiscal").toInt()); // not consumed: left alone
    EXPECT_EQ(ordem(10, 3, "NotaFiscal").toInt(), 500);
    EXPECT_EQ(DMMovPed().TNotas["OC_DOCLIE"].AsString(), "OC10");
    EXPECT_EQ(DMMovPed().TNotas["Cod_Vend1"].AsInteger(), 7);
    EXPECT_EQ(DMMovPed().TNotas.State(), dsEdit); // the header waits for the save
    EXPECT_EQ(DMMovPed().TNotai.State(), dsBrowse); // the template was never posted
    EXPECT_FALSE(IncluindoItemPedido());
    // The product's last sale is the line's last item.
    EXPECT_EQ(banco().escalar("SELECT QTD_VEND FROM Estproma WHERE Cod_Reduz = 1").toDouble(), 5.0);
}

// A pass counts each item it writes into the summary it holds: the count must
// be what reading the items again gives, names and observation lines
// included, whichever of them this installation counts.
TEST_P(TransferenciaPedidos, ResumoContadoItemAItemIgualAoRelido)
{
    registraTabelasProdutos();
    banco().garanteTabela("ObseProd");
    produto(3, {{"NOME2", "SEGUNDO"}, {"NOME3", "TERCEIRO"}});
    produto(4, {{"NOME2", ""}, {"NOME3", "TERCEIRO"}});
    for (int seq : {1, 2})
        gravaLinha("ObseProd", {{"Filial", 1}, {"Cod_Reduz", 3}, {"Sequencia", seq}, {"Observacao", "OBS"}});
    auto item = [](int num, QVariant cod, double bt, double bo, int deposito) {
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDiaTransferencia},
                             {"Num_Item", num}, {"Cod_Reduz", cod}, {"BT_ICMS", bt}, {"BO_ICMS", bo}, {"Cod_Deposi", deposito}});
        return ItemDoResumo{num, deposito, bt + bo, 1, cod};
    };
    const ChaveNota doc{1, 500, 1, 5, kDiaTransferencia};
    item(4, 3, 10, 0, 2); // already on the document
    // Written by the pass: bases zero, cancelling out, a product with
    // names and observations, one with one name, none, an unknown one.
    const std::vector<std::tuple<int, QVariant, double, double, int>> novos{
        {5, 3, 0, 0, 1}, {6, 4, 5, -5, 2}, {7, 1, 0.01, 0, 3}, {8, QVariant(), 7, 0, 4}, {9, 99, 3, 0, 5}};
    int num = 10;
    for (auto [tresNomes, observacoes] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(QString("tresNomes %1 observacoes %2").arg(tresNomes).arg(observacoes).toStdString());
        ResumoItens r = resumoItensNota(banco(), doc, tresNomes, observacoes);
        for (const auto& [n, cod, bt, bo, deposito] : novos)
            contaNoResumo(r, banco(), item(num + n, cod, bt, bo, deposito), tresNomes, observacoes);
        num += 10;
        const ResumoItens relido = resumoItensNota(banco(), doc, tresNomes, observacoes);
        EXPECT_EQ(r.linhas, relido.linhas);
        EXPECT_EQ(r.ultimoItem, relido.ultimoItem);
        EXPECT_EQ(r.ultimoDeposito, relido.ultimoDeposito);
    }
}

// The pass's inclusions start from the items the earlier lines wrote: their
// numbers follow on, and the document's limit stops the line that would
// pass it, as when each inclusion read the items again.
TEST_P(TransferenciaPedidos, LinhasDaPassagemContamAsAnteriores)
{
    pedido(10);
    for (int seq = 1; seq <= 4; ++seq)
        tamanho(10, seq, seq, "U", 2, 0);
    logica->MaxItensNota = 3;
    abrePedido(10);
    DialogosRoteiro r;
    r.mensagem(Casa::contem("Itens da Nota Fiscal completo"), Botao::Ok);
    escolha->btnPedidoClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(itens("Num_Item, It_OrdComp"), (QList<QVariantList>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(ordem(10, 4, "Saldo").toDouble(), 2.0);
    EXPECT_FALSE(logica->resumoDaPassagem);
}

TEST_P(TransferenciaPedidos, ConversaoNumeroDoClienteEImpostosPorTamanho)
{
    struct Caso {
        const char* nome;
        double conversao;
        const char* ocAntes;
        bool impostoPorTamanho;
        QList<QVariantList> itens; ///< QUANTIDADE, BT_ICMS
        const char* ocDepois;
    };
    const Caso casos[] = {
        {"conversao 12: a nota em unidades do estoque", 12, "", false, {{24.0, 0.0}, {60.0, 70.0}}, "OC10"},
        // Read as 1, as the item save reads it.
        {"conversao zerada", 0, "OC10", false, {{2.0, 0.0}, {5.0, 70.0}}, "OC10"},
        {"cada tamanho com seus impostos", 1, "X", true, {{2.0, 20.0}, {5.0, 50.0}}, "X/OC10"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco().executa("DELETE FROM Notai");
        banco().executa("DELETE FROM Pdcpi");
        banco().executa("DELETE FROM Pdcps");
        banco().executa("UPDATE Estproma SET CONVERSAO = ? WHERE Cod_Reduz = 1", {c.conversao});
        if (DMMovPed().TEstProma.Active())
            DMMovPed().TEstProma.Refresh();
        DMMovPed().TNotas["OC_DOCLIE"].SetAsString(c.ocAntes);
        pedidoDeTresTamanhos(10);
        transferencia->lancaTamanhoSemAgregarValor = c.impostoPorTamanho;
        abrePedido(10);
        escolha->btnPedidoClick();
        EXPECT_EQ(itens("QUANTIDADE, BT_ICMS"), c.itens);
        // The order is consumed in its own units.
        EXPECT_EQ(ordem(10, 3, "QT_ENTREGE").toDouble(), 5.0);
        EXPECT_EQ(DMMovPed().TNotas["OC_DOCLIE"].AsString(), c.ocDepois);
    }
}

TEST_P(TransferenciaPedidos, LinhasDoPedidoDoSeuTipoSomente)
{
    // Order 10 of the client in both kinds: the picker's row names one.
    pedidoDeTresTamanhos(10, "0");
    pedidoDeTresTamanhos(10, "1");
    banco().executa("UPDATE Pdcpi SET PRECO_UNIT = 20 WHERE SISTEMA = '1'");
    escolha->FormShow(5);
    ASSERT_EQ(escolha->pedidos.size(), 2u);
    escolha->pedidoAtual = escolha->pedidos[0].value("SISTEMA").toString() == "1" ? 0 : 1;
    escolha->DBGrid1DblClick();
    ASSERT_EQ(escolha->linhas.size(), 1u);
    escolha->btnPedidoClick();
    EXPECT_EQ(itens("TAMANHO, QUANTIDADE, PRECO_UNIT"), (QList<QVariantList>{{"P", 2.0, 20.0}, {"G", 5.0, 20.0}}));
    EXPECT_EQ(ordem(10, 3, "Saldo", "1").toDouble(), 0.0);
    EXPECT_EQ(ordem(10, 3, "Saldo", "0").toDouble(), 5.0);
    EXPECT_EQ(ordem(10, 1, "QT_ENTREGE", "0").toDouble(), 0.0);
}

TEST_P(TransferenciaPedidos, GradeTransfereSoOsTamanhosDigitados)
{
    pedidoDeTresTamanhos(10);
    abrePedido(10);
    escolha->DBGrid2DblClick();
    escolha->tamanhoAtual = 2;
    escolha->btnCopiaItemClick();
    escolha->editaGrade(0, "1,5");
    escolha->btnGradeClick();
    EXPECT_EQ(itens("TAMANHO, QUANTIDADE, It_OrdComp, Nat_Oper"), (QList<QVariantList>{{"G", 1.5, 3, 5102}}));
    EXPECT_EQ(ordem(10, 3, "Saldo").toDouble(), 3.5);
    EXPECT_EQ(ordem(10, 3, "QT_ENTREGE").toDouble(), 1.5);
    EXPECT_EQ(ordem(10, 1, "Saldo").toDouble(), 2.0);
    EXPECT_EQ(escolha->ModoTransferencia, "PEDIDO");
    EXPECT_FALSE(escolha->painelGrade);
}

TEST_P(TransferenciaPedidos, LinhaRecusadaPulaEOPedidoSegue)
{
    // Line 1 of a product without stock, line 2 of one with it.
    pedidoDeTresTamanhos(10);
    tamanho(10, 4, 2, "U", 3, 0, {{"Cod_Reduz", 2}});
    gravaLinha("Sldpr", {{"Filial", 1}, {"ANO_MES", "202603"}, {"Cod_Reduz", 2}, {"TAMANHO", "U"}, {"Cod_Deposi", 1},
                         {"Fisico", 10.0}});
    banco().executa("UPDATE Filial SET BloqSldNeg = 'S' WHERE Filial = 1");
    DMFilial().TFilial.Refresh();
    abrePedido(10);
    DialogosRoteiro r;
    r.mensagem(Casa::contem("Produto sem saldo:"), Botao::Ok);
    escolha->btnPedidoClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(senhas, QList<int>({127}));
    EXPECT_EQ(itens("Cod_Reduz, QUANTIDADE"), (QList<QVariantList>{{2, 3.0}}));
    EXPECT_EQ(ordem(10, 1, "Saldo").toDouble(), 2.0);
    EXPECT_EQ(ordem(10, 4, "Saldo").toDouble(), 0.0);
}

TEST_P(TransferenciaPedidos, ChecagensDaLinhaPulamSemGravar)
{
    struct Caso {
        const char* nome;
        QVariantMap linha; ///< on the line's first size row
        const char* mensagem;
    };
    const Caso casos[] = {
        {"entregue negativo", {{"QT_ENTREGE", -1.0}}, "Item do pedido com quantidade entregue zerada"},
        {"saldo maior que o pedido", {{"Saldo", 9.0}}, "O SALDO é maior que a QUANTIDADE"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco().executa("DELETE FROM Pdcpi");
        banco().executa("DELETE FROM Pdcps");
        pedido(10);
        tamanho(10, 1, 1, "P", 2, 0, c.linha);
        abrePedido(10);
        DialogosRoteiro r;
        r.mensagem(Casa::contem(c.mensagem), Botao::Ok);
        escolha->btnPedidoClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(contaItens(), 0);
    }
}

TEST_P(TransferenciaPedidos, ObservacoesDosItensEDoPedido)
{
    GravaParametro(banco(), "1", "TransportaObsItensPedidoParaNf", 1, true, 0, QString());
    GravaParametro(banco(), "1", "TransportaObsPedidoParaNf", 2, true, 0, QString());
    LiberaCacheParametros();
    pedido(10, {{"OBSER1", "ENTREGAR PELA MANHA"}, {"OBSER2", "FRAGIL"}});
    tamanho(10, 1, 1, "P", 2, 0, {{"Observacao", "BORDADO"}});
    gravaLinha("ObsPdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 10}, {"Cod_Clifor", 5}, {"Num_Item", 1}, {"Seq_Obs", 1},
                            {"Observacao", "AZUL"}});
    // Number 1 of the invoice's observations is taken already.
    gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Num_Nota", 500}, {"DT_ENTRADA", kDiaTransferencia}, {"Seq_Obs", 1},
                            {"OBSERFAT", "ENDERECO"}});
    abrePedido(10);
    escolha->btnPedidoClick();
    QStringList obs;
    QSqlQuery q = banco().executa("SELECT Seq_Obs, Observacao FROM ObsNotai WHERE Num_Nota = 500 AND Num_Item = 1 ORDER BY Seq_Obs");
    while (q.next())
        obs << q.value(0).toString() + ":" + q.value(1).toString();
    EXPECT_EQ(obs, QStringList({"1:BORDADO", "2:AZUL"}));
    obs.clear();
    q = banco().executa("SELECT Seq_Obs, OBSERFAT FROM Obserfat WHERE Num_Nota = 500 ORDER BY Seq_Obs");
    while (q.next())
        obs << q.value(0).toString() + ":" + q.value(1).toString();
    EXPECT_EQ(obs, QStringList({"1:ENDERECO", "2:ENTREGAR PELA MANHA", "3:FRAGIL"}));
}

TEST_P(TransferenciaPedidos, EscritaQueFalhaNaoDeixaNadaDaLinha)
{
    GravaParametro(banco(), "1", "TransportaObsItensPedidoParaNf", 1, true, 0, QString());
    LiberaCacheParametros();
    pedidoDeTresTamanhos(10);
    tamanho(10, 4, 2, "U", 3, 0, {{"Cod_Reduz", 2}, {"Observacao", "X"}});
    // A stray observation row of the invoice's third item: line 2's
    // observation insert fails, after its item was written.
    gravaLinha("ObsNotai", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDiaTransferencia},
                            {"Num_Item", 3}, {"Seq_Obs", 1}, {"Observacao", "ORFA"}});
    abrePedido(10);
    DialogosRoteiro r;
    r.mensagem(Casa::qualquer(), Botao::Ok);
    escolha->btnPedidoClick();
    EXPECT_EQ(r.pendentes(), 0);
    // Line 1 whole, line 2 not at all.
    EXPECT_EQ(itens("Num_Item, Cod_Reduz"), (QList<QVariantList>{{1, 1}, {2, 1}}));
    EXPECT_EQ(ordem(10, 3, "Saldo").toDouble(), 0.0);
    EXPECT_EQ(ordem(10, 4, "Saldo").toDouble(), 3.0);
    EXPECT_EQ(ordem(10, 4, "QT_ENTREGE").toDouble(), 0.0);
}

TEST_P(TransferenciaPedidos, LinhaDoPedidoPresaEmOutraEstacaoDesistidaNaoGravaNada)
{
    pedidoDeTresTamanhos(10);
    auto outra = amb().outraConexao();
    Table presa("Pdcpi", outra.get());
    presa.Open();
    ASSERT_TRUE(presa.FindKey({1, "0", 10, 5, 3}));
    presa.Edit();
    abrePedido(10);
    {
        // Tried again while still held, then given up.
        DialogosRoteiro r;
        r.mensagem(Casa::contem("Existe outro usuário alterando este registro"), Botao::Ok);
        r.mensagem(Casa::contem("Existe outro usuário alterando este registro"), Botao::Cancelar);
        escolha->btnPedidoClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_FALSE(banco().emTransacao());
    EXPECT_EQ(contaItens(), 0);
    EXPECT_EQ(ordem(10, 1, "Saldo").toDouble(), 2.0);
    presa.Cancel();
    // Released, the same line goes whole.
    abrePedido(10);
    escolha->btnPedidoClick();
    EXPECT_EQ(contaItens(), 2);
    EXPECT_EQ(ordem(10, 3, "Saldo").toDouble(), 0.0);
}

TEST_P(TransferenciaPedidos, CreditoContaTodosOsItensGravados)
{
    banco().executa("UPDATE Filial SET FatLimCred = 'S' WHERE Filial = 1");
    DMFilial().TFilial.Refresh();
    banco().executa("UPDATE Clifor SET LIMITCRED = 60 WHERE Cod_Clifor = 5");
    transferencia->lancaTamanhoSemAgregarValor = true;
    pedidoDeTresTamanhos(10);
    abrePedido(10);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("LIMITE DE CREDITO ULTRAPASSADO"), Botao::Ok);
    escolha->btnPedidoClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(logica->CreditoUtilizadoCliente, Moeda::deDouble(70));
    EXPECT_EQ(contaItens(), 2); // a warning only
}

// Every column a transfer writes, for an order of two lines (one of three
// sizes, two of them with a balance; one of another product and price):
// the items, their extension rows, the order rows consumed and the
// products' last sale. Faster ways of making the same document must make
// it to the last column.
TEST_P(TransferenciaPedidos, DocumentoFeitoColunaAColuna)
{
    pedidoDeTresTamanhos(10);
    tamanho(10, 4, 2, "U", 4, 1, {{"Cod_Reduz", 2}, {"PRECO_UNIT", 12.5}, {"DESCR_PROD", "CALCA"}, {"Cod_Deposi", 2}});
    abrePedido(10);
    escolha->btnPedidoClick();
    auto texto = [](const QVariant& v) -> QString {
        if (v.isNull())
            return QString();
        switch (v.typeId()) {
        case QMetaType::Bool: return v.toBool() ? "1" : "0";
        case QMetaType::Double:
        case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
        default: break;
        }
        bool numero = false;
        const double d = v.toString().toDouble(&numero);
        return numero ? QString::number(d, 'g', 15) : v.toString();
    };
    QStringList linhas;
    for (const char* consulta : {"SELECT * FROM Notai ORDER BY Num_Item", "SELECT * FROM NOTAI3 ORDER BY Num_Item",
                                 "SELECT * FROM Pdcpi ORDER BY Num_Item",
                                 "SELECT Cod_Reduz, Cod_Ult_Cl, Nr_Ult_Nf, DATA_VEND, QTD_VEND, PRECO_VEND FROM Estproma ORDER BY Cod_Reduz"}) {
        QSqlQuery q = banco().executa(QString::fromLatin1(consulta));
        while (q.next()) {
            QStringList l;
            for (int k = 0; k < q.record().count(); ++k) {
                const QString v = texto(q.value(k));
                if (!v.isEmpty() && v != "0")
                    l << q.record().fieldName(k).toLower() + "=" + v;
            }
            linhas << l.join(' ');
        }
    }
    const QStringList esperado{
        "filial=1 num_nota=500 tipo_nota=1 cod_clifor=5 dt_entrada=2026-03-10 num_item=1 parametro=60 cod_reduz=1 cod_deposi=1 ord_compra=10 it_ordcomp=1 ano_mes=202603 descr_prod=CAMISA tamanho=P quantidade=2 preco_unit=10 ordcompcli=OC10 per_comis2=2.5 tipopreco=C unid_pad=UN calcicmipi=N nat_oper=5102",
        "filial=1 num_nota=500 tipo_nota=1 cod_clifor=5 dt_entrada=2026-03-10 num_item=2 parametro=60 cod_reduz=1 cod_deposi=1 ord_compra=10 it_ordcomp=3 ano_mes=202603 descr_prod=CAMISA tamanho=G quantidade=5 preco_unit=10 bt_icms=70 vlr_icms=12.6 cod_venda=3 ordcompcli=OC10 per_comis2=2.5 tipopreco=C unid_pad=UN calcicmipi=N nat_oper=5102",
        "filial=1 num_nota=500 tipo_nota=1 cod_clifor=5 dt_entrada=2026-03-10 num_item=3 parametro=60 cod_reduz=2 cod_deposi=2 ord_compra=10 it_ordcomp=4 ano_mes=202603 descr_prod=CALCA tamanho=U quantidade=3 preco_unit=12.5 bt_icms=37.5 vlr_icms=6.75 cod_venda=3 ordcompcli=OC10 per_comis2=2.5 tipopreco=C unid_pad=UN calcicmipi=N nat_oper=5102",
        "filial=1 num_pdcp=10 cod_clifor=5 num_item=1 cod_reduz=1 sequencia=1 cod_deposi=1 notafiscal=500 descr_prod=CAMISA tamanho=P quantidade=2 qt_entrege=2 preco_unit=10 dt_fatura=2026-03-10 unid_pad=UN",
        "filial=1 num_pdcp=10 cod_clifor=5 num_item=2 cod_reduz=1 sequencia=1 cod_deposi=1 descr_prod=CAMISA tamanho=M quantidade=3 qt_entrege=3 preco_unit=10 unid_pad=UN",
        "filial=1 num_pdcp=10 cod_clifor=5 num_item=3 cod_reduz=1 sequencia=1 cod_deposi=1 notafiscal=500 descr_prod=CAMISA tamanho=G quantidade=5 qt_entrege=5 preco_unit=10 dt_fatura=2026-03-10 unid_pad=UN",
        "filial=1 num_pdcp=10 cod_clifor=5 num_item=4 cod_reduz=2 sequencia=2 cod_deposi=2 notafiscal=500 descr_prod=CALCA tamanho=U quantidade=4 qt_entrege=4 preco_unit=12.5 dt_fatura=2026-03-10 unid_pad=UN",
        "cod_reduz=1 cod_ult_cl=5 nr_ult_nf=500 data_vend=2026-03-10 qtd_vend=5 preco_vend=10",
        "cod_reduz=2 cod_ult_cl=5 nr_ult_nf=500 data_vend=2026-03-10 qtd_vend=3 preco_vend=12.5"};
    EXPECT_EQ(linhas, esperado) << linhas.join("\n").toStdString();
}

// A pass reads a handful of the product's fields; one outside them, asked
// on the way (here by the tax engine), still has the line's product's
// value, and the product cursor reads whole rows again after the pass. A
// list the cursor already read by (the item search's) is left as it was.
TEST_P(TransferenciaPedidos, ProdutoDaPassagemLidoEmParteSemPerderCampo)
{
    pedido(10);
    tamanho(10, 1, 1, "U", 1, 0);
    tamanho(10, 2, 2, "U", 1, 0, {{"Cod_Reduz", 2}});
    QStringList nomes;
    const auto valora = logica->calculaImpostosItem;
    logica->calculaImpostosItem = [&] {
        nomes << DMMovPed().TEstProma["NOME1"].AsString();
        valora();
    };
    Table& produtos = DMMovPed().TEstProma;
    abrePedido(10);
    escolha->btnPedidoClick();
    EXPECT_EQ(nomes, (QStringList{"PRODUTO 1", "PRODUTO 2"}));
    EXPECT_TRUE(produtos.CamposLidos().isEmpty());
    EXPECT_EQ(contaItens(), 2);

    banco().executa("UPDATE Notai SET Num_Nota = 501");
    banco().executa("UPDATE Pdcpi SET Saldo = 1, QT_ENTREGE = 0");
    produtos.SetCamposLidos({"REFERENCIA"});
    nomes.clear();
    abrePedido(10);
    escolha->btnPedidoClick();
    EXPECT_EQ(nomes, (QStringList{"PRODUTO 1", "PRODUTO 2"}));
    ASSERT_FALSE(produtos.CamposLidos().isEmpty());
    EXPECT_EQ(produtos.CamposLidos().front(), "REFERENCIA");
    produtos.SetCamposLidos({});
}

// A pass seeks the header's history (and nature) once, not once per line;
// every item still carries the history's parameter.
TEST_P(TransferenciaPedidos, HistoricoDoCabecalhoLidoUmaVezPorPassagem)
{
    pedido(10);
    for (int seq = 1; seq <= 3; ++seq)
        tamanho(10, seq, seq, "U", 1, 0);
    abrePedido(10);
    // the seeks of a history (its opening reads a page apart)
    ContaLeituras leituras(banco(), "FROM HISTEST WHERE");
    escolha->btnPedidoClick();
    leituras.para();
    EXPECT_EQ(itens("Num_Item, Parametro"), (QList<QVariantList>{{1, 60}, {2, 60}, {3, 60}}));
    EXPECT_LE(leituras.n, 1);
}

// The header's nature without a complement and the order's empty one are
// one nature: sought once for the pass, not by both the inclusion and the
// line's CFOP step on every line. An order of another nature is still
// sought by the CFOP step on every line, after the inclusion moved the
// cursor back to the header's: each item takes that nature's substitute.
TEST_P(TransferenciaPedidos, NaturezaDoCabecalhoEDoPedidoBuscadasPorPassagem)
{
    banco().executa("UPDATE Estado SET Subst_Trib = ? WHERE ESTADO = 'SP'", {banco().paraMotor(true, TipoCampo::Boolean)});
    banco().executa("UPDATE Estproma SET Subst_Trib = 'S' WHERE Cod_Reduz = 1");
    gravaLinha("Natuoper", {{"Cod_NatOpe", 6102}, {"COMPLNATOP", "X"}, {"GERA_DUPL", "S"}, {"Nat_Subst", 6403}, {"ComplSubst", "Y"}});
    pedido(10);
    pedido(11, {{"Nat_Oper", 6102}, {"COMPLNATOP", "X"}});
    for (int seq = 1; seq <= 3; ++seq) {
        tamanho(10, seq, seq, "U", 1, 0);
        tamanho(11, seq, seq, "U", 1, 0);
    }
    // The nature seeks of one order's pass (-1 where they are not counted).
    auto buscasDaPassagem = [&](int numero) {
        abrePedido(numero);
        ContaLeituras buscas(banco(), "FROM Natuoper WHERE");
        escolha->btnPedidoClick();
        return buscas.medido() ? buscas.n : -1;
    };
    EXPECT_LE(buscasDaPassagem(10), 1);
    EXPECT_EQ(itens("Num_Item, Nat_Oper, COALESCE(ComplNatOp, '')"), (QList<QVariantList>{{1, 5102, ""}, {2, 5102, ""}, {3, 5102, ""}}));
    const int outra = buscasDaPassagem(11);
    if (outra >= 0)
        EXPECT_GE(outra, 3);
    const QList<QVariantList> todos = itens("Num_Item, Nat_Oper, COALESCE(ComplNatOp, '')");
    ASSERT_EQ(todos.size(), 6);
    for (int k = 3; k < 6; ++k)
        EXPECT_EQ(todos[k], (QVariantList{k + 1, 6403, "Y"}));
}

// The size rows of one order line: those of its sequence only (a row of no
// sequence is of none, not of 0), in item order, reached on SQLite by the
// order-line index and not by walking the whole order.
TEST_P(TransferenciaPedidos, LinhaDaOrdemLidaPeloIndiceDaSequencia)
{
    pedido(10);
    tamanho(10, 3, 2, "G", 1, 0);
    tamanho(10, 1, 2, "P", 1, 0);
    tamanho(10, 2, 1, "M", 1, 0);
    tamanho(10, 4, 0, "U", 1, 0);
    tamanho(10, 5, 0, "X", 1, 0, {{"Sequencia", QVariant()}});
    pedido(11);
    tamanho(11, 1, 2, "GG", 1, 0);
    const LinhaPedido chave{{"FILIAL", 1}, {"SISTEMA", "0"}, {"NUM_PDCP", 10}, {"COD_CLIFOR", 5}};
    auto itensDa = [&](int sequencia) {
        QList<int> r;
        for (const LinhaPedido& l : linhasDaOrdem(banco(), chave, sequencia))
            r << l.value("NUM_ITEM").toInt();
        return r;
    };
    QStringList lidas;
    sqlite3* db = banco().sqlite() ? sqliteDe(banco()) : nullptr;
    if (db)
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT,
                         [](unsigned, void* c, void* p, void*) {
                             const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(p)));
                             if (sql.contains(QLatin1String("FROM Pdcpi")))
                                 *static_cast<QStringList*>(c) << sql;
                             return 0;
                         },
                         &lidas);
    EXPECT_EQ(itensDa(2), (QList<int>{1, 3}));
    EXPECT_EQ(itensDa(1), (QList<int>{2}));
    EXPECT_EQ(itensDa(0), (QList<int>{4}));
    EXPECT_TRUE(itensDa(7).isEmpty());
    if (!db)
        return;
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    ASSERT_FALSE(lidas.isEmpty());
    sqlite3_stmt* plano = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + lidas.front()).toUtf8().constData(), -1, &plano, nullptr), SQLITE_OK);
    QStringList passos;
    while (sqlite3_step(plano) == SQLITE_ROW)
        passos << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plano, 3)));
    sqlite3_finalize(plano);
    ASSERT_EQ(passos.size(), 1) << passos.join(" / ").toStdString(); // no sort of its own
    EXPECT_TRUE(passos[0].contains("pdcpi__ix2")) << passos[0].toStdString();
    EXPECT_TRUE(passos[0].contains("=?)")) << passos[0].toStdString(); // every column of the index sought
}

// A pass over a whole order reads its lines' size rows together: it must
// leave what the same lines transferred one at a time leave, also where
// two lines share a sequence (rows of one sequence at two prices: the
// second reads them again and finds them consumed), a line's sequence has
// no rows, a row has no sequence and another order holds the same sequence.
TEST_P(TransferenciaPedidos, PassagemLeAsLinhasJuntasComoUmaAUma)
{
    for (int numero : {10, 12}) {
        pedido(numero);
        tamanho(numero, 1, 1, "P", 2, 0);
        tamanho(numero, 2, 1, "G", 1, 0, {{"PRECO_UNIT", 12.0}});
        tamanho(numero, 3, 2, "U", 3, 1, {{"Cod_Reduz", 2}});
        tamanho(numero, 4, 4, "U", 1, 0);
        tamanho(numero, 5, 0, "X", 1, 0, {{"Sequencia", QVariant()}, {"DESCR_PROD", "SEM"}});
        tamanho(numero, 6, 6, "U", 2, 0, {{"DESCR_PROD", "OUTRA"}});
    }
    pedido(11);
    tamanho(11, 1, 2, "GG", 5, 0);
    std::optional<PassagemPedido> capturada;
    escolha->transfere = [&](const PassagemPedido& p) { capturada = p; };
    auto passagemDe = [&](int numero) {
        capturada.reset();
        abrePedido(numero);
        escolha->btnPedidoClick();
        return capturada;
    };
    const auto juntas = passagemDe(10);
    ASSERT_TRUE(juntas);
    ASSERT_EQ(juntas->linhas.size(), 6u);
    ContaLeituras porLinha(banco(), "= ? AND Sequencia IS NOT NULL ORDER BY Num_Item");
    transferencia->executa(*juntas);
    porLinha.para();
    if (porLinha.medido())
        EXPECT_EQ(porLinha.n, 1); // the second line of sequence 1 only
    const auto umaAUma = passagemDe(12);
    ASSERT_TRUE(umaAUma);
    for (const LinhaPedido& l : umaAUma->linhas) {
        PassagemPedido so = *umaAUma;
        so.linhas = {l};
        transferencia->executa(so);
    }
    auto doPedido = [&](int numero) {
        QList<QVariantList> r;
        for (const QVariantList& l : itens("Ord_Compra, It_OrdComp, TAMANHO, QUANTIDADE, PRECO_UNIT, BT_ICMS, COALESCE(COD_VENDA, ''), "
                                           "Cod_Reduz, DESCR_PROD"))
            if (l[0].toInt() == numero)
                r << l.mid(1);
        QSqlQuery q = banco().executa(QStringLiteral("SELECT Num_Item, QT_ENTREGE, Saldo, COALESCE(NotaFiscal, 0) FROM Pdcpi "
                                                     "WHERE Num_Pdcp = ? ORDER BY Num_Item"),
                                      {numero});
        while (q.next())
            r << QVariantList{q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toInt()};
        return r;
    };
    const QList<QVariantList> feito = doPedido(10);
    EXPECT_EQ(feito, doPedido(12));
    EXPECT_EQ(feito.size(), 5 + 6) << "P, G, the balance of 3, items 4 and 6 written; the size rows after them";
    EXPECT_EQ(ordem(11, 1, "Saldo").toDouble(), 5.0);
}

// A line's columns are taken from the place their names held in the line
// before only while that place holds the very same name: a line whose map
// holds one column more, ahead of the others, and one whose names are
// texts of its own both give their own values.
TEST_P(TransferenciaPedidos, LinhasDeOutrasColunasLidasPelosSeusNomes)
{
    pedido(10);
    tamanho(10, 1, 1, "P", 2, 0);
    tamanho(10, 2, 2, "U", 1, 0, {{"Cod_Reduz", 2}, {"DESCR_PROD", "CALCA"}});
    tamanho(10, 3, 3, "U", 3, 0, {{"DESCR_PROD", "BONE"}, {"PRECO_UNIT", 7.0}});
    std::optional<PassagemPedido> capturada;
    escolha->transfere = [&](const PassagemPedido& p) { capturada = p; };
    abrePedido(10);
    escolha->btnPedidoClick();
    ASSERT_TRUE(capturada);
    ASSERT_EQ(capturada->linhas.size(), 3u);
    PassagemPedido p = *capturada;
    p.linhas[1].insert(QStringLiteral("AAA"), 99);
    LinhaPedido propria;
    for (auto it = p.linhas[2].cbegin(); it != p.linhas[2].cend(); ++it)
        propria.insert(QString::fromUtf8(it.key().toUtf8()), it.value());
    p.linhas[2] = propria;
    transferencia->executa(p);
    QStringList feitos;
    for (const QVariantList& l : itens("Cod_Reduz, DESCR_PROD, QUANTIDADE, PRECO_UNIT"))
        feitos << QStringLiteral("%1 %2 %3 %4").arg(l[0].toInt()).arg(l[1].toString()).arg(l[2].toDouble()).arg(l[3].toDouble());
    EXPECT_EQ(feitos, QStringList({"1 CAMISA 2 10", "2 CALCA 1 10", "1 BONE 3 7"}));
}

// Consuming a size row from the figures a line read before its lock: the
// row written in one statement only while it still holds them; a row
// changed since (another station delivered part of it), one holding a
// null or one gone is read again under the lock, and the balances come
// out as that read gives them.
TEST_P(TransferenciaPedidos, ConsumoPelasFigurasLidasSoEnquantoALinhaAsTem)
{
    pedido(10);
    struct Caso {
        const char* nome;
        bool grade;
        QVariantMap linha;       // the row as it stands at the consume
        FigurasLinhaPedido lidas; // as read before the lock
        int releituras;           // reads of the row's figures (SQLite)
        double entregue, saldo;
    };
    const Caso casos[] = {
        {"iguais", false, {}, {5.0, 1.0, 0.0, 4.0}, 0, 3.0, 2.0},
        {"entregue por outra estacao", false, {{"QT_ENTREGE", 2.0}, {"Saldo", 3.0}}, {5.0, 1.0, 0.0, 4.0}, 1, 4.0, 1.0},
        {"cancelada depois", false, {{"QT_CANCELA", 1.0}, {"Saldo", 3.0}}, {5.0, 1.0, 0.0, 4.0}, 1, 3.0, 1.0},
        {"nula", false, {{"QT_CANCELA", QVariant()}}, {5.0, 1.0, QVariant(), 4.0}, 1, 3.0, 2.0},
        {"grade iguais", true, {}, {5.0, 1.0, 0.0, 4.0}, 0, 3.0, 2.0},
        {"grade saldo mudou", true, {{"Saldo", 3.5}}, {5.0, 1.0, 0.0, 4.0}, 1, 3.0, 1.5},
        {"fracoes", false, {{"QUANTIDADE", 0.3}, {"QT_ENTREGE", 0.1}, {"Saldo", 0.2}}, {0.3, 0.1, 0.0, 0.2}, 0, 2.1, 0.3 - 2.1},
    };
    int item = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QVariantMap extra{{"QUANTIDADE", 5.0}, {"QT_ENTREGE", 1.0}, {"QT_CANCELA", 0.0}, {"Saldo", 4.0}};
        for (auto it = c.linha.begin(); it != c.linha.end(); ++it)
            extra[it.key()] = it.value();
        ++item;
        tamanho(10, item, item, "U", 5, 1, extra);
        ContaLeituras leituras(banco(), "SELECT QUANTIDADE, QT_ENTREGE, QT_CANCELA, Saldo FROM Pdcpi");
        EXPECT_TRUE(consomeLinhaPedido(banco(), {1, "0", 10, 5, item}, 2, c.grade, 500, kDiaTransferencia, std::nullopt, &c.lidas));
        leituras.para();
        if (leituras.medido())
            EXPECT_EQ(leituras.n, c.releituras);
        EXPECT_DOUBLE_EQ(ordem(10, item, "QT_ENTREGE").toDouble(), c.entregue);
        EXPECT_NEAR(ordem(10, item, "Saldo").toDouble(), c.saldo, 1e-9);
        EXPECT_EQ(ordem(10, item, "NotaFiscal").toInt(), 500);
    }
    const FigurasLinhaPedido quaisquer{5.0, 1.0, 0.0, 4.0};
    EXPECT_FALSE(consomeLinhaPedido(banco(), {1, "0", 10, 5, 99}, 2, false, 500, kDiaTransferencia, std::nullopt, &quaisquer));
}

} // namespace

KRAV_NOS_DOIS_MOTORES(TransferenciaPedidos);
