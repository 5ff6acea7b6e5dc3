#pragma once
// The order screen's look-ups about the client, the product and the item
// being entered: each a bound read (plain function, tested without a
// window) and its window on the kept-values frame's read-only grid.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace krav {

class Banco;
class TDMMovPed;

/// The tables these look-ups read beyond the order module's.
void registraTabelasConsultasPedido();

// "Condições Especiais"
struct CondicoesEspeciais {
    bool existe = false;
    QString prazo, tabela, observacao;
    Moeda despFinanc;
};
CondicoesEspeciais LeCondicoesEspeciais(Banco& b, int filial, int cliente);
void ConsultaCondicoesEspeciais(Banco& b, int filial, int cliente);

// "Consulta Pedidos por Cliente"
enum class OrdemPedidosCliente { Numero, Data, Descricao };
struct ItemPedidoCliente {
    int pedido = 0, sequencia = 0, produto = 0;
    QDate emissao;
    QString descricao, lista;
    Moeda quantidade, preco;
};
std::vector<ItemPedidoCliente> PedidosDoCliente(Banco& b, int filial, const QString& sistema, int cliente,
                                                OrdemPedidosCliente ordem);
/// The row the typed text stands on (-1: none, or not yet): the order
/// number exactly (text that is no number: the conversion message), the
/// date once ten characters long, the description by a partial,
/// case-insensitive match.
std::variant<int, QString> LocalizaPedidoCliente(const std::vector<ItemPedidoCliente>& linhas, OrdemPedidosCliente ordem,
                                                 const QString& texto);
/// The window; the product code of the row it was closed on.
std::optional<int> ConsultaPedidosCliente(Banco& b, int filial, const QString& sistema, int cliente,
                                          const QString& nomeCliente);

// "Consulta Preços": list titles from the first six rows of `NomLista` in
// key order (missing rows keep the field names).
QStringList TitulosListasPreco(Banco& b);
void ConsultaPrecosProduto(Banco& b, int filial, int produto);

// "Consulta Ponto de Encomenda"
struct PontoEncomenda {
    QString tamanho, cor;
    Moeda ponto, minimo;
};
std::vector<PontoEncomenda> PontosEncomenda(Banco& b, int filial, int produto);
void ConsultaPontoEncomenda(Banco& b, int filial, int produto);

// "Busca Preço": the purchase price build-up. "+" adds the chosen column
// of a row to the item price: a percentage column ("Per" in characters
// 5 to 7 of its name) is that share of the row's purchase price; a "Desc"
// column is taken off; the result is cut to cents.
Moeda SomaComposicaoPreco(Moeda preco, const QString& campo, Moeda valor, Moeda precoCompra);
/// The window over the product's purchase prices; on "Fechar" the item's
/// price is the one built (true when it changed). Only the price is
/// written: the discount is already inside it.
bool BuscaPrecoComposicao(TDMMovPed& dm);

// "Consulta Entradas por Produto"
struct EntradaCompraProduto {
    int nota = 0;
    QDate data;
    QString fornecedor;
    Moeda quantidade, preco;
};
std::vector<EntradaCompraProduto> EntradasProduto(Banco& b, int filial, int produto);
void ConsultaEntradasProduto(Banco& b, int filial, int produto, const QString& nomeProduto);

// "Notas Fiscais do Item do Pedido"
struct NotaItemPedido {
    int nota = 0, item = 0;
    QDate data;
};
std::vector<NotaItemPedido> NotasDoItemPedido(Banco& b, int filial, int pedido, int item);
void MostraNotasItemPedido(Banco& b, int filial, int pedido, int item);

// "Consulta Movimento por Cliente"
/// The first day listed: 60 days back; installation 7 from 01/01/2006.
QDate InicioComprasCliente(int instalacao, const QDate& hoje);
struct CompraCliente {
    int produto = 0, nota = 0, pedido = 0, frete = 0;
    QString descricao, balconista, prazo, transportador;
    Moeda quantidade, preco, transfIcms;
    QDate emissao;
};
/// The client's invoice items of the branch from `desde`, newest first;
/// `filtro`, when given, must occur in the description (as typed, bound).
std::vector<CompraCliente> ComprasDoCliente(Banco& b, int filial, int cliente, const QDate& desde, const QString& filtro);
/// Shown without waiting, beside the order screen `dono`; the window.
QWidget* ConsultaComprasCliente(Banco& b, int filial, int cliente, const QString& nomeCliente, QWidget* dono = nullptr);

} // namespace krav
