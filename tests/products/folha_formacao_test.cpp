/*
 * Prints the price-formation sheet of one client price row through a text print engine and checks
 * what lands in a file. The fixture registers the price tables, writes a product, its formula, the
 * component costs and the price row, and points the engine at that file. Each printing test then
 * queues its dialog answers, calls the print function with the key of a price row and reads the
 * file back. The queue has to be filled before the call, because the dialogs open inside it. The
 * last test skips printing and checks the sheet tables themselves.
 */
#include "products/folha_formacao.h"

#include "core/contexto.h"
#include "data/consulta_linhas.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"
#include "products/precos_cliente.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/linhas_teste.h"

#include <QDialog>

using namespace krav;
using teste::Casa;
using teste::linha;

namespace {

class FolhaFormacao : public teste::TesteFilial, public teste::MotorTeste {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasPrecos();
        contexto().FatModNf = 162;
        // An empty printer list keeps the run independent of the printers installed on the
        // machine. The port is a file path, so what would go to a printer can be read back as
        // bytes.
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.DestinoImpressao = 'I';
        motor.PortaImpressora = caminho("saida.prn");
        motor.LinhasPorPagina = 66;
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "Tinta"}, {"REFERENCIA", "REF-10"},
                                       {"LISTA9", 10.0}, {"LISTA10", 5.0}});
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 11}, {"NOME1", "Comp A"}, {"UNID_PAD", "KG"}, {"ULTIMOCUST", 2.0}});
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 12}, {"NOME1", "Comp B"}, {"UNID_PAD", "KG"}, {"ULTIMOCUST", 4.0}});
        // The formula cost gives 50 / 10 = 5.00 per unit, while the components below give 5 x 2.00
        // + 2.5 x 4.00 = 20 for 10 units, or 2.00. The two differ, so a test can tell which of
        // them a printed figure came from.
        teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F1"}, {"Cod_Reduz", 10}, {"UltimoCusto", 50.0}, {"QtdTotal", 10.0}});
        teste::gravaLinha("Formulai", {{"Filial", 1}, {"Formula", "F1"}, {"OrdComp", 1}, {"Componente", 11}, {"Quantidade", 5.0}});
        teste::gravaLinha("Formulai", {{"Filial", 1}, {"Formula", "F1"}, {"OrdComp", 2}, {"Componente", 12}, {"Quantidade", 2.5}});
        teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 7}, {"Cod_Reduz", 10}, {"Formula", "F1"}, {"PRECO", 10.0},
                                       {"Margem", 10.0}, {"Icms", 17.0}, {"MP135", 6.5}, {"Per_Comis1", 5.0}});
    }
    teste::DialogosRoteiro roteiro;
};

TEST_P(FolhaFormacao, FormulaComSugestaoEMargem)
{
    // Rejecting the printer-type dialog does not stop the job: the print call goes on to the
    // confirmation with the engine settings made in SetUp.
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    PrecoClienteLogica l;
    ASSERT_TRUE(ImprimeFolhaFormacao(motor, l, {1, 7, 10, "F1"}));

    constexpr int L = 80;
    // Quantities are per unit of formula: 5 / 10 = 0.5 and 2.5 / 10 = 0.25, each costing 1.00, so
    // the subtotal is 2.00, with 10% and 5% of it below. The suggestion agrees with 5.00 x 1.15 =
    // 5.75, not with the subtotal. The difference is (10 - 5.75) / 5.75 = 73.91%. The margin is
    // what the price leaves: 10 - 2.00 - 1.70 - 0.65 - 0.50 - 1.00 = 4.15.
    const QByteArray esperado =
        linha(L, {{1, "REFERENCIA: REF-10"}}) + teste::tracos(L)
        + linha(L, {{1, "CODIGO"}, {8, "REFERENCIA"}, {45, "UN   CUSTO KG  QUANTIDADE   CUSTO R$"}}) + teste::tracos(L)
        + linha(L, {{1, "000011"}, {8, "Comp A"}, {45, "KG"}, {50, "    2,00"}, {60, "    0,5000"}, {71, "    1,0000"}})
        + linha(L, {{1, "000012"}, {8, "Comp B"}, {45, "KG"}, {50, "    4,00"}, {60, "    0,2500"}, {71, "    1,0000"}})
        + linha(L, {{8, "Sub total:"}, {71, "    2,0000"}})
        + linha(L, {{8, "Perda 10,00"}, {71, "    0,2000"}})
        + linha(L, {{8, "Indice  5,00"}, {71, "    0,1000"}})
        + linha(L, {{8, "Preco sugerido"}, {71, "    5,7500"}})
        + linha(L, {{8, "Preco negociado"}, {71, "   10,0000"}})
        + linha(L, {{8, "Diferenca custo / venda"}, {75, " 73,91"}}) + teste::tracos(L) + linha(L, {})
        + linha(L, {{15, "FORMACAO DA MARGEM DE CONTRIBUICAO"}}) + linha(L, {})
        + linha(L, {{1, "Preco de venda"}, {62, "100,00%"}, {71, "     10,00"}})
        + linha(L, {{1, "Materia prima"}, {63, "20,00%"}, {71, "      2,00"}})
        + linha(L, {{1, "Icms sobre preco de venda"}, {63, "17,00%"}, {71, "      1,70"}})
        + linha(L, {{1, "Impostos federais sobre venda"}, {63, " 6,50%"}, {71, "      0,65"}})
        + linha(L, {{1, "Comissao representante"}, {63, " 5,00%"}, {71, "      0,50"}})
        + linha(L, {{1, "Lucro desejado"}, {63, "10,00%"}, {71, "      1,00"}})
        + linha(L, {{1, "Margem de contribuicao"}, {63, "41,50%"}, {71, "      4,15"}});
    const QByteArray saida = le(caminho("saida.prn"));
    // The comparison starts at the reference line, so whatever heading the engine prints before it
    // is left out of the check.
    const int inicio = saida.indexOf("REFERENCIA: REF-10");
    ASSERT_GE(inicio, 0) << saida.toStdString();
    EXPECT_EQ(saida.mid(inicio, esperado.size()), esperado);
    // After the expected block just white space may follow, or a remainder that begins with a
    // blank line.
    EXPECT_TRUE(saida.mid(inicio + esperado.size()).trimmed().isEmpty() || saida.mid(inicio + esperado.size()).startsWith(" \r\n"));
    // The sheet saved the row first: the formula holds its suggestion.
    EXPECT_EQ(ConsultaValor(banco(), "SELECT PrecoSugerido FROM Formula WHERE Filial = 1 AND Formula = 'F1'", {}).toDouble(), 5.75);
}

TEST_P(FolhaFormacao, NaoConfirmadaNaoEscreve)
{
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Nao);
    PrecoClienteLogica l;
    EXPECT_FALSE(ImprimeFolhaFormacao(motor, l, {1, 7, 10, "F1"}));
    // Declining at the confirmation must leave no output at all, so the whole file is checked and
    // not just the sheet body.
    EXPECT_TRUE(le(caminho("saida.prn")).isEmpty());
}

TEST_P(FolhaFormacao, FichaMostraAReferenciaDoComponenteOuADoFornecedor)
{
    teste::gravaLinha("Fichatec", {{"Filial", 1}, {"Cod_Reduz", 10}, {"COMPLFICHA", "01"}, {"PecasPorPlaca", 1.0}});
    teste::gravaLinha("Fichatit", {{"Filial", 1}, {"Cod_Reduz", 10}, {"COMPLFICHA", "01"}, {"Sequencia", 1}, {"Componente", 11},
                                   {"Quantidade", 2.0}});
    // Both references are filled with different texts. With one of them empty, a fallback to the
    // other would look like the right choice.
    banco().executa("UPDATE Estproma SET REFERENCIA = ?, RefFornec = ? WHERE Filial = 1 AND Cod_Reduz = 11", {"R-11", "FORN-11"});
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 8}, {"Cod_Reduz", 10}, {"Formula", ""}, {"PRECO", 10.0}});
    // The installation number decides which reference the component line shows: 172 prints the
    // supplier's, FORN-11, and 198 the component's own, R-11. The data stay the same in both
    // rounds.
    const std::pair<int, const char*> casos[] = {{172, "FORN-11"}, {198, "R-11"}};
    for (const auto& [instalacao, referencia] : casos) {
        contexto().FatModNf = instalacao;
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
        PrecoClienteLogica l;
        ASSERT_TRUE(ImprimeFolhaFormacao(motor, l, {1, 8, 10, ""}));
        const QByteArray saida = le(caminho("saida.prn"));
        // Cutting at 58 characters keeps the code, reference, unit and cost and drops the quantity
        // column at 60, which this test does not fix.
        EXPECT_TRUE(saida.contains(linha(80, {{1, "000011"}, {8, referencia}, {45, "KG"}, {50, "    2,00"}}).left(58)))
            << instalacao << saida.toStdString();
    }
}

// The sheet tables made by the price tables alone hold the production
// order's whole sheet: its header fields and components that share a
// sequence under different component orders.
TEST_P(FolhaFormacao, FichaDosPrecosTemALinhaDaOrdemDeProducao)
{
    teste::gravaLinha("Fichatec", {{"Filial", 1}, {"Cod_Reduz", 10}, {"COMPLFICHA", "01"}, {"Referencia", "REF-F"}});
    // Orders 1 and 2 give components 11 and 12 under the same sequence 1. Both rows must be
    // stored, so the component order has to take part in what makes a row unique; otherwise the
    // second insert would clash with the first.
    for (int ordem : {1, 2})
        teste::gravaLinha("Fichatit", {{"Filial", 1}, {"Cod_Reduz", 10}, {"COMPLFICHA", "01"}, {"OrdComp", ordem},
                                       {"Sequencia", 1}, {"Componente", 10 + ordem}, {"Quantidade", 1.0}});
    EXPECT_EQ(ConsultaValor(banco(), "SELECT COUNT(*) FROM Fichatit WHERE Filial = 1 AND Cod_Reduz = 10 AND Sequencia = 1", {})
                  .toInt(),
              2);
    EXPECT_EQ(ConsultaValor(banco(), "SELECT Referencia FROM Fichatec WHERE Filial = 1 AND Cod_Reduz = 10", {}).toString().trimmed(),
              "REF-F");
}

KRAV_NOS_DOIS_MOTORES(FolhaFormacao);

} // namespace
