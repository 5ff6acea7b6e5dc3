#pragma once
// "Confirmacao da Data e Hora": the exit date and time a layout prints.
// Each showing fills today's date and the current time, both editable;
// "Confirma" closes it confirmed, "Cancela" (or Escape) not. Keyboard
// first: Enter moves from the date to the time and from the time confirms.

#include <QDateTime>
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace krav {

class TfoDataHoraNota : public QDialog {
    Q_OBJECT
public:
    explicit TfoDataHoraNota(QWidget* parent = nullptr);

    /// Today's date and the current time in the boxes, the focus on the date.
    void preenche();

    QLineEdit* meData;
    QLineEdit* meHora;
    QPushButton* BotaoConfirma;
    QPushButton* BotaoCancela;

    /// The clock of the show handler (tests fix it).
    static std::function<QDateTime()>& relogio();

    /// "Confirma": a date or time that does not exist is refused, the
    /// field kept for correction (it would print on the document).
    void accept() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

/// Whether a typed exit date ("dd/mm/yyyy") or time ("hh:mm:ss", the
/// hour's first digit may be blank) names one that exists.
bool dataSaidaExiste(const QString& data);
bool horaSaidaExiste(const QString& hora);

/// The dialog's answer: whether it was confirmed and the texts as edited.
struct DataHoraSaida {
    bool confirmada = false;
    QString data, hora;
};
/// Shows the dialog modally; on Cancel nothing prints.
DataHoraSaida PerguntaDataHoraSaida();

} // namespace krav
