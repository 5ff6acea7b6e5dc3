#pragma once
// The one rebuild of a receivable's balance: `Saldo` is the value less the
// settlements whose history reduces the balance (`TIPO_HISTO` "1"), in
// `Num_Seq` order, and `Dias` the days from the due date to the last of
// those payments once paid, or to today while open. Never adjusted by
// increments: every change of a settlement, every save of a receivable
// and the inquiries rebuild it from scratch.

#include "core/moeda.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class Transacao;

/// One receivable (or payable) by its key.
struct ChaveDuplicata {
    int filial = 0;
    QString sistema;
    int cliente = 0;
    QString duplicata;
    QDate entrada;

    /// The five values bound in key order.
    QVariantList valores(const Banco& b) const;
    /// The record lock an edit of the receivable takes.
    std::pair<QString, QString> registroTrava() const;
    /// The record locks of many receivables of one client, `titulos` being
    /// (number, entry date) pairs: registroTrava of each, built faster.
    static QList<std::pair<QString, QString>> registrosTrava(int filial, const QString& sistema, int cliente,
                                                             const std::vector<std::pair<QString, QDate>>& titulos);
};

/// What the rebuild left on the receivable.
struct SaldoDuplicata {
    bool achada = false;  ///< the receivable exists
    Moeda valor;          ///< `VALOR`
    Moeda saldo;          ///< `Saldo` as rebuilt
    int dias = 0;         ///< `Dias` as rebuilt
    QDate vencimento;
};

/// Days from `vencimento` to `ate`; a negative count is 0 where `semNegativo`.
int diasDesdeVencimento(const QDate& vencimento, const QDate& ate, bool semNegativo);

/// The rebuild inside the caller's chain, the receivable's lock held by the
/// caller (or the receivable written in the same chain), the tables made
/// before it (garanteTabelasReceber). A settlement whose
/// history is missing says "Histórico não cadastrado: " + the code (held
/// until the chain ends) and does not count. Without the receivable nothing
/// is written.
SaldoDuplicata AtualizaSaldoDuplicata(Transacao& tr, const ChaveDuplicata& c, const QDate& hoje = QDate::currentDate());

/// Runs `escrita` in one transaction under the receivable's record lock,
/// taken first: while another station holds it the user is asked, and
/// giving up runs nothing (false). The lock goes with the commit; a failure
/// of `escrita` rolls back, releases the lock and propagates.
bool GravaSobTravaDuplicata(Banco& b, const ChaveDuplicata& c, const std::function<void(Transacao&)>& escrita);

/// The rebuild on its own: the receivable is locked first (while another
/// station holds it the user is asked, and giving up leaves `Saldo` and
/// `Dias` as they were: nothing), then rebuilt and written in one
/// transaction; its messages come after it.
std::optional<SaldoDuplicata> AtualizaSaldoDuplicata(Banco& b, const ChaveDuplicata& c,
                                                     const QDate& hoje = QDate::currentDate());

/// The database a caller names for the receivables (`BancoDadosBaixa`): the
/// company's when empty or "TIRVEL", else that company directory's, opened
/// for the holder's lifetime. Another directory whose data does not exist
/// is refused (nothing is created): `banco()` is then null.
class BancoDadosReceber {
public:
    explicit BancoDadosReceber(const QString& nome = QString());
    ~BancoDadosReceber();
    BancoDadosReceber(BancoDadosReceber&&) noexcept;
    BancoDadosReceber& operator=(BancoDadosReceber&&) noexcept;
    /// The name as given, in upper case; "TIRVEL" for the company's.
    const QString& nome() const { return nome_; }
    bool daEmpresa() const { return !proprio_; }
    Banco* banco() const;

private:
    QString nome_;
    std::unique_ptr<Banco> proprio_;
    bool ausente_ = false;
};

} // namespace krav
