#pragma once
// "Consulta Duplicatas por Vencimento" (logic ConsDupliVenctoLogica). The
// filter on top, the list (several rows can be marked), the settlement grid
// and the totals; pop-ups on both grids. Keyboard first: Enter goes to the
// next control and presses the button it stands on; the menu key opens a
// grid's pop-up. The four dates and "Data Atual" are kept per station, as
// are the list's columns.

#include "receivables/consulta_vencimento.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace krav {

class GradeDados;
class GradeDuplicatas;

class TFoConsDupliVencto : public QDialog {
    Q_OBJECT
public:
    explicit TFoConsDupliVencto(QWidget* parent = nullptr);
    ~TFoConsDupliVencto() override;

    ConsDupliVenctoLogica logica;

    QLineEdit *edVencDe, *edVencAte, *edEmiDe, *edEmiAte;
    QComboBox* cbTipo;
    QLabel* lCliente;
    QLineEdit* edCliente;
    QPushButton* btCliente;
    QLineEdit* edContratante;
    QPushButton* btContratante;
    QCheckBox* cbSoAPrazo;
    QCheckBox* cbAtualizaSaldo;
    QLineEdit* edDataAtual;
    QPushButton* btIniciar;
    QPushButton* btProximo;
    QPushButton* btFechar;
    QWidget* painelEmpresa;
    QComboBox* cbEmpresa;
    QPushButton* btSelecionar;
    GradeDuplicatas* gradeLista;
    GradeDados* gradeBaixas;
    QLabel *lTotal, *lPago, *lSaldo, *lAtraso, *lPercentual;

    /// The marked rows' keys.
    std::vector<ChaveDuplicata> marcadas();
    void menuLista(const QPoint& onde);
    void menuBaixas(const QPoint& onde);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void executa(const std::function<void()>& acao);
    void leCampos();
    void mostra();
    bool aberta_ = false;
};

/// Registers the screen; callers open it with AbreConsDupliVencto.
void registraTelaConsDupliVencto();
/// Opens the inquiry for `cliente` (its code in the client field), with
/// `SistemaDuplicata` as the caller set it; asks `AcessoConsDuplicatasReceber`
/// first when the program was started by the launcher.
void AbreConsDupliVencto(int cliente);

} // namespace krav
