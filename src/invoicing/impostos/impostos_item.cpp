/*
 * Values one document item from plain inputs alone and returns the fields to write, the working
 * values and any messages. The run settles the gross and net value, then the nature's ICMS flag
 * decides how the net value splits into taxed, exempt and other parts and which tax code results.
 * Contributions, substitution and IPI follow in that order, sharing the engine's parts, code, base
 * percentage, rate and margin. The closing steps apply the bonus, write the fields and work out
 * the ICMS amount. An import nature, a zero quantity or price, or a stopping message ends the run
 * early, with only the fields written so far.
 */
#include "invoicing/impostos/impostos_item.h"

#include "core/arredondamento.h"
#include "invoicing/impostos/impostos_rotinas.h"
#include "invoicing/impostos/instalacoes_impostos.h"

#include <QHash>
#include <QVarLengthArray>
#include <utility>
#include <vector>

namespace krav {

namespace {

// Divisor of every percentage here, and also the mark of a full base: a base percentage equal to
// it means the whole value is taxed.
const Moeda kCem = Moeda::deInteiro(100);
Moeda m(const char* texto) { return Moeda::deDouble(QString::fromLatin1(texto).toDouble()); }

bool cfopEm(int cfop, std::initializer_list<int> lista) { return instalacoes::naLista(cfop, lista); }

/// The nature an item without one is valued under: every flag empty.
const NaturezaImposto& naturezaVazia()
{
    // Static because the engine keeps a reference and a pointer to it for its whole life.
    static const NaturezaImposto n;
    return n;
}

/// "After month X": the entry date as "YYYYMM" compares greater.
bool depoisDoMes(const QDate& data, const char* mes) { return data.toString(QStringLiteral("yyyyMM")) > QLatin1String(mes); }

// One engine values one item. It keeps references into the entry, so the entry must outlive it.
class MotorImpostos {
public:
    explicit MotorImpostos(const EntradaImpostosItem& e)
        : e(e), p(e.produto), fat(e.filial.fatModNf), origem(e.produto.sitTribut),
          natItem(e.naturezaItem ? *e.naturezaItem : naturezaVazia())
    {
        // The item's and its extension's lists take some twenty fields each.
        r.item.reserva(24);
        r.extensao.reserva(24);
    }

    /// Once per engine: the result is moved out.
    ResultadoImpostosItem executa() &&;

private:
    const EntradaImpostosItem& e;
    const ProdutoImposto& p;
    const int fat;
    // The entry's own, which outlives the engine.
    const QString& origem;
    // The item's own nature, read for PIS, COFINS, ISSQN, the Simples code and the total and
    // credit flags; `nat` below gives the ICMS and IPI flags.
    const NaturezaImposto& natItem;
    // Stays on the empty nature until `executa` has made sure that the entry carries one.
    const NaturezaImposto* nat = &naturezaVazia();
    ResultadoImpostosItem r;
    // An alias into `r`, so what is set here leaves with the result. A copy of the engine would
    // still write to the first one's values.
    ValoresImpostoItem& v = r.valores;
    int cfop = 0;
    // `valor` is net of the item's discount and feeds ICMS and the contributions; `valorBruto`
    // keeps the value before it, for IPI.
    Moeda valor, valorBruto;
    // All three are percentages, not amounts. They stay zero unless `tributado` or `simplesGaucho`
    // sets them, and `margem` comes only from a tax-table row found by `tributado`.
    Moeda base, aliquota, margem; // B, R and M of the tax table
    QString regiao;
    // The tax-table rows asked for by region: an item asks for one or two.
    // Kept in place: no block taken per item.
    QVarLengthArray<std::pair<QString, std::optional<LinhaAliqBase>>, 2> linhas_;

    // Only records the stop: the caller has to return by itself.
    void para(const QString& mensagem)
    {
        r.mensagens << mensagem;
        r.parou = true;
    }
    // Appends, so it must run once, while the code holds just the origin: "0" becomes "040". Any
    // later change goes through `primeiro`, which rebuilds the whole code; a second append would
    // give "04041".
    void codigo(const char* d) { v.cstIcmsCalculado += QLatin1String(d); }
    void primeiro(const char* d) { v.cstIcmsCalculado = codigoTributo(origem, d); }
    // `noItem` also writes the three fields at once. `executa` writes them again at the end, but a
    // rewritten field keeps its first place in the list, so this settles their order.
    void partesIcms(Moeda bt, Moeda bi, Moeda bo, bool noItem)
    {
        v.baseIcmsTributada = bt;
        v.baseIcmsIsenta = bi;
        v.baseIcmsOutras = bo;
        if (noItem) {
            r.item.define(QStringLiteral("BT_ICMS"), bt);
            r.item.define(QStringLiteral("BI_ICMS"), bi);
            r.item.define(QStringLiteral("BO_ICMS"), bo);
        }
    }
    void partesIpi(Moeda bt, Moeda bi, Moeda bo)
    {
        v.baseIpiTributada = bt;
        v.baseIpiIsenta = bi;
        v.baseIpiOutras = bo;
    }
    Moeda somaIcms() const { return v.baseIcmsTributada + v.baseIcmsIsenta + v.baseIcmsOutras; }
    bool produtoSubstituido() const { return p.substTrib == QLatin1String("S"); }
    bool estadoSubstituicao() const { return e.estado && e.estado->substTrib; }
    bool porDeposito() const { return e.filial.tipoTributo == QLatin1String("DP"); }
    /// Per deposit the item's deposit gives the base and rate: without it
    /// the item is not valued.
    bool depositoAusente()
    {
        if (e.deposito)
            return false;
        para(QStringLiteral("Deposito Nao cadastrado :") + QString::number(e.item.codDeposi));
        return true;
    }

    // A region without a row is remembered too, so it is not looked up twice. With no look-up
    // function given, every region counts as having no row.
    std::optional<LinhaAliqBase> linha(const QString& reg)
    {
        for (const auto& [r, l] : linhas_)
            if (r == reg)
                return l;
        linhas_.emplace_back(reg, e.aliqBase ? e.aliqBase(reg) : std::nullopt);
        return linhas_.back().second;
    }

    // The later tests win: region "9" replaces the state's own region, and a client whose `icm` is
    // 1 gets it whatever the installation.
    QString regiaoDoCliente() const
    {
        QString reg = e.estado ? e.estado->regiaoFisc : QString();
        if (instalacoes::regiaoNovePeloCliente(fat) && e.cliente.codRegiao == 9)
            reg = QStringLiteral("9");
        if (e.cliente.icm == Moeda::deInteiro(1))
            reg = QStringLiteral("9");
        return reg;
    }

    // `quantidade2` goes before the pieces, and a zero piece count falls back to the plain
    // quantity.
    Moeda quantidadeDoValor() const
    {
        const ItemImposto& i = e.item;
        if (instalacoes::valorPelaQuantidade2(fat))
            return i.quantidade2;
        if (instalacoes::valorPelasPecas(fat) && i.qtdPecas != Moeda())
            return i.qtdPecas;
        return i.quantidade;
    }

    Moeda calculaValorBruto() const;
    void classificaPorFlag();
    bool tributado();
    bool simplesGaucho();
    void divide(Moeda b, bool substituido, bool exigeMargem, bool isentaSemBase, bool zeraAliquotaSubst);
    void contribuicoes();
    void substituicao();
    void substituicaoInstalacao();
    void defineSubstituicao(Moeda b, Moeda val)
    {
        v.baseSubstituicao = v.baseSubstituicaoItem = b;
        v.valorSubstituicao = v.valorSubstituicaoItem = val;
    }
    void ipi();
};

Moeda MotorImpostos::calculaValorBruto() const
{
    const ItemImposto& i = e.item;
    Moeda val = centavos(i.precoUnit * quantidadeDoValor());
    if (instalacoes::valorPorMetroCubico(fat) && e.especieDocumento == QLatin1String("PED")
        && p.unidPad == QLatin1String("M3")) {
        // Not rounded to cents. A zero dimension or piece count gives a value
        // of zero, which the zero-value check then meets.
        const Moeda pecas = i.qtdPecas;
        // For a price not given per M3, price 10, 2 pieces of 2 x 1 x 1 and quantity 8 give a
        // divisor of 4, then 10 * 2 / 4 * 8 = 40. The closing division and product by the pieces
        // cancel out, apart from any rounding in the division.
        if (i.unidPreco != QLatin1String("M3")) {
            const Moeda divisor = i.compriment * (i.altura * (pecas * i.largura));
            val = divisor == Moeda() ? Moeda() : (i.precoUnit * pecas) / divisor * i.quantidade / pecas * pecas;
        } else {
            val = pecas == Moeda() ? Moeda() : (i.precoUnit * i.quantidade) / pecas * pecas;
        }
    }
    return val;
}

// `b` is the percentage of the value that is taxed. `exigeMargem` lets codes 10 and 70 through
// only with a margin above zero, `isentaSemBase` sends an untaxed value to the exempt part instead
// of the others, and `zeraAliquotaSubst` clears the rate of an untaxed substituted item.
void MotorImpostos::divide(Moeda b, bool substituido, bool exigeMargem, bool isentaSemBase, bool zeraAliquotaSubst)
{
    const bool comMargem = !exigeMargem || margem > Moeda();
    if (b == kCem) {
        partesIcms(centavos(valor * b / kCem), Moeda(), Moeda(), false);
        codigo(substituido && comMargem ? "10" : "00");
    } else if (b > Moeda() && b < kCem) {
        // With a value of 200 and a base of 60, 120 is taxed and 80 exempt. The exempt part is
        // found by subtraction, so that the two always add up to the value, whatever the rounding.
        const Moeda bt = centavos(valor * b / kCem);
        partesIcms(bt, valor - bt, Moeda(), false);
        codigo(substituido && comMargem ? "70" : "20");
    } else {
        // Reached with a base of zero, but also with one below zero or above 100: nothing is taxed
        // then.
        if (isentaSemBase)
            partesIcms(Moeda(), valor, Moeda(), false);
        else
            partesIcms(Moeda(), Moeda(), valor, false);
        if (substituido) {
            codigo("60");
            if (zeraAliquotaSubst)
                aliquota = Moeda();
        } else {
            codigo("40");
            if (e.filial.simples)
                primeiro("41");
        }
    }
}

// Handles flag "T". False means that the deposit is missing and the run has already been marked as
// stopped.
bool MotorImpostos::tributado()
{
    regiao = regiaoDoCliente();
    if (!porDeposito()) {
        if (const auto l = linha(regiao)) {
            base = l->baseIcms;
            aliquota = l->aliquota;
            margem = l->percSubst;
            r.extensao.define(QStringLiteral("ModBC_Icms"), l->modBc.isEmpty() ? QStringLiteral("3") : l->modBc);
            // The reduction is the complement of the base: 60 gives 40. It is taken before the
            // next step may raise a zero base to 100, so a zero base is still recorded as a
            // reduction of 100.
            r.extensao.define(QStringLiteral("PercRedBaseCalcICMS"), base != kCem ? kCem - base : Moeda());
            // A zero base counts as fully taxed unless the client's state has substitution; there
            // it stays zero and `divide` takes its untaxed branch.
            if (base == Moeda() && !estadoSubstituicao())
                base = kCem;
        } else {
            // Without a table row the whole value is taxed at the header's rate, and the zero
            // margin keeps `divide` from giving code 10.
            base = kCem;
            aliquota = e.cabecalho.percIcms;
            margem = Moeda();
            r.extensao.define(QStringLiteral("ModBC_Icms"), QStringLiteral("3"));
            r.extensao.define(QStringLiteral("PercRedBaseCalcICMS"), Moeda());
        }
        const auto l = linha(regiao);
        divide(base, produtoSubstituido(), true, l && l->baseIsentaOutras == QLatin1String("I"),
               instalacoes::substituidoSemAliquota(fat) && estadoSubstituicao());
    } else {
        if (depositoAusente())
            return false;
        // Per deposit the deposit's substitution flag decides codes 10 and
        // 70 alone: there is no margin to consult.
        base = e.deposito->baseIcms;
        aliquota = e.deposito->aliquota;
        divide(base, e.deposito->substTrib == QLatin1String("S"), false, false, false);
    }
    // Read after `divide`, which may have set the rate to zero.
    v.aliquotaIcmsCalculada = aliquota;
    return true;
}

// Handles flag "S". The rate is zero, so the ICMS amount comes out as zero; the base percentage
// serves to choose the code and the reduction.
bool MotorImpostos::simplesGaucho()
{
    regiao = regiaoDoCliente();
    aliquota = Moeda();
    if (!porDeposito()) {
        const auto l = linha(regiao);
        base = l ? l->baseIcms : Moeda();
        // The whole value goes to the other part whatever the base, unlike the deposit branch
        // below, which splits it.
        partesIcms(Moeda(), Moeda(), valor, false);
        const bool st = produtoSubstituido();
        if (base == kCem) {
            codigo(st ? "10" : "00");
        } else if (base > Moeda() && base < kCem) {
            // The part of the value left out by the reduced base: a value of 200 with a base of 60
            // gives 80.
            v.baseReducaoGaucha = valor - centavos(valor * base / kCem);
            codigo(st ? "70" : "20");
        } else {
            codigo(st ? "60" : "40");
            if (!st && e.filial.simples)
                primeiro("41");
        }
    } else {
        if (depositoAusente())
            return false;
        base = e.deposito->baseIcms;
        const bool st = e.deposito->substTrib == QLatin1String("S");
        if (base == kCem) {
            partesIcms(valor, Moeda(), Moeda(), false);
            codigo(st ? "10" : "00");
        } else {
            divide(base, st, false, false, false);
        }
    }
    v.aliquotaIcmsCalculada = Moeda();
    return true;
}

// Handles the flags other than "T" and "S". The tax table is not consulted here, so base, rate and
// margin stay zero for the steps that follow.
void MotorImpostos::classificaPorFlag()
{
    const QString& f = nat->icms;
    if (f == QLatin1String("O")) {
        partesIcms(Moeda(), Moeda(), valor, true);
        if (cfopEm(cfop, {593, 594, 5901, 5902, 5913, 5915, 5916}))
            codigo("51");
        else if (instalacoes::outrasSempreCst60(fat) || produtoSubstituido())
            codigo("60");
        else
            codigo("50");
    } else if (f == QLatin1String("I")) {
        partesIcms(Moeda(), valor, Moeda(), true);
        codigo("40");
        if (e.filial.simples)
            primeiro("41");
    } else if (f == QLatin1String("N")) {
        partesIcms(Moeda(), valor, Moeda(), true);
        codigo("41");
        // A substituted product moves its value from exempt to other and takes 60 in place of 41.
        // These codes and those of the next test do not overlap, so at most one of the two
        // applies.
        if (cfopEm(cfop, {5401, 6401, 5405, 6405, 5403, 6403}) && produtoSubstituido()) {
            partesIcms(Moeda(), Moeda(), valor, true);
            primeiro("60");
        }
        if (cfopEm(cfop, {5602, 6602, 5949, 6949, 5553, 6553}))
            primeiro("90");
    } else if (f == QLatin1String("D")) {
        partesIcms(Moeda(), valor, Moeda(), true);
        codigo("51");
        if (produtoSubstituido())
            primeiro("60");
    } else if (f == QLatin1String("L")) {
        partesIcms(Moeda(), valor, Moeda(), true);
        codigo("50");
    }
}

void MotorImpostos::contribuicoes()
{
    const bool tributada = nat->icms == QLatin1String("T");
    // Only flag "T" looks under the client's region; the rest look under the empty one. A code
    // found here replaces the one computed so far, and the substitution step can still replace it
    // in turn.
    if (const auto l = linha(tributada ? regiao : QString()); l && !l->cstIcms.isEmpty())
        v.cstIcmsCalculado = origem + l->cstIcms;
    const Moeda total = nat->icms == QLatin1String("S") ? valor : somaIcms();
    calculaIssqn({total, e.cabecalho.percIssqn, natItem.servicos, natItem.issqn, e.extensao.issqnRetido}, r.extensao);
    const Moeda baseContrib = centavos(total);
    r.extensao.define(QStringLiteral("VlrBasePis"), baseContrib);
    r.extensao.define(QStringLiteral("VlrBaseCofins"), baseContrib);
    for (const Contribuicao* c : {&contribuicaoPis(), &contribuicaoCofins()}) {
        // The contribution's identity selects which of the nature's, extension's and product's
        // fields are passed, so both must be the very objects the two functions return.
        const bool pis = c == &contribuicaoPis();
        calculaContribuicao(*c,
                            {pis ? natItem.pis : natItem.cofins, origem, baseContrib,
                             pis ? e.extensao.percPis : e.extensao.percCofins, pis ? p.percPis : p.percCofins,
                             pis ? p.pisAliqQtd : p.cofinsAliqQtd, e.item.quantidade},
                            r.item, r.extensao);
    }
}

void MotorImpostos::substituicao()
{
    if (e.substituicaoGenerica) {
        // The item's own nature decides here, not `nat`: the taxed part under "T", otherwise
        // exempt plus other.
        const Moeda x = natItem.icms == QLatin1String("T") ? v.baseIcmsTributada : v.baseIcmsIsenta + v.baseIcmsOutras;
        EntradaSubstituicao s;
        s.baseSubst = s.basePropria = x;
        s.produto = e.produtoEncontrado ? &p : nullptr;
        s.cliente = e.cliente;
        s.estado = e.estado;
        // Shares this engine's remembered rows. It holds `this`, so it must not be kept beyond the
        // run.
        s.aliqBase = [this](const QString& reg) { return linha(reg); };
        s.sitTributItem = e.item.sitTribut;
        s.naturezaItem = natItem;
        s.icmsNaturezaMotor = nat->icms;
        s.tipoNotaCabecalho = e.cabecalho.tipoNota;
        s.quantidade = e.item.quantidade;
        s.precoUnit = e.item.precoUnit;
        const ResultadoSubstituicao rs = calculaIcmsSubst(s);
        r.mescla(rs.escrita);
        // Only the item's pair is set on this path, while `defineSubstituicao` sets both pairs.
        // `executa` writes this pair to the row at the end, over any amounts just merged.
        v.baseSubstituicaoItem = rs.base;
        v.valorSubstituicaoItem = rs.valor;
        if (rs.cst30)
            primeiro("30");
        return;
    }
    substituicaoInstalacao();
}

// The first rule the installation matches is the one applied; with none, the substitution amounts
// are left as they were. The rules need the ICMS parts, so classification comes first.
void MotorImpostos::substituicaoInstalacao()
{
    const ItemImposto& i = e.item;
    const Moeda total = somaIcms();
    const int tipo = e.cabecalho.tipoNota;
    const bool tipoComSt = tipo != 3 && tipo != 8;
    const Moeda percInterestadual = e.estado ? e.estado->percIcms : Moeda();
    // A margin of 40 gives a factor of 1.4.
    const Moeda fatorMargem = Moeda::deInteiro(1) + margem / kCem;
    if (instalacoes::substituicaoPorMultiplicador(fat)) {
        if (aliquota != Moeda() && p.multiplicador != Moeda() && e.cliente.revenda) {
            primeiro("10");
            const Moeda bt = v.baseIcmsTributada;
            // A taxed part of 100 with a multiplier of 20 gives a base of 120 and, at 2%, a value
            // of 2.40. With a multiplier of 30 the base is 130 and the value, at 2.8%, is 3.64.
            const Moeda b = bt + centavos(bt * p.multiplicador / kCem);
            const Moeda val = p.multiplicador == Moeda::deInteiro(20) ? centavos(b * Moeda::deInteiro(2) / kCem)
                                                                      : centavos(b * m("2.8") / kCem);
            defineSubstituicao(b, val);
            // Written now because the Simples step in `executa` looks for this field before the
            // final writes; the other rules in this method do not write it.
            r.item.define(QStringLiteral("Bt_Substit"), b);
            r.item.define(QStringLiteral("Vlr_IcmSub"), val);
        }
    } else if (instalacoes::substituicaoPelaLista6(fat)) {
        if (i.precoUnit >= p.lista6) {
            if (produtoSubstituido()) {
                partesIcms(Moeda(), Moeda(), valor, false);
                primeiro("60");
            }
        } else {
            // Below the list price the difference is the base: list 12, price 10 and quantity 5
            // give 10.00; a base of 60 makes it 6.00, and a rate of 18 a value of 1.08.
            Moeda b = centavos((p.lista6 - i.precoUnit) * i.quantidade);
            b = centavos(b * base / kCem);
            defineSubstituicao(b, centavos(b * aliquota / kCem));
        }
    } else if (instalacoes::substituicaoPorPauta(fat)) {
        if (produtoSubstituido() && tipo != 3) {
            const Moeda propria = centavos(v.baseIcmsTributada * aliquota / kCem);
            v.valorIcms = propria;
            // A taxed part of 1000 at 25% gives 1382.40, then a base of 1244.16. The value is
            // 311.04 less the item's own 250.00, that is 61.04.
            Moeda b = centavos(centavos(v.baseIcmsTributada * m("1.3824")) * m("0.9"));
            Moeda val = centavos(b * aliquota / kCem) - propria;
            // The month itself is excluded, so this holds from February 2008. An invalid date
            // formats as an empty text and fails the test.
            if (depoisDoMes(e.cabecalho.dtEntrada, "200801") && p.lista3 > Moeda() && p.lista4 > Moeda()) {
                const Moeda pauta = centavos(p.lista3 * (kCem - p.lista4) / kCem);
                if (i.precoUnit < pauta) {
                    // With a list price of 10 less 20%, the reference is 8.00. Price 6, quantity
                    // 10 and a full base give 20.00 here, and at 25% a value of 5.00.
                    b = centavos(centavos((pauta - i.precoUnit) * i.quantidade) * base / kCem);
                    val = centavos(b * aliquota / kCem);
                }
                // Replaces the base after the value has been worked out: the example above reports
                // 80.00 as base and keeps 5.00 as value.
                b = centavos(i.quantidade * (p.lista3 * (kCem - p.lista4) / kCem));
            }
            defineSubstituicao(b, val);
        }
    } else if (instalacoes::substituicaoIndustria(fat)) {
        if (!instalacoes::filialIndustria(e.filial.nome)) {
            if (cfopEm(cfop, {5102, 6102}))
                primeiro("00");
            else if (cfopEm(cfop, {5405, 6405}))
                primeiro("60");
        } else {
            if (cfopEm(cfop, {5101, 6101}))
                primeiro("00");
            else if (cfopEm(cfop, {5401, 6401}))
                primeiro("10");
            // The margin test also limits this to flag "T" with a table row found, the one case
            // that sets a margin. The month test holds from September 2009.
            if (estadoSubstituicao() && margem > Moeda() && tipoComSt && e.cliente.revenda
                && e.cliente.inscEst.toUpper() != QLatin1String("ISENTO")
                && depoisDoMes(e.cabecalho.dtEntrada, "200908")) {
                // The state's percentage is used here, not the item's rate. A total of 1000 at 12%
                // gives 120; with a margin of 40 the base is 1400, its tax 168 and the value 48.
                const Moeda propria = centavos(total * percInterestadual / kCem);
                const Moeda b = centavos(total * fatorMargem);
                defineSubstituicao(b, centavos(b * percInterestadual / kCem) - propria);
            }
        }
    } else if (instalacoes::substituicaoComIpi(fat)) {
        if (cfopEm(cfop, {5411, 6411}))
            primeiro("10");
        if (estadoSubstituicao() && margem > Moeda() && tipoComSt && depoisDoMes(e.cabecalho.dtEntrada, "200908")) {
            // IPI is taken on price times quantity, before any discount, while `total` is net of
            // it. With both at 1000, IPI 10%, margin 40 and 12%, the base is 1100 * 1.4 = 1540 and
            // the value 184.80 - 120 = 64.80.
            const Moeda g = centavos(i.precoUnit * i.quantidade);
            Moeda b = centavos(centavos(p.perIpiS * g / kCem) + total);
            b = centavos(b * fatorMargem);
            const Moeda propria = centavos(total * percInterestadual / kCem);
            defineSubstituicao(b, centavos(b * percInterestadual / kCem) - propria);
        }
    }
}

void MotorImpostos::ipi()
{
    const ItemImposto& i = e.item;
    const QString& f = nat->ipi;
    const bool saida = i.natOper > 4999;
    const bool comAliquota = p.perIpiS > Moeda();
    // Null for a flag without digits of its own, which then falls back to 99 or 49. Flag "T" is
    // settled here by whether the product has a rate.
    const char* d = digitosIpi(saida, f);
    if (f == QLatin1String("T"))
        d = saida ? (comAliquota ? "50" : "51") : (comAliquota ? "00" : "01");
    else if (!d)
        d = saida ? "99" : "49";
    // For a suspended client this overrides the digits chosen above when the nature reads 101
    // after its first digit, as 5101 and 6101 do.
    if (saida && e.cliente.ipiSuspenso && QString::number(i.natOper).mid(1, 3) == QLatin1String("101"))
        d = "55";
    r.extensao.define(QStringLiteral("SitTribut_Ipi"), codigoTributo(origem, d));
    // The extension row stays in edit: the item save posts it with the item.

    const Moeda w = valorBruto;
    v.valorIpi = Moeda();
    if (f == QLatin1String("O") || f == QLatin1String("N") || f == QLatin1String("E") || f == QLatin1String("S")) {
        partesIpi(Moeda(), Moeda(), w);
    } else if (f == QLatin1String("I")) {
        partesIpi(Moeda(), w, Moeda());
    } else if (f == QLatin1String("T")) {
        if (p.perIpiS != Moeda()) {
            partesIpi(w, Moeda(), Moeda());
            v.valorIpi = centavos(v.baseIpiTributada * p.perIpiS / kCem);
            // The amount already on the row wins when the header's nature is an import one. An
            // item whose own nature begins with 3 never gets here, as `executa` returns before.
            if (i.vlrIpi != Moeda() && QString::number(e.cabecalho.natOper).startsWith(QLatin1Char('3')))
                v.valorIpi = i.vlrIpi;
        } else if (instalacoes::substituidoSemAliquota(fat)) {
            partesIpi(Moeda(), w, Moeda());
        } else {
            partesIpi(Moeda(), Moeda(), w);
        }
    }

    const bool soProducao = instalacoes::suspensaoIpiSoProducao(fat);
    // Year, month and day as fixed-width text compare in date order, so this holds from 1 October
    // 2002. It comes last because it overrides the split and the amount set above.
    if (e.cliente.ipiSuspenso && e.cabecalho.dtEntrada.isValid()
        && e.cabecalho.dtEntrada.toString(QStringLiteral("yyyyMMdd")) >= QLatin1String("20021001")
        && (!soProducao || p.producao == QLatin1String("S") || p.tipoItemSped == QLatin1String("04"))) {
        partesIpi(Moeda(), Moeda(), w);
        v.valorIpi = Moeda();
        r.cabecalho.define(QStringLiteral("IpiSuspenso"), true);
    }
}

ResultadoImpostosItem MotorImpostos::executa() &&
{
    const ItemImposto& i = e.item;
    r.extensao.define(QStringLiteral("IndTotal"),
                      natItem.naoSomaTotalProdServ == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S"));
    // An import nature is one whose code is written with a leading 3.
    int primeiroDigito = i.natOper;
    // Strips digits from the right until one is left: 3102, 310, 31, 3.
    while (primeiroDigito >= 10)
        primeiroDigito /= 10;
    if (primeiroDigito == 3) {
        r.importacao = true;
        return std::move(r);
    }
    const Moeda qtd = instalacoes::valorPelaQuantidade2(fat) ? i.quantidade2 : i.quantidade;
    // Ends without a message or a stop; only `IndTotal` has been written by then.
    if (qtd == Moeda() || i.precoUnit == Moeda())
        return std::move(r);

    valorBruto = valor = calculaValorBruto();
    if (valor <= Moeda() && !instalacoes::aceitaItemSemValor(fat) && e.gravarItemComFoco) {
        para(QStringLiteral("item com valor zerado"));
        return std::move(r);
    }
    // On a value of 200, a discount of 10 leaves 180 as a percentage and 190 as an amount.
    if (i.vlrDescIt > Moeda()) {
        if (i.descItPV == QLatin1String("P"))
            valor = valor - centavos(i.vlrDescIt * valor / kCem);
        else
            valor = valor - i.vlrDescIt;
    }
    // Must come before the classification, which appends its two digits to the origin.
    v.cstIcmsCalculado = origem;

    const auto [codigoCfop, complemento] = cfopDoItem(i, e.cabecalho);
    cfop = codigoCfop;
    if (!e.natureza) {
        r.mensagens << QStringLiteral("Natureza de operacao nao cadastrada: ") + QString::number(cfop) + QLatin1Char('-')
                           + complemento;
        para(QStringLiteral("Acesse o cadastro de natureza de operação e confira se os campos de Tributação estão "
                            "corretos : ICMS, IPI, PIS e COFINS."));
        return std::move(r);
    }
    nat = &*e.natureza;
    static const QStringList kFlags{QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("I"), QStringLiteral("N"),
                                    QStringLiteral("O"), QStringLiteral("D"), QStringLiteral("L")};
    // Rejecting unknown flags here means that the last branch below only meets flags
    // `classificaPorFlag` has a case for.
    if (!kFlags.contains(nat->icms)) {
        para(QStringLiteral("Tributacao de icms da CFOP errada"));
        return std::move(r);
    }

    if (nat->icms == QLatin1String("T")) {
        if (!tributado())
            return std::move(r);
    } else if (nat->icms == QLatin1String("S")) {
        if (!simplesGaucho())
            return std::move(r);
    } else {
        classificaPorFlag();
    }
    // These need the ICMS parts just set. The contributions may take the table's code, so they run
    // before the substitution, whose code has the last word.
    contribuicoes();
    substituicao();
    ipi();

    // Comes after the three steps above, so the contribution bases, the substitution and the IPI
    // amount are not reduced. The ICMS amount is, as it is worked out later from the reduced part:
    // a bonus of 10 turns 200 into 180.
    if (e.cabecalho.percBonif != Moeda()) {
        const Moeda bonus = e.cabecalho.percBonif;
        for (Moeda* x : {&v.baseIcmsTributada, &v.baseIcmsIsenta, &v.baseIcmsOutras, &v.baseIpiTributada,
                         &v.baseIpiIsenta, &v.baseIpiOutras})
            *x = centavos(*x - bonus * *x / kCem);
    }
    if (v.valorIpi != Moeda())
        r.item.define(QStringLiteral("AliquotaIPI"), p.perIpiS);
    if (natItem.geraCredIpiAutomatico == QLatin1String("S"))
        r.item.define(QStringLiteral("VLR_CREIPI"), v.valorIpi);

    r.item.define(QStringLiteral("BT_ICMS"), v.baseIcmsTributada);
    r.item.define(QStringLiteral("BO_ICMS"), v.baseIcmsOutras);
    r.item.define(QStringLiteral("BI_ICMS"), v.baseIcmsIsenta);
    r.item.define(QStringLiteral("BT_IPI"), v.baseIpiTributada);
    r.item.define(QStringLiteral("BO_IPI"), v.baseIpiOutras);
    r.item.define(QStringLiteral("BI_IPI"), v.baseIpiIsenta);
    // A product with a blank origin leaves just the two digits: "20" becomes "020".
    if (v.cstIcmsCalculado.size() == 2)
        v.cstIcmsCalculado.prepend(QLatin1Char('0'));
    r.item.define(QStringLiteral("SIT_TRIBUT"), v.cstIcmsCalculado);

    // The Simples code reads the substitution base the item holds now.
    const auto* btSubstit = r.item.procura(QStringLiteral("Bt_Substit"));
    // Needs the final tax code, and takes the parts before IPI is added to the taxed one.
    // `std::get` throws if the field was written as anything but a Moeda.
    calculaCreditoSimples({somaIcms(), e.filial.simples, e.filial.crt, natItem.icmsSimples, e.extensao.csosnPCredSN,
                           v.cstIcmsCalculado, btSubstit ? std::get<Moeda>(*btSubstit) : i.btSubstit},
                          r.extensao);
    r.item.define(QStringLiteral("VLR_IPI"), v.valorIpi);

    // IPI enters in the same proportion as the value: IPI of 20 with a base of 60 adds 12, turning
    // a taxed part of 120 into 132. It has to precede the ICMS amount, which at 18% is then 23.76.
    if (base > Moeda() && i.calcIcmIpi == QLatin1String("S")) {
        v.baseIcmsTributada = v.baseIcmsTributada + centavos(v.valorIpi * base / kCem);
        r.item.define(QStringLiteral("BT_ICMS"), v.baseIcmsTributada);
    }
    r.item.define(QStringLiteral("VLR_ICMS"), centavos(v.baseIcmsTributada * v.aliquotaIcmsCalculada / kCem));
    r.item.define(QStringLiteral("ALIQ_ICMS"), v.aliquotaIcmsCalculada);

    r.item.define(QStringLiteral("Bt_Substit"), v.baseSubstituicaoItem);
    r.item.define(QStringLiteral("Vlr_IcmSub"), v.valorSubstituicaoItem);
    r.item.define(QStringLiteral("Bi_SGaucho"), v.baseReducaoGaucha);

    if (instalacoes::marcaVendaEConfereBases(fat)) {
        r.item.define(QStringLiteral("COD_VENDA"), QStringLiteral("X"));
        const Moeda bases = r.item.moeda(QStringLiteral("BT_ICMS")) + r.item.moeda(QStringLiteral("BI_ICMS"))
                            + r.item.moeda(QStringLiteral("BO_ICMS"));
        // Only a message: the item is still valued and the run is not marked as stopped.
        if (bases <= Moeda())
            r.mensagens << QStringLiteral("Bases do icms = zero");
        // The item's own note type is tested, not the header's. Only the row's fields are cleared;
        // the working values keep their amounts.
        if (i.tipoNota == 3) {
            r.item.define(QStringLiteral("VLR_IPI"), Moeda());
            r.item.define(QStringLiteral("VLR_ICMS"), Moeda());
        }
    }
    // `r` is a member, so without the move it would be copied.
    return std::move(r);
}

} // namespace

// The complement comes from the same place as the code: an item with a nature of its own never
// borrows the header's complement, even when its own is empty.
std::pair<int, QString> cfopDoItem(const ItemImposto& item, const CabecalhoImposto& cabecalho)
{
    if (item.natOper != 0)
        return {item.natOper, item.complNatOp};
    return {cabecalho.natOper, cabecalho.complNatOp};
}

ResultadoImpostosItem calculaImpostosItem(const EntradaImpostosItem& e) { return MotorImpostos(e).executa(); }

CamposEscritos custoItemNota(Moeda quantidade, Moeda ultimoCusto, const QString& cstIcmsCalculado, const QDate& hoje)
{
    CamposEscritos c;
    c.define(QStringLiteral("DT_LANCAM"), hoje);
    c.define(QStringLiteral("ULTIMOCUST"), ultimoCusto);
    // Worked out in doubles and not rounded to cents here.
    c.define(QStringLiteral("VLR_CUSTO"), quantidade.paraDouble() * ultimoCusto.paraDouble());
    // With no computed code the field is not written, so the row keeps its own; a longer code is
    // cut to three characters.
    if (!cstIcmsCalculado.isEmpty())
        c.define(QStringLiteral("SIT_TRIBUT"), cstIcmsCalculado.left(3));
    return c;
}

} // namespace krav
