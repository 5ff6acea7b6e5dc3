/*
 * Checks reading and writing of per-branch parameters through the cache that sits in front of the
 * ParametrosEmpresa table. Values written with GravaParametro are visible to the next read, but
 * rows inserted by another connection appear only after LiberaCacheParametros. The single readers
 * and LeParametros must agree on the same rows, and a name that is absent reads as false or empty.
 * Database errors are shown in a dialog and do not reach the caller as exceptions.
 */
#include "data/sessao.h"
#include "services/parametros.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class Parametros : public teste::TesteMotores {
protected:
    // The cache can outlive the database of one test, so it is dropped before and after; otherwise
    // values from one engine's run could answer reads in the next.
    void SetUp() override
    {
        TesteMotores::SetUp();
        LiberaCacheParametros();
        banco();
    }
    void TearDown() override
    {
        LiberaCacheParametros();
        TesteMotores::TearDown();
    }
};

TEST_P(Parametros, LePorNomeExatoNaFilialPedida)
{
    Banco& b = banco();
    // The table does not exist yet: the first write creates it.
    GravaParametro(b, "1", "PermiteExcluirProdutos", 1, true, 0, "");
    GravaParametro(b, "1", "DirImpTmp", 2, false, 0, "/var/spool/krav");
    // The same name holds a different text in each branch, so a read that mixed branches up would
    // return the wrong folder.
    GravaParametro(b, "2", "DirImpTmp", 2, false, 0, "/srv/filial2");
    GravaParametro(b, "2", "PermiteExcluirProdutos", 1, false, 0, "");

    struct Caso {
        const char* filial;
        const char* nome;
        bool booleano;
        const char* texto;
    };
    // Branch 1 is read first: branch 2 must still get its own rows.
    const Caso casos[] = {
        {"1", "PermiteExcluirProdutos", true, ""},
        {"1", "DirImpTmp", false, "/var/spool/krav"},
        {"1", "permiteexcluirprodutos", false, ""}, // letter case counts
        {"1", "Ausente", false, ""},
        {"2", "PermiteExcluirProdutos", false, ""},
        {"2", "DirImpTmp", false, "/srv/filial2"},
        {"-ZERO-", "DirImpTmp", false, "/var/spool/krav"}, // every branch: the first in key order
        {"3", "DirImpTmp", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.filial) + " " + c.nome);
        EXPECT_EQ(LeParametroBooleano(b, c.filial, c.nome), c.booleano);
        // Starts with an old value to show that an absent parameter overwrites it with an empty
        // text. A failed read, tested further down, leaves it alone.
        QString texto = "antigo";
        LeParametroTexto(b, c.filial, c.nome, texto);
        EXPECT_EQ(texto, QString(c.texto));
        // The list reader must give the same answer as the two single readers, and one entry even
        // when the name is absent.
        const std::vector<ValorParametroLido> v = LeParametros(b, c.filial, {c.nome});
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].booleano, c.booleano);
        EXPECT_EQ(v[0].texto, QString(c.texto));
    }
    // Several names at once answer in the order asked, absent ones empty.
    const std::vector<ValorParametroLido> v = LeParametros(b, "1", {"DirImpTmp", "Ausente", "PermiteExcluirProdutos"});
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].texto, "/var/spool/krav");
    EXPECT_FALSE(v[1].booleano);
    EXPECT_EQ(v[1].texto, "");
    EXPECT_TRUE(v[2].booleano);
}

TEST_P(Parametros, ValorGravadoVistoNaLeituraSeguinte)
{
    Banco& b = banco();
    // No table at all: reads answer absent, without complaint.
    EXPECT_FALSE(LeParametroBooleano(b, "1", "NumeroPedidoPorVendedor"));
    EXPECT_EQ(LeParametroTexto(b, "1", "NumeroPedidoPorVendedor"), "");

    GravaParametro(b, "1", "NumeroPedidoPorVendedor", 8, true, 0, "");
    EXPECT_TRUE(LeParametroBooleano(b, "1", "NumeroPedidoPorVendedor"));

    // Writing the same name again updates its row, so the count below stays at 1. The last three
    // arguments are the boolean, numeric and text values: false, 5 and "texto".
    GravaParametro(b, "1", "NumeroPedidoPorVendedor", 8, false, 5, "texto");
    EXPECT_FALSE(LeParametroBooleano(b, "1", "NumeroPedidoPorVendedor"));
    EXPECT_EQ(LeParametroTexto(b, "1", "NumeroPedidoPorVendedor"), "texto");
    EXPECT_EQ(b.escalar("SELECT COUNT(*) FROM ParametrosEmpresa").toInt(), 1);
    EXPECT_EQ(b.escalar("SELECT ValorNumerico FROM ParametrosEmpresa").toDouble(), 5.0);
    EXPECT_EQ(b.escalar("SELECT DescParametro FROM ParametrosEmpresa").toString(), "NumeroPedidoPorVendedor");

    // Another station's write is seen once the cache is dropped.
    auto outra = amb().outraConexao();
    // Inserted directly through another connection, so nothing tells this process's cache about
    // the new row.
    outra->executa("INSERT INTO ParametrosEmpresa (Filial, CodParametro, NomeParametro, ValorBoolean) "
                   "VALUES (1, 10, 'VendedorUnicoPorCliente', ?)",
                   {true});
    // Still answered from the cached rows, in which the name is absent; the same read gives true
    // once the cache is dropped.
    EXPECT_FALSE(LeParametroBooleano(b, "1", "VendedorUnicoPorCliente"));
    LiberaCacheParametros();
    EXPECT_TRUE(LeParametroBooleano(b, "1", "VendedorUnicoPorCliente"));
}

TEST_P(Parametros, ErroDoBancoMostradoELidoComoAusente)
{
    // A company whose parameters name something that is not a table.
    auto quebrada = amb().outraConexao("OUTRA");
    // The view takes the table's name but offers only the column x, so the parameter columns
    // cannot be read or written.
    quebrada->executa("CREATE VIEW ParametrosEmpresa AS SELECT 1 AS x");
    DialogosRoteiro roteiro;
    // One message for each of the three reading calls, since a failed opening is not remembered
    // and the next read tries again. LeParametros shows one message for its two names, and the
    // write adds the last.
    roteiro.mensagem(Casa::contem("Erro na abertura da sessão de parametros : "), Botao::Ok)
        .mensagem(Casa::contem("Erro na abertura da sessão de parametros : "), Botao::Ok) // tried again
        .mensagem(Casa::contem("Erro na abertura da sessão de parametros : "), Botao::Ok)
        .mensagem(Casa::contem("Erro na atualização da tabela de parametros "), Botao::Ok);
    EXPECT_FALSE(LeParametroBooleano(*quebrada, "1", "CAPSAutomaticoCadClifor"));
    QString texto = "antigo";
    LeParametroTexto(*quebrada, "1", "CodPaisPadraoCadClifor", texto);
    // On an error the output argument keeps what the caller put in it, unlike the absent case,
    // which empties it.
    EXPECT_EQ(texto, "antigo");
    const std::vector<ValorParametroLido> v = LeParametros(*quebrada, "1", {"CAPSAutomaticoCadClifor", "CodPaisPadraoCadClifor"});
    // There is still one entry per name after a failure, so callers can index the result by
    // position.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FALSE(v[0].booleano);
    EXPECT_EQ(v[1].texto, "");
    // The failed write is reported through the fourth scripted message; the call itself returns
    // normally.
    GravaParametro(*quebrada, "1", "CAPSAutomaticoCadClifor", 3, true, 0, "");
}

KRAV_NOS_DOIS_MOTORES(Parametros);

} // namespace
