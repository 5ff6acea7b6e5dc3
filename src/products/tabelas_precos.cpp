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
        // A colour formula (declared with the movement tables, above): one
        // batch of `QtdTotal` of the product, costing `UltimoCusto`; the
        // price formation writes back its suggestion. Each component holds
        // its quantity and its share of the batch (`Percentual`).
        defineSeAusente(tabelaCompacta(QStringLiteral("Formulai"),
                                       QStringLiteral("Filial:SI;Formula:S10;OrdComp:SI;Componente:I;Quantidade:F;Percentual:F"),
                                       QStringLiteral("Filial;Formula;OrdComp")));
        // A product's technical sheets; the first by key is the one priced.
        // Declared whole here, the product's own tables: the production
        // orders copy the rest of the header and the component rows.
        defineCompacta(QStringLiteral("Fichatec"),
                       "Filial:SI;Cod_Reduz:I;COMPLFICHA:S2;UltimoCusto:F;PecasPorPlaca:F;PrecoSugerido:F;PercDifPreco:F;"
                       "Referencia:S16;Cor:S30;ClassiCli:S20;Navalha:S20;Carimbo:S20;Observ1:S60;Observ2:S60;Observ3:S60;"
                       "Observ4:S60",
                       QStringLiteral("Filial;Cod_Reduz;COMPLFICHA"));
        defineCompacta(QStringLiteral("Fichatit"),
                       "Filial:SI;Cod_Reduz:I;COMPLFICHA:S2;OrdComp:SI;Sequencia:SI;Componente:I;Quantidade:F;"
                       "Qtd_Operar:F;Aplicacao:SI;Utilizacao:S15;IMT:S6;Observ:S30;EmitirOrdServ:S1;ImprimirOS:S1;"
                       "QtdCurso:F;Comprimento:F;Operacoes:M",
                       QStringLiteral("Filial;Cod_Reduz;COMPLFICHA;OrdComp;Sequencia"));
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
