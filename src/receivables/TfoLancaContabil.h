#pragma once
// "Lançamento da contabilidade": one accounting line of a settlement shown
// before it is written, so the user can change its account, history and
// side. "OK" keeps the changes; Escape gives the settlement up.

#include "receivables/desdobramento_tela.h"

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace krav {

class TfoLancaContabil : public QDialog {
    Q_OBJECT
public:
    TfoLancaContabil(QVariantMap& linha, const std::vector<ItemLista>& contas, QWidget* parent = nullptr);

    QLineEdit* edConta;         ///< "Conta"
    QComboBox* cbConta;         ///< the chart of accounts by name
    QLineEdit* edHistorico;     ///< "Historico"
    QComboBox* cbDebCred;       ///< "Deb/Cred": "DEBITO" 0, "CREDITO" 1
    QPushButton* btOk;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QVariantMap& linha_;
};

/// Shows the line; false when the user gave the settlement up.
bool LancaContabil(QVariantMap& linha, const std::vector<ItemLista>& contas);

} // namespace krav
