#pragma once
// The balance of one product and month by colour, store and size: one line
// per colour (the deposit code stands for the colour) and store, one
// column per size (the product's first ten, in the order of their codes),
// and beside each size the quantity out with clients on approval. For some
// installations the lines of the other stores follow, read from their own
// data directories (services/diretorios_lojas.h). It only reads balances.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace krav {

class Banco;
struct Contexto;

inline constexpr int ColunasTamanho = 10;

struct LinhaSaldosProduto {
    QString cor; ///< "AZUL (3)"; empty when no colour has the deposit's code
    int loja = 0;
    std::array<double, ColunasTamanho> tamanho{};
    std::array<double, ColunasTamanho> condicional{};
    /// "AZUL (3) | 1 | 5 2 0 ... | 0 1 0 ...": the line as the tests compare it.
    QString texto() const;
};

struct SaldosPorProduto {
    /// Titles of the ten size columns: the sizes, or "Qtd" for a product
    /// without sizes; empty past the last size.
    QStringList titulos;
    std::vector<LinhaSaldosProduto> linhas;
    /// Stores whose lines were read: number -> name, for the "Nome Loja" column.
    std::vector<std::pair<int, QString>> nomesLojas;
    /// Messages of the current store's sizes with stock but not registered.
    QStringList avisos;
};

/// Whether "Todas as Lojas" is offered: installations 167 and 207, and 51
/// for the levels "ADM" and "SUP"; never when the named right is refused.
bool mostraTodasLojas(int fatModNf, const QString& nivelUsuario, bool direitoRecusado);

/// A store read besides the current one.
struct LojaConsultada {
    int loja = 0;
    QString diretorio;
    QString nome;
};
/// The other stores of the installation: 51 stores 1 to 7, 167 the same
/// without store 5, any other the company list's rows; never the current.
std::vector<LojaConsultada> outrasLojas(const Contexto& c);

/// Told while the company list's stores are read: stores done, of how many.
using AndamentoLojas = std::function<void(int feitas, int total)>;

/// Runs the query for the month "YYYYMM" and product, of the current
/// store and, with `todasLojas`, of the other stores.
SaldosPorProduto ConsultaSaldosPorProduto(Banco& b, const Contexto& c, const QString& anoMes, int produto,
                                          bool todasLojas, const AndamentoLojas& andamento = {});

/// Writes the lines into the work table `Tmp019` of this connection only
/// (a TEMP table, so two stations never share it), emptied first.
void gravaTmp019(Banco& b, const SaldosPorProduto& s);

} // namespace krav
