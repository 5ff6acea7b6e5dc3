#pragma once
// Which installations (FatModNf) the invoice save and its pricing services
// treat apart, each list read through a named predicate.

#include "invoicing/tela/instalacoes_fatura.h"

namespace krav::instalacoes {

// ---- pricing and commissions -------------------------------------------------
/// The item commissions are computed by the save.
inline const QList<int> ComissaoPorItem = {7, 10, 13, 30, 31, 32, 68, 86, 90, 103, 121, 126, 129, 134, 168, 192, 199};
/// The client's own price is doubled.
inline constexpr int PrecoClienteEmDobro = 172;
/// The price is the last cost over the first list price.
inline constexpr int PrecoPeloCusto = 113;
/// The save writes each sold item's price into the client's price row.
inline constexpr int UltimoPrecoAoCliente = 7;
/// The commission rate lowered by the discount; below 1.5 % it needs
/// operation password 16.
inline constexpr int ComissaoPelaLista = 7;

// ---- route -----------------------------------------------------------------
/// Documents of type 3 take the main route.
inline const QList<int> Tipo3RotaPrincipal = {13,  19,  43,  45,  74,  82,  83,  86,  90,  95,  99,  121, 130,
                                              131, 134, 144, 172, 176, 185, 187, 192, 198, 199, 205, 207, 226};

// ---- weights and volumes -----------------------------------------------------
/// Volumes from the item's packaging: quantity over its net content.
inline const QList<int> VolumesPorEmbalagem = {102, 121, 147, 180, 188, 280};
/// Volumes typed on the item; gross weight from the second quantity.
inline constexpr int VolumesDoItem = 43;
/// Volumes from the packaging over the quantity in selling units.
inline const QList<int> VolumesPorEmbalagemConvertida = {95, 131};
/// The header keeps the weights the item walk added up, except here.
inline constexpr int SemPesosNoCabecalho = 13;
/// The header's volume count is written.
inline const QList<int> VolumesNoCabecalho = {43, 73, 83, 95, 102, 131, 147, 180, 188, 280, 304};
/// A new document takes the next NSU of the invoicing configuration.
inline constexpr int ComNsu = 131;
/// Products sold in cubic metres add their quantity to the volumes; the
/// print needs a control total to close.
inline const QList<int> VolumesEmMetroCubico = {73, 83, 221, 304};
/// The transfer ICMS also takes the item's IPI.
inline const QList<int> TransferenciaComIpi = {90, 95, 102, 147, 180, 188, 280};
/// Stamps: region "9" for clients of region 9.
inline constexpr int RegiaoDoCliente = 90;

// ---- print -----------------------------------------------------------------
/// The carrier dialog opens before the recalculation for type-4 documents.
inline const QList<int> TransportadoraAntes = {73, 83, 221, 304};
/// Nothing is printed without the control total closing.
inline const QList<int> ImpressaoComTotalControle = {73, 83, 221, 304};
/// Never asked to print and never handed the transport dialog at the end.
inline constexpr int SemImpressao = 89;
/// Emergency sheets.
inline const QList<int> FichaEmergencia = {95, 131};
inline const QList<int> EnvelopeFichaEmergencia = {102, 180, 188, 280};
inline constexpr int FichaEmergenciaExportacao = 147;
inline const QString OnuEnvelope = QStringLiteral("1993");

inline bool rotaPrincipal(int tipoNota, int fatModNf, bool maoDeObraTipo3)
{
    return tipoNota == 1 || (tipoNota == 3 && (maoDeObraTipo3 || contem(Tipo3RotaPrincipal, fatModNf)));
}

} // namespace krav::instalacoes
