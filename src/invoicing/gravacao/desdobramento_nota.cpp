/*
 * Splits a document's receivables into instalments in two phases. While the save is still asking
 * questions, abreDesdobramento gathers the header, order and totals, hands them to the plugged-in
 * screen and keeps the returned plan in the save's preparation object. Inside the transaction,
 * gravaDesdobramento carries that plan out: audit rows, removal of old receivables, new
 * receivables, settlements, accounting lot, then header and extension fields. The first phase must
 * run before the second, which asks nothing and relies on the plan alone. Rows given as field maps
 * are written through insereLinhaPlano.
 */
#include "invoicing/gravacao/desdobramento_nota.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"
#include "data/resultado.h"
#include "data/sessao.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/gravacao/preparo_gravacao.h"
#include "invoicing/gravacao/totais_nota.h"
#include "data/campo_moeda.h"
#include "invoicing/gravacao/duplicatas_nota.h"
#include "services/duplica2.h"
#include "services/log_sistema.h"
#include "services/parametros.h"

namespace krav {

// Builds the statement from the map: names come from the catalogue and values are bound, in the
// same order. The prefix is placed directly before the table name, so it must bring its own
// separator.
void insereLinhaPlano(Banco& b, const QString& tabela, const QVariantMap& linha, bool substitui, const QString& prefixo)
{
    const DefTabela& t = Catalogo::global().obtem(tabela);
    QStringList nomes;
    QVariantList valores;
    for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
        const DefCampo* c = t.campo(it.key());
        // Thrown while the lists are being built, before any statement runs, so an unknown field
        // neither deletes nor inserts anything.
        if (!c)
            throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(it.key(), t.nome));
        nomes << b.nomeSql(c->nome);
        valores << b.paraMotor(it.value(), c->tipo);
    }
    if (substitui) {
        QStringList onde;
        QVariantList chave;
        // The row to replace is found by the table's full key, so the map should carry every key
        // field; one left out is compared as an empty value and the old row is not found by its
        // real key.
        for (const QString& k : t.chave) {
            onde << b.nomeSql(k) + QStringLiteral(" = ?");
            chave << b.paraMotor(linha.value(k), t.campo(k)->tipo);
        }
        rodaPreparada(b, QStringLiteral("DELETE FROM %1%2 WHERE %3").arg(prefixo, b.nomeSql(t.nome), onde.join(QStringLiteral(" AND "))),
                      chave);
    }
    // One placeholder per field: a map of three fields ends in VALUES (?, ?, ?).
    rodaPreparada(b,
                  QStringLiteral("INSERT INTO %1%2 (%3) VALUES (%4)")
                      .arg(prefixo, b.nomeSql(t.nome), nomes.join(QStringLiteral(", ")),
                           QStringList(nomes.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                  valores);
}

std::function<PlanoDesdobramento(const EntradaDesdobramento&)>& telaDesdobramento()
{
    static std::function<PlanoDesdobramento(const EntradaDesdobramento&)> f;
    return f;
}

void abreDesdobramento(MovFaturaLogica& l, bool rotaCurta)
{
    PreparoGravacaoNota& p = l.preparoGravacao();
    // Cleared before anything else, so a plan from an earlier attempt cannot be written when this
    // one has no amount or no screen.
    p.desdobramento = PlanoDesdobramento();
    if (p.valorDuplicatas == Moeda())
        return;
    const TotaisNota& t = totaisNota();
    const Contexto& ctx = contexto();
    Table& n = l.moduloMovimento().TNotas;
    EntradaDesdobramento e;
    e.documento = {ctx.FilialAtual, l.SistemaDuplicata, int(n.FieldByName(QStringLiteral("Cod_Clifor")).AsInteger()),
                   int(n.FieldByName(QStringLiteral("Num_Nota")).AsInteger()),
                   n.FieldByName(QStringLiteral("DT_ENTRADA")).AsDate()};
    // The receivables of a CIF transport document are owed by its sender, so that code replaces
    // the header's client in the document key. Without a payer the header's client stays.
    if (ctx.SubModoFaturamento == QLatin1String("CTR") && pagadorTransporte())
        if (const std::optional<int> remetente = pagadorTransporte()())
            e.documento.cliente = *remetente;
    // Copies the stored fields by name and leaves calculated ones out, giving the screen a
    // snapshot instead of the live dataset.
    for (int i = 0; i < n.FieldCount(); ++i)
        if (!n.Fields(i).Calculated())
            e.cabecalho.insert(n.Fields(i).FieldName(), n.Fields(i).Value());
    e.modoEdicao = l.ModoEdicaoNota;
    e.pedidosCliente = l.NotaComPedidosCliente;
    e.totalMaoDeObra = l.TotalMaoDeObra;
    Table& pedido = l.moduloMovimento().TPdcps;
    // The order counts only when invoicing from orders and when its dataset is open on a row;
    // otherwise the entry has no order at all, rather than one full of zeros.
    if (ctx.ModoFaturamento == QLatin1String("PED") && pedido.Active() && !pedido.Eof())
        e.pedido = PedidoDesdobramento{int(pedido.FieldByName(QStringLiteral("Vct_Codigo")).AsInteger()),
                                       leMoeda(pedido.FieldByName(QStringLiteral("Comis1"))),
                                       pedido.FieldByName(QStringLiteral("Num_Pdcp")).AsString()};
    e.valor = p.valorDuplicatas;
    // On the short route these amounts keep their zero defaults.
    if (!rotaCurta) {
        e.retencaoInss = p.despesas.retencaoInss;
        e.comissaoVendedor1 = t.PercComissaoVendedor1;
        e.comissaoVendedor2 = t.PercComissaoVendedor2;
        e.transferenciaIcms = t.TransferenciaIcms;
    }
    e.DuplicatasNotaEncontradas = !p.duplicatasExcluidas.isEmpty();
    e.DuplicataNotaBaixada = p.DuplicataNotaBaixada;
    // Tables the plan writes exist before the transaction.
    defineTabelaDuplica2();
    for (const char* tabela : {"Duplicat", "Baixadpl", "duplica2"})
        n.banco().garanteTabela(QString::fromLatin1(tabela));
    // The old settlements are prepared just on the main route, with the company database present
    // and the parameter on. The date comes from the logic's own hook when set, else from the
    // system clock.
    if (!rotaCurta && temBancoEmpresa() && LeParametroBooleano(bancoEmpresa(), QString::number(ctx.FilialAtual),
                                                 QStringLiteral("NovoDesdobramentoDuplicataFaturamento")))
        e.baixa = preencheBaixaDuplicatas(n.banco(), e.documento, e.valor, l.hoje ? l.hoje() : QDate::currentDate());
    if (telaDesdobramento())
        p.desdobramento = telaDesdobramento()(e);
}

// Runs inside the caller's transaction and neither commits nor posts the header, so the caller
// must have it open for editing and post it afterwards.
void gravaDesdobramento(MovFaturaLogica& l, Transacao& tr)
{
    const PlanoDesdobramento& plano = l.preparoGravacao().desdobramento;
    const Contexto& ctx = contexto();
    Table& n = l.moduloMovimento().TNotas;
    Banco& b = n.banco();
    for (const AuditoriaDesdobramento& a : plano.auditoria)
        GravaLogSistema(ctx.FilialAtual, a.janela.isEmpty() ? QStringLiteral("FoDesdobDupli") : a.janela, a.acao,
                        ctx.UsuarioAtual, QString(), a.texto);
    if (plano.substitui) {
        const DocumentoDuplicatas& d = *plano.substitui;
        // The order of these values matches the placeholders of both deletions below: branch,
        // system, client, entry date, number.
        const QVariantList chave{d.filial, d.sistema, d.cliente, b.paraMotor(d.entrada, TipoCampo::Date), d.numNota};
        ExcluiChavesDaNota(b, d.filial, d.sistema, d.cliente, d.entrada, d.numNota);
        // Settlements carry no invoice number in this test; they are matched through their
        // receivable. They must therefore go before the Duplicat rows, or the subquery would find
        // nothing and leave them orphaned.
        b.executaPreparada(QStringLiteral("DELETE FROM Baixadpl WHERE EXISTS (SELECT 1 FROM Duplicat d WHERE "
                                          "d.Filial = Baixadpl.Filial AND d.SISTEMA = Baixadpl.SISTEMA AND "
                                          "d.Cod_Clifor = Baixadpl.Cod_Clifor AND d.DUPLICATA = Baixadpl.DUPLICATA AND "
                                          "d.DATA_ENT = Baixadpl.DATA_ENT AND d.Filial = ? AND d.SISTEMA = ? AND "
                                          "d.Cod_Clifor = ? AND d.DATA_ENT = ? AND d.Nota = ?)"),
                           chave);
        b.executaPreparada(QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND "
                                          "DATA_ENT = ? AND Nota = ?"),
                           chave);
    }
    // Each receivable replaces a row with the same key, so saving the document again does not
    // collide with its earlier instalments.
    for (const QVariantMap& d : plano.duplicatas) {
        insereLinhaPlano(b, QStringLiteral("Duplicat"), d, true);
        if (plano.chavesVencimento)
            AtualizaDuplica2(b, {d.value(QStringLiteral("Filial")).toInt(), d.value(QStringLiteral("SISTEMA")).toString(),
                                 d.value(QStringLiteral("DATA_VEN")).toDate(), d.value(QStringLiteral("DUPLICATA")).toString(),
                                 d.value(QStringLiteral("Cod_Clifor")).toInt(), d.value(QStringLiteral("DATA_ENT")).toDate()});
    }
    // Settlements follow the receivables they refer to. When the plan brings its own writer, the
    // rows in baixas are not inserted here.
    if (plano.gravaBaixas)
        plano.gravaBaixas(tr);
    else
        for (const QVariantMap& x : plano.baixas)
            insereLinhaPlano(b, QStringLiteral("Baixadpl"), x, false);
    if (const std::optional<LoteContabilPlano>& lote = plano.lote) {
        // Just the lines with Num_Baixa 1 of this document go; lines under other settlement
        // numbers stay.
        b.executaPreparada(QStringLiteral("DELETE FROM Loteictb WHERE Filial = ? AND Cod_Clifor = ? AND DOCUMENTO = ? AND "
                                          "Num_Baixa = 1"),
                           {lote->filial, lote->cliente, lote->documento});
        // The lot header is shared by the day's documents, so an existing one is kept. An entry on
        // 5 March 2024 uses lot 20240305, and a second document of that day only adds lines.
        b.executaPreparada(QStringLiteral("INSERT INTO LOTECTB (Filial, Num_Lote, Tipo_Lote, Dt_Movim) VALUES (?, ?, ?, ?) "
                                          "ON CONFLICT DO NOTHING"),
                           {lote->filial, lote->numLote, lote->tipoLote, b.paraMotor(lote->dtMovim, TipoCampo::Date)});
        for (const QVariantMap& x : lote->itens)
            insereLinhaPlano(b, QStringLiteral("Loteictb"), x, false);
    }
    for (auto it = plano.cabecalho.cbegin(); it != plano.cabecalho.cend(); ++it)
        n.FieldByName(it.key()).SetValue(it.value());
    if (!plano.extensao.isEmpty()) {
        Table& n3 = l.moduloMovimento().TNotas_3;
        // A row already in edit or insert is used as it is, which keeps values set on it earlier
        // in the save.
        const bool edicao = n3.State() == dsEdit || n3.State() == dsInsert;
        if (!edicao && n3.Eof()) {
            n3.Append();
            // A new extension row takes its key from the header, which ties the two together.
            for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
                n3.FieldByName(QString::fromLatin1(k)).SetValue(n.FieldByName(QString::fromLatin1(k)).Value());
        } else if (!edicao) {
            n3.Edit();
        }
        for (auto it = plano.extensao.cbegin(); it != plano.extensao.cend(); ++it)
            n3.FieldByName(it.key()).SetValue(it.value());
    }
    // Applied after the plan's header fields, so a chosen seller wins over one given there; a null
    // choice leaves the field alone.
    if (!plano.vendedor1.isNull())
        n.FieldByName(QStringLiteral("Cod_Vend1")).SetValue(plano.vendedor1);
    if (!plano.vendedor2.isNull() && ctx.FatModNf != 10)
        n.FieldByName(QStringLiteral("Cod_Vend2")).SetValue(plano.vendedor2);
}

} // namespace krav
