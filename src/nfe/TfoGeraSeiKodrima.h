#pragma once
// "Gera SEI Kodrima": the day, the three stock histories and the dealer
// code of the dealer system's files (logic in concessionaria.h).

#include "nfe/tela_exportacao.h"

class QLineEdit;

namespace krav {

class TfoGeraSeiKodrima : public TelaExportacao {
    Q_OBJECT
public:
    explicit TfoGeraSeiKodrima(QWidget* pai = nullptr);

    QLineEdit* MaskEdit1 = nullptr; ///< "Data"
    QLineEdit* Edit1 = nullptr;     ///< histories
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr; ///< "Código concessionária"

protected:
    bool executa() override;
};

} // namespace krav
