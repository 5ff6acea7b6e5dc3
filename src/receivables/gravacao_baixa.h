#pragma once
// The settlement writer. A settlement is prepared first, every question
// answered (the cheque or card forecast, the interest box, each accounting
// line shown to the user), and then written whole in one transaction: the
// settlement row and the rows that follow it (discount, interest), the
// cheque row, the receivable's marks, the accounting lot, the balance
// rebuild, the debtor-registry follow-up and the audit row. A failure
// leaves none of it.

#include "receivables/saldo_duplicata.h"

#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class Transacao;

/// The accounting lot lines of a settlement, under the day's lot header.
struct LoteBaixa {
    int filial = 0;
    int numLote = 0;   ///< the accounting date as yyyymmdd
    int tipoLote = 6;  ///< 6 receivables, 3 payables
    QDate dtMovim;
    /// `Loteictb` rows by field name; `Num_Baixa` is set to the number of
    /// the last settlement row written, which they account for.
    std::vector<QVariantMap> linhas;
    /// The lot tables are another company's (Banco::anexa); empty: the
    /// settlement's database.
    QString prefixo;
};

/// The audit row of a settlement.
struct AuditoriaBaixa {
    QString janela;
    QString acao;
    QString texto;
};

struct BaixaPreparada {
    ChaveDuplicata duplicata;
    /// Alteration: `principal` carries its `Num_Seq` and replaces the fields
    /// it names in that row, whose earlier accounting lines are removed.
    /// Inclusion: the rows take the receivable's highest `Num_Seq` + 1 and
    /// on, read under its lock.
    bool alteracao = false;
    QVariantMap principal;                ///< `Baixadpl` fields by name
    std::vector<QVariantMap> seguintes;   ///< discount and interest rows
    std::optional<QVariantMap> cheque;    ///< `Cheque` row
    bool deveJuro = false;                ///< the receivable's `Deve_Juro` "S"
    std::optional<LoteBaixa> lote;
    /// The debtor-registry follow-up, with the client's name.
    bool acompanhaSpc = false;
    QString nomeCliente;
    std::optional<AuditoriaBaixa> auditoria;
};

struct ResultadoBaixa {
    std::vector<int> sequencias;  ///< `Num_Seq` of each row written, in order
    SaldoDuplicata saldo;         ///< the rebuilt balance
    /// A debtor-registry removal was kept: the caller reminds the user
    /// ("Não esqueça de excluir o registro do cliente no SPC!") once the
    /// settlement's other messages are out.
    bool lembreteSpc = false;
};

inline const QString LembreteSpc = QStringLiteral("Não esqueça de excluir o registro do cliente no SPC!");

/// Points of the write where tests/auxiliar dies or pauses; nothing by
/// default.
std::function<void(const char*)>& marcoBaixa();

/// Inside the caller's chain, the receivable's lock held by the caller and
/// the tables made before it (garanteTabelasReceber). Throws the data
/// layer's errors.
ResultadoBaixa GravaBaixa(Transacao& tr, const BaixaPreparada& p, const QDate& hoje = QDate::currentDate());

/// On its own: the receivable is locked (while another station holds it
/// the user is asked; giving up writes nothing), then one transaction; a
/// failure is shown after its rollback. Nothing when not written.
std::optional<ResultadoBaixa> GravaBaixa(Banco& b, const BaixaPreparada& p, const QDate& hoje = QDate::currentDate());

/// Raises a counter of the receivables configuration (`Nro_Autent`,
/// `NumRecibo`) of `filial`'s row, or of the first row when the branch has
/// none, under the row's lock in one transaction; the new value.
qint64 ProximoContadorReceber(Banco& b, int filial, const QString& campo);

} // namespace krav
