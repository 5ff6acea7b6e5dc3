#include "nfe/tabelas_nfe.h"

#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"

namespace krav {

void registraTabelasNfe()
{
    registraTabelasMovPed();
    defineSeAusente(tabelaCompacta(QStringLiteral("NfeCfg"), QStringLiteral("NfeFilial:SI;NfeModelo:S3;NfeSerie:S3"),
                                   QStringLiteral("NfeFilial")));
    // Prescription data of a controlled-medicine sale item.
    defineSeAusente(tabelaCompacta(QStringLiteral("notai2"),
                                   QStringLiteral("Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;Num_Item:SI;"
                                                  "TipoReceita:S1;NumeroReceita:S10;DataReceita:D;NomeMedico:S100;"
                                                  "NumRegistroProf:SI;Conselho:S5;UFConselho:S2;UsoMedicamento:S1;"
                                                  "NomeComprador:S100;TipoDocumento:S2;NumeroDocumento:S30;"
                                                  "OrgaoExpedidor:S5;UFExpedidor:S2"),
                                   QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA;Num_Item")));
    // The client's own code of a product, read by the EDI invoice files.
    defineSeAusente(tabelaCompacta(QStringLiteral("PREDIUN5"), QStringLiteral("Filial:SI;Cod_Clifor:I;Cod_Reduz:I;Produto:S20"),
                                   QStringLiteral("Filial;Cod_Clifor;Cod_Reduz")));
}

} // namespace krav
