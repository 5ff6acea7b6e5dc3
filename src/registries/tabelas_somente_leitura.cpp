/*
 * Registers the tables that are only read and builds sample rows for them in memory. The rows are
 * returned as table names with field and value pairs, and nothing is written here, so the caller
 * must register the tables and store the rows itself.
 */
#include "registries/tabelas_somente_leitura.h"

#include "data/modulos/dm_clifor.h"
#include "registries/tabelas_fiscais.h"

#include <QDate>

namespace krav {

void registraTabelasSomenteLeitura()
{
    registraTabelasClifor();
    registraTabelasFiscais();
}

std::vector<LinhaSomenteLeitura> linhasDemoSomenteLeitura(int filial)
{
    const QVariant f = filial;
    // The bank number is text, so "001" keeps its zeros.
    auto banco = [&](int codigo, const char* abrev, const char* nome, const char* numero) {
        return LinhaSomenteLeitura{QStringLiteral("Banco"),
                                   {{"Filial", f}, {"Cod_Banco", codigo}, {"ABREV", QString::fromUtf8(abrev)},
                                    {"NOME", QString::fromUtf8(nome)}, {"NUMERO", QString::fromLatin1(numero)}}};
    };
    auto conta = [&](int codigo, const char* nome) {
        // Nivel9 is the reduced code padded to six digits: 4 becomes "000004".
        return LinhaSomenteLeitura{QStringLiteral("Contas"),
                                   {{"Filial", f}, {"Cod_Reduz", codigo}, {"Nivel9", QStringLiteral("%1").arg(codigo, 6, 10, QLatin1Char('0'))},
                                    {"Nome", QString::fromUtf8(nome)}}};
    };
    // These rows carry no branch, so calls for two branches return the same codes twice.
    // ValidadeFinal is left out, giving no end date.
    auto isencao = [](const char* codigo, const char* descricao, const char* tipo) {
        return LinhaSomenteLeitura{QStringLiteral("TabIsencaoOutrasIcmsRS"),
                                   {{"Codigo", QString::fromLatin1(codigo)}, {"Descricao", QString::fromUtf8(descricao)},
                                    {"Tipo", QString::fromLatin1(tipo)}, {"ValidadeInicial", QDate(2000, 1, 1)}}};
    };
    return {
        banco(1, "DEMO UM", "BANCO DEMONSTRAÇÃO UM", "001"),
        banco(2, "DEMO DOIS", "BANCO DEMONSTRAÇÃO DOIS", "041"),
        conta(1, "CAIXA"),
        conta(2, "BANCOS CONTA MOVIMENTO"),
        conta(3, "VENDAS À VISTA"),
        conta(4, "VENDAS A PRAZO"),
        isencao("101", "ISENTAS - DEMONSTRAÇÃO", "I"),
        isencao("201", "OUTRAS - DEMONSTRAÇÃO", "O"),
    };
}

} // namespace krav
