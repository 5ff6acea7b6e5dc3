#pragma once
// The document accumulators: the sums the invoice save (and the point of
// sale) gathers over a document's items just before writing them into the
// header. They are process-wide, as the item tax engine's working values
// are: a document save and an item valuation never run interleaved.

#include "core/moeda.h"

#include <QDate>
#include <array>

namespace krav {

class Table;

struct TotaisNota {
    Moeda ValorNota;
    Moeda BaseIcmsTributada, BaseIcmsIsenta, BaseIcmsOutras;
    Moeda BaseIpiTributada, BaseIpiIsenta, BaseIpiOutras;
    Moeda ValorIcms, ValorIpi, ValorOutrasIcmsNota;
    /// The two sums kept in floating point: taken to four decimals only when
    /// written.
    double ValorOutrasIpiNota = 0;
    double ValorBonificacaoNota = 0;
    Moeda ValorProdutosNota, ValorIcmsSimplesNota;
    Moeda BaseIssqnNota, ValorIssqnNota;
    Moeda BaseIssqnRetidoNota, ValorIssqnRetidoNota;
    Moeda ValorPisNota, ValorCofinsNota, BasePisNota, BaseCofinsNota;
    Moeda ValorImpImportacaoNota;
    Moeda BaseSubstituicao, ValorSubstituicao;
    Moeda BaseSubstRetencaoNota, ValorSubstRetencaoNota;
    Moeda ValorFunruralNota, BaseReducaoGaucha, ValorCreditoIpiNota;

    // ---- what the item walk adds for the header and the later steps -------
    Moeda PesoLiquido, PesoBruto, Volumes;
    Moeda TransferenciaIcms;  ///< read by the payment-term split
    Moeda CorrecaoIpiNaBase;  ///< IPI inside the ICMS base, taken off Vlr_Nota later
    Moeda ComissaoVendedor1, ComissaoVendedor2;
    Moeda PercComissaoVendedor1, PercComissaoVendedor2;
    int ParametroEstoqueUltimoItem = 0;
    /// Stamp codes for the print, in order of discovery; 0 is a free slot.
    std::array<int, 10> CarimbosNota{};

    /// Bt_Icms + Bi_Icms + Bo_Icms of the document.
    Moeda baseIcmsTotal() const { return BaseIcmsTributada + BaseIcmsIsenta + BaseIcmsOutras; }
    /// Puts a stamp code in the first free slot unless it is there already
    /// or every slot is taken.
    void adicionaCarimbo(int codigo);
};

/// The process's accumulators.
TotaisNota& totaisNota();

/// A floating-point sum as four-decimal money: x 10000, nearest whole
/// number, ties to even.
Moeda quatroCasas(double valor);

/// Writes the accumulators into the header `notas` (in edit) and its
/// extension `notas3` (put in edit here when it is not); posts neither.
/// `Dt_Lancam` := `hoje`. True when the header has a taxed ICMS base and a
/// zero rate: the caller shows the warning once nothing is held open.
bool GravaTotaisNota(Table& notas, Table& notas3, const TotaisNota& t, const QDate& hoje);

/// The warning GravaTotaisNota leaves to its caller.
inline constexpr char16_t AvisoAliquotaZerada[] = u"*** ERRO *** NOTA FISCAL COM ALIQUOTA DE ICMS ZERADA";

} // namespace krav
