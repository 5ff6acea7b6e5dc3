#pragma once
// "Recebimento com Juros": the interest dialog of a settlement. Enter goes
// to the next field; there is no close box, and Escape gives the
// settlement up. Decisions are in BaixaJurosLogica.

#include "receivables/juros_baixa.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace krav {

class TfoBaixaJuros : public QDialog {
    Q_OBJECT
public:
    explicit TfoBaixaJuros(BaixaJurosLogica& logica, QWidget* parent = nullptr);

    QLineEdit* edData;      ///< "Para pgto. em"
    QLineEdit* edValor;     ///< "Valor Prestação"
    QLineEdit* edDias;      ///< "Dias em atraso"
    QLineEdit* edTaxa;      ///< "Taxa Mensal"
    QLineEdit* edJuros;     ///< "Valor Juros"
    QLineEdit* edTotal;     ///< "Valor Total"
    QLineEdit* edAPagar;    ///< "Valor a pagar"
    QLineEdit* edRecebido;  ///< "Valor recebido"
    QLineEdit* edTroco;     ///< "Troco"
    QCheckBox* cbBaixaTotal;
    QPushButton* btOk;
    QPushButton* btSemJuros;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostra();
    void leCampos();
    BaixaJurosLogica& l_;
};

/// Shows the interest dialog; false when the user gave the settlement up.
bool MostraBaixaJuros(BaixaJurosLogica& logica);

} // namespace krav
