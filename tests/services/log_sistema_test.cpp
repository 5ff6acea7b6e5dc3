#include "data/banco.h"
#include "data/dataset.h"
#include "data/sessao.h"
#include "services/log_sistema.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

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

// Two stations saving at once, each inside its own chain, both adding the
// same new words in crossed order: neither waits for the other's commit,
// and every word is listed once when both have committed.
TEST_P(LogSistema, DuasCadeiasComPalavrasNovasNaoEsperamUmaPelaOutra)
{
    Banco& b = banco();
    const QDateTime quando(QDate(2024, 3, 5), QTime(10, 0));
    GravaLogSistema(1, "FoInicio", "I", "ANA", "Clifor", "", quando);
    teste::OutraEstacao outra({"log", "EMPRESA", "ANA", "Notas", "Duplicat"});
    if (GetParam() == Motor::PostgreSQL) {
        // Waiting for the other station would be waiting for good.
        b.executa("SET lock_timeout = '3s'");
        DialogosRoteiro nenhuma;
        Transacao tr(b);
        GravaLogSistema(1, "FoMovFatura", "I", "BIA", "Duplicat", "Nota 2", quando);
        GravaLogSistema(1, "FoMovFatura", "I", "BIA", "Notas", "Nota 2", quando);
        tr.confirma();
    }
    outra.libera();
    EXPECT_EQ(linhas("SELECT Tipo, COALESCE(Campo, '') FROM LogSys_Tipos WHERE Campo NOT IN ('FoInicio', 'Inserir', 'Clifor') "
                     "ORDER BY Campo"),
              (QStringList{"T|Duplicat", "J|FoMovFatura", "T|Notas"}));
    EXPECT_EQ(b.escalar("SELECT COUNT(*) FROM LogSys_03_2024").toInt(), GetParam() == Motor::PostgreSQL ? 5 : 3);
}

// A word added inside a chain that is undone is not taken as listed: the
// next call outside lists it; a month table holding rows gets one more.
TEST_P(LogSistema, PalavraDeCadeiaDesfeitaVoltaAListar)
{
    Banco& b = banco();
    const QDateTime quando(QDate(2024, 4, 9), QTime(8, 30));
    GravaLogSistema(1, "FoInicio", "I", "ANA", "Clifor", "1", quando);
    {
        DialogosRoteiro nenhuma;
        Transacao tr(b);
        GravaLogSistema(1, "FoNova", "I", "ANA", "Clifor", "2", quando);
        EXPECT_EQ(b.escalar("SELECT COUNT(*) FROM LogSys_Tipos WHERE Campo = 'FoNova'").toInt(), 1);
    }
    EXPECT_EQ(b.escalar("SELECT COUNT(*) FROM LogSys_Tipos WHERE Campo = 'FoNova'").toInt(), 0);
    GravaLogSistema(1, "FoNova", "I", "ANA", "Clifor", "3", quando);
    GravaLogSistema(1, "FoNova", "I", "ANA", "Clifor", "4", quando);
    EXPECT_EQ(linhas("SELECT Tipo, COALESCE(Campo, '') FROM LogSys_Tipos ORDER BY seq_fisica"),
              (QStringList{"J|FoInicio", "A|Inserir", "T|Clifor", "J|FoNova"}));
    EXPECT_EQ(linhas("SELECT Log FROM LogSys_04_2024 ORDER BY AutoInc"), (QStringList{"1", "3", "4"}));
}

TEST_P(LogSistema, SemEmpresaMostraOErroESegue)
{
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::contem("Erro ao gravar log de sistema : \r\n"), Botao::Ok);
    EXPECT_NO_THROW(GravaLogSistema(1, "FoCadastroCliFor", "A", "ANA", "", ""));
}

KRAV_NOS_DOIS_MOTORES(LogSistema);

} // namespace
