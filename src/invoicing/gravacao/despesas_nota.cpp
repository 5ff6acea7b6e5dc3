/*
 * Does the arithmetic of the expenses on plain values, with no database access. The first routine
 * splits freight, insurance and other expenses over the items in proportion to their ICMS bases
 * and makes the rounded shares add up. The second takes those totals and closes the document's
 * bases, ICMS and final value, so it has to run after the first and with the same three-base
 * setting.
 */
#include "invoicing/gravacao/despesas_nota.h"

#include "core/arredondamento.h"

namespace krav {

namespace {

Moeda a2(Moeda v) { return ArredondaAbnt(2, v); }

/// part / total, 0 when nothing is there to divide by.
Moeda parte(Moeda valor, Moeda part, Moeda total) { return total == Moeda() ? Moeda() : valor * part / total; }

} // namespace

// Fills the items in place in two phases: proportional shares first, then rounding differences put
// on the item with the largest bases. An empty list returns zero totals. If the bases add up to
// zero, the proportional shares are zero and the second phase gives each expense whole to the
// first item.
RateioDespesas rateiaDespesasNota(std::vector<ItemDespesa>& itens, const ParametrosDespesas& p)
{
    RateioDespesas r;
    Moeda s;
    size_t maior = 0;
    for (size_t k = 0; k < itens.size(); ++k) {
        s += itens[k].bases();
        // The strict comparison keeps the first item when several share the largest bases.
        if (itens[k].bases() > itens[maior].bases())
            maior = k;
    }
    const Moeda despesas = p.frete + p.seguro + p.outras;
    for (ItemDespesa& i : itens) {
        i.btDespesas = i.biDespesas = i.boDespesas = i.icmsDespesas = Moeda();
        if (s != Moeda()) {
            if (p.tresBases) {
                const Moeda t = i.btIcms / s, e = i.biIcms / s, o = i.boIcms / s;
                i.btDespesas = a2(t * despesas);
                i.biDespesas = a2(e * despesas);
                i.boDespesas = a2(o * despesas);
                i.icmsDespesas = a2(t * i.aliqIcms * despesas / 100);
                r.btDespesas += i.btDespesas;
                r.biDespesas += i.biDespesas;
                r.boDespesas += i.boDespesas;
            } else {
                // The ratio itself is rounded before multiplying: bases of 100 in 300 with
                // expenses of 50 give 0.33 * 50 = 16.50. The per-base totals are not summed in
                // this mode, so the base correction below does not apply.
                i.btDespesas = a2(ArredondaAbnt(2, i.bases() / s) * despesas);
                i.icmsDespesas = a2(p.percIcms * despesas / 100 * i.bases() / s);
            }
        }
        i.frete = a2(parte(p.frete, i.bases(), s));
        i.seguro = a2(parte(p.seguro, i.bases(), s));
        i.outras = a2(parte(p.outras, i.bases(), s));
        i.basePisCofins = a2(i.bases() + i.btDespesas + i.biDespesas + i.boDespesas);
        i.vlrIrrf = Moeda();
        if (i.irrf) {
            // The price is per selling unit: the stored quantity is in
            // stock units (the original multiplied by it).
            const Moeda conversao = i.conversao == Moeda() ? Moeda::deInteiro(1) : i.conversao;
            i.vlrIrrf = a2(p.percIrrf * i.precoUnit * (i.quantidade / conversao) / 100);
        }
        r.frete += i.frete;
        r.seguro += i.seguro;
        r.outras += i.outras;
        r.irrf += i.vlrIrrf;
    }
    if (itens.empty())
        return r;
    ItemDespesa& m = itens[maior];
    const Moeda somaBases = r.btDespesas + r.biDespesas + r.boDespesas;
    if (somaBases > Moeda() && despesas != somaBases) {
        const Moeda d = despesas - somaBases;
        // The difference goes to the item's strictly largest base; when the largest is tied, no
        // base is adjusted.
        if (m.btIcms > m.biIcms && m.btIcms > m.boIcms) {
            m.btDespesas += d;
            r.btDespesas += d;
        } else if (m.biIcms > m.btIcms && m.biIcms > m.boIcms) {
            m.biDespesas += d;
            r.biDespesas += d;
        } else if (m.boIcms > m.btIcms && m.boIcms > m.biIcms) {
            m.boDespesas += d;
            r.boDespesas += d;
        }
    }
    // Freight of 50.00 over three equal items gives 16.67 each, or 50.01; the chosen item receives
    // -0.01 and ends with 16.66.
    const auto acerta = [&](Moeda ItemDespesa::*campo, Moeda RateioDespesas::*total, Moeda valor) {
        if (r.*total != valor) {
            m.*campo += valor - r.*total;
            r.*total = valor;
        }
    };
    acerta(&ItemDespesa::frete, &RateioDespesas::frete, p.frete);
    acerta(&ItemDespesa::seguro, &RateioDespesas::seguro, p.seguro);
    acerta(&ItemDespesa::outras, &RateioDespesas::outras, p.outras);
    return r;
}

void fechaTotaisDespesas(TotaisNota& t, const RateioDespesas& r, const CabecalhoDespesas& c)
{
    const Moeda despesas = c.frete + c.seguro + c.outras;
    Moeda tributada;
    // Imports do not add expenses to the ICMS bases; tributada stays zero, so the ICMS line at the
    // end adds nothing.
    if (QString::number(c.natureza).startsWith(QLatin1Char('3'))) {
        t.BaseIpiOutras = t.baseIcmsTotal() - t.BaseIpiTributada;
        if (c.natureza == 3127)
            t.ValorNota = t.BaseIcmsTributada - t.ValorIcms;
        else
            t.ValorNota = c.vlrTotProd - c.vlrDescon + t.ValorSubstituicao + c.frete + c.seguro + t.ValorPisNota +
                          t.ValorCofinsNota + c.despAduaneira + t.ValorImpImportacaoNota + t.ValorIpi;
    } else {
        if (c.tresBases) {
            t.BaseIcmsTributada += r.btDespesas;
            t.BaseIcmsIsenta += r.biDespesas;
            t.BaseIcmsOutras += r.boDespesas;
            tributada = r.btDespesas;
        } else {
            // With freight 100 taxed at 60 percent, other expenses 20 and insurance 10, the taxed
            // part is 60 + 20 + 10 = 90 and the remaining 40 goes to the other base.
            tributada = c.frete * c.perTribFre / 100 + c.outras + c.seguro;
            if (t.BaseIcmsTributada == Moeda() && c.tributadaSoComBase)
                tributada = Moeda();
            if (c.simples) {
                t.BaseIcmsOutras += despesas;
            } else {
                t.BaseIcmsTributada += tributada;
                t.BaseIcmsOutras += despesas - tributada;
            }
        }
        t.BaseIpiOutras += despesas;
        // Must come after the expenses enter the bases, because the document's value is built from
        // their total.
        t.ValorNota = t.baseIcmsTotal() + t.ValorIpi + t.ValorSubstituicao;
    }
    t.ValorIcms += c.percIcms * tributada / 100;
    if (t.CorrecaoIpiNaBase != Moeda())
        t.ValorNota -= t.CorrecaoIpiNaBase;
}

} // namespace krav
