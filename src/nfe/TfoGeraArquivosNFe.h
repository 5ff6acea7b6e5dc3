#pragma once
// "Gera arquivos para emissão da NFe": the range of invoices and the files
// to write for the outside emitter (logic in arquivos_nfe.h).

#include "nfe/tela_exportacao.h"

#include <QDate>
#include <functional>

class QComboBox;
class QLineEdit;

namespace krav {

class TfoGeraArquivosNFe : public TelaExportacao {
    Q_OBJECT
public:
    explicit TfoGeraArquivosNFe(QWidget* pai = nullptr);

    QLineEdit* MaskEdit1 = nullptr;  ///< "Emissao"
    QLineEdit* Edit1 = nullptr;      ///< first number
    QLineEdit* Edit2 = nullptr;      ///< last number
    QComboBox* ComboBox1 = nullptr;  ///< "Arquivo"
    QComboBox* ComboBox2 = nullptr;  ///< "Tipo"
    QLineEdit* Edit3 = nullptr;      ///< "Versão"

    /// Today, for the defaults (tests set it).
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };
    /// Puts the defaults of every show.
    void FormShow();

protected:
    bool executa() override;
    void showEvent(QShowEvent* e) override;
};

} // namespace krav
