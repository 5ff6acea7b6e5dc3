#pragma once
// Order lines into the invoice: one pass of the open-order picker. Each
// line is prepared first (checks, passwords, the template item opened by
// the screen's own inclusion and valued by the tax engine, every invoice
// row computed, the order size rows, product and client price locked) and
// then written in one transaction: the items, their observations, the
// order balances, the product's last sale, the client price and the order
// type. A check refused or a lock given up skips the line and writes none
// of it; the header's fields wait on the header in edit for the save.

#include "core/moeda.h"
#include "invoicing/escolha_pedidos.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class MovFaturaLogica;
class Table;

/// The record locks of one line of a transfer: taken together in one
/// statement before its transaction, adopted by the cursors that write
/// those rows and released together when the line ends.
class TravasLinhaPedido {
public:
    explicit TravasLinhaPedido(Banco& b);
    ~TravasLinhaPedido();
    TravasLinhaPedido(const TravasLinhaPedido&) = delete;
    TravasLinhaPedido& operator=(const TravasLinhaPedido&) = delete;

    /// The row of `t`'s table with these key values.
    void pede(const Table& t, const QVariantList& chave);
    /// Takes them all; while one is held elsewhere the user is asked (OK
    /// tries again). False when the user gave up: none is then held.
    bool trava();
    /// `t` writes the rows locked here without locks of its own.
    void adota(Table& t) const;
    /// Gives them all back in one statement (also when it goes out of scope).
    void libera();

private:
    Banco& b_;
    quint64 dono_;
    QList<std::pair<QString, QString>> registros_;
    bool travadas_ = false;
};

/// `ordens` (a Pdcpi cursor adopting the line's locks) on the order size
/// row of `chave` (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item), in
/// edit. False when there is no such row.
bool editaLinhaPedido(Table& ordens, const QVariantList& chave);

/// Every order row of one line of `pedido`, whatever its price or balance,
/// in item order.
std::vector<LinhaPedido> linhasDaOrdem(Banco& b, const LinhaPedido& pedido, int sequencia);

/// Consumes `quantidade` of an order size row in edit (editaLinhaPedido) and
/// posts it: delivered raised, the balance lowered by it (grid passes) or
/// recomputed from ordered, delivered and cancelled, the invoice's number
/// and date.
void baixaLinhaPedido(Table& ordem, double quantidade, bool grade, const QVariant& nota, const QVariant& data);

/// True only while the transfer opens its template item: the screen's
/// product-code entry does nothing meanwhile.
bool& IncluindoItemPedido();

/// What one line of a pass came to.
enum class ResultadoLinhaPedido { Gravada, Pulada, Falhou };

class TransferenciaPedido {
public:
    explicit TransferenciaPedido(MovFaturaLogica& logica);
    ~TransferenciaPedido();

    /// The pass, line by line; in modes "ITEM" and "GRADE" a line skipped
    /// ends it.
    void executa(const PassagemPedido& p);

    /// Items written by the last pass, in their order (`Num_Item`).
    QList<int> itensGravados;
    /// Their ICMS bases and IPI, what the client's credit is charged.
    Moeda valorGravado;

    /// "LancaItTamanhoSemAgrValor", read when the screen is created.
    bool lancaTamanhoSemAgregarValor = false;

private:
    ResultadoLinhaPedido transfereLinha(const PassagemPedido& p, const LinhaPedido& linha);
    void observacoesDoPedido(const PassagemPedido& p);

    MovFaturaLogica& logica_;
    /// The client's state has substitution (read once per pass).
    std::optional<bool> ufSubstituicao_;
    /// Cursors of every line: the order size rows they consume, the new
    /// items and their observations, the product's last sale.
    std::unique_ptr<Table> ordens_, novos_, obs_, produtos_;
};

} // namespace krav
