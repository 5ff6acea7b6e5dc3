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
#include "invoicing/gravacao/gravacao_nota.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace krav {

class Banco;

/// The list's cursor: the documents of one branch in the primary key's
/// order (number, type, client, entry date) with the client's name, read
/// a page at a time from the last row read, each page one statement that
/// brings the names along. Only the fields the list shows and its key;
/// read-only.
class NotasDaFilial : public DataSet {
public:
    explicit NotasDaFilial(Banco* b = nullptr);
    /// The branch listed from the next open on.
    void defineFilial(int filial) { filial_ = filial; }
    /// Stands on the first row of the number or the next one (past the
    /// last: on the last row).
    void vaiParaNumero(int numero);

protected:
    void abre() override;
    void fecha() override {}
    Linhas buscaInicio(int n) override;
    Linhas buscaFim(int n) override;
    Linhas buscaDepois(const Linha& ref, int n) override;
    Linhas buscaAntes(const Linha& ref, int n) override;

private:
    /// `n` rows at most of the branch's read `trecho`, in the key's order or
    /// against it, handed in the key's order.
    Linhas le(int trecho, QVariantList valores, bool desc, int n);
    Linhas vizinhas(const Linha& ref, int n, bool frente);
    int filial_ = 0;
};

/// The list of the branch's documents, with the client's name.
class ListaNotasSimples {
public:
    explicit ListaNotasSimples(Banco* b = nullptr);

    NotasDaFilial QNotas;

    void abre(int filial);
    /// The search field: positions on the first row of the number typed
    /// (empty or not a number: the list stays where it is). True when a
    /// row of that number exists.
    bool pesquisa(const QString& texto);
    /// The row the list stands on, when any.
    std::optional<ChaveDocumento> selecionada();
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
