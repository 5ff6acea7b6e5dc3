#pragma once
// Small readers the receivable screens share: look-up lists, one row by
// field name, money and optional codes from stored values, day fields.

#include "core/dialogos.h"
#include "core/moeda.h"
#include "data/banco.h"
#include "receivables/desdobramento_tela.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

namespace krav::receber {

/// A code other than 0; nothing for 0.
inline std::optional<int> codigo(const QVariant& v)
{
    const int c = v.toInt();
    return c != 0 ? std::optional<int>(c) : std::nullopt;
}

inline Moeda moeda(const QVariant& v) { return Moeda::deDouble(v.toDouble()); }

/// Key and text of each row the query gives.
inline std::vector<ItemLista> lista(Banco& b, const QString& sql, const QVariantList& valores = {})
{
    std::vector<ItemLista> r;
    QSqlQuery q = b.executa(sql, valores);
    while (q.next())
        r.push_back({q.value(0).toInt(), q.value(1).toString()});
    return r;
}

/// One row of `tabela` by its bound conditions, every field by name in
/// capitals.
inline QVariantMap linha(Banco& b, const QString& tabela, const QString& onde, const QVariantList& valores)
{
    QVariantMap r;
    QSqlQuery q = b.executa(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(b.nomeSql(tabela), onde), valores);
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            r.insert(q.record().fieldName(i).toUpper(), q.value(i));
    return r;
}

/// A field of a row read by `linha`.
inline QVariant de(const QVariantMap& m, const char* campo) { return m.value(QString::fromLatin1(campo).toUpper()); }

/// The text of the chosen item of a list; empty when none.
inline QString textoLista(const std::vector<ItemLista>& l, const std::optional<int>& c)
{
    if (c)
        for (const ItemLista& i : l)
            if (i.codigo == *c)
                return i.texto;
    return QString();
}

/// A required list left empty: its message, the focus sent to it. True
/// when refused.
inline bool recusaEmBranco(bool exigido, const std::optional<int>& valor, const char* mensagem, const char* controle,
                           QString& foco)
{
    if (!exigido || valor)
        return false;
    dialogos().mostra(QString::fromUtf8(mensagem));
    foco = QString::fromLatin1(controle);
    return true;
}
inline bool bancoEmBranco(bool exigido, const std::optional<int>& banco, QString& foco)
{
    return recusaEmBranco(exigido, banco, "Banco de cobrança em branco", "banco", foco);
}
inline bool tipoDocumentoEmBranco(bool exigido, const std::optional<int>& tipo, QString& foco)
{
    return recusaEmBranco(exigido, tipo, "Tipo de documento em branco", "tipoDocumento", foco);
}

/// Day field n (from 0) as a number of days; a text that is not one is
/// refused with its message.
inline std::optional<int> leDias(int n, const QString& texto)
{
    bool ok = false;
    const int d = texto.trimmed().toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("Prazo %1 inválido: '%2' não é um número de dias.").arg(n + 1).arg(texto));
        return std::nullopt;
    }
    return d;
}

} // namespace krav::receber
