#pragma once
// "Gera arquivo envio SNGPC": the period, the pharmacist's CPF and the five
// stock histories of the controlled-medicines file (logic in sngpc.h).

#include "nfe/tela_exportacao.h"

#include <QDate>
#include <functional>

class QComboBox;
class QLineEdit;

namespace krav {

class TfoGeraArquivoSNGPC : public TelaExportacao {
    Q_OBJECT
public:
    explicit TfoGeraArquivoSNGPC(QWidget* pai = nullptr);

    QLineEdit* MaskEdit1 = nullptr;  ///< "Data inicial"
    QLineEdit* MaskEdit2 = nullptr;  ///< "Data final"
    QLineEdit* Edit1 = nullptr;      ///< "CPF resp."
    QComboBox* CbCompra = nullptr;
    QComboBox* CbTransfEntrada = nullptr;
    QComboBox* CbVenda = nullptr;
    QComboBox* CbTransfSaida = nullptr;
    QComboBox* CbPerda = nullptr;

    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

protected:
    bool executa() override;
    void showEvent(QShowEvent* e) override;

private:
    void carregaHistoricos();
    bool carregados_ = false;
};

} // namespace krav
