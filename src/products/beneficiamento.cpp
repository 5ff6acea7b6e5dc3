/*
 * Writes two kinds of rows in BENEF: origins holding the quantities of the items sent, and links
 * tying a returning item to its origin. Each operation has one form that sees to its own saving
 * and one that works inside the caller's open transaction and throws on failure. The lookups
 * depend on the active index, so the table is switched to "Origem" or "Destino" before FindKey,
 * whose values must follow that index's field order.
 */
#include "products/beneficiamento.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "products/tabelas_estoque.h"
#include "services/registro.h"

namespace krav {

void RegistraOrigemBeneficiamento(Table& TBenef, DataSet& itens)
{
    registraTabelasEstoque();
    // A refused index change ends the work here, before any row is written.
    if (!TrocaIndiceTabela(TBenef, QStringLiteral("Origem")))
        return;
    GravaCadeia(
        TBenef.banco(), [&](Transacao& tr) { RegistraOrigemBeneficiamento(tr, TBenef, itens); }, {&TBenef});
}

void RegistraOrigemBeneficiamento(Transacao& tr, Table& TBenef, DataSet& itens)
{
    registraTabelasEstoque();
    // Checked before any row is touched: writes outside the caller's open transaction would not be
    // undone together with the document.
    if (&tr.banco() != &TBenef.banco() || !tr.banco().emTransacao())
        throw ErroBanco(QStringLiteral("RegistraOrigemBeneficiamento: a transação do chamador não é a do banco do BENEF"));
    UsaIndice(TBenef, QStringLiteral("Origem"));
    const int filial = contexto().FilialAtual;
    try {
        for (itens.First(); !itens.Eof(); itens.Next()) {
            const QVariant cliente = itens[QStringLiteral("Cod_Clifor")].Value();
            const QVariant nota = itens[QStringLiteral("Num_Nota")].Value();
            const QVariant tipo = itens[QStringLiteral("Tipo_Nota")].Value();
            const QVariant data = itens[QStringLiteral("Dt_Entrada")].Value();
            const QVariant numItem = itens[QStringLiteral("Num_Item")].Value();
            // A row found under this key is edited in place; only a missing one is appended.
            if (TBenef.FindKey({itens[QStringLiteral("Filial")].Value(), cliente, nota, tipo, data, numItem, 0}))
                TBenef.Edit();
            else
                TBenef.Append();
            TBenef[QStringLiteral("Filial")].SetAsInteger(filial);
            TBenef[QStringLiteral("OCodClifor")].SetValue(cliente);
            TBenef[QStringLiteral("ONum_Nota")].SetValue(nota);
            TBenef[QStringLiteral("OTipo_Nota")].SetValue(tipo);
            TBenef[QStringLiteral("OData_Ent")].SetValue(data);
            TBenef[QStringLiteral("ONum_Item")].SetValue(numItem);
            // Zero is what an origin row carries here, like the 0 that ends the key above;
            // preencheLink stores the returning item's Cod_Clifor instead.
            TBenef[QStringLiteral("DCodClifor")].SetAsInteger(0);
            // The balance restarts at the full quantity: an item of 10 gets 10 even if the
            // existing row held 4.
            TBenef[QStringLiteral("Saldo")].SetValue(itens[QStringLiteral("Quantidade")].Value());
            TBenef[QStringLiteral("Saldo2")].SetValue(itens[QStringLiteral("Quantidade2")].Value());
            TBenef[QStringLiteral("Cod_Reduz")].SetValue(itens[QStringLiteral("Cod_Reduz")].Value());
            TBenef.Post();
        }
    } catch (...) {
        // Drops the half-filled row so the table does not stay in edit mode, then lets the error
        // reach the owner of the transaction.
        TBenef.Cancel();
        throw;
    }
}

namespace {

// True when the returning item has a link already (nothing is written).
bool linkJaExiste(Table& TBenef, DataSet& item, int filial)
{
    // Needs the index "Destino" to be active. The six values are the ones preencheLink stores in
    // Filial and the D fields.
    return TBenef.FindKey({filial, item[QStringLiteral("Cod_Clifor")].Value(), item[QStringLiteral("Num_Nota")].Value(),
                           item[QStringLiteral("Tipo_Nota")].Value(), item[QStringLiteral("Dt_Entrada")].Value(),
                           item[QStringLiteral("Num_Item")].Value()});
}

// Expects a row already being inserted. The D fields identify the returning item and the O fields
// its origin, copied by name, so origem must have fields with the same names. Saldo is not
// touched.
void preencheLink(Table& TBenef, DataSet& item, DataSet& origem, int filial)
{
    TBenef[QStringLiteral("Filial")].SetAsInteger(filial);
    TBenef[QStringLiteral("DCodClifor")].SetValue(item[QStringLiteral("Cod_Clifor")].Value());
    TBenef[QStringLiteral("DNum_Nota")].SetValue(item[QStringLiteral("Num_Nota")].Value());
    TBenef[QStringLiteral("DTipo_Nota")].SetValue(item[QStringLiteral("Tipo_Nota")].Value());
    TBenef[QStringLiteral("DData_Ent")].SetValue(item[QStringLiteral("Dt_Entrada")].Value());
    TBenef[QStringLiteral("DNum_Item")].SetValue(item[QStringLiteral("Num_Item")].Value());
    for (const char* campo : {"OCodClifor", "ONum_Nota", "OTipo_Nota", "OData_Ent", "ONum_Item"})
        TBenef[QString::fromLatin1(campo)].SetValue(origem[QString::fromLatin1(campo)].Value());
}

const QString kBaixaRepetida = QStringLiteral("Ja existe uma baixa lançada nesta data");

} // namespace

void BaixaBeneficiamento(Table& TBenef, DataSet& item, DataSet& origem)
{
    registraTabelasEstoque();
    // Read before the switch, so that the caller's index can be put back at the end.
    const QString anterior = TBenef.IndexName();
    if (!TrocaIndiceTabela(TBenef, QStringLiteral("Destino")))
        return;
    const int filial = contexto().FilialAtual;
    if (linkJaExiste(TBenef, item, filial)) {
        dialogos().mostra(kBaixaRepetida);
    } else if (IncluiRegistro(TBenef)) {
        preencheLink(TBenef, item, origem, filial);
        // A refused save is cancelled here, so no pending insert remains when the index is changed
        // back.
        if (!GravaRegistro(TBenef))
            TBenef.Cancel();
    }
    TrocaIndiceTabela(TBenef, anterior);
}

bool BaixaBeneficiamento(Transacao& tr, Table& TBenef, DataSet& item, DataSet& origem)
{
    registraTabelasEstoque();
    if (&tr.banco() != &TBenef.banco() || !tr.banco().emTransacao())
        throw ErroBanco(QStringLiteral("BaixaBeneficiamento: a transação do chamador não é a do banco do BENEF"));
    const QString anterior = TBenef.IndexName();
    UsaIndice(TBenef, QStringLiteral("Destino"));
    const int filial = contexto().FilialAtual;
    bool gravou = false;
    if (linkJaExiste(TBenef, item, filial)) {
        dialogos().mostra(kBaixaRepetida); // held until the transaction ends
    } else {
        try {
            TBenef.Append();
            preencheLink(TBenef, item, origem, filial);
            TBenef.Post();
            // Set only after Post has returned, so true means the link row was posted; a repeated
            // link leaves it false.
            gravou = true;
        } catch (...) {
            TBenef.Cancel();
            throw;
        }
    }
    UsaIndice(TBenef, anterior);
    return gravou;
}

} // namespace krav
