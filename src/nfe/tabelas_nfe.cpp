#include "nfe/tabelas_nfe.h"

#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"

namespace krav {

void registraTabelasNfe()
{
    registraTabelasMovPed();
    defineSeAusente(tabelaCompacta(QStringLiteral("NfeCfg"), QStringLiteral("NfeFilial:SI;NfeModelo:S3;NfeSerie:S3"),
                                   QStringLiteral("NfeFilial")));
}

} // namespace krav
