#pragma once
// The screen of a printed price list: the selection boxes its member uses,
// "OK" and "Cancelar", Enter to the next control, the member's password at
// first paint. One class for every member; the configuration decides.

#include "products/listas_preco.h"

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace krav {

class TfoListaPreco : public QWidget {
    Q_OBJECT
public:
    explicit TfoListaPreco(const ConfigListaPreco& config, QWidget* pai = nullptr);
    ~TfoListaPreco() override;

    /// Operation passwords (AutorizaSenhaFuncao unless a test replaces it).
    std::function<bool(int)> senha;

    /// What the boxes hold now.
    OpcoesLista opcoes() const;
    void btnOKClick();

    QSpinBox* SpinEdit1 = nullptr;          ///< "Copias"
    QLineEdit* mePaginaInicial = nullptr;
    std::array<QLineEdit*, 6> meNivIni{}, meNivFim{}; ///< levels 1..5 at [1]..[5]
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    QCheckBox *cbInativos = nullptr, *CheckBox1 = nullptr, *cbClassi = nullptr, *cbComissao = nullptr,
              *CheckBox2 = nullptr;
    QRadioButton *rbLista1 = nullptr, *rbLista2 = nullptr;
    QPushButton *btnOK = nullptr, *btnCancelar = nullptr;
    // Members with more boxes (null where the member has none).
    QComboBox* ComboBox1 = nullptr;                 ///< the order chooser
    QLineEdit *meInicial = nullptr, *meFinal = nullptr; ///< its range
    std::array<QComboBox*, 11> DBLCBoxVenc{};       ///< term choosers [1]..[10]
    std::array<QCheckBox*, 7> cbLista{};            ///< "Imprime Lista 1..6" [1]..[6]
    QComboBox* DBLookupComboBox1 = nullptr;         ///< level-5 chooser
    QCheckBox *cbSomenteComPreco = nullptr, *cbSaldo = nullptr, *cbListarCt = nullptr, *cbLista4 = nullptr;

    /// Fills the term and level-5 choosers from the branch's rows.
    void carregaEscolhas();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    const ConfigListaPreco& config_;
    bool pintou_ = false;
    QObject* letras_ = nullptr; // Alt and a letter press the buttons
    void ordemMudou();
};

/// Registers the members' screens with the form registry.
void registraFormulariosListasPreco();

} // namespace krav
