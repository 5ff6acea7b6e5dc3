#pragma once
// The quote registry window and the quote print screen.

#include "orders/orcamentos/cadastro_orcamento.h"
#include "orders/orcamentos/impressao_orcamento.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace krav {

class GradeDados;

/// The header's client code ("EdCliente") of a document of Orcam_C: leaving
/// it with a code other than the one the requester last came from
/// (`copiado`, kept by the window) hands the code to `escolhe`.
void ligaClienteDoCabecalho(FormCabecalhoItens& janela, int& copiado, std::function<void(int)> escolhe);

class TFoCadOrcamento : public FormCabecalhoItens {
    Q_OBJECT
public:
    explicit TFoCadOrcamento(QWidget* parent = nullptr);
    OrcamentoLogica& orcamento() { return static_cast<OrcamentoLogica&>(logica()); }

    QPushButton* BtnExportar;
    QRadioButton* RbPorCliente;
    QRadioButton* RbDeLista;
    QComboBox* CbLista;

protected:
    void estadoMudou(bool editando) override;

private:
};

/// The print screen's list, search and options, without a window.
class EmissaoOrcamentosLogica {
public:
    explicit EmissaoOrcamentosLogica(Banco* banco = nullptr);
    Table Orcamentos;
    OpcoesEmissaoOrcamento opcoes;
    int ordem = 0; ///< 0 number, 1 requester's name, 2 telephone
    /// Opens the list; false when there is no quote ("OK" stays off).
    bool FormShow();
    void mudaOrdem(int i);
    void pesquisa(const QString& texto);
    bool posiciona(int filial, int numero);
    /// Prints the current header.
    bool BtnOKClick();
};

class TfoEmissaoOrcamentos : public QDialog {
    Q_OBJECT
public:
    explicit TfoEmissaoOrcamentos(QWidget* parent = nullptr);
    ~TfoEmissaoOrcamentos() override;
    EmissaoOrcamentosLogica& logica() { return *logica_; }
    void posiciona(int filial, int numero);

    GradeDados* DBGridOrc;
    QComboBox* ComboBoxOrcC;
    QLineEdit* EditOrcC;
    QSpinBox* SpinEditQtdCop;
    QCheckBox* cbMeiaPag;
    QCheckBox* cbAssina;
    QPushButton* BtnOK;
    QPushButton* BtnCancelar;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<EmissaoOrcamentosLogica> logica_;
    bool mostrado_ = false;
    QObject* letras_ = nullptr; // Alt and a letter press the buttons
};

} // namespace krav
