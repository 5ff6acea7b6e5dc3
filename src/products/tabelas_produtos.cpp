#include "products/tabelas_produtos.h"

#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"

#include <mutex>

namespace krav {

void registraTabelasProdutos()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        Catalogo::global().define(Tabela(QStringLiteral("DEPOSITO"))
                                      .smallint(QStringLiteral("Filial"))
                                      .integer(QStringLiteral("Cod_Deposi"))
                                      .str(QStringLiteral("DESC_DEPOS"), 35)
                                      .boolean(QStringLiteral("AbateSaldo"))
                                      .str(QStringLiteral("Subst_Trib"), 1)
                                      .str(QStringLiteral("Nao_Trib"), 1)
                                      .flt(QStringLiteral("BaseIcms"))
                                      .flt(QStringLiteral("Aliquota"))
                                      .flt(QStringLiteral("AliqCupom"))
                                      .chave(QStringLiteral("Filial;Cod_Deposi"))
                                      .indice(QStringLiteral("Nome"), QStringLiteral("Filial;DESC_DEPOS"), true));
        // ICMS data of a product per fiscal region of the recipient's state.
        Catalogo::global().define(tabelaCompacta(
            QStringLiteral("Aliqbase"),
            QStringLiteral("Filial:SI;Cod_Reduz:I;REGIAOFISC:S1;ALIQUOTA:F;BASEICMS:F;ALIQCUPOM:F;COD_CARIMB:SI;PercSubst:F;"
                           "ModBc:S1;ModBcST:S1;CstICMS:S2;Base_IsentaOutras:S1"),
            QStringLiteral("Filial;Cod_Reduz;REGIAOFISC")));
    });
}

} // namespace krav
