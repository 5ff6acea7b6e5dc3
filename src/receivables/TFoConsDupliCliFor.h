#pragma once
// "Duplicatas por Cliente / Fornecedor" (logic ConsDupliCliForLogica): tab
// "Lista" chooses the client and the list's filters, tab "Duplicatas" shows
// the client's receivables with interest, the settlements of the current
// one and the totals, tab "Dados da Duplicata" the receivable's fields.
// Keyboard first: Enter goes to the next control, Enter on the client grid
// runs "OK".

#include "receivables/consulta_cliente.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace krav {

class GradeDados;
class GradeDuplicatas;

class TFoConsDupliCliFor : public QDialog {
    Q_OBJECT
public:
    explicit TFoConsDupliCliFor(QWidget* parent = nullptr);
    ~TFoConsDupliCliFor() override;

    ConsDupliCliForLogica logica;

    QTabWidget* Abas;
    GradeDados* gradeClientes;
    QComboBox* cbOrdem;
    QLabel* lBusca;
    QLineEdit* edBusca;
    QComboBox* cbTipo;
    QComboBox* cbDuplicatasPor;
    QLineEdit* edDesde;
    QPushButton* btnOK;
    QPushButton* btFechar;
    QLabel* lCabecalho;
    GradeDuplicatas* gradeDuplicatas;
    GradeDados* gradeBaixas;
    QLabel *lTotal, *lPago, *lSaldo, *lLimite, *lSaldoLimite, *lDia15, *lDia30, *lJuroMensal, *lSaldoJuros;
    QPlainTextEdit* dados;

    /// The point of sale's opening: the client by code, "OK", the screen shown.
    void abreParaCliente(int cliente);

public slots:
    void btnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostra();
    void mostraDados();
    bool aberta_ = false;
};

void registraTelaConsDupliCliFor();

} // namespace krav
