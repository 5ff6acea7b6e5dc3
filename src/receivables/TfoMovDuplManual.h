#pragma once
// "Desdobramento de Duplicatas": the manual entry's window. Keyboard
// first: Enter goes to the next control and on a button presses it; the
// dialog closes by itself when the balance reaches zero. Decisions are in
// DuplManualLogica.

#include "receivables/desdobramento_manual.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace krav {

class TfoMovDuplManual : public QDialog {
    Q_OBJECT
public:
    TfoMovDuplManual(Banco& b, const EntradaManual& e, QWidget* parent = nullptr);

    DuplManualLogica logica;

    QLineEdit* DBEdit40;            ///< "Duplicata"
    QLineEdit* DBEdit41;            ///< "Valor"
    QLineEdit* DbeVenctoDuplicata;  ///< "Vencimento"
    QComboBox* DBComboBox1;         ///< due kind
    QLineEdit* DBEdit43;            ///< "Observacao" 1
    QLineEdit* DBEdit44;            ///< "Observacao" 2
    QComboBox* DBLookupComboBox10;  ///< "Tipo Documento"
    QComboBox* DBLookupComboBox11;  ///< "Banco"
    QComboBox* DBLookupComboBox12;  ///< "Historico"
    QComboBox* DBLookupComboBox13;  ///< "Fluxo Caixa"
    QComboBox* DBLookupComboBox14;  ///< "Centro Custo", disabled
    QComboBox* DBLookupComboBox2;   ///< "Representante"
    QComboBox* DBLookupComboBox1;   ///< "Balconista"
    QLineEdit* DBEdit3;             ///< "Comissao"
    QLineEdit* DBEdit1;             ///< "Saldo"
    QPushButton* BotaoGravar;
    QPushButton* BotaoCancelar;

public slots:
    void BotaoGravarClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraValores();
    bool leValores();
    void focaLogica();
};

} // namespace krav
