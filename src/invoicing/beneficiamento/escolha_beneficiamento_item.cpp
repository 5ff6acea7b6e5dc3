// The invoice screen's line save hands a returning line to the processing
// remittance picker.
#include "core/dialogos.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/beneficiamento/TfoEscolheBeneficiamento.h"
#include "invoicing/itens/gravacao_item.h"

namespace krav {

void DialogosItemNota::escolheBeneficiamento(bool baixaDireto)
{
    TDMMovPed& dm = DMMovPed();
    Table& i = dm.TNotai;
    const LinhaBeneficiamento destino{int(dm.TNotas[QStringLiteral("Filial")].AsInteger()),
                                      int(i[QStringLiteral("Cod_Clifor")].AsInteger()),
                                      int(i[QStringLiteral("Num_Nota")].AsInteger()),
                                      int(i[QStringLiteral("Tipo_Nota")].AsInteger()),
                                      i[QStringLiteral("DT_ENTRADA")].AsDate(),
                                      int(i[QStringLiteral("Num_Item")].AsInteger())};
    TfoEscolheBeneficiamento picker(bancoEmpresa(), destino, Moeda::deDouble(i[QStringLiteral("QUANTIDADE")].AsFloat()),
                                    int(dm.TEstProma[QStringLiteral("Cod_Reduz")].AsInteger()));
    picker.FormShow();
    if (baixaDireto) {
        // One settlement against the first origin listed, no window.
        picker.Button2Click();
        return;
    }
    dialogos().executa(picker);
}

} // namespace krav
