#pragma once
// The receivables of a till sale: the down payment and up to ten
// instalments computed from the chosen payment term ("Gravar"), or the
// instalments typed in the manual split ("Manual"). Nothing is written
// while the closing screen is open: every dialog runs first and leaves its
// rows in the closing's pending writes, which the screen's F9 writes in one
// transaction with its own (cheques, change voucher, header). Cancelling
// the screen drops them.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;

/// The closing screen's writes, gathered while the clerk works. Each group
/// (receivables, cheques, vouchers, the header...) replaces the one of the
/// same name; `grava` writes them all in order in one transaction.
class EscritasFechamento {
public:
    using Escrita = std::function<void(Banco&)>;
    void define(const QString& grupo, Escrita escrita);
    /// A group written before the transaction (the writes into other
    /// databases, which commit on their own): a failure there writes
    /// nothing of the rest.
    void defineAntes(const QString& grupo, Escrita escrita);
    void remove(const QString& grupo);
    bool tem(const QString& grupo) const;
    void descarta()
    {
        grupos_.clear();
        antes_.clear();
    }
    bool vazia() const { return grupos_.empty() && antes_.empty(); }
    /// Writes every group in one transaction; `marco` names the point after
    /// each group ("grupo:<name>"), for the tests of a till that dies.
    /// Throws what the engine threw (nothing is then written).
    void grava(Banco& b, const std::function<void(const char*)>& marco = {}) const;

private:
    std::vector<std::pair<QString, Escrita>> grupos_, antes_;
};

/// A payment term of `Vencto`: ten day slots and ten whole percentages.
struct PrazoCupom {
    std::array<int, 10> dias{};
    std::array<int, 10> percentuais{};
};
/// The term `codigo` of branch `filial` (empty when missing).
PrazoCupom LePrazoCupom(Banco& b, int filial, int codigo);
/// The term's days joined by "/", as the closing screen shows them.
QString DiasPrazoCupom(const PrazoCupom& p);

/// What the amounts of a sale's receivables depend on.
struct EntradaPlanoCupom {
    int numNota = 0;
    int cliente = 0;
    int fatModNf = 0;
    QString tipoDupl;  ///< the branch's instalment letters
    QDate entrada;     ///< the sale's date
    Moeda totalNota, valorTroca, vlrIpi;
    Moeda valorEntrada;  ///< the down payment
    QDate dataEntrada;   ///< its typed date (the sale's date when empty)
    Moeda chequesPresente;  ///< gift cheques redeemed (installation 51)
    PrazoCupom prazo;
};

/// One receivable to write: position 0 is the down payment, 1.. the
/// instalments.
struct ParcelaDuplicataCupom {
    int posicao = 0;
    int dias = 0;
    QString duplicata;
    QDate vencimento;
    Moeda valor;
    QString tipoVcto;  ///< " ", "A" (at sight) or "P" (pre-dated)
    bool operator==(const ParcelaDuplicataCupom&) const = default;
};

/// The walk-in client whose sale is one at-sight receivable.
inline constexpr int ClienteConsumidorCupom = 30000;

/// The receivables of the sale: the down payment ("AV"), then the term's
/// slots on what remains, IPI on the first, the rounding remainder on the
/// last; installation 177 cuts each instalment to whole units.
std::vector<ParcelaDuplicataCupom> PlanoDuplicatasCupom(const EntradaPlanoCupom& e);

/// An at-sight receivable settled at once: the settlement dialog's choices
/// and its values by payment form (one settlement row each, `Num_Seq` 1..).
struct BaixaEntradaCupom {
    int codCaixa = 0;
    int codHisto = 0;
    struct Parte {
        int formaPagto = 0;
        Moeda valor;
    };
    std::vector<Parte> partes;
};

/// The row `GeraDuplicatasCupom` writes: the instalment and the values
/// common to the sale's receivables.
struct LinhaDuplicataCupom {
    int filial = 0, cliente = 0, nota = 0;
    QDate entrada;
    ParcelaDuplicataCupom parcela;
    Moeda valorNota, valorIcms, valorIpi;
    int tdoc = 0, banco = 0;
    int historico = 0, reduzido = 0, centroCusto = 0;
    int vendedor1 = 0, vendedor2 = 0;
    Moeda comissao1, comissao2;
    QString obs1, obs2;
    QString usuario;       ///< installations 51 and 177
    QString tipoMovimento; ///< "*" when the credit limit was overridden (51, 177)
};

/// Writes one receivable and its due-date key inside the caller's
/// transaction; the tax values only on position 1. An at-sight receivable
/// with its settlement gets the settlement rows and an open balance of 0;
/// without one (the dialog was cancelled) it stays open.
void GeraDuplicatasCupom(Banco& b, const LinhaDuplicataCupom& l, const std::optional<BaixaEntradaCupom>& baixa);

/// Installations whose at-sight receivables are settled at once.
bool BaixaEntradaNaHora(int fatModNf);

/// The closing screen's values "Gravar" and "Manual" work on.
struct DadosFechamentoCupom {
    int filial = 0, numNota = 0, cliente = 0;
    QDate entrada;
    Moeda totalNota, valorTroca;
    Moeda valorEntrada;
    QDate dataEntrada;
    int codPrazo = 0;
    int tdoc = 0;   ///< 0: the branch's
    int banco = 0;
    int formaPagto = 0;  ///< header `FormaPagto` (installation 51)
    Moeda saldoAbertoVenda;
    Moeda percComissao1, percComissao2;
    QString nomeConsumidor, observacao;  ///< installation 177
};

/// "Gravar" and "Manual" of the closing screen.
class DuplicatasCupom {
public:
    DuplicatasCupom(Banco& b, DadosFechamentoCupom& dados, EscritasFechamento& escritas);

    /// "S" once the receivables are gathered for writing.
    QString VencimentosGravados = QStringLiteral("N");
    bool LimiteLiberado = false;
    bool OperacaoLiberada = true;
    /// The instalment panel (hidden when gift cheques took the whole amount).
    bool painelParcelas = true;
    /// The amount split by the last "Gravar" (`ValorParcelar`).
    Moeda ValorParcelar;
    Moeda ValorChequesPresente;

    // The dialogs; each starts with the program's own, tests script them.
    std::function<bool(int codigo)> autorizaSenha;
    /// F8 of the closing screen (the credit limit refused).
    std::function<void()> cancelaVenda;
    /// Installation 50: plate and km.
    std::function<std::pair<QString, QString>()> placaKm;
    /// Installation 51, "CHEQUE-PRESENTE": the value redeemed and the
    /// marks' write; nothing when cancelled.
    struct ChequesPresente {
        Moeda valor;
        EscritasFechamento::Escrita marcas;
    };
    std::function<std::optional<ChequesPresente>(const Moeda& aParcelar)> trocaChequePresente;
    /// A payment form with a card forecast: the forecast rows' write.
    std::function<std::optional<EscritasFechamento::Escrita>(const Moeda& valor)> parcelasCartao;
    /// The settlement dialog of an at-sight receivable; nothing when it
    /// was cancelled (the receivable stays open).
    std::function<std::optional<BaixaEntradaCupom>(const LinhaDuplicataCupom& linha)> baixaEntrada;
    /// The manual split dialog on the amount left: its plan's write and
    /// the amount still unsplit; nothing when it was left.
    struct Manual {
        EscritasFechamento::Escrita grava;
        Moeda restante;
    };
    std::function<std::optional<Manual>(const Moeda& restante, const QString& nome)> desdobramentoManual;

    /// "Gravar": true when the receivables were gathered.
    bool btGravarClick();
    /// "Manual": true when the whole amount was split.
    bool btManualClick();

    /// The rows of the last "Gravar" (what F9 will write).
    const std::vector<LinhaDuplicataCupom>& linhas() const { return linhas_; }

private:
    bool senha(int codigo);
    LinhaDuplicataCupom base(const QString& obs1, const QString& obs2, int tdoc);
    void leCabecalho();

    Banco& b_;
    DadosFechamentoCupom& d_;
    EscritasFechamento& escritas_;
    QVariantMap filial_, cliente_;
    Moeda vlrNota_, vlrIcms_, vlrIpi_;
    int vendedor1_ = 0, vendedor2_ = 0;
    std::vector<LinhaDuplicataCupom> linhas_;
};

/// The pending writes' group names.
inline const QString GrupoDuplicatasCupom = QStringLiteral("duplicatas");
inline const QString GrupoChequesPresenteCupom = QStringLiteral("cheques-presente");
inline const QString GrupoPrevisaoCartaoCupom = QStringLiteral("previsao-cartao");
inline const QString GrupoManualCupom = QStringLiteral("duplicatas-manuais");

} // namespace krav
