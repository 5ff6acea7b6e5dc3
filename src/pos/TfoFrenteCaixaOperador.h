#pragma once
// "Operador": the seller who works the till, chosen before the till opens
// (installation 69). "OK" keeps the chosen seller for the till's next sales;
// "Cancelar" keeps the one chosen before.

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QTableWidget;

namespace krav {

class Banco;

struct VendedorOperador {
    int codigo = 0;
    QString nome;
};
/// The branch's sellers, by code.
std::vector<VendedorOperador> VendedoresOperador(Banco& b, int filial);

class TfoFrenteCaixaOperador : public QDialog {
    Q_OBJECT
public:
    explicit TfoFrenteCaixaOperador(QWidget* parent = nullptr);
    QLabel* lFantasia1;
    QLabel* lFantasia2;
    QTableWidget* Grade;
    /// "OK": the seller of the current row; without one the dialog stays.
    void BotaoOkClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::vector<VendedorOperador> vendedores_;
};

void registraFormularioOperadorCaixa();

} // namespace krav
