#include "services/processamento.h"

#include "core/contexto.h"
#include "core/digitos.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"

namespace krav {

namespace {

QDate dataDaLinha(const QString& tabela, const QString& campo)
{
    Table t(tabela);
    t.Open();
    return t.Lookup(QStringLiteral("Filial"), {contexto().FilialAtual}, campo).toDate();
}

} // namespace

bool ValidaDataProcessamento(const QString& modulo, const QDate& data)
{
    registraTabelasFilial();
    const QString m = modulo.toUpper();
    QString tabela;
    if (m == QLatin1String("ESTOQUE"))
        tabela = QStringLiteral("Estoqcfg");
    else if (m == QLatin1String("FATURAMENTO"))
        tabela = QStringLiteral("FATURCFG");
    else if (m == QLatin1String("FINANCEIRO"))
        tabela = QStringLiteral("CRECFG");
    const QDate filial = dataDaLinha(QStringLiteral("Filial"), QStringLiteral("DataProces"));
    const QDate doModulo = tabela.isEmpty() ? QDate() : dataDaLinha(tabela, QStringLiteral("Data"));
    return ValidaDataProcessamento(modulo, data, filial, doModulo);
}

} // namespace krav
