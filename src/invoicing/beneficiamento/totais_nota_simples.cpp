/*
 * Values every line of a processing-service invoice and stores the results on the lines and the
 * header. CalculaTotaisNotaSimples reads header and lines, splits goods from labour, and hands
 * them to calculaTotaisSimples, which computes in memory without touching the database. Only when
 * that succeeds are the rows locked and written, in one transaction. The line vectors are changed
 * in place on the way, so the values that are summed are also the ones saved.
 */
#include "invoicing/beneficiamento/totais_nota_simples.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dialeto.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/motor_direto.h"
#include "data/modulos/dm_filial.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/inclusao/tabelas_fatura.h"

#include <mutex>

namespace krav {

namespace {

const Moeda Cem = Moeda::deInteiro(100);

Moeda aa2(Moeda v) { return ArredondaAbnt(2, v); }

/// G, and V after the line's own discount; `percentualEmCentavos` is the
/// labour's way of rounding a percentage discount.
std::pair<Moeda, Moeda> valoresLinha(const LinhaNotaSimples& l, bool percentualEmCentavos)
{
    // The first value returned is the gross G and the second the net V. A discount of zero or less
    // is ignored, so both are then equal.
    const Moeda g = aa2(l.precoUnit * l.quantidade);
    if (l.vlrDescit <= Moeda())
        return {g, g};
    // Any mark other than "P" makes the discount an amount in money, taken off G directly.
    if (l.descitPv != QLatin1String("P"))
        return {g, g - l.vlrDescit};
    if (percentualEmCentavos)
        return {g, g - aa2(g * l.vlrDescit / 100)};
    // Multiplies first, rounds to a whole number and then divides by 100, which leaves the
    // discount in cents: 5% of 33.33 gives 166.65, then 167, then 1.67, so V is 31.66.
    return {g, g - ArredondaAbnt(0, l.vlrDescit * g) / 100};
}

} // namespace

// The nature's ICMS letter decides which of bt, bi and bo receives V, and its IPI letter does the
// same with G. The steps after that adjust these shares, so their order matters. `ipiSuspenso` is
// only ever set to true, so a single line is enough to mark the document.
void CalculaItemProdutoSimples(LinhaNotaSimples& l, const CabecalhoNotaSimples& c, bool& ipiSuspenso)
{
    const auto [g, v] = valoresLinha(l, false);
    const bool st = l.substTrib;
    QString codigo = l.sitTributProduto;
    Moeda bt, bi, bo, aliquota;
    if (c.icmsNatureza == QLatin1String("O")) {
        bo = v;
        codigo += QLatin1Char('5');
    } else if (c.icmsNatureza == QLatin1String("I")) {
        bi = v;
        codigo += QLatin1Char('4');
    } else if (c.icmsNatureza == QLatin1String("T")) {
        // Without a base row of its own the product is taxed on 100% of V at the header's rate;
        // with one, both the base and the rate come from that row.
        const Moeda base = l.temBase ? l.baseIcms : Cem;
        aliquota = l.temBase ? l.aliquotaBase : c.percIcms;
        if (base == Cem) {
            bt = aa2(base * v / 100);
            codigo += QLatin1Char(st ? '1' : '0');
        } else if (base > Moeda() && base < Cem) {
            // With a base of 60 and V of 200, bt is 120 and bi 80. Taking bi by subtraction makes
            // the two add up to V whatever the rounding did.
            bt = aa2(base * v / 100);
            bi = v - bt;
            codigo += QLatin1Char(st ? '7' : '2');
        } else {
            // A base of zero, below zero or above 100 lands here: all of V goes to bo, and the
            // ICMS value ends up zero.
            bo = v;
            codigo += QLatin1Char(st ? '6' : '4');
        }
    }

    // IPI is on the full value: the line discount does not reduce it.
    Moeda btIpi, biIpi, boIpi, vlrIpi;
    if (c.ipiNatureza == QLatin1String("O"))
        boIpi = g;
    else if (c.ipiNatureza == QLatin1String("I"))
        biIpi = g;
    else if (c.ipiNatureza == QLatin1String("T")) {
        // Under a taxed nature, a product without an IPI rate has no tax to compute; the
        // installation decides whether G goes to biIpi or boIpi.
        if (l.perIpiS != Moeda()) {
            btIpi = g;
            vlrIpi = aa2(l.perIpiS * g / 100);
        } else if (c.fatModNf == 8)
            biIpi = g;
        else
            boIpi = g;
    }

    // Reduces all six shares by the same percentage, so 10% turns a bt of 120 into 108. The ICMS
    // value is computed further down and follows the reduced bt, while the IPI value has already
    // been computed from G.
    if (c.percBonif != Moeda()) {
        for (Moeda* x : {&bt, &bi, &bo, &btIpi, &biIpi, &boIpi})
            *x = aa2(*x - c.percBonif * *x / 100);
    }

    // Runs after the reduction above, so boIpi receives the full G. The first day of October 2002
    // is included, and an invalid date never suspends.
    if (c.entrada.isValid() && c.entrada >= QDate(2002, 10, 1) && c.clienteIpiSuspenso) {
        btIpi = biIpi = vlrIpi = Moeda();
        boIpi = g;
        ipiSuspenso = true;
    }
    // Has to follow the suspension, which zeroes the IPI, or a suspended tax would still enter the
    // ICMS base.
    if (c.fatModNf == 21)
        bt += vlrIpi;

    l.btIcms = bt;
    l.biIcms = bi;
    l.boIcms = bo;
    l.btIpi = btIpi;
    l.biIpi = biIpi;
    l.boIpi = boIpi;
    l.vlrIpi = vlrIpi;
    l.sitTribut = codigo;
    // Computed last so it sees every change to bt: 110 at 18% gives 19.80.
    l.vlrIcms = aa2(bt * aliquota / 100);
    l.aliqIcms = aliquota;
}

// Labour puts its whole net value in bo with no ICMS. Only natures 694 and 6902 move it to bt and
// charge the rate of the client's state. The IPI fields are cleared either way, so values stored
// earlier cannot survive.
void CalculaItemMaoDeObraSimples(LinhaNotaSimples& l, const CabecalhoNotaSimples& c)
{
    const Moeda v = valoresLinha(l, true).second;
    l.btIcms = l.biIcms = l.vlrIcms = l.aliqIcms = Moeda();
    l.boIcms = v;
    if (c.natOper == 694 || c.natOper == 6902) {
        l.vlrIcms = aa2(v * c.icmsSaiEstado / 100);
        l.aliqIcms = c.icmsSaiEstado;
        l.btIcms = v;
        l.boIcms = Moeda();
    }
    l.btIpi = l.biIpi = l.boIpi = l.vlrIpi = Moeda();
}

namespace {

/// Spreads the goods discount by one factor; the largest line (the first
/// of equals) takes the rounding rest.
bool rateiaDesconto(std::vector<LinhaNotaSimples>& linhas, Moeda desconto)
{
    Moeda s;
    size_t maior = 0;
    for (size_t i = 0; i < linhas.size(); ++i) {
        // Finds the sum and the largest line together; the strict comparison keeps the first of
        // equals.
        s += linhas[i].valor();
        if (linhas[i].valor() > linhas[maior].valor())
            maior = i;
    }
    // Nothing to spread over: the original divided by zero here.
    if (s <= Moeda())
        return false;
    const Moeda alvo = s - desconto;
    // Three lines of 10 with a discount of 1 give a target of 29 and a factor near 0.9667. Each
    // line becomes 9.67, which adds up to 29.01, so the first line takes the rest of -0.01.
    const Moeda fator = alvo / s;
    Moeda w;
    for (LinhaNotaSimples& l : linhas) {
        // The ICMS value is scaled together with its bases; the IPI shares are left alone.
        for (Moeda* x : {&l.btIcms, &l.biIcms, &l.boIcms, &l.vlrIcms})
            *x = aa2(*x * fator);
        w += l.valor();
    }
    if (w != alvo) {
        const Moeda resto = alvo - w;
        // A rest larger than the largest line is not rounding any more, so the spread is refused
        // and the caller reports the error.
        if (resto > linhas[maior].valor())
            return false;
        linhas[maior].btIcms += resto;
    }
    return true;
}

// Lines without a percentage stay out of the base as well as the total, so the average rate later
// covers only the lines that earn commission.
void somaComissao(LinhaNotaSimples& l, Moeda& base, Moeda& total)
{
    if (l.perComis1 == Moeda())
        return;
    l.vlrComiss = aa2(l.valor() * l.perComis1 / 100);
    base += l.valor();
    total += l.vlrComiss;
}

void semQuantidadeZero(std::vector<LinhaNotaSimples>& linhas)
{
    std::erase_if(linhas, [](const LinhaNotaSimples& l) { return l.quantidade == Moeda(); });
}

} // namespace

// Fills the lines and returns the document's totals. On failure it returns nullopt with the text
// in `erro`, and the vectors may by then be partly computed, so they must not be stored.
std::optional<TotaisNotaSimples> calculaTotaisSimples(std::vector<LinhaNotaSimples>& produtos,
                                                      std::vector<LinhaNotaSimples>& maoDeObra,
                                                      const CabecalhoNotaSimples& c, const DescontoNotaSimples& d,
                                                      QString& erro)
{
    TotaisNotaSimples t;
    Moeda baseComissao, totalComissao;
    semQuantidadeZero(produtos);
    semQuantidadeZero(maoDeObra);
    for (LinhaNotaSimples& l : produtos) {
        CalculaItemProdutoSimples(l, c, t.ipiSuspenso);
        // Added before the discount is spread, so the commission on goods is based on the value
        // before the document's discount.
        somaComissao(l, baseComissao, totalComissao);
    }
    // A discount meant for labour is not applied here at all; the goods keep their values and the
    // labour total stays undiscounted.
    if (!d.naMaoDeObra && d.valor != Moeda() && !rateiaDesconto(produtos, d.valor)) {
        erro = QString::fromUtf16(DescontoMaiorQueItemSimples);
        return std::nullopt;
    }
    for (LinhaNotaSimples& l : maoDeObra) {
        CalculaItemMaoDeObraSimples(l, c);
        somaComissao(l, baseComissao, totalComissao);
        // Labour is totalled apart and does not enter the document's value below, which sums the
        // goods only.
        t.totalMaoDeObra += valoresLinha(l, true).second;
        t.icmsMaoDeObra += l.vlrIcms;
    }
    for (const LinhaNotaSimples& l : produtos) {
        t.btIcms += l.btIcms;
        t.biIcms += l.biIcms;
        t.boIcms += l.boIcms;
        t.btIpi += l.btIpi;
        t.biIpi += l.biIpi;
        t.boIpi += l.boIpi;
        t.vlrIpi += l.vlrIpi;
        t.vlrIcms += l.vlrIcms;
        t.btSubstit += l.btSubstit;
        t.vlrIcmSub += l.vlrIcmSub;
        // An empty conversion counts as 1, which avoids a division by zero. A quantity of 500 with
        // conversion 1000 and gross weight 2 adds 1 to the total.
        const Moeda conversao = l.conversao == Moeda() ? Moeda::deInteiro(1) : l.conversao;
        t.pesoBruto += l.quantidade / conversao * l.pesoBruto;
        t.pesoLiquido += l.quantidade / conversao * l.peso;
    }
    // Splits the freight between taxed and other: 200 of freight at 40% adds 80 to btIcms and 120
    // to boIcms.
    const Moeda freteTributado = c.frete * c.perTribFre / 100;
    t.btIcms += c.despesTri + freteTributado;
    t.boIcms += c.frete - freteTributado;
    t.boIpi += c.frete + c.despesTri;
    // Freight and taxed expenses are already inside the ICMS shares at this point, so they must
    // not be added again.
    t.vlrNota = t.btIcms + t.biIcms + t.boIcms + t.vlrIpi + t.vlrIcmSub;
    t.vlrIcms += freteTributado * c.percIcms / 100 + c.despesTri * c.percIcms / 100;
    // The test keeps a document without commission from dividing by a zero base. The rate is a
    // weighted average: 1000 at 3% and 500 at 6% give 60 over 1500, which is 4%. `comissao` stays
    // empty when the result rounds to zero.
    if (totalComissao != Moeda()) {
        const Moeda p = aa2(totalComissao / baseComissao * 100);
        if (p != Moeda())
            t.comissao = p;
    }
    return t;
}

// ---- the stored pass --------------------------------------------------------

namespace {

Moeda m(const LinhaConsulta& r, int i) { return Moeda::deDouble(r.real(i)); }


/// Every line of the document with its product and base row, in one read.
std::vector<LinhaNotaSimples> leLinhas(Banco& b, const ChaveDocumento& k, const QString& regiao)
{
    // Left joins keep a line whose product or base row is missing. Product and base are looked up
    // in the current branch, the line by the document's own key, so the three leading values must
    // stay ahead of the key's five.
    std::vector<LinhaNotaSimples> r;
    ConsultaLinhas(
        b,
        QStringLiteral(
            "SELECT i.Num_Item, COALESCE(i.Cod_Reduz, 0), i.QUANTIDADE, i.PRECO_UNIT, i.VLR_DESCIT, i.DESCIT_PV, "
            "i.Per_Comis1, p.SIT_TRIBUT, p.SUBST_TRIB, p.PER_IPI_S, p.CONVERSAO, p.PESO, p.PESOBRUTO, "
            "CASE WHEN a.Filial IS NULL THEN 0 ELSE 1 END, a.BASEICMS, a.ALIQUOTA, i.Bt_Substit, i.Vlr_IcmSub "
            "FROM Notai i LEFT JOIN Estproma p ON p.Filial = ? AND p.Cod_Reduz = i.Cod_Reduz "
            "LEFT JOIN Aliqbase a ON a.Filial = ? AND a.Cod_Reduz = i.Cod_Reduz AND a.REGIAOFISC = ? "
            "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? "
            "ORDER BY i.Num_Item"),
        QVariantList{contexto().FilialAtual, contexto().FilialAtual, regiao} + valoresChaveNota(b, k),
        [&](const LinhaConsulta& q) {
            // The columns are read by position; a change in the SELECT list must be matched by the
            // indexes here.
            LinhaNotaSimples l;
            l.numItem = int(q.inteiro(0));
            l.codReduz = int(q.inteiro(1));
            l.quantidade = m(q, 2);
            l.precoUnit = m(q, 3);
            l.vlrDescit = m(q, 4);
            l.descitPv = q.texto(5);
            l.perComis1 = m(q, 6);
            l.sitTributProduto = q.texto(7);
            l.substTrib = q.texto(8) == QLatin1String("S");
            l.perIpiS = m(q, 9);
            l.conversao = m(q, 10);
            l.peso = m(q, 11);
            l.pesoBruto = m(q, 12);
            // Comes from the CASE on the joined row, so a base row holding an empty percentage is
            // still told apart from no row at all.
            l.temBase = q.inteiro(13) != 0;
            l.baseIcms = m(q, 14);
            l.aliquotaBase = m(q, 15);
            l.btSubstit = m(q, 16);
            l.vlrIcmSub = m(q, 17);
            r.push_back(l);
        });
    return r;
}

void garanteTabelasTotais(Banco& b)
{
    // The declarations once a process: the pass runs on every totals
    // refresh of the screen.
    static std::once_flag registradas;
    std::call_once(registradas, [] {
        registraTabelasFilial();
        registraTabelasFatura();
    });
    // Unlike the registration above, this runs on every call, because it concerns the database
    // passed in.
    for (const char* t : {"Notas", "Notai", "Natuoper", "Clifor", "Estado", "Filial", "Estproma", "Aliqbase"})
        b.garanteTabela(QString::fromLatin1(t));
}

void liberaSemFalha(Banco& b, quint64 dono)
{
    // Swallows every exception because it is called after a commit and inside a handler, where a
    // failed release must not hide the real outcome.
    try {
        b.liberaTudo(dono);
    } catch (...) {
        // A release that meets a busy database is kept and retried by the
        // data layer.
    }
}

/// The writes run on the engine's own interface, each text prepared once
/// per connection: the pass runs on every totals refresh of the screen.
void gravaLinha(Banco& b, const QVariantList& chave, const LinhaNotaSimples& l)
{
    static const QString sql =
        QStringLiteral("UPDATE Notai SET BT_ICMS = ?, BI_ICMS = ?, BO_ICMS = ?, VLR_ICMS = ?, ALIQ_ICMS = ?, SIT_TRIBUT = ?, "
                       "BT_IPI = ?, BI_IPI = ?, BO_IPI = ?, VLR_IPI = ?, VLR_COMISS = ?") +
        OndeDocumentoNota + QStringLiteral(" AND Num_Item = ?");
    auto d = [](Moeda v) { return v.paraDouble(); };
    // Values go in the order of the question marks: the eleven fields, the document key, then the
    // item number. An empty tax code is stored as null, not as an empty text.
    executaDireto(b, sql,
                  QVariantList{d(l.btIcms), d(l.biIcms), d(l.boIcms), d(l.vlrIcms), d(l.aliqIcms),
                               l.sitTribut.isEmpty() ? QVariant() : QVariant(l.sitTribut), d(l.btIpi), d(l.biIpi), d(l.boIpi),
                               d(l.vlrIpi), d(l.vlrComiss)} +
                      chave + QVariantList{l.numItem});
}

} // namespace

std::optional<CabecalhoNotaSimples> leCabecalhoNotaSimples(Banco& b, const ChaveDocumento& k, bool& naturezaExiste)
{
    // Stays empty when the document does not exist, and then `naturezaExiste` keeps the caller's
    // value. A missing nature still returns the header, so the caller can name it in its message.
    std::optional<CabecalhoNotaSimples> r;
    ConsultaLinhas(
        b,
        QStringLiteral(
            "SELECT n.Nat_Oper, n.COMPLNATOP, n.PERC_ICMS, n.PERC_BONIF, n.FRETE_NO, n.DESPES_TRI, "
            "CASE WHEN o.Cod_NatOpe IS NULL THEN 0 ELSE 1 END, o.ICMS, o.IPI, o.GERA_DUPL, e.ICMS_SAI, "
            "CASE WHEN c.IpiSuspenso THEN 1 ELSE 0 END, f.PERTRIBFRE, e.REGIAOFISC "
            "FROM Notas n LEFT JOIN Natuoper o ON o.Cod_NatOpe = n.Nat_Oper AND o.COMPLNATOP = COALESCE(n.COMPLNATOP, '') "
            "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
            "LEFT JOIN Estado e ON e.ESTADO = c.ESTADO LEFT JOIN Filial f ON f.Filial = ? "
            "WHERE n.Filial = ? AND n.Num_Nota = ? AND n.Tipo_Nota = ? AND n.Cod_Clifor = ? AND n.DT_ENTRADA = ?"),
        QVariantList{contexto().FilialAtual} + valoresChaveNota(b, k), [&](const LinhaConsulta& q) {
            CabecalhoNotaSimples c;
            c.natOper = int(q.inteiro(0));
            c.complNatOp = q.texto(1);
            c.percIcms = m(q, 2);
            c.percBonif = m(q, 3);
            c.frete = m(q, 4);
            c.despesTri = m(q, 5);
            naturezaExiste = q.inteiro(6) != 0;
            c.icmsNatureza = q.texto(7);
            c.ipiNatureza = q.texto(8);
            c.geraDupl = q.texto(9);
            c.icmsSaiEstado = m(q, 10);
            c.clienteIpiSuspenso = q.inteiro(11) != 0;
            c.perTribFre = m(q, 12);
            c.regiaoFiscal = q.texto(13);
            // The entry date is taken from the key that found the row, so it needs no column of
            // its own.
            c.entrada = k.dtEntrada;
            c.fatModNf = contexto().FatModNf;
            r = c;
        });
    return r;
}

// Reads and computes everything before the first lock, so an unknown nature or an impossible
// discount ends the pass with nothing written. Each failure shows its own message except a header
// that is not found, which returns nullopt silently.
std::optional<TotaisNotaSimples> CalculaTotaisNotaSimples(Banco& b, const ChaveDocumento& k,
                                                          const DescontoNotaSimples& d, const QDate& hoje)
{
    garanteTabelasTotais(b);
    bool naturezaExiste = false;
    const std::optional<CabecalhoNotaSimples> c = leCabecalhoNotaSimples(b, k, naturezaExiste);
    if (!c)
        return std::nullopt;
    if (!naturezaExiste) {
        // The original went on with whatever nature row the cursor stood
        // on; the user must mend the nature first, so nothing is valued.
        dialogos().erro(QStringLiteral("Natureza de operacao nao cadastrada: %1-%2").arg(c->natOper).arg(c->complNatOp));
        dialogos().erro(QStringLiteral("Tributacao da nota esta errada"));
        return std::nullopt;
    }
    std::vector<LinhaNotaSimples> todas = leLinhas(b, k, c->regiaoFiscal);
    std::vector<LinhaNotaSimples> produtos, maoDeObra, apagadas;
    for (const LinhaNotaSimples& l : todas) {
        // Lines with zero quantity are set aside to be deleted. Of the others, item numbers above
        // 1000 are labour, so item 1000 is still goods and item 1001 is labour.
        if (l.quantidade == Moeda())
            apagadas.push_back(l);
        else
            (l.numItem > 1000 ? maoDeObra : produtos).push_back(l);
    }
    QString erro;
    std::optional<TotaisNotaSimples> t = calculaTotaisSimples(produtos, maoDeObra, *c, d, erro);
    if (!t) {
        dialogos().avisa(erro);
        return std::nullopt;
    }

    // One owner value covers all the locks of this pass, so they can be given back in a single
    // call.
    const quint64 dono = novoDonoNotaSimples();
    // The list is built from `todas`, so the lines about to be deleted are locked as well as those
    // to be updated.
    QList<std::pair<QString, QString>> registros{{QStringLiteral("Notas"), textoCabecalhoNota(k)}};
    for (const LinhaNotaSimples& l : todas)
        registros.append({QStringLiteral("Notai"), k.textoItem(l.numItem)});
    try {
        // The locks are taken in the writing transaction itself: a refusal
        // undoes them before anything was written. On SQLite they are given
        // back in it too (one commit for all); PostgreSQL's are released
        // after the commit, so no other station edits a row before it.
        Transacao tr(b);
        // A non-empty answer means a record was refused; the exception leaves the transaction
        // unconfirmed.
        if (!b.travaRegistros(registros, dono).isEmpty())
            throw ErroRegistroBloqueado();
        const QVariantList chave = valoresChaveNota(b, k);
        for (const LinhaNotaSimples& l : apagadas)
            executaDireto(b, QStringLiteral("DELETE FROM Notai") + OndeDocumentoNota + QStringLiteral(" AND Num_Item = ?"),
                          chave + QVariantList{l.numItem});
        for (const auto* lista : {&produtos, &maoDeObra})
            for (const LinhaNotaSimples& l : *lista)
                gravaLinha(b, chave, l);
        auto v = [](Moeda x) { return x.paraDouble(); };
        QString sql = QStringLiteral(
            "UPDATE Notas SET BT_ICMS = ?, BI_ICMS = ?, BO_ICMS = ?, VLR_ICMS = ?, BT_IPI = ?, BI_IPI = ?, BO_IPI = ?, "
            "VLR_IPI = ?, BT_SUBSTIT = ?, VLR_ICMSUB = ?, VLR_NOTA = ?, PESO_BRUT = ?, PESO_LIQUI = ?, DT_LANCAM = ?");
        QVariantList valores{v(t->btIcms), v(t->biIcms), v(t->boIcms), v(t->vlrIcms), v(t->btIpi),
                             v(t->biIpi),  v(t->boIpi),  v(t->vlrIpi), v(t->btSubstit), v(t->vlrIcmSub),
                             v(t->vlrNota), v(t->pesoBruto), v(t->pesoLiquido), b.paraMotor(hoje, TipoCampo::Date)};
        // The commission is written only when there is one; otherwise the rate already on the
        // header stays.
        if (t->comissao) {
            sql += QStringLiteral(", Comis1_Dupli = ?");
            valores << v(*t->comissao);
        }
        // The mark is only ever set here; a pass without suspension does not clear one stored
        // before. Each optional field adds its text and its value together, which keeps the
        // placeholders in step before the key is appended.
        if (t->ipiSuspenso) {
            sql += QStringLiteral(", IpiSuspenso = ?");
            valores << b.paraMotor(true, TipoCampo::Boolean);
        }
        executaDireto(b, sql + OndeDocumentoNota, valores + chave);
        dialeto::liberaComACadeia(b, dono);
        tr.confirma();
    } catch (const std::exception& e) {
        // By now the transaction object is gone, so the release runs outside it. The screen gets
        // the message and no totals, even though they had been computed.
        liberaSemFalha(b, dono);
        dialogos().erro(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    liberaSemFalha(b, dono);
    return t;
}

} // namespace krav
