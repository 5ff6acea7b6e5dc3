// A document's receivables: removal (check, then delete), the amount the
// split receives, and the old instalments rescaled.
#include "invoicing/gravacao/baixa_duplicatas.h"
#include "support/moeda_teste.h"
#include "invoicing/gravacao/duplicatas_nota.h"
#include "data/banco.h"
#include "support/dialogos_roteiro.h"
#include "support/titulos_teste.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

using krav::teste::m;

// Both halves of the removal are tested on one shared table, so the document key has to be exact.
// documento() fixes branch 1, system "0" and entry date 2 January 2026, and a test row that
// differs in client, number or date must survive the deletion.
class ExclusaoDuplicatas : public teste::TitulosCliente {
protected:
    int quantas(int cliente)
    {
        // Counts by client alone, not by document, so a deletion that reaches too far shows up as
        // a lower number.
        return banco().escalar("SELECT COUNT(*) FROM Duplicat WHERE Cod_Clifor = ?", {cliente}).toInt();
    }
    DocumentoDuplicatas documento(int cliente, int nota) { return {1, "0", cliente, nota, QDate(2026, 1, 2)}; }
};

TEST_P(ExclusaoDuplicatas, TodasAsDoDocumentoSoDele)
{
    // 25 instalments (more than the old 20), and another document of the
    // client with the same number, entered on another day, right after it.
    for (int k = 1; k <= 25; ++k)
        duplicata(5, QString("10-%1").arg(k), 10, QDate(2026, 2, 1).addDays(k), 10);
    // Written field by field because its entry date, 3 January, is the one thing that keeps it out
    // of document 10. Number, client and even the instalment name 10-1 are the same.
    gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "10-1"},
                            {"DATA_ENT", QDate(2026, 1, 3)}, {"VALOR", 7.0}, {"DATA_VEN", QDate(2026, 3, 1)}, {"Nota", 10}});
    duplicata(5, "11-1", 10, QDate(2026, 2, 1), 11);
    // The result has three outcomes: no value means the removal is refused, an empty list means
    // there is nothing to delete, and a filled list is what ExcluiDuplicatasNota then receives.
    const std::optional<QStringList> lista = VerificaExcluiDuplicatasNota(banco(), documento(5, 10));
    ASSERT_TRUE(lista.has_value());
    EXPECT_EQ(lista->size(), 25);
    EXPECT_EQ(quantas(5), 27); // the check deletes nothing
    {
        Transacao tr(banco());
        ExcluiDuplicatasNota(banco(), documento(5, 10), *lista);
        tr.confirma();
    }
    // 27 rows less the 25 of the document leave the one entered on the 3rd and the one of document
    // 11.
    EXPECT_EQ(quantas(5), 2);

    // None: an empty list, nothing shown.
    EXPECT_EQ(VerificaExcluiDuplicatasNota(banco(), documento(5, 12)), QStringList());
}

TEST_P(ExclusaoDuplicatas, BaixaNaSegundaParcelaImpedeTodas)
{
    duplicata(6, "20-1", 50, QDate(2026, 2, 1), 20);
    duplicata(6, "20-2", 50, QDate(2026, 3, 1), 20);
    // The settlement sits on the second instalment, so a check that stopped at the first would let
    // the document go.
    baixa(6, "20-2", 50, 1);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Duplicata ja baixada"), Botao::Ok);
    r.mensagem(Casa::texto("IMPOSSIVEL EXCLUIR NOTA COM DUPLICATA BAIXADA"), Botao::Ok);
    // Refusal shows two messages in this order and returns no value, so a caller has no list to
    // delete with.
    EXPECT_FALSE(VerificaExcluiDuplicatasNota(banco(), documento(6, 20)).has_value());
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(quantas(6), 2);
}

TEST_P(ExclusaoDuplicatas, RemetenteCifTemAsSuas)
{
    // The CIF sender (7) holds the receivables of the transport document,
    // the recipient (8) has another of the same number.
    duplicata(7, "30-1", 50, QDate(2026, 2, 1), 30);
    duplicata(8, "30-1", 50, QDate(2026, 2, 1), 30);
    const std::optional<QStringList> lista = VerificaExcluiDuplicatasNota(banco(), documento(7, 30));
    ASSERT_TRUE(lista.has_value());
    ExcluiDuplicatasNota(banco(), documento(7, 30), *lista);
    EXPECT_EQ(quantas(7), 0);
    EXPECT_EQ(quantas(8), 1);
}

// googletest pairs an instantiation with the whole suite, so the TEST_P further down is run as
// well although it comes after this line.
KRAV_NOS_DOIS_MOTORES(ExclusaoDuplicatas);

TEST_P(ExclusaoDuplicatas, TelaDeBaixaCadaDuplicataUmaVezComSuaPrimeiraBaixa)
{
    // An open instalment, one settled twice, one settled once, and another
    // client's; listed from the latest due date.
    duplicata(5, "20-1", 100, QDate(2026, 2, 1), 20);
    duplicata(5, "20-2", 100, QDate(2026, 3, 1), 20);
    duplicata(5, "20-3", 100, QDate(2026, 4, 1), 20);
    duplicata(6, "20-1", 100, QDate(2026, 2, 1), 20);
    // Instalment 20-2 gets two settlements and the screen must show the first, cheque 123 and form
    // 2, on a single line. 20-3 has an empty cheque number, which the screen shows as 000000.
    for (auto [numero, pago, cheque, forma] : {std::tuple{"20-2", 10, "123", 2}, {"20-2", 20, "999", 3}, {"20-3", 5, "", 4}})
        gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", numero},
                                {"DATA_ENT", QDate(2026, 1, 2)}, {"DATA_PAG", QDate(2026, 2, pago)}, {"VALOR", 50.0},
                                {"Cod_Histo", 7}, {"NR_CHEQUE", cheque}, {"FormaPagto", forma}, {"Cod_Banco", 341}});
    const QDate hoje(2026, 5, 5);
    const TelaBaixaDuplicatas t = preencheBaixaDuplicatas(banco(), documento(5, 20), m(301), hoje);
    ASSERT_EQ(t.linhas.size(), 3u);
    QStringList linhas;
    for (const LinhaBaixaDuplicata& l : t.linhas)
        linhas << QString("%1 %2 %3 %4 %5 %6")
                      .arg(l.duplicata, QString::number(l.valor.paraDouble(), 'f', 2), l.nroCheque)
                      .arg(l.formaPag)
                      .arg(l.codBanco)
                      .arg(l.codHistBaixa);
    // The three instalments add up to 300 and are rescaled to 301: 100 x 301 / 300 gives 100.33
    // each, 300.99 together, and the missing cent goes to the first line shown, here 20-3 because
    // it is due last.
    EXPECT_EQ(linhas, QStringList({"20-3 100.34 000000 4 341 7", "20-2 100.33 123 2 341 7", "20-1 100.33 000000 0 0 0"}));
    EXPECT_EQ(t.linhas[0].dataEmi, hoje);
    // Cancelling is barred once the amount differs from the sum of the old instalments (301
    // against 300).
    EXPECT_FALSE(t.cancelarHabilitado);
    EXPECT_TRUE(t.continuarHabilitado);
    EXPECT_EQ(t.totalLancado, "Total Lançado : 301,00");
    EXPECT_EQ(t.totalNf, "Total NF : 301,00");

    // The same amount keeps "Cancelar"; no receivables cannot continue.
    EXPECT_TRUE(preencheBaixaDuplicatas(banco(), documento(5, 20), m(300), hoje).cancelarHabilitado);
    const TelaBaixaDuplicatas vazia = preencheBaixaDuplicatas(banco(), documento(5, 21), m(50), hoje);
    EXPECT_TRUE(vazia.linhas.empty());
    EXPECT_FALSE(vazia.continuarHabilitado);
}

TEST(ValorDuplicatas, RetencoesMaoDeObraEInstalacoes)
{
    ValorDuplicatas base;
    base.valorNota = m(1000);
    base.maoDeObra = m(200);
    base.retencaoInss = m(22);
    base.irrfMercadorias = m(4.5);
    base.irrfMaoDeObra = m(3);
    base.retencaoMP135 = m(10);
    base.issqnRetidoMercadorias = m(1);
    base.issqnRetidoMaoDeObra = m(2);
    base.frete = m(30);
    base.seguro = m(5);
    base.outras = m(7);
    ValorDuplicatas semGeracao = base;
    semGeracao.naturezaGera = false;
    ValorDuplicatas i207 = base;
    i207.fatModNf = 207;
    i207.estHist = 69;
    ValorDuplicatas i90 = base;
    i90.fatModNf = 90;
    i90.tipoNota = 3;
    struct Caso {
        const char* nome;
        ValorDuplicatas v;
        double r;
    };
    // With everything on: 1000 + 200 labour - 42.5 of withholdings = 1157.5. Freight, insurance
    // and other costs (42) do not add to that. When the nature generates no receivables they
    // replace the invoice value: 42 + 200 - 42.5 = 199.5.
    for (const Caso& c : {Caso{"com retencoes", base, 1157.5}, Caso{"natureza sem duplicatas", semGeracao, 199.5},
                          Caso{"207 com historico 69", i207, 0}, Caso{"90 tipo 3", i90, 0}}) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(valorDuplicatas(c.v), m(c.r));
    }
}

TEST(ReescalaParcelas, NovoValorEPrimeiraLinhaComASobra)
{
    EXPECT_EQ(reescalaParcelas({m(500), m(500)}, m(1100)), (std::vector<Moeda>{m(550), m(550)}));
    EXPECT_EQ(reescalaParcelas({m(100), m(100), m(100)}, m(301)), (std::vector<Moeda>{m(100.34), m(100.33), m(100.33)}));
    // With no old instalments there is no sum to divide by and no first line for the leftover, so
    // the result is empty.
    EXPECT_EQ(reescalaParcelas({}, m(301)), std::vector<Moeda>());
}

} // namespace
