#pragma once
// The till's client window: the four client searches over the branch's
// client grid, the two seller boxes, the operation choice and the F9 to F12
// buttons, driving a FrenteCaixa. The window only answers what the logic
// asks (TelaFrenteCaixa); every rule is in frente_caixa.h. Keyboard first:
// Enter moves to the next control, a scanner's keystrokes end in Enter, the
// function keys work from any control.

#include "data/dataset.h"
#include "pos/frente_caixa.h"

#include <QWidget>

class QCheckBox;
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace krav {

class GradeDados;

class TfoFrenteCaixaCliente : public QWidget, public TelaFrenteCaixa {
    Q_OBJECT
public:
    explicit TfoFrenteCaixaCliente(QWidget* parent = nullptr);
    ~TfoFrenteCaixaCliente() override;

    FrenteCaixa& logica() { return *logica_; }

    QLabel* L_PDV;
    QLabel* lNumero;
    QLineEdit *meCodClifor, *edNomeClifor, *edFantasia, *edCPF;
    GradeDados* DBGrid1;
    QLineEdit *DBEdit1, *edVend2;
    QLabel *lVend1, *lVend2;
    QRadioButton* rgOperacao[3];
    QCheckBox* chkImprimirEspelhoCupom;
    QCheckBox* cbComTroca;
    QPushButton *BtnProdutos, *Button2, *btnOrcamento, *btnCancCup;

    // TelaFrenteCaixa
    int clienteSelecionado() override;
    void posicionaCliente(int codigo) override;
    int vendedor1() override;
    int vendedor2() override;
    void travaVendedor(int codigo) override;
    int operacao() override;
    void foca(const QString& controle) override;
    void escreveNomePesquisa(const QString& texto) override;
    void mostraFichaCadastral(int cliente, const QDate& inicio, const QDate& fim) override;
    ResumoDuplicatasCliente mostraDuplicatasCliente(int cliente, bool todasLojas) override;
    void mostraItens() override;
    void emiteCarne() override;
    void mostraOrcamento() override;
    void mostraCancelaCupom() override;
    bool mostraSangria() override;
    void mostraAdministracaoTef() override;
    std::optional<QString> escolheGerenciador() override;
    void espera(int ms) override;
    void habilitaBotoes(bool f9, bool f10) override;
    void fecha() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    /// The search edit `edit` moved the grid: index and key by edit.
    void pesquisa(QLineEdit* edit);
    void mostraVendedor(QLineEdit* edit, QLabel* nome);
    /// The client list in another order (empty: the code).
    void trocaOrdem(const QString& indice);
    void atualiza();
    /// Runs a handler of the logic, an engine error shown and the window kept.
    void executa(const std::function<void()>& acao);
    /// A form of the registry shown modally; false when it is not built.
    bool mostraFormulario(const QString& classe, const std::function<void(QObject&)>& prepara = {});

    std::unique_ptr<FrenteCaixa> logica_;
    Table clientes_{QStringLiteral("Clifor")};
    bool fechando_ = false;
    bool emAcao_ = false;
};

/// "PDV " and the station's till code ("ConfigTirvel.ini", section "PDV",
/// key "CodigoECF"), "PDV 1" without one; and the till number it gives.
QString LegendaPdv();
int NumeroPdv(const QString& legenda);

void registraFormularioFrenteCaixa();

} // namespace krav
