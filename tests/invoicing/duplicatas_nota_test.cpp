// A document's receivables: removal (check, then delete), the amount the
// split receives, and the old instalments rescaled.
#include "invoicing/duplicatas_nota.h"
#include "data/banco.h"
#include "support/dialogos_roteiro.h"
#include "support/titulos_teste.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

Moeda m(double v) { return Moeda::deDouble(v); }

class ExclusaoDuplicatas : public teste::TitulosCliente {
protected:
    int quantas(int cliente)
    {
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
    gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "10-1"},
                            {"DATA_ENT", QDate(2026, 1, 3)}, {"VALOR", 7.0}, {"DATA_VEN", QDate(2026, 3, 1)}, {"Nota", 10}});
    duplicata(5, "11-1", 10, QDate(2026, 2, 1), 11);
    const std::optional<QStringList> lista = verificaExclusaoDuplicatas(banco(), documento(5, 10));
    ASSERT_TRUE(lista.has_value());
    EXPECT_EQ(lista->size(), 25);
    EXPECT_EQ(quantas(5), 27); // the check deletes nothing
    {
        Transacao tr(banco());
        excluiDuplicatas(banco(), documento(5, 10), *lista);
        tr.confirma();
    }
    EXPECT_EQ(quantas(5), 2);

    // None: an empty list, nothing shown.
    EXPECT_EQ(verificaExclusaoDuplicatas(banco(), documento(5, 12)), QStringList());
}

TEST_P(ExclusaoDuplicatas, BaixaNaSegundaParcelaImpedeTodas)
{
    duplicata(6, "20-1", 50, QDate(2026, 2, 1), 20);
    duplicata(6, "20-2", 50, QDate(2026, 3, 1), 20);
    baixa(6, "20-2", 50, 1);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Duplicata ja baixada"), Botao::Ok);
    r.mensagem(Casa::texto("IMPOSSIVEL EXCLUIR NOTA COM DUPLICATA BAIXADA"), Botao::Ok);
    EXPECT_FALSE(verificaExclusaoDuplicatas(banco(), documento(6, 20)).has_value());
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(quantas(6), 2);
}

TEST_P(ExclusaoDuplicatas, RemetenteCifTemAsSuas)
{
    // The CIF sender (7) holds the receivables of the transport document,
    // the recipient (8) has another of the same number.
    duplicata(7, "30-1", 50, QDate(2026, 2, 1), 30);
    duplicata(8, "30-1", 50, QDate(2026, 2, 1), 30);
    const std::optional<QStringList> lista = verificaExclusaoDuplicatas(banco(), documento(7, 30));
    ASSERT_TRUE(lista.has_value());
    excluiDuplicatas(banco(), documento(7, 30), *lista);
    EXPECT_EQ(quantas(7), 0);
    EXPECT_EQ(quantas(8), 1);
}

KRAV_NOS_DOIS_MOTORES(ExclusaoDuplicatas);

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
    EXPECT_EQ(reescalaParcelas({}, m(301)), std::vector<Moeda>());
}

} // namespace
