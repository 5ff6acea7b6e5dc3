// Tables the inclusion reads that no module of this program owns yet.
#include "invoicing/tabelas_fatura.h"

#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/impressora_nota.h"
#include "services/saldo_limite_credito.h"

namespace krav {

void registraTabelasFatura()
{
    registraTabelasMovPed();
    defineTabelasSaldoCliente();
    defineSeAusente(tabelaCompacta(QStringLiteral("Lojas"), QStringLiteral("Filial:SI;Cod_Clifor:I;Loja:SI;Nome:S40"),
                                   QStringLiteral("Filial;Cod_Clifor;Loja")));
}

ImpressoraNota& impressoraNota()
{
    static ImpressoraNota i;
    return i;
}

} // namespace krav
