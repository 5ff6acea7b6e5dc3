/*
 * Splits a note's amount into receivables in two phases of the save. abreDesdobramento gathers the
 * amount, commissions and old receivables, hands them to the plugged-in screen and keeps the
 * returned plan in the save's preparation. gravaDesdobramento later writes that plan and copies
 * the salesmen to the note, so it must run after the first phase on the same logic object.
 */
#include "invoicing/desdobramento_nota.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/movfatura_logica.h"
#include "invoicing/preparo_gravacao.h"
#include "invoicing/totais_nota.h"
#include "services/parametros.h"

namespace krav {

namespace {

/// One plan row into `tabela`, its fields checked against the catalogue;
/// a receivable replaces the row of its key.
void insereLinha(Banco& b, const QString& tabela, const QVariantMap& linha, bool substitui)
{
    // All names are checked while the lists are built, so an unknown field throws before any SQL
    // of this row runs.
    const DefTabela& t = Catalogo::global().obtem(tabela);
    QStringList nomes;
    QVariantList valores;
    for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
        const DefCampo* c = t.campo(it.key());
        if (!c)
            throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(it.key(), t.nome));
        nomes << b.nomeSql(c->nome);
        valores << b.paraMotor(it.value(), c->tipo);
    }
    // The old row is found by the catalogue's key fields, with values taken from the new row, so a
    // plan row must carry the whole key.
    if (substitui) {
        QStringList onde;
        QVariantList chave;
        for (const QString& k : t.chave) {
            onde << b.nomeSql(k) + QStringLiteral(" = ?");
            chave << b.paraMotor(linha.value(k), t.campo(k)->tipo);
        }
        b.executaPreparada(QStringLiteral("DELETE FROM %1 WHERE %2").arg(b.nomeSql(t.nome), onde.join(QStringLiteral(" AND "))),
                           chave);
    }
    // One mark is made for each name: three fields give "?, ?, ?".
    b.executaPreparada(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(b.nomeSql(t.nome), nomes.join(QStringLiteral(", ")),
                                QStringList(nomes.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                       valores);
}

} // namespace

// Empty until a screen is plugged in; the plan then stays empty and the save writes no receivables
// from it.
std::function<PlanoDesdobramento(const EntradaDesdobramento&)>& telaDesdobramento()
{
    static std::function<PlanoDesdobramento(const EntradaDesdobramento&)> f;
    return f;
}

void abreDesdobramento(MovFaturaLogica& l)
{
    PreparoGravacaoNota& p = l.preparoGravacao();
    // Cleared before the zero test, so a note without an amount cannot write the plan of an
    // earlier save.
    p.desdobramento = PlanoDesdobramento();
    if (p.valorDuplicatas == Moeda())
        return;
    const TotaisNota& t = totaisNota();
    EntradaDesdobramento e;
    e.valor = p.valorDuplicatas;
    e.retencaoInss = p.despesas.retencaoInss;
    e.comissaoVendedor1 = t.PercComissaoVendedor1;
    e.comissaoVendedor2 = t.PercComissaoVendedor2;
    e.transferenciaIcms = t.TransferenciaIcms;
    e.duplicatasEncontradas = !p.duplicatasExcluidas.isEmpty();
    e.duplicataBaixada = p.duplicataBaixada;
    // Only branches with this parameter on get the list of old receivables prefilled, scaled to
    // the new amount.
    if (temBancoEmpresa() && LeParametroBooleano(bancoEmpresa(), QString::number(contexto().FilialAtual),
                                                 QStringLiteral("NovoDesdobramentoDuplicataFaturamento"))) {
        Table& n = l.moduloMovimento().TNotas;
        const DocumentoDuplicatas d{contexto().FilialAtual, l.SistemaDuplicata, int(n.FieldByName(QStringLiteral("Cod_Clifor")).AsInteger()),
                                    int(n.FieldByName(QStringLiteral("Num_Nota")).AsInteger()),
                                    n.FieldByName(QStringLiteral("DT_ENTRADA")).AsDate()};
        e.baixa = preencheBaixaDuplicatas(n.banco(), d, e.valor, l.hoje ? l.hoje() : QDate::currentDate());
    }
    if (telaDesdobramento())
        p.desdobramento = telaDesdobramento()(e);
}

// The unused transaction argument makes the caller hold one: nothing here begins or commits.
void gravaDesdobramento(MovFaturaLogica& l, Transacao&)
{
    const PlanoDesdobramento& plano = l.preparoGravacao().desdobramento;
    Table& n = l.moduloMovimento().TNotas;
    Banco& b = n.banco();
    // Receivables replace the row of the same key, while settlements are plainly inserted after
    // them.
    for (const QVariantMap& d : plano.duplicatas)
        insereLinha(b, QStringLiteral("Duplicat"), d, true);
    for (const QVariantMap& x : plano.baixas)
        insereLinha(b, QStringLiteral("Baixadpl"), x, false);
    // A null salesman in the plan leaves the note's own as it is. The values are only set on the
    // TNotas row; no post is made here.
    if (!plano.vendedor1.isNull())
        n.FieldByName(QStringLiteral("Cod_Vend1")).SetValue(plano.vendedor1);
    if (!plano.vendedor2.isNull() && contexto().FatModNf != 10)
        n.FieldByName(QStringLiteral("Cod_Vend2")).SetValue(plano.vendedor2);
}

} // namespace krav
