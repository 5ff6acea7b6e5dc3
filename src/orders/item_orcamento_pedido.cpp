/*
 * Ties a purchase-order item to a part of a workshop quote and keeps both sides in step.
 * ItensOrcamentoDoProduto lists the parts on offer, and the dialog writes the chosen quote and
 * part numbers only into the item dataset. The quote rows change later, when the hook set by
 * InstalaItemOrcamento copies the item's fields and calls GravaLigacaoOrcamento within the item's
 * save. LiberaPartesOrcamento undoes the link when the item or the order is deleted. A quote
 * number of 0 stands for no link throughout.
 */
#include "orders/item_orcamento_pedido.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "orders/movpedidos_logica.h"
#include "products/cadastro_produto.h"

#include <memory>

namespace krav {

void registraTabelasItemOrcamento()
{
    registraTabelasMovPed();
    registraTabelasClifor();
    // The quotes' headers and parts, their purchase-order link included,
    // are the products' registry's (it reads the parts for the committed
    // stock).
    registraTabelasCadastroProduto();
}

namespace {

void garanteTabelas(Banco& b)
{
    registraTabelasItemOrcamento();
    for (const char* t : {"OrcaOfic", "OrcaOfii", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
}

// An invalid date gives an empty cell in the list.
QString dataTexto(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

} // namespace

// The joins are inner ones, so a quote whose client has no Clifor row in the same branch does not
// appear. A NumOC of null counts as 0, that is, as not yet bought.
std::vector<ItemOrcamentoListado> ItensOrcamentoDoProduto(Banco& b, int filial, int produto, bool alterando, int numPdcp,
                                                          int numItem)
{
    garanteTabelas(b);
    QString sql = QStringLiteral(
        "SELECT A.Codigo, B.Item, B.Quantidade, A.DataEntrada, C.NOME FROM OrcaOfic A JOIN OrcaOfii B ON B.Filial = "
        "A.Filial AND B.Tipo = A.Tipo AND B.NumOrca = A.Codigo JOIN Clifor C ON C.Filial = A.Filial AND C.Cod_Clifor = "
        "A.Cod_Clifor WHERE A.Filial = ? AND A.Tipo = 'Orc' AND B.TipoItem = 'Peca' AND B.Cod_Reduz = ? AND ");
    // The WHERE text above ends in an open AND, so one of the two branches below has to complete
    // it. The values are appended in the order of the question marks.
    QVariantList v{filial, produto};
    if (alterando) {
        // The item's present part has to stay in the list, or the dialog could not place the
        // cursor on it. Altering item 2 of order 57 shows the free parts and those marked 57/2,
        // but not one marked 57/3.
        sql += QStringLiteral("(COALESCE(B.NumOC, 0) = 0 OR (B.NumOC = ? AND B.ItemOC = ?))");
        v << numPdcp << numItem;
    } else {
        sql += QStringLiteral("COALESCE(B.NumOC, 0) = 0");
    }
    sql += QStringLiteral(" ORDER BY A.Codigo DESC, B.Item");
    std::vector<ItemOrcamentoListado> r;
    ConsultaLinhas(b, sql, v, [&](const LinhaConsulta& l) {
        r.push_back({int(l.inteiro(0)), int(l.inteiro(1)), l.moeda(2).paraDouble(), l.data(3), l.texto(4).trimmed()});
    });
    return r;
}

void GravaLigacaoOrcamento(Banco& b, const ItemPedidoOrcamento& i)
{
    garanteTabelas(b);
    // A part chosen before and then replaced (or cleared) must not stay
    // marked as bought by this item.
    b.executaPreparada(QStringLiteral("UPDATE OrcaOfii SET FornOC = 0, NumOC = 0, ItemOC = 0, DtPrevisao = NULL WHERE "
                                      "Filial = ? AND TipoItem = 'Peca' AND NumOC = ? AND FornOC = ? AND ItemOC = ? AND "
                                      "NOT (Tipo = 'Orc' AND NumOrca = ? AND Item = ?)"),
                       {i.filial, i.numPdcp, i.fornecedor, i.numItem, i.numOrca, i.itemOrca});
    // An item without a link needs no more than the release above, which has already freed
    // whatever part it held.
    if (i.numOrca == 0)
        return;
    // An item without a valid delivery date stores null as the part's DtPrevisao.
    b.executaPreparada(QStringLiteral("UPDATE OrcaOfii SET FornOC = ?, NumOC = ?, ItemOC = ?, DtPrevisao = ? WHERE Filial = ? "
                                      "AND Tipo = 'Orc' AND NumOrca = ? AND TipoItem = 'Peca' AND Item = ?"),
                       {i.fornecedor, i.numPdcp, i.numItem, i.entrega.isValid() ? QVariant(i.entrega) : QVariant(),
                        i.filial, i.numOrca, i.itemOrca});
}

void LiberaPartesOrcamento(Banco& b, int filial, int fornecedor, int numPdcp, std::optional<int> numItem)
{
    // Tested before garanteTabelas, so that a company without quotes leaves here and the deletion
    // goes on with no statement run on them.
    if (!b.existeTabela(QStringLiteral("OrcaOfii")))
        return;
    garanteTabelas(b);
    QString sql = QStringLiteral("UPDATE OrcaOfii SET NumOC = 0, FornOC = 0, ItemOC = 0 WHERE Filial = ? AND TipoItem = "
                                 "'Peca' AND NumOC = ? AND FornOC = ?");
    QVariantList v{filial, numPdcp, fornecedor};
    // Without an item number the condition stays at order and supplier, which frees the parts of
    // the whole order at once.
    if (numItem) {
        sql += QStringLiteral(" AND ItemOC = ?");
        v << *numItem;
    }
    b.executaPreparada(sql, v);
}

namespace {

// The dialog over the item the shared item dataset stands on. Its rules
// hold only the dataset and the list (shared), so the window may outlive
// the call; they touch the item only while that same item is being edited
// (a window left open past its save or cancel writes nothing), and tell
// `ligou` each time, so the quote side is written with the item's save.
std::unique_ptr<DialogoValores> dialogoItemOrcamento(Table& i, bool alterando, bool& temLinhas,
                                                     std::function<void()> ligou = {})
{
    // The list is read once, when the dialog is built. Row numbers in the grid are positions in
    // this snapshot, so the callback must look them up here and not in a new query.
    auto lista = std::make_shared<const std::vector<ItemOrcamentoListado>>(
        ItensOrcamentoDoProduto(i.banco(), contexto().FilialAtual, int(i[QStringLiteral("Cod_Reduz")].AsInteger()),
                                alterando, int(i[QStringLiteral("Num_Pdcp")].AsInteger()),
                                int(i[QStringLiteral("Num_Item")].AsInteger())));
    temLinhas = !lista->empty();
    using namespace campos;
    auto d = std::make_unique<DialogoValores>(
        QStringLiteral("TfoInformaItemOrcamento"), QStringLiteral("Informar Item de Orçamento"),
        std::vector<CampoValores>{somenteLeitura(campo("EdDescricao", "Descrição")),
                                  somenteLeitura(campo("EdNumOrca", "Orçamento")),
                                  somenteLeitura(campo("EdItemOrca", "Item do orçamento")),
                                  numeros(grade("Lista", "", {QStringLiteral("Número"), QStringLiteral("Item"),
                                                      QStringLiteral("Quantidade"), QStringLiteral("Data"),
                                                      QStringLiteral("Razão Social")}), {0, 1, 2}),
                                  botao("BtnApagar", "&Apagar")},
        QStringLiteral("&Fechar"));
    // Shows what the dataset holds, not what the grid has selected, so the two fields tell the
    // link that the save will write.
    const auto mostraLigacao = [&i](DialogoValores& x) {
        x.define(QStringLiteral("EdNumOrca"), QString::number(i[QStringLiteral("NumOrca")].AsInteger()));
        x.define(QStringLiteral("EdItemOrca"), QString::number(i[QStringLiteral("ItemOrca")].AsInteger()));
    };
    d->define(QStringLiteral("EdDescricao"), i[QStringLiteral("DESCR_PROD")].AsString().trimmed());
    mostraLigacao(*d);
    std::vector<QStringList> linhas;
    // The first row is preselected, or none (-1) when the list is empty. A row that matches the
    // item's link takes over: its index is the number of rows pushed before it, so a match on the
    // third part gives 2.
    int atual = lista->empty() ? -1 : 0;
    for (const ItemOrcamentoListado& x : *lista) {
        if (x.codigo == i[QStringLiteral("NumOrca")].AsInteger() && x.item == i[QStringLiteral("ItemOrca")].AsInteger())
            atual = int(linhas.size());
        linhas.push_back({QString::number(x.codigo), QString::number(x.item),
                          FormatFloat(QStringLiteral("###,##0.00"), x.quantidade), dataTexto(x.data), x.nome});
    }
    d->defineLinhas(QStringLiteral("Lista"), std::move(linhas));
    d->defineEscolha(QStringLiteral("Lista"), atual);
    d->focoInicial = QStringLiteral("Lista");
    // Order and item number as they were when the window opened. The callback compares them with
    // the dataset's current row, which may have moved on while the window stayed open.
    const QVariantList chave{i[QStringLiteral("Num_Pdcp")].Value(), i[QStringLiteral("Num_Item")].Value()};
    d->aoMudar = [&i, lista, chave, mostraLigacao, ligou](DialogoValores& x, const QString& c) {
        if ((i.State() != dsEdit && i.State() != dsInsert) || i[QStringLiteral("Num_Pdcp")].Value() != chave[0]
            || i[QStringLiteral("Num_Item")].Value() != chave[1])
            return;
        if (c == QLatin1String("Lista")) {
            const int k = x.escolha(QStringLiteral("Lista"));
            // No row selected, or an index outside the snapshot: the link stays as it is.
            if (k < 0 || size_t(k) >= lista->size())
                return;
            i[QStringLiteral("NumOrca")].SetAsInteger((*lista)[size_t(k)].codigo);
            i[QStringLiteral("ItemOrca")].SetAsInteger((*lista)[size_t(k)].item);
        } else if (c == QLatin1String("BtnApagar")) {
            // Only the item is unlinked here. The quote part stays marked until the item is saved,
            // so cancelling the edit leaves the old link whole on both sides.
            i[QStringLiteral("NumOrca")].SetAsInteger(0);
            i[QStringLiteral("ItemOrca")].SetAsInteger(0);
        } else {
            return;
        }
        // InformaItemOrcamento passes no callback; it reports through its return value instead.
        if (ligou)
            ligou();
        mostraLigacao(x);
    };
    return d;
}

} // namespace

// The result says whether there were parts to choose from, not whether one was chosen.
// btnGravarItensClick sets ItemOrcamentoInformado from it, so a link erased in the dialog reaches
// GravaLigacaoOrcamento too.
bool InformaItemOrcamento(TDMMovPed& dm, bool alterando)
{
    Table& i = dm.TPdcpi;
    if (!i.Active())
        return false;
    bool temLinhas = false;
    dialogoItemOrcamento(i, alterando, temLinhas)->mostra();
    return temLinhas;
}

QWidget* MostraItemOrcamentoSemEsperar(TDMMovPed& dm, bool alterando, QWidget* dono, std::function<void()> informado)
{
    Table& i = dm.TPdcpi;
    if (!i.Active())
        return nullptr;
    bool temLinhas = false;
    auto d = dialogoItemOrcamento(i, alterando, temLinhas, informado);
    if (temLinhas && informado)
        informado();
    return DialogoValores::mostraSemEsperar(std::move(d), dono);
}

// Both hooks hold the logic object and the data module by reference, so these must outlive the
// hooks. AcaoItem is read when the dialog is called, not when the hook is installed.
void InstalaItemOrcamento(MovPedidosLogica& l, TDMMovPed& dm)
{
    l.informaItemOrcamento = [&l, &dm] { return InformaItemOrcamento(dm, l.AcaoItem == QLatin1String("A")); };
    // Runs after the item has been posted in the same transaction, and takes the link from the
    // dataset's current row.
    l.gravaItemOrcamento = [&dm] {
        Table& i = dm.TPdcpi;
        ItemPedidoOrcamento o;
        o.filial = int(i[QStringLiteral("Filial")].AsInteger());
        o.fornecedor = int(i[QStringLiteral("Cod_Clifor")].AsInteger());
        o.numPdcp = int(i[QStringLiteral("Num_Pdcp")].AsInteger());
        o.numItem = int(i[QStringLiteral("Num_Item")].AsInteger());
        o.numOrca = int(i[QStringLiteral("NumOrca")].AsInteger());
        o.itemOrca = int(i[QStringLiteral("ItemOrca")].AsInteger());
        o.entrega = i[QStringLiteral("DT_ENTINI")].AsDate();
        GravaLigacaoOrcamento(i.banco(), o);
    };
}

} // namespace krav
