#pragma once
// Fields computed for a document's items written to their rows of one
// table (the items or their extension rows): one statement a row on the
// engine's own interface, built once for each list of fields and kept
// prepared on the connection, so a document whose items write the same
// fields pays for the statement once.

#include "invoicing/impostos/impostos_dados.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

namespace krav {

class Banco;
enum class TipoCampo;
}
struct sqlite3_stmt;
namespace krav {

class LinhaConsulta;
struct LigadasSqlite;

/// A column's value as a row holds it, read before new values are
/// written; only numbers and texts are kept (anything else never matches).
struct ValorGuardado {
    bool nulo = true;
    double numero = 0;
    QString texto;
};
using LinhaGuardada = std::vector<ValorGuardado>;

/// Columns of a table read with a row so that a write can leave out the
/// fields that already hold their new value.
class ColunasGuardadas {
public:
    /// Names the catalogue does not know for `tabela` are left out. A
    /// column among `jaLidas` (the row's other columns, read from
    /// `primeiraLida` on) is taken from there instead of being read again.
    ColunasGuardadas(const QString& tabela, const QStringList& colunas, const QStringList& jaLidas = {},
                     int primeiraLida = 0);
    /// The columns to read after the others.
    const QStringList& colunas() const { return colunas_; }
    /// The guarded columns of `linha`, those of `colunas()` from `primeira`
    /// on.
    LinhaGuardada le(const LinhaConsulta& linha, int primeira) const;
    /// As `le`, its values appended to `destino`: one block for many rows.
    void leEm(const LinhaConsulta& linha, int primeira, std::vector<ValorGuardado>& destino) const;
    /// How many values `le` gives a row.
    size_t tamanho() const { return formas_.size(); }
    /// The place of a field (any case), -1 when not read.
    int indice(const QString& nome) const { return indice_.value(nome.toLower(), -1); }
    /// The guarded columns in their places, as one text: two objects with
    /// the same give every field the same place.
    const QString& assinatura() const { return assinatura_; }

private:
    enum class Forma { Numero, Texto, Nenhuma };
    QStringList colunas_;
    std::vector<Forma> formas_;
    // Each guarded column's place: >= 0 among the other columns, else
    // -1 - its place in `colunas_`.
    std::vector<int> lugares_;
    QHash<QString, int> indice_;
    QString assinatura_;
};

class EscritaLinhasItens {
public:
    /// `chave`: the document's key as the engine binds it (Filial,
    /// Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA). With `criaSeFaltar`
    /// a row that does not exist yet is created.
    /// `guardadas`: the columns the rows were read with, for `gravaMudados`
    /// (kept by the caller while this lives).
    EscritaLinhasItens(Banco& b, QString tabela, QVariantList chave, bool criaSeFaltar,
                       const ColunasGuardadas* guardadas = nullptr);

    /// Writes `campos` to item `numItem`'s row; a working value the table
    /// does not keep is left out.
    void grava(int numItem, const CamposEscritos& campos);
    /// As `grava`, leaving out the fields `atual` (the row as read with the
    /// guarded columns) already holds; none: the row was not read, every
    /// field is written. Whether anything was written.
    bool gravaMudados(int numItem, const CamposEscritos& campos, const LinhaGuardada* atual);
    /// The same with the row's `n` values at `atual` (none: not read).
    bool gravaMudados(int numItem, const CamposEscritos& campos, const ValorGuardado* atual, size_t n);

private:
    struct Forma {
        std::vector<QString> nomes;
        std::vector<std::optional<TipoCampo>> tipos;
        QString atualiza, insere;
        // Each field's place among the guarded columns (-1: not read).
        std::vector<int> guardada;
        // The forms of this list's fields that differed, by their mask.
        std::vector<std::pair<quint64, size_t>> partes;
        // SQLite: the update's kept statement, while the connection's
        // generation of kept statements is `geracao`, and what it holds
        // bound.
        sqlite3_stmt* sentenca = nullptr;
        quint64 geracao = 0;
        std::shared_ptr<LigadasSqlite> ligadas;
    };
    using Lista = std::vector<std::pair<QString, CamposEscritos::Valor>>;
    // `escolhidos`: the places in `lista` of the form's fields, in its
    // order; none: the form holds every field of `lista`.
    int atualizaSqlite(Forma& f, int numItem, const Lista& lista, const std::vector<size_t>* escolhidos);
    Forma& forma(const Lista& lista);
    bool gravaLista(int numItem, const Lista& lista, bool cria);
    bool gravaForma(Forma& f, int numItem, const Lista& lista, bool cria, const std::vector<size_t>* escolhidos = nullptr);

    Banco& b_;
    const QString tabela_;
    const QVariantList chave_;
    const bool criaSeFaltar_;
    const ColunasGuardadas* guardadas_;
    // The key as SQLite takes it, worked out once for every row: numbers,
    // and texts in UTF-8 (bound in place); empty when a part of it needs
    // the general binding.
    struct ParteChave {
        bool texto = false;
        qint64 numero = 0;
        QByteArray utf8;
    };
    std::vector<ParteChave> chaveSqlite_;
    std::vector<Forma> formas_;
    std::vector<size_t> mudados_;
    size_t ultima_ = 0;
};

} // namespace krav
