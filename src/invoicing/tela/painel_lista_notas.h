#pragma once
// The "Lista" tab of the invoice screen: the sort chooser `CbxOrdena`, the
// label of its order, the quick-search box `EdNota` and the read-only grid
// of the branch's documents, which reads its rows a page at a time from the
// list's cursor. Keyboard first: Enter on the chooser goes to the search
// box, Enter or Down on the search box to the grid.

#include "invoicing/tela/lista_notas.h"
#include "ui/modelo_dataset.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace krav {

class Banco;
class GradeDados;

/// The rows' colours of a grid over the documents with these columns
/// (`estiloLinhaNota` from the texts of its key, protocol, annulment and
/// system columns; one it lacks reads empty).
ModeloDataSet::RegraEstilo regraCoresNotas(const QStringList& campos);

class PainelListaNotas : public QWidget {
public:
    /// `notas`: the documents' cursor, open and kept on the branch by its
    /// owner; it must outlive the panel. `b`: where the name search reads
    /// the clients.
    PainelListaNotas(Table& notas, Banco& b, int filial, QWidget* pai = nullptr);
    ~PainelListaNotas() override;

    /// Rows the list's grid shows in the window at 1366x768: its pages and
    /// the cursor's first page are sized to them.
    static constexpr int kLinhasGrade = 30;

    ListaNotasLogica& logica() { return logica_; }
    /// The grid's fields, column by column (the last ones hidden: what the
    /// rows' colours read, `regraCoresNotas`, set on the grid's model).
    const QStringList& campos() const { return campos_; }

    QLabel* Label1;
    QLineEdit* EdNota;
    QComboBox* CbxOrdena;
    GradeDados* DbGrid_foMovFatura;

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void CbxOrdenaChange();

    ListaNotasLogica logica_;
    QStringList campos_;
    Banco& banco_;
    int filial_;
};

} // namespace krav
