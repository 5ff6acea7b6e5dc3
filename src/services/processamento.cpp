/*
 * Looks up two dates for the current branch, one from Filial and one from a table picked by module
 * name, and leaves the verdict to the four-argument ValidaDataProcessamento.
 */
#include "services/processamento.h"

#include "core/contexto.h"
#include "core/digitos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/sessao.h"
#include "data/modulos/dm_filial.h"

namespace krav {

namespace {

QDate dataDaLinha(const QString& tabela, const QString& campo)
{
    // Asked before every posting and every stock card: one prepared read.
    Banco& b = bancoEmpresa();
    b.garanteTabela(tabela);
    // Table and column names cannot be bound as parameters, so they are put in the text through
    // nomeSql; the branch is the one bound value.
    const QVariant v = ConsultaValor(
        b, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(b.nomeSql(campo), b.nomeSql(tabela), b.nomeSql(QStringLiteral("Filial"))),
        {contexto().FilialAtual});
    return Banco::doMotor(v, TipoCampo::Date).toDate();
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
    // A module outside the three above leaves tabela empty and passes a null date, so the test
    // still receives the branch date.
    const QDate doModulo = tabela.isEmpty() ? QDate() : dataDaLinha(tabela, QStringLiteral("Data"));
    return ValidaDataProcessamento(modulo, data, filial, doModulo);
}

} // namespace krav
