// The invoice screen's buttons and look-ups that open other screens, driven
// without the window: balances, product registry, order items, item
// observations, service-list and NCM codes, stamps and the nature picker.

#include "fatura_fixture.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/itens/obs_itens_nota.h"
#include "invoicing/pedidos/TfoPedidosAbertos.h"
#include "invoicing/tela/movfatura_logica.h"
#include "products/TfoConsSaldosPorProduto.h"
#include "products/busca_produto.h"
#include "products/cadastro_produto.h"
#include "registries/TFoCadNatuOper.h"
#include "support/dialogos_roteiro.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <tuple>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// Fixed so that results depending on the date can be written out. It is part of the key of invoice
// 500, and it is also the "today" handed to the logic, which is why the balances window must show
// "03/2026".
const QDate kDia(2026, 3, 10);

// Each test starts with invoice 500 of branch 1 already in edit and the logic bound to a screen
// with no window. What the logic asks of the screen collects in `tela.chamadas`, the names of the
// rights it asks for collect in `direitosPedidos`, and `direitoDado` is the answer to them all.
// Both lists keep growing during a test, so a test that looks at one step clears or filters them
// first.
class BotoesFatura : public teste::EmpresaFatura {
protected:
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica;
    QStringList direitosPedidos;
    bool direitoDado = true;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so this check stops
        // the rest from running on a company that was not set up.
        if (HasFatalFailure())
            return;
        registraTabelasGravacaoNota();
        for (const char* t : {"Sldpr", "NOTAI3", "ObsNotai", "Vendedor", "Estproma", "Carimbo", "CodListaServicos", "Pdcps", "Pdcpi"})
            banco().garanteTabela(QString::fromLatin1(t));
        // The two natures carry different histories, 7 and 8, and the invoice below carries 51, so
        // the source of a history can be told from its number.
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"DESC_NATOP", "VENDA"}, {"Est_Hist", 7}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 1102}, {"COMPLNATOP", ""}, {"DESC_NATOP", "COMPRA"}, {"Est_Hist", 8}});
        // Both products are active and in branch 1. Tests that need a product to be left out add
        // their own rows.
        for (int codigo : {1, 20})
            gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QStringLiteral("PRODUTO %1").arg(codigo)},
                                    {"UNID_PAD", "UN"}, {"CONVERSAO", 1.0}, {"SIT_TRIBUT", "0"}, {"Situacao", "1"}});
        // Payment term 1 and carrier 2 are the starting values that the order test expects to
        // survive a zero.
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                             {"Nat_Oper", 5102}, {"COMPLNATOP", ""}, {"Est_Hist", 51}, {"Vct_Codigo", 1}, {"Tr_Codigo", 2}});
        Table& n = DMMovPed().TNotas;
        n.Open();
        // The five key values are branch, number, type, client and date, in the order of the row
        // written above. The edit that follows acts on the current row, so a key not found has to
        // end the setup here.
        ASSERT_TRUE(n.FindKey({1, 500, 1, 5, kDia}));
        n.Edit();
        DMMovPed().TNotai.Open();
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        // Taxes and costs are replaced by empty functions and passwords are accepted, so an item
        // can be entered without the data those steps would need.
        logica->calculaImpostosItem = [] {};
        logica->custoItemNota = [] {};
        logica->autorizaSenha = [](int) { return true; };
        // The name is noted before the answer is given, so refused requests are recorded as well.
        // The second argument is ignored.
        logica->temPermissao = [this](const QString& nome, bool) {
            direitosPedidos << nome;
            return direitoDado;
        };
        logica->hoje = [] { return kDia; };
        // Inclusion mode matters to the nature test, where leaving the nature field fills in the
        // history. That test changes the mode to "A" for its last part.
        logica->ModoEdicaoNota = QStringLiteral("I");
        logica->MaxItensNota = 30;
        // Starts from the code order, because `novoItem` searches with a product number.
        logica->ComboBoxOrdemChange(0);
    }
    void TearDown() override
    {
        // The logic works on the tables and the screen, so it goes first. Then the edit opened in
        // SetUp is cancelled, and the base fixture is torn down last. The reset is harmless if
        // SetUp ended before the logic was created.
        logica.reset();
        DMMovPed().TNotas.Cancel();
        EmpresaFatura::TearDown();
    }
    /// A new item of product `codigo`, as the search panel leaves it.
    void novoItem(int codigo)
    {
        // The ASSERTs below leave only this helper when they fail; the calling test goes on with
        // its next line.
        logica->ListaBotaoIncluirClick();
        ASSERT_EQ(DMMovPed().TNotai.State(), dsInsert);
        // Two steps are needed: the search moves the product grid to the code, and the change of
        // the code field then brings that product into the item. Calling the search alone leaves
        // the item as it was, which the balances test makes use of.
        ASSERT_TRUE(logica->EditPesqChange(QString::number(codigo)));
        logica->DBEditCodReduzChange();
        ASSERT_EQ(DMMovPed().TNotai[QStringLiteral("Cod_Reduz")].AsInteger(), codigo);
    }
    Field& cab(const char* campo) { return DMMovPed().TNotas[QString::fromLatin1(campo)]; }
    /// A one-pick look-up that picks `codigo` (nothing: cancelled).
    static DialogosRoteiro::RespostaDialogo escolhe(const QString& codigo, QStringList* listados = nullptr)
    {
        // The function returned here runs later, when the dialog opens. It holds its own copy of
        // `codigo` but only a pointer to `listados`, so that list must still exist at that time.
        return [codigo, listados](QDialog& d) {
            // The cast is not checked at run time, so this answer may be scripted only for a
            // TFoSelecaoMultipla.
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            // Reading the list leaves it at its end, so the row to pick has to be located again
            // afterwards.
            if (listados)
                for (s.logica().QLista.First(); !s.logica().QLista.Eof(); s.logica().QLista.Next())
                    *listados << s.logica().QLista.FieldByName("Codigo").AsString().trimmed();
            if (codigo.isEmpty())
                return int(QDialog::Rejected);
            EXPECT_TRUE(s.logica().QLista.Locate("Codigo", codigo));
            EXPECT_EQ(s.logica().QLista.FieldByName("Codigo").AsString().trimmed(), codigo);
            // These are two different handlers, told apart only by an underscore and a capital
            // letter, and a pick runs both in this order.
            s.BtnSelClick();
            s.Btn_selClick();
            return int(QDialog::Accepted);
        };
    }
};

// Product 30 fails on its status and product 40 on its branch, which leaves 1 and 20 from the
// setup. The name order is set beforehand to show that a pick by F5 changes it back.
TEST_P(BotoesFatura, PesquisaF5SoDosProdutosAtivosDaFilial)
{
    gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 30}, {"NOME1", "INATIVO"}, {"Situacao", "2"}});
    gravaLinha("Estproma", {{"Filial", 2}, {"Cod_Reduz", 40}, {"NOME1", "OUTRA FILIAL"}, {"Situacao", "1"}});
    logica->ComboBoxOrdemChange(1);
    QStringList listados;
    {
        DialogosRoteiro roteiro;
        roteiro.dialogo(QStringLiteral("TFoSelecaoMultipla"), escolhe(QStringLiteral("20"), &listados));
        EXPECT_EQ(logica->BtnConsultaProdutoClick(), QStringLiteral("20"));
    }
    EXPECT_EQ(logica->OrdemPesquisa, OrdemPesquisaItens::Codigo); // back to the code order
    // Sorted as text because the order of the rows is not what is being tested.
    listados.sort();
    EXPECT_EQ(listados, (QStringList{"1", "20"}));
    DialogosRoteiro roteiro;
    roteiro.dialogo(QStringLiteral("TFoSelecaoMultipla"), escolhe(QString()));
    // A cancelled pick returns no value at all, which the caller can tell apart from a code.
    EXPECT_FALSE(logica->BtnConsultaProdutoClick());
}

TEST_P(BotoesFatura, SaldoECadastroPedemSeusDireitos)
{
    novoItem(1);
    // From here the grid stands on 20 and the item on 1, so each button shows by its result which
    // of the two it reads.
    ASSERT_TRUE(logica->EditPesqChange(QStringLiteral("20"))); // the grid moves on, the item keeps product 1
    // Refused: nothing opens.
    direitoDado = false;
    {
        DialogosRoteiro roteiro;
        logica->JvXPButton5Click();
        logica->JvXPButton8Click();
        logica->ConsultaCadastrodeProdutos1Click();
        EXPECT_TRUE(roteiro.perguntas().empty());
    }
    // The list follows the three clicks in order. Both ways into the registry ask for the same
    // right, so its name appears twice.
    EXPECT_EQ(direitosPedidos, (QStringList{"AcessoConsultaSaldoProduto", "AcessoCadProdutos", "AcessoCadProdutos"}));
    EXPECT_TRUE(tela.chamadas.filter(QStringLiteral("cadastro")).isEmpty());
    // Granted: the balances of the item's product in the month of today,
    // its code in the code box, which the window's show keeps (entering a
    // box empties the three), the registry on the grid's product
    // ("Cadastro") or the item's (pop-up).
    direitoDado = true;
    DialogosRoteiro roteiro;
    roteiro.dialogo(QStringLiteral("TfoConsSaldosPorProduto"), [](QDialog& d) {
        auto& s = static_cast<TfoConsSaldosPorProduto&>(d);
        EXPECT_EQ(s.EdMesAno->text(), "03/2026");
        EXPECT_EQ(s.busca->EdCodigo->text(), "1");
        EXPECT_EQ(s.TEstProma[QStringLiteral("Cod_Reduz")].AsInteger(), 1);
        EXPECT_FALSE(s.ultimo.titulos.isEmpty()); // the inquiry ran before the window shows
        s.show();
        // Qt gives a widget real focus only in an active window, and the events must be processed
        // before `focusWidget()` can be relied on.
        QApplication::setActiveWindow(&s);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), s.busca->EdCodigo);
        EXPECT_EQ(s.busca->EdCodigo->text(), "1");
        EXPECT_EQ(s.TEstProma[QStringLiteral("Cod_Reduz")].AsInteger(), 1);
        s.hide();
        return int(QDialog::Rejected);
    });
    logica->JvXPButton5Click();
    EXPECT_EQ(roteiro.pendentes(), 0);
    logica->JvXPButton8Click();
    EXPECT_EQ(contexto().ProdutoCadastrado, 20);
    logica->ConsultaCadastrodeProdutos1Click();
    EXPECT_EQ(contexto().ProdutoCadastrado, 1);
    EXPECT_EQ(tela.chamadas.filter(QStringLiteral("cadastro")), (QStringList{"cadastro 20", "cadastro 1"}));
}

// The cases build on each other and must keep their order. The header starts with term 1 and
// carrier 2; {0, 0} leaves 1 and 2, {4, 0} gives 4 and 2, and {0, 9} gives 4 and 9, where the 4 is
// left over from the case before.
TEST_P(BotoesFatura, PedidoLevaCondicaoETransportadoraAoCabecalho)
{
    struct Caso {
        int condicao, transportadora;
        int vctEsperado, trEsperado;
    };
    // Zero leaves the header's value as it was.
    for (const Caso& c : {Caso{0, 0, 1, 2}, Caso{4, 0, 4, 2}, Caso{0, 9, 4, 9}}) {
        DialogosRoteiro roteiro;
        roteiro.dialogo(QStringLiteral("TfoMovFatPedidoParcial"), [&](QDialog& d) {
            auto& p = static_cast<TfoMovFatPedidoParcial&>(d);
            p.logica.CondicaoPagamentoPedido = c.condicao;
            p.logica.TransportadoraPedido = c.transportadora;
            return int(QDialog::Accepted);
        });
        // Cleared so that the totals call checked below can only come from this click.
        tela.chamadas.clear();
        logica->ListaBotaoPedidoClick();
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_TRUE(logica->NotaComPedidosCliente);
        // The shared context takes the order's value even when it is zero; only the header skips
        // zeros.
        EXPECT_EQ(contexto().CondicaoPagamentoPedido, c.condicao);
        EXPECT_EQ(cab("Vct_Codigo").AsInteger(), c.vctEsperado) << c.condicao;
        EXPECT_EQ(cab("Tr_Codigo").AsInteger(), c.trEsperado) << c.transportadora;
        EXPECT_FALSE(tela.chamadas.filter(QStringLiteral("totais")).isEmpty()) << tela.chamadas.join('|').toStdString();
    }
}

TEST_P(BotoesFatura, ObservacoesDoItemSoComItens)
{
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Nenhum item lançado na nota : Para inserir observações do item, primeiro insira o item na nota...")
                             .tipo(TipoMensagem::Erro),
                         Botao::Ok);
        logica->JvXPButton4Click();
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
    // The first five values repeat the key of invoice 500, which makes this row one of its items.
    gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                         {"Num_Item", 1}, {"Cod_Reduz", 1}, {"DESCR_PROD", "PRODUTO 1"}});
    // The item table has been open since SetUp, so a row written straight to the database is seen
    // only after a refresh.
    DMMovPed().TNotai.Refresh();
    DialogosRoteiro roteiro;
    roteiro.dialogo(QStringLiteral("TfoObsItensNota"), [](QDialog&) { return int(QDialog::Rejected); });
    logica->JvXPButton4Click();
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_P(BotoesFatura, CodigosDaListaDeServicosENcmNaExtensao)
{
    gravaLinha("CodListaServicos", {{"CListServ", "01.07"}, {"Descricao", "SUPORTE"}});
    gravaLinha("CodListaServicos", {{"CListServ", "14.01"}, {"Descricao", "REPARO"}});
    registraTabelasCadastroProduto();
    banco().garanteTabela(QStringLiteral("EstpromaNCM"));
    gravaLinha("EstpromaNCM", {{"NCM", "73181500"}, {"Descricao", "PARAFUSOS"}});
    novoItem(1);
    Table& ext = DMMovPed().TNotai_3;
    {
        QStringList listados;
        DialogosRoteiro roteiro;
        // Both answers are for the same dialog class and are used in the order they were added:
        // the first goes to the service list, the second to the NCM search.
        roteiro.dialogo(QStringLiteral("TFoSelecaoMultipla"), escolhe(QStringLiteral("14.01"), &listados));
        roteiro.dialogo(QStringLiteral("TFoSelecaoMultipla"), escolhe(QStringLiteral("73181500")));
        logica->DbeCListServiDblClick();
        logica->BotaoPesquisaNcmItemClick();
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(listados, (QStringList{"01.07", "14.01"}));
    }
    EXPECT_EQ(ext[QStringLiteral("CListServ")].AsString(), "14.01");
    EXPECT_EQ(ext[QStringLiteral("Ncm")].AsString(), "73181500");
    // Cancelled, the codes stay; nothing is written before the item's save.
    {
        DialogosRoteiro roteiro;
        roteiro.dialogo(QStringLiteral("TFoSelecaoMultipla"), escolhe(QString()));
        logica->DbeCListServiDblClick();
    }
    EXPECT_EQ(ext[QStringLiteral("CListServ")].AsString(), "14.01");
    // The codes checked above are still only in the pending record, so the table in the database
    // must be empty.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM NOTAI3")).toInt(), 0);
}

TEST_P(BotoesFatura, CarimboJuntaAsLinhasDoCatalogo)
{
    gravaLinha("Carimbo", {{"Car_Codigo", 3}, {"Descricao", "ISENTO"}, {"CAR_DESC1", "A"}, {"CAR_DESC3", "B"}});
    gravaLinha("Carimbo", {{"Car_Codigo", 4}, {"Descricao", "SEIS"}, {"CAR_DESC1", "1"}, {"CAR_DESC2", "2"},
                           {"CAR_DESC4", "4"}, {"CAR_DESC6", "6"}});
    struct Caso {
        const char* escolha;
        // No value means the pick was cancelled, and then the screen must not receive a memo call
        // either.
        std::optional<QString> texto;
    };
    for (const Caso& c : {Caso{"3", QStringLiteral("AB")}, Caso{"4", QStringLiteral("1246")}, Caso{"", std::nullopt}}) {
        DialogosRoteiro roteiro;
        roteiro.dialogo(QStringLiteral("TFoSelecaoMultipla"), escolhe(QString::fromLatin1(c.escolha)));
        tela.chamadas.clear();
        EXPECT_EQ(logica->JvXPButton6Click(), c.texto) << c.escolha;
        EXPECT_EQ(tela.chamadas, c.texto ? QStringList{QStringLiteral("memo ") + *c.texto} : QStringList{});
    }
}

TEST_P(BotoesFatura, NaturezaEscolhidaNoCadastroEntraNoCabecalho)
{
    // Chosen: the header takes it and the nature's exit runs (history of
    // an inclusion); the CFOP query stands on it.
    // Picked by a double click or by Enter on the list.
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "duplo clique");
        // The first round leaves 1102 in the header, so each round has to put 5102 back before the
        // dialog opens.
        cab("Nat_Oper").SetAsInteger(5102);
        DialogosRoteiro roteiro;
        roteiro.dialogo(QStringLiteral("TFoCadNatuOper"), [enter](QDialog& d) {
            auto& t = dynamic_cast<TFoCadNatuOper&>(d);
            t.show();
            EXPECT_EQ(t.natureza().Tabela["Cod_NatOpe"].AsInteger(), 5102); // opens on the header's
            EXPECT_TRUE(t.natureza().Tabela.FindKey({1102, ""}));
            if (!enter) {
                // In this branch the handler is called directly and the script supplies the
                // accepted result. In the Enter branch the key goes through the grid, and the
                // result is the one the dialog set itself.
                EXPECT_TRUE(t.natureza().duploClique());
                return int(QDialog::Accepted);
            }
            t.Grade->setFocus();
            QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(t.Grade, &k);
            EXPECT_EQ(t.result(), int(QDialog::Accepted));
            return t.result();
        });
        logica->BotaoPesquisarCfopCabClick();
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(cab("Nat_Oper").AsInteger(), 1102);
        // History 8 belongs to nature 1102. The invoice was created with 51, so the value can only
        // have come from the nature chosen.
        EXPECT_EQ(cab("Est_Hist").AsInteger(), 8);
        EXPECT_EQ(DMMovPed().TNatuOper["Cod_NatOpe"].AsInteger(), 1102);
    }
    // Closed without a choice: the header stays, the query is relocated on it.
    DMMovPed().TNatuOper.Locate("Cod_NatOpe", 5102);
    logica->ModoEdicaoNota = QStringLiteral("A");
    DialogosRoteiro roteiro;
    roteiro.dialogo(QStringLiteral("TFoCadNatuOper"), [](QDialog&) { return int(QDialog::Rejected); });
    logica->BotaoPesquisarCfopCabClick();
    EXPECT_EQ(cab("Nat_Oper").AsInteger(), 1102);
    // The query was moved to 5102 just before, so finding it on 1102 shows that closing the dialog
    // brought it back to the header's nature.
    EXPECT_EQ(DMMovPed().TNatuOper["Cod_NatOpe"].AsInteger(), 1102);
}

TEST_P(BotoesFatura, VendedoresPorNomeDaFilialEEscolhaSoComONaEdicao)
{
    // The rows go in out of name order and include a seller of branch 2, so both the sorting and
    // the branch limit show in the result.
    for (const auto& [filial, codigo, nome] : std::vector<std::tuple<int, int, const char*>>{
             {1, 3, "ZECA"}, {1, 1, "MARIA"}, {1, 2, "ANA"}, {2, 9, "BETO"}})
        gravaLinha("Vendedor", {{"Filial", filial}, {"Cod_Vende", codigo}, {"NOME_VENDE", nome}});
    const std::vector<std::pair<int, QString>> esperado{{2, "ANA"}, {1, "MARIA"}, {3, "ZECA"}};
    EXPECT_EQ(logica->VendedoresPorNome(), esperado);
    EXPECT_TRUE(logica->DblVendedorNfEscolhe(3));
    EXPECT_EQ(cab("Cod_Vend1").AsInteger(), 3);
    // A document shown, not in edit, keeps its seller.
    DMMovPed().TNotas.Post();
    // Posting ended the edit opened in SetUp. The refusal must also leave the table browsing, not
    // open an edit of its own.
    EXPECT_FALSE(logica->DblVendedorNfEscolhe(1));
    EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
    EXPECT_EQ(cab("Cod_Vend1").AsInteger(), 3);
    // Puts the header back in edit, the state in which the other tests reach TearDown and its
    // cancel.
    DMMovPed().TNotas.Edit();
}

TEST_P(BotoesFatura, CstEscolhidoNaListaVaiParaOValorDoMotorDeImpostos)
{
    const QStringList entradas = MovFaturaLogica::entradasCstIcms();
    ASSERT_EQ(entradas.size(), 33); // three origins, eleven situations
    EXPECT_EQ(entradas.first(), "000 Nacional Trib Integral");
    EXPECT_TRUE(entradas.contains("010 Nacional Trib c/ cob. ICMS p/ ST"));
    QSet<QString> codigos;
    for (const QString& e : entradas)
        codigos.insert(e.left(3));
    // The first three characters are the code. As many different codes as entries means that no
    // code is listed twice.
    EXPECT_EQ(codigos.size(), entradas.size());
    // The pattern has to match the whole entry, hence the trailing ".*". The description can
    // change without touching this test, but an entry for 260 must exist, since a failed search
    // would give index -1.
    logica->DblCstIcmsItemClick(entradas[entradas.indexOf(QRegularExpression("^260 .*"))]);
    EXPECT_EQ(logica->CstIcmsItem, "260");
    // The click sets two places: the logic's own field, and the values shared with the tax
    // calculation.
    EXPECT_EQ(valoresImpostoItem().cstIcmsCalculado, "260");
}

} // namespace

KRAV_NOS_DOIS_MOTORES(BotoesFatura);
