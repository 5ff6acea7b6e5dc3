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
    if (!TrocaIndiceTabela(TBenef, QStringLiteral("Origem")))
        return;
    const int filial = contexto().FilialAtual;
    try {
        Transacao tr(TBenef.banco());
        for (itens.First(); !itens.Eof(); itens.Next()) {
            const QVariant cliente = itens[QStringLiteral("Cod_Clifor")].Value();
            const QVariant nota = itens[QStringLiteral("Num_Nota")].Value();
            const QVariant tipo = itens[QStringLiteral("Tipo_Nota")].Value();
            const QVariant data = itens[QStringLiteral("Dt_Entrada")].Value();
            const QVariant numItem = itens[QStringLiteral("Num_Item")].Value();
            if (TBenef.FindKey({itens[QStringLiteral("Filial")].Value(), cliente, nota, tipo, data, numItem, 0})) {
                if (!TravaRegistro(TBenef))
                    return;
            } else if (!IncluiRegistro(TBenef)) {
                return;
            }
            TBenef[QStringLiteral("Filial")].SetAsInteger(filial);
            TBenef[QStringLiteral("OCodClifor")].SetValue(cliente);
            TBenef[QStringLiteral("ONum_Nota")].SetValue(nota);
            TBenef[QStringLiteral("OTipo_Nota")].SetValue(tipo);
            TBenef[QStringLiteral("OData_Ent")].SetValue(data);
            TBenef[QStringLiteral("ONum_Item")].SetValue(numItem);
            TBenef[QStringLiteral("DCodClifor")].SetAsInteger(0);
            TBenef[QStringLiteral("Saldo")].SetValue(itens[QStringLiteral("Quantidade")].Value());
            TBenef[QStringLiteral("Saldo2")].SetValue(itens[QStringLiteral("Quantidade2")].Value());
            TBenef[QStringLiteral("Cod_Reduz")].SetValue(itens[QStringLiteral("Cod_Reduz")].Value());
            if (!GravaRegistro(TBenef)) {
                TBenef.Cancel();
                return;
            }
        }
        tr.confirma();
    } catch (...) {
        if (TBenef.State() == dsEdit || TBenef.State() == dsInsert)
            TBenef.Cancel();
        throw;
    }
}

void BaixaBeneficiamento(Table& TBenef, DataSet& item, DataSet& origem)
{
    registraTabelasEstoque();
    const QString anterior = TBenef.IndexName();
    if (!TrocaIndiceTabela(TBenef, QStringLiteral("Destino")))
        return;
    const int filial = contexto().FilialAtual;
    const QVariant cliente = item[QStringLiteral("Cod_Clifor")].Value();
    const QVariant nota = item[QStringLiteral("Num_Nota")].Value();
    const QVariant tipo = item[QStringLiteral("Tipo_Nota")].Value();
    const QVariant data = item[QStringLiteral("Dt_Entrada")].Value();
    const QVariant numItem = item[QStringLiteral("Num_Item")].Value();
    if (TBenef.FindKey({filial, cliente, nota, tipo, data, numItem})) {
        dialogos().mostra(QStringLiteral("Ja existe uma baixa lançada nesta data"));
    } else if (IncluiRegistro(TBenef)) {
        TBenef[QStringLiteral("Filial")].SetAsInteger(filial);
        TBenef[QStringLiteral("DCodClifor")].SetValue(cliente);
        TBenef[QStringLiteral("DNum_Nota")].SetValue(nota);
        TBenef[QStringLiteral("DTipo_Nota")].SetValue(tipo);
        TBenef[QStringLiteral("DData_Ent")].SetValue(data);
        TBenef[QStringLiteral("DNum_Item")].SetValue(numItem);
        for (const char* campo : {"OCodClifor", "ONum_Nota", "OTipo_Nota", "OData_Ent", "ONum_Item"})
            TBenef[QString::fromLatin1(campo)].SetValue(origem[QString::fromLatin1(campo)].Value());
        if (!GravaRegistro(TBenef))
            TBenef.Cancel();
    }
    TrocaIndiceTabela(TBenef, anterior);
}

} // namespace krav
