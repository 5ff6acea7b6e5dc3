#pragma once
// The order item's smaller windows, each a configuration of a shared frame:
// the formula search and the product's price variations (kept-values
// frame), the item's observation lines, its production forecast and the
// deposits of the order's items (a detail list in a window). Their data
// rules are plain functions, tested without a window.

#include "core/moeda.h"
#include "ui/lista_detalhe.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <variant>
#include <vector>

class QWidget;

namespace krav {

class Banco;
class MovPedidosLogica;
class Table;
class TDMMovPed;

/// The tables these windows read beyond the order module's.
void registraTabelasJanelasItemPedido();

// ---- formula search --------------------------------------------------------------------

struct FormulaListada {
    int cliente = 0, produto = 0;
    QString formula, cor;
};
/// The branch's formulas, narrowed by each filled box (client, product,
/// formula), every typed value bound; a client or product that is not a
/// whole number is refused with its message. A company whose formula table
/// has no client column ignores the client box.
std::variant<std::vector<FormulaListada>, QString> ConsultaFormulas(Banco& b, int filial, const QString& cliente,
                                                                    const QString& produto, const QString& formula);
/// "F" of the item: the search on the item's formula; on OK the item's
/// `Formula` is the chosen one (true).
bool PesquisaFormulas(TDMMovPed& dm);

// ---- variations --------------------------------------------------------------------------

struct VariacaoProduto {
    int seq = 0;
    QString descricao;
    Moeda preco;
};
std::vector<VariacaoProduto> VariacoesProduto(Banco& b, int filial, int produto);
/// "V" of the item: on OK (or Enter on a row) the item's price is the
/// variation's (true).
bool PesquisaVariacoes(TDMMovPed& dm);

// ---- detail lists of the item and the order ---------------------------------------------------

/// The item's observation lines (`ObsPdcpi`, numbered by `Seq_Obs`) and
/// the master values of the item under `item`.
ConfigListaDetalhe ConfigObservacoesItem();
QVariantList MestreObservacoesItem(Table& item);
void ObservacoesItemPedido(TDMMovPed& dm, QWidget* dono);

/// The item's production forecast (`PREVPROD` of its sequence, numbered by
/// `Seq_Prev`); its "OK" closes only when the rows add up to the item's
/// quantity ("Quantidade programada não fecha com total do item.").
ConfigListaDetalhe ConfigPrevisaoItem();
QVariantList MestrePrevisaoItem(Table& item);
bool PrevisaoDoItemFecha(ListaDetalheLogica& previsao, Moeda quantidadeItem);
void PrevisaoItemPedido(TDMMovPed& dm, QWidget* dono);

/// "Alterar Depósito Itens": the right "AcessoAltDepositoItensPed" (where
/// user rights apply), then password 194.
bool PodeAlterarDepositoItens(const std::function<bool(int)>& autorizaSenha);
/// Every item of the order, only `Cod_Deposi` editable.
ConfigListaDetalhe ConfigDepositoItens();
void AlteraDepositoItens(MovPedidosLogica& l, TDMMovPed& dm, QWidget* dono);

} // namespace krav
