/*
 * Decides whether a user may use a function, from the names granted to the groups the user belongs
 * to. TemPermissaoAtual takes branch, user and level from the working context and hands over to
 * TemPermissao, which searches a set that nomesConcedidos reads once and keeps. One lookup serves
 * both kinds of name with opposite meanings: true allows an ordinary permission but bars on a
 * block name, so callers must know which kind they pass.
 */
#include "services/permissoes.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "services/tabelas_servicos.h"

#include <QHash>
#include <QSet>
#include <exception>

namespace krav {

namespace {

QHash<QString, QSet<QString>>& concedidas()
{
    static QHash<QString, QSet<QString>> c;
    return c;
}

Banco*& bancoPermissoes()
{
    static Banco* b = nullptr;
    return b;
}

const QSet<QString>& nomesConcedidos(Banco& banco, const QString& filial, const QString& usuario)
{
    const QString chave = identidadeBanco(banco) + QLatin1Char('\x1f') + filial + QLatin1Char('\x1f') + usuario;
    auto it = concedidas().constFind(chave);
    if (it != concedidas().constEnd())
        return it.value();
    defineTabelasServicos();
    for (const char* t : {"GruposUsuarios", "GruposPorUsuario", "PermissoesPorGrupo"})
        banco.garanteTabela(QString::fromLatin1(t));
    // The branch is matched on the membership row, and a group counts only while its Ativo is 'S'.
    // A name granted through two groups comes back twice and the set keeps it once.
    QSqlQuery q = banco.executa(
        QStringLiteral("SELECT P.NomePermissao FROM PermissoesPorGrupo P, GruposPorUsuario U, GruposUsuarios G "
                       "WHERE U.CodFilGrupo = ? AND U.CodUsuario = ? AND P.CodGrupoUsuario = U.CodGrupo "
                       "AND G.CodigoGrupo = U.CodGrupo AND G.Ativo = 'S'"),
        {valorFilial(filial), usuario});
    QSet<QString> nomes;
    while (q.next())
        nomes.insert(q.value(0).toString());
    // Stored even when empty, so a user without grants is not queried again; an exception above
    // skips this and the next check tries anew.
    return concedidas().insert(chave, nomes).value();
}

QString descricao(Banco& banco, const QString& nome)
{
    banco.garanteTabela(QStringLiteral("permissoes"));
    return banco.escalar(QStringLiteral("SELECT DescPermissao FROM permissoes WHERE NomePermissao = ?"), {nome})
        .toString();
}

} // namespace

bool NomeDeBloqueio(const QString& nome) { return nome.startsWith(QLatin1String("Bloqueia(o)")); }

bool TemPermissao(Banco& banco, const QString& filial, const QString& usuario, const QString& nome,
                  const QString& nivel, bool mostraMensagem)
{
    const bool bloqueio = NomeDeBloqueio(nome);
    try {
        const bool concedida = nomesConcedidos(banco, filial, usuario).contains(nome);
        // Level "SUP" makes up for a missing grant but does not lift a block: a granted block name
        // gives true, meaning blocked, at that level too.
        const bool resultado = bloqueio ? concedida : (concedida || nivel == QLatin1String("SUP"));
        if (mostraMensagem && !bloqueio && !resultado) {
            dialogos().avisa(QStringLiteral("O usuário ") + usuario
                             + QStringLiteral(" não possui permissão de acesso para esta função! \r\n\r\n")
                             + QStringLiteral("Nome Permissão : ") + descricao(banco, nome) + QStringLiteral("\r\n")
                             + QStringLiteral("Nome Interno   : ") + nome + QStringLiteral("\r\n\r\n")
                             + QStringLiteral("Entre em contato com o administrador de sistema para que atribua "
                                              "esta permissão ao seu grupo de usuários!"));
        } else if (mostraMensagem && bloqueio && resultado) {
            dialogos().avisa(QStringLiteral("O usuário ") + usuario
                             + QStringLiteral(" possui BLOQUEIO de acesso para esta função! \r\n\r\n")
                             + QStringLiteral("Nome Bloqueio : ") + descricao(banco, nome) + QStringLiteral("\r\n")
                             + QStringLiteral("Nome Interno   : ") + nome + QStringLiteral("\r\n\r\n")
                             + QStringLiteral("Entre em contato com o administrador de sistema!"));
        }
        return resultado;
    } catch (const std::exception& e) {
        // An error while fetching the description for a message also lands here without changing
        // the answer: a refusal was already false and a block already true, just as returned
        // below.
        dialogos().mostra(QStringLiteral("Erro na leitura de permissão : ") + nome + QStringLiteral(" ERRO : ")
                          + mensagemErro(e));
        // Unreadable rights never open a function: refused, and blocked.
        return bloqueio;
    }
}

bool TemPermissaoAtual(const QString& nome, bool mostraMensagem)
{
    const Contexto& c = contexto();
    if (!(c.LoginExterno && c.UsuarioLogado))
        return !NomeDeBloqueio(nome);
    return TemPermissao(bancoDosDireitos(), QString::number(c.FilialAtual), c.UsuarioAtual, nome, c.NivelUsuario, mostraMensagem);
}

void defineBancoPermissoes(Banco* banco) { bancoPermissoes() = banco; }

// Chosen anew at each call; the company's database is asked for only when no other was set.
Banco& bancoDosDireitos() { return bancoPermissoes() ? *bancoPermissoes() : bancoEmpresa(); }

// Grants changed in the tables stay unseen for users already checked until this runs.
void LiberaCachePermissoes() { concedidas().clear(); }

} // namespace krav
