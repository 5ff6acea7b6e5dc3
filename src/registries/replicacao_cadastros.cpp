/*
 * Chooses the databases that receive a registry's saved rows and runs the copy or the delete
 * there. A caller takes a destination list from the stores or the shared branch folder and passes
 * it with the rows to ReplicaLinhas or ExcluiReplicas. Both run under one guard that shows a
 * failure to the user and returns false instead of letting the exception through.
 */
#include "registries/replicacao_cadastros.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "services/auxiliares.h"
#include "services/tabelas_servicos.h"
#include "services/usuarios.h"

namespace krav {

namespace {

/// Installations whose companies share one branch database.
const QList<int> InstalacoesFilialCompartilhada = {7};
/// A branch of those installations that keeps its rows to itself.
const QString FilialForaDaCompartilhada = QStringLiteral("DORVIBOLAGRE");

bool copia(const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
        return false;
    }
}

} // namespace

bool UsaFilialCompartilhada()
{
    const Contexto& c = contexto();
    return InstalacoesFilialCompartilhada.contains(c.FatModNf) && !c.NomeFilialAtual.contains(FilialForaDaCompartilhada);
}

QString PastaFilialCompartilhada()
{
    const QString ini = caminhos::achaSemCaixa(caminhos::instalacao(), QStringLiteral("ConfigTirvel.ini"));
    // With no ini file the text stays empty, and a blank value falls back to the default folder
    // too.
    const QString pasta =
        ini.isEmpty() ? QString() : LeStringIni(ini, QStringLiteral("FilialCompartilhada"), QStringLiteral("Pasta")).trimmed();
    return pasta.isEmpty() ? QStringLiteral("Tirvel\\Filial") : pasta;
}

QStringList DestinoFilialCompartilhada()
{
    return UsaFilialCompartilhada() ? QStringList{PastaFilialCompartilhada()} : QStringList();
}

QStringList DestinosLojasOuFilialCompartilhada()
{
    // The stores win: such an installation gets no shared branch in its list.
    if (copiaUsuariosParaLojas(contexto().FatModNf))
        return DiretoriosLojasUsuarios();
    return DestinoFilialCompartilhada();
}

bool ReplicaLinhas(Banco& origem, const LinhasDeTabela& linhas, const QStringList& destinos)
{
    // No destination counts as success, so callers need not test for replicas first.
    if (destinos.isEmpty())
        return true;
    return copia([&] { CopiaLinhasParaEmpresas(origem, {linhas}, destinos); });
}

bool ExcluiReplicas(const LinhasDeTabela& linhas, const QStringList& destinos)
{
    if (destinos.isEmpty())
        return true;
    return copia([&] { ExcluiLinhasDasEmpresas({linhas}, destinos); });
}

} // namespace krav
