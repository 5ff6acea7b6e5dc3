#pragma once
// "Escolha o  modelo :": the numbering series of a new invoice. Keyboard
// first: the combo has the focus, Enter (or a choice) moves to Confirm.

#include "invoicing/inclusao/escolha_serie.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace krav {

class TfoEscolheNota : public QDialog {
    Q_OBJECT
public:
    explicit TfoEscolheNota(QWidget* parent = nullptr);

    EscolhaSerieLogica logica;
    QComboBox* ComboBox1;
    QCheckBox* chkAmbienteScan;
    QPushButton* BotaoConfirma;
    QPushButton* BotaoCancelar;

public slots:
    void ComboBox1Change(int indice);
    void BotaoConfirmaClick();
    void BotaoCancelarClick() { reject(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraLogica();
};

} // namespace krav
