#pragma once
// "Gera arquivo notas EDI Uni5": the period of entry dates, the client EDI
// code and the sale and processing stock histories (logic in edi_uni5.h).

#include "nfe/tela_exportacao.h"

class QLineEdit;

namespace krav {

class TfoGeraArquivoNotasEDIUni5 : public TelaExportacao {
    Q_OBJECT
public:
    explicit TfoGeraArquivoNotasEDIUni5(QWidget* pai = nullptr);

    QLineEdit* MaskEdit1 = nullptr; ///< "Data emissão inicial"
    QLineEdit* MaskEdit2 = nullptr; ///< "Data emissão final"
    QLineEdit* Edit1 = nullptr;     ///< "Codigo EDI"
    QLineEdit* meHist1 = nullptr;   ///< sale histories
    QLineEdit* meHist2 = nullptr;
    QLineEdit* meHist3 = nullptr;
    QLineEdit* MaskEdit3 = nullptr; ///< processing histories
    QLineEdit* MaskEdit4 = nullptr;
    QLineEdit* MaskEdit5 = nullptr;

protected:
    bool executa() override;
};

} // namespace krav
