/*
 * Prepares the rows, the print engine and the expected bytes for tests that compare printed price
 * lists. SetUp fills the tables and points the engine at a file; imprime queues the dialog
 * answers, runs one list and returns what that file holds. The static helpers build the matching
 * header and heading rows, so a test joins them with its own product rows and compares the whole.
 * Data that must not print is mixed in on purpose.
 */
#pragma once
// The printed price lists' fixture: a branch with a few products in two
// level-2 groups, list names, pages of 20 rows, and the run through "OK".
#include "products/listas_preco.h"

#include "core/contexto.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"
#include "products/TFoCadNivel.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/linhas_teste.h"

#include <QDialog>

namespace krav::teste {

// Shared by the engine's page length and the tests' calls to completa, so expected pages and
// printed pages are filled to the same depth.
constexpr int Linhas = 20;

class ListasPreco : public TesteFilial, public MotorTeste {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasPrecos();
        registraTabelasNiveis();
        contexto().FatModNf = 1;
        // An empty printer list keeps the run independent of the printers installed on the
        // machine.
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.DestinoImpressao = 'I';
        // The port is a file path, so the printed bytes land where imprime reads them.
        motor.PortaImpressora = caminho("saida.prn");
        motor.LinhasPorPagina = Linhas;
        gravaLinha("ESTNIV2", {{"Filial", 1}, {"Nivel2", "001"}, {"DESCRIC2", "FERRAGENS"}});
        gravaLinha("ESTNIV2", {{"Filial", 1}, {"Nivel2", "002"}, {"DESCRIC2", "TINTAS"}});
        gravaLinha("ESTNIV3", {{"Filial", 1}, {"Nivel3", "0001"}, {"DESCRIC3", "DIVERSOS"}});
        gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "2"}, {"Descricao", "ATACADO"}});
        gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "3"}, {"Descricao", "VAREJO"}});
        gravaLinha("NomLista", {{"Filial", 2}, {"Lista", "4"}, {"Descricao", "OUTRA"}});
        struct P {
            int filial, codigo;
            const char *nivel2, *nome, *situacao, *listaPreco, *marca;
            double ipi, lista1, lista2;
        };
        // Rows differ in level 2, status, list flag and branch, so each filter has something to
        // drop. ARRUELA's 2.5 is a tie that a list without decimals prints as "2", and BUCHA's
        // flag is a lower-case "n".
        const P produtos[] = {
            {1, 10, "001", "ARRUELA", "1", "S", "ACME", 2.5, 100, 1.5},
            {1, 11, "001", "BUCHA", "1", "n", "ACME", 3.5, 50, 2.25},
            {1, 13, "001", "CANTONEIRA", "0", "S", "ACME", 0, 1, 1},  // inactive
            {1, 12, "002", "TINTA", "1", "S", "CORAL", 12.5, 100, 10},
            {2, 14, "001", "AAA OUTRA FILIAL", "1", "S", "", 0, 1, 1},
        };
        for (const P& p : produtos)
            gravaLinha("Estproma", {{"Filial", p.filial}, {"Cod_Reduz", p.codigo}, {"Nivel1", "01"}, {"Nivel2", p.nivel2},
                                           {"Nivel3", "0001"}, {"Nivel4", "000"}, {"Nivel5", "000000"}, {"NOME1", p.nome},
                                           {"UNID_PAD", "PC"}, {"SITUACAO", p.situacao}, {"LISTAPRECO", p.listaPreco},
                                           {"MARCA", p.marca}, {"PER_IPI_S", p.ipi}, {"LISTA1", p.lista1}, {"LISTA2", p.lista2}});
    }

    /// Runs the member through its "OK" path and returns the bytes written.
    QByteArray imprime(const ConfigListaPreco& c, const OpcoesLista& o)
    {
        // The script follows the order in which the dialogs open: the configuration flag decides
        // whether the set-up dialog comes before or after the confirmation. Rejecting it does not
        // stop the run, which must still return true.
        if (c.configuraAntes)
            roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
        if (!c.configuraAntes)
            roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        EXPECT_TRUE(ImprimeListaPreco(motor, banco(), c, o));
        // An expected dialog that never opened would still be pending here.
        EXPECT_EQ(roteiro.pendentes(), 0);
        return le(caminho("saida.prn"));
    }

    /// Header L of a page `largura` wide, rows 1-3 and the first dash line.
    static QByteArray cabecalho(int largura, int pagina, const QString& titulo = "LISTA DE PRECOS", const QString& sep = ":")
    {
        // "DATA.:01/11/2023" is 16 characters long, so starting at width - 15 it ends on the last
        // column: 117 to 132 on a page 132 wide.
        const int d = largura - 15;
        return linha(largura, {{1, "FATURAMENTO" + sep + "MATRIZ"}, {d, "DATA.:01/11/2023"}})
               + linha(largura, {{1, "SISTEMA: TIRVEL INFORMATICA LTDA"}, {d, "HORA.:15:27:00"}})
               + linha(largura, {{1, titulo}, {d, "PAG..:" + QString::number(pagina)}}) + tracos(largura);
    }
    static QByteArray titulosModelo1()
    {
        // ATACADO and VAREJO are the names SetUp gives to lists 2 and 3 of branch 1; the list of
        // branch 2 has no heading.
        return linha(132, {{1, "CODIGO"}, {18, "PRODUTO"}, {64, "UNP"}, {68, "IPI"}, {75, "ATACADO"}, {87, "VAREJO"}, {128, "COMI."}})
               + tracos(132);
    }

    /// The standard header of an 80-column page (no pitch code).
    static QByteArray padrao80(const QString& titulo, int pagina) { return topo(80, titulo, pagina).mid(3); }

    /// One more product of branch 1 under levels 01/`nivel2`/0001.
    static void produto(int codigo, const char* nivel2, const char* nome, const QVariantMap& extras = {})
    {
        QVariantMap campos{{"Filial", 1}, {"Cod_Reduz", codigo}, {"Nivel1", "01"}, {"Nivel2", nivel2}, {"Nivel3", "0001"},
                           {"Nivel4", "000"}, {"Nivel5", "000000"}, {"NOME1", nome}, {"UNID_PAD", "PC"}, {"SITUACAO", "1"},
                           {"LISTAPRECO", "S"}};
        // Keys in `extras` replace the defaults above, so a test can override Nivel5 or SITUACAO
        // as well as add prices.
        campos.insert(extras);
        gravaLinha("Estproma", campos);
    }

    // A member, so that a test can queue its own answers on the same script that imprime uses.
    DialogosRoteiro roteiro;
};


} // namespace krav::teste
