#pragma once
// Writing a Paradox table (.db), with its memo file when it has memo
// fields and its primary index (.px) when it has key fields, for the files
// other programs or the support team read: the remote coupon hand-off and
// the support export of one document. Text goes in Windows-1252.

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace krav {

struct DefTabela;

/// One field: its name, its Paradox type (the library's pxf codes) and,
/// for text and memo fields, its size.
struct CampoParadox {
    QByteArray nome;
    char tipo = 0;
    int tamanho = 0;
};

/// The table's fields from the catalogue's definition: text as alpha (cut
/// to 255), numbers, money, dates, times, logicals, memos with a memo file.
std::vector<CampoParadox> camposParadox(const DefTabela& def);

class TabelaParadox {
public:
    TabelaParadox();
    ~TabelaParadox();
    TabelaParadox(const TabelaParadox&) = delete;
    TabelaParadox& operator=(const TabelaParadox&) = delete;

    /// Creates `arquivo` (overwriting) with `campos`, the first `chaves` of
    /// them the primary key. Memo fields go to `arquivoMemo`, which must be
    /// named when there are any. The error text, empty on success.
    QString cria(const QString& arquivo, const std::vector<CampoParadox>& campos, int chaves,
                 const QString& arquivoMemo = QString());
    /// One row, a value per field in their order (null: an empty field).
    QString insere(const QVariantList& valores);
    /// Closes the table; with key fields writes the primary index
    /// `arquivoIndice` first.
    QString fecha(const QString& arquivoIndice = QString());

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
};

} // namespace krav
