#pragma once
// The screens of the price lists printed from picked products (model 2 and
// the list of installations 150 and 160): level and supplier choosers that
// rebuild the pick list, the list's boxes, "OK" and "Cancelar".

#include "products/listas_preco.h"
#include "products/listas_preco_selecao.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace krav {

class TfoListaPrecoSelecao : public QWidget {
    Q_OBJECT
public:
    explicit TfoListaPrecoSelecao(const ConfigListaPreco& config, QWidget* pai = nullptr);
    ~TfoListaPrecoSelecao() override;

    /// Refills the pick list from the choosers and ticks.
    void reconstroiLista();
    /// The options of a run; nothing when the month typed is not a month
    /// (told to the user).
    std::optional<OpcoesLista> opcoes() const;
    void btnOKClick();

    QRadioButton *rbTodos = nullptr, *rbSelecionar = nullptr;
    QComboBox* DBLookupComboBoxForn = nullptr;
    std::array<QComboBox*, 5> DBLookupComboBoxNiv{}; ///< [1]..[4]
    QListWidget* ListBox1 = nullptr;
    QPushButton *BtnSelec = nullptr, *btnOK = nullptr, *btnCancelar = nullptr;
    QCheckBox *CheckBox3 = nullptr;                   ///< "Exibir p/código"
    std::array<QLineEdit*, 5> edTitulo{};             ///< model 2, [1]..[4]
    std::array<QCheckBox*, 5> chkExibeLista{};
    QCheckBox *cbTracos = nullptr, *cbIpi = nullptr, *cbAtivos = nullptr, *chkSomenteComPreco = nullptr;
    QRadioButton *rbCodigo = nullptr, *rbReferencia = nullptr;
    QCheckBox *cbSaldo = nullptr, *cbCusto = nullptr, *cbMarkup = nullptr;
    QLineEdit* meMesAno = nullptr;
    QSpinBox* SpinEdit1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    const ConfigListaPreco& config_;
    bool modelo2_;
    bool mostrada_ = false;
    QObject* letras_ = nullptr; // Alt and a letter press the buttons
};

/// The month box's text ("03/2024") as "202403"; nothing when it is not a month.
std::optional<QString> anoMesDe(const QString& mesAno);

} // namespace krav
