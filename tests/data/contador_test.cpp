// Counter columns (AutoInc) are filled by the engine however a row is
// written: a cursor's post, a bare INSERT, an INSERT ... SELECT, and in
// tables made before the engine filled them.
#include "data/dataset.h"
#include "data/resultado.h"
#include "support/ambiente_teste.h"

#include <QSet>
#include <algorithm>

using namespace krav;
using krav::teste::TesteMotores;

namespace {

class Contador : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        auto& c = Catalogo::global();
        c.define(Tabela("Contagem").integer("Codigo").str("Nome", 20).autoinc("Num").currency("Valor").chave("Codigo"));
        // The counter closing the key, as the audit logs have it.
        c.define(Tabela("ContagemChave").integer("Grupo").str("Nome", 20).autoinc("Num").chave("Grupo;Num"));
        banco();
    }

    QList<qint64> numeros(const QString& tabela)
    {
        QList<qint64> r;
        Resultado q = roda(banco(), QStringLiteral("SELECT Num FROM %1 ORDER BY Nome").arg(tabela));
        while (q.proxima())
            r << (q.nulo(0) ? -1 : q.valor(0).toLongLong());
        return r;
    }

    static void esperaCrescentes(const QList<qint64>& n, int quantos)
    {
        ASSERT_EQ(n.size(), quantos) << ::testing::PrintToString(n);
        for (int i = 0; i < n.size(); ++i) {
            EXPECT_GT(n[i], 0) << "linha " << i << " sem número";
            if (i > 0) {
                EXPECT_GT(n[i], n[i - 1]) << "linha " << i;
            }
        }
    }
};

TEST_P(Contador, CadaFormaDeGravarRecebeONumeroSeguinte)
{
    for (const QString& tabela : {QStringLiteral("Contagem"), QStringLiteral("ContagemChave")}) {
        SCOPED_TRACE(tabela.toStdString());
        Table t(tabela);
        t.Open();
        t.Append();
        t[tabela == "Contagem" ? "Codigo" : "Grupo"].SetAsInteger(1);
        t["Nome"].SetAsString("a cursor");
        t.Post();
        const qint64 doCursor = t["Num"].AsInteger();
        EXPECT_GT(doCursor, 0);
        t.Close();
        const QString chave = tabela == "Contagem" ? "Codigo" : "Grupo";
        banco().executa(QStringLiteral("INSERT INTO %1 (%2, Nome) VALUES (2, 'b solta')").arg(tabela, chave));
        banco().executa(QStringLiteral("INSERT INTO %1 (%2, Nome) SELECT %2 + 10, 'c ' || Nome FROM %1 ORDER BY %2").arg(tabela, chave));
        t.Open();
        t.Append();
        t[chave].SetAsInteger(50);
        t["Nome"].SetAsString("d cursor");
        t.Post();
        esperaCrescentes(numeros(tabela), 5);
        EXPECT_EQ(numeros(tabela).first(), doCursor);
    }
}

TEST_P(Contador, TabelaDeTrabalhoTambem)
{
    const DefTabela def = Tabela("ContagemTrabalho").str("Nome", 20).autoinc("Num");
    Catalogo::global().define(def);
    banco().criaTabelaTemporaria(def);
    banco().executa("INSERT INTO ContagemTrabalho (Nome) VALUES ('a'), ('b'), ('c')");
    esperaCrescentes(numeros("ContagemTrabalho"), 3);
}

// Tables made before: without the column (it is added), and with a plain
// integer column whose rows written outside the cursor hold none. Their
// rows are numbered once, after the highest, and what comes next follows.
TEST_P(Contador, TabelaAntigaNumeradaUmaVez)
{
    struct Caso {
        const char* nome;
        const char* criacao;
        const char* linhas;
    };
    const Caso casos[] = {
        {"sem a coluna", "CREATE TABLE Contagem (Codigo INTEGER NOT NULL PRIMARY KEY, Nome VARCHAR(20))",
         "INSERT INTO Contagem (Codigo, Nome) VALUES (1, 'a'), (2, 'b'), (3, 'c')"},
        {"coluna comum", "CREATE TABLE Contagem (Codigo INTEGER NOT NULL PRIMARY KEY, Nome VARCHAR(20), Num INTEGER)",
         "INSERT INTO Contagem (Codigo, Nome, Num) VALUES (1, 'a', 7), (2, 'b', NULL), (3, 'c', NULL)"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        banco().apagaTabela("Contagem");
        banco().executa(caso.criacao);
        banco().executa(caso.linhas);
        banco().esqueceTabelas();
        banco().garanteTabela("Contagem");
        const QList<qint64> antes = numeros("Contagem");
        ASSERT_EQ(antes.size(), 3);
        QSet<qint64> distintos(antes.begin(), antes.end());
        EXPECT_EQ(distintos.size(), 3) << ::testing::PrintToString(antes);
        EXPECT_FALSE(distintos.contains(-1));
        if (QString(caso.nome) == "coluna comum") {
            EXPECT_EQ(antes.first(), 7); // a number already given is kept
        }

        // Another connection's first use changes nothing; what it inserts
        // comes after all of them.
        auto outra = amb().outraConexao();
        outra->garanteTabela("Contagem");
        outra->executa("INSERT INTO Contagem (Codigo, Nome) VALUES (4, 'd')");
        const QList<qint64> depois = numeros("Contagem");
        ASSERT_EQ(depois.size(), 4);
        EXPECT_EQ(depois.mid(0, 3), antes);
        EXPECT_GT(depois[3], *std::max_element(antes.begin(), antes.end()));
    }
}

// PostgreSQL: an append takes no savepoint of its own. A repeated key is
// skipped by the INSERT and leaves the chain whole; any other failure ends
// the chain, and its commit says so instead of keeping half of it.
TEST_P(Contador, InclusaoQueFalhaSemSerChaveNaoDeixaMetadeDaCadeia)
{
    if (GetParam() != Motor::PostgreSQL)
        GTEST_SKIP() << "SQLite stores the value as it comes";
    Table t("Contagem");
    t.Open();
    auto inclui = [&](int codigo, double valor) {
        t.Append();
        t["Codigo"].SetAsInteger(codigo);
        t["Nome"].SetAsString("x");
        t["Valor"].SetAsFloat(valor);
        t.Post();
    };
    bool confirmou = false;
    try {
        Transacao tr(banco());
        inclui(1, 1);
        EXPECT_THROW(inclui(1, 1), ErroChaveDuplicada);
        t.Cancel();
        inclui(2, 1);
        EXPECT_THROW(inclui(3, 1e17), ErroBanco); // beyond what the column holds
        t.Cancel();
        try {
            inclui(4, 1);
        } catch (const ErroBanco&) {
        }
        tr.confirma();
        confirmou = true;
    } catch (const ErroBanco&) {
    }
    EXPECT_FALSE(confirmou);
    EXPECT_FALSE(banco().emTransacao());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Contagem").toInt(), 0);
}

KRAV_NOS_DOIS_MOTORES(Contador);

} // namespace
