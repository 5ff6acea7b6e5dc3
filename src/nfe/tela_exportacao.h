#pragma once
// The window every exchange-file screen is: its fields in a grid, a
// progress line, "OK" and "Cancelar". Enter moves to the next field and,
// on the last one, runs. While a run goes on the window takes no new run,
// "Cancelar" (or Escape, or closing) asks the run to stop at its next
// document, and the progress line shows where it is.

#include "nfe/arquivo_exportacao.h"

#include <QDialog>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class TelaExportacao : public QDialog {
    Q_OBJECT
public:
    explicit TelaExportacao(const QString& titulo, QWidget* pai = nullptr);

    QLabel* Label4 = nullptr;  ///< progress
    QPushButton* Button1 = nullptr;  ///< "OK"
    QPushButton* Button2 = nullptr;  ///< "Cancelar"

    bool rodando() const { return rodando_; }
    /// The OK action: runs `executa` unless a run is going on; an engine
    /// error is shown and the window stays.
    void Button1Click();
    /// Cancel: stops a run at its next document, else closes the window.
    void Button2Click();

protected:
    /// Adds a labelled field to the grid, in tab order.
    void campo(const QString& rotulo, QWidget* w);
    /// A text field named `nome`, with its input mask and starting text.
    QLineEdit* edita(const char* nome, int largura, const char* mascara = nullptr, const char* inicial = "");
    /// The typed date or whole number of a field into `destino`; false (the
    /// refusal shown, the field focused) when it cannot be read.
    bool leData(QLineEdit* campo, const QString& rotulo, QDate& destino);
    bool leInteiro(QLineEdit* campo, const QString& rotulo, int& destino);
    /// The period of two date fields, read as leData does; an end before
    /// the start is refused too (the end field focused).
    bool lePeriodo(QLineEdit* campoInicio, const QString& rotuloInicio, QLineEdit* campoFim, const QString& rotuloFim,
                   QDate& inicio, QDate& fim);
    /// A widget shown beside the fields, out of their order (a looked-up name).
    void aoLado(QWidget* w);
    /// A heading over the fields added after it.
    void secao(const QString& titulo);
    /// The run; the window closes afterwards when it answers true.
    virtual bool executa() = 0;
    /// Progress and Cancel for the writers.
    AndamentoExportacao andamento();
    /// Shows a refusal of the typed values; the window stays, with the
    /// field in question focused and ready for the fix to be typed (a
    /// masked field from its first position, another's text selected).
    void recusa(const QString& texto, QWidget* campo = nullptr);

    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    QGridLayout* grade_ = nullptr;
    QList<QWidget*> campos_;
    bool rodando_ = false;
    bool cancelado_ = false;
};

} // namespace krav
