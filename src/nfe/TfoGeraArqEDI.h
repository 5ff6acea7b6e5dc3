#pragma once
// "Gera Arquivo EDI": the buyer, the client, the entry dates, the invoice
// numbers and the function of the run (logic in edi_notas.h).

#include "nfe/tela_exportacao.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace krav {

class TfoGeraArqEDI : public TelaExportacao {
    Q_OBJECT
public:
    explicit TfoGeraArqEDI(QWidget* pai = nullptr);

    QComboBox* ComboBox1 = nullptr; ///< "Destino"
    QLineEdit* edCodClifor = nullptr;
    QLineEdit* meDataIni = nullptr;
    QLineEdit* meDataFim = nullptr;
    QLineEdit* edNotaIni = nullptr;
    QLineEdit* edNotaFim = nullptr;
    QRadioButton* rbInc = nullptr;
    QRadioButton* rbSubs = nullptr;
    QRadioButton* rbExcl = nullptr;

protected:
    bool executa() override;
};

} // namespace krav
