// The labour dialogs of the invoice save: the labour line's ICMS, the
// items editor kept after its window, and the MP 135 retention with its
// question.
#include "fatura_fixture.h"
#include "data/banco.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/mao_de_obra/mao_de_obra_gravacao.h"
#include "invoicing/mao_de_obra/mao_de_obra_itens.h"
#include "invoicing/tela/movfatura_logica.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

TEST(MaoDeObraNaGravacao, RetencaoMP135)
{
    // Records the amount each question was asked about. The later checks on this list show whether
    // the function asked at all, which the returned amount alone cannot tell.
    QList<Moeda> perguntas;
    auto pergunta = [&](bool resposta) {
        // The answer is captured by value because the returned lambda outlives the parameter. The
        // list stays a reference to the test's own.
        return [&, resposta](Moeda r) {
            perguntas << r;
            return resposta;
        };
    };
    EXPECT_EQ(retencaoMP135MaoDeObra(Moeda::deInteiro(3000), 4.65, false, pergunta(false)), Moeda::deDouble(139.5));
    EXPECT_EQ(perguntas, QList<Moeda>{Moeda::deDouble(139.5)});
    EXPECT_EQ(retencaoMP135MaoDeObra(Moeda::deInteiro(3000), 4.65, false, pergunta(true)), Moeda());
    perguntas.clear();
    // The scripted yes would waive the amount, as it did for 3000.00, so getting 4.65 % of 6000.00
    // = 279.00 back shows the question was never reached. The empty list at the end confirms it.
    EXPECT_EQ(retencaoMP135MaoDeObra(Moeda::deInteiro(6000), 4.65, false, pergunta(true)), Moeda::deDouble(279));
    EXPECT_EQ(retencaoMP135MaoDeObra(Moeda::deInteiro(3000), 4.65, true, pergunta(false)), Moeda());
    EXPECT_EQ(retencaoMP135MaoDeObra(Moeda::deInteiro(3000), 0, false, pergunta(false)), Moeda());
    EXPECT_TRUE(perguntas.isEmpty());
}

// The labour items share only what the goods left of the expenses: the
// rounding difference lands on the labour totals themselves (three exempt
// items of 100.00 and 10.00 of other expenses: 3.34 + 3.33 + 3.33), and a
// document of value 0 adds those bases to the labour total.
TEST(MaoDeObraNaGravacao, DespesasQueAMercadoriaDeixou)
{
    std::vector<ItemDespesa> itens(3);
    for (ItemDespesa& i : itens)
        i.biIcms = Moeda::deInteiro(100);
    ParametrosDespesas p;
    p.outras = Moeda::deInteiro(10);
    p.tresBases = true;
    // The sharing writes each item's part into itens and returns the totals. The default
    // TotaisNota means the goods took nothing, so the whole 10.00 is left for labour.
    const TotaisMaoDeObra t = totaisMaoDeObra(rateiaDespesasNota(itens, p), TotaisNota());
    EXPECT_EQ(t.biDespesas, Moeda::deInteiro(10));
    EXPECT_EQ(t.btDespesas + t.boDespesas, Moeda());
    EXPECT_EQ(itens[0].biDespesas, Moeda::deDouble(3.34));
    // With a document value of 0 the shared 10.00 joins the labour total, 300.00 + 10.00. With a
    // value of 50.00 the total stays at 300.00.
    EXPECT_EQ(totalMaoDeObraComDespesas(Moeda::deInteiro(300), Moeda(), t), Moeda::deInteiro(310));
    EXPECT_EQ(totalMaoDeObraComDespesas(Moeda::deInteiro(300), Moeda::deInteiro(50), t), Moeda::deInteiro(300));
}

class MaoDeObraGravacao : public teste::EmpresaFatura {
protected:
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica;
    JanelasMaoDeObra antes;
    int itensAbertos = 0;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the set-up would go on over a half-built database.
        if (HasFatalFailure())
            return;
        registraTabelasMovPed();
        antes = janelasMaoDeObra();
        // These hooks are shared state, so the real ones are saved first and put back in TearDown.
        // The replacements open no window: one counts its calls, the other confirms a labour line
        // of 1000.00.
        janelasMaoDeObra().itens = [this](MaoDeObraItens&, MovFaturaLogica&) { ++itensAbertos; };
        janelasMaoDeObra().linha = [](DadosMaoDeObra& d, Moeda& total) {
            total = Moeda::deInteiro(1000);
            d.codigoProduto = 9;
            d.descricao = "CONSERTO";
            return true;
        };
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", QDate(2026, 3, 10)},
                             {"Nat_Oper", 6902}, {"Est_Hist", 51}});
        Table& n = DMMovPed().TNotas;
        n.Open();
        ASSERT_TRUE(n.FindKey({1, 500, 1, 5, QDate(2026, 3, 10)}));
        Table& e = DMMovPed().TEstado;
        e.Open();
        ASSERT_TRUE(e.Locate(QStringLiteral("ESTADO"), QVariantList{QStringLiteral("RJ")}));
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica->RegravaDuplicatas = true;
    }
    void TearDown() override
    {
        janelasMaoDeObra() = antes;
        logica.reset();
        EmpresaFatura::TearDown();
    }
};

TEST_P(MaoDeObraGravacao, LinhaNa6902TemIcmsDoEstadoDoCliente)
{
    defineFilial("MAOOBRA", "N");
    // An arbitrary mark. If it is still 7.00 afterwards, the call left the total alone instead of
    // resetting it to zero.
    logica->TotalMaoDeObra = Moeda::deInteiro(7);
    EXPECT_TRUE(preparaMaoDeObraNota(*logica));
    EXPECT_EQ(logica->TotalMaoDeObra, Moeda::deInteiro(7)); // no labour branch: untouched

    defineFilial("MAOOBRA", "S");
    EXPECT_TRUE(preparaMaoDeObraNota(*logica));
    EXPECT_EQ(logica->TotalMaoDeObra, Moeda::deInteiro(1000));
    // 120.00 on the line's 1000.00 is 12 %, with the state table standing on RJ since SetUp.
    EXPECT_EQ(logica->IcmsMaoDeObra, Moeda::deInteiro(120));
    EXPECT_EQ(dadosMaoDeObra(*logica).descricao, "CONSERTO");
    EXPECT_EQ(itensAbertos, 0);

    // an alteration that keeps its receivables asks nothing and has no labour
    logica->RegravaDuplicatas = false;
    EXPECT_TRUE(preparaMaoDeObraNota(*logica));
    EXPECT_EQ(logica->TotalMaoDeObra, Moeda());

    // Under this setting the items editor opens instead of the single line, so the counter moves
    // from 0 to 1. The editor must still be held by the labour data after its window hook
    // returned.
    contexto().FatModNf = 8;
    logica->RegravaDuplicatas = true;
    EXPECT_TRUE(preparaMaoDeObraNota(*logica));
    EXPECT_EQ(itensAbertos, 1);
    ASSERT_TRUE(dadosMaoDeObra(*logica).editor);
}

} // namespace

KRAV_NOS_DOIS_MOTORES(MaoDeObraGravacao);
