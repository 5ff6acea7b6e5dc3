#include "orders/item_orcamento_pedido.h"
#include "orders/pedido_fixture.h"
#include "data/catalogo.h"
#include "products/cadastro_produto.h"
#include "support/dialogos_roteiro.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// Purchase order 12 of supplier 5 on installation 144; workshop quotes 50
// and 51 (client 7) with parts of product 10: 50/1 free, 51/2 bought by
// order 99, 51/3 a service, 50/4 another product; 60 is a service order.
class ItemOrcamentoPedido : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        EmpresaPedido::SetUp();
        registraTabelasItemOrcamento();
        contexto().FatModNf = 144;
        contexto().SistemaPedido = QStringLiteral("1");
        pedido("1");
        produto(10);
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}, {"NOME", "OFICINA 7"}});
        for (auto [tipo, codigo] : {std::pair{"Orc", 50}, std::pair{"Orc", 51}, std::pair{"Osv", 60}})
            gravaLinha("OrcaOfic", {{"Filial", 1}, {"Tipo", tipo}, {"Codigo", codigo}, {"Cod_Clifor", 7},
                                    {"DataEntrada", QDate(2026, 2, codigo - 40)}});
        struct Parte {
            const char* tipo;
            int orcamento, item, produto;
            const char* tipoItem;
            int numOC;
        };
        for (const Parte& p : {Parte{"Orc", 50, 1, 10, "Peca", 0}, Parte{"Orc", 51, 2, 10, "Peca", 99},
                               Parte{"Orc", 51, 3, 10, "Serv", 0}, Parte{"Orc", 50, 4, 20, "Peca", 0},
                               Parte{"Osv", 60, 1, 10, "Peca", 0}})
            gravaLinha("OrcaOfii", {{"Filial", 1}, {"Tipo", p.tipo}, {"NumOrca", p.orcamento}, {"Item", p.item},
                                    {"TipoItem", p.tipoItem}, {"Cod_Reduz", p.produto}, {"Quantidade", 2.0},
                                    {"FornOC", p.numOC ? 5 : 0}, {"NumOC", p.numOC}, {"ItemOC", p.numOC ? 1 : 0}});
    }
    /// FornOC/NumOC/ItemOC/DtPrevisao of a quote part.
    QString ligacao(int orcamento, int item)
    {
        QSqlQuery q = banco().executa(
            QStringLiteral("SELECT FornOC, NumOC, ItemOC, DtPrevisao FROM OrcaOfii WHERE Tipo = 'Orc' AND NumOrca = %1 AND "
                           "Item = %2")
                .arg(orcamento)
                .arg(item));
        if (!q.next())
            return QStringLiteral("?");
        const QDate d = q.value(3).toDate();
        return QStringLiteral("%1/%2/%3 %4")
            .arg(q.value(0).toInt())
            .arg(q.value(1).toInt())
            .arg(q.value(2).toInt())
            .arg(d.isValid() ? d.toString(QStringLiteral("dd.MM")) : QStringLiteral("-"));
    }
    /// A new item of product 10 being entered on the order, delivered 03/04,
    /// with the quote link's hooks installed.
    MovPedidosLogica& novoItemDoProduto10()
    {
        MovPedidosLogica& l = logica("A", "1");
        InstalaItemOrcamento(l, DMMovPed());
        novoItem(l, 10, 2, 12);
        DMMovPed().TPdcpi["DT_ENTINI"].SetAsDate(QDate(2026, 4, 3));
        return l;
    }
    /// The scripted dialog: the rows it lists, then `acao` on it.
    static DialogosRoteiro::RespostaDialogo responde(QStringList* listados, std::function<void(QDialog&)> acao)
    {
        return [listados, acao](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Informar Item de Orçamento"));
            auto* t = d.findChild<QTableWidget*>(QStringLiteral("Lista"));
            for (int l = 0; l < t->rowCount(); ++l)
                *listados << t->item(l, 0)->text() + QLatin1Char('/') + t->item(l, 1)->text();
            acao(d);
            d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
            return d.result();
        };
    }
};

} // namespace

// Only the branch's quote parts of the product not yet bought, newest
// quote first; an alteration also lists the part of its own item.
TEST_P(ItemOrcamentoPedido, PartesDoProduto)
{
    const auto lista = [this](bool alterando, int pedido, int item) {
        QStringList r;
        for (const ItemOrcamentoListado& x : ItensOrcamentoDoProduto(banco(), 1, 10, alterando, pedido, item))
            r << QStringLiteral("%1/%2 %3 %4").arg(x.codigo).arg(x.item).arg(x.nome, x.data.toString(QStringLiteral("dd.MM")));
        return r;
    };
    EXPECT_EQ(lista(false, 99, 1), (QStringList{QStringLiteral("50/1 OFICINA 7 10.02")}));
    EXPECT_EQ(lista(true, 99, 1), (QStringList{QStringLiteral("51/2 OFICINA 7 11.02"), QStringLiteral("50/1 OFICINA 7 10.02")}));
    EXPECT_EQ(lista(true, 99, 2), (QStringList{QStringLiteral("50/1 OFICINA 7 10.02")}));
}

// A new purchase item: the part chosen is written with the item, marked
// with the supplier, the order, the item and its delivery; the item holds
// the quote. Altered to no quote ("Apagar"), the part is free again; a
// station stopped inside the save writes neither side.
TEST_P(ItemOrcamentoPedido, LigacaoGravadaComOItem)
{
    MovPedidosLogica& l = novoItemDoProduto10();
    QStringList listados;
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoInformaItemOrcamento"), responde(&listados, [](QDialog& d) {
                      emit d.findChild<QTableWidget*>(QStringLiteral("Lista"))->cellDoubleClicked(0, 0);
                      EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("EdNumOrca"))->text(), QStringLiteral("50"));
                  }));
        EXPECT_TRUE(l.btnGravarItensClick());
    }
    EXPECT_EQ(listados, (QStringList{QStringLiteral("50/1")}));
    EXPECT_EQ(ligacao(50, 1), QStringLiteral("5/12/3 03.04"));
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT NumOrca * 100 + ItemOrca FROM Pdcpi WHERE Num_Item = 3")).toInt(), 5001);
    EXPECT_EQ(ligacao(51, 2), QStringLiteral("5/99/1 -")); // another order's part is untouched

    // the alteration clears the link; the stopped save leaves it in place
    Table& i = DMMovPed().TPdcpi;
    ASSERT_TRUE(i.Locate(QStringLiteral("Num_Item"), 3));
    for (bool para : {true, false}) {
        SCOPED_TRACE(para);
        l.AcaoItem = QStringLiteral("A");
        i.Edit();
        listados.clear();
        {
            DialogosRoteiro r;
            r.dialogo(QStringLiteral("TfoInformaItemOrcamento"), responde(&listados, [](QDialog& d) {
                          d.findChild<QPushButton*>(QStringLiteral("BtnApagar"))->click();
                          EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("EdNumOrca"))->text(), QStringLiteral("0"));
                      }));
            l.ItemOrcamentoInformado = InformaItemOrcamento(DMMovPed(), true);
        }
        EXPECT_EQ(listados, (QStringList{QStringLiteral("50/1")}));
        l.marco = [para](const char* nome) {
            if (para && QLatin1String(nome) == QLatin1String("auditoria"))
                throw ErroBanco(QStringLiteral("parou"));
        };
        {
            DialogosRoteiro r;
            if (para)
                r.mensagem(Casa::qualquer(), Botao::Ok);
            EXPECT_EQ(l.btnGravarItensClick(), !para);
        }
        EXPECT_EQ(ligacao(50, 1), para ? QStringLiteral("5/12/3 03.04") : QStringLiteral("0/0/0 -"));
        if (para)
            l.btnCancelarItemClick();
    }
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT NumOrca FROM Pdcpi WHERE Num_Item = 3")).toInt(), 0);
}

// From its button the window is shown without waiting: the clerk goes on
// with the item and the part chosen is written only with the item's save.
// Left open past the save it changes nothing while the item is browsed;
// on a new edit of the same item its choice is written with that save.
TEST_P(ItemOrcamentoPedido, SemEsperarGravaComOItem)
{
    MovPedidosLogica& l = novoItemDoProduto10();
    QStringList listados;
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoInformaItemOrcamento"), responde(&listados, [](QDialog&) {}));
        ASSERT_TRUE(l.btnGravarItensClick());
    }
    Table& i = DMMovPed().TPdcpi;
    ASSERT_TRUE(i.Locate(QStringLiteral("Num_Item"), 3));
    l.AcaoItem = QStringLiteral("A");
    i.Edit();
    QWidget dono;
    QPointer<QWidget> w =
        MostraItemOrcamentoSemEsperar(DMMovPed(), true, &dono, [&l] { l.ItemOrcamentoInformado = true; });
    ASSERT_TRUE(w);
    EXPECT_TRUE(l.ItemOrcamentoInformado);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    emit w->findChild<QTableWidget*>(QStringLiteral("Lista"))->cellDoubleClicked(0, 0);
    EXPECT_EQ(i[QStringLiteral("NumOrca")].AsInteger(), 50);
    EXPECT_EQ(ligacao(50, 1), QStringLiteral("0/0/0 -"));
    i[QStringLiteral("QUANTIDADE")].SetAsFloat(3);
    ASSERT_TRUE(l.btnGravarItensClick());
    EXPECT_EQ(ligacao(50, 1), QStringLiteral("5/12/3 03.04"));

    w->findChild<QPushButton*>(QStringLiteral("BtnApagar"))->click();
    EXPECT_EQ(i.State(), dsBrowse);
    EXPECT_EQ(i[QStringLiteral("NumOrca")].AsInteger(), 50);
    EXPECT_FALSE(l.ItemOrcamentoInformado);
    i.Edit();
    w->findChild<QPushButton*>(QStringLiteral("BtnApagar"))->click();
    EXPECT_EQ(i[QStringLiteral("NumOrca")].AsInteger(), 0);
    EXPECT_TRUE(l.ItemOrcamentoInformado);
    ASSERT_TRUE(l.btnGravarItensClick());
    EXPECT_EQ(ligacao(50, 1), QStringLiteral("0/0/0 -"));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// Deleting a purchase item frees the quote part linked to it, also on a
// parts table made before it had the link columns (the deletion used to
// fail there).
TEST_P(ItemOrcamentoPedido, ExclusaoLiberaAParte)
{
    // the parts' table as the products' registry made it, before the link
    banco().executa(QStringLiteral("DROP TABLE OrcaOfii"));
    banco().executa(QStringLiteral("CREATE TABLE OrcaOfii (Filial smallint NOT NULL, Tipo varchar(3) NOT NULL, NumOrca integer "
                                   "NOT NULL, Item smallint NOT NULL, TipoItem varchar(4), Cod_Reduz integer, Quantidade "
                                   "double precision, PRIMARY KEY (Filial, Tipo, NumOrca, Item))"));
    banco().executa(QStringLiteral("INSERT INTO OrcaOfii (Filial, Tipo, NumOrca, Item, TipoItem, Cod_Reduz) VALUES (1, 'Orc', "
                                   "50, 1, 'Peca', 10)"));
    banco().esqueceTabelas();
    MovPedidosLogica& l = logica("A", "1");
    abreItens();
    ASSERT_TRUE(DMMovPed().TPdcpi.Locate(QStringLiteral("Num_Item"), 2));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Confirma exclusao do item ?")), Botao::Sim);
        EXPECT_TRUE(l.btnExcluirItensClick());
    }
    EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 2"), 0);
    EXPECT_EQ(ligacao(50, 1), QStringLiteral("0/0/0 -"));
    // a linked part of this item is freed as well
    banco().executa(QStringLiteral("UPDATE OrcaOfii SET FornOC = 5, NumOC = 12, ItemOC = 1 WHERE NumOrca = 50"));
    abreItens();
    ASSERT_TRUE(DMMovPed().TPdcpi.Locate(QStringLiteral("Num_Item"), 1));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Confirma exclusao do item ?")), Botao::Sim);
        EXPECT_TRUE(l.btnExcluirItensClick());
    }
    EXPECT_EQ(ligacao(50, 1), QStringLiteral("0/0/0 -"));
}

// A whole purchase order deleted frees every part it bought, and only its
// own (the same order number of another supplier keeps its part).
TEST_P(ItemOrcamentoPedido, PedidoExcluidoLiberaSuasPartes)
{
    banco().executa(QStringLiteral("UPDATE OrcaOfii SET FornOC = 5, NumOC = 12, ItemOC = 3 WHERE NumOrca = 50 AND Item = 1"));
    banco().executa(QStringLiteral("UPDATE OrcaOfii SET FornOC = 6, NumOC = 12, ItemOC = 1 WHERE NumOrca = 51 AND Item = 2"));
    {
        Transacao t(banco());
        LiberaPartesOrcamento(banco(), 1, 5, 12);
        t.confirma();
    }
    EXPECT_EQ(ligacao(50, 1), QStringLiteral("0/0/0 -"));
    EXPECT_EQ(ligacao(51, 2), QStringLiteral("6/12/1 -"));
}

KRAV_NOS_DOIS_MOTORES(ItemOrcamentoPedido);

// The products' registry, which may make the parts' table first in a
// session, makes it with the purchase-order link the orders write.
TEST(TabelaPartesOrcamento, RegistroDeProdutosDeclaraALigacaoComAOrdemDeCompra)
{
    registraTabelasCadastroProduto();
    const DefTabela& t = Catalogo::global().obtem(QStringLiteral("OrcaOfii"));
    for (const char* c : {"FornOC", "NumOC", "ItemOC", "DtPrevisao"})
        EXPECT_NE(t.campo(QString::fromLatin1(c)), nullptr) << c;
}
