#pragma once
// The small windows of a new order: "Inclusão de Pedido" (number and
// client), the seller choice, the walk-in consumer's data and the
// "Faturando..." progress window. Keyboard first: Enter moves to the next
// control; Enter on the client grid is OK. Decisions are in
// incluir_pedido_logica.h.

#include "orders/incluir_pedido_logica.h"

#include <QDialog>
#include <QHash>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace krav {

class GradeDados;
class TDMMovPed;

class TfoIncluirPedido : public QDialog {
    Q_OBJECT
public:
    TfoIncluirPedido(TDMMovPed& dm, int numero, const QString& titulo, QWidget* pai = nullptr);
    ~TfoIncluirPedido() override;

    IncluirPedidoLogica logica;
    QLineEdit* meNumPdCp;
    QComboBox* ComboBox1; ///< search order
    QLineEdit* edProcura;
    QPushButton* BotaoPesquisaCliente;
    GradeDados* DBGrid1;
    QLabel *OBSERVACAO, *Observa2;
    QPushButton *BotaoOk, *BotaoCancelar;

    /// The client the grid stands on (0: none).
    int clienteAtual() const;
    void okClick();
    void ComboBox1Change(int indice);
    void edProcuraChange(const QString& texto);

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    TDMMovPed& dm_;
};

/// Shows the inclusion dialog over the proposed number; the client and the
/// number on OK, nothing on Cancel.
std::optional<std::pair<int, int>> EscolheClientePedido(TDMMovPed& dm, int numero, const QString& titulo,
                                                       QWidget* pai = nullptr);

/// "Tirvel - Escolher Vendedor e Ciente :": a seller and optionally a client.
class TfoEscolheVendedor : public QDialog {
    Q_OBJECT
public:
    explicit TfoEscolheVendedor(QWidget* pai = nullptr);
    QComboBox* DBLookupComboBox1; ///< sellers
    QComboBox* DblCliente;        ///< active clients
    QLineEdit* eCodClifor;
    QPushButton *BotaoConfirmar, *BotaoCancelar;
    /// Chooses the client (and its seller) by code.
    void escolheCliente(int codigo);
};

/// "Dados Cadastrais" of a walk-in consumer, over the new order's header.
class TfoDadosCons : public QDialog {
    Q_OBJECT
public:
    TfoDadosCons(TDMMovPed& dm, QWidget* pai = nullptr);
    QHash<QString, QLineEdit*> campos; ///< by field name
    /// Prepares the row afresh; false when it could not.
    bool prepara();
    void okClick();
    /// Leaving the CPF box: false when the focus must stay.
    bool cgcExit();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void reject() override;

private:
    TDMMovPed& dm_;
};

/// "Faturando...": four bars, created by its first user and kept.
class TfoFaturando : public QWidget {
    Q_OBJECT
public:
    TfoFaturando();
    QProgressBar *ProgressBar1, *ProgressBar2, *ProgressBar3, *ProgressBar4;
    /// Sets one bar (1..4) and lets pending window messages run.
    void passo(int barra, int posicao, int maximo = -1);

protected:
    void showEvent(QShowEvent* e) override;
};
TfoFaturando& faturando();

} // namespace krav
