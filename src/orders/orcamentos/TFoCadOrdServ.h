#pragma once
// The service-order registry window, its print screen and the list of a
// period's orders; the contact log window.

#include "orders/orcamentos/contato_cliente.h"
#include "orders/orcamentos/impressao_ordem_servico.h"
#include "orders/orcamentos/ordem_servico.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace krav {

class GradeDados;
class TitulosAmarelos;

class TFoCadOrdServ : public FormCabecalhoItens {
    Q_OBJECT
public:
    explicit TFoCadOrdServ(QWidget* parent = nullptr);
    ~TFoCadOrdServ() override;
    OrdemServicoLogica& ordem() { return static_cast<OrdemServicoLogica&>(logica()); }

    QComboBox* ComboBoxOSC;
    QLineEdit* EditOSC;
    QCheckBox* CkNaoExecutadas;
    QPushButton* Button6;  ///< "Consultar"
    QPushButton* Button1;  ///< "Gerar Pedido"
    QComboBox* CbxListaPrecoItemOs;
    GradeDados* DBGrid1;   ///< the header's client grid ("Código", "Nome")
    QLineEdit* Edit2;      ///< its search
    QPushButton* Button4;  ///< "Histórico"

protected:
    void showEvent(QShowEvent* e) override;
    void estadoMudou(bool editando) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    TitulosAmarelos* titulosClientes_;
};

/// "Histórico": a client's earlier service orders, newest first, with the
/// executed service of the order the grid stands on.
class TfoHistoricoOS : public QDialog {
    Q_OBJECT
public:
    TfoHistoricoOS(OrdemServicoLogica& os, QWidget* pai = nullptr);
    ~TfoHistoricoOS() override;
    QLabel* LbCliente;
    GradeDados* GradeHistorico;
    QPlainTextEdit* MemoServExec;
    QPushButton* Button5; ///< "Fechar"

private:
    OrdemServicoLogica& os_;
};

/// The print screen's list (one query joined with the clients) and search.
class EmissaoOrdServLogica {
public:
    explicit EmissaoOrdServLogica(Banco* banco = nullptr);
    Query Lista;
    int ordem = 0; ///< 0 number, 1 client name, 2 client telephone
    int copias = 1;
    bool FormShow();
    void mudaOrdem(int i);
    bool pesquisa(const QString& texto);
    bool BtnOKClick();
};

class TFoEmissaoOrdServ : public QDialog {
    Q_OBJECT
public:
    explicit TFoEmissaoOrdServ(QWidget* parent = nullptr);
    ~TFoEmissaoOrdServ() override;
    EmissaoOrdServLogica& logica() { return *logica_; }
    GradeDados* DBGridOS;
    QComboBox* ComboBoxOSC;
    QLineEdit* EditOSC;
    QSpinBox* SpinEditQtdCop;
    QPushButton *BtnOK, *BtnCancelar;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<EmissaoOrdServLogica> logica_;
    bool mostrado_ = false;
};

/// "Relação de Ordens de Serviço": the period typed, checked and printed.
class TfoRelOrdensServico : public QDialog {
    Q_OBJECT
public:
    explicit TfoRelOrdensServico(QWidget* parent = nullptr);
    QLineEdit *EdInicial, *EdFinal;
    QComboBox* CbTipo;
    QPushButton *Button1, *BtnFechar;
    /// Checks the dates ("'xx' is not a valid date") and prints; true when
    /// the screen is done.
    bool Button1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

/// The contact log: the seller panel, the seller's clients, and the
/// frame's contacts and items of the chosen client.
class TFoCadContatoCliente : public QDialog {
    Q_OBJECT
public:
    explicit TFoCadContatoCliente(QWidget* parent = nullptr);
    ~TFoCadContatoCliente() override;
    ContatoClienteLogica& logica();

    QComboBox* CbVendedor;
    QPushButton *BtnOK, *BtnFechar, *BtnImprimir;
    QStackedWidget* Paginas;
    GradeDados* GradeClientes;
    QLineEdit* EdPesquisa;
    QComboBox* CbOrdem;
    QCheckBox* CkSomenteComContatos;
    QPushButton *BtnContatos, *BtnVoltarVendedor, *BtnVoltarClientes;
    FormCabecalhoItens* Contatos;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void mostraVendedor(bool sim);
    bool mostrado_ = false;
};

void registraFormulariosOrdensServico();

} // namespace krav
