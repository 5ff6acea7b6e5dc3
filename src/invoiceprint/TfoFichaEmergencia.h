#pragma once
// The emergency-sheet dialogs the document save opens for installations
// that carry dangerous goods: the sheet per product (the user moves through
// the items and prints those that need one), the sheets per UN number
// (Enter prints one sheet per number in turn) and the envelope.

#include "invoiceprint/fichas_emergencia.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace krav {

/// Where a sheet goes: the preview by default (tests note it instead).
std::function<void(const RelatorioGrafico&)>& mostraFichaEmergencia();

/// The items of a document as the sheets list them.
struct ItemFicha {
    int numItem = 0, codReduz = 0;
    QString formula, descricao;
    QString nome1, nome2, classe, onu;  ///< of the item's product
};
std::vector<ItemFicha> itensFichaEmergencia(Banco& b, const ChaveFichaOnu& k);

/// Enter moves to the next control, as on the program's other forms.
class DialogoFicha : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class TfoFichaEmergencia : public DialogoFicha {
public:
    TfoFichaEmergencia(Banco& b, const ChaveFichaOnu& k, QWidget* pai = nullptr);
    QTableWidget* grade = nullptr;
    QLineEdit *NOME2 = nullptr, *Classe = nullptr, *Cod_Onu = nullptr;
    QFrame* painel = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    /// The colour panel's class of the current item (0, 3 or 9).
    int classeAtual() const;
    void Button1Click();

private:
    void dsProdDataChange();
    std::vector<ItemFicha> itens_;
};

class TfoFichaEmergenciaExport : public DialogoFicha {
public:
    TfoFichaEmergenciaExport(Banco& b, const ChaveFichaOnu& k, QWidget* pai = nullptr);
    QTableWidget* grade = nullptr;
    QLineEdit* edOnu = nullptr;
    QPushButton *btImprimir = nullptr, *btFechar = nullptr;
    void btImprimirClick();

private:
    void CarregaItensOnuFichaEmergencia();
    Banco& b_;
    ChaveFichaOnu k_;
    QStringList onus_;
    qsizetype atual_ = 0;
};

class TfoEnvelopeFichaEmergencia : public DialogoFicha {
public:
    explicit TfoEnvelopeFichaEmergencia(QWidget* pai = nullptr);
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    DadosEnvelope dados() const;
    void Button1Click();
};

/// The envelope of the run: made once, its boxes kept between documents.
TfoEnvelopeFichaEmergencia& envelopeFichaEmergencia();

} // namespace krav
