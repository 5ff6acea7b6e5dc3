// The client price list (grouped by client, the trade name for one
// installation) and the price-versus-cost report (smallest difference
// first, active products of the level range only): whole pages.
#include "listas_preco_fixture.h"
#include "products/relatorios_precos.h"

using namespace krav;
using teste::Casa;
using teste::linha;
using teste::Linhas;
using teste::tracos;

namespace {

// The two tests that print a report go through roda, which queues the dialogs and hands back the
// written file for a byte-by-byte comparison. The refused client code makes its own script, since
// roda expects a true result.
class RelatoriosPrecos : public teste::ListasPreco {
protected:
    /// The set-up dialog, then "Confirma Emissao"; the bytes written.
    template <class F>
    QByteArray roda(F&& f)
    {
        // Both answers are queued before f runs because the dialogs open inside that call. Closing
        // the set-up with Rejected doesn't cancel the report: f must still return true and the
        // file is read afterwards.
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
        EXPECT_TRUE(f());
        // Nothing left pending proves that both the set-up dialog and the confirmation were really
        // asked.
        EXPECT_EQ(roteiro.pendentes(), 0);
        return le(caminho("saida.prn"));
    }
};

TEST_P(RelatoriosPrecos, ListaPorClienteAgrupadaComFantasiaNaInstalacao150)
{
    // This installation is what adds the trade name to the client heading, as in "100 - JOAO (LOJA
    // J)".
    contexto().FatModNf = 150;
    banco().garanteTabela("Clifor");
    banco().garanteTabela("Formula");
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 100}, {"NOME", "JOAO"}, {"FANTASIA", "LOJA J"}});
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 200}, {"NOME", "MARIA"}, {"FANTASIA", "LOJA M"}});
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F1"}, {"Cod_Reduz", 10}, {"COR", "AZUL"}});
    struct P {
        int cliente, produto;
        const char* formula;
        double preco;
    };
    // Client 100 gets product 12 before product 10, yet the page lists 10 first, so the order
    // can't come from insertion. Client 300 lies past the upper bound "200" and must not appear.
    // The rows with an empty formula leave both FORMULA and COR blank.
    for (const P& p : {P{100, 12, "", 3}, P{100, 10, "F1", 12.5}, P{200, 10, "", 7}, P{300, 10, "", 9}})
        teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", p.cliente}, {"Cod_Reduz", p.produto}, {"Formula", p.formula},
                                       {"PRECO", p.preco}});
    const QByteArray saida = roda([&] { return ImprimeListaPrecoCliente(motor, banco(), "100", "200"); });
    // The 14 given to completa goes with the ten lines built here after the page heading, just as
    // 8 goes with four lines in the cost report. Adding or dropping an expected line means
    // changing that number too.
    const QByteArray esperado =
        teste::topo(132, "LISTA DE PRECO POR CLIENTE", 1)
        + linha(132, {{1, "CODIGO"}, {8, "DESCRICAO DO PRODUTO"}, {54, "UNP"}, {58, "FORMULA"}, {71, "PRECO"}, {83, "COR"}})
        + tracos(132) + linha(132, {{1, "CLIENTE: 100 - JOAO (LOJA J)"}}) + linha(132, {})
        + linha(132, {{1, "000010"}, {8, "ARRUELA"}, {54, "PC"}, {58, "F1"}, {71, "     12,50"}, {83, "AZUL"}})
        + linha(132, {{1, "000012"}, {8, "TINTA"}, {54, "PC"}, {71, "      3,00"}}) + linha(132, {})
        + linha(132, {{1, "CLIENTE: 200 - MARIA (LOJA M)"}}) + linha(132, {})
        + linha(132, {{1, "000010"}, {8, "ARRUELA"}, {54, "PC"}, {71, "      7,00"}}) + teste::completa(14, Linhas);
    EXPECT_EQ(saida, esperado);
}

TEST_P(RelatoriosPrecos, CodigoDeClienteQueNaoENumeroEAvisado)
{
    roteiro.mensagem(Casa::contem("não é um código de cliente válido"), Botao::Ok);
    EXPECT_FALSE(ImprimeListaPrecoCliente(motor, banco(), "12A", "200"));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_P(RelatoriosPrecos, DiferencaEntrePrecoECustoMenorPrimeiroSoAtivosDaFaixa)
{
    auto custo = [this](int codigo, double c) {
        banco().executa("UPDATE Estproma SET ULTIMOCUST = ? WHERE Filial = 1 AND Cod_Reduz = ?", {c, codigo});
    };
    custo(10, 40);   // 100 - 40 = 60
    custo(11, 80);   // 50 - 80 = -30: first
    custo(13, 500);  // inactive: never listed
    custo(12, 1);    // level 2 "002": outside the bounds
    // The same array serves as lower and upper bound, so a product must match it at every level.
    // Index 0 stays empty so that the index equals the level: niveis[2] is "001", which leaves out
    // product 12 with its "002".
    const std::array<QString, 6> niveis{"", "01", "001", "0001", "000", "000000"};
    const QByteArray saida = roda([&] { return ImprimeDiferencaPreco(motor, banco(), niveis, niveis); });
    const QByteArray esperado =
        padrao80("DIFERENCA ENTRE PRECO E CUSTO", 1)
        + linha(80, {{1, "CODIGO"}, {8, "NOME"}, {54, "VENDA"}, {65, "CUSTO"}, {72, "DIFERENCA"}}) + tracos(80)
        + linha(80, {{1, "000011"}, {8, "BUCHA"}, {49, "     50,00"}, {60, "     80,00"}, {71, "    -30,00"}})
        + linha(80, {{1, "000010"}, {8, "ARRUELA"}, {49, "    100,00"}, {60, "     40,00"}, {71, "     60,00"}})
        + teste::completa(8, Linhas);
    EXPECT_EQ(saida, esperado);
}

KRAV_NOS_DOIS_MOTORES(RelatoriosPrecos);

} // namespace
