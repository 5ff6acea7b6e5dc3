/*
 * Runs the product searches on both database engines. The list search types text into one of three
 * boxes and checks where a list filtered to one branch then stands. The advanced search goes
 * through its window, where a scripted dialog chooses a row or closes without one. The chosen code
 * comes back as the result and also through contexto().ProdutoPesquisado, so both are checked.
 */
#include "products/busca_produto.h"
#include "products/TfoPesqAvancadaProdutos.h"
#include "support/dialogos_roteiro.h"

#include "core/contexto.h"
#include "data/dataset.h"
#include "products/tabelas_estoque.h"
#include "support/ambiente_teste.h"
#include "support/linhas_teste.h"

#include <QLineEdit>
#include <QPushButton>

using namespace krav;

namespace {

class BuscaDeProduto : public krav::teste::TesteMotores {};

TEST_P(BuscaDeProduto, CodigoExatoNomeEReferenciaMaisProximos)
{
    banco();
    registraTabelasEstoque();
    const struct {
        int codigo;
        const char* nome;
        const char* ref;
        int filial;
    } produtos[] = {{10, "PARAFUSO", "R-300", 1}, {20, "arruela", "R-100", 1}, {30, "PORCA", "R-200", 1}, {25, "BROCA", "R-150", 2}};
    for (const auto& p : produtos)
        teste::gravaLinha("Estproma", {{"Filial", p.filial}, {"Cod_Reduz", p.codigo}, {"NOME1", p.nome}, {"REFERENCIA", p.ref}});
    Table lista("Estproma");
    lista.SetFilter("Filial = ?", {1});
    lista.Open();
    BuscaProdutoLogica busca(lista, 1);
    struct Caso {
        BuscaProduto caixa;
        const char* texto;
        bool achou;
        int codigo; ///< where the list stands after typing
    };
    // The rows share one list, so their order counts: the two codes that fail leave it on 30,
    // where the first row put it. "R-12" is no stored reference and moves to the next one, R-200,
    // product 30; R-150 would be nearer, but it belongs to branch 2.
    const Caso casos[] = {
        {BuscaProduto::Codigo, "30", true, 30},
        {BuscaProduto::Codigo, "25", false, 30},   // another branch's product
        {BuscaProduto::Codigo, "3x", false, 30},   // no number: stays
        {BuscaProduto::Descricao, "PAR", true, 10},
        {BuscaProduto::Descricao, "ARR", true, 20}, // without regard to case
        {BuscaProduto::Referencia, "R-12", true, 30},
        {BuscaProduto::Referencia, "R-300", true, 10},
    };
    for (const Caso& c : casos) {
        // Entering the box switches the list to that box's index and has to come before typing,
        // which searches by it.
        busca.entra(c.caixa);
        EXPECT_EQ(lista.IndexName().toLower(), indiceDaBusca(c.caixa).toLower()) << c.texto;
        EXPECT_EQ(busca.digita(c.caixa, c.texto), c.achou) << c.texto;
        EXPECT_EQ(lista["Cod_Reduz"].AsInteger(), c.codigo) << c.texto;
    }
}

TEST_P(BuscaDeProduto, PesquisaAvancadaSoMudaComEscolha)
{
    banco();
    registraTabelasEstoque();
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "PARAFUSO SEXTAVADO"}});
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 20}, {"NOME1", "porca sextavada"}});
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 30}, {"NOME1", "ARRUELA"}});
    contexto().FilialAtual = 1;
    // 99 stands for an earlier choice: closing with Button1 must leave it, and the result then
    // tests false.
    contexto().ProdutoPesquisado = 99;
    {
        teste::DialogosRoteiro roteiro;
        roteiro.dialogo("TfoPesqAvancadaProdutos", [](QDialog& d) {
            auto& p = static_cast<TfoPesqAvancadaProdutos&>(d);
            EXPECT_EQ(p.qrPesq.RecordCount(), 2);
            p.Button1->click();
            return p.result();
        });
        EXPECT_FALSE(PesquisaAvancadaProdutos("sextav"));
        EXPECT_EQ(contexto().ProdutoPesquisado, 99);
    }
    teste::DialogosRoteiro roteiro;
    roteiro.dialogo("TfoPesqAvancadaProdutos", [](QDialog& d) {
        auto& p = static_cast<TfoPesqAvancadaProdutos&>(d);
        // The window opens on product 10; one step on is product 20, which the double click
        // accepts.
        p.qrPesq.Next();
        p.DBGrid1DblClick();
        return p.result();
    });
    EXPECT_EQ(PesquisaAvancadaProdutos("SEXTAV"), 20);
    EXPECT_EQ(contexto().ProdutoPesquisado, 20);
}

TEST_P(BuscaDeProduto, PesquisaAvancadaLiteralComOuSemCaixa)
{
    banco();
    registraTabelasEstoque();
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "Tinta 50% Azul"}});
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 20}, {"NOME1", "TINTA 500 AÇO"}});
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 30}, {"NOME1", "tinta_aco"}});
    contexto().FilialAtual = 1;
    struct Caso {
        const char* texto;
        bool comCaixa;
        int achados;
    };
    // As a wildcard "50%" would also match "TINTA 500 AÇO", and "_" would match all three names;
    // each finds just one. "aco" without case finds both "AÇO" and "aco", while "AÇO" with case
    // finds only itself.
    const Caso casos[] = {
        {"50%", false, 1}, {"50%", true, 1},      // '%' is itself
        {"a_a", false, 1}, {"_", true, 1},        // and so is '_'
        {"tinta", false, 3}, {"tinta", true, 1},  // case folded or kept
        {"aco", false, 2}, {"AÇO", true, 1},      // accents folded or kept
    };
    for (const Caso& c : casos) {
        TfoPesqAvancadaProdutos p;
        p.abre(QString::fromUtf8(c.texto), c.comCaixa);
        EXPECT_EQ(p.qrPesq.RecordCount(), c.achados) << c.texto << " " << c.comCaixa;
    }
}

KRAV_NOS_DOIS_MOTORES(BuscaDeProduto);

} // namespace
