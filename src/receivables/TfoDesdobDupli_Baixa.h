#pragma once
// "Tirvel - Fechamento de Venda :": the split that keeps settlements. Two
// panels that fold to their title ("Lançar por dia...", "Lançar por
// Vencimento"), the working grid and the totals. Keyboard first: Enter
// goes to the next control, and in the grid to the next column (the next
// row after the last). Decisions are in DesdobBaixaLogica.

#include "receivables/desdobramento_baixa.h"

#include <QDialog>
#include <QTableWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace krav {

/// The working grid: Enter commits a cell and goes on to the next one.
class GradeBaixa : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

class TfoDesdobDupli_Baixa : public QDialog {
    Q_OBJECT
public:
    /// The grid's columns.
    enum Coluna {
        ColDocumento, ColValor, ColVencimento, ColFormaPag, ColDescFormaPag, ColNroCheque, ColBanco, ColDescBanco, ColHistBaixa,
        ColDescHist, ColColunas
    };

    TfoDesdobDupli_Baixa(krav::Banco& b, const EntradaDesdobramento& e, QWidget* parent = nullptr);

    DesdobBaixaLogica logica;

    QToolButton* PainelDias;
    QWidget* CorpoDias;
    QLineEdit* ed[12];
    QPushButton* btnSimulaDia;
    QToolButton* PainelVencimento;
    QWidget* CorpoVencimento;
    QComboBox* cbVencimento;
    QPushButton* btnSimulaVencimento;
    GradeBaixa* grdDuplicatas;
    QLabel* lTotalLancado;
    QLabel* LTotalNf;
    QPushButton* btnContinuar;
    QPushButton* btnCancelar;

    /// Types `texto` into a cell as the user would.
    void digita(int linha, int coluna, const QString& texto);

public slots:
    void btnContinuarClick();
    void reject() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void abrePainel(QWidget* corpo);
    void mostraGrade();
    void mostraLinha(int linha);
    void celulaMudou(QTableWidgetItem* item);
    bool preenchendo_ = false;
};

} // namespace krav
