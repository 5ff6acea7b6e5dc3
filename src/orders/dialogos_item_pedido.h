#pragma once
// The rules of the order item's dialogs, apart from their windows: the
// size grid's split, the cubic metres, the special discount and the simple
// production forecast; and the windows on the kept-values frame that the
// order screen installs on its hooks.

#include "core/moeda.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace krav {

class MovPedidosLogica;
class RegrasItemPedido;
class TDMMovPed;

/// Installation 172's price of one size: the size is a percentage of the
/// item's price (100 is the price itself), rounded to cents. Nothing when
/// the size is not a whole number.
std::optional<Moeda> PrecoPorTamanho(Moeda preco, const QString& tamanho);

/// One size of the grid and the quantity typed for it.
struct TamanhoGrade {
    QString tamanho;
    Moeda quantidade;
    Moeda precoLista1; ///< the size's `Lista1`
};
/// The item rows of a closed grid: size, quantity, item number, price.
struct LinhaGradePedido {
    QString tamanho;
    Moeda quantidade;
    int numItem = 0;
    Moeda preco;
};
/// The split of an item of `quantidade` numbered `numItem`: the rows of
/// the sizes with a quantity, numbered on, or the message " Grade nao
/// fecha: " with the rest when the sizes do not add up to the item.
/// `precoPorTamanho`: 172 with the client's price (each size priced by
/// `PrecoPorTamanho`); `precoDaLista`: 172 without it (the size's list 1).
std::variant<std::vector<LinhaGradePedido>, QString> DivideGradePedido(const std::vector<TamanhoGrade>& tamanhos,
                                                                       Moeda quantidade, int numItem, Moeda preco,
                                                                       bool precoPorTamanho, bool precoDaLista);

/// The description of a cubic-metre item from its dimensions.
struct Metragem {
    double altura = 0, largura = 0, comprimento = 0;
    QString nome1, nome2;
    bool somaDescricao = false; ///< "SomaDescriProdDescriItemPedidoQuandoM3"
};
QString MontaDescricaoMetragem(const Metragem& m);
/// "OK": the quantity (height x width x length x pieces, four decimals),
/// or the refusal "Valores devem ser diferentes de zero".
std::variant<Moeda, QString> QuantidadeMetragem(const Metragem& m, Moeda pecas);

/// The special discount's boxes.
struct DescontoEspecial {
    Moeda lista2, desconto, preco, comissao;
};
/// Derives the discount from the price (price not 0) or the price from the
/// discount; a product without list 2 cannot give a discount from a price:
/// the message, and nothing changes.
std::optional<QString> CalculaDescontoPreco(DescontoEspecial& d);
/// A discount above 15 % needs password 167 (15,00 itself passes).
bool DescontoEspecialPedeSenha(Moeda desconto);
/// The item's price after "OK": the header's financial expense added, then
/// the item's ICMS difference taken off the raised price.
Moeda PrecoDescontoEspecial(Moeda preco, Moeda despFinanc, Moeda difIcms);

/// The simple forecast's "OK": the rows must add up to the item.
bool PrevisaoFecha(const std::vector<Moeda>& quantidades, Moeda quantidadeItem);

/// Puts the windows of the cubic metres and the special discount on the
/// order screen's hooks.
void InstalaDialogosItemPedido(MovPedidosLogica& l, RegrasItemPedido& regras, TDMMovPed& dm);

} // namespace krav
