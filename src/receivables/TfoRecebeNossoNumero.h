#pragma once
// "Nosso número do boleto bancário": the bank's slip number of one
// receivable, asked while a split is confirmed.

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class TfoRecebeNossoNumero : public QDialog {
    Q_OBJECT
public:
    explicit TfoRecebeNossoNumero(const QString& duplicata, QWidget* parent = nullptr);

    QLabel* Label3;      ///< the receivable's number
    QLineEdit* Edit1;    ///< the slip number, 20 characters
    QPushButton* BotaoOk;
    QPushButton* BotaoCancelar;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

/// Shows the dialog for one receivable through the dialogs service: the
/// number typed on "OK", nothing on "Cancelar".
std::optional<QString> recebeNossoNumero(const QString& duplicata);

} // namespace krav
