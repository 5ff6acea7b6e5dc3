/*
 * Checks the percentage adjustment of prices: the arithmetic on single values, then a run over
 * stored prices. A run is limited to one branch and one Nivel4 value, and changes both the
 * products' list prices and the clients' own prices. The fixture stores rows that match next to
 * rows that differ in branch or level, and valores() reads them all back as one list so that stray
 * changes show up.
 */
#include "products/reajuste_precos.h"

#include "core/contexto.h"
#include "data/consulta_linhas.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

using namespace krav;
using teste::Casa;

namespace {

Moeda m(const char* t) { return Moeda::deDouble(QString::fromLatin1(t).toDouble()); }

TEST(ReajustePrecos, Arredondamento)
{
    // 1.2345 plus 10 % is 1.35795, which has to round up to 1.358; cutting off digits would give
    // 1.357 or 1.3579. A negative percentage lowers the price: 2 less 10 % is 1.8.
    EXPECT_EQ(PrecoReajustado(m("1.2345"), m("10")), m("1.358"));
    EXPECT_EQ(PrecoReajustado(m("2"), m("-10")), m("1.8"));
}

class ReajusteBanco : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasPrecos();
        // Product 1 of branch 1 is the one to be adjusted. The next two rows each differ in one
        // respect, the level or the branch.
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 1}, {"Nivel4", "001"}, {"LISTA1", 1.2345}});
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 2}, {"Nivel4", "002"}, {"LISTA1", 3.0}});
        teste::gravaLinha("Estproma", {{"Filial", 2}, {"Cod_Reduz", 1}, {"Nivel4", "001"}, {"LISTA1", 4.0}});
        // Same client and product twice, differing only in Formula, so an update that picked a
        // single row per client and product would be caught.
        for (const char* f : {"", "F1"})
            teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 7}, {"Cod_Reduz", 1}, {"Formula", f}, {"PRECO", 2.0}});
        teste::gravaLinha("Precocli", {{"Filial", 2}, {"Cod_Clifor", 7}, {"Cod_Reduz", 1}, {"Formula", ""}, {"PRECO", 2.0}});
    }
    // The ORDER BY clauses fix the positions the expected lists rely on: three list prices by
    // branch and product, then three client prices by branch and formula.
    QList<double> valores()
    {
        QList<double> r;
        ConsultaLinhas(banco(), "SELECT LISTA1 FROM Estproma ORDER BY Filial, Cod_Reduz", {},
                       [&](const LinhaConsulta& l) { r << l.real(0); });
        ConsultaLinhas(banco(), "SELECT PRECO FROM Precocli ORDER BY Filial, Formula", {},
                       [&](const LinhaConsulta& l) { r << l.real(0); });
        return r;
    }
};

TEST_P(ReajusteBanco, NivelDaFilialTudoOuNada)
{
    {
        teste::DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma reajuste de preço ?"), Botao::Sim);
        // Zero percent returns false even though the question was answered with yes.
        EXPECT_FALSE(ConfirmaReajuste("001", Moeda())); // 0 %: the screen stays open
        r.mensagem(Casa::texto("Confirma reajuste de preço ?"), Botao::Sim);
        // Confirming also carries out the adjustment: the prices are read right afterwards with no
        // other call between. 1.2345 becomes 1.358 and both client prices of 2.0 become 2.2.
        EXPECT_TRUE(ConfirmaReajuste("001", m("10")));
    }
    // Both formulas of the client follow; other branches and levels do not.
    EXPECT_EQ(valores(), (QList<double>{1.358, 3.0, 4.0, 2.2, 2.2, 2.0}));

    // A price that cannot be adjusted stops the run with nothing written.
    banco().executa("UPDATE Precocli SET PRECO = 900000000000000 WHERE Filial = 1 AND Formula = 'F1'");
    // Ten percent on 9e14 would be 9.9e14, and the run must throw instead of storing it.
    EXPECT_ANY_THROW(ReajustaPrecosNivel4(banco(), 1, "001", m("10")));
    // Had the other rows been written before the failure, 1.358 would now read 1.4938 and 2.2
    // would read 2.42. The 9e14 is the value the test itself put there.
    EXPECT_EQ(valores(), (QList<double>{1.358, 3.0, 4.0, 2.2, 9e14, 2.0}));
}

KRAV_NOS_DOIS_MOTORES(ReajusteBanco);

} // namespace
