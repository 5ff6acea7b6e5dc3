#pragma once
// The correction-run screens: "OK" runs the run with a progress bar and
// closes the screen. One window, configured per run and registered as
// TfoAtualizaSaldoLoteMP, TfoAtualizaCodMunicipio and
// TfoCorrigeSituacaoPedido.

#include "products/correcoes.h"

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace krav {

struct ConfigCorrecao {
    const char* formulario; ///< object name ("foCorrigeSituacaoPedido")
    const char* titulo;
    bool temCancelar;
    std::function<qint64(const AndamentoCorrecao&)> executa;
};

class TfoCorrecao : public QWidget {
    Q_OBJECT
public:
    explicit TfoCorrecao(ConfigCorrecao cfg, QWidget* pai = nullptr);

    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancelar = nullptr;

    void BtnOkClick();

private:
    ConfigCorrecao cfg_;
};

ConfigCorrecao configSaldoLotes();
ConfigCorrecao configCodMunicipio();
ConfigCorrecao configSituacaoPedidos();

void registraFormulariosCorrecao();

} // namespace krav
