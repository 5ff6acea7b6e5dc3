#pragma once
// "Emissão de Recibo Genérico" (logic EmiteReciboLogica in recibo.h). The
// menu shows it on its own; callers that open it for an invoice fill the
// presets (and may fill the first reference line) and show it modally.

#include "receivables/recibo.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

/// The look-up over the clients of the current branch, one pick into `alvo`;
/// true when one was chosen.
bool pesquisaClienteFilial(Banco& b, QLineEdit* alvo);

class TfoEmiteRecibo : public QDialog {
    Q_OBJECT
public:
    explicit TfoEmiteRecibo(Banco& b, QWidget* parent = nullptr);

    EmiteReciboLogica logica;

    QLineEdit* edCodigo;
    QLineEdit* edNome;  ///< read-only
    QPushButton* btPesquisa;
    QLineEdit* edValor;
    QLineEdit* edCheque;
    QLineEdit* edBanco;
    QLineEdit* edAgencia;
    QLineEdit* edRefPagto1;
    QLineEdit* edRefPagto2;
    QLineEdit* edVias;
    QLineEdit* edData;
    QLabel* Extenso;  ///< hidden: the amount in words
    QPushButton* BotaoImprimir;
    QPushButton* BotaoFechar;
    QPushButton* BotaoAjuda;

public slots:
    void BotaoImprimirClick();
    void BotaoPesquisaClick();
    void BotaoAjudaClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraCliente();
    void mostraValor();
    void leValor();
    void leCaixas();
};

} // namespace krav
