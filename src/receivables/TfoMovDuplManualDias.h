#pragma once
// "Desdobramento de duplicatas (Dias)": the split by days' window. Leaving
// a day field or "Tr.Icms" rebuilds the rows in the grid; Enter goes to
// the next control and on a button presses it. Decisions are in
// DuplDiasLogica.

#include "receivables/desdobramento_dias.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace krav {

class TfoMovDuplManualDias : public QDialog {
    Q_OBJECT
public:
    TfoMovDuplManualDias(Banco& b, const EntradaDias& e, QWidget* parent = nullptr);

    DuplDiasLogica logica;

    QLineEdit* ed[12];  ///< "Prazo" `ed1`..`ed12`
    QLineEdit* edTricms;
    QTableWidget* grade;  ///< "Numero", "Valor", "Vencimento"
    QPushButton* BotaoExclui;
    QPushButton* BotaoGravar;
    QPushButton* BotaoCancelar;

public slots:
    void BotaoGravarClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void saiCampo();
    void mostraGrade();
};

} // namespace krav
