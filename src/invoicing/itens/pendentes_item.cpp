/*
 * Holds what the dialogs collected for an item not yet stored and writes it once the item itself
 * is posted. Size rows and import data wait in memory, while observation lines wait in a database
 * work table with only a flag here. `grava` writes all three kinds but resets nothing in memory,
 * so `limpa` has to follow before the next item starts.
 */
#include "invoicing/itens/pendentes_item.h"

#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"

#include <QStringList>

namespace krav {

namespace {

void escreveLinha(Table& t, const QVariantMap& valores)
{
    t.Append();
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        t.FieldByName(it.key()).SetValue(it.value());
    t.Post();
}

// Key fields copied from a size row to its extension row.
const char* const kChaveItem[] = {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"};

} // namespace

PendentesItem& pendentesItem()
{
    // One instance for the whole process: the dialogs fill the same object that the save later
    // reads.
    static PendentesItem p;
    return p;
}

QString tabelaObservacoesPendentes() { return QStringLiteral("ObsNotaiPendente"); }

QVariantMap valoresDaLinha(Table& t, const QStringList& sem)
{
    QVariantMap v;
    for (int k = 0; k < t.FieldCount(); ++k) {
        Field& f = t.Fields(k);
        if (f.Calculated() || sem.contains(f.FieldName(), Qt::CaseInsensitive))
            continue;
        v.insert(f.FieldName(), f.Value());
    }
    return v;
}

void PendentesItem::limpa(Banco* b)
{
    // The table is tested first because a delete on a missing one would fail. Without a connection
    // only the memory side is cleared and the work table keeps its rows.
    if (observacoes && b && b->existeTabela(tabelaObservacoesPendentes()))
        b->executa(QStringLiteral("DELETE FROM ") + b->nomeSql(tabelaObservacoesPendentes()));
    grade.clear();
    gradeDistribuida = false;
    observacoes = false;
    importacao.reset();
}

namespace {

/// The import row, when its key is the stored item's.
void gravaImportacao(const QVariantMap& linha, Table& item)
{
    // The row's key names against the item's.
    static const std::pair<const char*, const char*> chave[] = {
        {"Filial", "Filial"},         {"Num_nota", "Num_Nota"}, {"Tipo_nota", "Tipo_Nota"}, {"Cod_clifor", "Cod_Clifor"},
        {"Dt_entrada", "DT_ENTRADA"}, {"Num_item", "Num_Item"}, {"Cod_reduz", "Cod_Reduz"}};
    Banco& b = item.banco();
    QStringList onde;
    QVariantList valoresChave;
    for (const auto& [campo, doItem] : chave) {
        const QVariant v = item[QLatin1String(doItem)].Value();
        // Compared while the condition is being built, so a mismatch in any of the seven fields
        // leaves before the database is touched. The product code is among them: data typed before
        // the product was changed is not written.
        if (linha.value(QLatin1String(campo)) != v)
            return; // typed for another item
        onde << QLatin1String(campo) + QStringLiteral(" = ?");
        valoresChave << b.paraMotor(v);
    }
    b.garanteTabela(QStringLiteral("Nfe_notai_imp"));
    // Deleting first lets the insert replace an earlier row of the same key instead of adding a
    // second one.
    b.executaPreparada(QStringLiteral("DELETE FROM Nfe_notai_imp WHERE ") + onde.join(QStringLiteral(" AND ")), valoresChave);
    QStringList nomes, marcas;
    QVariantList valores;
    const DefTabela& def = Catalogo::global().obtem(QStringLiteral("Nfe_notai_imp"));
    for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
        const DefCampo* c = def.campo(it.key());
        // Entries that the table does not define are skipped, since an unknown column would make
        // the whole insert fail.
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

} // namespace

void PendentesItem::grava(Table& item, double conversao)
{
    Banco& b = item.banco();
    if (importacao)
        gravaImportacao(*importacao, item);
    if (!grade.empty()) {
        Table itens(QStringLiteral("Notai"), &b);
        Table ext(QStringLiteral("NOTAI3"), &b);
        itens.Open();
        ext.Open();
        for (const LinhaGradePendente& l : grade) {
            // A copy that shadows the parameter: the waiting row keeps the quantity as typed, and
            // only the written one is converted.
            QVariantMap item = l.item;
            // With 3 typed and a `conversao` of 12, the row is written with 36.
            item[QStringLiteral("QUANTIDADE")] = item.value(QStringLiteral("QUANTIDADE")).toDouble() * conversao;
            escreveLinha(itens, item);
            if (!l.extensao.isEmpty()) {
                QVariantMap e = l.extensao;
                // The extension waits without a key, so it takes that of its own size row, not of
                // the item just posted.
                for (const char* k : kChaveItem)
                    e[QString::fromLatin1(k)] = l.item.value(QString::fromLatin1(k));
                escreveLinha(ext, e);
            }
        }
    }
    if (observacoes) {
        const DefTabela& def = Catalogo::global().obtem(QStringLiteral("ObsNotai"));
        b.garanteTabela(def);
        QStringList nomes;
        // Naming the columns on both sides of the copy keeps it independent of their physical
        // order in the two tables.
        for (const DefCampo& c : def.campos)
            nomes << b.nomeSql(c.nome);
        const QString lista = nomes.join(QStringLiteral(", "));
        const QString origem = b.nomeSql(tabelaObservacoesPendentes());
        b.executa(QStringLiteral("INSERT INTO ObsNotai (%1) SELECT %1 FROM %2").arg(lista, origem));
        // Emptied in the same transaction as the copy, so the lines cannot be copied a second time
        // for a later item.
        b.executa(QStringLiteral("DELETE FROM ") + origem);
    }
}

} // namespace krav
