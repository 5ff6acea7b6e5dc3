/*
 * Values one import item in three stages: a reader gathers a plain struct from the movement
 * module's cursors, a short-lived calculator turns it into named field values, and the last
 * function writes them to the item, its extension and the header. The amounts form a chain in
 * which later ones need earlier ones: customs value, duty, shared expenses and freight, IPI, PIS
 * and COFINS, then the ICMS base and substitution. The product cursor must still be on the item's
 * product when the inputs are read.
 */
#include "invoicing/impostos/importacao_item.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/impostos/impostos_rotinas.h"
#include "invoicing/impostos/instalacoes_impostos.h"
#include "invoicing/tela/movfatura_logica.h"

namespace krav {

namespace {

/// An amount taken to four places by the rounding service.
Moeda q4(double valor) { return Moeda::deDouble(ArredondaAbnt(4, valor)); }
// Products and quotients are worked out in double and rounded once by q4, not at every operator.
double d(Moeda m) { return m.paraDouble(); }
/// a x b / c at four places; a zero divisor gives 0 (a document without
/// weight or products total shares nothing out).
Moeda regraDeTres(Moeda a, Moeda b, Moeda c) { return c == Moeda() ? Moeda() : q4(d(a) * d(b) / d(c)); }

const Moeda kCem = Moeda::deInteiro(100);

bool uma(const QString& flag, std::initializer_list<const char*> lista)
{
    for (const char* f : lista)
        if (flag == QLatin1String(f))
            return true;
    return false;
}

// One valuation, used once. It refers to the caller's input, which must outlive it, and `r` and
// `v` refer into its own `res`, so `res` must stay declared before them; a copied object would
// still write to the first one's result.
class Importacao {
public:
    // A missing nature becomes an empty one, so its flags match no letter below; executa tests
    // `m.natureza` itself to tell the two apart.
    explicit Importacao(const EntradaImportacaoItem& e)
        : e(e), m(e.motor), p(m.produto), origem(m.produto.sitTribut),
          nat(m.natureza.value_or(NaturezaImposto{})), natItem(m.naturezaItem.value_or(NaturezaImposto{}))
    {
    }

    ResultadoImportacaoItem executa();

private:
    const EntradaImportacaoItem& e;
    const EntradaImpostosItem& m;
    const ProdutoImposto& p;
    const QString origem;
    const NaturezaImposto nat, natItem;
    ResultadoImportacaoItem res;
    ResultadoImpostosItem& r = res.r;
    ValoresImpostoItem& v = r.valores;

    void item(const char* campo, CamposEscritos::Valor x) { r.item.define(QLatin1String(campo), std::move(x)); }
    void extensao(const char* campo, CamposEscritos::Valor x) { r.extensao.define(QLatin1String(campo), std::move(x)); }
    // Records the stop but does not leave executa: the caller has to return right after it.
    void para(const QString& mensagem)
    {
        r.mensagens << mensagem;
        r.parou = true;
    }
    Moeda valorDescontado(Moeda bruto) const;
    QString digitosIpi() const;
    // Sets all three parts at once, so a later call fully replaces an earlier split. The fields
    // are not defined here because suspension and bonus may still change the parts.
    void partesIpi(Moeda bt, Moeda bi, Moeda bo)
    {
        v.baseIpiTributada = bt;
        v.baseIpiIsenta = bi;
        v.baseIpiOutras = bo;
    }
    void partesIcms(Moeda bt, Moeda bi, Moeda bo)
    {
        v.baseIcmsTributada = bt;
        v.baseIcmsIsenta = bi;
        v.baseIcmsOutras = bo;
        item("BT_ICMS", bt);
        item("BI_ICMS", bi);
        item("BO_ICMS", bo);
    }
    void substituicao(int cfop);
};

/// The item discount as the engine takes it: a percentage ("P") or an amount.
Moeda Importacao::valorDescontado(Moeda bruto) const
{
    // A discount of zero or less is ignored. With a gross of 1000, a "P" discount of 10 leaves
    // 900, while an amount of 10 leaves 990, taken once from the whole line and not per unit.
    const ItemImposto& i = m.item;
    if (i.vlrDescIt <= Moeda())
        return bruto;
    if (i.descItPV == QLatin1String("P"))
        return bruto - centavos(i.vlrDescIt * bruto / kCem);
    return bruto - i.vlrDescIt;
}

// The two digits that follow the origin in the IPI code. CFOPs above 4999 are exits and take the
// 50s or 99; the rest take the 00s or 49. A taxed nature with a zero product rate gets 51 or 01,
// and an unknown or empty flag gets 99 or 49.
QString Importacao::digitosIpi() const
{
    const bool saida = m.item.natOper > 4999;
    const QString& f = nat.ipi;
    if (f == QLatin1String("T"))
        return QLatin1String(saida ? (p.perIpiS > Moeda() ? "50" : "51") : (p.perIpiS > Moeda() ? "00" : "01"));
    if (f == QLatin1String("I"))
        return QLatin1String(saida ? "52" : "02");
    if (uma(f, {"O", "N"}))
        return QLatin1String(saida ? "53" : "03");
    if (f == QLatin1String("E"))
        return QLatin1String(saida ? "54" : "04");
    return QLatin1String(saida ? "99" : "49");
}

ResultadoImportacaoItem Importacao::executa()
{
    const ItemImposto& i = m.item;
    const CabecalhoImposto& c = m.cabecalho;
    // Nothing to value: the result goes back empty, with no fields and no messages, so no row is
    // written for it.
    if (i.quantidade == Moeda() || i.precoUnit == Moeda())
        return res;

    extensao("ModBC_Icms", QStringLiteral("3"));
    extensao("PercRedBaseCalcICMS", Moeda());
    const Moeda taxa = e.percImportacao.value_or(Moeda());

    Moeda peso;
    if (e.rateioPorPeso) {
        peso = q4(d(i.quantidade) * d(e.pesoProduto));
        if (e.pesoProduto == Moeda())
            res.erros << QString::fromUtf16(ProdutoSemPesoLiquido);
    }

    const Moeda bruto = q4(d(i.precoUnit) * d(i.quantidade));
    const Moeda aduaneiro = valorDescontado(bruto);
    item("Vlr_BaseImpImport", aduaneiro);
    const Moeda imposto = regraDeTres(aduaneiro, taxa, kCem);
    item("Vlr_ImpImport", imposto);

    // The item's share as a percentage. By weight, 50 out of 200 gives 25, so expenses of 400 put
    // 100 on this item; by value, the discounted customs value is set against the products total.
    const Moeda parte = e.rateioPorPeso ? regraDeTres(peso, kCem, e.pesoLiquido) : regraDeTres(aduaneiro, kCem, e.vlrTotProd);
    const Moeda despesas = regraDeTres(e.despAduaneira, parte, kCem);
    const Moeda frete = regraDeTres(e.frete, parte, kCem);
    item("Desp_Aduaneira", despesas);
    // The field gets the freight through centavos, while the sums below go on with the four-place
    // figure.
    extensao("Vlr_Frete", centavos(frete));

    if (m.filial.simples && (m.filial.crt.isEmpty() || m.filial.crt == QLatin1String("1")))
        r.mescla(calculaCreditoSimples({Moeda(), m.filial.simples, m.filial.crt, natItem.icmsSimples,
                                        m.extensao.csosnPCredSN, i.sitTribut, i.btSubstit}));

    extensao("SitTribut_Ipi", origem + digitosIpi());
    // The IPI base is gross plus duty plus freight: 1000 + 100 + 50 gives 1150, and a 10% rate
    // gives 115 of IPI. The customs expenses enter only the ICMS base.
    const Moeda w = bruto + imposto + frete;
    const QString& fIpi = nat.ipi;
    if (uma(fIpi, {"O", "N", "E"}) || (fIpi == QLatin1String("T") && p.perIpiS == Moeda()))
        partesIpi(Moeda(), Moeda(), w);
    else if (fIpi == QLatin1String("I"))
        partesIpi(Moeda(), w, Moeda());
    else if (fIpi == QLatin1String("T")) {
        partesIpi(w, Moeda(), Moeda());
        v.valorIpi = regraDeTres(p.perIpiS, w, kCem);
    }
    // Suspension must come after the normal split, which it overrides, and before `ipi` is read,
    // since PIS, COFINS and the ICMS base all add that amount. Where the branch limits it to
    // production, the product must be marked "S" or be of SPED type "04".
    const bool soProducao = instalacoes::suspensaoIpiSoProducao(m.filial.fatModNf);
    if (c.dtEntrada.isValid() && c.dtEntrada >= QDate(2002, 10, 1) && m.cliente.ipiSuspenso
        && (!soProducao || p.producao == QLatin1String("S") || p.tipoItemSped == QLatin1String("04"))) {
        partesIpi(Moeda(), Moeda(), w);
        v.valorIpi = Moeda();
        r.cabecalho.define(QStringLiteral("IpiSuspenso"), true);
    }
    if (c.percBonif != Moeda())
        for (Moeda* x : {&v.baseIcmsTributada, &v.baseIcmsIsenta, &v.baseIcmsOutras, &v.baseIpiTributada,
                         &v.baseIpiIsenta, &v.baseIpiOutras})
            *x = centavos(*x - c.percBonif * *x / kCem);
    const Moeda ipi = v.valorIpi;
    if (ipi != Moeda())
        item("AliquotaIPI", p.perIpiS);
    if (natItem.geraCredIpiAutomatico == QLatin1String("S"))
        item("VLR_CREIPI", ipi);
    item("BT_IPI", v.baseIpiTributada);
    item("BI_IPI", v.baseIpiIsenta);
    item("BO_IPI", v.baseIpiOutras);
    item("VLR_IPI", ipi);

    // PIS and COFINS of an import: over the customs value grossed up by the
    // ICMS the entry will carry.
    const Moeda pI = e.aliqIcmsItem;
    // Grosses the sum up so that it contains the ICMS: 820 at 18% becomes 820 x 100 / 82 = 1000,
    // of which 180 is the ICMS. A rate of 100 makes the divisor zero and both figures 0.
    const Moeda x = regraDeTres(aduaneiro + imposto + ipi + frete, kCem, kCem - pI);
    const Moeda icmsEmbutido = regraDeTres(pI, x, kCem);
    extensao("VlrBasePis", icmsEmbutido);
    extensao("VlrBaseCofins", icmsEmbutido);
    // Both contributions are part of their own base. With rates 2 and 8 the divisor is 90, so 900
    // gives 1800 / 90 = 20 and 7200 / 90 = 80, which are 2% and 8% of 1000. The factor of 1 only
    // borrows regraDeTres for its rounding and zero guard.
    const Moeda divisor = kCem - (e.percCofins + e.percPis);
    const Moeda sobre = icmsEmbutido + aduaneiro + frete;
    const Moeda pis = centavos(regraDeTres(q4(d(e.percPis) * d(sobre)), Moeda::deInteiro(1), divisor));
    const Moeda cofins = centavos(regraDeTres(q4(d(e.percCofins) * d(sobre)), Moeda::deInteiro(1), divisor));
    item("Vlr_Pis", pis);
    item("Vlr_Cofins", cofins);
    extensao("SitTribut_Pis", origem + QLatin1String("01"));
    extensao("SitTribut_Cofins", origem + QLatin1String("01"));
    extensao("CSOSN", e.crtFilial == QLatin1String("1") ? QStringLiteral("900") : QString());

    // The ICMS base holds the ICMS itself.
    const Moeda soma = bruto + despesas + imposto + ipi + pis + cofins + frete;
    // At 18% the factor is 0.82, so a sum of 820 gives a base of 1000 and an ICMS of 180. The rate
    // here is the header's.
    const Moeda fator = q4(1 - d(c.percIcms) / 100);
    const Moeda baseIcms = regraDeTres(soma, Moeda::deInteiro(1), fator);
    v.valorIcms = regraDeTres(c.percIcms, baseIcms, kCem);

    v.cstIcmsCalculado = origem;
    const auto [cfop, complemento] = cfopDoItem(i, c);
    // The stops below come after most fields are defined. Those fields stay in the result, and
    // CalculaImpostosImportacaoItem writes them along with showing the messages.
    if (!m.natureza) {
        r.mensagens << QStringLiteral("Natureza de operacao nao cadastrada: ") + QString::number(cfop) + QLatin1Char('-')
                           + complemento;
        para(QStringLiteral("Tributacao da nota esta incorreta"));
        return res;
    }
    if (!uma(nat.icms, {"T", "S", "I", "O"})) {
        para(QStringLiteral("Tributacao de icms da CFOP errada"));
        return res;
    }
    if (nat.icms == QLatin1String("O")) {
        partesIcms(Moeda(), Moeda(), baseIcms);
        v.cstIcmsCalculado += QLatin1String(
            instalacoes::naLista(cfop, {593, 594, 5901, 5902, 5913, 5915, 5916}) ? "51" : "50");
    } else if (nat.icms == QLatin1String("I")) {
        partesIcms(Moeda(), baseIcms, Moeda());
        v.cstIcmsCalculado = codigoTributo(origem, m.filial.simples ? "41" : "40");
    } else if (nat.icms == QLatin1String("T")) {
        partesIcms(baseIcms, Moeda(), Moeda());
        v.cstIcmsCalculado += QLatin1String(p.substTrib == QLatin1String("S") ? "10" : "00");
        v.aliquotaIcmsCalculada = c.percIcms;
        item("Vlr_Icms", v.valorIcms);
        item("Aliq_Icms", c.percIcms);
    }
    // Has to run after the ICMS split, whose parts it adds up, and before SIT_TRIBUT is defined,
    // because it may change the code to 30.
    substituicao(cfop);
    item("SIT_TRIBUT", v.cstIcmsCalculado);
    return res;
}

// Adds tax substitution for a reseller client when the generic switch is on and the product is
// marked "S" or "T". A product marked "S" also needs a state that applies substitution; "T" does
// not. Without a positive margin only the base mode is defined.
void Importacao::substituicao(int cfop)
{
    if (!m.substituicaoGenerica || !uma(p.substTrib, {"S", "T"}) || !m.cliente.revenda)
        return;
    const Moeda n = v.baseIcmsTributada + v.baseIcmsIsenta + v.baseIcmsOutras;
    const std::optional<LinhaAliqBase> l =
        m.aliqBase ? m.aliqBase(m.estado ? m.estado->regiaoFisc : QString()) : std::nullopt;
    const Moeda margem = l ? l->percSubst : Moeda();
    extensao("ModBC_IcmsST", l && !l->modBcST.isEmpty() ? l->modBcST : QStringLiteral("4"));
    const bool estadoSt = m.estado && m.estado->substTrib;
    if (!(estadoSt || p.substTrib == QLatin1String("T")) || margem <= Moeda())
        return;
    const Moeda aliquota = !m.estado ? Moeda() : cfop < 5001 ? m.estado->icmsEnt : m.estado->icmsSai;
    extensao("PICMSST", aliquota);
    // With a base of 1000, a margin of 40 and a rate of 18, the increase is 400 and the tax is
    // 1400 x 18% less the item's own ICMS of 180, giving 72. The Bt_Substit field takes the full
    // 1400, whereas the shared value keeps just the 400.
    const Moeda acrescimo = q4(d(n) * (1 + d(margem) / 100)) - n;
    const Moeda valor = regraDeTres(acrescimo + n, aliquota, kCem) - v.valorIcms;
    item("Vlr_IcmSub", valor);
    item("Bt_Substit", acrescimo + n);
    v.baseSubstituicaoItem = acrescimo;
    v.valorSubstituicaoItem = valor;
    if (nat.icms == QLatin1String("I"))
        v.cstIcmsCalculado = codigoTributo(origem, "30");
}

Moeda mo(DataSet& t, const char* campo) { return leMoeda(t[QLatin1String(campo)]); }

} // namespace

ResultadoImportacaoItem calculaImpostosImportacaoItem(const EntradaImportacaoItem& e) { return Importacao(e).executa(); }

std::optional<Moeda> percImpostoImportacao(Banco& b, int filial, int produto, const QString& pais)
{
    b.garanteTabela(QStringLiteral("ALIQBASE_Importacao"));
    // When several rows match, the one with the lowest Operacao is used.
    const QVariant v = b.escalar(QStringLiteral("SELECT PercImpImportacao FROM ALIQBASE_Importacao WHERE Filial = ? AND "
                                                "Cod_Reduz = ? AND CodPais = ? ORDER BY Operacao LIMIT 1"),
                                 {filial, produto, pais});
    // No row and a null rate look the same to the caller, and the valuation takes both as a zero
    // duty.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return Moeda::deDouble(v.toDouble());
}

EntradaImportacaoItem leEntradaImportacaoItem(const EntradaImpostosItem& motor)
{
    TDMMovPed& dm = DMMovPed();
    EntradaImportacaoItem e;
    e.motor = motor;
    Table& i = dm.TNotai;
    Table& n = dm.TNotas;
    e.aliqIcmsItem = mo(i, "ALIQ_ICMS");
    e.despAduaneira = mo(n, "Desp_Aduaneira");
    e.vlrTotProd = mo(n, "Vlr_TotProd");
    e.pesoLiquido = mo(n, "PESO_LIQUI");
    e.frete = mo(n, "FRETE_NO");
    e.percPis = mo(n, "PercPis");
    e.percCofins = mo(n, "PercCofins");
    Table& n3 = dm.TNotas_3;
    if (n3.Active() && !n3.IsEmpty())
        e.crtFilial = n3[QStringLiteral("CrtFilial")].AsString();
    // Relies on the product cursor having been placed when `motor` was read; moving it in between
    // would bring another product's weight.
    if (e.motor.produtoEncontrado)
        e.pesoProduto = mo(dm.TEstProma, "PESO");
    const QString pais = dm.TClifor.Active() && !dm.TClifor.IsEmpty() ? dm.TClifor[QStringLiteral("Cod_Pais")].AsString()
                                                                      : QString();
    e.percImportacao = percImpostoImportacao(i.banco(), contexto().FilialAtual, e.motor.item.codReduz, pais);
    e.rateioPorPeso = parametroTelaFatura(QStringLiteral("ImportacaoRateiosPorPeso"));
    return e;
}

void CalculaImpostosImportacaoItem()
{
    TDMMovPed& dm = DMMovPed();
    Table& i = dm.TNotai;
    Table& n = dm.TNotas;
    const ResultadoImportacaoItem r = calculaImpostosImportacaoItem(leEntradaImportacaoItem(leEntradaImpostosItem()));
    // The shared values are replaced even when the item was not valued, so none of the previous
    // item's amounts remain.
    valoresImpostoItem() = r.r.valores;
    for (const QString& erro : r.erros)
        dialogos().erro(erro);
    // The item row is not put into edit here, unlike the extension and header rows, which are
    // opened for change only if they have something to receive.
    gravaCamposEscritos(i, r.r.item);
    if (!r.r.extensao.vazio()) {
        Table& x = dm.TNotai_3;
        if (!x.Active())
            x.Open();
        if (x.State() != dsEdit && x.State() != dsInsert)
            x.Edit();
        gravaCamposEscritos(x, r.r.extensao);
    }
    if (!r.r.cabecalho.vazio()) {
        if (n.State() != dsEdit && n.State() != dsInsert)
            n.Edit();
        gravaCamposEscritos(n, r.r.cabecalho);
    }
    for (const QString& mensagem : r.r.mensagens)
        dialogos().mostra(mensagem);
}

} // namespace krav
