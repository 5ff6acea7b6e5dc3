#pragma once
// The document list of the invoice screen ("Lista"): its search orders, each
// on an index of the documents whose first fields are the branch and the
// searched field, and the quick search that moves the list to the nearest
// document of what was typed. The window is PainelListaNotas
// (painel_lista_notas.h); this is what it does, without a window.

#include <QString>
#include <QStringList>
#include <functional>

namespace krav {

class Table;

class ListaNotasLogica {
public:
    /// `notas`: the list's cursor on the documents (the screen's header
    /// table), kept on the branch by its owner.
    ListaNotasLogica(Table& notas, int filial);

    /// The sort chooser's entries, in its order.
    static QStringList ordens();
    /// The header fields the list reads with each row: the grid's columns
    /// and what its colours and popup read (the client's name comes by its
    /// key). A document opened reads its whole row.
    static QStringList camposLidos();

    /// What a change of order leaves on the screen.
    struct Mudanca {
        QString ordem;       ///< the chooser's entry now
        QString rotulo;      ///< the label above the search box
        QString pesquisa;    ///< the search box's text
        bool focaPesquisa = false;
    };
    /// The chooser changed to `ordem`. "Nome Cliente" falls back to
    /// "Cod.Cliente", asks `pesquisaNome` for a client code (0: none) and,
    /// when one came, stands the list on that client's first document.
    /// False when the index could not be switched (the list keeps its old
    /// order) or the entry is unknown.
    bool mudaOrdem(const QString& ordem, const std::function<int()>& pesquisaNome, Mudanca& m);

    /// The search box changed: on the current order, the nearest document
    /// of the branch to the typed value (a whole number, or a date
    /// "dd/mm/aaaa" for "Data Entrada"). Empty or not a value of the
    /// field: the list stays and false.
    bool pesquisa(const QString& texto);

    const QString& ordem() const { return ordem_; }
    Table& notas() { return notas_; }

private:
    bool trocaIndice(const QString& indice);

    Table& notas_;
    int filial_;
    QString ordem_;
};

} // namespace krav
