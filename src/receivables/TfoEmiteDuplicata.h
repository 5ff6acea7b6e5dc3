#pragma once
// "Emissão de Duplicatas" (logic EmiteDuplicataLogica in
// emissao_duplicatas.h): ranges, check boxes, "Gerar". Callers that open it
// for an invoice fill the boxes after it is made; the dates they fill stand.

#include "receivables/emissao_duplicatas.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class TfoEmiteDuplicata : public QDialog {
    Q_OBJECT
public:
    explicit TfoEmiteDuplicata(Banco& b, QWidget* parent = nullptr);

    EmiteDuplicataLogica logica;

    QLineEdit *meEmissaoIni, *meEmissaoFim, *meCodigoInicial, *meCodigoFinal, *meDupliInicial, *meDupliFinal,
        *meDocInicial, *meDocFinal, *meBancoIni, *meBancoFim, *meJuroMensal, *meNumCopias, *meAditivo, *meJurCartorio,
        *meDataJur, *meDespCartorio;
    QCheckBox *ChkImprRascunho, *ChkImprCompleta, *ChkImpraVista, *ChkImprComJuros, *ChkImprSoEmAberto, *cbReemissao;
    QGroupBox* Rascunho;
    QLabel* Label16;  ///< "Andamento"
    QLabel* Extenso;
    QPushButton *BotaoGerar, *BotaoFechar, *BotaoAjuda, *BotaoPesquisaCliente;

public slots:
    void BotaoGerarClick();
    void BotaoPesquisaClienteClick();
    void BotaoAjudaClick();
    void ChkImprRascunhoClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void leCaixas();
    Banco& banco_;
};

} // namespace krav
