#include "products/tabelas_estoque.h"

#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_as.h"
#include "data/modulos/dm_movped.h"

#include <mutex>

namespace krav {

void registraTabelasEstoque()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        // The modules' own declarations first, so they never come after ours.
        registraTabelasAS();
        // Processing origins and links (BENEF) are declared with the movement tables.
        registraTabelasMovPed();

        // One row per branch, month ("YYYYMM"), product, size and deposit.
        Catalogo::global().define(tabelaCompacta(
            QStringLiteral("Sldpr"),
            QStringLiteral("Filial:SI;Ano_Mes:S6;Cod_Reduz:I;Tamanho:S4;Cod_Deposi:I;Fisico:F;Fisico2:F;Financeiro:F;Dolar:F;"
                           "Medio:F"),
            QStringLiteral("Filial;Ano_Mes;Cod_Reduz;Tamanho;Cod_Deposi")));

        // Shared by every branch; codes 0 to 99.
        Catalogo::global().define(tabelaCompacta(
            QStringLiteral("HISTEST"),
            QStringLiteral("Est_Hist:SI;DESCR_HIST:S30;Param_Hist:SI;Hist_Trans:SI;ATUCADPROD:S1;CONVERSAO:F;TIPO_EDI:S2;"
                           "Tipo_SNGPC:S2"),
            QStringLiteral("Est_Hist"), {indiceCompacto(QStringLiteral("Descricao"), QStringLiteral("DESCR_HIST"), true)}));
    });
}

} // namespace krav
