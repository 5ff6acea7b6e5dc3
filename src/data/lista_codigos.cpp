/*
 * Parses comma-separated codes into 64-bit integers, and loads such integers into a temporary
 * table keyed by Codigo, in batches under one transaction.
 */
#include "data/lista_codigos.h"

#include "data/banco.h"
#include "data/resultado.h"

#include <QStringList>
#include <algorithm>

namespace krav {

void preencheListaCodigos(Banco& b, const QString& nome, QList<qint64> codigos)
{
    // std::unique drops only neighbouring repeats, so the sort must come first; a repeated code
    // would break the Codigo key.
    std::sort(codigos.begin(), codigos.end());
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());
    b.criaTabelaTemporaria(Tabela(nome).campo(QStringLiteral("Codigo"), TipoCampo::Integer).chave(QStringLiteral("Codigo")));
    constexpr int Lote = 500;
    Transacao t(b);
    // 1200 codes go in as 500, 500 and 200; an empty list never enters the loop, so no INSERT
    // without values is built.
    for (qsizetype i = 0; i < codigos.size(); i += Lote) {
        const qsizetype n = std::min<qsizetype>(Lote, codigos.size() - i);
        QStringList marcas;
        marcas.reserve(n);
        QVariantList valores;
        valores.reserve(n);
        for (qsizetype k = 0; k < n; ++k) {
            marcas << QStringLiteral("(?)");
            valores << codigos[i + k];
        }
        roda(b, QStringLiteral("INSERT INTO %1 (Codigo) VALUES %2").arg(b.nomeSql(nome), marcas.join(QLatin1Char(','))),
               valores);
    }
    t.confirma();
}

std::optional<QList<qint64>> leListaCodigos(const QString& texto)
{
    QList<qint64> r;
    for (const QString& parte : texto.split(QLatin1Char(','))) {
        const QString p = parte.trimmed();
        if (p.isEmpty())
            continue;
        bool ok = false;
        // A number beyond 64 bits fails here too.
        const qint64 n = p.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        r << n;
    }
    return r;
}

} // namespace krav
