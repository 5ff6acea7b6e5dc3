#pragma once
// "Menu Empresa": the branch choice, opened modally by the company choice.
// Its "OK" loads the branch and shows a menu strip; the strip runs while
// this dialog's modal loop goes on with the dialog hidden, and closing the
// strip shows the dialog again. What it decides lives in EscolhaFilial.

#include "app/escolha_filial.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;

namespace krav {

class TMenuFilial : public QDialog {
    Q_OBJECT
public:
    explicit TMenuFilial(RegistroFormularios& registro = formularios(), QWidget* pai = nullptr);
    ~TMenuFilial() override;

    EscolhaFilial& logica() { return l_; }
    /// The menu strip shown by the last "OK", while it runs.
    QWidget* menuAberto() const { return menu_; }

    QLabel* Label1 = nullptr;        ///< "Filial"
    QComboBox* ComboBox1 = nullptr;  ///< branch names
    QPushButton* BotaoOK = nullptr;
    QPushButton* BotaoSair = nullptr;

public slots:
    void FormShow();
    void BotaoOKClick();
    void BotaoSairClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private slots:
    void menuFechado();

private:
    void mostraMenu(const QString& classe);
    void fechaOutrosFormularios();

    RegistroFormularios& registro_;
    EscolhaFilial l_;
    QPointer<QWidget> menu_;
};

/// Registers the branch choice ("TMenuFilial") and the cash opening
/// ("TfoAberturaCaixa") in the form registry.
void registraEscolhaFilial(RegistroFormularios& registro = formularios());

} // namespace krav
