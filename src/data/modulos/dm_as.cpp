/*
 * Wires cursors into a chain of master links: TNotai leads TNotas and TNotai3, and TNotas leads
 * THistEst.
 */
#include "data/modulos/dm_as.h"

#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"

namespace krav {

void registraTabelasAS() { registraTabelasMovPed(); }

TDMAS::TDMAS()
{
    // With the tables declared first, indiceInicial can apply its index at once instead of waiting
    // for an open.
    registraTabelasAS();
    TNotai.Name = QStringLiteral("TNotai");
    TNotas.Name = QStringLiteral("TNotas");
    THistEst.Name = QStringLiteral("THistEst");
    TNotai3.Name = QStringLiteral("TNotai3");
    Query1.Name = QStringLiteral("Query1");

    const QString& documento = TDMMovPed::CamposDocumento();
    // TNotas matches by document alone, TNotai3 by document and item number.
    const QString item = documento + QStringLiteral(";Num_Item");
    indiceInicial(TNotai, QStringLiteral("AnoMes"));
    ordemInicial(TNotas, documento);
    TNotas.SetMasterSource(&TNotai, documento);
    ordemInicial(THistEst, QStringLiteral("Est_Hist"));
    THistEst.SetMasterSource(&TNotas, QStringLiteral("Est_Hist"));
    ordemInicial(TNotai3, item);
    TNotai3.SetMasterSource(&TNotai, item);
}

TDMAS& DMAS() { return modulo<TDMAS>(); }

void liberaDMAS() { liberaModulo<TDMAS>(); }

} // namespace krav
