#include "products/tabelas_precos.h"

#include "data/catalogo.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "products/TFoCadNivel.h"
#include "products/tabelas_produtos.h"

#include <mutex>

namespace krav {

void registraTabelasPrecos()
{
    registraTabelasMovPed();
    registraTabelasFilial();
    registraTabelasProdutos();
    registraTabelasNiveis();
    static std::once_flag feito;
    std::call_once(feito, [] {
        // A colour formula: one batch of `QtdTotal` of the product, costing
        // `UltimoCusto`; the price formation writes back its suggestion.
        defineSeAusente(tabelaCompacta(
            QStringLiteral("Formula"),
            QStringLiteral("Filial:SI;Formula:S10;Cod_Reduz:I;COR:S30;UltimoCusto:F;QtdTotal:F;UltimoCust:F;Densidade:F;"
                           "PrecoSugerido:F;PercDifPreco:F;MargemContrib:F;DataCad:D;DataManutencao:D"),
            QStringLiteral("Filial;Formula"), {indiceCompacto(QStringLiteral("Produto"), QStringLiteral("Filial;Cod_Reduz;Formula"))}));
        defineSeAusente(tabelaCompacta(QStringLiteral("Formulai"),
                                       QStringLiteral("Filial:SI;Formula:S10;OrdComp:SI;Componente:I;Quantidade:F"),
                                       QStringLiteral("Filial;Formula;OrdComp")));
        // A product's technical sheets; the first by key is the one priced.
        defineSeAusente(tabelaCompacta(
            QStringLiteral("Fichatec"),
            QStringLiteral("Filial:SI;Cod_Reduz:I;COMPLFICHA:S2;UltimoCusto:F;PecasPorPlaca:F;PrecoSugerido:F;PercDifPreco:F"),
            QStringLiteral("Filial;Cod_Reduz;COMPLFICHA")));
        defineSeAusente(tabelaCompacta(QStringLiteral("Fichatit"),
                                       QStringLiteral("Filial:SI;Cod_Reduz:I;COMPLFICHA:S2;Sequencia:SI;Componente:I;Quantidade:F"),
                                       QStringLiteral("Filial;Cod_Reduz;COMPLFICHA;Sequencia")));
        defineSeAusente(tabelaCompacta(QStringLiteral("Promocao"),
                                       QStringLiteral("Filial:SI;Codigo:I;Nome:S40;Data_Inicio:D;Data_Fim:D;Vlr_Cupom:F"),
                                       QStringLiteral("Filial;Codigo")));
        // A product sits in one promotion at most, whatever its branch: the
        // product index answers that with one seek.
        defineSeAusente(tabelaCompacta(QStringLiteral("PromocIt"),
                                       QStringLiteral("Filial:SI;Codigo:I;Cod_Reduz:I;Preco:F;Desco:F;Descricao:S45"),
                                       QStringLiteral("Filial;Codigo;Cod_Reduz"),
                                       {indiceCompacto(QStringLiteral("Produto"), QStringLiteral("Cod_Reduz"))}));
    });
}

} // namespace krav
