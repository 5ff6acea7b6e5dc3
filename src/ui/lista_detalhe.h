#pragma once
// The small lists that hang on one master row (a client's children,
// contacts, e-mail addresses, further addresses, an address's telephones):
// one frame, configured per list. The rows of the master's key are shown in
// key order; "Incluir" numbers the new row as the master's highest ordinal
// + 1 (one MAX query, no prompt), either posting it at once with its key or
// keeping it pending until "Gravar"; "Cancelar" of an include takes the row
// back whole in both styles, so a cancelled include never leaves a row.
//
// The logic runs without a window; the screens only bind controls to it.

#include "data/dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace krav {

class Banco;

struct ConfigListaDetalhe {
    QString tabela;         ///< catalogue name
    QStringList camposMestre; ///< leading key fields the master fills ("Filial", "Cod_Clifor")
    QString campoOrdinal;   ///< the last key field, numbered within the master
    bool postaAoIncluir = false; ///< the new row is posted with its key at once
    QString perguntaExcluir = QStringLiteral("Confirma exclusao do registro");
    /// Key fields, joined by "|", of "Clonar Registro P/ Outra Empresa";
    /// empty: the list is not copied.
    QString camposCopia;
    /// Fills or corrects fields before every post.
    std::function<void(DataSet&)> antesGravar;
    /// The list's checks before a post: an error text keeps the row in edit.
    std::function<QString(DataSet&)> valida;
    /// Told after a post (the e-mail list copies a client address).
    std::function<void(DataSet&, bool inclusao)> depoisGravar;
};

class ListaDetalheLogica {
public:
    explicit ListaDetalheLogica(ConfigListaDetalhe cfg, Banco* banco = nullptr);
    ~ListaDetalheLogica();

    const ConfigListaDetalhe& config() const { return cfg_; }
    Table& tabela() { return *tabela_; }

    /// Shows the rows of this master (values in camposMestre's order);
    /// an open edit is cancelled first.
    void defineMestre(const QVariantList& valores);
    const QVariantList& mestre() const { return mestre_; }
    bool temMestre() const { return !mestre_.isEmpty(); }
    bool vazia();

    /// The master's highest ordinal + 1 (1 for the first row).
    int proximoOrdinal();

    /// "I" include, "A" alter; empty while browsing.
    const QString& modo() const { return modo_; }
    bool editando() const { return !modo_.isEmpty(); }

    /// False without a master (nothing to number the row for).
    bool incluir();
    /// False on an empty list.
    bool alterar();
    /// False when a check or the post refused (the row stays in edit).
    bool gravar();
    void cancelar();
    /// Asks the configured question; true when the row was deleted.
    bool excluir();
    /// The current row into a company the user picks (while browsing).
    void copiaParaOutraEmpresa(QWidget* dono);

    /// Told after every change of state.
    std::function<void()> aoMudarEstado;

private:
    void muda(const QString& modo);

    ConfigListaDetalhe cfg_;
    std::unique_ptr<Table> tabela_;
    QVariantList mestre_;
    QString modo_;
    int incluido_ = 0; // the ordinal of a posted include, for its cancel
};

} // namespace krav
