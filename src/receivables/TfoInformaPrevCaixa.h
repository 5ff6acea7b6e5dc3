#pragma once
// "Tirvel - Informa Cheques / Cartão :": the cheque or card of a settlement
// for the cash-flow forecast. Enter goes to the next field; no close box.
// Decisions are in InformaPrevCaixaLogica.

#include "receivables/cheque_cartao.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class TfoInformaPrevCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TfoInformaPrevCaixa(InformaPrevCaixaLogica& logica, QWidget* parent = nullptr);

    QLineEdit* edBanco;        ///< "Banco"
    QComboBox* cbNomeBanco;    ///< "Nome Banco"
    QLineEdit* edCheque;       ///< "Cheque / Doc"
    QLineEdit* edDocumento;    ///< "Documento"
    QLineEdit* edValor;        ///< "Valor"
    QLineEdit* edCliente;      ///< "Cliente" (disabled)
    QLabel* lNomeCliente;      ///< "Nome Cliente"
    QLineEdit* edObservacoes;  ///< "Observacoes"
    QLineEdit* edConta;        ///< "Conta"
    QLineEdit* edAgencia;      ///< "Agencia"
    QLineEdit* edVencimento;   ///< "Vencimento"
    QLineEdit* edNotaFiscal;   ///< "Nota Fiscal" (disabled)
    QPushButton* Button1;      ///< "Confirma"
    QPushButton* Button2;      ///< "Cancelar"

    /// ChequeConfirmado.
    bool ChequeConfirmado = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    /// The fields into the row; false (message shown) when one is not a value.
    bool leCampos();
    InformaPrevCaixaLogica& l_;
};

} // namespace krav
