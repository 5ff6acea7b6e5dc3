#pragma once
// "FRENTE DE CAIXA - Fechamento": the till's closing and payment window
// over PagamentoCaixa. Keyboard first: Enter goes to the next box, F5 the
// vouchers, F8 cancels, F9 closes; leaving "Dinheiro", "Saldo" or "Ticket"
// works the change out. The item window sets the properties "TotalNota",
// "NumNota" and "Cliente" before it shows it.

#include "pos/pagamento_caixa.h"
#include "pos/frente_caixa.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class TfoFrenteCaixaFechamento : public QDialog {
    Q_OBJECT
public:
    explicit TfoFrenteCaixaFechamento(QWidget* parent = nullptr);
    ~TfoFrenteCaixaFechamento() override;

    PagamentoCaixa& logica() { return *logica_; }
    EstadoVendaCaixa estado;

    /// How the window waits before it cancels itself (the printer was
    /// off): a single shot after `ms`; tests hold or fire it.
    static std::function<void(int ms, QObject* dono, std::function<void()> f)>& agenda();

    // Left panel.
    QLabel *lTotal, *lRotuloTroco, *lTroco;
    QLineEdit *edNroVale, *edValorVale, *edTicket, *edDinheiro, *edSaldo;
    QLineEdit *edChequeBanco, *edChequeAgencia, *edChequeConta;
    QPushButton* btnCalculo;
    // Customer block.
    QGroupBox* pnCliente;
    QLineEdit *edNome, *edEndereco, *edBairro, *edCgc, *edObservacao, *edInscEst, *edEstado, *edTelefone, *edCidade,
        *edNumero, *edCep;
    // Instalment panel.
    QGroupBox* pnParcelas;
    QComboBox *cbForma, *cbPrazo, *cbTipo, *cbBanco;
    QLabel* lDias;
    QPushButton *btCheques, *btGravar, *btManual;
    QLineEdit *edEntradaValor, *edEntradaData;
    QPushButton *btnCancelaCupom, *Button2;

public slots:
    void Button2Click();
    void btnCancelaCupomClick();
    void btGravarClick();
    void btManualClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void done(int r) override;

private:
    void prepara();
    void mostraValores();
    void leValores();
    void leEscolhas();
    void fim(PagamentoCaixa::Fim f);

    std::unique_ptr<PagamentoCaixa> logica_;
    QList<int> prazos_, tipos_, bancos_;
    bool preparando_ = false;
};

void registraFormularioFechamentoCaixa();

} // namespace krav
