// The text-listing frame's group footers and totals (the listings that use
// the rest of the frame test their own pages).
#include "data/dataset.h"
#include "print/listagem_texto.h"
#include "print/motor_fixture.h"
#include "support/ambiente_teste.h"

using namespace krav;
using namespace krav::teste;

namespace {

// The listing tests share one path: `escreve` prints the configuration and data set to a file, and
// each test compares the whole file with pages built from `topo`, `linha`, `tracos` and
// `completa`. A row too many or too few anywhere fails the comparison.
class ListagemTexto : public MotorFixture {
protected:
    /// The listing's pages of `linhas` rows, as written to the output.
    QByteArray escreve(const ConfigListagem& c, DataSet& dados, int linhas)
    {
        motor.QtdLinhasPagina = motor.LinhasPorPagina = linhas;
        motor.QtdColunasPagina = c.largura;
        // Page 0 is counted but never output, so the first header opens page 1 without a blank
        // page before it.
        motor.NumeroPagina = 0;
        // Row 99 is past the end of the 20 or 14 rows asked for, so the first row to print needs a
        // new page and brings its header.
        motor.LinhaAtual = 99;
        motor.DestinoImpressao = 'I';
        motor.PortaImpressora = caminho("saida.prn");
        motor.CodigoCompactacao = MotorImpressao::Compactada;
        EXPECT_TRUE(motor.AbreSaidaImpressao());
        motor.LimpaPagina();
        EXPECT_TRUE(escreveListagem(motor, c, dados));
        // The last page is still in memory after the listing ends. It has to be output, and the
        // file closed, before the bytes are read back.
        motor.ImprimePagina();
        motor.FechaSaidaImpressao();
        return le(caminho("saida.prn"));
    }
};

TEST_F(ListagemTexto, RodapesComTotaisPorGrupoEGeralLidosNoUltimoRegistroDoGrupo)
{
    AmbienteTeste inst{Motor::SQLite};
    Query q(&inst.abreEmpresa());
    // Groups break when the key changes between neighbouring records, so the rows come ordered by
    // state: SP first, then PR. DINO, the record to be filtered out, ends the PR group.
    q.SetSQL("SELECT 'SP' AS uf, 'ANA' AS nome, 10.5 AS valor UNION ALL SELECT 'SP', 'BIA', 2 "
             "UNION ALL SELECT 'PR', 'CAIO', 3 UNION ALL SELECT 'PR', 'DINO', 100 ORDER BY 1 DESC, 2");
    q.Open();

    using C = CelulaListagem;
    auto uf = [](DataSet& d) { return d.FieldByName("uf").AsString(); };
    ConfigListagem c;
    c.largura = 40;
    c.titulo = [] { return QString("T"); };
    c.cabecalho = {{C::texto(1, "NOME")}, LinhaListagem::tracos()};
    c.registro = {{C::campo(1, "nome"), C::formato(20, "valor", "%8.2n")}};
    c.grupos = {{uf,
                 {{C::expressao(1, [uf](DataSet& d) { return "UF " + uf(d); })}},
                 {{C::expressao(1, [uf](DataSet& d) { return "TOTAL " + uf(d); }), C::total(20, "valor", "%8.2n")}}}};
    c.rodapeFinal = {LinhaListagem::tracos(), {C::texto(1, "GERAL"), C::total(20, "valor", "%8.2n")}};
    // A record of 100 is left out: totals sum the records printed.
    c.imprime = [](DataSet& d) { return d.FieldByName("valor").AsFloat() < 100; };

    // The PR total is 3,00 and not 103,00, and the general total is 12,50 + 3,00 = 15,50. One
    // blank row parts the groups, with none after the last. Header 4, column titles 2, SP 5 with
    // its blank row, PR 3 and the final footer 2 make 16 rows, so 4 blank ones fill the page.
    const QByteArray esperado = topo(40, "T", 1) + linha(40, {{1, "NOME"}}) + tracos(40)
                                + linha(40, {{1, "UF SP"}}) + linha(40, {{1, "ANA"}, {20, "   10,50"}})
                                + linha(40, {{1, "BIA"}, {20, "    2,00"}})
                                + linha(40, {{1, "TOTAL SP"}, {20, "   12,50"}}) + " \r\n"
                                + linha(40, {{1, "UF PR"}}) + linha(40, {{1, "CAIO"}, {20, "    3,00"}})
                                + linha(40, {{1, "TOTAL PR"}, {20, "    3,00"}}) + tracos(40)
                                + linha(40, {{1, "GERAL"}, {20, "   15,50"}}) + completa(16, 20);
    EXPECT_EQ(escreve(c, q, 20), esperado);
}

TEST_F(ListagemTexto, CelulaQueEscreveSozinhaNoRegistroENoRodape)
{
    // A cell writing its own text lands at its column in a record row and,
    // in a footer, is the group's last record's text.
    AmbienteTeste inst{Motor::SQLite};
    Query q(&inst.abreEmpresa());
    q.SetSQL("SELECT 1 AS grupo, 'ANA' AS nome UNION ALL SELECT 1, 'BIA' UNION ALL SELECT 2, 'CAIO' ORDER BY 1, 2");
    q.Open();

    using C = CelulaListagem;
    // A second write goes on where the first ended: from column 3, "<" lands at 3 and the name at
    // 4.
    auto duas = [](DataSet& d, SaidaCelula& s) {
        s.escreve(u"<");
        s.escreve(d.FieldByName("nome").AsString());
    };
    ConfigListagem c;
    c.largura = 20;
    c.titulo = [] { return QString("T"); };
    c.registro = {{C::escrevendo(3, duas), C::campo(12, "nome")}};
    c.grupos = {{[](DataSet& d) { return QVariant(d.FieldByName("grupo").AsInteger()); }, {},
                 {{C::texto(1, "FIM"), C::campo(5, "nome"), C::escrevendo(12, duas)}}}};

    // At 20 columns the date block starts at column 5 and covers the left text from there on,
    // which `topo` reproduces. The rows used are 4 + 2 + 1 + 1 blank + 1 + 1 = 10 of 14.
    const QByteArray esperado = topo(20, "T", 1) + linha(20, {{3, "<ANA"}, {12, "ANA"}})
                                + linha(20, {{3, "<BIA"}, {12, "BIA"}}) + linha(20, {{1, "FIM"}, {5, "BIA"}, {12, "<BIA"}})
                                + " \r\n" + linha(20, {{3, "<CAIO"}, {12, "CAIO"}})
                                + linha(20, {{1, "FIM"}, {5, "CAIO"}, {12, "<CAIO"}}) + completa(10, 14);
    EXPECT_EQ(escreve(c, q, 14), esperado);
}

} // namespace
