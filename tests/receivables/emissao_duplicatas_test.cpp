// The receivable-note run: which receivables it takes and marks, the values
// the layouts get, the generic layouts' pages, the graphic rows, and the
// coupon closing opening the screen on its invoice.
#include "impressao_fixture.h"

#include "core/extenso.h"
#include "core/formularios.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "receivables/TfoEmiteDuplicata.h"
#include "receivables/TfoEscolheDupBole.h"
#include "receivables/boletos_texto.h"
#include "receivables/duplicatas_graficas.h"
#include "receivables/emissao_duplicatas.h"
#include "receivables/recibo.h"
#include "receivables/telas_impressao_receber.h"
#include "services/parametros.h"

#include <QFile>
#include <map>

#include <QLineEdit>
#include <QRadioButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;
using krav::teste::linha;

namespace {

// Fixed day behind the dates on the pages. The default due date is 30 days later, 04/04/2026, and
// a discount limit of ten days before it gives 25/03/2026, so moving this day changes the expected
// texts of nearly every layout.
const QDate kDia(2026, 3, 5);
Moeda M(double v) { return Moeda::deDouble(v); }
// The amount in words comes from the same routine the application uses, so these tests check where
// the text is placed, cut and filled, not its wording.
const QString kMil = TValorPorExtenso::porExtenso(1000);

// Shared ground for the database-backed tests: each one inserts receivables through duplicata(),
// takes a ready screen logic from logica(), scripts the windows it expects in roteiro, runs
// BotaoGerarClick(motor), and then checks marcadas() against the database or the bytes written to
// saida.prn.
class EmissaoDuplicatas : public teste::ImpressaoReceberFixture {
protected:
    // The base SetUp runs first because the helpers used below work on the database it provides.
    // Client 8 exists only to be the contracting party of a receivable; the default receivables
    // belong to client 7.
    void SetUp() override
    {
        ImpressaoReceberFixture::SetUp();
        cliente(8, {{"NOME", "CONTRATANTE SA"}, {"CIDADE", "JUNDIAI"}, {"CGC", "99888777000166"}});
        // The two histories differ in Tipo_Histo: settlements under history 1 lower the open
        // balance, while those under history 2 do not. The open-only case of the selection test
        // depends on this difference.
        gravaLinha("Histcc", {{"Cod_Histo", 1}, {"DESC_HISTO", "PAGAMENTO"}, {"Tipo_Histo", "1"}});
        gravaLinha("Histcc", {{"Cod_Histo", 2}, {"DESC_HISTO", "ESTORNO"}, {"Tipo_Histo", "2"}});
        for (const char* t : {"Banco", "Vendedor", "Lojas"})
            banco().garanteTabela(QString::fromLatin1(t));
    }

    // Inserts one receivable of client 7, worth 1000,00 on an invoice of 2000,00, due in 30 days
    // and not yet marked as issued. The caller names only the fields that matter to the test.
    static void duplicata(const QString& numero, const QVariantMap& campos)
    {
        QVariantMap d{{"Filial", 1},         {"SISTEMA", "0"},        {"Cod_Clifor", 7},      {"DUPLICATA", numero},
                      {"DATA_ENT", kDia},    {"Nota", 4521},          {"VALOR", 1000.0},      {"VALOR_NOTA", 2000.0},
                      {"DATA_EMI", kDia},    {"DATA_VEN", kDia.addDays(30)}, {"TIPO_VCTO", "N"}, {"TDoc_Cod", 1},
                      {"Cod_Banco", 1},      {"EmitiuDuplicata", false}};
        // Overrides are applied after the defaults, so a given field replaces its default. A null
        // QVariant does too, which is how a test obtains a receivable without an invoice number or
        // a seller.
        for (auto it = campos.begin(); it != campos.end(); ++it)
            d[it.key()] = it.value();
        gravaLinha("Duplicat", d);
    }
    // The first five fields repeat the key that duplicata() writes by default, so a settlement
    // only joins a receivable that kept the default branch, client and entry date. The sequence
    // tells apart several settlements of one receivable.
    static void baixa(const QString& numero, int seq, double valor, int historico)
    {
        gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 7}, {"DUPLICATA", numero},
                                {"DATA_ENT", kDia}, {"Num_Seq", seq}, {"VALOR", valor}, {"Cod_Histo", historico}});
    }
    // Reads the marks back from the table instead of trusting the count the run returns. The
    // result is in number order, so expected lists must be sorted as well.
    QStringList marcadas()
    {
        QStringList r;
        ConsultaLinhas(banco(), "SELECT DUPLICATA FROM Duplicat WHERE EmitiuDuplicata = ? ORDER BY DUPLICATA", {true},
                       [&](const LinhaConsulta& l) { r << l.texto(0); });
        return r;
    }
    // Returns a logic that has already gone through FormShow for the fixed day. Tests change the
    // boxes afterwards, so that their values are the last ones set before the run.
    EmiteDuplicataLogica logica()
    {
        EmiteDuplicataLogica l(banco());
        l.FormShow(kDia);
        return l;
    }
};

// Ten receivables, each differing from the default in one respect, go through four sets of
// filters. The test checks three separate things: which notes are marked, how many are reported as
// progress, and whose name goes on them as issuer.
TEST_P(EmissaoDuplicatas, SelecaoEMarcacao)
{
    // Model without a layout: nothing printed, every note taken is marked.
    contexto().ModeloNF = 1;
    duplicata("0004521A", {});
    duplicata("0004521B", {{"EmitiuDuplicata", true}});
    duplicata("0004522A", {{"TIPO_VCTO", "A"}, {"DATA_VEN", kDia}});
    duplicata("0004523A", {});
    // 600 + 400 settles the 1000,00 exactly, so this one is left out when only open receivables
    // are wanted. The next receivable gets 1200 and is still taken by that filter, since its
    // balance is not zero.
    baixa("0004523A", 1, 600, 1);
    baixa("0004523A", 2, 400, 1);
    duplicata("0004524A", {});
    baixa("0004524A", 1, 1200, 1);
    duplicata("0004525A", {});
    baixa("0004525A", 1, 1000, 2);  // not a payment: still open
    duplicata("0004526A", {{"Cod_Clifor", 9}});
    // The entry date lies one day before the run's day, so this receivable appears in no expected
    // list and is not counted in the progress either.
    duplicata("0004527A", {{"DATA_ENT", kDia.addDays(-1)}});
    duplicata("0004528A", {{"Cod_Banco", 5}});
    // Contrato 77 names the contract and Contratant 8 the client behind it. Without a contract
    // filter the receivable is taken like any other.
    duplicata("0004529A", {{"Contrato", "77"}, {"Contratant", 8}});

    struct Caso {
        const char* nome;
        std::function<void(EmiteDuplicataLogica&)> marca;
        QStringList esperadas;
    };
    // In the case names "sai" means the note is printed and "fica" that it is left behind. The
    // second case sets no upper bank limit, which is why 0004528A, of bank 5, appears there and
    // not in the first.
    const std::vector<Caso> casos = {
        {"padrao: ja emitida, a vista no dia, fora das faixas ficam",
         [](EmiteDuplicataLogica& l) {
             l.meCodigoFinal = "8";
             l.meBancoFim = "4";
         },
         {"0004521A", "0004523A", "0004524A", "0004525A", "0004529A"}},
        {"so em aberto: a paga exatamente fica, a paga a mais sai",
         [](EmiteDuplicataLogica& l) {
             l.ChkImprSoEmAberto = true;
             l.meCodigoFinal = "8";
         },
         {"0004521A", "0004524A", "0004525A", "0004528A", "0004529A"}},
        {"reemissao e a vista", [](EmiteDuplicataLogica& l) {
             // The upper number ends in "zzzz" because numbers are compared as text: 0004522A
             // sorts below 0004522zzzz, so every letter suffix of that invoice falls within the
             // range. 0004523A already lies beyond it.
             l.cbReemissao = true;
             l.ChkImpraVista = true;
             l.meDupliInicial = "0004521";
             l.meDupliFinal = "0004522zzzz";
         },
         {"0004521A", "0004521B", "0004522A"}},
        {"aditivo: so o contrato", [](EmiteDuplicataLogica& l) { l.meAditivo = "77"; }, {"0004529A"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each run leaves its marks in the table, so they are cleared before the next case.
        // 0004521B is then marked again, because it stands for the receivable already issued
        // before the run.
        banco().executa("UPDATE Duplicat SET EmitiuDuplicata = ?", {false});
        banco().executa("UPDATE Duplicat SET EmitiuDuplicata = ? WHERE DUPLICATA = '0004521B'", {true});
        EmiteDuplicataLogica l = logica();
        QStringList andamento;
        l.andamento = [&](const QString& d) { andamento << d; };
        // The case's filters go in after logica(), since FormShow has to come before any value
        // that must survive until the click.
        c.marca(l);
        l.meJuroMensal = "3";
        // Closing this dialog with Rejected does not cancel the run: the next checks still expect
        // it to be executed and its notes marked.
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        const auto r = l.BotaoGerarClick(motor);
        EXPECT_TRUE(r.executado);
        EXPECT_EQ(r.marcadas, c.esperadas.size());
        QStringList esperadas = c.esperadas;
        // 0004521B carries its mark from the set-up, so the table lists it even when the run
        // passed over it. The count returned by the run, checked above, does not include it.
        if (!esperadas.contains("0004521B"))
            esperadas << "0004521B";
        esperadas.sort();
        EXPECT_EQ(marcadas(), esperadas);
        // Every receivable of the dates and the clients' range, in number
        // order (client 9 is outside the first two cases' range).
        EXPECT_EQ(andamento.size(), l.meCodigoFinal == "8" ? 8 : 9);
        // Progress is reported before the number, bank and contract filters apply. Of the ten
        // receivables, 0004527A drops out by date, leaving nine, and a client limit of 8 also
        // removes 0004526A, leaving eight. The reissue case still reports nine although it takes
        // only three.
        EXPECT_EQ(andamento.value(0), "0004521A");
        // The issuer changes to the contracting client only when the run is filtered by contract.
        // The first two cases also take 0004529A, yet keep the branch's name.
        if (QString(c.nome).startsWith("aditivo"))
            EXPECT_EQ(l.contexto().DupEmpNome, "CONTRATANTE SA");
        else
            EXPECT_EQ(l.contexto().DupEmpNome, "MATRIZ");
    }
    // The monthly rate typed in the box is stored on the receivables that were taken, here read
    // from one that several cases selected.
    EXPECT_EQ(ConsultaValor(banco(), "SELECT PERC_JURO FROM Duplicat WHERE DUPLICATA = '0004529A'", {}).toDouble(), 3.0);
}

// Two ways for a run to end without marks: a box whose text is not a number stops it before
// anything is done, and a record locked elsewhere is skipped when the user cancels.
TEST_P(EmissaoDuplicatas, CaixaInvalidaOuNotaTravadaNaoMarca)
{
    duplicata("0004521A", {});
    EmiteDuplicataLogica l = logica();
    l.meDocInicial = "abc";
    roteiro.mensagem(Casa::texto(QString::fromUtf8("\"abc\" não é um número válido em \"Documento Inicial\".")), Botao::Ok);
    EXPECT_FALSE(l.BotaoGerarClick(motor).executado);
    // The same logic object is used again, so the bad box must be corrected before the second part
    // can get past validation.
    l.meDocInicial = "0";

    // A note held by another station: printed, and left unmarked when the
    // user gives up the lock.
    contexto().ModeloNF = 1;
    auto outra = EmpresaFatura::amb().outraConexao();
    // The lock is taken through a second connection, as another station would do. The key joins
    // branch, system, client, number and entry date with bars, and has to match the fields of the
    // receivable inserted above, or the run would meet no lock.
    ASSERT_TRUE(outra->travaRegistro(QStringLiteral("Duplicat"), QStringLiteral("1|0|7|0004521A|2026-03-05"), 77));
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    // Cancelar gives up waiting for the lock. The note then stays unmarked and the run goes on to
    // its end with a count of zero.
    roteiro.mensagem(Casa::texto(QString::fromUtf8("Existe outro usuário alterando este registro")), Botao::Cancelar);
    EXPECT_EQ(l.BotaoGerarClick(motor).marcadas, 0);
    EXPECT_TRUE(marcadas().isEmpty());
    // Releases what was locked under the same number, 77, that was passed to travaRegistro.
    outra->liberaTudo(77);
}

// The order under test is output first, mark second: a receivable marked without having been
// printed would be skipped by the next normal run.
TEST_P(EmissaoDuplicatas, SaidaQueFalhaNaoMarcaNada)
{
    // The printer cannot be opened: the user is told once, and no note is
    // marked as printed, whichever the layout.
    duplicata("0004521A", {});
    duplicata("0004522A", {});
    // The directory in this path does not exist, so opening the output file fails for every
    // layout.
    motor.PortaImpressora = caminho("nao/existe/saida.prn");
    // The three cases reach the output by different routes: the draft layout, the complete layout,
    // and the form of installation 10. Model 1 has no form of its own, so there the two check
    // boxes decide.
    struct Caso {
        const char* nome;
        bool rascunho, completa;
        int modelo;
    } casos[] = {{"rascunho", true, false, 1}, {"completa", true, true, 1}, {"formulario", false, false, 10}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().ModeloNF = c.modelo;
        EmiteDuplicataLogica l = logica();
        l.ChkImprRascunho = c.rascunho;
        l.ChkImprCompleta = c.completa;
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        // One message is scripted although two receivables are waiting. Zero pending items proves
        // it was shown, and a second one would meet an empty script.
        roteiro.mensagem(Casa::contem(QString::fromUtf8("Não foi possível abrir a saída de impressão")), Botao::Ok);
        EXPECT_EQ(l.BotaoGerarClick(motor).marcadas, 0);
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_TRUE(marcadas().isEmpty());
    }
}

// Daily interest is value times monthly rate, divided by 100 and by 30, then cut to the cent and
// never rounded. 333,33 at 2 % gives 6,6666 a month and 0,2222 a day, hence 0,22; 10,00 at 1 %
// gives 0,0033 and therefore nothing. It needs no database, so it is a plain TEST.
TEST(ValoresDuplicata, JuroDiaCortadoAoCentavo)
{
    struct Caso {
        double valor, juro, esperado;
    } casos[] = {{1000, 3, 1.00}, {333.33, 2, 0.22}, {999.99, 0, 0}, {10, 1, 0},
                 // 89,999 / 30 = 2,99997: the exact quotient is cut (four
                 // decimals would have made it 3,0000 and 0,03).
                 {128.57, 0.7, 0.02}, {30, 1, 0.01}};
    for (const Caso& c : casos) {
        EXPECT_EQ(juroDiaDuplicata(M(c.valor), M(c.juro)), M(c.esperado)) << c.valor << " " << c.juro;
        // The slips' daily charge is the same rule.
        EXPECT_EQ(encargoDiario(M(c.valor), M(c.juro)), M(c.esperado)) << c.valor << " " << c.juro;
    }
}

// Compares the whole draft page byte for byte, so any shift of a row or column is caught. The page
// has 33 rows of 80 columns, and blank rows are filled to full width, unlike those of the
// installation forms.
TEST_P(EmissaoDuplicatas, RascunhoPaginaInteira)
{
    contexto().ModeloNF = 1;
    duplicata("0004521A", {{"PER_DESC", 2.0}, {"DESCATEVCT", 10}});
    EmiteDuplicataLogica l = logica();
    l.ChkImprRascunho = true;
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    ASSERT_EQ(l.BotaoGerarClick(motor).marcadas, 1);

    constexpr int L = 80;
    const QByteArray v = linha(L, {});
    // The amount in words is followed by " *" until the space is full. 200 repetitions give 400
    // characters, more than the widest layout cuts out of it.
    const QString extenso = kMil + QStringLiteral(" *").repeated(200);
    // Three set-up bytes come before the first row. That row then starts with a control byte of
    // its own, which takes one of the 80 cells, so only 79 blanks follow. The discount row holds 2
    // % of 1000,00, that is 20,00, and the due date less ten days.
    QByteArray esperado = QByteArray("\x12\x1B\x32") + "\x12" + QByteArray(L - 1, ' ') + "\r\n" + v + v + v + v
                          + linha(L, {{40, "Data de Emissao: 05/03/2026"}}) + v + v + v
                          + linha(L, {{6, "   Vlr. Nota     Nota        Valor      Duplicata     Vencimento "}})
                          + linha(L, {{6, "     2000,00"}, {21, "0004521"}, {28, "     1000,00"}, {46, "0004521A"},
                                      {60, "04/04/2026"}})
                          + v
                          + linha(L, {{8, "Desconto de:  2,00%"}, {30, "       20,00"}, {52, "25/03/2026"}}) + v + v
                          + linha(L, {{8, "Nome Sacado:    JOSE DA SILVA"}, {72, "000007"}})
                          + linha(L, {{8, "Endereco   :    RUA B, 20"}})
                          + linha(L, {{8, "Cidade     :    SUMARE"}, {57, "UF: SP"}, {67, "CEP: "}})
                          + linha(L, {{8, "End. Cobr  :    SUMARE OU CAMPINAS"}})
                          + linha(L, {{8, "C.G.C.     :    12345678909"}, {51, "Insc.Est.  : ISENTO"}}) + v;
    // The words fill rows 22 to 24 as consecutive slices of 58 characters: 0 to 57, 58 to 115 and
    // 116 to 173.
    for (int i = 0; i < 3; ++i)
        esperado += linha(L, {{24, extenso.mid(58 * i, 58)}});
    for (int i = 25; i <= 33; ++i)
        esperado += v;
    EXPECT_EQ(le(caminho("saida.prn")), esperado);
}

// The complete layout prints each copy in half a sheet: one receivable with two copies fills one
// page of 66 rows, and counts as one marked note, not two.
TEST_P(EmissaoDuplicatas, CompletaDuasViasNaFolha)
{
    contexto().ModeloNF = 1;
    duplicata("0004521A", {});
    duplicata("0004522A", {});
    EmiteDuplicataLogica l = logica();
    l.ChkImprRascunho = true;
    l.ChkImprCompleta = true;
    l.meNumCopias = "2";
    l.meJuroMensal = "3";
    // The range ends at the last possible suffix of invoice 4521, so 0004522A is left out and the
    // sheet holds two copies of the same note.
    l.meDupliFinal = "0004521zzzz";
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    ASSERT_EQ(l.BotaoGerarClick(motor).marcadas, 1);
    const QList<QByteArray> linhas = le(caminho("saida.prn")).split('\n');
    // Splitting on the line feed gives one piece more than there are rows, because the text after
    // the last line feed is empty.
    ASSERT_EQ(linhas.size(), 67);  // one page of 66 rows
    // Rows are numbered from 1 as on paper. The split removed the line feed but left the carriage
    // return, so adding the line feed back makes the row comparable with what linha() builds.
    auto row = [&](int n) { return linhas[n - 1] + '\n'; };
    const QByteArray regra = linha(80, {{1, "+" + QString(78, '-') + "+"}});
    // The copies start at rows 1 and 34. Each takes 32 rows, from the top rule at r to the bottom
    // rule at r + 31, and is followed by one blank row, 33 and 66.
    for (int r : {1, 34}) {
        SCOPED_TRACE(r);
        // Only the first row of the file has the three set-up bytes in front of it, so they are
        // cut before comparing.
        EXPECT_EQ(row(r).mid(r == 1 ? 3 : 0), regra);
        EXPECT_EQ(row(r + 11), linha(80, {{1, "|      |"}, {13, "|    4521   |"}, {28, "     1.000,00"},
                                          {42, "|   0004521A |"}, {56, "04/04/2026"}, {66, "|"}, {80, "|"}}));
        // The charge is 1000,00 at 3 % a month: 30,00 divided by 30 days, or 1,00 a day. Its label
        // begins in column 14, right where the caption of the first piece begins, so the two
        // overlap.
        EXPECT_EQ(row(r + 14), linha(80, {{1, "|      |    |Cond.Especiais:"}, {14, "Encargos por Dia de Atraso R$:"},
                                          {45, "        1,00"}, {66, "|"}, {80, "|"}}));
        EXPECT_EQ(row(r + 22), linha(80, {{1, "|      |    | VALOR  | " + (kMil + QStringLiteral(" *").repeated(30)).left(54)},
                                          {80, "|"}}));
        EXPECT_EQ(row(r + 31), regra);
    }
    EXPECT_EQ(row(33), linha(80, {}));
    EXPECT_EQ(row(66), linha(80, {}));
}

// Runs one receivable through each pre-printed form and compares the complete page. A page is
// described as a map from row to pieces of text with their columns, both counted from 1, and rows
// absent from the map must come out blank.
TEST_P(EmissaoDuplicatas, FormularioDaInstalacaoPaginaInteiraEMarca)
{
    // One receivable of 1000,00 with 2 % discount up to ten days before the
    // due date and 3 % a month of interest, on every form of the table.
    using Linha = std::vector<std::pair<int, QString>>;
    using Textos = std::map<int, Linha>;
    const QString ext = kMil + QStringLiteral(" *").repeated(200);
    // Puts consecutive slices of the words into consecutive rows. It replaces the whole row entry,
    // so a row used for the words can hold no other piece. The parameter named linha hides the
    // imported function of that name inside this lambda.
    auto extenso = [&](Textos& p, int linha, int coluna, int linhas, int largura) {
        for (int i = 0; i < linhas; ++i)
            p[linha + i] = {{coluna, ext.mid(i * largura, largura)}};
    };
    // One form per entry. cidadeInstalacao is stored as the CidadeDuplicata parameter, pergunta is
    // the message the form must show, with nullptr for none, and linhas and colunas give the page
    // size. The pagina lambdas refer to locals of this test and must not outlive it.
    struct Caso {
        const char* nome;
        int modelo;
        QVariantMap duplicata;
        QVariantMap cliente;  ///< the client's fields besides the fixture's
        const char* cidadeInstalacao;
        const char* pergunta;
        int linhas, colunas;
        std::function<Textos()> pagina;
    };
    const std::vector<Caso> casos = {
        {"53: endereco de cobranca nas colunas dela, rua e numero separados", 53, {},
         {{"END_COB", "AV C"}, {"NUM_COB", 5}, {"CID_COB", "CAMPINAS"}, {"EST_COB", "MG"}, {"COD_CEPCOB", "13010000"}},
         "", nullptr, 36, 132,
         [&] {
             // The client has a billing address, and this form prints it in place of RUA B, with
             // street and number in separate columns. Row 1 carries a different control byte from
             // most forms, as does that of the other wide forms 56 and 130.
             Textos p{{1, {{1, "\x0F"}}},
                      {9, {{95, "05/03/2026"}}},
                      {13, {{15, "     2000,00"}, {35, "4521"}, {55, "     1000,00"}, {75, "0004521A"}, {90, "04/04/2026"}}},
                      {15, {{35, " 2,00%"}, {45, "       20,00"}, {80, "25/03/2026"}}},
                      {16, {{35, "JUROS DE R$:"}, {49, "        1,00"}}},
                      {18, {{35, "JOSE DA SILVA"}, {120, "000007"}}},
                      {19, {{35, "AV C"}, {80, "5"}}},
                      {20, {{90, "CAMPINAS"}, {115, "MG"}, {120, "13010000"}}},
                      {21, {{35, "CAMPINASE OU CAMPINAS"}}},
                      {22, {{35, "12345678909"}, {115, "ISENTO"}}}};
             extenso(p, 24, 40, 3, 80);
             return p;
         }},
        {"83: ordem de compra da nota, telefone, canhoto, sem linha de juros", 83, {},
         {{"DDDFone1", "19"}}, "", nullptr, 36, 80,
         [&] {
             // The purchase order comes from the invoice row inserted before the loop, and the
             // phone joins the area code 19 with 38881111. No interest row is printed although a
             // rate of 3 is typed. Row 28 repeats number and value on the stub.
             Textos p{{1, {{1, "\x12"}}},
                      {6, {{59, "05/03/2026"}}},
                      {11, {{11, "4521"}, {19, "     1000,00"}, {37, "0004521A"}, {49, "04/04/2026"}}},
                      {13, {{17, " 2,00%"}, {23, "       20,00"}, {48, "25/03/2026"}}},
                      {14, {{42, "O.C.: PED-99"}}},
                      {16, {{18, "JOSE DA SILVA"}, {65, "000007"}}},
                      {17, {{18, "RUA B, 20"}, {65, "1938881111"}}},
                      {18, {{18, "SUMARE"}, {57, "SP"}}},
                      {19, {{35, "CAMPINAS E/OU SUMARE"}}},
                      {20, {{18, "12345678909"}, {62, "ISENTO"}}},
                      {28, {{3, "4521"}, {10, "   1000,00"}}}};
             extenso(p, 22, 19, 2, 58);
             return p;
         }},
        {"86: data em tres partes, valor na coluna do total, pergunta antes", 86, {{"DATA_EMI", QDate(2009, 3, 5)}},
         {}, "", "Coloque a duplicata na impressora", 30, 80,
         [&] {
             // Only the issue date is moved to 2009; the entry date stays on the run's day, so the
             // receivable is still selected. The month is padded to nine characters and the year
             // comes out as the single digit 9. The first amount column repeats the receivable's
             // 1000,00 rather than the invoice's 2000,00.
             Textos p{{1, {{1, "\x12"}}},
                      {6, {{56, "05"}, {61, "MARCO    "}, {75, "9"}}},
                      {11, {{4, "     1000,00"}, {20, "4521"}, {30, "     1000,00"}, {45, "0004521A"}, {55, "04/04/2026"}}},
                      {13, {{17, " 2,00%"}, {23, "    20,00"}, {38, "25/03/2026"}}},
                      {16, {{22, "JOSE DA SILVA"}, {72, "000007"}}},
                      {17, {{22, "RUA B, 20"}}},
                      {18, {{22, "SUMARE"}, {68, "SP"}}},
                      {20, {{22, "A MESMA OU CAMPINAS"}}},
                      {21, {{22, "12345678909"}, {61, "ISENTO"}}}};
             extenso(p, 23, 22, 2, 58);
             return p;
         }},
        {"176: cliente na cidade da instalacao, cidade com CEP, milhar", 176, {},
         {{"COMPLEMENTO", "SALA 2"}, {"COD_CEPEND", "13170000"}}, "SUMARE", nullptr,
         36, 80, [&] {
             // The client's city equals the installation's city set for this case, and the place
             // row then names it once, with no alternative. The postal code follows the city in
             // the same piece.
             Textos p{{1, {{1, "\x12"}}},
                      {7, {{56, "05/03/2026"}}},
                      {11, {{8, "   2.000,00"}, {21, "4521"}, {30, "   1.000,00"}, {43, "0004521A"}, {53, "04/04/2026"}}},
                      {13, {{28, " 2,00%"}, {39, "     20,00"}, {54, "25/03/2026"}}},
                      {14, {{28, "R$:         1,00"}}},
                      {17, {{27, "JOSE DA SILVA"}, {73, "000007"}}},
                      {18, {{27, "RUA B, 20 SALA 2"}}},
                      {19, {{27, "SUMARE - 13170000"}, {70, "SP"}}},
                      {20, {{27, "SUMARE"}}},
                      {21, {{27, "12345678909"}, {64, "ISENTO"}}}};
             extenso(p, 23, 28, 3, 50);
             return p;
         }},
        // The other forms, each written from its own rows and columns. A
        // model that shares a form is run by its second number.
        {"10", 10, {}, {}, "", nullptr, 36, 132,
         [&] {
             Textos p{{1, {{1, "\x12"}}},
                      {6, {{50, "05/03/2026"}}},
                      {11, {{6, "     2000,00"}, {21, "4521"}, {28, "     1000,00"}, {42, "0004521A"}, {53, "04/04/2026"}}},
                      {13, {{21, " 2,00%"}, {30, "       20,00"}, {52, "25/03/2026"}}},
                      {14, {{24, "R$:"}, {30, "        1,00"}}},
                      {16, {{23, "JOSE DA SILVA"}, {72, "000007"}}},
                      {17, {{23, "RUA B, 20"}}},
                      {18, {{23, "SUMARE"}, {61, "SP"}, {67, "CEP : "}}},
                      {19, {{23, "SUMARE OU CAMPINAS"}}},
                      {20, {{23, "12345678909"}, {63, "ISENTO"}}}};
             extenso(p, 22, 24, 3, 58);
             return p;
         }},
        {"13", 13, {}, {}, "", nullptr, 36, 80,
         [&] {
             Textos p{{1, {{1, "\x12"}}},
                      {9, {{54, "05/03/2026"}}},
                      {14, {{1, "    2.000,00"}, {17, "4521"}, {25, "    1.000,00"}, {40, "0004521A"}, {52, "04/04/2026"}}},
                      {16, {{21, " 2,00%"}, {33, "       20,00"}, {53, "25/03/2026"}}},
                      {17, {{23, "R$:"}, {27, "        1,00"}}},
                      {19, {{23, "JOSE DA SILVA"}, {65, "000007"}}},
                      {20, {{23, "RUA B, 20"}}},
                      {21, {{23, "SUMARE"}, {65, "SP"}}},
                      {22, {{23, "SUMARE OU CAMPINAS"}}},
                      {23, {{23, "12345678909"}, {65, "ISENTO"}}}};
             extenso(p, 25, 21, 3, 57);
             return p;
         }},
        {"48", 48, {}, {{"BAIRRO", "CENTRO"}}, "", nullptr, 36, 80,
         [&] {
             // The due date has a two-digit year here, while the discount date in the same form
             // keeps four digits. The district is appended to the street.
             Textos p{{1, {{1, "\x12"}}},
                      {8, {{54, "05/03/2026"}}},
                      {13, {{4, "    2.000,00"}, {20, "4521"}, {31, "    1.000,00"}, {46, "0004521A"}, {57, "04/04/26"}}},
                      {15, {{23, " 2,00%"}, {33, "       20,00"}, {55, "25/03/2026"}}},
                      {16, {{23, "R$:"}, {27, "        1,00"}}},
                      {18, {{23, "JOSE DA SILVA"}, {70, "000007"}}},
                      {19, {{23, "RUA B, 20 - CENTRO"}}},
                      {20, {{23, "SUMARE"}, {70, "SP"}}},
                      {21, {{23, "SUMARE OU CAMPINAS"}}},
                      {22, {{23, "12345678909"}, {61, "ISENTO"}}}};
             extenso(p, 24, 24, 3, 55);
             return p;
         }},
        {"54", 54, {}, {{"COD_CEPEND", "13170000"}}, "", "Tecle enter para imprimir a proxima", 37, 80,
         [&] {
             // This form has 37 rows and nothing in row 1, not even a control byte. The discount
             // row shows the rate and the limit date without the amount, and the number has its
             // own column apart from the street.
             Textos p{{10, {{60, "05/03/2026"}}},
                      {14, {{8, "4521"}, {22, "     1000,00"}, {40, "0004521A"}, {52, "04/04/2026"}}},
                      {16, {{33, " 2,00%"}, {49, "25/03/2026"}}},
                      {18, {{38, "JUROS DE R$:"}, {51, "        1,00"}}},
                      {20, {{38, "JOSE DA SILVA"}, {72, "000007"}}},
                      {21, {{38, "RUA B"}, {72, "20"}}},
                      {22, {{38, "SUMARE"}, {61, "13170000"}, {75, "SP"}}},
                      {25, {{38, "12345678909"}, {70, "ISENTO"}}}};
             extenso(p, 27, 35, 3, 45);
             return p;
         }},
        {"56", 56, {}, {{"COD_CEPEND", "13170000"}}, "", nullptr, 36, 132,
         [&] {
             // The place is split over two columns of row 19 and shares that row with the tax
             // number, which leaves only the state registration for row 20.
             Textos p{{1, {{1, "\x0F"}}},
                      {7, {{90, "05/03/2026"}}},
                      {11, {{10, "     2000,00"}, {30, "4521"}, {45, "     1000,00"}, {75, "0004521A"}, {90, "04/04/2026"}}},
                      {13, {{40, " 2,00%"}, {47, "       20,00"}, {90, "25/03/2026"}}},
                      {14, {{40, "JUROS DE R$:"}, {53, "        1,00"}}},
                      {16, {{40, "JOSE DA SILVA"}, {120, "000007"}}},
                      {17, {{40, "RUA B"}, {90, "20"}}},
                      {18, {{40, "SUMARE"}, {70, "SP"}, {110, "13170000"}}},
                      {19, {{40, "SUMARE"}, {65, "OU CAMPINAS"}, {105, "12345678909"}}},
                      {20, {{105, "ISENTO"}}}};
             extenso(p, 22, 40, 3, 80);
             return p;
         }},
        {"67 (forma do 66): vendedor", 67, {{"Cod_Vend1", 12}}, {}, "", nullptr, 36, 80,
         [&] {
             // The seller's code is printed alone in row 9, and the discount rate has no percent
             // sign. Running the form by its second number shows that 66 and 67 share one layout.
             Textos p{{1, {{1, "\x12"}}},
                      {7, {{55, "05/03/2026"}}},
                      {9, {{28, "12"}}},
                      {14, {{16, "4521"}, {26, "     1000,00"}, {44, "0004521A"}, {55, "04/04/2026"}}},
                      {16, {{22, " 2,00"}, {40, "       20,00"}, {54, "25/03/2026"}}},
                      {17, {{25, "R$:"}, {30, "        1,00"}}},
                      {20, {{24, "JOSE DA SILVA"}, {70, "000007"}}},
                      {21, {{24, "RUA B, 20"}}},
                      {22, {{24, "SUMARE"}, {63, "SP"}}},
                      {23, {{24, "A MESMA OU CAMPINAS"}}},
                      {24, {{24, "12345678909"}, {63, "ISENTO"}}}};
             extenso(p, 26, 26, 3, 50);
             return p;
         }},
        {"75", 75, {}, {}, "", "Coloque a duplicata na impressora", 36, 132,
         [&] {
             // The receivable number loses its first character, 0004521A becoming 004521A, and the
             // amounts are two cells narrower than in form 10.
             Textos p{{1, {{1, "\x12"}}},
                      {8, {{58, "05/03/2026"}}},
                      {12, {{16, "  2000,00"}, {27, "4521"}, {34, "  1000,00"}, {45, "004521A"}, {55, "04/04/2026"}}},
                      {14, {{24, " 2,00%"}, {31, "       20,00"}, {52, "25/03/2026"}}},
                      {15, {{29, "R$:"}, {33, "        1,00"}}},
                      {17, {{30, "JOSE DA SILVA"}, {72, "000007"}}},
                      {19, {{30, "RUA B, 20"}}},
                      {21, {{30, "SUMARE"}, {70, "SP"}}},
                      {22, {{30, "SUMARE"}}},
                      {24, {{30, "12345678909"}, {59, "ISENTO"}}}};
             extenso(p, 25, 25, 3, 56);
             return p;
         }},
        {"90", 90, {}, {}, "", "Coloque a duplicata na impressora", 36, 80,
         [&] {
             Textos p{{1, {{1, "\x12"}}},
                      {6, {{60, "05/03/2026"}}},
                      {10, {{10, "4521"}, {20, "     1000,00"}, {35, "0004521A"}, {49, "04/04/2026"}}},
                      {12, {{15, " 2,00%"}, {28, "       20,00"}, {48, "25/03/2026"}}},
                      {16, {{18, "JOSE DA SILVA"}, {65, "000007"}}},
                      {17, {{18, "RUA B, 20"}}},
                      {18, {{18, "SUMARE"}, {72, "SP"}}},
                      {19, {{18, "SUMARE"}}},
                      {20, {{18, "12345678909"}, {55, "ISENTO"}}}};
             extenso(p, 23, 18, 2, 58);
             return p;
         }},
        {"131 (forma do 95)", 131, {}, {{"BAIRRO", "CENTRO"}, {"COD_CEPEND", "13170000"}}, "", nullptr, 36, 80,
         [&] {
             Textos p{{1, {{1, "\x12"}}},
                      {7, {{59, "05/03/2026"}}},
                      {12, {{2, "    2.000,00"}, {17, "4521"}, {27, "    1.000,00"}, {41, "0004521A"}, {52, "04/04/2026"}}},
                      {14, {{24, " 2,00%"}, {32, "       20,00"}, {53, "25/03/2026"}}},
                      {15, {{24, "R$:"}, {30, "        1,00"}}},
                      {17, {{23, "JOSE DA SILVA"}, {65, "000007"}}},
                      {18, {{23, "RUA B, 20"}}},
                      {19, {{23, "CENTRO"}, {67, "13170000"}}},
                      {20, {{23, "SUMARE"}, {67, "SP"}}},
                      {21, {{23, "SUMARE OU CAMPINAS"}}},
                      {22, {{23, "12345678909"}, {56, "ISENTO"}}}};
             extenso(p, 24, 19, 3, 58);
             return p;
         }},
        {"147 (forma do 102)", 147, {}, {{"COMPLEMENTO", "FUNDOS"}}, "", "Coloque a duplicata na impressora", 36, 80,
         [&] {
             // The same columns as form 90 three rows further down, except that the state moves to
             // column 55 and the words take three rows, starting at 25. Two blanks separate the
             // number from the complement, where form 176 uses one and form 130 a dash.
             Textos p{{1, {{1, "\x12"}}},
                      {9, {{60, "05/03/2026"}}},
                      {13, {{10, "4521"}, {20, "     1000,00"}, {35, "0004521A"}, {49, "04/04/2026"}}},
                      {15, {{15, " 2,00%"}, {28, "       20,00"}, {48, "25/03/2026"}}},
                      {19, {{18, "JOSE DA SILVA"}, {65, "000007"}}},
                      {20, {{18, "RUA B, 20  FUNDOS"}}},
                      {21, {{18, "SUMARE"}, {55, "SP"}}},
                      {22, {{18, "SUMARE"}}},
                      {23, {{18, "12345678909"}, {55, "ISENTO"}}}};
             extenso(p, 25, 18, 3, 58);
             return p;
         }},
        {"115", 115, {}, {{"BAIRRO", "CENTRO"}}, "", nullptr, 36, 132,
         [&] {
             Textos p{{1, {{1, "\x12"}}},
                      {8, {{50, "05/03/2026"}}},
                      {13, {{2, "  2.000,00"}, {16, "4521"}, {26, "  1.000,00"}, {40, "0004521A"}, {51, "04/04/2026"}}},
                      {15, {{22, " 2,00%"}, {31, "     20,00"}, {52, "25/03/2026"}}},
                      {16, {{22, "R$:"}, {30, "        1,00"}}},
                      {18, {{22, "JOSE DA SILVA"}, {60, "000007"}}},
                      {19, {{22, "RUA B, 20"}}},
                      {20, {{22, "CENTRO"}}},
                      {21, {{22, "SUMARE"}, {67, "SP"}}},
                      {22, {{22, "SUMARE OU CAMPINAS"}}},
                      {23, {{22, "12345678909"}, {55, "ISENTO"}}}};
             extenso(p, 25, 20, 3, 55);
             return p;
         }},
        {"130", 130, {}, {{"COMPLEMENTO", "SALA 2"}}, "", nullptr, 36, 136,
         [&] {
             // The widest page, 136 columns. The words are cut into slices of 85 characters and no
             // interest row is printed.
             Textos p{{1, {{1, "\x0F"}}},
                      {9, {{92, "05/03/2026"}}},
                      {13, {{37, "4521"}, {55, "     1000,00"}, {77, "0004521A"}, {93, "04/04/2026"}}},
                      {15, {{55, " 2,00%"}, {62, "       20,00"}, {92, "25/03/2026"}}},
                      {18, {{50, "JOSE DA SILVA"}, {115, "000007"}}},
                      {19, {{50, "RUA B, 20 - SALA 2"}}},
                      {20, {{50, "SUMARE"}, {127, "SP"}}},
                      {21, {{50, "SUMARE OU CAMPINAS"}}},
                      {22, {{50, "12345678909"}, {102, "ISENTO"}}}};
             extenso(p, 24, 48, 2, 85);
             return p;
         }},
        {"153", 153, {}, {}, "", "Coloque a duplicata na impressora", 36, 80,
         [&] {
             Textos p{{1, {{1, "\x12"}}},
                      {8, {{55, "05/03/2026"}}},
                      {13, {{15, "4521"}, {28, "    1000,00"}, {43, "0004521A"}, {55, "04/04/2026"}}},
                      // The amount's first cell falls on the "%".
                      {15, {{26, " 2,00%"}, {31, "    20,00"}, {52, "25/03/2026"}}},
                      {18, {{25, "JOSE DA SILVA"}, {72, "000007"}}},
                      {19, {{25, "RUA B, 20"}}},
                      {20, {{25, "SUMARE"}, {65, "SP"}}},
                      {21, {{25, "SUMARE"}}},
                      {22, {{25, "12345678909"}, {59, "ISENTO"}}}};
             extenso(p, 24, 23, 2, 56);
             return p;
         }},
        {"156", 156, {}, {}, "", nullptr, 36, 80,
         [&] {
             Textos p{{1, {{1, "\x12"}}},
                      {8, {{54, "05/03/2026"}}},
                      {12, {{8, "    2000,00"}, {21, "4521"}, {30, "    1000,00"}, {43, "0004521A"}, {54, "04/04/2026"}}},
                      {14, {{16, " 2,00%"}, {22, "      20,00"}, {39, "25/03/2026"}}},
                      {15, {{17, "R$:"}, {22, "        1,00"}}},
                      {17, {{18, "JOSE DA SILVA"}, {66, "000007"}}},
                      {18, {{18, "RUA B, 20"}}},
                      {19, {{18, "SUMARE"}, {56, "SP"}}},
                      {20, {{18, "SUMARE OU CAMPINAS"}}},
                      {21, {{18, "12345678909"}, {60, "ISENTO"}}}};
             extenso(p, 23, 18, 2, 60);
             return p;
         }},
        {"168", 168, {}, {{"BAIRRO", "CENTRO"}}, "", nullptr, 36, 80,
         [&] {
             Textos p{{1, {{1, "\x12"}}},
                      {7, {{57, "05/03/2026"}}},
                      {11, {{5, "    2000,00"}, {18, "4521"}, {29, "    1000,00"}, {42, "0004521A"}, {52, "04/04/2026"}}},
                      {13, {{16, " 2,00%"}, {22, "      20,00"}, {39, "25/03/2026"}}},
                      {14, {{17, "R$:"}, {22, "        1,00"}}},
                      {17, {{22, "JOSE DA SILVA"}, {66, "000007"}}},
                      {18, {{22, "RUA B, 20 - CENTRO"}}},
                      {19, {{22, "SUMARE"}, {52, "SP"}}},
                      {20, {{22, "SUMARE OU CAMPINAS"}}},
                      {21, {{22, "12345678909"}, {60, "ISENTO"}}}};
             extenso(p, 23, 22, 2, 58);
             return p;
         }},
        {"173", 173, {}, {{"COD_CEPEND", "13170000"}}, "", nullptr, 36, 80,
         [&] {
             // The postal code stands beside the place of payment in row 23 and not beside the
             // city in row 22.
             Textos p{{1, {{1, "\x12"}}},
                      {8, {{55, "05/03/2026"}}},
                      {15, {{17, "4521"}, {29, "    1.000,00"}, {44, "0004521A"}, {55, "04/04/2026"}}},
                      {16, {{23, " 2,00%"}, {41, "     20,00"}, {54, "25/03/2026"}}},
                      {17, {{27, "R$:"}, {31, "        1,00"}}},
                      {20, {{26, "JOSE DA SILVA"}, {70, "000007"}}},
                      {21, {{26, "RUA B, 20"}}},
                      {22, {{26, "SUMARE"}, {62, "SP"}}},
                      {23, {{26, "SUMARE OU CAMPINAS"}, {62, "13170000"}}},
                      {24, {{26, "12345678909"}, {62, "ISENTO"}}}};
             extenso(p, 26, 25, 2, 51);
             return p;
         }},
    };
    // Inserted once, outside the loop, because the loop only deletes receivables and the client.
    // Its number matches the default Nota of duplicata(), which is how form 83 finds the purchase
    // order.
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 4521}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7}, {"DT_ENTRADA", kDia},
                         {"OC_DOCLIE", "PED-99"}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A clean table leaves exactly one unmarked receivable per case, so the count of one and
        // the single mark belong to the form under test.
        banco().executa("DELETE FROM Duplicat");
        QVariantMap campos = c.duplicata;
        // Set after the case's own fields so that every form gets the same discount: 2 % of
        // 1000,00 is 20,00, and ten days before 04/04/2026 is 25/03/2026.
        campos["PER_DESC"] = 2.0;
        campos["DESCATEVCT"] = 10;
        duplicata("0004521A", campos);
        banco().executa("DELETE FROM Clifor WHERE Cod_Clifor = 7");
        QVariantMap cli{{"NOME", "JOSE DA SILVA"}, {"ENDERECO", "RUA B"}, {"NUMERO", 20}, {"CIDADE", "SUMARE"},
                        {"CGC", "12345678909"}, {"INSC_EST", "ISENTO"}, {"TELEFONE1", "38881111"}};
        // Inserting a map replaces keys already present, so a case can add fields to the client or
        // override the common ones.
        cli.insert(c.cliente);
        cliente(7, cli);
        GravaParametro(banco(), "1", "CidadeDuplicata", 90, false, 0, QString::fromLatin1(c.cidadeInstalacao));
        // The cache is emptied after the write; otherwise a city read during the previous case
        // could still be used.
        LiberaCacheParametros();
        // Removes the previous case's page, so a form that writes nothing cannot pass by leaving
        // an old file behind.
        QFile::remove(caminho("saida.prn"));
        contexto().ModeloNF = c.modelo;
        EmiteDuplicataLogica l = logica();
        l.meJuroMensal = "3";
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        if (c.pergunta)
            roteiro.mensagem(Casa::texto(QString::fromLatin1(c.pergunta)), Botao::Ok);
        const auto r = l.BotaoGerarClick(motor);
        EXPECT_EQ(r.impressas, 1);
        EXPECT_EQ(marcadas(), QStringList{"0004521A"});

        const Textos p = c.pagina();
        QByteArray esperado = "\x12\x1B\x32";
        for (int i = 1; i <= c.linhas; ++i) {
            // A row with no text is sent as a single blank, not as a full-width row; rows with at
            // least one piece are filled to the page width.
            if (!p.count(i)) {
                esperado += " \r\n";
                continue;
            }
            QByteArray l(c.colunas, ' ');
            // Pieces are laid down in order, each over what is already there. In row 15 of form
            // 153 the rate covers columns 26 to 31 and the amount starts at 31 with a blank, so
            // the percent sign disappears; swapping the two pieces would change the expected page.
            for (const auto& [coluna, texto] : p.at(i))
                l.replace(coluna - 1, texto.size(), texto.toLatin1());
            esperado += l + "\r\n";
        }
        EXPECT_EQ(le(caminho("saida.prn")), esperado);
    }
}

// Checks one spot of the page per case instead of the full page, for fields whose text depends on
// the data. No interest rate is typed here, so a receivable without discount leaves the discount
// row of form 10 empty.
TEST_P(EmissaoDuplicatas, FormularioDaInstalacaoCamposQueVariam)
{
    // One field of the page per case: the texts a form composes its own way.
    struct Caso {
        const char* nome;
        int modelo;
        QVariantMap duplicata, cliente;
        const char* pergunta;
        int linha, coluna;
        // The expected texts end in a blank on purpose: "04/04/26 " also proves that nothing
        // follows the two-digit year, and "A VIST " that the text was cut after six characters.
        QString esperado;  ///< empty: the row is blank
    };
    const char* const pergunta = "Coloque a duplicata na impressora";
    const std::vector<Caso> casos = {
        {"48: a vista encurtado", 48, {{"TIPO_VCTO", "A"}}, {}, nullptr, 13, 57, "A VIST "},
        {"48: vencimento com ano de dois digitos", 48, {}, {}, nullptr, 13, 57, "04/04/26 "},
        {"168: sem numero, com complemento e bairro", 168, {}, {{"NUMERO", 0}, {"COMPLEMENTO", "FUNDOS"}, {"BAIRRO", "CENTRO"}},
         nullptr, 18, 22, "RUA B FUNDOS - CENTRO "},
        {"66: praca a mesma ou a cidade da instalacao", 66, {}, {}, nullptr, 23, 24, "A MESMA OU CAMPINAS "},
        {"66: percentual sem sinal", 66, {{"PER_DESC", 2.0}}, {}, nullptr, 16, 22, " 2,00 "},
        {"75: numero da duplicata do segundo ao oitavo caractere", 75, {}, {}, pergunta, 12, 45,
         "004521A "},
        // The discount amount, not the receivable's value, in its place.
        {"153: o desconto sobre o sinal de percentual", 153, {{"PER_DESC", 2.0}}, {}, pergunta, 15, 26,
         " 2,00    20,00 "},
        {"10: nota em branco nao sai como zero", 10, {{"Nota", QVariant()}}, {}, nullptr, 11, 18, "           "},
        {"66: sem vendedor, a linha fica em branco", 66, {{"Cod_Vend1", QVariant()}}, {}, nullptr, 9, 1, {}},
        {"10: sem desconto nem juros", 10, {}, {}, nullptr, 13, 1, {}},
        {"54: sempre o endereco principal, pausa depois", 54, {}, {{"END_COB", "AV C"}, {"NUM_COB", 5}},
         "Tecle enter para imprimir a proxima", 21, 38, "RUA B "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco().executa("DELETE FROM Duplicat");
        QVariantMap dup = c.duplicata;
        // The later due date matters to the at-sight case: the selection test leaves out by
        // default an at-sight receivable due on the same day, whereas this one, due in 30 days, is
        // printed.
        dup.insert("DATA_VEN", kDia.addDays(30));
        duplicata("0004521A", dup);
        banco().executa("DELETE FROM Clifor WHERE Cod_Clifor = 7");
        QVariantMap cli{{"NOME", "JOSE DA SILVA"}, {"ENDERECO", "RUA B"}, {"NUMERO", 20}, {"CIDADE", "SUMARE"}};
        cli.insert(c.cliente);
        cliente(7, cli);
        QFile::remove(caminho("saida.prn"));
        contexto().ModeloNF = c.modelo;
        EmiteDuplicataLogica l = logica();
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        if (c.pergunta)
            roteiro.mensagem(Casa::texto(QString::fromLatin1(c.pergunta)), Botao::Ok);
        EXPECT_EQ(l.BotaoGerarClick(motor).marcadas, 1);
        const QList<QByteArray> linhas = le(caminho("saida.prn")).split('\n');
        // Stops the case if the page is too short, before the row is read by index.
        ASSERT_GT(linhas.size(), c.linha);
        // The split left the carriage return at the end of the row; it is removed so that a blank
        // row is exactly one space.
        const QByteArray linha = linhas[c.linha - 1].chopped(1);
        if (c.esperado.isEmpty())
            EXPECT_EQ(linha, " ");
        else
            EXPECT_EQ(linha.mid(c.coluna - 1, c.esperado.size()), c.esperado.toLatin1());
    }
}

// The number of times the client's name appears in the file tells how the output was used: two
// when both notes went into one output, one when the second note started the file again.
TEST_P(EmissaoDuplicatas, FormularioComImpressaoRemotaUsaASaidaDaExecucao)
{
    // With remote printing the run holds one output: a form opened only
    // without it writes both notes there; one opened on every call starts
    // the output again for each note. Graphic mode chosen in the dialog
    // opens no output for the run: the form opens one itself and the run
    // closes it.
    MotorTeste::amb.ImpressaoViaTs = true;
    duplicata("0004521A", {});
    duplicata("0004522A", {});
    struct Caso {
        int modelo;
        int paginas;
        char modo;
    } casos[] = {{83, 2, 'T'}, {13, 1, 'T'}, {83, 2, 'G'}};
    // The first and third cases use the same form in text and graphic mode and must give the same
    // two pages, although a different part of the program opens the output in each.
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.modelo).arg(c.modo).toStdString());
        banco().executa("UPDATE Duplicat SET EmitiuDuplicata = ?", {false});
        QFile::remove(caminho("saida.prn"));
        contexto().ModeloNF = c.modelo;
        motor.ModoImpressao = QLatin1Char(c.modo);
        EmiteDuplicataLogica l = logica();
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        EXPECT_EQ(l.BotaoGerarClick(motor).marcadas, 2);
        EXPECT_EQ(le(caminho("saida.prn")).count("JOSE DA SILVA"), c.paginas);
        // Whoever opened the output, the run must leave it closed, or the next case would start
        // with an output still open.
        EXPECT_FALSE(motor.saidaAberta());
    }
}

// With layout 172 the run adds one graphic row and shows the preview without the set-up dialog.
// With layout 10 it adds no row and shows the dialog, even though the installation number is 172.
TEST_P(EmissaoDuplicatas, GraficaSegueOModeloDaFilial)
{
    // The installation number and the branch's layout differ: the rows, the
    // set-up dialog and the report follow the layout alike.
    struct Caso {
        int fat, modelo;
        int linhasGraficas, previas;
        bool dialogo;  ///< the set-up dialog is shown
    } casos[] = {{1, 172, 1, 1, false}, {172, 10, 0, 0, true}};
    duplicata("0004521A", {});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        banco().executa("UPDATE Duplicat SET EmitiuDuplicata = ?", {false});
        contexto().FatModNf = c.fat;
        contexto().ModeloNF = c.modelo;
        EmiteDuplicataLogica l = logica();
        // Only what is expected is scripted: any other window fails.
        if (c.dialogo)
            roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        for (int i = 0; i < c.previas; ++i)
            roteiro.dialogo("QPrintPreviewDialog", [](QDialog&) { return QDialog::Rejected; });
        EXPECT_EQ(l.BotaoGerarClick(motor).marcadas, 1);
        EXPECT_EQ(l.linhasGraficas(), c.linhasGraficas);
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
}

// First the whole run is checked for its rows, then one row is composed into a page directly,
// which lets the test read the texts without a preview window.
TEST_P(EmissaoDuplicatas, GraficaLinhasPorViaERelatorio)
{
    contexto().FatModNf = 172;
    contexto().ModeloNF = 172;
    duplicata("0004521A", {{"PER_DESC", 2.0}});
    duplicata("0004522A", {});
    EmiteDuplicataLogica l = logica();
    l.meNumCopias = "2";
    int previas = 0;
    // The callback counts the previews. Two receivables with two copies each give four rows, all
    // shown in a single report.
    roteiro.dialogo("QPrintPreviewDialog", [&](QDialog&) {
        ++previas;
        return QDialog::Rejected;
    });
    const auto r = l.BotaoGerarClick(motor);
    EXPECT_EQ(r.marcadas, 2);
    EXPECT_EQ(l.linhasGraficas(), 4);
    EXPECT_EQ(previas, 1);

    // The complete note of installation 198 laid out over two rows: one page
    // each, with the payer and the invoice's value.
    Table t;
    preparaDuplicatasGraficas(t);
    NotaDuplicata n;
    // The values are given by position and must follow the declaration order of the struct. They
    // describe a receivable of 1000,00 on an invoice of 2000,00 with 2 % discount, which explains
    // the 2.000,00, 1.000,00 and 20,00 looked for below.
    n.dup = {1, "0", 7, "0004521A", kDia, 4521, 1, 1, 0, M(1000), M(2000), 2, 0, kDia, kDia.addDays(30), "N"};
    n.ctx.DupCopias = 1;
    EXPECT_EQ(acrescentaDuplicataGrafica(t, n, true), 1);
    ContextoDuplicata emitente;
    emitente.DupEmpNome = "MATRIZ";
    emitente.DupEmpCidade = "CAMPINAS";
    // The report asks for the payer by client code through this callback, so the row itself does
    // not need to carry the name or the city.
    const RelatorioGrafico rel = relatorioDuplicatas(198, "MATRIZ", emitente, [&](int c) {
        return clienteDuplicata(banco(), 1, c);
    });
    const std::vector<PaginaPosta> paginas = compoeRelatorio(rel, &t);
    ASSERT_EQ(paginas.size(), 1u);
    QStringList textos;
    for (const ItemPosto& i : paginas[0])
        textos << i.texto;
    for (const char* esperado : {"JOSE DA SILVA", "2.000,00", "1.000,00", "20,00", "SUMARE OU CAMPINAS", "0004521A",
                                 "04/04/2026"})
        EXPECT_TRUE(textos.contains(QString::fromLatin1(esperado))) << esperado;
    // The words followed by the filler must be in exactly one item of the page, so a repeated or
    // missing amount is caught.
    EXPECT_EQ(textos.filter(kMil + " *").size(), 1);
}

// Starts from the coupon closing: the user picks a document in the choice window, and the matching
// screen must open with its boxes already filled from the invoice.
TEST_P(EmissaoDuplicatas, FechamentoAbreANotaEORecibo)
{
    // The screens must be registered before the closing is called, because it opens them from here
    // without the test creating any.
    registraTelasImpressaoReceber();
    struct Caso {
        const char* nome;
        int fatModNf;
        const char* radio;
        const char* tela;
        std::vector<std::pair<const char*, QString>> caixas;
    };
    // The same client 7 appears as 000007 in the receivable screen and as 7 in the receipt screen.
    // The number range runs from 0004521 to 0004521zzzz, so it covers every suffix of invoice
    // 4521.
    const std::vector<Caso> casos = {
        {"duplicata: as faixas da nota", 1, "RadioButton2", "TfoEmiteDuplicata",
         {{"meEmissaoIni", "05/03/2026"}, {"meCodigoInicial", "000007"}, {"meDupliInicial", "0004521"},
          {"meDupliFinal", "0004521zzzz"}, {"meBancoFim", "99999999"}}},
        {"recibo da instalacao 47: a referencia do documento", 47, "RadioButton3", "TfoEmiteRecibo",
         {{"edRefPagto1", "DOCUMENTO NR. 0004521 DE 05/03/2026"}, {"edCodigo", "7"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<std::pair<const char*, QString>> vistas;
        roteiro.dialogo("TfoEscolheDupBole", [&](QDialog& d) {
            d.findChild<QRadioButton*>(QString::fromLatin1(c.radio))->setChecked(true);
            return int(QDialog::Accepted);
        });
        // The boxes are read while the window is still open, and Rejected then closes it without
        // printing.
        roteiro.dialogo(QString::fromLatin1(c.tela), [&](QDialog& d) {
            for (const auto& [nome, valor] : c.caixas)
                vistas.push_back({nome, d.findChild<QLineEdit*>(QString::fromLatin1(nome))->text()});
            return int(QDialog::Rejected);
        });
        TelasDuplicatasCupom(c.fatModNf, 47, 7, 4521, kDia, M(10.5));
        // The names are const char pointers, so the comparison is by address. It holds because
        // vistas receives the very pointers stored in the case; names typed again as separate
        // literals might not compare equal.
        EXPECT_EQ(vistas, c.caixas);
    }
}

// GoogleTest runs a TEST_P body only for an instantiated suite, so the tests of this fixture
// depend on this line. Only the daily interest test, a plain TEST, runs without it.
KRAV_NOS_DOIS_MOTORES(EmissaoDuplicatas);

} // namespace
