/*
 * Works out PIS, COFINS, ISSQN, the Simples code with its credit, the ICMS substitution and the
 * IPI code for one item, touching no cursor or database. Data goes from an input struct to named
 * fields in write lists, and the only state kept between calls is constant tables. PIS and COFINS
 * share one routine driven by a descriptor. Three of the taxes come in pairs, where the returning
 * form starts from fresh lists and delegates to the one that appends to the caller's. Several
 * routines write a default first and overwrite it later, so the order of the define calls matters.
 */
#include "invoicing/impostos/impostos_rotinas.h"

#include "core/arredondamento.h"

namespace krav {

namespace {

Moeda m(const char* texto) { return Moeda::deDouble(QString::fromLatin1(texto).toDouble()); }
const Moeda kCem = Moeda::deInteiro(100);

// Skips the leading origin digit, so "060" gives "60"; a code of one character or none gives an
// empty text, which matches no rule.
QString digitos23(const QString& cst) { return cst.mid(1, 2); }

} // namespace

Moeda centavos(Moeda valor) { return ArredondaAbnt(2, valor); }

namespace {
/// The field names as texts, once for the life of the program.
Contribuicao comNomes(Contribuicao c)
{
    c.nomePerc = QLatin1String(c.campoPerc);
    c.nomeBase = QLatin1String(c.campoBase);
    c.nomeCodigo = QLatin1String(c.campoCodigo);
    c.nomeAliqQtd = QLatin1String(c.campoAliqQtd);
    c.nomeValor = QLatin1String(c.campoValor);
    return c;
}
// Falls back to the literal name, so a descriptor that never went through comNomes still works.
QString nomeDe(const QString& feito, const char* campo) { return feito.isEmpty() ? QLatin1String(campo) : feito; }
} // namespace

const Contribuicao& contribuicaoPis()
{
    // Built on the first call and kept until exit, so callers may hold the reference.
    static const Contribuicao c = comNomes({"PercPis", "VlrBasePis", "SitTribut_Pis", "PisAliqQtd", "Vlr_Pis", "PIS",
                                            m("1.65"), m("0.65"), m("1.65"), {}, {}, {}, {}, {}});
    return c;
}

const Contribuicao& contribuicaoCofins()
{
    static const Contribuicao c = comNomes({"PercCofins", "VlrBaseCofins", "SitTribut_Cofins", "CofinsAliqQtd",
                                            "Vlr_Cofins", "COFINS", m("7.6"), m("3.0"), m("7.6"), {}, {}, {}, {}, {}});
    return c;
}

EscritaImposto calculaContribuicao(const Contribuicao& c, const EntradaContribuicao& e)
{
    EscritaImposto r;
    calculaContribuicao(c, e, r.item, r.extensao);
    return r;
}

void calculaContribuicao(const Contribuicao& c, const EntradaContribuicao& e, CamposEscritos& item,
                         CamposEscritos& extensao)
{
    const QString campoPerc = nomeDe(c.nomePerc, c.campoPerc), campoBase = nomeDe(c.nomeBase, c.campoBase);
    const QString campoAliqQtd = nomeDe(c.nomeAliqQtd, c.campoAliqQtd);
    // The code's two digits, its text made once at the end.
    const char* digitos = "99";
    // Cleared on every run so that an earlier "R" mark cannot survive; only the per-unit rule
    // below sets it again.
    extensao.define(campoAliqQtd, QString());
    Moeda valor, base = e.base, perc = e.perc;
    const QString& f = e.flag;
    if (f == QLatin1String("T")) {
        // The rules below are applied in turn, each later match overriding.
        valor = base * perc / kCem;
        // Judged on the row's own rate, before any product rate replaces it: for PIS, 1.65 or 0.65
        // gives 01 and 2.00 gives 02.
        digitos = perc == c.padrao1 || perc == c.padrao2 ? "01" : "02";
        const bool temProduto = e.percProduto.has_value();
        // A product rate equal to the excluded one leaves the row's rate in force: with PIS at
        // 0.65 in the row and 1.65 on the product, 0.65 and code 01 stay. A product rate of 2.10
        // on a base of 200.00 gives 4.20 and code 03.
        if (temProduto && *e.percProduto != c.excluida
            && (e.aliqQtdProduto.isEmpty() || e.aliqQtdProduto == QLatin1String("P"))) {
            perc = *e.percProduto;
            extensao.define(campoPerc, perc);
            valor = base * perc / kCem;
            digitos = "03";
        }
        // Independent of the rule above, so the excluded rate is accepted here as an amount per
        // unit. Ten units at 0.50 give 5.00, with no division by 100.
        if (temProduto && e.aliqQtdProduto == QLatin1String("R")) {
            // An amount per unit: the base is the quantity, and no percentage.
            base = e.quantidade;
            perc = *e.percProduto;
            extensao.define(campoBase, base);
            extensao.define(campoPerc, perc);
            valor = base * perc;
            digitos = "03";
            extensao.define(campoAliqQtd, QStringLiteral("R"));
        }
        // Comes last because it must see the rate finally chosen: a zero rate, from the row or the
        // product, turns any earlier code into 06.
        if (perc == Moeda()) {
            valor = Moeda();
            digitos = "06";
        }
    } else if (f == QLatin1String("M")) {
        digitos = "04";
    } else if (f == QLatin1String("I")) {
        digitos = "07";
    } else if (f == QLatin1String("N")) {
        digitos = "08";
    } else if (f == QLatin1String("S")) {
        digitos = "09";
    }
    extensao.define(nomeDe(c.nomeCodigo, c.campoCodigo), codigoTributo(e.origem, digitos));
    item.define(nomeDe(c.nomeValor, c.campoValor), centavos(valor));
    // Tests the unrounded value, and also covers every flag other than T, since those never set a
    // value and so end with a zero base.
    if (valor == Moeda())
        extensao.define(campoBase, Moeda());
}

EscritaImposto calculaIssqn(const EntradaIssqn& e)
{
    EscritaImposto r;
    calculaIssqn(e, r.extensao);
    return r;
}

void calculaIssqn(const EntradaIssqn& e, CamposEscritos& x)
{
    x.define(QStringLiteral("PercIssqn"), e.percCabecalho);
    // Names made once, not a text built from each for every item.
    static const QString kZerados[] = {QStringLiteral("VlrIssqn"), QStringLiteral("BaseIssqn"),
                                       QStringLiteral("VlrIssqnRetido"), QStringLiteral("VlrBaseISSQNRetido")};
    // Zeroed before any return, so an item that changes from service to goods, or from retained to
    // not retained, keeps no old amounts.
    for (const QString& campo : kZerados)
        x.define(campo, Moeda());
    if (!e.servicos)
        return;
    if (e.flag != QLatin1String("T")) {
        x.define(QStringLiteral("CSitTribIssqn"), QStringLiteral("I"));
        return;
    }
    // A base of 150.00 at 5 percent gives 7.50. Only one pair of fields receives base and value,
    // retained or not; the other stays zero.
    const Moeda valor = centavos(e.base * e.percCabecalho / kCem);
    if (e.retido != QLatin1String("S")) {
        x.define(QStringLiteral("BaseIssqn"), e.base);
        x.define(QStringLiteral("VlrIssqn"), valor);
        x.define(QStringLiteral("CSitTribIssqn"), QStringLiteral("N"));
    } else {
        x.define(QStringLiteral("VlrBaseISSQNRetido"), e.base);
        x.define(QStringLiteral("VlrIssqnRetido"), valor);
        x.define(QStringLiteral("CSitTribIssqn"), QStringLiteral("R"));
    }
}

EscritaImposto calculaCreditoSimples(const EntradaSimples& e)
{
    EscritaImposto r;
    calculaCreditoSimples(e, r.extensao);
    return r;
}

void calculaCreditoSimples(const EntradaSimples& e, CamposEscritos& extensao)
{
    extensao.define(QStringLiteral("CSOSN"), QString());
    extensao.define(QStringLiteral("CSOSN_vCredSN"), Moeda());
    // An empty CRT counts as "1". Outside the Simples the cleared code and zero credit above are
    // the whole result.
    if (!e.simples || !(e.crt.isEmpty() || e.crt == QLatin1String("1")))
        return;
    const QString& f = e.flag;
    const bool k = e.percCredito > Moeda();
    static const QStringList kCodigosSt{QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("41"),
                                        QStringLiteral("60"), QStringLiteral("70")};
    const QString d = digitos23(e.sitTributItem);
    // Needs both a substitution code and a positive substitution base, so it can never hold
    // together with the 500 rule, which wants a zero base.
    const bool itemSt = kCodigosSt.contains(d) && e.btSubstitItem > Moeda();
    // In this order, a later match overwriting an earlier one.
    QString csosn;
    // The order of the rows is the priority. Flag S with a credit rate, item code "010" and a
    // positive substitution base matches 101 and then 201, and 201 wins. Flag N with "060" and a
    // zero base matches 102 and then 500.
    const struct {
        bool casa;
        const char* codigo;
    } regras[] = {
        {f == QLatin1String("S") && k, "101"},
        {f == QLatin1String("N"), "102"},
        {f == QLatin1String("I"), "103"},
        {f == QLatin1String("S") && k && itemSt, "201"},
        {f == QLatin1String("N") && itemSt, "202"},
        {f == QLatin1String("I") && k && itemSt, "203"},
        {f == QLatin1String("E"), "300"},
        {f == QLatin1String("X"), "400"},
        {d == QLatin1String("60") && e.btSubstitItem == Moeda(), "500"},
        {f == QLatin1String("O"), "900"},
    };
    for (const auto& regra : regras)
        if (regra.casa)
            csosn = QLatin1String(regra.codigo);
    // Reached, for instance, by flag T, or by flag S without a credit rate, when the 500 rule does
    // not match either.
    if (csosn.isEmpty())
        csosn = QStringLiteral("900");
    extensao.define(QStringLiteral("CSOSN"), csosn);
    // Depends on the flag and the rate, not on the code chosen: a base of 1000.00 at 1.25 percent
    // gives 12.50.
    if (k && f == QLatin1String("S"))
        extensao.define(QStringLiteral("CSOSN_vCredSN"), centavos(e.base * e.percCredito / kCem));
}

// Leaves the write lists empty when the product or the state is missing, or when there is no rate
// line and the item's code is not 60. An empty result thus differs from one that writes zeros.
ResultadoSubstituicao calculaIcmsSubst(const EntradaSubstituicao& e)
{
    ResultadoSubstituicao r;
    if (!e.produto)
        return r;
    const ProdutoImposto& p = *e.produto;
    const std::optional<LinhaAliqBase> linha = e.aliqBase ? e.aliqBase(e.estado ? e.estado->regiaoFisc : QString())
                                                          : std::nullopt;
    // Code 60 without a rate line skips the calculation but still reaches the writes at the end,
    // which zero the fields.
    const bool retidoAntes = digitos23(e.sitTributItem) == QLatin1String("60") && !linha;
    if (!linha && !retidoAntes)
        return r;
    if (!e.estado)
        return r;
    const EstadoImposto& est = *e.estado;
    // From the checks above, a rate line is certain to exist inside this block; dereferencing it
    // elsewhere would need its own test.
    if (!retidoAntes) {
        Moeda s = e.baseSubst, o = e.basePropria;
        // Only a percentage strictly between 0 and 100 reduces the base. With 60, an own base of
        // 1000.00 becomes 600.00, and it also replaces the substitution base passed in.
        if (e.naturezaItem.icms != QLatin1String("T") && linha->baseIcms > Moeda() && linha->baseIcms < kCem) {
            o = centavos(o * linha->baseIcms / kCem);
            s = o;
        }
        const Moeda margem = linha->percSubst;
        // The item's own ICMS, taken after the reduction, is later deducted from the substitution
        // tax.
        const Moeda propria = centavos(linha->aliquota * o / kCem);
        r.escrita.extensao.define(QStringLiteral("ModBC_IcmsST"),
                                  linha->modBcST.isEmpty() ? QStringLiteral("4") : linha->modBcST);
        const bool produtoSt = p.substTrib == QLatin1String("S") || p.substTrib == QLatin1String("T");
        if (produtoSt && e.cliente.revenda && margem > Moeda() && est.substTrib && e.tipoNotaCabecalho != 3
            && e.tipoNotaCabecalho != 8) {
            // The rate reported is the state's entry or exit rate, while the
            // value is computed on its interstate rate.
            const Moeda aliq = e.naturezaItem.codNatOpe < 5001 ? est.icmsEnt : est.icmsSai;
            r.escrita.extensao.define(QStringLiteral("PICMSST"), aliq);
            Moeda base = s;
            // IPI joins the base before the margin is applied, so the margin also raises it.
            if (e.naturezaItem.ipi == QLatin1String("T"))
                base = base + centavos(e.quantidade * e.precoUnit * p.perIpiS / kCem);
            base = base * (Moeda::deInteiro(1) + margem / kCem);
            r.base = base;
            // With both bases 1000.00, own rate 12, IPI 50.00, margin 40 and state rate 18: the
            // base is 1050.00 x 1.40 = 1470.00, and the tax 264.60 - 120.00 = 144.60.
            r.valor = centavos(est.percIcms * base / kCem) - propria;
            r.cst30 = e.icmsNaturezaMotor == QLatin1String("I");
        }
    }
    // Written even when no substitution applied, so zeros replace the amounts of an earlier
    // valuation.
    r.escrita.item.define(QStringLiteral("Bt_Substit"), r.base);
    r.escrita.item.define(QStringLiteral("Vlr_IcmSub"), r.valor);
    r.escrita.extensao.define(QStringLiteral("VlrBaseIcmsST_RetAnt"), Moeda());
    r.escrita.extensao.define(QStringLiteral("VlrIcmsST_RetAnt"), Moeda());
    return r;
}

const char* digitosIpi(bool saida, const QString& flag)
{
    if (flag == QLatin1String("I"))
        return saida ? "52" : "02";
    if (flag == QLatin1String("O") || flag == QLatin1String("N"))
        return saida ? "53" : "03";
    if (flag == QLatin1String("E"))
        return saida ? "54" : "04";
    if (flag == QLatin1String("S"))
        return saida ? "55" : "05";
    return nullptr;
}

QString cstIpi(int cfop, const QString& flag, const QString& origem)
{
    const bool saida = cfop > 4999;
    const char* d = digitosIpi(saida, flag);
    // A flag outside the table, such as T, gives 49 on the entry side and no digits on the exit
    // side. Flag N gives 53 for CFOP 5102 and 03 for 1102.
    return codigoTributo(origem, d ? d : saida ? "" : "49");
}

} // namespace krav
