#include "registries/replicacao_clifor.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/erros.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "registries/TFoCadastroCliFor.h"
#include "services/copia.h"

#include <QFileInfo>
#include <QSettings>

namespace krav {

namespace {

QList<AlvoReplicacao> lojas(const QString& prefixo, int de, int ate)
{
    QList<AlvoReplicacao> r;
    for (int n = de; n <= ate; ++n)
        r.push_back({prefixo + QString::number(n), n});
    return r;
}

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
        r.foraDe = 300000;
        r.foraAte = 399999;
        break;
    case 160:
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
/// branch of the same table.
void copiaPara(Banco& origem, const QString& diretorio, const QStringList& tabelas, int filial, int filialDestino,
               qint64 codigo, bool apaga)
{
    EmpresaAnexada destino(origem, diretorio, tabelas);
    const QString& p = destino.prefixo();
    Transacao tr(origem);
    for (const QString& nome : tabelas) {
        const DefTabela& def = Catalogo::global().obtem(nome);
        const QString tabela = origem.nomeSql(def.nome);
        const QString colFilial = origem.nomeSql(def.campo(QStringLiteral("Filial"))->nome);
        const QString colCodigo = origem.nomeSql(def.campo(QStringLiteral("Cod_Clifor"))->nome);
        if (apaga)
            origem.executa(QStringLiteral("DELETE FROM %1%2 WHERE %3 = ? AND %4 = ?").arg(p, tabela, colFilial, colCodigo),
                           {filialDestino, codigo});
        QStringList colunas, valores;
        for (const DefCampo& c : def.campos) {
            if (c.tipo == TipoCampo::AutoInc)
                continue;
            colunas << origem.nomeSql(c.nome);
            valores << (c.nome.compare(QLatin1String("Filial"), Qt::CaseInsensitive) == 0 ? QStringLiteral("?")
                                                                                            : origem.nomeSql(c.nome));
        }
        origem.executa(QStringLiteral("INSERT INTO %1%2 (%3) SELECT %4 FROM %2 WHERE %5 = ? AND %6 = ?")
                           .arg(p, tabela, colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")), colFilial,
                                colCodigo),
                       {filialDestino, filial, codigo});
    }
    tr.confirma();
}

} // namespace

ReplicacaoClientes replicacaoDaInstalacao(int fatModNf)
{
    const QString arquivo = caminhos::instalacao() + QStringLiteral("/ReplicaClientes.ini");
    if (!QFileInfo::exists(arquivo))
        return padrao(fatModNf);
    QSettings ini(arquivo, QSettings::IniFormat);
    const QString secao = QString::number(fatModNf);
    if (!ini.childGroups().contains(secao))
        return padrao(fatModNf);
    ini.beginGroup(secao);
    // Lists are comma-separated (a semicolon starts a comment in these files).
    auto lista = [&](const char* chave, const QStringList& padrao = {}) {
        const QVariant v = ini.value(QString::fromLatin1(chave));
        return v.isValid() ? v.toStringList() : padrao;
    };
    ReplicacaoClientes r;
    for (const QString& a : lista("Alvos")) {
        const QStringList partes = a.split(QLatin1Char('|'));
        r.alvos.push_back({partes[0].trimmed(), partes.value(1, QStringLiteral("-1")).toInt()});
    }
    r.tabelas = lista("Tabelas", {QStringLiteral("Clifor"), QStringLiteral("Clifor2")});
    for (const QString& l : lista("LojasIgnoradas"))
        r.lojasIgnoradas << l.toInt();
    r.pulaLojaAtual = ini.value(QStringLiteral("PulaLojaAtual"), false).toBool();
    r.foraDe = ini.value(QStringLiteral("ForaDe"), 0).toLongLong();
    r.foraAte = ini.value(QStringLiteral("ForaAte"), -1).toLongLong();
    return r;
}

QStringList replicaCliente(Banco& origem, qint64 codigo, const QString& modo, const std::function<void(int)>& aoAlvo)
{
    const Contexto& c = contexto();
    registraTabelasClifor();
    const bool alteracao = modo == QLatin1String("A");
    QStringList falhas;
    auto tenta = [&](const QString& alvo, int posicao, const std::function<void()>& copia) {
        if (aoAlvo)
            aoAlvo(posicao);
        try {
            copia();
        } catch (const ErroBanco& e) {
            falhas << alvo;
            dialogos().erro(QStringLiteral("Cliente não replicado em %1:\r%2").arg(alvo, e.mensagem()));
        }
    };

    // The installation's fixed folders: branch 1's rows.
    const ReplicacaoClientes fixa = replicacaoDaInstalacao(c.FatModNf);
    if (!(codigo >= fixa.foraDe && codigo <= fixa.foraAte)) {
        for (const AlvoReplicacao& a : fixa.alvos) {
            if (fixa.lojasIgnoradas.contains(a.loja) || (fixa.pulaLojaAtual && a.loja == c.LojaAtual))
                continue;
            tenta(a.diretorio, a.loja >= 0 ? a.loja : 1, [&] { copiaPara(origem, a.diretorio, fixa.tabelas, 1, 1, codigo, alteracao); });
        }
    }

    // Every other company of the list; the folder the client was saved into
    // is the source and never a target.
    if (c.ClienteUnico || c.FatModNf == 172) {
        const QString atual = QString::asprintf("%2.2d", c.LojaAtual);
        const int n = std::min(c.QuantidadeEmpresas, MaximoEmpresas);
        for (int i = 0; i < n; ++i) {
            const EntradaEmpresa& e = c.TabelaEmpresas[size_t(i)];
            if (e.Loja == atual || e.Diretorio.trimmed().isEmpty() || localDoDiretorio(e.Diretorio) == origem.local())
                continue;
            tenta(e.Diretorio, e.Loja.toInt(), [&] {
                copiaPara(origem, e.Diretorio, {QStringLiteral("CLIFOR"), QStringLiteral("CLIFOR2")}, c.FilialAtual,
                          c.FilialAtual, codigo, alteracao);
            });
        }
    }

    if (c.FatModNf == 78 && c.FilialAtual == 1)
        tenta(QStringLiteral("Filial 3"), 3, [&] { copiaPara(origem, QString(), {QStringLiteral("CLIFOR")}, 1, 3, codigo, alteracao); });
    return falhas;
}

} // namespace krav
