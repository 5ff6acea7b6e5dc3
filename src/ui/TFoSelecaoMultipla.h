#pragma once
// "Filtro de Seleção Multipla :": the window of the multi-selection lookup.
// The list, the search and the selection live in SelecaoMultiplaLogica;
// the window shows them and turns clicks and keys into its events.

#include "print/selecao_multipla.h"

#include <QDialog>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace krav {

class GradeDados;

class TFoSelecaoMultipla : public QDialog {
    Q_OBJECT
public:
    explicit TFoSelecaoMultipla(SelecaoMultiplaLogica& logica, QWidget* pai = nullptr);

    SelecaoMultiplaLogica& logica() { return l_; }
    /// The list confirmed with F3 (valid once the dialog was accepted).
    const QString& resultado() const { return resultado_; }

    QComboBox* CbxCampoPesquisa;
    QLineEdit* EditLocaliza;
    QComboBox* CbxFtLogico;
    QPushButton* BtnLocaliza;
    GradeDados* DbgLista;
    QFrame* PCentral;
    QPushButton* BtnSel;
    QPushButton* BtnDel;
    QPushButton* SpeedButton2;
    QPushButton* Btn_sel;
    QPushButton* Btn_cancela;
    QPushButton* Btn_SelectFiltro;
    QGroupBox* GrpSelecao;
    QTableWidget* DBGrid2;

    // ---- events ---------------------------------------------------------------
    void BtnLocalizaClick();
    void BtnSelClick();
    void BtnDelClick();
    void SpeedButton2Click();
    void Btn_SelectFiltroClick();
    void Btn_selClick();
    void DbgListaTitleClick(int coluna);
    void DbgListaCellClick();
    void DbgListaDblClick();
    void DbgListaMouseUp();
    void PCentralDblClick();
    /// Shows the logic's state again (selection grid, buttons, list columns).
    void mostraEstado();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void leControles();
    std::vector<DataSet::Registro> linhasMarcadas() const;

    SelecaoMultiplaLogica& l_;
    QString resultado_;
    std::unique_ptr<QObject> letras_; ///< the answer to Alt and a button's letter
};

/// Opens the lookup over the list the fragments describe (see
/// PedidoSelecaoMultipla), pre-selecting the codes of `alvo`. On F3 the new
/// list goes to ResultadoSelecaoMultipla and into `alvo` (when given) and is
/// returned; on Esc or "Cancela Seleção" nothing changes and nothing is
/// returned. `banco`: the list's database (null: the company's).
std::optional<QString> PesquisaSelecaoMultipla(Banco* banco, const PedidoSelecaoMultipla& pedido, QLineEdit* alvo);

} // namespace krav
