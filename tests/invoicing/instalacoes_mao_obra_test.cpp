// When the save opens a labour dialog, and when a labour companion is made.
#include "invoicing/mao_de_obra/instalacoes_mao_obra.h"

#include <gtest/gtest.h>

using namespace krav;
using namespace krav::instalacoes;

namespace {

// One row per situation, with the answer compared as an enum value. The rows differ from a plain
// one (installation 8, history 51, type 1, nature 5102, duplicates rewritten) in as few fields as
// possible, so a failing row points at the condition that moved.
TEST(MaoDeObra, DialogoDaGravacao)
{
    using D = DialogoMaoDeObra;
    // The braces in the table fill SituacaoMaoDeObra by position, so a field added or moved in
    // that struct silently shifts the values of these rows.
    struct Caso {
        const char* nome;
        SituacaoMaoDeObra s;
        D esperado;
    };
    // filial MaoObra, fat, hist, tipo, natureza, regrava, parametro
    const Caso casos[] = {
        {"filial sem mao de obra", {false, 8, 51, 1, 5102, true, false}, D::Nenhum},
        {"207 historico 69 tipo 3: itens", {false, 207, 69, 3, 5102, true, false}, D::Itens},
        {"207 historico 69 tipo 1: nada", {false, 207, 69, 1, 5102, true, false}, D::Nenhum},
        {"207 com filial de mao de obra, outro historico: linha", {true, 207, 51, 1, 5102, true, false}, D::Linha},
        {"natureza de servico 6124", {true, 8, 51, 1, 6124, true, false}, D::Nenhum},
        {"alteracao sem regravar duplicatas", {true, 8, 51, 1, 5102, false, false}, D::Nenhum},
        {"natureza de 3", {true, 8, 51, 1, 3102, true, false}, D::Nenhum},
        {"8: itens", {true, 8, 51, 1, 5102, true, false}, D::Itens},
        {"162: itens na gravacao", {true, 162, 51, 1, 5102, true, false}, D::Itens},
        {"205: linha na gravacao", {true, 205, 51, 1, 5102, true, false}, D::Linha},
        {"instalacao fora da lista com o parametro: itens", {true, 1, 51, 1, 5102, true, true}, D::Itens},
        {"instalacao fora da lista: linha", {true, 1, 51, 1, 5102, true, false}, D::Linha},
        {"172 tipo 2: nada", {true, 172, 51, 2, 5102, true, false}, D::Nenhum},
        {"116 so em 5902 e 6902", {true, 116, 51, 1, 5102, true, false}, D::Nenhum},
        {"116 em 6902", {true, 116, 51, 1, 6902, true, false}, D::Itens},
        {"5 so em 1902 e 2902", {true, 5, 51, 1, 2902, true, false}, D::Itens},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(dialogoMaoDeObra(c.s), c.esperado);
    }
    // The companion follows its own list. 205 asks for the line dialog at the save and leaves the
    // items for the companion, while 162 has already asked for the items at the save, so it must
    // answer false here.
    EXPECT_TRUE(itensMaoDeObraNaCompanheira(205));
    EXPECT_TRUE(itensMaoDeObraNaCompanheira(207));
    EXPECT_FALSE(itensMaoDeObraNaCompanheira(162));
}

TEST(MaoDeObra, NotaCompanheira)
{
    // Moeda() in the rows is a zero total. Installation 7 refuses it, while installation 8 with
    // type 3 still makes the companion.
    const Moeda total = Moeda::deInteiro(100);
    struct Caso {
        const char* nome;
        SituacaoCompanheira s;
        bool faz;
    };
    // filial MaoObra, fat, hist, tipo de origem, total
    const Caso casos[] = {
        {"176 nunca", {true, 176, 51, 1, total}, false},
        {"7 so com total", {true, 7, 51, 3, Moeda()}, false},
        {"7 com total", {true, 7, 51, 1, total}, true},
        {"demais: tipo 3 sem total", {true, 8, 51, 3, Moeda()}, true},
        {"demais: filial sem mao de obra", {false, 8, 51, 1, total}, false},
        {"172 so de tipo 1", {true, 172, 51, 3, total}, false},
        {"172 tipo 1", {true, 172, 51, 1, total}, true},
        {"207 historico 69 sem a filial", {false, 207, 69, 3, Moeda()}, true},
        {"207 outro historico", {true, 207, 51, 1, total}, false},
    };
    // The two 207 rows show that history 69 decides there: without the labour branch it makes the
    // companion, and with the branch but history 51 it does not.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(fazNotaMaoDeObra(c.s), c.faz);
    }
}

} // namespace
