// Tables the inclusion reads that no module of this program owns yet.
#include "invoicing/inclusao/tabelas_fatura.h"

#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/conhecimento.h"
#include "invoicing/cupom/impressora_nota.h"
#include "products/tabelas_produtos.h"
#include "services/saldo_limite_credito.h"

namespace krav {

void registraTabelasFatura()
{
    registraTabelasMovPed();
    defineTabelasSaldoCliente();
    defineCompactaSeAusente(QStringLiteral("Lojas"), QStringLiteral("Filial:SI;Cod_Clifor:I;Loja:SI;Nome:S40"),
                            QStringLiteral("Filial;Cod_Clifor;Loja"));
    // Observation lines of a product (the products' own) and of an invoice item.
    registraTabelasProdutos();
    defineCompactaSeAusente(QStringLiteral("ObsNotai"),
                            QStringLiteral("Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;Num_Item:SI;"
                                           "Seq_Obs:SI;Observacao:S100"),
                            QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA;Num_Item;Seq_Obs"));
    registraTabelaConhecimento();
}

ImpressoraNota& impressoraNota()
{
    static ImpressoraNota i;
    return i;
}

} // namespace krav
