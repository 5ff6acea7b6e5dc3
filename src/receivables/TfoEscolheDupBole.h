#pragma once
// "Escolhe Impressao": after an invoice, which receivable document to print
// (bank slip, receivable note or receipt). It prints nothing; the caller
// reads the checked radio. The choice is kept for the run and preselected
// the next time; there is no cancel, so closing the window is the same as
// "OK". Values the caller hands it (the invoice's client and total) become
// the receipt screen's presets.

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace krav {

enum class EscolhaImpressao { Boleto, Duplicata, Recibo };

/// The choice kept between invoices ("Imprime Boleto" at start).
EscolhaImpressao& escolhaImpressaoLembrada();

class TfoEscolheDupBole : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int Cod_Clifor READ codClifor WRITE setCodClifor)
    Q_PROPERTY(double Vlr_Nota READ vlrNota WRITE setVlrNota)
public:
    explicit TfoEscolheDupBole(QWidget* parent = nullptr);

    QGroupBox* GrupoBox;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QPushButton* Button1;

    EscolhaImpressao escolha() const;

    int codClifor() const;
    void setCodClifor(int codigo);
    double vlrNota() const;
    void setVlrNota(double valor);

public slots:
    void Button1Click() { accept(); }
    /// The close box and Escape answer as "OK".
    void reject() override { accept(); }
};

} // namespace krav
