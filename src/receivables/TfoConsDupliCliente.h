#pragma once
// "Consulta Documentos em Aberto por Cliente" (logic in consulta_lojas.h):
// the client drop-down, "OK", the open receivables of every store and the
// totals. Opened for a client (the form's tag 1) it runs "OK" by itself;
// the point of sale reads resultadoLojas() once it closed.

#include "receivables/consulta_lojas.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace krav {

class TfoConsDupliCliente : public QDialog {
    Q_OBJECT
public:
    explicit TfoConsDupliCliente(QWidget* parent = nullptr);

    QComboBox* cbCliente;
    QPushButton* btOk;
    QPushButton* btFechar;
    QTableWidget* grade;
    QLabel *lTotal, *lTotalJuros, *lLimite;
    QDate hoje = QDate::currentDate();

    /// Opens for `cliente` and runs "OK" on show.
    void paraCliente(int cliente);

public slots:
    void btOkClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

void registraTelaConsDupliCliente();

} // namespace krav
