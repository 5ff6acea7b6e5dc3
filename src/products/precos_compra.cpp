/*
 * Carries edits in the purchase-price grid over to the product record. A changed cost field runs
 * through RecalculaPrecoCompra to the net price, the margin prices and ULTIMOCUST; a changed
 * retail price, wholesale price or index runs through mudaVarejo, mudaAtacado or mudaIndice to
 * LISTA1 and LISTA2. These methods work on the current row of tbPrecos and reach the product
 * through gravaNoProduto, which chooses between the record open in the registry and one posted at
 * once. mostra puts the cursor on the registry's product, so it comes before them.
 */
#include "products/precos_compra.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "products/cadastro_produto.h"

#include <QSqlQuery>

namespace krav {

namespace {
const QString Filial = QStringLiteral("Filial");
const QString CodReduz = QStringLiteral("Cod_Reduz");
} // namespace

// Both references are kept, so the registry's cursor and the pending prices must outlive this
// object. The tables take their database from the parameter because produto_ is declared after
// them and is not yet bound when they are built.
AbaPrecosCompra::AbaPrecosCompra(Table& produto, PrecosClientePendentes& pendentes, int fatModNf)
    : tbPrecos(QStringLiteral("Precos"), &produto.banco()), tbInd(QStringLiteral("Indices"), &produto.banco()),
      produto_(produto), pendentes_(pendentes), fatModNf_(fatModNf)
{
    registraTabelasCadastroProduto();
}

// Element 0 stays zero so that margin k sits at index k. A null column, as in the row inserted
// here, reads as zero, which gives a margin price of zero.
std::array<Moeda, 8> AbaPrecosCompra::margens()
{
    Banco& b = produto_.banco();
    b.garanteTabela(QStringLiteral("Margens"));
    std::array<Moeda, 8> m{};
    QSqlQuery q = b.executa(QStringLiteral("SELECT Margem1, Margem2, Margem3, Margem4, Margem5, Margem6, Margem7 FROM Margens LIMIT 1"));
    if (!q.next()) {
        b.executa(QStringLiteral("INSERT INTO Margens (Margem1) VALUES (NULL)"));
        return m;
    }
    for (int k = 1; k <= 7; ++k)
        m[size_t(k)] = q.value(k - 1).isNull() ? Moeda() : Moeda::deDouble(q.value(k - 1).toDouble());
    return m;
}

void AbaPrecosCompra::mudaMargem(int k, Moeda valor)
{
    Banco& b = produto_.banco();
    margens(); // the row exists
    // The margin and the column computed from it are committed together; otherwise a failure
    // between the two would leave grid prices that don't match the stored margin. The UPDATE needs
    // no WHERE because Margens holds a single row.
    Transacao tr(b);
    b.executa(QStringLiteral("UPDATE Margens SET %1 = ?").arg(b.nomeSql(QStringLiteral("Margem%1").arg(k))), {valor.paraDouble()});
    AtualizaColunaMargem(b, k, valor, fatModNf_);
    tr.confirma();
    // The column was changed by SQL behind the dataset, so an open grid has to reload to show it.
    if (tbPrecos.Active())
        tbPrecos.Refresh();
}

bool AbaPrecosCompra::ehProdutoEditado()
{
    return (produto_.State() == dsEdit || produto_.State() == dsInsert)
        && produto_[Filial].AsInteger() == tbPrecos[Filial].AsInteger()
        && produto_[CodReduz].AsInteger() == tbPrecos[CodReduz].AsInteger();
}

void AbaPrecosCompra::editaLinha()
{
    if (tbPrecos.State() != dsEdit && tbPrecos.State() != dsInsert)
        tbPrecos.Edit();
}

void AbaPrecosCompra::mostra()
{
    if (!tbPrecos.Active())
        tbPrecos.Open();
    const QVariant filial = produto_[Filial].Value();
    const QVariant codigo = produto_[CodReduz].Value();
    if (tbPrecos.FindKey({filial, codigo})) {
        tbPrecos.Edit();
    } else {
        tbPrecos.Append();
        tbPrecos[Filial].SetValue(filial);
        tbPrecos[CodReduz].SetValue(codigo);
    }
    tbPrecos[QStringLiteral("Descricao")].SetAsString(produto_[QStringLiteral("NOME1")].AsString());
    tbPrecos[QStringLiteral("Marca")].SetAsString(produto_[QStringLiteral("MARCA")].AsString());
    tbPrecos.Post();
    tbPrecos.Refresh();
    tbPrecos.FindKey({filial, codigo});
    if (!tbInd.Active())
        tbInd.Open();
}

void AbaPrecosCompra::RecalculaPrecoCompra()
{
    LinhaPrecoCompra l;
    const std::pair<const char*, Moeda*> campos[] = {
        {"PrecoCompra", &l.precoCompra}, {"DescPer", &l.descPer},   {"DescVlr", &l.descVlr},   {"AcrePer", &l.acrePer},
        {"AcrePer2", &l.acrePer2},       {"AcrePer3", &l.acrePer3}, {"AcreVlr1", &l.acreVlr1}, {"AcreVlr2", &l.acreVlr2}};
    for (const auto& [campo, valor] : campos)
        *valor = leMoeda(tbPrecos[QString::fromLatin1(campo)]);
    // The krav:: prefix is needed: inside the class the bare name finds this method, which hides
    // the free function that does the arithmetic.
    krav::RecalculaPrecoCompra(l, margens());
    editaLinha();
    gravaMoeda(tbPrecos[QStringLiteral("PrecoCompraLiq")], l.precoCompraLiq);
    for (int k = 1; k <= 7; ++k)
        gravaMoeda(tbPrecos[QStringLiteral("Margem%1").arg(k)], l.margem[size_t(k)]);
    // List 0 stands for no sale list, so a new cost records no client price.
    gravaNoProduto(QStringLiteral("ULTIMOCUST"), l.precoCompraLiq, 0);
}

void AbaPrecosCompra::gravaNoProduto(const QString& campo, Moeda valor, int lista)
{
    if (ehProdutoEditado()) {
        gravaMoeda(produto_[campo], valor);
        if (lista > 0)
            pendentes_.registra(lista, valor, fatModNf_);
        return;
    }
    // Another product of the grid: its own record, posted now.
    Table outro(QStringLiteral("Estproma"), &produto_.banco());
    outro.Open();
    if (!outro.FindKey({tbPrecos[Filial].Value(), tbPrecos[CodReduz].Value()}))
        return;
    // The product's field and its client price are saved together or not at all. A separate
    // PrecosClientePendentes is used because pendentes_ may hold lists of the product open in the
    // registry, and grava would write them under this row's code and then clear them.
    Transacao tr(produto_.banco());
    outro.Edit();
    gravaMoeda(outro[campo], valor);
    outro.Post();
    if (lista > 0) {
        PrecosClientePendentes dele;
        dele.registra(lista, valor, fatModNf_);
        dele.grava(produto_.banco(), int(tbPrecos[Filial].AsInteger()), int(tbPrecos[CodReduz].AsInteger()));
    }
    tr.confirma();
}

void AbaPrecosCompra::teclaMargem(int k, bool varejo)
{
    if (k < 1 || k > 7)
        return;
    const Moeda v = leMoeda(tbPrecos[QStringLiteral("Margem%1").arg(k)]);
    editaLinha();
    gravaMoeda(tbPrecos[varejo ? QStringLiteral("PrecoVarejo") : QStringLiteral("PrecoAtacado")], v);
    if (varejo)
        mudaVarejo();
    else
        mudaAtacado();
    tbPrecos.Post();
}

void AbaPrecosCompra::mudaVarejo()
{
    const Moeda varejo = leMoeda(tbPrecos[QStringLiteral("PrecoVarejo")]);
    // LISTA1 gets the retail price cut to cents, while the wholesale price below starts from the
    // uncut value. With retail 10.019 and index 0.5, LISTA1 gets 10.01 and wholesale is 5.0095
    // rounded to 5.01.
    gravaNoProduto(QStringLiteral("LISTA1"), varejo.trunca(2), 1);
    if (!tbInd.Active())
        tbInd.Open();
    // An unknown index leaves the wholesale price as it was, with no message; mudaIndice is the
    // one that reports it.
    if (tbInd.FindKey({tbPrecos[QStringLiteral("IndiceAtacado")].AsInteger()})) {
        editaLinha();
        gravaMoeda(tbPrecos[QStringLiteral("PrecoAtacado")], ArredondaAbnt(2, varejo * leMoeda(tbInd[QStringLiteral("Indice")])));
        mudaAtacado();
    }
}

void AbaPrecosCompra::mudaAtacado()
{
    gravaNoProduto(QStringLiteral("LISTA2"), leMoeda(tbPrecos[QStringLiteral("PrecoAtacado")]).trunca(2), 2);
}

bool AbaPrecosCompra::mudaIndice()
{
    if (!tbInd.Active())
        tbInd.Open();
    if (!tbInd.FindKey({tbPrecos[QStringLiteral("IndiceAtacado")].AsInteger()})) {
        dialogos().erro(QStringLiteral("Índice não cadastrado!"));
        return false;
    }
    editaLinha();
    gravaMoeda(tbPrecos[QStringLiteral("PrecoAtacado")],
               ArredondaAbnt(2, leMoeda(tbPrecos[QStringLiteral("PrecoVarejo")]) * leMoeda(tbInd[QStringLiteral("Indice")])));
    mudaAtacado();
    return true;
}

void AbaPrecosCompra::grava()
{
    if (tbPrecos.State() == dsEdit || tbPrecos.State() == dsInsert)
        tbPrecos.Post();
}

void AbaPrecosCompra::entraPesquisa(int caixa)
{
    if (caixa == caixaPesquisa_ || !tbPrecos.Active())
        return;
    static const QString indices[] = {QString(), QStringLiteral("DescrMarca"), QStringLiteral("MarcaDescr")};
    caixaPesquisa_ = caixa;
    tbPrecos.SetIndexName(indices[qBound(0, caixa, 2)]);
}

bool AbaPrecosCompra::pesquisa(int caixa, const QString& texto)
{
    if (!tbPrecos.Active() || texto.isEmpty())
        return false;
    entraPesquisa(caixa);
    if (caixa == 0) {
        bool ok = false;
        const int codigo = texto.trimmed().toInt(&ok);
        return ok && tbPrecos.Locate(CodReduz, codigo);
    }
    // For these two boxes the result says whether the grid has rows, not whether the text was
    // found.
    tbPrecos.Locate(caixa == 1 ? QStringLiteral("Descricao") : QStringLiteral("Marca"), texto, loBoth);
    return !tbPrecos.IsEmpty();
}

QList<QPair<int, QString>> AbaPrecosCompra::listaIndices()
{
    QList<QPair<int, QString>> r;
    Banco& b = produto_.banco();
    b.garanteTabela(QStringLiteral("Indices"));
    QSqlQuery q = b.executa(QStringLiteral("SELECT Codigo, Indice FROM Indices ORDER BY Codigo"));
    while (q.next())
        r.append({q.value(0).toInt(), QStringLiteral("%1; %2").arg(q.value(0).toInt()).arg(q.value(1).toDouble())});
    return r;
}

bool AbaPrecosCompra::escolheIndice(int codigo)
{
    if (codigo <= 0 || !tbPrecos.Active() || tbPrecos.IsEmpty())
        return false;
    editaLinha();
    // The code goes into the row first because mudaIndice looks it up from there. The row is
    // posted even when the index is not registered, and the result is then false.
    tbPrecos[QStringLiteral("IndiceAtacado")].SetAsInteger(codigo);
    const bool ok = mudaIndice();
    grava();
    return ok;
}

} // namespace krav
