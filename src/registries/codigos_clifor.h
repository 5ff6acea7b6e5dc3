#pragma once
// The codes of clients, sellers, suppliers, carriers, banks and
// miscellaneous creditors: each branch's ranges in `Limitcod`, the category
// a code falls in, the last code given out in each range, and the dialog
// that proposes the next code of a category.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QWidget;

namespace krav {

class Banco;
class DataSet;

/// One range: first and last code, last code given out.
struct FaixaCodigo {
    qint64 inicio = 0, fim = 0, ultimo = 0;
    bool contem(qint64 codigo) const { return inicio <= codigo && codigo <= fim; }
};

/// The six categories in the order every rule visits them (1 clients,
/// 2 sellers, 3 suppliers, 4 carriers, 5 banks, 6 miscellaneous
/// creditors); the seventh range of the table belongs to none.
struct LimitesCodigo {
    bool existe = false; ///< the branch has its row
    std::array<FaixaCodigo, 6> faixas{};
    const FaixaCodigo& faixa(int categoria) const { return faixas[size_t(categoria - 1)]; }
};

inline constexpr int CategoriaClientes = 1;
inline constexpr int CategoriaFornecedores = 3;
inline constexpr int CategoriaDiversos = 6;
/// The code that never moves a range's last code.
inline constexpr qint64 CodigoSemAvanco = 30000;

/// Field suffix of a category ("Cli", "Ven", "For", "Tra", "Ban", "Div").
QString sufixoCategoria(int categoria);
/// The dialog's row captions for the current installation.
QStringList rotulosCategorias(int fatModNf);

/// The ranges of the dataset's current row (an empty dataset: no row).
LimitesCodigo leLimites(DataSet& limitcod);
/// The ranges of `filial` read from the database.
LimitesCodigo leLimites(Banco& b, int filial);

/// The category of a code: the last range, in the order above, that holds
/// it; 0 when none does (and always without a row).
int categoriaDoCodigo(const LimitesCodigo& l, qint64 codigo);

/// Mode "G": every range holding the code whose last code is below it
/// takes the code, in one statement under the row's lock; code 30000
/// changes nothing. True when a row was written.
bool avancaUltimoCodigo(Banco& b, int filial, qint64 codigo);
/// A cancelled include gives its code back: the category's last code goes
/// down by one only while it still is that code. True when it went down.
bool devolveUltimoCodigo(Banco& b, int filial, int categoria, qint64 codigo);

/// "Intervalo de Codigos": shows the six ranges ("%6d"), proposes the
/// chosen row's last code plus one under "PRÓXIMO" and returns what
/// "PRÓXIMO" holds when the dialog closes (the caller reads only that).
QString PedeCodigoCategoria(const LimitesCodigo& l, const QString& proposta, int fatModNf);

} // namespace krav
