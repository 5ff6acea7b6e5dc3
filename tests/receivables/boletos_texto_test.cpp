// Text bank slips: the receivables a run selects, the slip pages of the
// banks' forms byte for byte, grouping, labels, the marks written only once
// the slips are out, and the screen as callers and the keyboard use it.
#include "receivables/boletos_texto.h"
#include "support/moeda_teste.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "print/TfoTipoImpr.h"
#include "products/estoque_fixture.h"
#include "print/motor_fixture.h"
#include "receivables/TfoEmiteBoleto.h"
#include "receivables/tabelas_receber.h"
#include "support/ambiente_teste.h"
#include "support/linhas_teste.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <functional>
#include <map>

using namespace krav;
using teste::Casa;
using teste::gravaLinha;

namespace {

using krav::teste::m;
const QDate kEnt(2026, 3, 10);
// Most date expectations rest on this pair. With the fixture's DESCATEVCT of 5, the discount limit
// is 10 April less 5 days, the 05/04/2026 seen on the slips.
const QDate kVen(2026, 4, 10);

/// A page as the engine outputs it: one cell per character, a control
/// string in one cell, a blank row as one blank.
struct Pagina {
    int linhas, colunas;
    // Keyed by row number from 1. A row that was never written has no entry, which is how bytes()
    // tells it apart.
    std::map<int, std::vector<QString>> celulas;
    Pagina(int l, int c) : linhas(l), colunas(c) {}
    // Rows and columns count from 1. The first write to a row fills it with blanks to the full
    // width; later writes replace cells. Text running past the last column is cut. It returns the
    // page itself so that a whole form can be written as one chain.
    Pagina& em(int linha, int coluna, const QString& texto)
    {
        auto& row = celulas[linha];
        if (row.empty())
            row.assign(colunas, QStringLiteral(" "));
        // A control string goes whole into one cell, so the columns after it don't shift. ESC 0 at
        // column 1 is two bytes, yet the next control string still goes at column 2 and the text
        // at column 4 stays there. The printed row is then longer in bytes than the page is wide.
        if (!texto.isEmpty() && texto.at(0).unicode() < 0x20) {
            row[coluna - 1] = texto;
            return *this;
        }
        for (int i = 0; i < texto.size() && coluna - 1 + i < colunas; ++i)
            row[coluna - 1 + i] = texto.at(i);
        return *this;
    }
    // Walks the rows from 1 to the last, so gaps between written rows come out too. A written row
    // keeps its trailing blanks up to the full width, since the comparison is byte for byte.
    QByteArray bytes() const
    {
        QByteArray r;
        for (int l = 1; l <= linhas; ++l) {
            const auto it = celulas.find(l);
            QString s;
            if (it != celulas.end())
                for (const QString& c : it->second)
                    s += c;
            // trimmed() only serves to detect a blank row; the text added is the untrimmed one.
            // Control characters such as 0x0F, 0x12 and 0x1B are not white space, so a row holding
            // only those is still written in full width.
            r += (s.trimmed().isEmpty() ? QByteArray(" ") : s.toLatin1()) + "\r\n";
        }
        return r;
    }
};

/// The page closing a run: pitch and line spacing back to normal.
QByteArray paginaFinal(int linhas, int colunas)
{
    // The escape is split into two literals because a hex escape takes every hex digit that
    // follows: "\x1B2" would be read as one character instead of ESC and "2".
    return Pagina(linhas, colunas).em(1, 1, QStringLiteral("\x12")).em(1, 2, QStringLiteral("\x1B" "2")).bytes();
}

class Boletos : public teste::TesteFilial, public teste::MotorTeste {
protected:
    // Prepares one branch, two clients and a printer port that is really a file, so each test can
    // read back what was printed. No receivable is created here; each test adds its own through
    // duplicata().
    void SetUp() override
    {
        TesteFilial::SetUp();
        contexto().SistemaDuplicata = QStringLiteral("0");
        registraTabelasReceber();
        garanteTabelasReceber(banco());
        // An empty printer list keeps the result independent of the printers installed on the
        // machine running the tests.
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.DestinoImpressao = 'I';
        motor.PortaImpressora = caminho("saida.prn");
        gravaLinha("Filial", {{"Filial", 1}, {"FIL_CIDADE", "CANOAS"}});
        // Client 7 has no billing address, while client 8 below has one besides its own. The label
        // test relies on that difference to see which address is chosen.
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}, {"NOME", "CLIENTE TESTE"}, {"CGC", "12345678000199"},
                              {"INSC_EST", "ISENTO"}, {"ENDERECO", "RUA A"}, {"NUMERO", 10}, {"COMPLEMENTO", "SALA 2"},
                              {"BAIRRO", "CENTRO"}, {"COD_CEPEND", "90000123"}, {"CIDADE", "PORTO ALEGRE"}, {"ESTADO", "RS"},
                              {"DDDFone1", "51"}, {"TELEFONE1", "33334444"}});
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 8}, {"NOME", "OUTRO"}, {"CGC", "12345678901"}, {"ENDERECO", "RUA B"},
                              {"NUMERO", 2}, {"END_COB", "CAIXA POSTAL"}, {"NUM_COB", 99}, {"BAICOB", "CENTRO"},
                              {"COD_CEPCOB", "90000999"}, {"CID_COB", "CANOAS"}, {"EST_COB", "RS"}});
    }
    // Writes a receivable with defaults that a test changes through extra. The defaults give round
    // figures: 2 % discount on 1000 is 20,00, allowed until 5 days before the due date. Type "N"
    // and a due date after entry keep it from being taken as a cash receivable.
    static void duplicata(const QString& numero, int cliente, double valor, QVariantMap extra = {})
    {
        QVariantMap r{{"Filial", 1},         {"SISTEMA", "0"},   {"Cod_Clifor", cliente}, {"DUPLICATA", numero},
                      {"DATA_ENT", kEnt},    {"DATA_EMI", kEnt}, {"DATA_VEN", kVen},      {"VALOR", valor},
                      {"PER_DESC", 2.0},     {"DESCATEVCT", 5},  {"Nota", 1234},          {"TIPO_VCTO", "N"}};
        // The extra values are applied last, so they win over the defaults. The key must be
        // spelled exactly as above, because the map tells upper from lower case and would
        // otherwise hold both.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            r[it.key()] = it.value();
        gravaLinha("Duplicat", r);
    }

    // Ranges covering the whole of 2026 for branch 1. Everything not set here keeps the default of
    // FaixasBoleto, and each test narrows only what it is about.
    FaixasBoleto faixas() const
    {
        FaixasBoleto f;
        f.filial = 1;
        f.emissaoInicial = f.vencimentoInicial = QDate(2026, 1, 1);
        f.emissaoFinal = f.vencimentoFinal = QDate(2026, 12, 31);
        return f;
    }

    /// The run, with the set-up dialog left as it is; `perguntas` scripts
    /// what the run asks after it.
    ResultadoBoleto executa(const ExecucaoBoleto& e, const std::function<void()>& perguntas = {})
    {
        // Rejecting the set-up dialog doesn't stop the run: the tests below still expect printed
        // output after it. It is scripted before the questions in perguntas because it comes up
        // first.
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        if (perguntas)
            perguntas();
        return ExecutaBoletos(banco(), motor, e);
    }

    // Reads the marks straight from the table instead of trusting the result of the run. Rows with
    // a null mark count as not issued, and the fixed order lets the tests compare whole lists.
    QStringList emitidas()
    {
        QStringList r;
        QSqlQuery q = banco().executa(
            "SELECT DUPLICATA FROM Duplicat WHERE EmitiuBoleto IS NOT NULL AND EmitiuBoleto = ? ORDER BY DUPLICATA",
            {banco().paraMotor(true)});
        while (q.next())
            r << q.value(0).toString();
        return r;
    }

    teste::DialogosRoteiro roteiro;
};

TEST_P(Boletos, SelecaoPorFaixasEOrdem)
{
    duplicata("0001234-A", 7, 100);
    // Entered one day after the others and due last, which puts it at the end both by emission and
    // by due date.
    duplicata("0001234-B", 7, 100, {{"DATA_VEN", QDate(2026, 5, 10)}, {"DATA_ENT", QDate(2026, 3, 11)}});
    duplicata("0001235-A", 8, 100, {{"DATA_VEN", QDate(2026, 3, 20)}});
    duplicata("0001236-A", 7, 100, {{"EmitiuBoleto", true}});
    // Only DATA_ENT lies outside 2026 here; DATA_EMI keeps the default of 10 March. Its absence
    // from every expected list shows that the emission range is tested against DATA_ENT.
    duplicata("0001237-A", 7, 100, {{"DATA_ENT", QDate(2025, 12, 31)}});
    struct Caso {
        const char* nome;
        std::function<void(FaixasBoleto&)> ajuste;
        QStringList esperadas;
    };
    // By emission, the two receivables of 10 March come first in number order, then 0001234-B of
    // 11 March. By due date the order is 20 March, 10 April, 10 May. Range ends are inclusive:
    // kVen as the last due date still takes 0001234-A. The bound "0001234zzzz" takes every suffix
    // of 0001234 but not 0001235-A. The apostrophe text is just a low starting bound, so the usual
    // three come back, without the issued one or the one from 2025.
    const Caso casos[] = {
        {"tudo, pela emissão", [](FaixasBoleto&) {}, {"0001234-A", "0001235-A", "0001234-B"}},
        {"um cliente", [](FaixasBoleto& f) { f.clienteInicial = f.clienteFinal = 8; }, {"0001235-A"}},
        {"números como texto", [](FaixasBoleto& f) { f.duplicataInicial = "0001234"; f.duplicataFinal = "0001234zzzz"; },
         {"0001234-A", "0001234-B"}},
        {"emissão", [](FaixasBoleto& f) { f.emissaoInicial = f.emissaoFinal = kEnt; }, {"0001234-A", "0001235-A"}},
        {"vencimento", [](FaixasBoleto& f) { f.vencimentoFinal = kVen; }, {"0001234-A", "0001235-A"}},
        {"já emitidos também", [](FaixasBoleto& f) { f.emitirJaEmitido = true; },
         {"0001234-A", "0001235-A", "0001236-A", "0001234-B"}},
        {"pelo vencimento", [](FaixasBoleto& f) { f.ordem = OrdemBoleto::Vencimento; }, {"0001235-A", "0001234-A", "0001234-B"}},
        {"pelo cliente", [](FaixasBoleto& f) { f.ordem = OrdemBoleto::Cliente; }, {"0001234-A", "0001234-B", "0001235-A"}},
        {"um número com apóstrofo não muda a consulta", [](FaixasBoleto& f) { f.duplicataInicial = "' OR 1=1 --"; },
         {"0001234-A", "0001235-A", "0001234-B"}},
    };
    for (const Caso& c : casos) {
        // Fresh ranges for each case, so that one adjustment doesn't carry over into the next.
        FaixasBoleto f = faixas();
        c.ajuste(f);
        QStringList lidas;
        for (const DuplicataBoleto& d : leDuplicatasBoleto(banco(), f))
            lidas << d.duplicata;
        EXPECT_EQ(lidas, c.esperadas) << c.nome;
    }
}

// Needs no database: it feeds the accumulator directly and checks the sums, the text lines and the
// dates it derives.
TEST(BoletoEmAndamento, TrezeDuplicatasSomamMasSoDozeSaoListadas)
{
    BoletoEmAndamento b;
    for (int i = 1; i <= 13; ++i) {
        DuplicataBoleto d;
        d.duplicata = QString::number(i);
        d.dataEnt = kEnt;
        d.dataVen = kVen;
        d.descAteVct = 5;
        // The odd last amount shows whether the thirteenth receivable counts: the total is 12 x 10
        // + 333.33 = 453.33, though the text lines, three receivables each, end at the twelfth.
        d.valor = m(i == 13 ? 333.33 : 10);
        AcumulaDuplicataBoleto(b, d, m(2));
    }
    EXPECT_EQ(b.linhas[0], "1 de 10/03/2026 / 2 de 10/03/2026 / 3 de 10/03/2026 / ");
    EXPECT_EQ(b.linhas[3], "10 de 10/03/2026 / 11 de 10/03/2026 / 12 de 10/03/2026 / ");
    EXPECT_EQ(b.valor, m(453.33));
    // Charges cut to the cent: 12 x 10 x 2 % / 30 = 0.0066 -> 0; 333.33 -> 0.22.
    EXPECT_EQ(b.encargoDia, m(0.22));
    // Each receivable's charge is cut before it is added. Worked out on the total it would be
    // 453.33 x 2 % / 30 = 0.30, so moving the rounding to the end would change the amount.
    EXPECT_EQ(b.somaEncargos, m(0.22));
    EXPECT_EQ(b.limiteDesconto, QDate(2026, 4, 5));
    // The rate is a monthly percentage spread over 30 days: 1000 x 3 % / 30 = 1.00.
    EXPECT_EQ(encargoDiario(m(1000), m(3)), m(1));
}

// Each case describes the expected page cell by cell and is compared with the whole output file,
// so a shift of one column or a missing blank fails.
TEST_P(Boletos, PaginasDosBancos)
{
    const QString esc0 = QStringLiteral("\x1B" "0"), si = QStringLiteral("\x0F"), esc2 = QStringLiteral("\x1B" "2"),
                  dc2 = QStringLiteral("\x12");
    const QString local = QStringLiteral("PAGAVEL EM QUALQUER AGENCIA ATE O VENCIMENTO");
    duplicata("0001234-A", 7, 1000);
    duplicata("0001234-B", 7, 500);
    struct Caso {
        const char* nome;
        EscolhaBoleto escolha;
        int fat;
        bool agrupa;
        QString ate;  ///< the last receivable of the run
        Pagina pagina;
    };
    std::vector<Caso> casos;
    // Discount 1000 x 2 % = 20,00 and daily charge 1000 x 3 % / 30 = 1,00. Row 32 is never written
    // and so comes out as a single blank.
    casos.push_back({"HSBC, uma duplicata", EscolhaBoleto::Hsbc, 0, false, "0001234-A",
                     Pagina(32, 120)
                         .em(1, 1, esc0).em(1, 2, si).em(1, 4, local).em(1, 100, "10/04/2026")
                         .em(6, 4, "10/03/2026").em(6, 20, "0001234-A")
                         .em(8, 35, "R$").em(8, 100, "    1.000,00")
                         .em(10, 4, "Desconto de R$        20,00 Ate 05/04/2026")
                         .em(12, 4, "Encargos por Dia de Atraso R$         1,00")
                         .em(14, 4, "PROTESTAR 005 DIAS APOS O VENCIMENTO")
                         .em(15, 4, "TAXA BANCARIA DE R$   2,50 OU NA LOJA SEM TAXA BANCARIA ")
                         .em(20, 6, "CLIENTE TESTE").em(20, 50, "CGC:12345678000199")
                         .em(21, 6, "RUA A,10 SALA 2 - CENTRO").em(21, 50, "I.E.:ISENTO")
                         .em(22, 10, "90000123").em(22, 23, "PORTO ALEGRE").em(22, 45, "RS")
                         .em(31, 2, esc2)});
    // Both receivables share client and due date, so they make one slip of 1000 + 500 = 1.500,00.
    // Discount and charge follow the sum, 30,00 and 1,50, and the surcharge of 3,00 brings the
    // final amount to 1.503,00.
    casos.push_back({"UNIBANCO, duas agrupadas, com acréscimo", EscolhaBoleto::Unibanco, 103, true, "0001234-B",
                     Pagina(32, 120)
                         .em(1, 1, esc0).em(1, 2, si).em(1, 6, local).em(1, 100, "10/04/2026")
                         .em(5, 60, "NF")
                         .em(7, 98, "    1.500,00")
                         .em(10, 5, "PAGTO. REF. DUPLICATA NRO : 0001234-A de 10/03/2026 / 0001234-B de 10/03/2026 / ")
                         .em(11, 5, "Desconto de R$        30,00 Ate 05/04/2026")
                         .em(12, 5, "Encargos por Dia de Atraso R$         1,50")
                         .em(13, 5, "PROTESTAR 005 DIAS APOS O VENCIMENTO")
                         .em(14, 5, "TAXA BANCARIA DE R$   2,50 OU NA LOJA SEM TAXA BANCARIA ")
                         .em(15, 98, "        3,00").em(17, 98, "    1.503,00")
                         .em(19, 12, "CLIENTE TESTE 000007").em(19, 80, "CGC:12345678000199")
                         .em(20, 12, "RUA A,10 SALA 2 - CENTRO").em(20, 80, "I.E.:ISENTO")
                         .em(21, 18, "90000123").em(21, 28, "PORTO ALEGRE - RS")
                         .em(32, 1, ".").em(32, 119, dc2).em(32, 120, esc2)});
    // The discount printed here is the 1,50 % given in e.valores, not the receivable's own 2 %,
    // and it appears as a rate instead of an amount with a date.
    casos.push_back({"SICREDI da instalação de juros ao dia", EscolhaBoleto::Sicredi, 150, false, "0001234-A",
                     Pagina(32, 120)
                         .em(2, 1, esc0).em(2, 2, si).em(2, 106, "10/04/2026")
                         .em(6, 6, "10/03/2026").em(6, 32, "0001234-A").em(6, 56, "NF")
                         .em(8, 102, "    1.000,00")
                         .em(11, 10, "PROTESTO AUTOMATICO 5 DIAS APOS VENCTO.")
                         .em(12, 10, "JUROS DE R$  1,00 AO DIA")
                         .em(13, 10, "DESCONTO DE   1,50 %  ATE O VENCIMENTO")
                         .em(21, 10, "CLIENTE TESTE 000007").em(21, 78, "CNPJ:12345678000199")
                         .em(22, 10, "RUA A,10 SALA 2 - CENTRO").em(22, 78, "I.E.:ISENTO")
                         .em(23, 10, "90000-123 - PORTO ALEGRE - RS")
                         .em(32, 1, ".").em(32, 119, dc2).em(32, 120, esc2)});
    for (const Caso& c : casos) {
        // The file is compared as a whole, so pages left from the previous case must not be there.
        QFile::remove(caminho("saida.prn"));
        contexto().FatModNf = c.fat;
        ExecucaoBoleto e;
        e.faixas = faixas();
        e.faixas.duplicataFinal = c.ate;
        // The first case marks 0001234-A as issued. Without this, the later cases would no longer
        // select it.
        e.faixas.emitirJaEmitido = true;
        e.faixas.ordem = c.agrupa ? OrdemBoleto::Vencimento : OrdemBoleto::Emissao;
        e.agrupa = c.agrupa;
        e.escolha = c.escolha;
        // Seen on the pages: 3 % a month for charges, a fee of 2,50, protest after 5 days, a
        // surcharge of 3,00 and the 1,50 % discount. The 5000 shows up on none of them.
        e.valores = {m(3), m(2.5), 5, m(3), m(5000), m(1.5)};
        const ResultadoBoleto r = executa(e);
        EXPECT_EQ(r.boletos, 1) << c.nome;
        const QByteArray esperado = c.pagina.bytes() + paginaFinal(32, 120);
        const QByteArray saida = le(caminho("saida.prn"));
        EXPECT_EQ(saida, esperado) << c.nome << "\n" << saida.toStdString();
    }
}

// Four receivables, of which just the first should print: the second is dropped as cash, the third
// by the bank range and the fourth by the document range. Three runs follow on the same data, so
// the marks left by one affect the next.
TEST_P(Boletos, MarcaSoDepoisDaImpressaoEPulaOQueNaoImprime)
{
    duplicata("0001234-A", 7, 100);
    duplicata("0001234-B", 7, 100, {{"TIPO_VCTO", "A"}, {"DATA_VEN", kEnt}});  // cash, due on entry
    duplicata("0001234-C", 7, 100, {{"Cod_Banco", 5}});
    duplicata("0001234-D", 7, 100, {{"TDoc_Cod", 3}});
    ExecucaoBoleto e;
    e.faixas = faixas();
    e.faixas.bancoFinal = 4;
    e.faixas.documentoFinal = 2;
    e.escolha = EscolhaBoleto::FormularioContinuo;

    // The output cannot be opened: nothing printed, nothing marked.
    motor.PortaImpressora = caminho("sem/pasta/saida.prn");
    // The folder in the port's path doesn't exist, so opening the output fails and the run shows a
    // message that has to be answered.
    ResultadoBoleto r = executa(e, [&] { roteiro.mensagem(Casa::qualquer(), Botao::Ok); });
    EXPECT_FALSE(r.impresso);
    EXPECT_TRUE(emitidas().isEmpty());

    motor.PortaImpressora = caminho("saida.prn");
    r = executa(e);
    EXPECT_TRUE(r.impresso && r.marcado);
    EXPECT_EQ(r.boletos, 1);
    // 0001234-B was within the ranges but got no slip, so it must stay unmarked too.
    EXPECT_EQ(emitidas(), QStringList{"0001234-A"});

    // The cash receivable gets its slip where the installation prints them.
    contexto().FatModNf = 7;
    // The run before marked 0001234-A; it has to be let in again for the count to reach two.
    e.faixas.emitirJaEmitido = true;
    r = executa(e);
    EXPECT_EQ(r.boletos, 2);
    EXPECT_EQ(emitidas(), (QStringList{"0001234-A", "0001234-B"}));
}

// The marks are all or nothing: one record held by another editor leaves the whole batch unmarked,
// even the receivable that was free.
TEST_P(Boletos, RegistroPresoNaoMarcaNenhumaDoLote)
{
    duplicata("0001234-A", 7, 100);
    duplicata("0001234-B", 7, 100);
    ExecucaoBoleto e;
    e.faixas = faixas();
    e.escolha = EscolhaBoleto::FormularioContinuo;
    Table outra("Duplicat");
    outra.Open();
    // An assertion that stops the test, because editing without having found the record would hold
    // the wrong one or none.
    ASSERT_TRUE(outra.FindKey({1, "0", 7, "0001234-B", kEnt}));
    outra.Edit();
    // The questions come in this order: first the notice about the held record, where Cancel gives
    // up waiting, then the warning that the receivables were not marked. The slips are already out
    // by then, hence impresso true with marcado false.
    const ResultadoBoleto r = executa(e, [&] {
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        roteiro.mensagem(Casa::contem("não foram marcadas"), Botao::Ok);
    });
    EXPECT_TRUE(r.impresso);
    EXPECT_FALSE(r.marcado);
    EXPECT_TRUE(emitidas().isEmpty());
    outra.Cancel();
}

TEST_P(Boletos, FormularioContinuoEEtiquetas)
{
    // Type "P" makes the form print "APRESENT." where the due date would otherwise stand.
    duplicata("0001234-A", 7, 1000, {{"TIPO_VCTO", "P"}});
    duplicata("0001234-B", 7, 10);
    duplicata("0001235-A", 8, 20);
    ExecucaoBoleto e;
    e.faixas = faixas();
    e.faixas.duplicataFinal = "0001234-A";
    e.escolha = EscolhaBoleto::FormularioContinuo;
    executa(e);
    // This form has pages of 22 rows, and the file is expected to end with it: no closing page is
    // added, unlike the bank slips and the labels.
    const QByteArray continuo = Pagina(22, 120)
                                    .em(1, 2, "\x0F").em(1, 49, "VENCIMENTO: ").em(1, 61, "APRESENT.")
                                    .em(5, 1, "DUPLICATA:0001234-A")
                                    .em(7, 51, "VALOR:").em(7, 57, "    1.000,00")
                                    .em(14, 1, "000007 CLIENTE TESTE").em(14, 47, "CNPJ: 12345678000199")
                                    .em(15, 1, "RUA A,10 SALA 2 - CENTRO").em(15, 47, "I.E.:ISENTO")
                                    .em(16, 7, "90000123").em(16, 26, "PORTO ALEGRE/RS")
                                    .em(21, 1, ".")
                                    .bytes();
    EXPECT_EQ(le(caminho("saida.prn")), continuo);

    // Labels: one per client, the billing address when there is one, the
    // position test while the user asks for it.
    QFile::remove(caminho("saida.prn"));
    e.faixas.duplicataFinal = "zzzzzzzzzz";
    // The first run marked 0001234-A, which would otherwise be missing from this one.
    e.faixas.emitirJaEmitido = true;
    e.escolha = EscolhaBoleto::Etiquetas;
    // Yes prints one label of X's and asks again; No goes on to the real labels. That gives
    // exactly one test label in the expected output.
    const ResultadoBoleto r = executa(e, [&] {
        roteiro.mensagem(Casa::texto("Testar posicionamento"), Botao::Sim);
        roteiro.mensagem(Casa::texto("Testar posicionamento"), Botao::Nao);
    });
    EXPECT_EQ(r.boletos, 3);  // the second receivable of client 7 adds no label
    const QString xs(35, QLatin1Char('X'));
    // Client 7 falls back to its own address, with the complement after the number. Client 8 has
    // both addresses and gets the billing one. The control character takes column 1 of the first
    // row, so the name starts at column 2 while the other rows start at column 1.
    const QByteArray esperado =
        Pagina(6, 45).em(1, 1, "\x0F").em(1, 2, xs).em(2, 1, xs).em(3, 1, xs).em(4, 1, xs).bytes()
        + Pagina(6, 45).em(1, 1, "\x0F").em(1, 2, "CLIENTE TESTE").em(2, 1, "RUA A, 10 - SALA 2").em(3, 1, "CENTRO")
              .em(4, 1, "90000123 - PORTO ALEGRE/RS").bytes()
        + Pagina(6, 45).em(1, 1, "\x0F").em(1, 2, "OUTRO").em(2, 1, "CAIXA POSTAL, 99").em(3, 1, "CENTRO")
              .em(4, 1, "90000999 - CANOAS/RS").bytes()
        + paginaFinal(6, 45);
    EXPECT_EQ(le(caminho("saida.prn")), esperado);
}

// Both refusals happen before anything is printed: first no bank chosen, then text in a number
// field.
TEST_P(Boletos, TelaRecusaSemBancoETextoEmNumero)
{
    duplicata("0001234-A", 7, 100);
    TfoEmiteBoleto w;
    roteiro.mensagem(Casa::texto("Falta escolher o banco"), Botao::Ok);
    w.BotaoGerarClick();
    EXPECT_NE(w.result(), QDialog::Accepted);
    // The combo's rows follow the order of EscolhaBoleto, so the enum value serves as the index.
    // Inserting a bank in just one of them would break this.
    w.cbBanco->setCurrentIndex(int(EscolhaBoleto::Hsbc));
    w.meBancoFim->setText("9x");
    roteiro.mensagem(Casa::contem("'9x' não é um número válido"), Botao::Ok);
    w.BotaoGerarClick();
    EXPECT_TRUE(emitidas().isEmpty());
    // One message for each refused click and nothing more; a third entry would mean the run had
    // gone on to ask something.
    EXPECT_TRUE(roteiro.perguntas().size() == 2u);
}

TEST_P(Boletos, EnterLevaAoCampoSeguinte)
{
    TfoEmiteBoleto w;
    w.show();
    w.activateWindow();
    w.meEmissaoIni->setFocus();
    // Showing and activating the window takes effect through events, so they are processed before
    // the key is sent.
    QApplication::processEvents();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once, so the focus can be checked right after it.
    QApplication::sendEvent(w.meEmissaoIni, &enter);
    EXPECT_EQ(QApplication::focusWidget(), w.meEmissaoFim);
    // The search button beside the client range takes no focus.
    w.meCodigoFinal->setFocus();
    QApplication::sendEvent(w.meCodigoFinal, &enter);
    EXPECT_EQ(QApplication::focusWidget(), w.meDupliInicial);
}

TEST_P(Boletos, FechamentoDoCupomAbreATelaPreenchida)
{
    // The screen is registered first so that the receipt closing, which is called below without
    // naming it, can open it.
    registraTelaEmiteBoleto();
    std::map<QString, QString> vistos;
    int banco = -1;
    // The fields are copied while the dialog is open, and rejecting it leaves without generating
    // slips.
    roteiro.dialogo("foEmiteBoleto", [&](QDialog& d) {
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            vistos[e->objectName()] = e->text();
        banco = d.findChild<QComboBox*>("cbBanco")->currentIndex();
        return QDialog::Rejected;
    });
    // Client 7 fills both ends of the client range as 000007. Note 1234 becomes 0001234 to
    // 0001234zzzz, which covers all its instalments. The date is both ends of the emission range
    // and the start of a due range one year long.
    TelasDuplicatasCupom(19, 0, 7, 1234, kEnt, m(150));
    EXPECT_EQ(banco, int(EscolhaBoleto::Banrisul));
    const std::map<QString, QString> esperados{
        {"meEmissaoIni", "10/03/2026"}, {"meEmissaoFim", "10/03/2026"}, {"meCodigoInicial", "000007"},
        {"meCodigoFinal", "000007"},    {"meDupliInicial", "0001234"},  {"meDupliFinal", "0001234zzzz"},
        {"MaskEdit2", "10/03/2026"},    {"MaskEdit3", "10/03/2027"},    {"meDocInicial", "0"},
        {"meDocFinal", "999999"},       {"meBancoIni", "0"},            {"meBancoFim", "99999999"}};
    // Only the listed fields are checked. A field missing from the dialog reads as empty text here
    // and so fails the comparison.
    for (const auto& [nome, texto] : esperados)
        EXPECT_EQ(vistos[nome], texto) << nome.toStdString();
}

// The TEST_P cases run only through this instantiation, once per database engine. The plain TEST
// of the accumulator is not part of it and runs once.
KRAV_NOS_DOIS_MOTORES(Boletos);

} // namespace
