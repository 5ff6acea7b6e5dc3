#pragma once
// Fields computed for a document's items written to their rows of one
// table (the items or their extension rows): one statement a row on the
// engine's own interface, built once for each list of fields and kept
// prepared on the connection, so a document whose items write the same
// fields pays for the statement once.

#include "invoicing/impostos/impostos_dados.h"

#include <QVariantList>
#include <optional>

namespace krav {

class Banco;
enum class TipoCampo;
}
struct sqlite3_stmt;
namespace krav {

class EscritaLinhasItens {
public:
    /// `chave`: the document's key as the engine binds it (Filial,
    /// Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA). With `criaSeFaltar`
    /// a row that does not exist yet is created.
    EscritaLinhasItens(Banco& b, QString tabela, QVariantList chave, bool criaSeFaltar);

    /// Writes `campos` to item `numItem`'s row; a working value the table
    /// does not keep is left out.
    void grava(int numItem, const CamposEscritos& campos);

private:
    struct Forma {
        std::vector<QString> nomes;
        std::vector<std::optional<TipoCampo>> tipos;
        QString atualiza, insere;
        // SQLite: the update's kept statement, while the connection's
        // generation of kept statements is `geracao`.
        sqlite3_stmt* sentenca = nullptr;
        quint64 geracao = 0;
    };
    int atualizaSqlite(Forma& f, int numItem, const std::vector<std::pair<QString, CamposEscritos::Valor>>& lista);
    Forma& forma(const std::vector<std::pair<QString, CamposEscritos::Valor>>& lista);

    Banco& b_;
    const QString tabela_;
    const QVariantList chave_;
    const bool criaSeFaltar_;
    std::vector<Forma> formas_;
    size_t ultima_ = 0;
};

} // namespace krav
