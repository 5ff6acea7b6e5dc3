#pragma once
// The item entry's pure rules: the product search panel's orders and the
// extended code of the clothing installations, the item CFOP the product
// gives, the discount-list entries, the list prices, the minimum price and
// the net weight of an imported item. MovFaturaLogica applies them to the
// current rows (movfatura_produto.cpp).

#include "core/moeda.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace krav {

/// Entries of the search order box `ComboBoxOrdem`, from 0.
enum class OrdemPesquisaItens { Codigo, Nome, Referencia, RefFornecedor, Formula };
/// Rows the search grid reads per seek: the product found and those after
/// it that the grid shows.
inline constexpr int LinhasGradePesquisaProduto = 9;
const QStringList& entradasOrdemPesquisa();
/// The product index an order searches on (empty: the primary key).
QString indiceOrdemPesquisa(OrdemPesquisaItens o);

/// A code typed in "CODIGO" order, as the installations with the extended
/// code read it: the product (characters 1-8), the colour (9-11) only at
/// exactly 11 characters and only where colours are used, the size (12-14)
/// only at exactly 14. Without the extended code the whole text is the
/// product. `produto` empty: the text is no whole number.
struct CodigoDigitado {
    std::optional<int> produto;
    QString cor;
    QString tamanho;
};
CodigoDigitado leCodigoDigitado(const QString& texto, int fatModNf);

/// Declares the colour (`Cores`) and size (`Tamanhos`) tables the extended
/// code looks up. Safe to call again.
void registraCoresETamanhos();

/// What the product says about the item's CFOP.
struct ProdutoCfop {
    QString producao;   ///< "S" own production
    QString substTrib;  ///< "S" under tax substitution
    Moeda multiplicador;
};
/// The item CFOP of installation 150's production rules for a header CFOP,
/// the table's rows applied top to bottom; nothing when no row applies
/// (other header CFOPs). `complementoEmBranco`: a row other than the first
/// of its CFOP fired.
struct CfopItem {
    int cfop = 0;
    bool complementoEmBranco = false;
};
std::optional<CfopItem> cfopProducao150(int cfopCabecalho, const ProdutoCfop& p);
/// The other installations' rule: a produced product turns x102 into x101.
int cfopProducaoGeral(int cfopItem, const ProdutoCfop& p);

/// The price choice of installations 10, 121 and 126: "PREÇO UNIT." and
/// each percentage that is not zero, "%5.2f" with a decimal comma.
QStringList entradasListaDesconto(const QList<double>& percentuais);
/// The percentage an entry of that choice shows (0 for the first).
double percentualDaEntrada(const QString& entrada);
/// `lista2` less (p + difIcms) percent of it, the discount rounded to two
/// decimals.
Moeda precoComDesconto(Moeda lista2, double percentual, double difIcms);

/// The minimum price and the question the check asks.
Moeda precoMinimo(Moeda precoLista, double descontoVendedor);
QString mensagemPrecoMinimo(Moeda precoLista, Moeda preco, Moeda minimo);

/// The net weight per unit of an imported item from its share of the
/// customs expenses; nothing for a zero quantity or total.
std::optional<Moeda> pesoLiquidoPorUnidade(Moeda despesaNota, Moeda pesoNota, Moeda despesaItem, Moeda quantidade);

/// The header warning of an outgoing CFOP on a supplier.
QString avisoSaidaFornecedor();

} // namespace krav
