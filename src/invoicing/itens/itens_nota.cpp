/*
 * Sums and counts the items of one document for the invoice screen, in SQL and without moving a
 * table cursor. The queries over `Notai` share one filter and one list of key values, which must
 * agree in order. Totals and the starting summary are each read in a single query. While many
 * items are written, the summary can instead be kept current one item at a time, under the same
 * counting rules, so both ways must be changed together.
 */
#include "invoicing/itens/itens_nota.h"

#include "invoicing/tela/movfatura_logica.h"

#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"

#include <QSqlQuery>

namespace krav {

namespace {

// Needs `Notai` under the alias I; its five placeholders follow the order in which `valores` lists
// the key.
const QString kOndeDocumento = QStringLiteral(
    "I.Filial = ? AND I.Num_Nota = ? AND I.Tipo_Nota = ? AND I.Cod_Clifor = ? AND I.DT_ENTRADA = ?");

QVariantList valores(Banco& b, const ChaveNota& d)
{
    // The date takes the engine's own form here, so that it compares with the stored DT_ENTRADA.
    return {d.Filial, d.Num_Nota, d.Tipo_Nota, d.Cod_Clifor, b.paraMotor(QVariant(d.Dt_Entrada), TipoCampo::Date)};
}

Moeda moeda(const QVariant& v) { return v.isNull() ? Moeda() : Moeda::deDouble(v.toDouble()); }

void garante(Banco& b, std::initializer_list<const char*> tabelas)
{
    for (const char* t : tabelas)
        b.garanteTabela(QString::fromLatin1(t));
}

} // namespace

ChaveNota documentoDoCabecalho(Table& n)
{
    return {int(n[QStringLiteral("Filial")].AsInteger()), int(n[QStringLiteral("Num_Nota")].AsInteger()),
            int(n[QStringLiteral("Tipo_Nota")].AsInteger()), int(n[QStringLiteral("Cod_Clifor")].AsInteger()),
            n[QStringLiteral("DT_ENTRADA")].AsDate()};
}

TotaisItens totaisItensNota(Banco& b, const ChaveNota& d)
{
    garante(b, {"Notai"});
    // Bases of 100 with an IPI of 10 give 110, or 100 when `CalcIcmIpi` is "S"; a null flag counts
    // as not "S".
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT SUM(COALESCE(I.BT_ICMS, 0) + COALESCE(I.BI_ICMS, 0) + COALESCE(I.BO_ICMS, 0) + "
                       "CASE WHEN COALESCE(I.CalcIcmIpi, '') <> 'S' THEN COALESCE(I.VLR_IPI, 0) ELSE 0 END), "
                       "SUM(COALESCE(I.QUANTIDADE, 0)) FROM Notai I WHERE ") +
            kOndeDocumento,
        valores(b, d));
    TotaisItens t;
    // Without items the sums come back null, which `moeda` turns into zero.
    if (q.next()) {
        t.valor = moeda(q.value(0));
        t.quantidade = moeda(q.value(1));
    }
    return t;
}

QString textoTotalNota(Moeda v) { return Format(QStringLiteral("%14.2n"), {v}); }

ResumoItens resumoItensNota(Banco& b, const ChaveNota& d, bool tresNomes, bool observacoes)
{
    garante(b, {"Notai", "Estproma", "ObseProd"});
    // A rule that is switched off still selects a literal 0, so the result columns keep their
    // positions.
    const QString nomes = tresNomes ? QStringLiteral(
                                          "SUM(CASE WHEN COALESCE(P.NOME2, '') <> '' THEN 1 ELSE 0 END) + "
                                          "SUM(CASE WHEN COALESCE(P.NOME3, '') <> '' THEN 1 ELSE 0 END)")
                                    : QStringLiteral("0");
    // Counted in a subquery, because joining the observation lines would repeat the item and
    // inflate the other sums.
    const QString obs = observacoes ? QStringLiteral(
                                          "SUM((SELECT COUNT(*) FROM ObseProd O WHERE O.Filial = I.Filial "
                                          "AND O.Cod_Reduz = I.Cod_Reduz))")
                                    : QStringLiteral("0");
    // The last item's deposit through the key's order: one index seek.
    const QString sql =
        QStringLiteral("SELECT SUM(CASE WHEN COALESCE(I.BT_ICMS, 0) + COALESCE(I.BI_ICMS, 0) + COALESCE(I.BO_ICMS, 0) "
                       "<> 0 THEN 1 ELSE 0 END), %1, %2, MAX(I.Num_Item), "
                       "(SELECT L.Cod_Deposi FROM Notai L WHERE L.Filial = ? AND L.Num_Nota = ? AND L.Tipo_Nota = ? "
                       "AND L.Cod_Clifor = ? AND L.DT_ENTRADA = ? ORDER BY L.Num_Item DESC LIMIT 1) "
                       "FROM Notai I LEFT JOIN Estproma P ON P.Filial = I.Filial AND P.Cod_Reduz = I.Cod_Reduz WHERE ")
            .arg(nomes, obs) +
        kOndeDocumento;
    // The key is bound twice: first for the last-deposit subquery in the select list, then for the
    // outer filter.
    QSqlQuery q = b.executaPreparada(sql, valores(b, d) + valores(b, d));
    ResumoItens r;
    if (q.next()) {
        // Three items with bases, two extra names and four observation lines make 9; null sums of
        // an empty document read as 0.
        r.linhas = q.value(0).toInt() + q.value(1).toInt() + q.value(2).toInt();
        r.ultimoItem = q.value(3).toInt();
        r.ultimoDeposito = q.value(4).toInt();
    }
    return r;
}

void contaNoResumo(ResumoItens& r, Banco& b, const ItemDoResumo& item, bool tresNomes, bool observacoes)
{
    if (item.bases != 0)
        ++r.linhas;
    if (!item.codReduz.isNull()) {
        if (tresNomes) {
            garante(b, {"Estproma"});
            r.linhas += b.escalar(QStringLiteral("SELECT CASE WHEN COALESCE(NOME2, '') <> '' THEN 1 ELSE 0 END + "
                                                 "CASE WHEN COALESCE(NOME3, '') <> '' THEN 1 ELSE 0 END FROM Estproma "
                                                 "WHERE Filial = ? AND Cod_Reduz = ?"),
                                  {item.filial, item.codReduz})
                            .toInt();
        }
        if (observacoes)
            r.linhas += linhasObservacaoProduto(b, item.filial, item.codReduz.toInt());
    }
    // Only a higher number replaces the deposit, matching the query's descending order: after item
    // 7, writing item 5 changes neither field.
    if (item.numItem > r.ultimoItem) {
        r.ultimoItem = item.numItem;
        r.ultimoDeposito = item.deposito;
    }
}

int linhasObservacaoProduto(Banco& b, int filial, int codReduz)
{
    garante(b, {"ObseProd"});
    return b.escalar(QStringLiteral("SELECT COUNT(*) FROM ObseProd WHERE Filial = ? AND Cod_Reduz = ?"), {filial, codReduz})
        .toInt();
}

} // namespace krav
