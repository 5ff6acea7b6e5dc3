#include "nfe/tabelas_nfe.h"

#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"

namespace krav {

void registraTabelasNfe()
{
    registraTabelasMovPed();
    defineSeAusente(tabelaCompacta(QStringLiteral("NfeCfg"), QStringLiteral("NfeFilial:SI;NfeModelo:S3;NfeSerie:S3"),
                                   QStringLiteral("NfeFilial")));
    // `notai2` (prescription data) is one of the movement tables.
    // The client's own code of a product, read by the EDI invoice files.
    defineSeAusente(tabelaCompacta(QStringLiteral("PREDIUN5"), QStringLiteral("Filial:SI;Cod_Clifor:I;Cod_Reduz:I;Produto:S20"),
                                   QStringLiteral("Filial;Cod_Clifor;Cod_Reduz")));
}

} // namespace krav
