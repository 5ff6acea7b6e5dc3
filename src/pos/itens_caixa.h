#pragma once
// The till's item screen: Enter finds the product by code or reference,
// prices and checks it, asks the stock and credit passwords, and only then
// writes the item (or, in the deposit-portions branch, every portion of
// it) with the sale's header in one transaction. The open row is kept in
// memory: a refusal leaves it as typed and writes nothing; the next Enter
// works on it again.

#include "core/moeda.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "pos/cancelamento_caixa.h"
#include "pos/cupom_remoto_caixa.h"
#include "pos/fechamento_caixa_ecf.h"
#include "pos/finalizacao_caixa.h"
#include "pos/frente_caixa.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;

/// One entry movement of the product, newest first, for the portions.
struct EntradaDeposito {
    int deposito = 0;
    double quantidade = 0;
};

/// A (deposit, quantity) portion of an item.
struct PorcaoDeposito {
    int deposito = 0;
    double quantidade = 0;
    bool operator==(const PorcaoDeposito&) const = default;
};

/// First-in first-out portions of `quantidade` over `entradas` (newest
/// first) given the product's `saldo`: the walk back from the newest stops
/// at the entry that covers what remains of the balance; that entry gives
/// the smaller of the remainder and the quantity, the newer ones theirs in
/// order, each capped by what is left. Entries of one deposit add into one
/// portion, at most ten. What no entry covers (a sale above the balance,
/// a deposit beyond the tenth) stays on `depositoLinha`, so the item's
/// quantity is never lost.
std::vector<PorcaoDeposito> PorcoesPorDeposito(const std::vector<EntradaDeposito>& entradas, double saldo,
                                               double quantidade, int depositoLinha);

/// A priced scale label: a reference longer than 5 characters starting
/// with "2" carries the product's code in characters 2 to 5 and the
/// amount in cents in characters 6 to 12. Nothing when it is not one.
struct EtiquetaBalanca {
    int codigo = 0;
    Moeda valor;
};
std::optional<EtiquetaBalanca> LeEtiquetaBalanca(const QString& referencia);

/// The colour and size codes of a bar code that carries them: of a code of
/// length L, characters L-5 to L-3 and the last 3 (a 14-character code is
/// 8 digits of product, 3 of colour, 3 of size). Nothing when shorter than 14.
struct CorTamanho {
    QString cor, tamanho;
};
std::optional<CorTamanho> LeCorTamanho(const QString& referencia);

/// The row being entered, as typed.
struct ItemVendaCaixa {
    QString referencia;
    double quantidade = 1;
    double preco = 0;     ///< the price field; 0: the product's list price
    double desconto = 0;  ///< the discount field (value or percentage)
    int deposito = 1;
    QString tamanho;
    int numItem = 0;
    /// Billed from a service order: its number and line, and the line's
    /// description in place of the product's.
    int numOS = 0, itemOS = 0;
    QString descricao;
};

/// What the logic asks of the item screen.
class TelaItensCaixa {
public:
    virtual ~TelaItensCaixa() = default;
    /// "edReferencia", "edQuantidade", "edPreco", "edDesconto".
    virtual QString campoComFoco() = 0;
    virtual void foca(const QString& campo) = 0;
    /// The open row changed (new row, cleared reference, total).
    virtual void mostraItem(const ItemVendaCaixa& item, const Moeda& totalGeral) = 0;
    /// The closing and payment screen, modal; true when it ended with OK.
    virtual bool mostraFechamento(const Moeda& totalNota) = 0;
};

class TelaItensCaixaSemJanela : public TelaItensCaixa {
public:
    QString foco = QStringLiteral("edReferencia");
    Moeda total;
    QString campoComFoco() override { return foco; }
    void foca(const QString& campo) override { foco = campo; }
    void mostraItem(const ItemVendaCaixa&, const Moeda& totalGeral) override { total = totalGeral; }
    /// The closing screen's answer and the total it was shown.
    bool fechamentoOk = true;
    Moeda totalFechamento;
    bool mostraFechamento(const Moeda& totalNota) override
    {
        totalFechamento = totalNota;
        return fechamentoOk;
    }
};

/// How a finish ended.
enum class FimVenda {
    Parada,     ///< stopped with a message; the screen stays open
    Cancelada,  ///< the empty sale was removed
    Finalizada, ///< totals and header written
    Desistida,  ///< the closing screen was left; the sale was handed to its cancel
};

/// A sale left without items leaves nothing behind: its items' remains,
/// companion and header go and, when `devolveNumero`, the number is given
/// back while the counter still holds it, all in one transaction. False
/// when it stopped (the branch row's lock given up, an engine error shown).
bool RemoveVendaVazia(const VendaCaixa& venda, bool devolveNumero);

/// The due-date line of the coupon message: each receivable of the sale,
/// "dd/MM/yyyy", two blanks, its value in seven places, three blanks.
QString MontaLinhaVencto(Banco& b, int numero, int cliente, const QDate& entrada);

/// What the coupon's closing prints of the sale (its header, client,
/// seller, branch, items and due dates, the header's `StatusCUP`); the
/// payment form is cash until `AplicaFechamentoCaixa` puts the closing
/// screen's in.
FechamentoCaixa LeFechamentoCaixa(Banco& b, int numero, int cliente, const EstadoVendaCaixa& estado);

/// The closing screen's choices into the coupon: the payment form chosen
/// and its place in the list, the amount received, installation 150's
/// amounts and the customer block as edited there.
void AplicaFechamentoCaixa(FechamentoCaixa& f, const ResultadoFechamentoCaixa& r);

class ItensFrenteCaixa {
public:
    /// The sale the client screen wrote (header `Notas` row of the branch).
    ItensFrenteCaixa(TelaItensCaixa& tela, EstadoVendaCaixa& estado, int numero, int cliente);

    ItemVendaCaixa& item() { return item_; }
    /// The sale's key (branch, number, type, client, date).
    VendaCaixa venda() const;
    Moeda totalGeral() const { return totalGeral_; }
    /// Operation passwords (127 stock, 13 credit).
    std::function<bool(int codigo)> autorizaSenha;
    /// Named points of the item's write, for the tests of a till that dies.
    std::function<void(const char*)> marco;
    /// The item's tax valuation and cost stamp (the tax engine's own
    /// benchmark measures them; the till's leaves them out).
    std::function<void()> calculaImpostos, custoItem;

    /// Enter on the screen; true when an item was written.
    bool FormKeyPress();
    /// Set while a service order is billed (cleared when the screen is
    /// shown): a line without quantity asks for one before the checks.
    bool pedeQuantidadeZerada = false;
    /// Opens the next row: number, deposit, item limit.
    void NovoItemVenda();
    /// F9: spreads the header discount, totals the items into the header,
    /// records each product's last sale and rebuilds the stock, in one
    /// transaction; then the closing screen; then the header with the
    /// client's purchase statistics in a second one.
    FimVenda btnFinalizarClick();
    /// Installation 51, a gift-cheque product (`Nivel2` "999"): the sale
    /// dialog on the item's value before anything is written; the number
    /// sold, or nothing when it was left (the item goes on without one).
    /// The cheque's row is written with the item, its number after the
    /// description.
    std::function<std::optional<int>(const Moeda& valor)> compraChequePresente;
    /// A controlled product's prescription data, once the item is written
    /// (its number).
    std::function<void(int numItem)> dadosControlado;
    /// Undoes a sale whose closing was left (the cancel of a sale).
    std::function<void()> cancelaVenda;
    /// Closes the coupon on the printer (kind "CUP"); false when it was not
    /// closed.
    std::function<bool()> fechaCupom;

    // The finish's dialogs and outside steps. Each starts with the
    // program's own (the registered screens, the card exchange); tests
    // script them.
    /// The variation dialog of installations 132 and 277, given the items'
    /// total and the header's discount: the new discount, or nothing when
    /// it was cancelled.
    std::function<std::optional<Moeda>(const Moeda& base, const Moeda& descontoAnterior)> informaVariacao;
    /// The labour dialog; nothing (or a total of 0) when no labour.
    std::function<std::optional<MaoDeObraCaixa>()> maoDeObra;
    /// The transport dialog on the header's values; false when it was not
    /// confirmed (the boxes written however it closed stay, see
    /// GravaDadosTransporte).
    std::function<bool(DadosTransporte&)> transporte;
    /// Installation 19: the bank-slip screen on this sale's receivables.
    std::function<void(const QVariantMap& valores)> emiteBoletos;
    /// Undoes the card payment the closing screen left pending ("NCN")
    /// when the coupon was not closed.
    std::function<bool()> desfazTef;
    /// After the coupon closed with a card payment pending ("REL"): its
    /// receipt printed and the payment confirmed; the outcome for the
    /// header's `StatusCUP`.
    std::function<QString()> imprimeTef;
    /// The invoicing mode's print of the sale's invoice (the invoice print
    /// dispatcher); none when the program has no print engine.
    std::function<void()> imprimeNota;
    /// The remote printer's hand-off of the sale (counter kind 6), after
    /// the header save, given the sale's date.
    std::function<void(const QDate& entrada)> cupomRemoto;
    /// The finish's trace (`LogFinalizacao`): lines after a carriage return.
    QString LogFinalizacao;

private:
    bool senha(int codigo);
    bool para(const QString& mensagem);
    bool grava(const std::vector<PorcaoDeposito>& porcoes, int codigo, double precoUso, double descontoValor, double quantidade);
    void totaliza();

    TelaItensCaixa& tela_;
    EstadoVendaCaixa& estado_;
    int numero_, cliente_;
    int tipoNota_ = 1;
    QDate entrada_;
    ItemVendaCaixa item_;
    Moeda totalGeral_;
    bool itemPronto_ = false;
    std::optional<int> chequeVendido_;  ///< the gift cheque of the item being written
    int maxItens_ = 999;
};

} // namespace krav
