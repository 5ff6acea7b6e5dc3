#include "registries/ajudas_endereco.h"

#include "data/dataset.h"
#include "data/modulos/dm_clifor.h"
#include "ui/cadastro_base.h"

namespace krav {

QUrl enderecoPaginaIbge()
{
    const QString v = qEnvironmentVariable("KRAV_IBGE_MUNICIPIOS").trimmed();
    return QUrl::fromUserInput(v.isEmpty() ? QStringLiteral("https://www.ibge.gov.br/explica/codigos-dos-municipios.php") : v);
}

void abrePaginaIbge()
{
    abreEndereco(enderecoPaginaIbge());
}

bool filtraMunicipiosDoEstado(Table& munic, const QString& uf)
{
    registraTabelasClifor();
    Table ufs(QStringLiteral("UF"), &munic.banco());
    ufs.Open();
    if (!ufs.FindKey({uf}))
        return false;
    // The state's code reaches the engine as a bound prefix, never as text
    // of the condition.
    munic.SetFiltered(false);
    munic.SetFilter(QStringLiteral("CoMunicipio LIKE ?"), {ufs[QStringLiteral("coUF")].AsString().trimmed() + QLatin1Char('%')});
    munic.SetFiltered(true);
    return true;
}

} // namespace krav
