#pragma once
// "Gera arquivo EDI Klin": the client, the entry dates and the invoice
// numbers (logic in edi_klin.h). The save dialog is asked once each time
// the window is shown: the next invoices go to the folder chosen then. A
// run that wrote no file forgets that folder, so the next one asks again.

#include "nfe/tela_exportacao.h"

class QLabel;
class QLineEdit;

namespace krav {

class TfoGeraArquivoEDIKlin : public TelaExportacao {
    Q_OBJECT
public:
    explicit TfoGeraArquivoEDIKlin(QWidget* pai = nullptr);

    QLineEdit* edCodClifor = nullptr;
    QLabel* lbNomeCli = nullptr;
    QLineEdit* meDataIni = nullptr;
    QLineEdit* meDataFim = nullptr;
    QLineEdit* edNotaIni = nullptr;
    QLineEdit* edNotaFim = nullptr;

    /// Leaving the client field: its name, or "Cliente não cadastrado".
    void edCodCliforExit();

protected:
    bool executa() override;
    void showEvent(QShowEvent* e) override;

private:
    QString pasta_; ///< the folder confirmed in the save dialog
};

} // namespace krav
