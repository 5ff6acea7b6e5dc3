#pragma once
// The till's closing and payment screen without its window: the amount
// due, the payment form, cash, vouchers, ticket and down payment with the
// change worked out live, cheques, the payment term and the sale's
// receivables, the card payment. Everything the clerk does is kept in
// memory; F9 writes it (receivables, cheques, vouchers, header) in one
// transaction and F8 or a refusal drops it.

#include "core/moeda.h"
#include "pos/duplicatas_cupom.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace krav {

class Banco;
struct EstadoVendaCaixa;

/// The screen's working record (held in memory, never written).
struct RegistroFechamento {
    Moeda recebido, entrada, total, vale, ticket, dinheiro, troco, saldo;
};

/// A cheque typed in the cheque dialog, written at F9.
struct ChequeCaixa {
    int banco = 0;
    QString conta, numero, sacado;
    Moeda valor;
    QDate emissao, vencimento;
};

/// A voucher taken back as payment: its number and value.
struct ValeRecebido {
    int numero = 0;
    Moeda valor;
};

/// Declares `Valetick` (change and redemption vouchers). Safe to call again.
void defineTabelaValetick();

class PagamentoCaixa {
public:
    PagamentoCaixa(Banco& b, EstadoVendaCaixa& estado);
    ~PagamentoCaixa();

    /// Set by the finish before the screen shows: the sale's key, total
    /// and commissions, the client's term and the customer block.
    DadosFechamentoCupom dados;
    QVariantMap clienteBloco;  ///< Nome, Endereco, ... as typed in the screen
    bool comTroca = false;     ///< the entry screen's "Com Troca"

    // ---- state the window shows -----------------------------------------
    RegistroFechamento reg;
    Moeda ValorAPagar;
    QStringList formas;
    int forma = 0;  ///< the chosen entry of `formas`
    bool TeclasLiberadas = false;
    bool ImpressoraDisponivel = true;
    /// The preparation ran to its end (a printer reading error stops it).
    bool preparado = false;
    bool painelParcelas = true, botaoCheques = false, botaoBanco = true, botaoManual = true;
    bool gravarHabilitado = true, prazoHabilitado = true;
    bool painelCliente = true, linhaCheque = true, botaoCalculo = true;
    bool layoutCartao = false;  ///< the card layout (card payment on)
    QString rotuloTroco = QStringLiteral("Troco");
    QString focoInicial;  ///< "Forma", "Ticket" or empty
    /// The preparation found the printer off: the screen cancels itself
    /// after `MeioSegundo` ms.
    bool cancelaSozinha = false;
    static constexpr int MeioSegundo = 500;

    // ---- results ---------------------------------------------------------
    QString LetraFormaPagamento = QStringLiteral(" ");
    Moeda ValorRecebidoFechamento;
    QString StatusCUP;  ///< the header's, as set here (empty: unchanged)
    // Installation 150's change voucher and payment split.
    Moeda ValorValeDinheiro, ValorTicketVenda, ValorValeTroco;
    int NumeroValeTroco = 0;

    /// The pending writes and the receivables' buttons.
    EscritasFechamento escritas;
    DuplicatasCupom& duplicatas() { return *duplicatas_; }

    // ---- outside steps (the program's own; tests script them) -----------
    std::function<bool(int codigo)> autorizaSenha;
    /// The printer's payment forms; nothing after a failure it has shown.
    std::function<std::optional<QStringList>()> leFormasImpressora;
    /// SCHALTER30's amount due read from the printer (default: the station's).
    std::function<std::optional<Moeda>()> leValorAPagarImpressora;
    /// The exchange of goods: the exchange credit, nothing when none.
    std::function<std::optional<Moeda>()> trocaMercadoria;
    /// The card payment (`Operacao` "PGT" or "CHQ", `ValorTef`): its
    /// `SituacaoTef`, nothing when it ended with Cancel.
    std::function<std::optional<QString>(const QString& operacao, const Moeda& valor)> pagaTef;
    /// Installation 177's instalment view.
    std::function<void()> visualizaParcelas;
    /// Points of F9's transaction, for the tests of a till that dies.
    std::function<void(const char*)> marco;

    /// The preparation of each showing.
    void FormShow();
    /// Leaving "Dinheiro", "Saldo", or after the voucher dialog.
    void RecalculaValoresFechamento();
    /// Leaving "Ticket".
    void saiTicket();
    /// The chosen payment form's text, trimmed.
    QString textoForma() const;

    // The vouchers taken in the voucher dialog (kept until F9).
    std::vector<ValeRecebido> vales;
    // The cheques typed in the cheque dialog (kept until F9).
    std::vector<ChequeCaixa> cheques;

    enum class Fim { Fica, Ok, Cancela };
    /// "F9 - Encerrar".
    Fim Button2Click();
    /// "F8 - Cancelar".
    Fim btnCancelaCupomClick();
    /// Closing, however it closed.
    void FormClose();

private:
    bool senha(int codigo);
    void leFormas();
    void formaCartao();
    bool gravaTudo();

    Banco& b_;
    EstadoVendaCaixa& estado_;
    std::unique_ptr<DuplicatasCupom> duplicatas_;
    QList<int> codigosForma_;  ///< installation 51: the codes of `formas`
};

} // namespace krav
