#pragma once
// "Observações dos Fornecedores do Produto": one text for each of the
// product's six suppliers, kept in the product's ObsFornProd row. Made
// anew for each use and released when it closes.

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

namespace krav {

class Banco;

class TfoRecebeObsFornProd : public QDialog {
    Q_OBJECT
public:
    /// Reads the product's row, inserting it first when missing.
    TfoRecebeObsFornProd(Banco& b, int filial, int codReduz, QWidget* pai = nullptr);

    std::array<QLineEdit*, 6> EdObsForn{};
    QPushButton* JvXPButton1 = nullptr; ///< "Gravar"
    QPushButton* btnCancelar = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void JvXPButton1Click();
    Banco& b_;
    int filial_, codReduz_;
};

/// Shows the dialog for the product modally; true when "Gravar" wrote it.
bool EditaObservacoesFornecedor(Banco& b, int filial, int codReduz, QWidget* pai = nullptr);

} // namespace krav
