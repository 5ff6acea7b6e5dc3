#include "products/tabelas_estoque.h"

#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_as.h"

#include <mutex>

namespace krav {

void registraTabelasEstoque()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        // The modules' own declarations first, so they never come after ours.
        registraTabelasAS();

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

        // Origin rows (destination fields empty, the date among them) and
        // link rows of returning items share the table, so it has no primary
        // key: an empty date cannot stand in one. The services find rows
        // through the two indexes.
        Catalogo::global().define(tabelaCompacta(
            QStringLiteral("BENEF"),
            QStringLiteral("Filial:SI;OCodClifor:I;ONum_Nota:I;OTipo_Nota:SI;OData_Ent:D;ONum_Item:SI;DCodClifor:I;DNum_Nota:I;"
                           "DTipo_Nota:SI;DData_Ent:D;DNum_Item:SI;Saldo:F;Saldo2:F;Cod_Reduz:I;Localizacao:S20;Observacao:S100;"
                           "Quantidade:F"),
            QString(),
            {indiceCompacto(QStringLiteral("Origem"),
                            QStringLiteral("Filial;OCodClifor;ONum_Nota;OTipo_Nota;OData_Ent;ONum_Item;DCodClifor")),
             indiceCompacto(QStringLiteral("Destino"),
                            QStringLiteral("Filial;DCodClifor;DNum_Nota;DTipo_Nota;DData_Ent;DNum_Item"))}));
    });
}

} // namespace krav
