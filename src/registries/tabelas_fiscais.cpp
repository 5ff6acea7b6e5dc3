/*
 * Puts the stamp, seller and ICMS exemption tables into the global catalogue, where other code
 * finds their columns and keys by name.
 */
#include "registries/tabelas_fiscais.h"

#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"

#include <mutex>

namespace krav {

namespace {

void defineTabelas()
{
    // The seller's password column holds a hash, wider than the older 10.
    Catalogo::global().define(tabelaCompacta(
        QStringLiteral("Vendedor"),
        QStringLiteral("Filial:SI;Cod_Vende:I;NOME_VENDE:S35;CALC_IRPF:S1;COMISSAO:F;Valor_Venda:F;Comis_Superior:F;"
                       "UltiPedido:I;Desconto:F;FatorComis:F;Cod_Vend2:I;Loja:SI;Cod_Banco:I;Agencia:S5;DVAgencia:S1;Conta:S30;"
                       "Email:S50;Senha:S128;UsuarioAssociado:S6;NivelUsuario:S3;Observacao:S50;Quantidade:SI"),
        QStringLiteral("Filial;Cod_Vende"), {indiceCompacto(QStringLiteral("Nome"), QStringLiteral("Filial;NOME_VENDE"), true)}));
    // Keyed by code alone, with no branch, so a code has a single row and a single validity
    // period.
    Catalogo::global().define(tabelaCompacta(QStringLiteral("TabIsencaoOutrasIcmsRS"),
                                   QStringLiteral("Codigo:S3;Descricao:S100;Tipo:S1;ValidadeInicial:D;ValidadeFinal:D"),
                                   QStringLiteral("Codigo")));
}

} // namespace

void registraTabelasFiscais()
{
    registraTabelasMovPed(); // stamps
    static std::once_flag feito;
    // The first caller defines both tables while concurrent callers wait. If the definition
    // throws, the flag stays unset and the next call tries again.
    std::call_once(feito, defineTabelas);
}

} // namespace krav
