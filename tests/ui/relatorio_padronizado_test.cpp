// The standardized report of a data grid: the bytes it prints and the
// layout the column chooser keeps.
#include "auxiliar/tabelas_teste.h"
#include "data/sessao.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"
#include "print/relatorio_padronizado.h"
#include "support/ambiente_teste.h"
#include "ui/grade_dados.h"

#include <QHeaderView>
#include <QPushButton>
#include <initializer_list>

using namespace krav;
using krav::teste::Casa;

namespace {

// The fixture joins a table of four clients, a grid bound to it and a print engine that writes to
// a file, so a test can compare the printed bytes. The dialogs are answered by the script that
// roda sets up.
class RelatorioPadronizado : public teste::MotorFixture {
protected:
    RelatorioPadronizado()
    {
        inst.abreEmpresa();
        teste::defineTabelasTeste();
        clientes.Open();
        bancoEmpresa().executa("INSERT INTO Cliente (Filial, Codigo, Nome, Cidade) VALUES "
                               "(1, 1, 'ANA', 'SANTOS'), (1, 2, 'BRUNO', 'CAMPINAS'), "
                               "(1, 3, 'CARLA', 'SOROCABA'), (1, 4, 'DIEGO', 'JUNDIAI')");
        // The rows went in by direct SQL after the table was opened, so it has to be read again
        // before the grid and the report can see them.
        clientes.Refresh();
        grade.setObjectName("DBGrid1");
        grade.setCampos({"Codigo", "Nome", "Cidade"});
        grade.setDataSource(&clientes);
        // The report gives a column one character for every 6 pixels: 60, 120 and 36 become 10, 20
        // and 6 characters, which puts the columns at 1, 11 and 31. The expected pages below
        // depend on these widths.
        grade.horizontalHeader()->resizeSection(0, 60);
        grade.horizontalHeader()->resizeSection(1, 120);
        grade.horizontalHeader()->resizeSection(2, 36);

        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.DestinoImpressao = 'I';
        motor.PortaImpressora = caminho("saida.prn");
        // A page this short makes four records enough to force a page break.
        motor.LinhasPorPagina = 14;
    }

    /// The chooser answered by `acao`, the set-up dialog closed as it came,
    /// and "Confirma Emissao" answered `emite`.
    void roda(const std::function<void(TFoColunasRelatorio&)>& acao, bool emite)
    {
        // The three answers must be in the script before the report is called, because the call
        // itself opens the dialogs. The chooser's result is whatever the button clicked in acao
        // left in it.
        roteiro.dialogo("TFoColunasRelatorio", [acao](QDialog& d) {
            acao(static_cast<TFoColunasRelatorio&>(d));
            return d.result();
        });
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.mensagem(Casa::texto("Confirma Emissao"), emite ? Botao::Sim : Botao::Nao);
        ImprimeRelatorioPadronizado("LISTA DE CLIENTES", grade, "RelClientes", clientes, motor);
    }

    // The file takes its name from the "RelClientes" that roda passes to the report, so the two
    // must change together.
    QString arquivoLayout() const { return inst.pastaEstacao() + "/RelCfg/RelClientes.cfg"; }

    /// A 100-column line with texts at their columns; a blank line is one blank.
    static QByteArray linha(std::initializer_list<std::pair<int, const char*>> textos)
    {
        if (textos.size() == 0)
            return " \r\n";
        QByteArray l(100, ' ');
        for (const auto& [coluna, texto] : textos)
            l.replace(coluna - 1, int(qstrlen(texto)), texto);
        return l + "\r\n";
    }

    // Builds a whole expected page: six heading rows, the records, then blank rows up to row 14.
    // The page number is a single digit, so numero must stay between 1 and 9.
    static QByteArray pagina(int numero, const std::vector<QByteArray>& registros)
    {
        QByteArray p = "\x0F\x1B\x32";
        p += linha({{1, "FATURAMENTO:MATRIZ"}, {85, "DATA.:01/11/2023"}});
        p += linha({{1, "SISTEMA: TIRVEL INFORMATICA LTDA"}, {85, "HORA.:  15:27:00"}});
        p += linha({{1, "LISTA DE CLIENTES"}, {85, QByteArray("PAG..:000000000") + char('0' + numero)}});
        p += QByteArray(100, '-') + "\r\n";
        p += linha({{1, "CODIGO"}, {11, "NOME"}, {31, "CIDADE"}});
        p += linha({});
        for (const auto& r : registros)
            p += r;
        // The first free row is 7 plus the number of records: three records leave rows 10 to 14
        // blank, one record leaves rows 8 to 14.
        for (int i = 7 + int(registros.size()); i <= 14; ++i)
            p += linha({});
        return p;
    }

    // The order of these members matters: the environment is built before the table and destroyed
    // after it, and the grid goes before the table it shows.
    teste::AmbienteTeste inst{Motor::SQLite};
    Table clientes{"Cliente"};
    GradeDados grade;
};

TEST_F(RelatorioPadronizado, ListaCadaRegistroNasColunasDaGradeComQuebraDePagina)
{
    // Cancelling the chooser does not cancel the report: it still prints, with the columns of the
    // screen grid.
    roda([](TFoColunasRelatorio& c) { c.BtnCancelar->click(); }, true);

    // 14 lines a page: records go on rows 7 to 9, the 4th would fall on
    // row 10 > 14 - 5 and opens page 2.
    const QByteArray esperado =
        pagina(1, {linha({{1, "1"}, {11, "ANA"}, {31, "SANTOS"}}), linha({{1, "2"}, {11, "BRUNO"}, {31, "CAMPINAS"}}),
                   linha({{1, "3"}, {11, "CARLA"}, {31, "SOROCABA"}})})
        + pagina(2, {linha({{1, "4"}, {11, "DIEGO"}, {31, "JUNDIAI"}})});
    EXPECT_EQ(le(caminho("saida.prn")), esperado);
    // Nothing left in the script means that the chooser, the set-up dialog and the confirmation
    // were all really shown.
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_FALSE(clientes.ControlsDisabled());
    // The first run keeps the screen grid's columns as the report's layout.
    EXPECT_EQ(leColunas(arquivoLayout()), colunasDaGrade(grade));
}

// Three runs over the same layout file, so their order matters: the first saves a layout without
// Nome, the second finds it and deletes it, the third starts again from the grid.
TEST_F(RelatorioPadronizado, ConfirmarGuardaOLayoutERestaurarVoltaAoDaGrade)
{
    roda([](TFoColunasRelatorio& c) {
        c.grade->horizontalHeader()->setSectionHidden(1, true); // without Nome
        c.BtnConfirmar->click();
    }, true);
    const QByteArray saida = le(caminho("saida.prn"));
    // Cidade follows Codigo: 1 + 60 / 6.
    EXPECT_TRUE(saida.contains(linha({{1, "1"}, {11, "SANTOS"}}))) << saida.toStdString();
    EXPECT_TRUE(saida.contains(linha({{1, "CODIGO"}, {11, "CIDADE"}})));
    ASSERT_TRUE(leColunas(arquivoLayout()));
    EXPECT_FALSE(leColunas(arquivoLayout())->at(1).visivel);

    roda([](TFoColunasRelatorio& c) {
        EXPECT_TRUE(c.grade->horizontalHeader()->isSectionHidden(1)); // from the layout
        c.BtnRestaurar->click();
    }, false);
    // Restoring removes the file, and the rest of that run must not write it again.
    EXPECT_FALSE(QFile::exists(arquivoLayout()));

    roda([](TFoColunasRelatorio& c) {
        EXPECT_FALSE(c.grade->horizontalHeader()->isSectionHidden(1)); // the screen grid again
        c.BtnCancelar->click();
    }, false);
    // The layout is written again from the grid although the chooser was cancelled and the
    // printing refused.
    EXPECT_EQ(leColunas(arquivoLayout()), colunasDaGrade(grade));
}

TEST(ColunasDoRelatorio, CadaUmaComecaNaAnteriorMaisSuaLarguraSobreSeis)
{
    // The hidden X gets no position and its 500 pixels push nothing: A starts at 1, B at 1 + 60 /
    // 6 = 11 and C at 11 + 120 / 6 = 31.
    const ColunasGrid colunas{{"A", "A", 60, true}, {"X", "X", 500, false}, {"B", "B", 120, true}, {"C", "C", 36, true}};
    EXPECT_EQ(colunasImpressao(colunas), (QList<int>{1, 11, 31}));
}

} // namespace
