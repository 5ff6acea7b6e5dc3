#pragma once
// "Tirvel - Inutlizar Numeração de Nota Fiscal  :": the number voiding
// dialog. Its decisions are InutilizacaoNfeLogica's (inutilizacao_nfe.h).

#include "nfe/inutilizacao_nfe.h"

#include <QDialog>
#include <QUrl>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace krav {

class TfoInutilizarNumeroNf : public QDialog {
    Q_OBJECT
public:
    explicit TfoInutilizarNumeroNf(QWidget* pai = nullptr);

    InutilizacaoNfeLogica logica;
    QSpinBox* eNumeroNf = nullptr;
    QLineEdit* eDataEntrada = nullptr;
    QLineEdit* EDCLIFOR = nullptr;
    QLineEdit* eModelo = nullptr;
    QLineEdit* eSerie = nullptr;
    QLineEdit* ejustificativa = nullptr;
    QPushButton* BotaoConfirmar = nullptr;
    QPushButton* BotaoCancelar = nullptr;
    QPushButton* BotaoAjuda = nullptr;
    QPushButton* BotaoPesquisaCliente = nullptr;

    void BotaoConfirmarClick();
    /// The screen's help page; returns its address.
    QUrl BotaoAjudaClick();
    /// The branch's clients to pick the code from.
    void BotaoPesquisaClienteClick();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

} // namespace krav
