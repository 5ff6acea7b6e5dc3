#pragma once
// The series chooser's decisions ("Escolha o  modelo :"): the two numbering
// entries, the contingency box and the confirmation. The window
// (TfoEscolheNota) only shows them.

#include <QString>
#include <QStringList>
#include <functional>

namespace krav {

/// The model dialog of the run: whether it was ever made, and the item
/// index it last showed (the print selectors read it, confirmed or not).
struct EscolhaModeloNota {
    bool criada = false;
    int indice = 0;
};
EscolhaModeloNota& escolhaModeloNota();

class EscolhaSerieLogica {
public:
    /// Reads the branch row of TDMFilial and the installation; sets
    /// `TipoNumeracaoNota` to 0.
    EscolhaSerieLogica();

    QStringList itens;
    int selecionado = 0;
    bool scanVisivel = false;
    bool scanMarcado = false;

    /// A change of the selection: the contingency box is for "UNICA" only.
    void seleciona(int indice);
    /// Confirm: true closes with OK, the choice written to the numbering
    /// state; false keeps the dialog open.
    bool confirma();

    /// Right check (block names answer true when blocked); replaceable.
    std::function<bool(const QString&, bool)> temPermissao;

private:
    bool filialPermiteScan_ = false;
};

} // namespace krav
