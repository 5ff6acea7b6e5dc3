/*
 * Carries a saved client from its source database into other companies, in up to three rounds: the
 * installation's fixed folders, the other entries of the company list, and branch 3 of the same
 * table. The fixed set comes from an ini section, or from built-in values when there is no such
 * section. Each round passes its targets to one wrapper, which reports progress, runs the copy and
 * records a failure without stopping the rest. The copy itself is plain SQL run through the source
 * connection, with a prefix picking the target's tables, so rows go straight from table to table.
 */
#include "registries/replicacao_clifor.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/erros.h"
#include "data/modulos/dm_clifor.h"
#include "data/identidade_banco.h"
#include "data/sessao.h"
#include "registries/TFoCadastroCliFor.h"
#include "services/copia.h"
#include "services/tabelas_servicos.h"

#include <QFile>
#include <QHash>

#include <optional>

namespace krav {

namespace {

// Both ends are included and the number is appended unpadded, so the leading zero has to be in the
// prefix: "Loja0" with 1 to 7 gives Loja01 to Loja07.
QList<AlvoReplicacao> lojas(const QString& prefixo, int de, int ate)
{
    QList<AlvoReplicacao> r;
    for (int n = de; n <= ate; ++n)
        r.push_back({prefixo + QString::number(n), n});
    return r;
}

// Built-in sets by installation. An unlisted number gets the two client tables but no folders, so
// the fixed round copies nothing.
ReplicacaoClientes padrao(int fatModNf)
{
    const QStringList clientes = {QStringLiteral("Clifor"), QStringLiteral("Clifor2")};
    ReplicacaoClientes r;
    r.tabelas = clientes;
    switch (fatModNf) {
    case 167:
        r.alvos = lojas(QStringLiteral("Tirvel\\Sipelu\\Loja0"), 1, 7);
        r.alvos.push_back({QStringLiteral("Tirvel\\Sipelu\\Matriz"), 8});
        r.lojasIgnoradas = {5};
        r.pulaLojaAtual = true;
        // Both limits are kept out: 300000 and 399999 are not copied to the fixed folders, 400000
        // is. The range does not affect the company list round.
        r.foraDe = 300000;
        r.foraAte = 399999;
        break;
    case 160:
        // Both folders carry store 1, which is only reported as the position here, since this set
        // skips neither ignored stores nor the current one.
        r.alvos = {{QStringLiteral("Tirvel\\Ribosu"), 1}, {QStringLiteral("Tirvel\\Tivra"), 1}};
        break;
    case 7:
        r.alvos = {{QStringLiteral("Tirvel\\Filial"), 1}};
        r.tabelas << QStringLiteral("CttCliFo") << QStringLiteral("ObserCli");
        break;
    case 123:
        r.alvos = lojas(QStringLiteral("Tirvel\\Wumol0"), 0, 2);
        r.pulaLojaAtual = true;
        break;
    case 65:
    case 111:
        r.alvos = lojas(QStringLiteral("Tirvel\\Klibe0"), 0, 1);
        r.pulaLojaAtual = true;
        break;
    default:
        break;
    }
    return r;
}

/// One target: the alteration's delete and the insert in one transaction.
/// `filialDestino` differs from `filial` only for the copy into another
/// branch of the same table. The source itself is never a target of its own
/// rows (the delete would take them from the insert); a company that does
/// not exist is refused, never made.
void copiaPara(Banco& origem, const QString& diretorio, const QStringList& tabelas, int filial, int filialDestino,
               qint64 codigo, bool apaga)
{
    // The check comes before the attachment. A blank directory passes it, because the copy between
    // branches of one table names no folder.
    if (!diretorio.trimmed().isEmpty() && !eOBancoDoDiretorio(origem, diretorio) && !existeBancoDoDiretorio(diretorio))
        throw ErroBanco(QStringLiteral("A empresa %1 não existe (%2); nada foi criado.").arg(diretorio, lugarDoDiretorio(diretorio)));
    EmpresaAnexada destino(origem, diretorio, tabelas);
    if (destino.eOrigem() && filial == filialDestino)
        return;
    const QString& p = destino.prefixo();
    // One transaction spans all the tables, and the confirmation stands after the loop, so it is
    // reached only when each table has been written.
    Transacao tr(origem);
    for (const QString& nome : tabelas) {
        const DefTabela& def = Catalogo::global().obtem(nome);
        const QString tabela = origem.nomeSql(def.nome);
        const QString colFilial = origem.nomeSql(def.campo(QStringLiteral("Filial"))->nome);
        const QString colCodigo = origem.nomeSql(def.campo(QStringLiteral("Cod_Clifor"))->nome);
        // The delete aims at the destination branch, not the source's. An altered client the
        // target never had still arrives: nothing is deleted and the insert adds it.
        if (apaga)
            origem.executa(QStringLiteral("DELETE FROM %1%2 WHERE %3 = ? AND %4 = ?").arg(p, tabela, colFilial, colCodigo),
                           {filialDestino, codigo});
        QStringList colunas, valores;
        for (const DefCampo& c : def.campos) {
            // The target numbers its own rows; a number carried over from the source could already
            // be taken there.
            if (c.tipo == TipoCampo::AutoInc)
                continue;
            colunas << origem.nomeSql(c.nome);
            valores << (c.nome.compare(QLatin1String("Filial"), Qt::CaseInsensitive) == 0 ? QStringLiteral("?")
                                                                                            : origem.nomeSql(c.nome));
        }
        // %2 appears twice: with the prefix it is the target's table, without it the source's.
        // Values bind in the order of the question marks, so client 42 going from branch 1 to 3
        // binds 3 for the new Filial, then 1 and 42 for the search. All matching source rows are
        // copied, not just one.
        origem.executa(QStringLiteral("INSERT INTO %1%2 (%3) SELECT %4 FROM %2 WHERE %5 = ? AND %6 = ?")
                           .arg(p, tabela, colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")), colFilial,
                                colCodigo),
                       {filialDestino, filial, codigo});
    }
    tr.confirma();
}

/// One key of the installation's section, with the line it stands on.
struct ValorIni {
    QString texto;
    int linha = 0;
};

/// The keys of section `secao` of an ini file read as it is written, so a
/// refused entry can be named by its line. A semicolon starts a comment.
/// Nothing when the file has no such section.
std::optional<QHash<QString, ValorIni>> secaoIni(const QString& arquivo, const QString& secao)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Stays unset until the section's header is met, so a section that is present but empty
    // differs from a missing one and still replaces the defaults.
    std::optional<QHash<QString, ValorIni>> r;
    bool dentro = false;
    int n = 0;
    while (!f.atEnd()) {
        ++n;
        QString linha = QString::fromUtf8(f.readLine());
        // The cut applies anywhere in the line, so a value cannot contain a semicolon.
        const qsizetype comentario = linha.indexOf(QLatin1Char(';'));
        if (comentario >= 0)
            linha.truncate(comentario);
        linha = linha.trimmed();
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            dentro = linha.mid(1, linha.size() - 2).trimmed().compare(secao, Qt::CaseInsensitive) == 0;
            // A section that appears twice is merged into one set, and a repeated key keeps its
            // last value and line.
            if (dentro && !r)
                r.emplace();
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        // Drops lines without an equals sign or with nothing before it. Only the first sign
        // splits, and keys are stored in lower case, which is how lookups must spell them.
        if (!dentro || igual <= 0)
            continue;
        (*r)[linha.left(igual).trimmed().toLower()] = {linha.mid(igual + 1).trimmed(), n};
    }
    return r;
}

} // namespace

ReplicacaoClientes replicacaoDaInstalacao(int fatModNf)
{
    const QString arquivo = caminhos::achaSemCaixa(caminhos::instalacao(), QStringLiteral("ReplicaClientes.ini"));
    // A section found replaces the built-in set whole; keys it leaves out do not inherit the
    // installation's usual values.
    const auto secao = arquivo.isEmpty() ? std::nullopt : secaoIni(arquivo, QString::number(fatModNf));
    if (!secao)
        return padrao(fatModNf);
    // The client tables must be in the catalogue before the names in the file are looked up there.
    registraTabelasClifor();
    ReplicacaoClientes r;
    auto recusa = [&](const ValorIni& v, const QString& motivo) {
        r.erros << QStringLiteral("ReplicaClientes.ini, linha %1: %2").arg(v.linha).arg(motivo);
    };
    // Lists are comma-separated; an empty entry (a trailing comma) is nothing.
    auto lista = [&](const char* chave) {
        QStringList itens;
        for (const QString& i : secao->value(QString::fromLatin1(chave).toLower()).texto.split(QLatin1Char(',')))
            if (!i.trimmed().isEmpty())
                itens << i.trimmed();
        return itens;
    };
    // A missing or empty key gives the default silently; text that is no whole number, or is too
    // large for 64 bits, is refused and gives the default as well.
    auto numero = [&](const char* chave, qint64 padraoNumero) {
        const ValorIni v = secao->value(QString::fromLatin1(chave).toLower());
        if (v.texto.isEmpty())
            return padraoNumero;
        bool ok = false;
        const qint64 n = v.texto.toLongLong(&ok);
        if (!ok)
            recusa(v, QStringLiteral("%1 \"%2\" não é um número").arg(QString::fromLatin1(chave), v.texto));
        return ok ? n : padraoNumero;
    };
    const ValorIni alvos = secao->value(QStringLiteral("alvos"));
    for (const QString& a : lista("Alvos")) {
        const QStringList partes = a.split(QLatin1Char('|'));
        bool ok = true;
        // "dir|2" gives store 2, while "dir" and "dir|" give -1. "dir|x", "|2" and "dir|2|3" are
        // refused.
        const int loja = partes.size() > 1 && !partes[1].trimmed().isEmpty() ? partes[1].trimmed().toInt(&ok) : -1;
        if (partes[0].trimmed().isEmpty() || !ok || partes.size() > 2) {
            recusa(alvos, QStringLiteral("alvo \"%1\" inválido").arg(a));
            continue;
        }
        r.alvos.push_back({partes[0].trimmed(), loja});
    }
    const ValorIni tabelas = secao->value(QStringLiteral("tabelas"));
    if (tabelas.linha == 0) {
        r.tabelas = {QStringLiteral("Clifor"), QStringLiteral("Clifor2")};
    } else {
        for (const QString& nome : lista("Tabelas")) {
            const DefTabela* def = Catalogo::global().procura(nome);
            // The copy uses both columns in every statement, so a table lacking either cannot be a
            // target.
            if (!def || !def->campo(QStringLiteral("Filial")) || !def->campo(QStringLiteral("Cod_Clifor")))
                recusa(tabelas, QStringLiteral("a tabela \"%1\" não é uma tabela de clientes conhecida").arg(nome));
            else
                r.tabelas << def->nome;
        }
        if (lista("Tabelas").isEmpty())
            recusa(tabelas, QStringLiteral("nenhuma tabela na lista"));
    }
    for (const QString& l : lista("LojasIgnoradas")) {
        bool ok = false;
        const int loja = l.toInt(&ok);
        if (ok)
            r.lojasIgnoradas << loja;
        else
            recusa(secao->value(QStringLiteral("lojasignoradas")), QStringLiteral("loja \"%1\" não é um número").arg(l));
    }
    const QString pula = secao->value(QStringLiteral("pulalojaatual")).texto.toLower();
    // Any other text, "sim" included, leaves the current store among the targets, without a
    // message.
    r.pulaLojaAtual = pula == QLatin1String("true") || pula == QLatin1String("1") || pula == QLatin1String("s");
    r.foraDe = numero("ForaDe", 0);
    // The defaults 0 and -1 form an empty range, so nothing is excluded. ForaAte=399999 alone
    // excludes 0 to 399999, whereas ForaDe alone excludes nothing.
    r.foraAte = numero("ForaAte", -1);
    return r;
}
QStringList replicaCliente(Banco& origem, qint64 codigo, const QString& modo, const std::function<void(int)>& aoAlvo)
{
    const Contexto& c = contexto();
    registraTabelasClifor();
    // Only "A" deletes the target's rows first; any other mode just inserts.
    const bool alteracao = modo == QLatin1String("A");
    QStringList falhas;
    auto tenta = [&](const QString& alvo, int posicao, const std::function<void()>& copia) {
        if (aoAlvo)
            aoAlvo(posicao);
        try {
            copia();
        } catch (const std::exception& e) {
            falhas << alvo;
            dialogos().erro(QStringLiteral("Cliente não replicado em %1:\r%2").arg(alvo, mensagemErro(e)));
        }
    };
    // The client itself is saved already: nothing here may end the save.
    ReplicacaoClientes fixa;
    try {
        fixa = replicacaoDaInstalacao(c.FatModNf);
    } catch (const std::exception& e) {
        fixa.erros << mensagemErro(e);
    }
    if (!fixa.erros.isEmpty()) {
        // The file is listed as a failure although its valid entries are still copied below.
        falhas << QStringLiteral("ReplicaClientes.ini");
        dialogos().erro(QStringLiteral("Entradas recusadas da replicação de clientes (as demais seguem):\r")
                        + fixa.erros.join(QStringLiteral("\r")));
    }

    // The installation's fixed folders: branch 1's rows; the company the
    // client was saved into is never one of them, however it is spelt.
    if (!(codigo >= fixa.foraDe && codigo <= fixa.foraAte)) {
        // With the built-in set of 167 and current store 2, stores 2 and 5 drop out, leaving 1, 3,
        // 4, 6, 7 and 8.
        for (const AlvoReplicacao& a : fixa.alvos) {
            if (fixa.lojasIgnoradas.contains(a.loja) || (fixa.pulaLojaAtual && a.loja == c.LojaAtual)
                || eOBancoDoDiretorio(origem, a.diretorio))
                continue;
            tenta(a.diretorio, a.loja >= 0 ? a.loja : 1, [&] { copiaPara(origem, a.diretorio, fixa.tabelas, 1, 1, codigo, alteracao); });
        }
    }

    // Every other company of the list; the folder the client was saved into
    // is the source and never a target.
    if (c.ClienteUnico || c.FatModNf == 172) {
        // Pads the store to two digits, 3 becoming "03", because the company list holds it as
        // text.
        const QString atual = QString::asprintf("%2.2d", c.LojaAtual);
        const int n = std::min(c.QuantidadeEmpresas, MaximoEmpresas);
        for (int i = 0; i < n; ++i) {
            const EntradaEmpresa& e = c.TabelaEmpresas[size_t(i)];
            if (e.Loja == atual || e.Diretorio.trimmed().isEmpty() || eOBancoDoDiretorio(origem, e.Diretorio))
                continue;
            // Here the current branch is both source and destination, unlike the fixed folders,
            // which use branch 1.
            tenta(e.Diretorio, e.Loja.toInt(), [&] {
                copiaPara(origem, e.Diretorio, {QStringLiteral("CLIFOR"), QStringLiteral("CLIFOR2")}, c.FilialAtual,
                          c.FilialAtual, codigo, alteracao);
            });
        }
    }

    // The empty directory keeps the copy in the source database, and differing branches get it
    // past the guard against copying onto itself.
    if (c.FatModNf == 78 && c.FilialAtual == 1)
        tenta(QStringLiteral("Filial 3"), 3, [&] { copiaPara(origem, QString(), {QStringLiteral("CLIFOR")}, 1, 3, codigo, alteracao); });
    return falhas;
}

} // namespace krav
