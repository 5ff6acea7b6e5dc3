/*
 * Checks, removes and re-values the receivables of an invoice around its save. Before the
 * transaction, a prepare step looks for settled receivables, works out the amount to split and
 * opens the split; what it decides is left in the save's shared preparation record. Inside the
 * transaction, the write step reads that record, deletes the listed old rows and then writes the
 * split. The prepare step therefore has to run first, because the deletion works only from the
 * list it recorded.
 */
#include "invoicing/gravacao/duplicatas_nota.h"
#include "invoicing/mao_de_obra/mao_de_obra_gravacao.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/gravacao/desdobramento_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/gravacao/preparo_gravacao.h"
#include "invoicing/gravacao/totais_nota.h"
#include "services/duplica2.h"
#include "services/parametros.h"

namespace krav {

namespace {

// Values for the four leading placeholders of the receivable queries, in the order branch, system,
// client, entry date; callers append the rest. The date goes through `paraMotor` so that it is
// compared in the engine's own form.
QVariantList chave(Banco& b, const DocumentoDuplicatas& d)
{
    return {d.filial, d.sistema, d.cliente, b.paraMotor(d.entrada, TipoCampo::Date)};
}

} // namespace

// An empty list is a success: the document has no receivables and may proceed. Nothing is returned
// both when one is settled and when the query fails, and the user has already seen the message by
// then.
std::optional<QStringList> VerificaExcluiDuplicatasNota(Banco& b, const DocumentoDuplicatas& d)
{
    QStringList duplicatas;
    bool baixada = false;
    try {
        registraTabelasMovPed();
        for (const char* t : {"Duplicat", "Baixadpl"})
            b.garanteTabela(QString::fromLatin1(t));
        // The original walked on "while the number matches" from the first
        // row of the entry date and stopped at 20: every receivable of this
        // document now, and only this document's.
        QSqlQuery q = b.executaPreparada(
            QStringLiteral("SELECT d.DUPLICATA, EXISTS (SELECT 1 FROM Baixadpl x WHERE x.Filial = d.Filial AND "
                           "x.SISTEMA = d.SISTEMA AND x.Cod_Clifor = d.Cod_Clifor AND x.DUPLICATA = d.DUPLICATA AND "
                           "x.DATA_ENT = d.DATA_ENT) FROM Duplicat d WHERE d.Filial = ? AND d.SISTEMA = ? AND "
                           "d.Cod_Clifor = ? AND d.DATA_ENT = ? AND d.Nota = ? ORDER BY d.DATA_VEN, d.DUPLICATA"),
            chave(b, d) + QVariantList{d.numNota});
        // One settled receivable blocks the whole document, so the walk stops there and the
        // numbers gathered so far are dropped.
        while (q.next()) {
            if (q.value(1).toBool()) {
                baixada = true;
                break;
            }
            duplicatas << q.value(0).toString();
        }
        // The early break can leave rows unread; finishing releases the cursor before the
        // connection is used again.
        q.finish();
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("Erro ao executar SQL... Rotina ExclusDupli\r\r") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (baixada) {
        dialogos().erro(QStringLiteral("Duplicata ja baixada"));
        dialogos().erro(QStringLiteral("IMPOSSIVEL EXCLUIR NOTA COM DUPLICATA BAIXADA"));
        return std::nullopt;
    }
    return duplicatas;
}

// Deletes exactly the numbers given, calling the key removal for each one before its row is
// deleted. Nothing is checked again here, so the list must come from
// `VerificaExcluiDuplicatasNota` for the same document.
void ExcluiDuplicatasNota(Banco& b, const DocumentoDuplicatas& d, const QStringList& duplicatas)
{
    for (const QString& dup : duplicatas) {
        ExcluiChaveDaDuplicata(b, d.filial, d.sistema, d.cliente, dup, d.entrada);
        b.executaPreparada(QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND "
                                          "DATA_ENT = ? AND DUPLICATA = ?"),
                           chave(b, d) + QVariantList{dup});
    }
}

// Amount to split into receivables: goods plus labour, less the withheld taxes. With a note of
// 1000, labour of 200, INSS of 50 and goods IRRF of 15, the result is 1135 when the nature makes
// receivables, and 135 when it does not and there are no extra charges.
Moeda valorDuplicatas(const ValorDuplicatas& v)
{
    const Moeda base = v.naturezaGera ? v.valorNota : Moeda();
    Moeda r = base + v.maoDeObra - v.retencaoInss - v.irrfMercadorias - v.irrfMaoDeObra - v.retencaoMP135 -
              v.issqnRetidoMercadorias - v.issqnRetidoMaoDeObra;
    // With the goods left out of the base, freight, insurance and other expenses would be lost
    // with them, so they are added when there is labour to bill: a note of 1000 outside the base,
    // labour of 200 and freight of 30 give 230.
    if (base == Moeda() && v.valorNota > Moeda() && v.maoDeObra != Moeda())
        r += v.frete + v.seguro + v.outras;
    // The zeroing rules come last so that they override whatever was added or withheld above.
    if (v.fatModNf == 207 && v.estHist == 69)
        r = Moeda();
    if (v.tipoNota == 3 && (v.fatModNf == 74 || v.fatModNf == 90 || v.fatModNf == 121 || v.fatModNf == 134))
        r = Moeda();
    return r;
}

// Spreads a new total over the instalments in their old proportions. Three of 33.33 rescaled to
// 200 become 66.67 each, which sum to 200.01, so the first drops to 66.66. An empty list stays
// empty.
std::vector<Moeda> reescalaParcelas(std::vector<Moeda> valores, Moeda novo)
{
    Moeda antes;
    for (Moeda v : valores)
        antes += v;
    antes = ArredondaAbnt(2, antes);
    // A zero or negative old total gives no proportions to scale by, and would be a bad divisor;
    // the values then stay as they are and the first instalment takes the whole difference.
    if (antes > Moeda() && antes != novo)
        for (Moeda& v : valores)
            v = ArredondaAbnt(2, v * novo / antes);
    Moeda soma;
    for (Moeda v : valores)
        soma += v;
    // The first instalment absorbs the rounding difference, so the sum matches the new total
    // exactly.
    if (!valores.empty() && soma != novo)
        valores.front() = ArredondaAbnt(2, valores.front() + novo - soma);
    return valores;
}

// ---- the save's steps ----------------------------------------------------------------

std::function<std::optional<int>()>& pagadorTransporte()
{
    // Returned by reference so that another module can install the function; it is empty until
    // then, and callers must test it before calling.
    static std::function<std::optional<int>()> f;
    return f;
}

namespace {

Field& campo(MovFaturaLogica& l, const char* nome)
{
    return l.moduloMovimento().TNotas.FieldByName(QString::fromLatin1(nome));
}

Moeda moedaCabecalho(MovFaturaLogica& l, const char* nome) { return Moeda::deDouble(campo(l, nome).AsFloat()); }


/// Checks the old receivables and keeps them for the transaction; a
/// refusal (its messages shown) keeps them in place.
void verificaAntigas(MovFaturaLogica& l)
{
    Banco& b = l.moduloMovimento().TNotas.banco();
    DocumentoDuplicatas d{contexto().FilialAtual, l.SistemaDuplicata, int(campo(l, "Cod_Clifor").AsInteger()),
                          int(campo(l, "Num_Nota").AsInteger()), campo(l, "DT_ENTRADA").AsDate()};
    // For this submode the receivables are looked up under the payer, when one is supplied,
    // instead of the header's client.
    if (contexto().SubModoFaturamento == QLatin1String("CTR") && pagadorTransporte())
        if (const std::optional<int> remetente = pagadorTransporte()())
            d.cliente = *remetente;
    PreparoGravacaoNota& p = l.preparoGravacao();
    const std::optional<QStringList> lista = VerificaExcluiDuplicatasNota(b, d);
    // Set for either kind of refusal, a settled receivable or a failed query.
    p.DuplicataNotaBaixada = !lista;
    if (lista) {
        p.documentoDuplicatas = d;
        p.duplicatasExcluidas = *lista;
    }
}

// Without a company database the parameter reads as false.
bool parametroFilial(const char* nome)
{
    return temBancoEmpresa() &&
           LeParametroBooleano(bancoEmpresa(), QString::number(contexto().FilialAtual), QString::fromLatin1(nome));
}

/// The nature of the document's header makes receivables (`Gera_Dupl` "S").
bool naturezaGeraDuplicatas(MovFaturaLogica& l)
{
    Banco& b = l.moduloMovimento().TNotas.banco();
    b.garanteTabela(QStringLiteral("Natuoper"));
    const QString complemento = campo(l, "COMPLNATOP").AsString();
    // A null string would bind as SQL NULL, which equals nothing, so a non-null one is substituted
    // for the comparison.
    return b.escalar(QStringLiteral("SELECT GERA_DUPL FROM Natuoper WHERE Cod_NatOpe = ? AND COMPLNATOP = ?"),
                     {campo(l, "Nat_Oper").AsInteger(), complemento.isEmpty() ? QStringLiteral("") : complemento})
               .toString() == QLatin1String("S");
}

} // namespace

// The result is true even when the old receivables were refused; that outcome travels in
// `DuplicataNotaBaixada`.
bool preparaExclusaoDuplicatas(MovFaturaLogica& l)
{
    verificaAntigas(l);
    // A document off the main route is split on its header's value, before
    // the transaction like the main route's, its plan written in it.
    PreparoGravacaoNota& p = l.preparoGravacao();
    p.valorDuplicatas = naturezaGeraDuplicatas(l) ? moedaCabecalho(l, "VLR_NOTA") : Moeda();
    abreDesdobramento(l, true);
    return true;
}

QString creCobDaGravacao(MovFaturaLogica& l)
{
    PreparoGravacaoNota& p = l.preparoGravacao();
    // Holds a value even when the setting was read as empty, so the query is not repeated during
    // the same save.
    if (p.creCob)
        return *p.creCob;
    Banco& b = l.moduloMovimento().TNotas.banco();
    b.garanteTabela(QStringLiteral("FATURCFG"));
    const QString c =
        b.escalar(QStringLiteral("SELECT CreCob FROM FATURCFG WHERE Filial = ?"), {contexto().FilialAtual}).toString();
    // Kept only while a save runs (it owns the record locks then), so the
    // next save reads the configuration afresh.
    if (p.donoTravas != 0)
        p.creCob = c;
    return c;
}

// Returns true also when there is nothing to do: receivables switched off, or an edit that does
// not rewrite them.
bool preparaDuplicatas(MovFaturaLogica& l)
{
    if (creCobDaGravacao(l) != QLatin1String("S"))
        return true;
    const Contexto& ctx = contexto();
    bool regrava = l.ModoEdicaoNota == QLatin1String("I");
    if (l.ModoEdicaoNota == QLatin1String("A") && l.RegravaDuplicatas) {
        // The password is asked only after a yes, and an unset `autorizaSenha` counts as a
        // refusal.
        regrava = ctx.FatModNf != 168 ||
                  (dialogos().confirma(QStringLiteral("CONFIRMA REGRAVAÇÃO DA(S) DUPLICATA(S) ?")) == Botao::Sim &&
                   l.autorizaSenha && l.autorizaSenha(193));
    }
    if (!regrava)
        return true;
    const TotaisNota& t = totaisNota();
    ValorDuplicatas v;
    v.valorNota = t.ValorNota;
    v.naturezaGera = naturezaGeraDuplicatas(l);
    v.maoDeObra = l.TotalMaoDeObra;
    // The goods' IRRF as the item taxes were just recomputed (the header's
    // when they give none).
    v.retencaoInss = l.preparoGravacao().despesas.retencaoInss;
    v.irrfMercadorias = l.preparoGravacao().despesas.totalIrrf;
    v.retencaoMP135 = l.ValorRetencaoMP135;
    v.issqnRetidoMercadorias = t.ValorIssqnRetidoNota;
    // Without labour data these two withholdings keep their initial values.
    if (l.DadosMaoDeObraNota) {
        v.irrfMaoDeObra = l.DadosMaoDeObraNota->totais.irrf;
        v.issqnRetidoMaoDeObra = l.DadosMaoDeObraNota->totais.issqnRetido;
    }
    v.frete = moedaCabecalho(l, "FRETE_NO");
    v.seguro = moedaCabecalho(l, "Vlr_Seguro");
    v.outras = moedaCabecalho(l, "DESPES_TRI");
    v.fatModNf = ctx.FatModNf;
    v.estHist = int(campo(l, "Est_Hist").AsInteger());
    v.tipoNota = int(campo(l, "Tipo_Nota").AsInteger());
    if (!parametroFilial("NovoDesdobramentoDuplicataFaturamento"))
        verificaAntigas(l);
    l.preparoGravacao().valorDuplicatas = valorDuplicatas(v);
    // Any non-zero amount sets the flag, a negative one included.
    l.preparoGravacao().duplicatasGeradas = l.preparoGravacao().valorDuplicatas != Moeda();
    abreDesdobramento(l);
    return true;
}

// Runs inside the open transaction, deleting the old rows before the new split is written. A
// receivable that was not in the list recorded at preparation is left alone.
void gravaExclusaoDuplicatas(MovFaturaLogica& l, Transacao& tr)
{
    const PreparoGravacaoNota& p = l.preparoGravacao();
    // A cancelled split leaves the document with the receivables it had.
    if (p.documentoDuplicatas && !p.desdobramento.cancelado)
        ExcluiDuplicatasNota(l.moduloMovimento().TNotas.banco(), *p.documentoDuplicatas, p.duplicatasExcluidas);
    gravaDesdobramento(l, tr);
}

} // namespace krav
