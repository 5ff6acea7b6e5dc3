#pragma once
// The "Observações" tab of the invoice window: the document's observation
// lines in a read-only grid, the line box and its buttons, and the hidden
// free-text panel. What each button does is ObservacoesNota's.

#include "invoicing/tela/observacoes_nota.h"

#include <QWidget>

class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace krav {

class GradeDados;
class TDMMovPed;

class PainelObservacoesNota : public QWidget {
    Q_OBJECT
public:
    /// `gravarNota` is "Gravar Nota" (the window's document save).
    PainelObservacoesNota(TDMMovPed& dm, QPushButton* gravarNota, QWidget* pai = nullptr);
    ~PainelObservacoesNota() override;

    ObservacoesNota logica;
    GradeDados* grade;
    QLineEdit* OBSERFAT;
    QPushButton *btIncluirObs, *btAlterarObs, *btExcluirObs, *btGravarObs, *btCancelarObs, *btInsereObs;
    QFrame* painelTexto;
    QPlainTextEdit* memo;
    QPushButton *btInsereTextoObs, *btLimpaTextoObs, *btVoltarObs;

    /// The tab shown (`TabSheet6Show`).
    void mostrada();

private:
    void aplica();
    QPushButton* gravarNota_;
};

} // namespace krav
