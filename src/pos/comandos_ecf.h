#pragma once
// Raw command strings of the two models driven by commands the program
// builds itself: BEMATECH (sent through `FormataTX`) and SWEDA (sent through
// the library's command call). Amounts go as whole cents, quantities as
// thousandths, zero-padded on the left.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace krav::comandos {

/// ESC "|" code "|" then each field followed by "|", then ESC.
QString bematech(const QString& codigo, const QStringList& campos = {});
/// ESC "." code and fields run together, then "}".
QString sweda(const QString& codigoECampos);

/// Zero-padded number of `largura` digits ("%12.12d").
QString digitos(qint64 valor, int largura);

// BEMATECH
QString bematechReducaoZ(const QDateTime& agora);                 // 05
QString bematechItem(const QString& codigo, const QString& descricao, const QString& unidade,
                     const QString& aliquota, qint64 quantidadeMilesimos, qint64 precoCentavos,
                     const QString& tipoDesconto, qint64 desconto);  // 09
QString bematechCancelaItem(int item);                           // 31
QString bematechDinheiro(qint64 centavos);                       // 33
QString bematechFormaPagamento(const QString& descricao);        // 71
QString bematechPagamento(const QString& indice, qint64 centavos);  // 72

// SWEDA
QString swedaItem(const QString& codigo, qint64 quantidadeMilesimos, qint64 precoCentavos, qint64 totalCentavos,
                  const QString& descricao, const QString& unidade, const QString& aliquota);  // 01
QString swedaDescontoItem(qint64 descontoCentavos, int item);    // 02
QString swedaCancelaItem(int item);                              // 04
QString swedaOperacaoNaoFiscal(const QString& codigo, qint64 centavos);  // 07
QString swedaPagamentos(const QList<QPair<int, qint64>>& formas);        // 10
QString swedaFormasPagamento(const QStringList& descricoes);     // 39

} // namespace krav::comandos
