/*
 * Holds at most one import row in memory and stores it in Nfe_notai_imp together with the item it
 * was typed for. The writer empties the slot, compares the row's key with the item's, then deletes
 * any stored row of that key and inserts the new one. It opens no transaction, so both statements
 * belong to the caller's.
 */
#include "invoicing/dados_importacao.h"

#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"

#include <QStringList>

namespace krav {

std::optional<QVariantMap>& importacaoPendenteItem()
{
    static std::optional<QVariantMap> pendente;
    return pendente;
}

void gravaImportacaoPendente(Table& item)
{
    std::optional<QVariantMap> linha;
    // Emptying the slot before any test or SQL keeps an early return or an exception from leaving
    // the row for the next item.
    linha.swap(importacaoPendenteItem());
    if (!linha)
        return;
    // The row's key names against the item's.
    static const std::pair<const char*, const char*> chave[] = {
        {"Filial", "Filial"},         {"Num_nota", "Num_Nota"}, {"Tipo_nota", "Tipo_Nota"}, {"Cod_clifor", "Cod_Clifor"},
        {"Dt_entrada", "DT_ENTRADA"}, {"Num_item", "Num_Item"}, {"Cod_reduz", "Cod_Reduz"}};
    Banco& b = item.banco();
    QStringList onde;
    QVariantList valoresChave;
    for (const auto& [campo, doItem] : chave) {
        const QVariant v = item[QLatin1String(doItem)].Value();
        if (linha->value(QLatin1String(campo)) != v)
            return; // typed for another item
        onde << QLatin1String(campo) + QStringLiteral(" = ?");
        valoresChave << b.paraMotor(v);
    }
    b.garanteTabela(QStringLiteral("Nfe_notai_imp"));
    // Deleting first lets the same item be written again without leaving two rows for one key.
    b.executaPreparada(QStringLiteral("DELETE FROM Nfe_notai_imp WHERE ") + onde.join(QStringLiteral(" AND ")), valoresChave);
    QStringList nomes, marcas;
    QVariantList valores;
    const DefTabela& def = Catalogo::global().obtem(QStringLiteral("Nfe_notai_imp"));
    for (auto it = linha->cbegin(); it != linha->cend(); ++it) {
        const DefCampo* c = def.campo(it.key());
        // Entries with no column in the catalogue are left out of the insert.
        if (!c)
            continue;
        nomes << c->nome;
        marcas << QStringLiteral("?");
        valores << b.paraMotor(it.value(), c->tipo);
    }
    b.executaPreparada(QStringLiteral("INSERT INTO Nfe_notai_imp (%1) VALUES (%2)")
                           .arg(nomes.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                       valores);
}

} // namespace krav
