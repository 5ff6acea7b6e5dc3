#pragma once
// The order screen's commands that change stored orders outside the header
// and item editors: cancelling an order's open balance, reversing the
// delivered quantity of chosen items, and cloning an order into another
// company. Each asks its questions and takes its locks first, then writes
// in one transaction.

#include "orders/exportacao_texto_pedido.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace krav {

class Banco;

/// What the commands ask of the screen; empty hooks refuse.
struct ServicosComandosPedido {
    std::function<bool(int)> autorizaSenha;  ///< an operation password
    std::function<bool(const QString&)> temDireito; ///< a named right, after a launcher start
    std::function<void(const char*)> marco;  ///< a named point inside a transaction (tests)
};

/// "Cancelar Pedido": question, password 187, every item's lock; then each
/// item locked has its cancelled quantity become what is still open (never
/// below zero: an item delivered beyond its quantity keeps 0), in one
/// transaction. An item another station added after the locks were taken
/// writes nothing ("outra estação incluiu itens nele"): the cancel is asked
/// again. The header and its situation are left as they are. True when
/// written.
bool CancelaPedido(Banco& b, const ChavePedido& k, const ServicosComandosPedido& s);

/// The supervisor's override password of the reversal: a salted hash kept
/// in the installation's `ConfigTirvel.ini`, `[Supervisor] SenhaEstornoItens`
/// (empty: no override).
QString SenhaSupervisorEstorno();

/// "Estornar Itens (permite realizar venda)" over the items chosen
/// (`Num_Item`): the right "AcessoEstornaItPed" or the supervisor's
/// password, the question, the items' locks; then for each item with a
/// delivered quantity, as read again once locked, an audit line and the
/// item (its delivered quantity moved to `Saldo`, the invoice date
/// cleared), all in one transaction.
/// The number of items changed; nothing when a step stopped it.
std::optional<int> EstornaItensPedido(Banco& b, const ChavePedido& k, const QList<int>& itens,
                                      const ServicosComandosPedido& s,
                                      const std::function<bool(const QString&)>& confirmaSenha = {});

/// The clone's destination: the folder, under the data root, of the
/// company `codigo` of the installation's company list, when it is among
/// `permitidas` (empty: every company). Nothing (and the message) otherwise.
std::optional<QString> DestinoClonagem(Banco& instalacao, int codigo, const QList<int>& permitidas, QString* erro);

/// "Clonar Pedido para Outra Empresa": right, question, the company picker
/// (`escolheEmpresa`, the codes offered), then the copy. True when copied.
bool ClonaPedido(Banco& origem, Banco& instalacao, const ChavePedido& k, const QList<int>& permitidas,
                 const ServicosComandosPedido& s,
                 const std::function<std::optional<int>(const QList<int>&)>& escolheEmpresa);

} // namespace krav
