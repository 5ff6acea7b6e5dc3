#pragma once
// "Emissão de Boleto Bancario": ranges, order, layout and charges of a run
// of slips, printed by "Gerar" (receivables/boletos_texto.h; in graphic
// mode the plain-paper slip of receivables/boleto_grafico.h). Callers
// fill the boxes by their names before showing it; the window applies its
// defaults when created and again once hidden, so what a caller typed is
// what the run uses.

#include "receivables/boletos_texto.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace krav {

class TfoEmiteBoleto : public QDialog {
    Q_OBJECT
public:
    explicit TfoEmiteBoleto(QWidget* pai = nullptr);

    /// The boxes read into a run; a box that is not a date or a number is
    /// told to the user and focused, and nothing is returned.
    std::optional<ExecucaoBoleto> leTela();
    /// "Gerar": checks, prints, marks and closes.
    void BotaoGerarClick();

    /// What the last "Gerar" did.
    ResultadoBoleto ultimoResultado;

    QComboBox *cbOrdem, *cbBanco;
    /// Where the plain-paper slips go: the printer or PDF files in the
    /// station's folder "Boletos".
    QComboBox* cbDestino;
    QLineEdit *meEmissaoIni, *meEmissaoFim, *MaskEdit2, *MaskEdit3, *meCodigoInicial, *meCodigoFinal, *meDupliInicial,
        *meDupliFinal, *meDocInicial, *meDocFinal, *meBancoIni, *meBancoFim, *edCodClifor;
    QLineEdit *edEncargoMes, *edTaxaBancaria, *edDiasProtesto, *edAcrescimo, *edAcrescimoAbaixoDe, *edDesconto;
    QCheckBox *chkAgrupaDplsVctoIgual, *chkEmitirJaEmitido, *chkImprimirAVista;
    QGroupBox* gbAcrescimo;
    QPushButton *BotaoGerar, *BotaoFechar, *BotaoAjuda, *BotaoPesquisaCliente, *BotaoPesquisaFornecedor;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void aplicaPadroes();
    void BotaoPesquisaClienteClick();
    void BotaoPesquisaFornecedorClick();
};

/// Registers the screen in the form registry.
void registraTelaEmiteBoleto();

} // namespace krav
