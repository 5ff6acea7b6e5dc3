/*
 * Gives SQLite tables the automatic numbering of their counter columns: old rows without a number
 * are filled first, then a trigger takes over for new ones.
 */
#include "registries/auto_incremento.h"

#include "data/banco.h"
#include "data/catalogo.h"

#include <QSet>

namespace krav {

void garanteAutoIncremento(Banco& b, const QString& tabela)
{
    if (!b.sqlite())
        return;
    // Once per connection: the numbering reads the whole table.
    static QSet<QString> feitas;
    const QString chave = QString::number(quintptr(&b)) + QLatin1Char('|') + tabela.toLower();
    if (feitas.contains(chave))
        return;
    const DefTabela& def = Catalogo::global().obtem(tabela);
    b.garanteTabela(def);
    const QString t = b.nomeSql(def.nome);
    for (const DefCampo& c : def.campos) {
        if (c.tipo != TipoCampo::AutoInc)
            continue;
        // The update adds each row's rowid to the highest number, which keeps the results distinct
        // but may leave gaps: with a maximum of 7, rowids 3 and 9 get 10 and 16.
        const QString col = b.nomeSql(c.nome);
        // The names come from the catalogue, never from what is typed.
        b.executa(QStringLiteral("UPDATE %1 SET %2 = (SELECT COALESCE(MAX(%2), 0) FROM %1) + rowid WHERE %2 IS NULL").arg(t, col));
        b.executa(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 FOR EACH ROW WHEN NEW.%3 IS NULL BEGIN "
                                 "UPDATE %2 SET %3 = (SELECT COALESCE(MAX(%3), 0) + 1 FROM %2) WHERE rowid = NEW.rowid; END")
                      .arg(b.nomeSql(QStringLiteral("auto_%1_%2").arg(def.nome, c.nome).toLower()), t, col));
    }
    // Marked last, so a call that fails midway is tried again.
    feitas.insert(chave);
}

} // namespace krav
