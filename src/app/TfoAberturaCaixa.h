#pragma once
// "Abertura de Caixa": the day's opening proposed with the previous closing
// value, confirmed by a user with his own password. The decisions are in
// AberturaCaixa; this window shows the proposal and collects the user.

#include "app/abertura_caixa.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class TfoAberturaCaixa : public QDialog, public JanelaAberturaCaixa {
    Q_OBJECT
public:
    explicit TfoAberturaCaixa(QWidget* pai = nullptr);
    ~TfoAberturaCaixa() override;

    AberturaCaixa& logica() { return l_; }

    QLabel* lbData = nullptr;      ///< today's date, bold
    QLineEdit* edValor = nullptr;  ///< "Valor", read-only: the proposed `Vlr_Abertura`
    QLineEdit* edUsuario = nullptr;
    QLineEdit* edSenha = nullptr;
    QPushButton* Button1 = nullptr; ///< "Abrir"
    QPushButton* Button2 = nullptr; ///< "Não Abrir"

    // JanelaAberturaCaixa
    QDialog& dialogo() override { return *this; }
    void prepara(const QDate& dia, double valorAnterior) override;

public slots:
    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int resultado) override;

private:
    AberturaCaixa l_;
    QDate dia_;
    double valorAnterior_ = 0;
    bool proposta_ = false;
};

} // namespace krav
