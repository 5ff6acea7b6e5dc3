#pragma once
// A company open on branch 1 for user ANA, and the audit rows a registry
// screen wrote today.
#include "core/contexto.h"
#include "services/log_sistema.h"
#include "support/ambiente_teste.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>

namespace krav::teste {

class TesteCadastro : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        reiniciaContexto();
        contexto().FilialAtual = 1;
        contexto().UsuarioAtual = QStringLiteral("ANA");
        banco();
    }
    void TearDown() override
    {
        reiniciaContexto();
        TesteMotores::TearDown();
    }

    /// "action|text" of the window's audit rows of today, in order.
    QStringList auditoria(const QString& janela)
    {
        QStringList r;
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        if (!banco().existeTabela(tabela))
            return r;
        QSqlQuery q = banco().executa(QStringLiteral("SELECT Acao, Log FROM %1 WHERE Janela = ? ORDER BY AutoInc").arg(tabela),
                                      {janela});
        while (q.next())
            r << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return r;
    }
};

} // namespace krav::teste
