#pragma once
// The receivable grid: the data-aware grid over a dataset of `Duplicat`
// rows, each row coloured by its balance and due date against today: paid
// blue, due today green and bold, overdue red, otherwise the default. The
// receivable screens (settlement, registry, inquiries) show their lists in
// it.

#include "core/moeda.h"
#include "ui/grade_dados.h"

#include <QDate>
#include <functional>

namespace krav {

enum class CorDuplicata { Padrao, Paga, VenceHoje, Vencida };

/// The colour rule of every receivable grid.
CorDuplicata corDuplicata(Moeda saldo, const QDate& vencimento, const QDate& hoje);

class GradeDuplicatas : public GradeDados {
    Q_OBJECT
public:
    explicit GradeDuplicatas(QWidget* parent = nullptr);

    /// Fields the rule reads (defaults "Saldo" and "DATA_VEN").
    QString campoSaldo = QStringLiteral("Saldo");
    QString campoVencimento = QStringLiteral("DATA_VEN");
    /// Today, for the rule.
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    /// The colour of a loaded row.
    CorDuplicata cor(int linha) const;
};

} // namespace krav
