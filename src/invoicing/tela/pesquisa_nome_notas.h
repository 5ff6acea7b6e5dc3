#pragma once
// Finding the client of a document by name for the invoice list's search
// by client: the branch's clients and suppliers in the name index's order,
// positioned on the first name that begins with what was typed (case
// ignored) by one seek per keystroke; no match leaves the row where it was.

#include "data/dataset.h"

#include <QDialog>
#include <QString>

class QLineEdit;

namespace krav {

class Banco;
class GradeDados;

/// The cursor of the dialog, without a window.
class PesquisaNomeCliNotas {
public:
    PesquisaNomeCliNotas(Banco& b, int filial);
    /// Rows of the dialog's grid.
    static constexpr int kLinhasGrade = 30;

    Table& clientes() { return clientes_; }
    /// Positions on the first name beginning with `texto`; false (the row
    /// unchanged) when none does.
    bool posiciona(const QString& texto);
    /// `Cod_Clifor` of the current row; 0 on an empty list.
    int codigoAtual();

private:
    Table clientes_;
};

/// The code the last search chose; 0 when cancelled or closed.
int& ClientePesquisadoNotas();

/// "Pesquisa nome de cliente/fornecedor das notas".
class TfoPesqNomeCliNotas : public QDialog {
public:
    TfoPesqNomeCliNotas(Banco& b, int filial, QWidget* pai = nullptr);
    ~TfoPesqNomeCliNotas() override;

    QLineEdit* Edit1;
    GradeDados* Grade;

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    PesquisaNomeCliNotas pesquisa_;
};

/// Shows the search modally; the chosen code (also in
/// `ClientePesquisadoNotas`), 0 for none.
int PesquisaNomeClienteNotas(Banco& b, int filial);

} // namespace krav
