/*
 * Deletes one settlement of a receivable and brings the receivable's balance up to date, as a
 * single unit of work. The overload taking a Banco is the entry point: it makes sure the tables
 * exist, takes the receivable's lock and calls the Transacao overload inside it. That one removes
 * the accounting lines if asked, logs the deletion, deletes the settlement row and returns the new
 * balance.
 */
#include "receivables/exclusao_baixa.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/resultado.h"
#include "receivables/baixas_sql.h"
#include "receivables/gravacao_baixa.h"
#include "receivables/tabelas_receber.h"
#include "services/falha_gravacao.h"
#include "services/log_sistema.h"

namespace krav {

namespace {

void marcoExclusao(const char* nome)
{
    // The hook is optional; with none set, the step markers do nothing.
    if (marcoBaixa())
        marcoBaixa()(nome);
}

} // namespace

bool contabilComLote(const QString& contabil)
{
    return contabil == QLatin1String("S") || contabil == QLatin1String("A");
}

SaldoDuplicata ExcluiBaixa(Transacao& tr, const ExclusaoBaixa& e, const QDate& hoje)
{
    Banco& b = tr.banco();
    const ChaveDuplicata& c = e.duplicata;
    // Both lines of the settlement, the counterpart line of a
    // counterpart-only lot included.
    if (e.excluiLote)
        rodaPreparada(b,
                      QStringLiteral("DELETE FROM Loteictb WHERE Filial = ? AND COALESCE(Cod_Clifor, 0) = ? AND "
                                     "COALESCE(DOCUMENTO, '') = ? AND COALESCE(Num_Baixa, 0) = ?"),
                      {c.filial, c.cliente, c.duplicata, e.numSeq});
    marcoExclusao("exclusao-lote");
    const Contexto& ctx = contexto();
    GravaLogSistema(ctx.FilialAtual, e.janela, QStringLiteral("X"), ctx.UsuarioAtual, QString(), e.texto);
    // COALESCE lets a row with a blank Num_Seq be deleted by passing 0. The bound values must keep
    // this order: key first, then sequence.
    rodaPreparada(b,
                  QStringLiteral("DELETE FROM Baixadpl WHERE %1 AND COALESCE(Num_Seq, 0) = ?")
                      .arg(baixas_sql::daDuplicata(b, QStringLiteral("Baixadpl"))),
                  c.valores(b) + QVariantList{e.numSeq});
    marcoExclusao("exclusao-linha");
    // Runs after the delete, within the same transaction.
    const SaldoDuplicata s = AtualizaSaldoDuplicata(tr, c, hoje);
    marcoExclusao("exclusao-fim");
    return s;
}

std::optional<SaldoDuplicata> ExcluiBaixa(Banco& b, const ExclusaoBaixa& e, const QDate& hoje)
{
    garanteTabelasReceber(b);
    try {
        SaldoDuplicata s;
        // A refusal returns empty without a message from here, while a database error is shown
        // first.
        if (!GravaSobTravaDuplicata(b, e.duplicata, [&](Transacao& tr) { s = ExcluiBaixa(tr, e, hoje); }))
            return std::nullopt;
        return s;
    } catch (const ErroBanco& x) {
        mostraFalhaGravacao(QStringLiteral("BAIXADPL"), x);
        return std::nullopt;
    }
}

} // namespace krav
