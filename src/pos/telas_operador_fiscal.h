#pragma once
// The fiscal operator's windows over operador_fiscal.h: "Cancela Ultimo
// Cupom" (the branch's documents, the last coupon found for the last
// sale's client), "Emissão abertura / sangria" and "Emissão da leitura da
// memória fiscal". Keyboard first: Enter moves to the next control, Esc
// closes.

#include "data/dataset.h"
#include "pos/operador_fiscal.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class GradeDados;

class TfoCancelaCupom : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int ClienteUltimaVenda MEMBER clienteUltimaVenda_)
    Q_PROPERTY(int NumeroVenda MEMBER numeroVenda_)
public:
    explicit TfoCancelaCupom(QWidget* parent = nullptr);
    ~TfoCancelaCupom() override;

    CancelaUltimoCupom logica;
    GradeDados* DbGrid1;
    QLineEdit* EdNota;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QPushButton *BotaoExcluir, *BotaoFechar;

    void BotaoExcluirClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void posiciona();
    void trocaOrdem(int indice);
    Table notas_{QStringLiteral("Notas")};
    int clienteUltimaVenda_ = 0;
    int numeroVenda_ = 0;  ///< the sale the till prepares (0: the branch's newest)
};

class TfoEmiteAberturaSangria : public QDialog {
    Q_OBJECT
public:
    explicit TfoEmiteAberturaSangria(QWidget* parent = nullptr);
    QComboBox* ComboBox1;
    QLineEdit* Valor;
    QPushButton *Button1, *Button2;
    void Button1Click();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;
};

class TfoRelMemoriaFiscal : public QDialog {
    Q_OBJECT
public:
    explicit TfoRelMemoriaFiscal(QWidget* parent = nullptr);
    QLineEdit *MaskEdit1, *MaskEdit2;
    QPushButton *Button1, *Button2;
    void Button1Click();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;
};

/// The invoice screen's deletion of a listed document (the screen made
/// when missing, standing on the document).
bool ExcluiNotaListada(const DocumentoListado& doc);

void registraTelasOperadorFiscal();

} // namespace krav
