#include "data/dataset.h"
#include "data/sessao.h"
#include "services/log_sistema.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

#include <QSqlRecord>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class LogSistema : public teste::TesteMotores {
protected:
    QStringList linhas(const QString& sql)
    {
        QStringList r;
        QSqlQuery q = banco().executa(sql);
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.record().count(); ++i)
                campos << q.value(i).toString();
            r << campos.join('|');
        }
        return r;
    }
};

TEST_P(LogSistema, LinhasNaTabelaDoMesEPalavrasListadasUmaVez)
{
    banco();
    const QDateTime janeiro(QDate(2024, 1, 31), QTime(23, 59, 59, 500));
    const QDateTime fevereiro(QDate(2024, 2, 1), QTime(0, 0, 0, 250));
    GravaLogSistema(1, "FoCadastroCliFor", "I", "ANA", "Clifor", "Cliente 10", janeiro);
    GravaLogSistema(1, "FoCadastroCliFor", "E", "USUARIOLONGO", "Clifor", "Cliente 10", fevereiro);
    // Same branch, instant, window, action and user: kept apart by AutoInc.
    GravaLogSistema(1, "FoCadastroCliFor", "E", "", "", "Cliente 11", fevereiro);
    GravaLogSistema(1, "FoCadastroCliFor", "E", "", "", "Cliente 12", fevereiro);
    GravaLogSistema(2, "FoCadProduto", "Z", "BIA", "", "", fevereiro);

    EXPECT_EQ(TabelaLogSistema(janeiro.date()), "LogSys_01_2024");
    EXPECT_EQ(linhas("SELECT Filial, Acao, Usuario, Tabela, Log FROM LogSys_01_2024"),
              QStringList{"1|I|ANA|Clifor|Cliente 10"});
    EXPECT_EQ(linhas("SELECT Filial, Janela, Acao, Usuario, Tabela, Log FROM LogSys_02_2024 ORDER BY AutoInc"),
              (QStringList{"1|FoCadastroCliFor|E|USUARI|Clifor|Cliente 10", "1|FoCadastroCliFor|E|Nenhum||Cliente 11",
                           "1|FoCadastroCliFor|E|Nenhum||Cliente 12", "2|FoCadProduto|Z|BIA||"}));
    EXPECT_EQ(banco().escalar("SELECT COUNT(DISTINCT AutoInc) FROM LogSys_02_2024").toInt(), 4);
    Table t("LogSys_02_2024");
    t.Open();
    EXPECT_EQ(t["Data"].AsDate(), fevereiro.date());
    EXPECT_EQ(t["Hora"].AsTime(), fevereiro.time());

    // Each word once, whatever its kind; the empty table name once.
    EXPECT_EQ(linhas("SELECT Tipo, COALESCE(Campo, '') FROM LogSys_Tipos ORDER BY seq_fisica"),
              (QStringList{"J|FoCadastroCliFor", "A|Inserir", "T|Clifor", "A|Editar", "T|", "J|FoCadProduto"}));
}

TEST_P(LogSistema, SemEmpresaMostraOErroESegue)
{
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::contem("Erro ao gravar log de sistema : \r\n"), Botao::Ok);
    EXPECT_NO_THROW(GravaLogSistema(1, "FoCadastroCliFor", "A", "ANA", "", ""));
}

KRAV_NOS_DOIS_MOTORES(LogSistema);

} // namespace
