#pragma once
// "Desdobramento das Duplicatas": the payment-term split's window. Keyboard
// first: the term list has the focus, Enter goes to the next control and
// on a button presses it. Decisions are in DesdobDupliLogica.

#include "receivables/desdobramento_tela.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class TFoDesdobDupli : public QDialog {
    Q_OBJECT
public:
    TFoDesdobDupli(Banco& b, const EntradaDesdobramento& e, QWidget* parent = nullptr);

    DesdobDupliLogica logica;

    QComboBox* DBLCBoxVenc;
    QLabel* StaticText1;
    QLineEdit* DBEdit1;        ///< "Entrada"
    QLineEdit* JvDBDateEdit1;  ///< "Data"
    QLineEdit* DBEdit2;        ///< "Trans.Icms"
    QLineEdit* DBEdit3;        ///< "Comissao"
    QLineEdit* DBEdit4;        ///< "Desconto"
    QLineEdit* DBEdit6;        ///< "Dias"
    QComboBox* DBLookupComboBox1;  ///< "Representante"
    QComboBox* DBLookupComboBox2;  ///< "Balconista"
    QPushButton* LimpaBalconista;
    QComboBox* DBLookupComboBox3;  ///< "Banco"
    QComboBox* DBLookupComboBox4;  ///< "Documento"
    QComboBox* DBLookupComboBox5;  ///< "Fluxo caixa"
    QLineEdit* edObservacao;
    QLineEdit* edContaAVistaCTB;
    QLineEdit* edContaAPrazoCTB;
    QLineEdit* edContaMobCTB;
    QLabel* NomesContas[3];
    QComboBox* DblCodNegocio;  ///< "Cod. Negócio"
    QPushButton* BotaoGravar;
    QPushButton* BotaoCancelar;
    QPushButton* BotaoManual;
    QPushButton* BotaoPorDia;

public slots:
    void BotaoGravarClick();
    /// "Manual": the receivables typed one by one.
    void BotaoManualClick();
    /// "Por Dia": the receivables by numbers of days.
    void BotaoPorDiaClick();
    void reject() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraValores();
    bool leValores();
    QLineEdit* contas_[3];
    Banco& banco_;
};

} // namespace krav
