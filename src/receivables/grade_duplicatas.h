#pragma once
// The receivable grid: the data-aware grid over a dataset of `Duplicat`
// rows, each row coloured by its balance and due date against today: paid
// blue, due today green and bold, overdue red, otherwise the default. The
// receivable screens (settlement, registry, inquiries) show their lists in
// it. A screen may keep the user's columns (order, width, shown) per
// station, offer ">> Colunas do Grid - Restaurar Padrão" and let the user
// mark several rows.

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

    /// The columns saved for this grid (its objectName) are restored now and
    /// written back by salvaColunas().
    void guardaColunas();
    void salvaColunas();
    /// ">> Colunas do Grid - Restaurar Padrão": the saved columns go and are
    /// not written again; the screen closes after its message.
    void restauraPadrao();
    bool salvandoColunas() const { return salvar_; }

    /// Several rows may be marked (Ctrl, Shift, Space).
    void setMarcacaoMultipla(bool sim);
    /// Loaded rows marked, in list order.
    QList<int> linhasMarcadas() const;
    void marcaTodas();
    void desmarcaTodas();

private:
    bool salvar_ = false;
};

} // namespace krav
