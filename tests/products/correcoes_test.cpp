/*
 * Checks the routines that go over stored data and correct it: order situations, municipality
 * codes of clients and balances of processing lots. The plain functions are tested with tables of
 * values; the database ones write a few rows, run the routine and compare both its returned count
 * and the rows it left. Several tests run the routine a second time, because it must count only
 * what it really changes and so return 0 once the data is right.
 */
#include "products/correcoes.h"

#include "core/contexto.h"
#include "data/consulta_linhas.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/estacao_auxiliar.h"
#include "support/linhas_teste.h"

using namespace krav;

namespace {

// Reads the text as a number with a decimal point, whatever the system's locale, and turns it into
// the fixed-point type the function takes.
Moeda m(const char* t) { return Moeda::deDouble(QString::fromLatin1(t).toDouble()); }

TEST(Correcoes, SituacaoDoPedido)
{
    struct Caso {
        const char *restante, *produzido;
        int inst;
        const char* situacao;
    };
    // Nothing remaining gives "3" even when something was produced. Otherwise any production gives
    // "4" and none gives "2". Installation 172 differs for a negative remainder without
    // production, which counts there as finished: "3" instead of "2".
    const Caso casos[] = {
        {"0", "0", 1, "3"},  {"0", "5", 1, "3"},  {"2", "0", 1, "2"},   {"2", "1", 1, "4"},
        {"-1", "0", 1, "2"}, {"-1", "0", 172, "3"}, {"-1", "1", 172, "4"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(SituacaoPedido(m(c.restante), m(c.produzido), c.inst), c.situacao) << c.restante << " " << c.inst;
    // Only the letters a to z are raised; the accented one stays as it was, which the municipality
    // test below depends on.
    EXPECT_EQ(MaiusculasAZ("Curitiba são"), "CURITIBA SãO");
}

class CorrecoesBanco : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasPrecos();
    }
    // The first value of the query as text. A null also becomes an empty text, so it cannot be
    // told from one here.
    QString texto(const QString& sql) { return ConsultaValor(banco(), sql, {}).toString(); }
};

TEST_P(CorrecoesBanco, SituacaoDosPedidosPorUmaSomaAgrupada)
{
    auto pedido = [](int num, const char* sistema, const char* sit) {
        teste::gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_PdCp", num}, {"Cod_Clifor", 9}, {"SITUACAO", sit}});
    };
    // What remains of an item is its quantity less the delivered and the cancelled, and an order
    // adds up its items.
    auto item = [](int num, int n, double q, double ent, double canc, double prod, const char* sistema = "2") {
        teste::gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_Pdcp", num}, {"Cod_Clifor", 9}, {"Num_Item", n},
                                    {"QUANTIDADE", q}, {"QT_ENTREGE", ent}, {"QT_CANCELA", canc}, {"QT_PRODUCAO", prod}});
    };
    pedido(1, "2", "2");
    // In binary floating point 0.3 - 0.1 - 0.2 leaves a tiny negative number, and the order would
    // not count as finished.
    item(1, 1, 0.3, 0.1, 0.2, 0); // remaining exactly 0 only in fixed point
    item(1, 2, 5, 3, 2, 0);
    pedido(2, "2", "3");
    item(2, 1, 5, 1, 0, 0);
    pedido(3, "2", "2");
    // Remaining 5 - 6 = -1 with 2 in production: the production decides and the situation becomes
    // "4".
    item(3, 1, 5, 6, 0, 2);
    pedido(4, "1", "9"); // purchase orders are left alone
    item(4, 1, 5, 0, 0, 0, "1");
    // Orders 1, 2 and 3 start with a wrong situation and are counted; order 2 has 5 - 1 = 4
    // remaining and no production, so it goes from "3" to "2".
    EXPECT_EQ(CorrigeSituacaoPedidos(banco(), 1, {}, 2), 3);
    EXPECT_EQ(texto("SELECT SITUACAO FROM Pdcps WHERE Num_PdCp = 1"), "3");
    EXPECT_EQ(texto("SELECT SITUACAO FROM Pdcps WHERE Num_PdCp = 2"), "2");
    EXPECT_EQ(texto("SELECT SITUACAO FROM Pdcps WHERE Num_PdCp = 3"), "4");
    EXPECT_EQ(texto("SELECT SITUACAO FROM Pdcps WHERE Num_PdCp = 4"), "9");
    EXPECT_EQ(CorrigeSituacaoPedidos(banco(), 1), 0); // a second run finds nothing to mend
}

TEST_P(CorrecoesBanco, CodigoDoMunicipio)
{
    teste::gravaLinha("UF", {{"SgUF", "PR"}, {"coUF", "41"}});
    teste::gravaLinha("UF", {{"SgUF", "SC"}, {"coUF", "42"}});
    teste::gravaLinha("MUNIC", {{"CoMunicipio", "4106902"}, {"NoMunicipio", "CURITIBA"}});
    // The same name under another state's prefix: the state's 41 must lead to 4106902 and not to
    // this one.
    teste::gravaLinha("MUNIC", {{"CoMunicipio", "4299999"}, {"NoMunicipio", "CURITIBA"}});
    teste::gravaLinha("MUNIC", {{"CoMunicipio", "4205407"}, {"NoMunicipio", "FLORIANÓPOLIS"}});
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 1}, {"ESTADO", "PR"}, {"CIDADE", "cuRitiba"},
                                 {"EST_ENT", "SC"}, {"CID_ENT", "Florianópolis"}, {"CodMuniEnt", "1"}});
    // A misspelt city matches no municipality, and the code already stored must survive.
    teste::gravaLinha("Clifor", {{"Filial", 2}, {"Cod_Clifor", 2}, {"ESTADO", "PR"}, {"CIDADE", "Curitba"}, {"CodMunicipio", "7"}});
    // Counts codes written and not clients: client 1 has two addresses, but only the first finds
    // its city.
    EXPECT_EQ(AtualizaCodigosMunicipio(banco()), 1);
    EXPECT_EQ(texto("SELECT CodMunicipio FROM Clifor WHERE Cod_Clifor = 1"), "4106902");
    // An accented lower-case letter does not meet its capital.
    EXPECT_EQ(texto("SELECT CodMuniEnt FROM Clifor WHERE Cod_Clifor = 1"), "1");
    EXPECT_EQ(texto("SELECT CodMunicipio FROM Clifor WHERE Cod_Clifor = 2"), "7");
}

// A client another station holds in edit is skipped and counted; the
// others of its batch are written, and a later run mends it.
TEST_P(CorrecoesBanco, CodigoDoMunicipioPulaOClienteEmEdicaoNoutraEstacao)
{
    teste::gravaLinha("UF", {{"SgUF", "PR"}, {"coUF", "41"}});
    teste::gravaLinha("MUNIC", {{"CoMunicipio", "4106902"}, {"NoMunicipio", "CURITIBA"}});
    for (int c : {1, 2, 3})
        teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", c}, {"ESTADO", "PR"}, {"CIDADE", "Curitiba"},
                                     {"EST_ENT", "PR"}, {"CID_ENT", "CURITIBA"}});
    // Starts at a value no count can have, so the 1 expected below must have been written by the
    // routine.
    qint64 recusados = -1;
    {
        teste::OutraEstacao outra({"trava", "EMPRESA", "Clifor", "1", "2"});
        // Clients 1 and 3 get two codes each, which makes 4, while the refusals count clients:
        // one, although both its codes are missing.
        EXPECT_EQ(AtualizaCodigosMunicipio(banco(), {}, 1000, &recusados), 4);
        EXPECT_EQ(recusados, 1);
        EXPECT_EQ(texto("SELECT COUNT(*) FROM Clifor WHERE CodMunicipio = '4106902' AND CodMuniEnt = '4106902'"), "2");
        EXPECT_EQ(texto("SELECT COALESCE(CodMunicipio, '') FROM Clifor WHERE Cod_Clifor = 2"), "");
        outra.libera();
    }
    // Once the other station let go, a second run mends it.
    EXPECT_EQ(AtualizaCodigosMunicipio(banco(), {}, 1, &recusados), 2);
    // The count is set anew on each run; the refusal of the first is not carried over.
    EXPECT_EQ(recusados, 0);
    EXPECT_EQ(texto("SELECT CodMunicipio FROM Clifor WHERE Cod_Clifor = 2"), "4106902");
}

TEST_P(CorrecoesBanco, SaldoDosLotes)
{
    const QDate d(2026, 2, 1);
    auto nota = [&](int num, double q) {
        teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", num}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"Dt_Entrada", d},
                                    {"Num_Item", 1}, {"Quantidade", q}, {"Cod_Reduz", 77}});
    };
    // Without a destination the row is the origin, which carries the balance; with one it is a
    // return that draws on that origin. The destination fields are left out, not zeroed, since the
    // origin is found by its null DNum_Nota.
    auto benef = [&](int origem, int destino) {
        QVariantMap v{{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", origem}, {"OTipo_Nota", 1}, {"OData_Ent", d}, {"ONum_Item", 1}};
        if (destino)
            v.insert({{"DCodClifor", 5}, {"DNum_Nota", destino}, {"DTipo_Nota", 1}, {"DData_Ent", d}, {"DNum_Item", 1}});
        teste::gravaLinha("BENEF", v);
    };
    nota(100, 100);
    nota(101, 30);
    nota(102, 20);
    benef(100, 0);
    benef(100, 101);
    benef(100, 102);
    nota(200, 100);
    nota(201, 120);
    benef(200, 0);
    benef(200, 201);
    // The first lot keeps 100 - 30 - 20 = 50. The second returned more than was sent, 100 - 120 =
    // -20, and the negative balance is stored as it is.
    EXPECT_EQ(AtualizaSaldosBeneficiamento(banco(), 1), 2);
    auto saldo = [&](int origem) {
        return ConsultaValor(banco(), "SELECT Saldo FROM BENEF WHERE ONum_Nota = ? AND DNum_Nota IS NULL", {origem}).toDouble();
    };
    EXPECT_EQ(saldo(100), 50.0);
    EXPECT_EQ(saldo(200), -20.0);
    // The origin was written without a product; the run also fills it in from the document's item.
    EXPECT_EQ(ConsultaValor(banco(), "SELECT Cod_Reduz FROM BENEF WHERE ONum_Nota = 100 AND DNum_Nota IS NULL", {}).toInt(), 77);
    EXPECT_EQ(AtualizaSaldosBeneficiamento(banco(), 1), 0);
}

KRAV_NOS_DOIS_MOTORES(CorrecoesBanco);

} // namespace
