#pragma once
// The processing-service invoice's list: the branch's documents (every
// type, by number, type, client and entry date, with the client's name)
// paged from the engine and sought by number; the alteration, which brings
// the labour lines of the companion back onto the goods document; and the
// deletion of a document with everything that hangs on it. Both writes
// take every lock first (a way out writes nothing) and then run in one
// transaction.

#include "core/moeda.h"
#include "data/dataset.h"
#include "invoicing/gravacao_nota.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace krav {

class Banco;

class ListaNotasSimples;

/// The clients' names of the list's look-up `Nome`. A name not yet read
/// is read with those of the rows that follow the row asking, a grid's
/// page in one statement, so a page costs one read however many clients
/// it shows. What was read ahead is dropped whenever the list reloads (as
/// the list's own look-up values are). Never opened.
class NomesClientesLista : public Table, private ObservadorDataSet {
public:
    NomesClientesLista(ListaNotasSimples& lista, Banco* b);
    ~NomesClientesLista() override;
    QVariant Lookup(const QString& campos, const QVariantList& valores, const QString& resultado) override;

private:
    void avisoDataSet(DataSet& ds, AvisoDataSet a) override;
    void lePagina();
    ListaNotasSimples& lista_;
    QHash<qint64, QString> nomes_; ///< client -> name, of the last page read
};

/// The list's cursor over `Notas` of one branch, with the look-up `Nome`.
class ListaNotasSimples {
public:
    explicit ListaNotasSimples(Banco* b = nullptr);

    Table QNotas;
    NomesClientesLista TClifor;

    void abre(int filial);
    /// The search field: positions on the first row of the number typed
    /// (empty or not a number: the list stays where it is). True when a
    /// row of that number exists.
    bool pesquisa(const QString& texto);
    /// The row the list stands on, when any.
    std::optional<ChaveDocumento> selecionada();

private:
    friend class NomesClientesLista;
    int filial_ = 0;
};

/// What the alteration hands to the entry screen.
struct AlteracaoNotaSimples {
    ChaveDocumento chave;
    bool descontoNaMaoDeObra = false;
    Moeda desconto;
    QStringList observacoes;
    QString transferencia;       ///< `edTricms`
    std::array<QString, 6> dias; ///< `ed1`..`ed6`
};

/// The header's `Prazo` cut into the six day fields (3 characters each).
std::array<QString, 6> diasDoPrazo(const QString& prazo);

/// The support telephone shown after the deletion's consistency errors
/// (setting KRAV_FONE_SUPORTE).
QString foneSuporte();

class ManutencaoNotaSimples {
public:
    explicit ManutencaoNotaSimples(Banco& b);

    /// The operation password prompt (AutorizaSenhaFuncao by default).
    std::function<bool(int)> autorizaSenha;

    /// "Alterar" on the row `k`: password 77, the discount, the labour
    /// lines back from the companion (only for installations that itemize
    /// it: a summary line is no labour line) in one transaction, the
    /// observations, transfer and days. nullopt when refused or stopped.
    std::optional<AlteracaoNotaSimples> alteracao(const ChaveDocumento& k, int fatModNf);

    /// "Excluir" on the row `k`. True when the document was deleted.
    bool exclusao(const ChaveDocumento& k);

private:
    Banco& b_;
};

} // namespace krav
