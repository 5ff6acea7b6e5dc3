/*
 * Spreads a document's freight, insurance and other expenses over its items, recomputes the items'
 * taxes, closes the header totals and later writes the outcome. Preparation reads header, branch
 * and tax rows, computes in memory and leaves what is to be written in PreparoDespesas. The
 * writing step consumes that struct inside the save's transaction, so it depends on a preparation
 * that returned true for the same document. A separate item pass reuses the same recomputation
 * with the caller's expenses and its own totals, while preparation feeds the shared totaisNota().
 * A final step hands the document's key to a screen hook for certain stock histories.
 */
#include "invoicing/gravacao/despesas_gravacao.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/sessao.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/TFoCadNFRemessa.h"
#include "invoicing/gravacao/despesas_nota.h"
#include "invoicing/itens/escrita_itens.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/impostos/impostos_rotinas.h"
#include "invoicing/gravacao/instalacoes_gravacao.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/gravacao/preparo_gravacao.h"
#include "products/beneficiamento.h"
#include "products/transferencia.h"
#include "services/parametros.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <QTime>
#include <stdexcept>

namespace krav {

namespace {

Moeda a2(Moeda v) { return ArredondaAbnt(2, v); }

// Reads a boolean parameter of the current branch; without a company database the answer is false,
// so an option read here is off by default.
bool parametro(const char* nome)
{
    return temBancoEmpresa() &&
           LeParametroBooleano(bancoEmpresa(), QString::number(contexto().FilialAtual), QString::fromLatin1(nome));
}

/// The header's key as the engine binds it.
QVariantList chaveDocumento(Table& n, Banco& b)
{
    // The order is a contract: it matches the placeholders of leDadosImpostos, and
    // gravaDespesasEImpostos picks the first four values by position.
    QVariantList k;
    for (const char* campo : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor"})
        k << n.FieldByName(QString::fromLatin1(campo)).AsInteger();
    // The date is converted for binding in SQL. Code that needs the plain date, such as a table
    // range, has to read the field again instead of taking this element.
    k << b.paraMotor(n.FieldByName(QStringLiteral("DT_ENTRADA")).AsDate(), TipoCampo::Date);
    return k;
}

/// What the taxes of an item read besides what the save's item walk has.
struct DadosImpostoItem {
    Moeda aliqIcms;
    QString sitTribut;
    // These come from the item's extension row and are zero when it has none; a pass given header
    // percentages replaces all three in its working copy.
    Moeda percPis, percCofins, pCredSN;
    QString issqnRetido;
    // Tells a missing product row from one with blank fields; without it the contributions get no
    // product rates and the substitution gets a null product.
    bool temProduto = false;
    ProdutoImposto produto;
    bool temNatureza = false;
    NaturezaImposto natureza;
    QString irrf;
    bool temExtensao = false;
};

/// Every item's tax inputs in one read, by item number.
QHash<int, DadosImpostoItem> leDadosImpostos(Banco& b, const QVariantList& chave)
{
    for (const char* t : {"Notai", "NOTAI3", "Estproma", "Natuoper"})
        b.garanteTabela(QString::fromLatin1(t));
    // Columns are read by position below, so a column added in the middle shifts every later
    // index. The left joins keep an item whose extension, product or nature row is missing.
    // COALESCE is there because a NULL complement would compare equal to nothing and lose the
    // nature row.
    static const QString sql = QStringLiteral(
        "SELECT i.Num_Item, i.ALIQ_ICMS, i.SIT_TRIBUT, e.PercPis, e.PercCofins, e.CSOSN_pCredSN, e.IssqnRetido, "
        "e.Num_Item, p.Cod_Reduz, p.SIT_TRIBUT, p.SUBST_TRIB, p.PER_IPI_S, p.PercPis, p.PercCofins, p.PisAliqQtd, "
        "p.CofinsAliqQtd, n.Cod_NatOpe, n.ICMS, n.IPI, n.PIS, n.COFINS, n.ISSQN, n.ICMS_SIMPLES, n.Servicos, n.IRRF "
        "FROM Notai i "
        "LEFT JOIN NOTAI3 e ON e.Filial = i.Filial AND e.Num_Nota = i.Num_Nota AND e.Tipo_Nota = i.Tipo_Nota "
        "AND e.Cod_Clifor = i.Cod_Clifor AND e.DT_ENTRADA = i.DT_ENTRADA AND e.Num_Item = i.Num_Item "
        "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
        "LEFT JOIN Natuoper n ON n.Cod_NatOpe = i.Nat_Oper AND n.COMPLNATOP = COALESCE(i.ComplNatOp, '') "
        "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ?");
    QHash<int, DadosImpostoItem> r;
    // On the engine's own interface, the statement kept prepared.
    ConsultaLinhas(b, sql, chave, [&](const LinhaConsulta& q) {
        auto t = [&](int c) { return q.texto(c); };
        DadosImpostoItem d;
        d.aliqIcms = q.moeda(1);
        d.sitTribut = t(2);
        d.percPis = q.moeda(3);
        d.percCofins = q.moeda(4);
        d.pCredSN = q.moeda(5);
        d.issqnRetido = t(6);
        // The right-hand tables' own key columns serve as the test: a left join that found nothing
        // returns them NULL.
        d.temExtensao = !q.nulo(7);
        d.temProduto = !q.nulo(8);
        d.produto.sitTribut = t(9);
        d.produto.substTrib = t(10);
        d.produto.perIpiS = q.moeda(11);
        // NULL and zero are kept apart here: an absent product percentage stays nullopt, while a
        // stored 0 is passed on as a real rate.
        d.produto.percPis = q.nulo(12) ? std::nullopt : std::optional(q.moeda(12));
        d.produto.percCofins = q.nulo(13) ? std::nullopt : std::optional(q.moeda(13));
        d.produto.pisAliqQtd = t(14);
        d.produto.cofinsAliqQtd = t(15);
        d.temNatureza = !q.nulo(16);
        d.natureza.codNatOpe = int(q.inteiro(16));
        d.natureza.icms = t(17);
        d.natureza.ipi = t(18);
        d.natureza.pis = t(19);
        d.natureza.cofins = t(20);
        d.natureza.issqn = t(21);
        d.natureza.icmsSimples = t(22);
        d.natureza.servicos = q.valor(23).toBool();
        d.irrf = t(24);
        r.insert(int(q.inteiro(0)), d);
    });
    return r;
}

/// The client, its state and the product's tax rows the generic
/// substitution reads, each read once per save.
struct LeitorSubstituicao {
    // Held by reference, so the database object must outlive this reader.
    Banco& b;
    int filial = 0;
    ClienteImposto cliente;
    // Stays empty when the client is not found or its ESTADO matches no state row; the
    // substitution receives it in that form.
    std::optional<EstadoImposto> estado;

    LeitorSubstituicao(Banco& banco, int fil, int codClifor) : b(banco), filial(fil)
    {
        for (const char* tabela : {"Clifor", "Estado", "Aliqbase"})
            b.garanteTabela(QString::fromLatin1(tabela));
        // One query brings the client and its state. Columns 0 to 4 fill the client and 5 to 10
        // the state, column 5 serving only to tell whether the state exists.
        QSqlQuery q = b.executa(QStringLiteral("SELECT c.Cod_Regiao, c.ICM, c.Revenda, c.INSC_EST, c.IpiSuspenso, "
                                               "e.ESTADO, e.REGIAOFISC, e.Subst_Trib, e.PercIcms, e.ICMS_ENT, e.ICMS_SAI "
                                               "FROM Clifor c LEFT JOIN Estado e ON e.ESTADO = c.ESTADO "
                                               "WHERE c.Filial = ? AND c.Cod_Clifor = ?"),
                                {fil, codClifor});
        if (q.next()) {
            cliente = {q.value(0).toInt(), Moeda::deDouble(q.value(1).toDouble()), q.value(2).toBool(),
                       q.value(3).toString(), q.value(4).toBool()};
            if (!q.value(5).isNull())
                estado = EstadoImposto{q.value(6).toString(), q.value(7).toBool(), Moeda::deDouble(q.value(8).toDouble()),
                                       Moeda::deDouble(q.value(9).toDouble()), Moeda::deDouble(q.value(10).toDouble())};
        }
    }
    // Returns a lookup by fiscal region for one product, which runs the query at each call. It
    // captures this object's address, so it must not be kept after the reader is gone; the product
    // code is copied into it.
    ProcuraAliqBase aliqBase(int codReduz)
    {
        return [this, codReduz](const QString& regiao) -> std::optional<LinhaAliqBase> {
            QSqlQuery q = b.executaPreparada(
                QStringLiteral("SELECT BASEICMS, ALIQUOTA, PercSubst, ModBc, ModBcST, CstICMS, Base_IsentaOutras FROM "
                               "Aliqbase WHERE Filial = ? AND Cod_Reduz = ? AND REGIAOFISC = ?"),
                {filial, codReduz, regiao});
            if (!q.next())
                return std::nullopt;
            LinhaAliqBase l{Moeda::deDouble(q.value(0).toDouble()), Moeda::deDouble(q.value(1).toDouble()),
                            Moeda::deDouble(q.value(2).toDouble()), q.value(3).toString(), q.value(4).toString(),
                            q.value(5).toString(), q.value(6).toString()};
            // The values are already copied into the result, so the prepared query's result set
            // can be released before its next use.
            q.finish();
            return l;
        };
    }
};

/// The header's and branch's values of the closing.
struct Cabecalho {
    Moeda frete, seguro, outras, percIcms, percIssqn, vlrTotProd, vlrDescon, despAduaneira, vlrIrrf, vlrInss;
    // Both are percentages: the first multiplies the price of items subject to IRRF, the second
    // says how much of the freight is taxed when expenses are not split over the three bases.
    Moeda percIrrf, perTribFre;
    int natureza = 0, tipoNota = 0;
    QString complNatOp;
    bool simples = false, geraDuplicatas = false;
    QString crt;
};

// Gathers the values from three places: the open header row, its companion TNotas_3 and the
// branch's row. It only reads, and it works on whatever document TNotas is positioned on.
Cabecalho leCabecalho(MovFaturaLogica& l, Banco& b)
{
    TDMMovPed& dm = l.moduloMovimento();
    Table& n = dm.TNotas;
    auto mo = [&](const char* campo) { return leMoeda(n.FieldByName(QString::fromLatin1(campo))); };
    Cabecalho c;
    c.frete = mo("FRETE_NO");
    c.seguro = mo("Vlr_Seguro");
    c.outras = mo("DESPES_TRI");
    c.percIcms = mo("PERC_ICMS");
    c.percIssqn = mo("PERC_ISSQN");
    c.vlrTotProd = mo("Vlr_TotProd");
    c.vlrDescon = mo("VLR_DESCON");
    c.despAduaneira = mo("Desp_Aduaneira");
    c.vlrIrrf = mo("VLR_IRRF");
    c.vlrInss = mo("VLR_INSS");
    c.natureza = int(n.FieldByName(QStringLiteral("Nat_Oper")).AsInteger());
    c.tipoNota = int(n.FieldByName(QStringLiteral("Tipo_Nota")).AsInteger());
    c.complNatOp = n.FieldByName(QStringLiteral("COMPLNATOP")).AsString();
    Table& n3 = dm.TNotas_3;
    // The companion table may be closed or have no row for this document; the IRRF percentage then
    // stays zero and no item produces IRRF.
    if (n3.Active() && !n3.Eof())
        c.percIrrf = leMoeda(n3.FieldByName(QStringLiteral("PercIRRF")));
    b.garanteTabela(QStringLiteral("Filial"));
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT PERTRIBFRE, Simples, Crt_CodRegTributario FROM Filial WHERE Filial = ?"),
                                     {contexto().FilialAtual});
    if (q.next()) {
        c.perTribFre = Moeda::deDouble(q.value(0).toDouble());
        c.simples = q.value(1).toBool();
        c.crt = q.value(2).toString().trimmed();
    }
    b.garanteTabela(QStringLiteral("Natuoper"));
    // Only a stored "S" turns this on. The flag later decides whether expenses may be taxed on a
    // document that has no taxed ICMS base.
    c.geraDuplicatas = b.escalar(QStringLiteral("SELECT GERA_DUPL FROM Natuoper WHERE Cod_NatOpe = ? AND COMPLNATOP = ?"),
                                 {c.natureza, c.complNatOp.isEmpty() ? QStringLiteral("") : c.complNatOp})
                           .toString() == QLatin1String("S");
    return c;
}

/// Recomputes the items' expense shares (of `frete`, `seguro`, `outras`)
/// and taxes and the totals they feed.
void recalculaItens(MovFaturaLogica& l, Banco& b, const Cabecalho& c, std::vector<ItemNotaGravacao>& itens, Moeda frete,
                    Moeda seguro, Moeda outras, const std::optional<PercentuaisCabecalhoItens>& percentuais,
                    std::vector<ItemDespesaPreparado>& escritas, TotaisNota& t, RateioDespesas& rateio)
{
    Table& n = l.moduloMovimento().TNotas;
    // Read once for the whole document and looked up by item number. An item not found in the
    // result works with default data: zero rates, no product and no nature flags.
    const QHash<int, DadosImpostoItem> dados = leDadosImpostos(b, chaveDocumento(n, b));

    // Built in the same order as the items and without skipping one, because the second loop pairs
    // despesas[k] with itens[k].
    std::vector<ItemDespesa> despesas;
    despesas.reserve(itens.size());
    for (const ItemNotaGravacao& i : itens) {
        const DadosImpostoItem d = dados.value(i.numItem);
        ItemDespesa x;
        x.btIcms = i.btIcms;
        x.biIcms = i.biIcms;
        x.boIcms = i.boIcms;
        x.aliqIcms = d.aliqIcms;
        x.precoUnit = i.precoUnit;
        x.quantidade = i.quantidade;
        x.conversao = i.conversao;
        x.irrf = d.irrf == QLatin1String("T");
        despesas.push_back(x);
    }
    ParametrosDespesas pd;
    pd.frete = frete;
    pd.seguro = seguro;
    pd.outras = outras;
    pd.percIcms = c.percIcms;
    pd.percIrrf = c.percIrrf;
    // The same parameter is read again for the header closing; the two must agree, since the
    // per-base totals are summed only in the three-base mode.
    pd.tresBases = parametro("RateioIcmsDepsItensNfProporc3Bases");
    // Besides returning the totals, this fills each entry's shares, PIS/COFINS base and IRRF in
    // place; the loop below relies on them.
    rateio = rateiaDespesasNota(despesas, pd);

    // These are exactly the totals the item loop adds up. The caller may pass the shared totals
    // with values from an earlier pass, and without the reset they would be counted twice. A total
    // newly accumulated in the loop belongs in this list too, while weights and ICMS or IPI values
    // are left alone because the loop does not rebuild them.
    for (Moeda* v : {&t.ValorPisNota, &t.ValorCofinsNota, &t.BaseSubstRetencaoNota, &t.ValorSubstRetencaoNota,
                     &t.BaseSubstituicao, &t.ValorSubstituicao, &t.ValorIcmsSimplesNota, &t.BasePisNota,
                     &t.BaseCofinsNota, &t.BaseIssqnNota, &t.ValorIssqnNota, &t.BaseIssqnRetidoNota,
                     &t.ValorIssqnRetidoNota})
        *v = Moeda();

    const bool generica = ambienteImpostos().substituicaoGenerica;
    // Created only when the generic substitution is on, which spares the client query otherwise.
    // It lives outside the loop because the lookups given to each item point into it.
    std::optional<LeitorSubstituicao> leitor;
    if (generica)
        leitor.emplace(b, contexto().FilialAtual, int(n.FieldByName(QStringLiteral("Cod_Clifor")).AsInteger()));
    // A Simples branch with a blank tax regime code is treated like one with code "1"; other codes
    // get no recomputed credit below.
    const bool creditoSimples = c.simples && (c.crt.isEmpty() || c.crt == QLatin1String("1"));

    escritas.clear();
    escritas.reserve(itens.size());
    for (size_t k = 0; k < itens.size(); ++k) {
        ItemNotaGravacao& i = itens[k];
        const ItemDespesa& x = despesas[k];
        // A copy on purpose: the header percentages may replace the item's own just below, and the
        // calculations that follow must see the replaced values.
        DadosImpostoItem d = dados.value(i.numItem);
        const Moeda bases = i.baseIcms();
        EscritaImposto w;
        // An alias into w, so what is defined here and what the merges bring end up in the same
        // extension row.
        auto& e = w.extensao;
        // The replacement has to happen before the Simples credit and the contributions are
        // calculated, and it is also stored so that the row shows the rates actually used.
        if (percentuais) {
            d.pCredSN = percentuais->pCredSN;
            d.percPis = percentuais->percPis;
            d.percCofins = percentuais->percCofins;
            e.define(QStringLiteral("CSOSN_pCredSN"), d.pCredSN);
            e.define(QStringLiteral("PercPis"), d.percPis);
            e.define(QStringLiteral("PercCofins"), d.percCofins);
        }
        e.define(QStringLiteral("Bt_Icms_Despesas"), x.btDespesas);
        e.define(QStringLiteral("Bi_Icms_Despesas"), x.biDespesas);
        e.define(QStringLiteral("Bo_Icms_Despesas"), x.boDespesas);
        e.define(QStringLiteral("Vlr_Icms_Despesas"), x.icmsDespesas);
        e.define(QStringLiteral("Vlr_Frete"), x.frete);
        e.define(QStringLiteral("Vlr_Seguro"), x.seguro);
        e.define(QStringLiteral("Vlr_Outras_Despesas"), x.outras);
        // Both contributions start from the item's bases plus its expense shares. They are defined
        // before the contribution results are merged and read back afterwards for the totals.
        e.define(QStringLiteral("VlrBasePis"), x.basePisCofins);
        e.define(QStringLiteral("VlrBaseCofins"), x.basePisCofins);

        w.mescla(calculaIssqn({bases, c.percIssqn, d.natureza.servicos, d.natureza.issqn, d.issqnRetido}));
        // This receives the item's bases without expenses; the credit that includes them is
        // defined further down, after the merge.
        w.mescla(calculaCreditoSimples({bases, c.simples, c.crt, d.natureza.icmsSimples, d.pCredSN, d.sitTribut,
                                        i.btSubstit}));
        const QString origem = d.temProduto ? d.produto.sitTribut : QString();
        // PIS and COFINS go through the same routine. The address comparison picks the matching
        // nature flag, percentage and product fields, so each pair below must keep PIS first and
        // COFINS second.
        for (const Contribuicao* ct : {&contribuicaoPis(), &contribuicaoCofins()}) {
            EntradaContribuicao ec;
            ec.flag = ct == &contribuicaoPis() ? d.natureza.pis : d.natureza.cofins;
            ec.origem = origem;
            ec.base = x.basePisCofins;
            ec.perc = ct == &contribuicaoPis() ? d.percPis : d.percCofins;
            if (d.temProduto) {
                ec.percProduto = ct == &contribuicaoPis() ? d.produto.percPis : d.produto.percCofins;
                ec.aliqQtdProduto = ct == &contribuicaoPis() ? d.produto.pisAliqQtd : d.produto.cofinsAliqQtd;
            }
            ec.quantidade = i.quantidade;
            w.mescla(calculaContribuicao(*ct, ec));
        }
        // The item's current substitution values are the fallback: they still enter the totals
        // when the generic calculation is off or defines no new ones.
        Moeda btSubstit = i.btSubstit, vlrIcmSub = i.vlrIcmSub;
        if (generica) {
            // A taxed nature takes the taxed base with its share, for example 1000.00 + 50.00 =
            // 1050.00. Any other nature takes the exempt and other bases with theirs.
            const Moeda base = d.natureza.icms == QLatin1String("T") ? i.btIcms + x.btDespesas
                                                                     : i.boIcms + i.biIcms + x.boDespesas + x.biDespesas;
            EntradaSubstituicao es;
            es.baseSubst = es.basePropria = base;
            // Points into this iteration's copy of the data, so the entry must be used before the
            // iteration ends.
            es.produto = d.temProduto ? &d.produto : nullptr;
            es.cliente = leitor->cliente;
            es.estado = leitor->estado;
            es.aliqBase = leitor->aliqBase(i.codReduz);
            es.sitTributItem = d.sitTribut;
            es.naturezaItem = d.natureza;
            es.icmsNaturezaMotor = d.natureza.icms;
            es.tipoNotaCabecalho = c.tipoNota;
            es.quantidade = i.quantidade;
            es.precoUnit = i.precoUnit;
            const ResultadoSubstituicao r = calculaIcmsSubst(es);
            w.mescla(r.escrita);
            // Each value is replaced only if the calculation defined it; reading an absent field
            // without this test would lose the fallback.
            if (r.escrita.item.contem(QStringLiteral("Bt_Substit")))
                btSubstit = r.escrita.item.moeda(QStringLiteral("Bt_Substit"));
            if (r.escrita.item.contem(QStringLiteral("Vlr_IcmSub")))
                vlrIcmSub = r.escrita.item.moeda(QStringLiteral("Vlr_IcmSub"));
        }
        // The credit is taken over bases plus expense shares: at 2 percent, bases of 1000.00 and
        // shares of 100.00 give 2 * 1100 / 100 = 22.00. It comes after the merges so that it is
        // the last definition of the field.
        if (creditoSimples && d.natureza.icmsSimples == QLatin1String("S"))
            e.define(QStringLiteral("CSOSN_vCredSN"), a2(d.pCredSN * (bases + x.btDespesas + x.biDespesas + x.boDespesas) / 100));
        w.item.define(QStringLiteral("Vlr_irrf"), x.vlrIrrf);

        // Taken from the pending writes instead of the local share, so the totals add the same
        // base the extension row will receive.
        const Moeda basePis = e.contem(QStringLiteral("VlrBasePis")) ? e.moeda(QStringLiteral("VlrBasePis")) : x.basePisCofins;
        const Moeda baseCofins =
            e.contem(QStringLiteral("VlrBaseCofins")) ? e.moeda(QStringLiteral("VlrBaseCofins")) : x.basePisCofins;
        // The caller's items are updated too, so whoever uses them after the pass sees the new
        // taxes and not those loaded before it.
        i.vlrPis = w.item.moeda(QStringLiteral("Vlr_Pis"));
        i.vlrCofins = w.item.moeda(QStringLiteral("Vlr_Cofins"));
        i.btSubstit = btSubstit;
        i.vlrIcmSub = vlrIcmSub;
        i.basePis = basePis;
        i.baseCofins = baseCofins;
        t.ValorPisNota += i.vlrPis;
        t.ValorCofinsNota += i.vlrCofins;
        t.BaseSubstRetencaoNota += i.baseStRetida;
        t.ValorSubstRetencaoNota += i.valorStRetido;
        t.BaseSubstituicao += btSubstit;
        t.ValorSubstituicao += vlrIcmSub;
        t.ValorIcmsSimplesNota += e.moeda(QStringLiteral("CSOSN_vCredSN"));
        t.BasePisNota += basePis;
        t.BaseCofinsNota += baseCofins;
        // Service tax goes to one pair of totals or the other, never both: withheld when the item
        // is marked "S", the document's own otherwise.
        if (d.issqnRetido == QLatin1String("S")) {
            t.ValorIssqnRetidoNota += e.moeda(QStringLiteral("VlrIssqnRetido"));
            t.BaseIssqnRetidoNota += e.moeda(QStringLiteral("VlrBaseISSQNRetido"));
        } else {
            t.ValorIssqnNota += e.moeda(QStringLiteral("VlrIssqn"));
            t.BaseIssqnNota += e.moeda(QStringLiteral("BaseIssqn"));
        }
        // Moving w has to stay the last step of the iteration, because e refers to its contents.
        escritas.push_back({i.numItem, std::move(w)});
    }
}

/// The counterpart's chain values the document's items and writes its own
/// through cursors of its own, each taking the item's record lock: the
/// save's locks on them are handed over for the chain, and the document's
/// taken back after it, inside the save's transaction, which holds every
/// one of them against other stations until it ends.
void geraTransferencia(MovFaturaLogica& l, const PreparoDespesas& p)
{
    PreparoGravacaoNota& pg = l.preparoGravacao();
    TDMMovPed& dm = l.moduloMovimento();
    Banco& b = dm.TNotas.banco();
    const QString tabela = QStringLiteral("Notai");
    QList<Banco::RegistroTrava> chaves;
    // With no lock owner the list stays empty, and both the release and the later locking have
    // nothing to do for the document's items.
    if (pg.itens && pg.donoTravas != 0)
        for (const ItemNotaGravacao& i : *pg.itens)
            chaves.emplace_back(tabela, pg.documento.textoItem(i.numItem));
    // The counterpart's keys go together with the document's, since the chain locks both sets
    // itself and would otherwise meet the save's own locks.
    if (pg.donoTravas != 0)
        b.liberaRegistros(chaves + pg.travasContrapartida, pg.donoTravas);
    const bool gravou = GeraMovimentoTransferencia(*p.transferencia, dm.TNotas, dm.TNotai, dm.THistEst, dm.TSldProd,
                                                   dm.TEstProma, p.parametroTransferencia);
    // Throwing, rather than returning, stops the save so that the document is not completed
    // without its counterpart.
    if (!gravou)
        throw std::runtime_error("A transferência não foi gravada.");
    // The call returns the keys it could not lock, so anything but an empty list means another
    // holder got in and the save has to stop.
    if (!b.travaRegistros(chaves, pg.donoTravas).isEmpty())
        throw ErroRegistroBloqueado();
}

} // namespace

// The counterpart has the document's key with Tipo_Nota 0. Its keys come from two sources, the
// items in memory and the rows already stored, because either set may contain numbers the other
// lacks.
QList<std::pair<QString, QString>> travasContrapartida(Banco& b, const ChaveDocumento& documento,
                                                       const std::vector<ItemNotaGravacao>& itens, int paramHist)
{
    QList<std::pair<QString, QString>> r;
    if (paramHist != 19 && paramHist != 69)
        return r;
    ChaveDocumento contrapartida = documento;
    contrapartida.tipoNota = 0;
    const QString tabela = QStringLiteral("Notai");
    for (const ItemNotaGravacao& i : itens)
        r.emplace_back(tabela, contrapartida.textoItem(i.numItem));
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT Num_Item FROM Notai WHERE Filial = ? AND Num_Nota = ? AND "
                                                    "Tipo_Nota = 0 AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
                                     {documento.filial, documento.numNota, documento.codClifor,
                                      b.paraMotor(documento.dtEntrada, TipoCampo::Date)});
    while (q.next())
        r.emplace_back(tabela, contrapartida.textoItem(q.value(0).toInt()));
    // Sorting is needed because std::unique drops only adjacent repeats. With document items 1, 2,
    // 3 and stored items 2, 3, 4 the list holds six keys and ends with four.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

// Nothing is written here: the totals start empty in the result and the shared ones are not
// touched, but the caller's items are updated in place. The header is read again at each call, so
// its current rates apply.
PassagemItens passagemItensNota(MovFaturaLogica& l, std::vector<ItemNotaGravacao>& itens, Moeda frete, Moeda seguro,
                                Moeda outras, const std::optional<PercentuaisCabecalhoItens>& cabecalho)
{
    Banco& b = l.moduloMovimento().TNotas.banco();
    const Cabecalho c = leCabecalho(l, b);
    PassagemItens r;
    recalculaItens(l, b, c, itens, frete, seguro, outras, cabecalho, r.escritas, r.totais, r.rateio);
    return r;
}

void gravaEscritasItens(MovFaturaLogica& l, const std::vector<ItemDespesaPreparado>& escritas)
{
    Table& n = l.moduloMovimento().TNotas;
    Banco& b = n.banco();
    const QVariantList chave = chaveDocumento(n, b);
    // Only the second writer may create a row: an item's main row is expected to exist already,
    // whereas its extension may not.
    EscritaLinhasItens itens(b, QStringLiteral("Notai"), chave, false), extensoes(b, QStringLiteral("NOTAI3"), chave, true);
    for (const ItemDespesaPreparado& i : escritas) {
        itens.grava(i.numItem, i.escrita.item);
        extensoes.grava(i.numItem, i.escrita.extensao);
    }
}

// Returns false when the NSU's row is not locked or no deposit is chosen, and the save must then
// not go on to the writing step. Apart from locks, its results stay in memory.
bool preparaDespesasEImpostos(MovFaturaLogica& l)
{
    const Contexto& ctx = contexto();
    PreparoGravacaoNota& pg = l.preparoGravacao();
    PreparoDespesas& p = pg.despesas;
    // Starts from a blank preparation so that shares, an NSU reservation or a deposit left from an
    // earlier attempt are not written with this one.
    p = PreparoDespesas();
    TDMMovPed& dm = l.moduloMovimento();
    Table& n = dm.TNotas;
    Banco& b = n.banco();
    TotaisNota& t = totaisNota();
    const Cabecalho c = leCabecalho(l, b);
    // Stands in when the save has no item list, since the recomputation needs a vector to refer
    // to. It stays empty because that routine changes existing items but adds none.
    static std::vector<ItemNotaGravacao> nenhum;
    std::vector<ItemNotaGravacao>& itens = pg.itens ? *pg.itens : nenhum;

    RateioDespesas rateio;
    // The test is on the first digit of the nature code, so 3127 counts. Such documents keep their
    // items' taxes as they are: no item writes are prepared and the apportionment stays zero.
    const bool importacao = QString::number(c.natureza).startsWith(QLatin1Char('3'));
    if (!importacao)
        recalculaItens(l, b, c, itens, c.frete, c.seguro, c.outras, std::nullopt, p.itens, t, rateio);
    // With items to take them the shares add up to the header values and these are zero. On an
    // import with a freight of 100.00 nothing was apportioned, so the whole 100.00 remains here.
    p.restoFrete = c.frete - rateio.frete;
    p.restoSeguro = c.seguro - rateio.seguro;
    p.restoOutras = c.outras - rateio.outras;
    CabecalhoDespesas cd;
    cd.frete = c.frete;
    cd.seguro = c.seguro;
    cd.outras = c.outras;
    cd.perTribFre = c.perTribFre;
    cd.simples = c.simples;
    cd.tresBases = parametro("RateioIcmsDepsItensNfProporc3Bases");
    cd.tributadaSoComBase = ctx.FatModNf == instalacoes::UltimoPrecoAoCliente || !c.geraDuplicatas;
    cd.percIcms = c.percIcms;
    cd.natureza = c.natureza;
    cd.vlrTotProd = c.vlrTotProd;
    cd.vlrDescon = c.vlrDescon;
    cd.despAduaneira = c.despAduaneira;
    // Must follow the item pass, whose substitution and contribution totals it uses. Outside
    // imports it adds the expenses onto the ICMS and IPI bases, so a second call over the same
    // totals would add them again.
    fechaTotaisDespesas(t, rateio, cd);

    // Header weights, volumes and time.
    const int fat = ctx.FatModNf;
    if (fat != instalacoes::SemPesosNoCabecalho) {
        // The keys are header field names, which the writing step looks up one by one; the values
        // wait here until the transaction.
        p.cabecalho.insert(QStringLiteral("PESO_BRUT"), t.PesoBruto.paraDouble());
        p.cabecalho.insert(QStringLiteral("PESO_LIQUI"), t.PesoLiquido.paraDouble());
    }
    if (instalacoes::contem(instalacoes::VolumesNoCabecalho, fat))
        p.cabecalho.insert(QStringLiteral("QT_VOLUME"), t.Volumes.paraDouble());
    if (instalacoes::contem(instalacoes::VolumesPorEmbalagemConvertida, fat))
        p.cabecalho.insert(QStringLiteral("ESPEC_VOLU"), QStringLiteral("Volumes"));
    // An NSU is reserved only for a document being included, under numbering type 0, at an
    // installation that uses it, and only while the field is still zero, so a number already given
    // is kept.
    if (l.ModoEdicaoNota == QLatin1String("I") && numeracaoNota().TipoNumeracaoNota == 0 && fat == instalacoes::ComNsu &&
        n.FieldByName(QStringLiteral("NSU")).AsInteger() == 0) {
        // The row's lock (and its question) now; the raise in the transaction.
        p.nsu = std::make_shared<ReservaNsu>();
        if (!p.nsu->trava()) {
            p.nsu.reset();
            return false;
        }
        // A time already filled in is respected; only a blank one gets the current hour and
        // minute.
        if (n.FieldByName(QStringLiteral("Hora_Emissao")).AsString().trimmed().isEmpty())
            p.cabecalho.insert(QStringLiteral("Hora_Emissao"), QTime::currentTime().toString(QStringLiteral("hh:mm")));
    }

    // A transfer's counterpart: its deposit asked now.
    const int param = pg.verificacao.paramHist;
    if (param == 19 || param == 69) {
        if (transferenciaPedeDeposito(fat)) {
            // An empty answer means no deposit was chosen, and the preparation gives up before
            // anything is written.
            p.transferencia = EscolheDepositoTransferencia(param);
            if (!p.transferencia)
                return false;
        } else {
            // A default choice is stored because the mere presence of this value is what makes the
            // writing step generate the counterpart.
            p.transferencia = EscolhaDeposito{};
        }
        p.parametroTransferencia = param;
    }
    p.beneficiamento = c.complNatOp == QLatin1String("O");

    // The items' sum wins and the header is only a fallback: items adding 12.34 against a header
    // of 50.00 give 12.34, while items adding zero give 50.00.
    p.totalIrrf = rateio.irrf == Moeda() ? a2(c.vlrIrrf) : rateio.irrf;
    p.retencaoInss = a2(c.vlrInss);
    return true;
}

// Failures leave this function as exceptions, so the caller owning the transaction has to undo
// what was already written.
void gravaDespesasEImpostos(MovFaturaLogica& l, Transacao& tr)
{
    PreparoDespesas& p = l.preparoGravacao().despesas;
    TDMMovPed& dm = l.moduloMovimento();
    Table& n = dm.TNotas;
    Banco& b = n.banco();
    const QVariantList chave = chaveDocumento(n, b);
    // Items go first, so their rows already carry the new shares and taxes when the counterpart
    // and the processing origin are dealt with below.
    gravaEscritasItens(l, p.itens);
    // An edit or insertion already in progress is continued; otherwise the header must enter edit
    // mode before its fields are set.
    if (n.State() != dsEdit && n.State() != dsInsert)
        n.Edit();
    for (auto it = p.cabecalho.cbegin(); it != p.cabecalho.cend(); ++it)
        n.FieldByName(it.key()).SetValue(it.value());
    if (p.nsu) {
        // The number is taken only now, under the lock obtained during preparation. Zero means
        // none was obtained, and the exception keeps the document from being saved without one.
        const int nsu = p.nsu->toma();
        if (nsu == 0)
            throw std::runtime_error("NSU não obtido.");
        n.FieldByName(QStringLiteral("NSU")).SetAsInteger(nsu);
    }
    if (p.transferencia)
        geraTransferencia(l, p);
    if (p.beneficiamento) {
        Table itens(QStringLiteral("Notai"), &b);
        // The date is read from the field again because the key's own last element was converted
        // for SQL binding. Equal lower and upper bounds limit the table to this document's items.
        const QVariantList k{chave[0], chave[1], chave[2], chave[3], n.FieldByName(QStringLiteral("DT_ENTRADA")).AsDate()};
        itens.SetRange(k, k);
        itens.Open();
        RegistraOrigemBeneficiamento(tr, dm.TBenef, itens);
        itens.Close();
    }
}

// TNotas must still be positioned on the saved document, since its stock history and key are read
// from there.
void depoisDespesasEImpostos(MovFaturaLogica& l)
{
    Table& n = l.moduloMovimento().TNotas;
    Banco& b = n.banco();
    b.garanteTabela(QStringLiteral("HISTEST"));
    const QString tipoEdi =
        b.escalar(QStringLiteral("SELECT TIPO_EDI FROM HISTEST WHERE Est_Hist = ?"), {n.FieldByName(QStringLiteral("Est_Hist")).AsInteger()})
            .toString()
            .trimmed();
    if (tipoEdi != QLatin1String("01") && tipoEdi != QLatin1String("03"))
        return;
    QVariantList documento;
    // The raw field values are passed, in the same key order used elsewhere, without the date
    // conversion made for SQL.
    for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
        documento << n.FieldByName(QString::fromLatin1(k)).Value();
    // The hook may be unset, in which case the step ends without showing anything.
    if (exibeCadNFRemessa())
        exibeCadNFRemessa()(documento);
}

} // namespace krav
