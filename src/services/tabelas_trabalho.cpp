#include "services/tabelas_trabalho.h"
#include "data/dialeto.h"

#include "core/caminhos.h"
#include "core/contexto.h"

#include <QDir>

namespace krav {

QString PreparaDiretorioTmpDb()
{
    const QString pasta = caminhos::resolveSemCaixa(caminhos::estacao(), QStringLiteral("TmpDb"));
    QDir().mkpath(pasta);
    contexto().DiretorioTmpDb = pasta;
    return pasta;
}

void CriaTabelaTemporaria(const QString& nome, Table& tabela)
{
    PreparaDiretorioTmpDb();
    const DefTabela& def = Catalogo::global().obtem(nome);
    tabela.Close();
    Banco& b = tabela.banco();
    // Only this connection's own table may go: a shared table that happens
    // to bear the name is never dropped nor emptied.
    b.executa(QStringLiteral("DROP TABLE IF EXISTS %1.%2")
                  .arg(dialeto::esquemaTemporario(b), b.nomeSql(def.nome)));
    if (b.existeTabela(def.nome))
        throw ErroBanco(QStringLiteral("A tabela de trabalho %1 tem o nome de uma tabela da empresa").arg(def.nome));
    b.criaTabelaTemporaria(def);
    tabela.SetTableName(def.nome);
}

void CriaTabelaTemporaria(const DefTabela& definicao, Table& tabela)
{
    Catalogo::global().define(definicao);
    CriaTabelaTemporaria(definicao.nome, tabela);
}

} // namespace krav
