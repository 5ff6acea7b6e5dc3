#pragma once
// The processing remittance picker's window: the open origins of the
// returning line's product, "Baixar" on the chosen one until the line's
// quantity is settled (then a modal picker closes), "Fechar". Keyboard
// first: the list has the focus, the arrows choose, Enter settles.

#include "invoicing/beneficiamento/escolha_beneficiamento.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace krav {

class TfoEscolheBeneficiamento : public QDialog {
    Q_OBJECT
public:
    TfoEscolheBeneficiamento(Banco& b, const LinhaBeneficiamento& destino, Moeda quantidade, int codReduz,
                             QWidget* parent = nullptr);

    EscolheBeneficiamentoLogica logica;
    QTableWidget* DBGrid1;
    QLabel* lbQuantidade;
    QPushButton* Button2; ///< "Baixar"
    QPushButton* Button1; ///< "Fechar"

    void FormShow();
    void Button2Click();
    void Button1Click() { accept(); }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraLista();
};

} // namespace krav
