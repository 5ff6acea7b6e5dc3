#pragma once
// "Baixa de Duplicatas": the settlement screen. Tab "Lista" holds the client
// panel (three search edits and the client grid) or the receivable panel
// (the receivable grid, the totals bar, the settlement grid and the
// buttons); tab "Baixa" edits one settlement. Keyboard first: Enter goes to
// the next control and presses the button it stands on; Enter on the client
// grid takes the client; Escape on "Baixa" drops the settlement, elsewhere
// closes the screen. A caller sets the call-in values (properties
// `BancoDadosBaixa`, `FilialChamada`, `ClienteChamada`, `DuplicataChamada`,
// `AcaoChamada`) before showing it. Decisions are in BaixaDupliLogica.

#include "receivables/baixa_tela.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace krav {

class GradeDados;
class GradeDuplicatas;

class TFoBaixaDupli : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString BancoDadosBaixa READ bancoDadosBaixa WRITE setBancoDadosBaixa)
    Q_PROPERTY(QString FilialChamada READ filialChamada WRITE setFilialChamada)
    Q_PROPERTY(QString ClienteChamada READ clienteChamada WRITE setClienteChamada)
    Q_PROPERTY(QString DuplicataChamada READ duplicataChamada WRITE setDuplicataChamada)
    Q_PROPERTY(QString AcaoChamada READ acaoChamada WRITE setAcaoChamada)
public:
    explicit TFoBaixaDupli(QWidget* parent = nullptr);
    ~TFoBaixaDupli() override;

    BaixaDupliLogica logica;

    QTabWidget* Abas;
    QStackedWidget* Paineis;
    // ---- client panel
    QLineEdit* edCodClifor;
    QLineEdit* edClifor;
    QLineEdit* edFantasia;
    QLabel* lContabilidade;
    QComboBox* cbEmpresa;
    GradeDados* gradeClientes;
    QPushButton* Button1;  ///< "OK"
    QPushButton* Button2;  ///< "Fechar"
    // ---- receivable panel
    QLineEdit* Edit1;
    QCheckBox* CheckBox1;  ///< "Só em aberto"
    GradeDuplicatas* gradeDuplicatas;
    QLabel *lVencido, *lVencer, *lTotal, *lLimite, *lSaldo;
    GradeDados* gradeBaixas;
    QPushButton* Button4;         ///< "Recibo"
    QPushButton* BotaoIncluir;    ///< "Baixar"
    QPushButton* BotaoExcluir;    ///< "Excluir"
    QPushButton* BotaoAlterar;    ///< "Alterar"
    QPushButton* btSegVia;        ///< "2ª Via Carnê"
    QPushButton* Button3;         ///< "Voltar"
    QPushButton* BotaoFechar;     ///< "Fechar"
    // ---- the "Baixa" tab
    QLineEdit *edCliente, *edNomeCliente, *edDuplicata, *edDataEnt, *edDiasAtraso;
    QLabel* lDiasAtraso;
    QLineEdit* MEDataPag;     ///< "Data da Baixa"
    QLineEdit* MEDataCon;     ///< "Data Contabil"
    QComboBox* cbHistorico;   ///< "Historico"
    QLineEdit* DBEdit4;       ///< "Valor"
    QComboBox* cbFluxo;       ///< "Fluxo Caixa"
    QComboBox* cbHistCaixa;   ///< "Hist.Caixa"
    QComboBox* cbContraFluxo; ///< "Contra Part. Fluxo"
    QLineEdit* edContaContabil;  ///< "Cont.Part.Contabil"
    QComboBox* cbBanco;       ///< "Banco"
    QLineEdit* edCheque;      ///< "Cheque"
    QComboBox* cbOperador;    ///< "Operador"
    QLineEdit* DBEdit10;      ///< "Valor Recebido"
    QLineEdit* edTroco;       ///< "Troco"
    QComboBox* DBLookupComboBox8;  ///< "Forma Pagto."
    QComboBox* cbNegocio;     ///< "Cod. Negócio"
    QLineEdit *edObs1, *edObs2;
    QGroupBox* gbDesconto;    ///< " Desconto "
    QLineEdit* edDesconto;
    QCheckBox* cbPer;         ///< "Percentual"
    QCheckBox* cbVlr;         ///< "Valor"
    QPushButton* BotaoOk;
    QPushButton* BotaoCancelar;

    QString bancoDadosBaixa() const { return logica.BancoDadosBaixa; }
    QString filialChamada() const { return logica.FilialChamada; }
    QString clienteChamada() const { return logica.ClienteChamada; }
    QString duplicataChamada() const { return logica.DuplicataChamada; }
    QString acaoChamada() const { return logica.AcaoChamada; }
    void setBancoDadosBaixa(const QString& v) { logica.BancoDadosBaixa = v; }
    void setFilialChamada(const QString& v) { logica.FilialChamada = v; }
    void setClienteChamada(const QString& v) { logica.ClienteChamada = v; }
    void setDuplicataChamada(const QString& v) { logica.DuplicataChamada = v; }
    void setAcaoChamada(const QString& v) { logica.AcaoChamada = v; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    /// Runs a handler with the fields read into the settlement first and
    /// the screen shown from the logic after.
    void executa(const std::function<void()>& acao);
    void leBaixa();
    void mostraBaixa();
    void mostraTela();
    void rotulaGrades();
    bool aberta_ = false;
    bool mostrando_ = false;
};

/// Registers the settlement screen for the callers that open it.
void registraTelaBaixaDuplicatas();

} // namespace krav
