/*
 * Walks through a client's receivables, works out the overdue days of each from its settlements
 * and dates, and condenses them into one number by the requested mode. Messages wait until the
 * walk is over.
 */
#include "invoicing/inclusao/dias_atraso.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "services/saldo_limite_credito.h"

#include <cmath>

namespace krav {

int DiasAtrasoDuplicata(double valor, double baixado, const QDate& vencimento, const QDate& inicioLimite,
                        const QDate& hoje)
{
    const double aberto = valor - baixado;
    // A remainder up to 0.00005 counts as settled: 100 less 99.99996 leaves 0.00004 and gives 0
    // days. An overpaid receivable ends here too.
    if (aberto <= 0.00005 || !vencimento.isValid())
        return 0;
    // A due date equal to the start of the limit still counts; just earlier ones are left out.
    if (inicioLimite.isValid() && inicioLimite > vencimento)
        return 0;
    return int(std::max<qint64>(0, vencimento.daysTo(hoje)));
}

std::optional<int> DiasAtrasoCliente(int cliente, const QString& modo, const QDate& hoje)
{
    qint64 maior = 0, soma = 0, quantidade = 0;
    QStringList semHistorico;
    try {
        PercorreDuplicatasCliente(cliente, [&](const DuplicataCliente& d) {
            double baixado = 0;
            for (const DuplicataCliente::Baixa& b : d.baixas) {
                if (!b.historicoExiste)
                    semHistorico << QString::number(b.historico);
                else if (b.tipoHistorico == QLatin1String("1"))
                    baixado += b.valor;
            }
            const qint64 dias = DiasAtrasoDuplicata(d.valor, baixado, d.vencimento, d.inicioLimite, hoje);
            ++quantidade;
            soma += dias;
            maior = std::max(maior, dias);
        });
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("Erro ao ler os dias de atraso do cliente!\r\r") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    // Shown after the walk, so no dialog interrupts the reading; after a read error they aren't
    // shown.
    for (const QString& codigo : semHistorico)
        dialogos().mostra(QStringLiteral("Historico de baixa nao cadastrado: = ") + codigo);
    if (modo == QLatin1String("D"))
        return int(maior);
    if (modo == QLatin1String("M")) {
        if (quantidade == 0)
            return 0;
        // 5 days over 2 receivables are 2.5 and give 2; 7 over 2 are 3.5 and give 4.
        return int(std::nearbyint(double(soma) / double(quantidade)));
    }
    return int(soma);
}

} // namespace krav
