#pragma once
// "Seleção do Deposito": the deposit on the other side of a transfer and
// the operation code of the document written for it. Asked before the
// document's save begins, so the save's transaction never waits on it.

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

/// What the choice returned.
struct EscolhaDeposito {
    int deposito = 0; ///< 0: none chosen (the installations that keep the items' deposits)
    int cfop = 0;     ///< operation code of the counterpart's header
};

/// The operation code as typed: a whole number that fits the header's
/// field, or nothing.
std::optional<int> cfopValido(const QString& texto);

class TfoEscolheDeposito : public QDialog {
    Q_OBJECT
public:
    explicit TfoEscolheDeposito(QWidget* pai = nullptr);

    /// "Origem" for goods entering the document's deposit, "Destino" for
    /// goods leaving it; fills the list with the branch's deposits by name.
    void prepara(int parametro);
    /// The chosen deposit and code, once accepted.
    EscolhaDeposito escolha() const;

    QLineEdit* EdCFOP = nullptr;
    QLabel* LbDeposito = nullptr;
    QComboBox* CbDeposito = nullptr;
    QPushButton* BtOk = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void BtOkClick();
};

/// Shows the choice for a transfer of parameter 19 or 69. Nothing when the
/// window was closed without "OK": the save must then write nothing. The
/// typed code is kept for the next transfer of the run.
std::optional<EscolhaDeposito> EscolheDepositoTransferencia(int parametro);

} // namespace krav
