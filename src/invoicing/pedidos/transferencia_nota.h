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
#include "invoicing/pedidos/escolha_pedidos.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace krav {

class Banco;
class Field;
class MovFaturaLogica;
struct LinhaOrdem;
class Table;
class Transacao;

/// The record locks of one line of a transfer and the line's one
/// transaction: the locks are taken together in one statement, adopted by
/// the cursors that write those rows and released together when the line
/// ends. Where locks are rows of the database (SQLite) they are taken
/// inside the transaction the line's writes then join, and given back with
/// its commit: its hold on the database keeps every other station out
/// until then, so a line costs one commit. Elsewhere the transaction opens
/// after the locks and they are given back after its commit.
class TravasLinhaPedido {
public:
    explicit TravasLinhaPedido(Banco& b);
    ~TravasLinhaPedido();
    TravasLinhaPedido(const TravasLinhaPedido&) = delete;
    TravasLinhaPedido& operator=(const TravasLinhaPedido&) = delete;

    /// The row of `t`'s table with these key values.
    void pede(const Table& t, const QVariantList& chave);
    /// Takes them all; while one is held elsewhere the user is asked (OK
    /// tries again), with no transaction open. False when the user gave
    /// up: none is then held.
    bool trava();
    /// `t` writes the rows locked here without locks of its own.
    void adota(Table& t) const;
    /// Opens the line's transaction, where the locks did not open it.
    void iniciaEscrita();
    /// Commits the line's writes, the locks given back with them.
    void confirma();
    /// Undoes what the line wrote and gives the locks back (also when it
    /// goes out of scope).
    void libera();

private:
    Banco& b_;
    quint64 dono_;
    QList<std::pair<QString, QString>> registros_;
    bool travadas_ = false;
    std::unique_ptr<Transacao> transacao_;
};

/// The figures of an order size row as a read before its lock found them:
/// QUANTIDADE, QT_ENTREGE, QT_CANCELA and SALDO, as the engine gave them.
struct FigurasLinhaPedido {
    QVariant quantidade, entregue, cancelada, saldo;
};

/// Consumes `quantidade` of the order size row of `chave` (Filial, SISTEMA,
/// Num_Pdcp, Cod_Clifor, Num_Item), under the line's lock: delivered raised,
/// the balance lowered by it (grid passes) or recomputed from ordered,
/// delivered and cancelled, the invoice's number and date, and `preco`, when
/// given, as its unit price. False when there is no such row. With `lidas`
/// the row is written from them in one statement that holds only while the
/// row still has them; otherwise (or when it has them no more) its figures
/// are read again first.
bool consomeLinhaPedido(Banco& b, const QVariantList& chave, double quantidade, bool grade, const QVariant& nota, const QVariant& data,
                        const std::optional<QVariant>& preco = std::nullopt, const FigurasLinhaPedido* lidas = nullptr);

/// Every order row of one line of `pedido`, whatever its price or balance,
/// in item order, with what the transfers read of it: NUM_ITEM, TAMANHO,
/// QUANTIDADE, QT_ENTREGE, QT_CANCELA, QT_PRODUCAO, SALDO, PRECO_UNIT,
/// QTD_PECAS, UNIDPRECO, NAT_OPER, COMPLNATOP and OBSERVACAO.
std::vector<LinhaPedido> linhasDaOrdem(Banco& b, const LinhaPedido& pedido, int sequencia);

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
    /// The order's key (Filial, SISTEMA, Num_Pdcp, Cod_Clifor) and the values
    /// every line reads of it, taken once per pass.
    struct DoPedido {
        QVariantList chave;
        QVariant ordCompCli, codVend2, natOper, complNatOp;
    };
    DoPedido doPedido_;
    /// The client's state has substitution (read once per pass).
    std::optional<bool> ufSubstituicao_;
    /// "TransportaObsItensPedidoParaNf" of the branch (read once per pass).
    std::optional<bool> obsItens_;
    /// Cursors of every line: the new items and their observations; the
    /// order size rows and the product, for their record locks' keys.
    std::unique_ptr<Table> ordens_, novos_, obs_, produtos_;
    /// The template cursor's data field names, shared by the rows it gives.
    std::shared_ptr<const std::vector<QString>> nomesModelo_;
    /// The size rows of the pass's lines, read together by sequence, for
    /// the sequences from `faixaDaPassagem_`'s first to its second; those
    /// taken by a line are read afresh if the pass meets them again.
    std::map<int, std::vector<LinhaOrdem>> ordensDaPassagem_;
    std::optional<std::pair<int, int>> faixaDaPassagem_;
    std::set<int> tomadasNaPassagem_;
    /// The field of `novos_` each field of the template's rows goes to, and
    /// which of them `novos_` holds empty on a row just appended: for one
    /// list of the template's names (held, so no other list can come to
    /// stand at its address) and one field list of `novos_`.
    struct CamposNovos {
        std::shared_ptr<const std::vector<QString>> nomes;
        quint64 geracao = 0;
        std::vector<Field*> campos;
        std::vector<char> nulos;
    };
    CamposNovos camposNovos_;
};

} // namespace krav
