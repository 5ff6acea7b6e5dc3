/*
 * Holds the sums of the document being saved and copies them into its header and extension rows.
 * The sums live in one static object reached through totaisNota(), and nothing here zeroes them
 * between documents. GravaTotaisNota also reads header fields such as the nature, the discount and
 * the customs expense, so these must be in the row before it is called.
 */
#include "invoicing/gravacao/totais_nota.h"

#include "core/arredondamento.h"
#include "data/campo_moeda.h"
#include "data/dataset.h"

namespace krav {

void TotaisNota::adicionaCarimbo(int codigo)
{
    if (codigo == 0)
        return;
    // Slots fill from the front, so the first 0 ends the used part: with 5, 8, 0 a second 8 stops
    // at its own slot and a 9 takes the third. A code that finds no free slot is dropped silently.
    for (int& c : CarimbosNota) {
        if (c == codigo)
            return;
        if (c == 0) {
            c = codigo;
            return;
        }
    }
}

TotaisNota& totaisNota()
{
    static TotaisNota t;
    return t;
}

// For example 1.23456 becomes 12345.6, rounds to 12346 units and is stored as 1.2346.
Moeda quatroCasas(double valor) { return Moeda::deUnidades(Round(valor * double(Moeda::Escala))); }

bool GravaTotaisNota(Table& notas, Table& notas3, const TotaisNota& t, const QDate& hoje)
{
    if (notas3.State() != dsEdit && notas3.State() != dsInsert)
        notas3.Edit();
    auto n = [&](const char* nome) -> Field& { return notas.FieldByName(QString::fromLatin1(nome)); };
    auto n3 = [&](const char* nome) -> Field& { return notas3.FieldByName(QString::fromLatin1(nome)); };
    // Only the first digit of the nature counts, so 3102 is an import and 5102 is not.
    const bool importacao = n("Nat_Oper").AsString().startsWith(QLatin1Char('3'));

    gravaMoeda(n("VLR_NOTA"), t.ValorNota);
    gravaMoeda(n("BT_ICMS"), t.BaseIcmsTributada);
    gravaMoeda(n("BI_ICMS"), t.BaseIcmsIsenta);
    gravaMoeda(n("BO_ICMS"), t.BaseIcmsOutras);
    gravaMoeda(n("BT_IPI"), t.BaseIpiTributada);
    gravaMoeda(n("BI_IPI"), t.BaseIpiIsenta);
    gravaMoeda(n("BO_IPI"), t.BaseIpiOutras);
    gravaMoeda(n("VLR_ICMS"), t.ValorIcms);
    gravaMoeda(n("VLR_IPI"), t.ValorIpi);
    gravaMoeda(n("VLR_OUTICM"), t.ValorOutrasIcmsNota);
    gravaMoeda(n("VLR_OUTIPI"), quatroCasas(t.ValorOutrasIpiNota));
    gravaMoeda(n("VLR_BONIFI"), quatroCasas(t.ValorBonificacaoNota));
    // An import keeps the products total typed in its import totals.
    if (!importacao)
        gravaMoeda(n("Vlr_TotProd"), leMoeda(n("VLR_DESCON")) + t.ValorProdutosNota);
    gravaMoeda(n("ValorIcmsSimples"), t.ValorIcmsSimplesNota);
    gravaMoeda(n("BT_ISSQN"), t.BaseIssqnNota);
    gravaMoeda(n("VLR_ISSQN"), t.ValorIssqnNota);
    gravaMoeda(n("Vlr_Pis"), t.ValorPisNota);
    gravaMoeda(n("Vlr_Cofins"), t.ValorCofinsNota);
    gravaMoeda(n("Vlr_ImpImport"), t.ValorImpImportacaoNota);
    // With PIS 10, COFINS 46 and customs expense 4 the field receives 60; on other documents it is
    // left as it was.
    if (importacao)
        gravaMoeda(n("DESPES_TRI"), t.ValorPisNota + t.ValorCofinsNota + leMoeda(n("Desp_Aduaneira")));
    gravaMoeda(n("BT_SUBSTIT"), t.BaseSubstituicao);
    gravaMoeda(n("VLR_ICMSUB"), t.ValorSubstituicao);
    gravaMoeda(n3("Bt_Substit_Retencao"), t.BaseSubstRetencaoNota);
    gravaMoeda(n3("Vlr_IcmSub_Retencao"), t.ValorSubstRetencaoNota);
    gravaMoeda(n3("VlrBasePis"), t.BasePisNota);
    gravaMoeda(n3("VlrBaseCofins"), t.BaseCofinsNota);
    gravaMoeda(n("VLR_FRURAL"), t.ValorFunruralNota);
    gravaMoeda(n("Bi_SGaucho"), t.BaseReducaoGaucha);
    gravaMoeda(n("VLR_CREIPI"), t.ValorCreditoIpiNota);

    n("DT_LANCAM").SetAsDate(hoje);
    // This must come before the return, which reads the rate back from the row: a taxed base of
    // 100 with no ICMS value has its rate zeroed here and so returns true.
    if (t.ValorIcms == Moeda())
        n("PERC_ICMS").SetAsFloat(0);
    return leMoeda(n("BT_ICMS")) > Moeda() && n("PERC_ICMS").AsFloat() == 0;
}

} // namespace krav
