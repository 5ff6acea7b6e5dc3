// The plain-paper bank slip: its texts and bars on the page, and the run in
// graphic mode, which takes a number per slip and marks a receivable only
// once "Desejas Imprimir?" is answered yes.
#include "receivables/boleto_grafico.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "print/motor_fixture.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_impressao.h"
#include "products/estoque_fixture.h"
#include "receivables/TfoEmiteBoleto.h"
#include "receivables/tabelas_receber.h"
#include "support/ambiente_teste.h"
#include "support/estacao_auxiliar.h"
#include "support/linhas_teste.h"

#include "leitura_barras.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPrinter>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>

using namespace krav;
using teste::Casa;
using teste::gravaLinha;

namespace {

// The issue date and the due date one month later; the due date appears on the slip as 10/04/2026.
const QDate kEnt(2026, 3, 10);
const QDate kVen(2026, 4, 10);

// Takes the labels alone. Memos and figures are other item types, so the tests count those
// directly on the page.
QStringList textos(const PaginaPosta& p)
{
    QStringList r;
    for (const ItemPosto& i : p)
        if (i.tipo == ItemRelatorio::Tipo::Rotulo)
            r << i.texto;
    return r;
}

/// The bars and spaces between them read back as narrow ('1') and wide
/// ('3') elements, the narrowest element being one module.
QString barrasLidas(const PaginaPosta& p)
{
    // Reads the drawn rectangles and not the code text, so a bar of the wrong width or in the
    // wrong place shows up as a wrong digit in the result.
    std::vector<QRectF> barras;
    for (const ItemPosto& i : p)
        if (i.tipo == ItemRelatorio::Tipo::Barra)
            barras.push_back(i.area);
    // Orders the bars from left to right, as a reader meets them, whatever their order on the
    // page. Height is ignored, so the page must hold a single barcode.
    std::sort(barras.begin(), barras.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    std::vector<double> larguras;
    for (size_t k = 0; k < barras.size(); ++k) {
        larguras.push_back(barras[k].width());
        // The space after a bar is measured up to the next bar's left edge, so widths alternate
        // bar, space, bar; the last bar has no space after it.
        if (k + 1 < barras.size())
            larguras.push_back(barras[k + 1].left() - barras[k].right());
    }
    // A page without bars gives an empty string; min_element would otherwise return the end
    // iterator and reading through it would be invalid.
    if (larguras.empty())
        return {};
    // Widths become multiples of the narrowest element, so the scale of the page does not matter:
    // 0.3 and 0.9 read as 1 and 3. Rounding takes up small errors in the coordinates.
    const double modulo = *std::min_element(larguras.begin(), larguras.end());
    QString r;
    for (double l : larguras)
        r += QString::number(qRound(l / modulo));
    // The stop pattern ends on a bar: the last space is not drawn.
    return r;
}

BoletoEmAndamento slipDeTeste(const QString& cgcCliente)
{
    DuplicataBoleto d;
    d.filial = 1;
    d.codClifor = 7;
    d.duplicata = QStringLiteral("0001234-A");
    d.dataEnt = kEnt;
    d.dataVen = kVen;
    d.valor = Moeda::deDouble(1234.56);
    d.cliente.nome = QStringLiteral("CLIENTE TESTE");
    d.cliente.cgc = cgcCliente;
    d.cliente.endereco = QStringLiteral("RUA A");
    d.cliente.numero = QStringLiteral("10");
    d.cliente.bairro = QStringLiteral("CENTRO");
    d.cliente.cep = QStringLiteral("90000123");
    // The trailing blanks are deliberate input: the slip is expected to print "PORTO ALEGRE / RS"
    // without them.
    d.cliente.cidade = QStringLiteral("PORTO ALEGRE  ");
    d.cliente.estado = QStringLiteral("RS");
    BoletoEmAndamento b;
    AcumulaDuplicataBoleto(b, d, Moeda());
    return b;
}

// The slip has three copies on one page, so a text that belongs to each copy is counted three
// times and one that belongs to a single copy once. The counts compare whole labels, padding
// included.
TEST(BoletoGrafico, TextosEBarrasNasTresVias)
{
    ContaBoleto conta;
    conta.carteira = QStringLiteral("09");
    conta.agencia = QStringLiteral("1234");
    conta.codigoCedente = QStringLiteral("7654321");
    conta.agenciaConta = QStringLiteral("1234");
    conta.numeroConta = QStringLiteral("12345");
    conta.especie = QStringLiteral("R$");
    // The logos come from the branch's folder setting: only Bradesco's is there.
    QTemporaryDir logos;
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(logos.filePath("logobradesco.jpg")));
    CedenteBoleto cedente{QStringLiteral("LOJA"), QStringLiteral("12345678000199"), QStringLiteral("0800 1"),
                          QStringLiteral("0800 2"), logos.path()};
    ContextoBoleto c;
    c.valores.diasProtesto = 5;
    // The surcharge applies to slips below 5000.00. The test slip of 1234.56 falls under that
    // limit, so 3.00 is added and the cashier's copy shows 1237.56.
    c.valores.acrescimo = Moeda::deDouble(3);
    c.valores.acrescimoAbaixoDe = Moeda::deDouble(5000);
    // The code is handed over ready made and shared by the three banks; this test is about
    // printing it, so it need not agree with the bank number of each case. Its digits include the
    // amount, 0000123456 for 1234.56.
    const QString codigo = QStringLiteral("23794141200001234561234090000000000700123450");
    const QString linha = MontaLinhaDigitavel("237", codigo);

    struct Caso {
        const char* banco;
        const char* nosso;        ///< as stored
        const char* nossoImpresso;
        const char* codigoBanco;
        bool fone;
    };
    // The stored number and the printed one differ by bank: 237 gets the wallet in front and a
    // hyphen before the last character, 341 gets a "109/" prefix, and 041 prints it as stored.
    const Caso casos[] = {
        {"237", "00000000002P", "09/00000000002-P", "237-2", false},
        {"341", "00000007-5", "109/00000007-5", "341-7", false},
        {"041", "0000001678", "0000001678", "041-8", true},
    };
    for (const Caso& k : casos) {
        // The data are filled in first, then TBoleto lays them out and compoeRelatorio gives the
        // placed items. Nothing is sent to a printer, and the page is examined in memory.
        const DadosBoletoGrafico d = PreencheBoletoGrafico(k.banco, slipDeTeste("12345678901"), c, conta, cedente, k.nosso,
                                                           codigo, linha, QDate(2026, 3, 15));
        const std::vector<PaginaPosta> paginas = compoeRelatorio(TBoleto(d));
        ASSERT_EQ(paginas.size(), 1u) << k.banco;
        const QStringList t = textos(paginas[0]);
        EXPECT_EQ(t.count(k.nossoImpresso), 3) << k.banco;
        EXPECT_EQ(t.count(k.codigoBanco), 3) << k.banco;
        EXPECT_EQ(t.count("10/04/2026"), 3) << k.banco;
        EXPECT_EQ(t.count("15/03/2026"), 3) << k.banco;
        // Amounts are padded on the left to twelve characters, so the blanks are part of the
        // expected text.
        EXPECT_EQ(t.count("    1.234,56"), 3) << k.banco;
        EXPECT_EQ(t.count("LOJA - CNPJ:12.345.678/0001-99"), 3) << k.banco;
        EXPECT_EQ(t.count("1234 / 7654321"), 3) << k.banco;
        // An eleven-digit CPF takes the CPF pattern.
        EXPECT_EQ(t.count("123.456.789-01"), 3) << k.banco;
        EXPECT_EQ(t.count("CLIENTE TESTE 000007"), 3) << k.banco;
        EXPECT_EQ(t.count("90000123 PORTO ALEGRE / RS"), 3) << k.banco;
        // The surcharge is on the cashier's copy only.
        EXPECT_EQ(t.count("        3,00"), 1) << k.banco;
        EXPECT_EQ(t.count("    1.237,56"), 1) << k.banco;
        EXPECT_EQ(t.count(linha), 1) << k.banco;
        EXPECT_EQ(t.count(codigo), 1) << k.banco;
        EXPECT_EQ(t.count("SAC: 0800 1  OUVIDORIA: 0800 2"), k.fone ? 1 : 0) << k.banco;
        EXPECT_EQ(t.contains("PAGÁVEL PREFERENCIALMENTE NA REDE BRADESCO OU BRADESCO EXPRESSO"),
                  QLatin1String(k.banco) == "237")
            << k.banco;
        // The memo carries the protest line on each copy, the days blank-filled.
        int memos = 0;
        // The protest text is a memo item, which textos() leaves out, hence the separate loop. The
        // 5 days take three places, "  5".
        for (const ItemPosto& i : paginas[0])
            if (i.tipo == ItemRelatorio::Tipo::Memo && i.texto.contains("PROTESTAR   5 DIAS APOS O VENCIMENTO"))
                ++memos;
        EXPECT_EQ(memos, 3) << k.banco;
        int figuras = 0;
        for (const ItemPosto& i : paginas[0])
            if (i.tipo == ItemRelatorio::Tipo::Figura && !i.figura.isNull())
                ++figuras;
        // The folder holds a logo for 237 alone. For the other banks the slip is still composed,
        // with no picture to show.
        EXPECT_EQ(figuras, QLatin1String(k.banco) == "237" ? 3 : 0) << k.banco;
        // The bars spell the code; the stop pattern's last element is a bar.
        QString esperadas = BarrasIntercalado25(codigo);
        EXPECT_EQ(barrasLidas(paginas[0]), esperadas) << k.banco;
    }
}

// With no barcode the slip can still be composed: it has no bars, and its typeable line keeps the
// bank digits and separators with the other fields blank.
TEST(BoletoGrafico, CodigoRecusadoNaoDesenhaBarras)
{
    const DadosBoletoGrafico d = PreencheBoletoGrafico("001", slipDeTeste("12345678000199"), {}, {}, {}, "123456000076",
                                                       QString(), MontaLinhaDigitavel("001", QString()), kEnt);
    const std::vector<PaginaPosta> paginas = compoeRelatorio(TBoleto(d));
    EXPECT_TRUE(barrasLidas(paginas[0]).isEmpty());
    EXPECT_TRUE(textos(paginas[0]).contains("0019.0 . .  "));
}

// The two base fixtures give the database and a print engine; `roteiro` answers the dialogs in the
// order in which a test lists them. The starting point is bank row 1 with its counter at 6 and two
// unmarked receivables of one client, so the first number taken is 7.
class BoletosGraficos : public teste::TesteFilial, public teste::MotorTeste {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        contexto().SistemaDuplicata = QStringLiteral("0");
        contexto().FatModNf = 191;  // graphic mode preselected
        // The definitions are registered before the tables are created from them, and the tables
        // must exist before the rows below are written.
        registraTabelasReceber();
        garanteTabelasReceber(banco());
        // An empty printer list and no system printer dialog keep the result the same on machines
        // with and without printers.
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.tipoImpr().mostraDialogoImpressora = {};
        // Printing goes to a file in the test's folder, so whether that file exists tells whether
        // something was printed.
        motor.impressoraGrafica().setOutputFileName(caminho("boleto.pdf"));
        gravaLinha("Filial", {{"Filial", 1}, {"NOME", "LOJA"}, {"CGC", "12345678000199"}});
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}, {"NOME", "CLIENTE TESTE"}, {"CGC", "12345678000199"}});
        gravaLinha("Banco", {{"Filial", 1},
                             {"Cod_Banco", 1},
                             {"NOME", "BANCO"},
                             {"UltimoNossoNumero", 6},
                             {"BoletoCarteira", "09"},
                             {"BoletoAgencia", "1234"},
                             {"BoletoCodigoCedente", "7654321"},
                             {"Agencia", "1234"},
                             {"Bco_Conta", "12345"}});
        for (const char* n : {"0001234-A", "0001234-B"})
            gravaLinha("Duplicat", {{"Filial", 1},      {"SISTEMA", "0"},   {"Cod_Clifor", 7}, {"DUPLICATA", n},
                                    {"DATA_ENT", kEnt}, {"DATA_EMI", kEnt}, {"DATA_VEN", kVen}, {"VALOR", 100.0},
                                    {"Nota", 1234},     {"TIPO_VCTO", "N"}, {"Cod_Banco", 1}});
    }
    ExecucaoBoleto execucao() const
    {
        // The ranges take in the whole of 2026, and no destination is set, so a run shows the
        // preview and asks before it prints. Tests that write files change the destination.
        ExecucaoBoleto e;
        e.faixas.filial = 1;
        e.faixas.emissaoInicial = e.faixas.vencimentoInicial = QDate(2026, 1, 1);
        e.faixas.emissaoFinal = e.faixas.vencimentoFinal = QDate(2026, 12, 31);
        e.escolha = EscolhaBoleto::Bradesco;
        return e;
    }
    /// "duplicata: EmitiuBoleto Num_Regist" of each receivable.
    QStringList marcas()
    {
        // A receivable without a number ends in a blank, as in "0001234-A: N ". The flag is read
        // with toBool(), so the engines may store it differently.
        QStringList r;
        QSqlQuery q = banco().executa("SELECT DUPLICATA, EmitiuBoleto, NUM_REGIST FROM Duplicat ORDER BY DUPLICATA");
        while (q.next())
            r << q.value(0).toString() + ": " + (q.value(1).toBool() ? "S " : "N ") + q.value(2).toString();
        return r;
    }
    qint64 ultimoNumero()
    {
        // A missing bank row gives -1, which cannot be mistaken for a counter of 0.
        QSqlQuery q = banco().executa("SELECT UltimoNossoNumero FROM Banco WHERE Filial = 1 AND Cod_Banco = 1");
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    // The preview is closed as rejected each time: printing is decided by the question that
    // follows it, not by the preview's result.
    void previa() { roteiro.dialogo("QPrintPreviewDialog", [](QDialog&) { return QDialog::Rejected; }); }
    teste::DialogosRoteiro roteiro;
};

TEST_P(BoletosGraficos, MarcaSoOQueSeMandouImprimir)
{
    // Closing the set-up dialog does not stop the run; it goes on in the graphic mode preselected
    // for 191.
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    previa();
    roteiro.mensagem(Casa::texto("Desejas Imprimir?"), Botao::Nao);
    previa();
    roteiro.mensagem(Casa::texto("Desejas Imprimir?"), Botao::Sim);
    const ResultadoBoleto r = ExecutaBoletos(banco(), motor, execucao());
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_EQ(r.boletos, 1);
    EXPECT_EQ(r.marcadas, QStringList{"0001234-B/7"});
    // The declined slip gave its number back, so the printed one took it:
    // 09 00000000007 -> 7x2 + 9x7 = 77, remainder 0.
    EXPECT_EQ(ultimoNumero(), 7);
    // A keeps neither mark nor number. B's stored value is the number in eleven digits,
    // 00000000007, followed by its check digit 0.
    EXPECT_EQ(marcas(), (QStringList{"0001234-A: N ", "0001234-B: S 000000000070"}));
    EXPECT_TRUE(QFile::exists(caminho("boleto.pdf")));
}

TEST_P(BoletosGraficos, SemNossoNumeroNadaSeImprimeNemMarca)
{
    // There is no bank row 2, so no number can be taken. The message comes once for each of the
    // two receivables: the first failure does not end the run.
    banco().executa("UPDATE Duplicat SET Cod_Banco = 2");
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    roteiro.mensagem(Casa::texto("Erro na geração do nosso número"), Botao::Ok);
    roteiro.mensagem(Casa::texto("Erro na geração do nosso número"), Botao::Ok);
    const ResultadoBoleto r = ExecutaBoletos(banco(), motor, execucao());
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_EQ(r.boletos, 0);
    EXPECT_EQ(marcas(), (QStringList{"0001234-A: N ", "0001234-B: N "}));
    // Not even an empty file is left behind when no slip comes out.
    EXPECT_FALSE(QFile::exists(caminho("boleto.pdf")));
}

TEST_P(BoletosGraficos, CodigoRecusadoNaoSaiEDevolveONumero)
{
    // An account of letters refuses the barcode: the slip is neither shown
    // nor printed, and its number goes back to the bank row.
    banco().executa("UPDATE Banco SET Agencia = '12A4'");
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    roteiro.mensagem(Casa::texto("'12A4' não é um número válido"), Botao::Ok);
    roteiro.mensagem(Casa::texto("'12A4' não é um número válido"), Botao::Ok);
    const ResultadoBoleto r = ExecutaBoletos(banco(), motor, execucao());
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_EQ(r.boletos, 0);
    // Each slip took 7 and returned it, so the counter is back where it started.
    EXPECT_EQ(ultimoNumero(), 6);
    EXPECT_EQ(marcas(), (QStringList{"0001234-A: N ", "0001234-B: N "}));
}

// A number goes back only while the counter still stands on it and the bank row can be locked.
// Returning 7 with the counter at 7 leaves 6. Returning 8 with the counter at 9 must change
// nothing, because stepping back would hand out 9 a second time.
TEST_P(BoletosGraficos, NumeroSoVoltaSeOContadorAindaEstaNele)
{
    struct Caso {
        const char* nome;
        qint64 contador, devolvido;
        bool travada;
        bool volta;
        qint64 depois;
    } casos[] = {
        {"o último tomado volta", 7, 7, false, true, 6},
        {"outro já tomou o seguinte: fica a lacuna", 9, 8, false, false, 9},
        {"outra estação segura a conta", 7, 7, true, false, 7},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco().executa("UPDATE Banco SET UltimoNossoNumero = ?", {c.contador});
        auto outra = teste::TesteMotores::amb().outraConexao();
        // The key "1|1" is branch and bank, the row that DevolveNossoNumero is asked to change; 77
        // identifies this holder.
        if (c.travada)
            ASSERT_TRUE(outra->travaRegistro(QStringLiteral("Banco"), QStringLiteral("1|1"), 77));
        EXPECT_EQ(DevolveNossoNumero(banco(), 1, 1, c.devolvido), c.volta);
        EXPECT_EQ(ultimoNumero(), c.depois);
        // Lets go of the row, so the next turn or test does not find it held.
        outra->liberaTudo(77);
    }
}

TEST_P(BoletosGraficos, DoisGruposCadaUmComSeuNumeroESuaConta)
{
    // Grouped by due date: A and B due on the 10th on bank row 1, C due on
    // the 11th on bank row 2. Each group's number is taken from its own
    // last receivable's bank row and stored on that receivable.
    gravaLinha("Banco", {{"Filial", 1},
                         {"Cod_Banco", 2},
                         {"NOME", "OUTRA"},
                         {"UltimoNossoNumero", 40},
                         {"BoletoCarteira", "09"},
                         {"BoletoAgencia", "4321"},
                         {"BoletoCodigoCedente", "1111111"},
                         {"Agencia", "4321"},
                         {"Bco_Conta", "54321"}});
    gravaLinha("Duplicat", {{"Filial", 1},      {"SISTEMA", "0"},   {"Cod_Clifor", 7}, {"DUPLICATA", "0001234-C"},
                            {"DATA_ENT", kEnt}, {"DATA_EMI", kEnt}, {"DATA_VEN", kVen.addDays(1)}, {"VALOR", 50.0},
                            {"Nota", 1234},     {"TIPO_VCTO", "N"}, {"Cod_Banco", 2}});
    ExecucaoBoleto e = execucao();
    // The grouping follows the order of the run, so ordering by due date makes each due date a
    // slip of its own.
    e.faixas.ordem = OrdemBoleto::Vencimento;
    e.agrupa = true;
    e.destino = DestinoBoleto::PdfPorBoleto;
    e.pastaPdf = caminho("pdf");
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    const ResultadoBoleto r = ExecutaBoletos(banco(), motor, e);
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_EQ(r.boletos, 2);
    // A is marked but has no number, because its group's number is kept on B, the last of the
    // group. C has number 41 of the second bank row: 1x2 + 4x3 + 9x7 = 77, remainder 0, so its
    // check digit is 0 as well.
    EXPECT_EQ(marcas(), (QStringList{"0001234-A: S ", "0001234-B: S 000000000070", "0001234-C: S 000000000410"}));
    EXPECT_EQ(ultimoNumero(), 7);
    QSqlQuery q = banco().executa("SELECT UltimoNossoNumero FROM Banco WHERE Filial = 1 AND Cod_Banco = 2");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 41);
    // The first slip lists both receivables and bears the group's total;
    // the second, its bank's agency.
    ASSERT_EQ(r.paginas.size(), 2u);
    const QStringList primeiro = textos(r.paginas[0][0]), segundo = textos(r.paginas[1][0]);
    // 100.00 + 100.00 on the first slip, against the 50.00 of the lone receivable on the second.
    EXPECT_EQ(primeiro.count("      200,00"), 3);
    EXPECT_EQ(segundo.count("       50,00"), 3);
    EXPECT_EQ(segundo.count("4321 / 1111111"), 3);
}

// The same three slips go once into a single file of three pages and once into three files of one
// page; the numbers and marks must come out the same both ways.
TEST_P(BoletosGraficos, PdfDeTresBoletos)
{
    gravaLinha("Duplicat", {{"Filial", 1},      {"SISTEMA", "0"},   {"Cod_Clifor", 7}, {"DUPLICATA", "0001234-C"},
                            {"DATA_ENT", kEnt}, {"DATA_EMI", kEnt}, {"DATA_VEN", kVen}, {"VALOR", 100.0},
                            {"Nota", 1234},     {"TIPO_VCTO", "N"}, {"Cod_Banco", 1}});
    struct Caso {
        DestinoBoleto destino;
        int arquivos, paginasPorArquivo;
    } casos[] = {{DestinoBoleto::PdfPorExecucao, 1, 3}, {DestinoBoleto::PdfPorBoleto, 3, 1}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.destino));
        // Takes back the marks, the numbers and the counter of the previous turn, so both
        // destinations start from 6 and number the slips alike.
        banco().executa("UPDATE Duplicat SET EmitiuBoleto = ?, NUM_REGIST = NULL", {false});
        banco().executa("UPDATE Banco SET UltimoNossoNumero = 6");
        ExecucaoBoleto e = execucao();
        e.destino = c.destino;
        // A folder for each case, so files from one turn cannot be taken for those of the other.
        e.pastaPdf = caminho(c.arquivos == 1 ? "um" : "varios");
        // No preview and no question: the files are the output.
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        const ResultadoBoleto r = ExecutaBoletos(banco(), motor, e);
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(r.boletos, 3);
        ASSERT_EQ(r.arquivos.size(), c.arquivos);
        for (const QString& a : r.arquivos) {
            EXPECT_TRUE(a.startsWith(e.pastaPdf + "/Boletos_237_")) << a.toStdString();
            const QByteArray pdf = MotorTeste::le(a);
            EXPECT_TRUE(pdf.startsWith("%PDF"));
            // Counts page objects by the character after "/Page"; a plain search would also find
            // "/Type /Pages", the node that groups them.
            EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), c.paginasPorArquivo)
                << a.toStdString();
        }
        // Check digits for 7, 8 and 9: 7x2 + 63 = 77 leaves 0 and gives 0; 8x2 + 63 = 79 leaves 2
        // and gives 11 - 2 = 9; 9x2 + 63 = 81 leaves 4 and gives 7. The 63 is the wallet's 9x7.
        EXPECT_EQ(marcas(), (QStringList{"0001234-A: S 000000000070", "0001234-B: S 000000000089",
                                         "0001234-C: S 000000000097"}));
        // Each page laid out for the files carries its typeable line and
        // bars that read back to its 44 digits.
        ASSERT_EQ(r.paginas.size(), 3u);
        for (const std::vector<PaginaPosta>& p : r.paginas) {
            ASSERT_EQ(p.size(), 1u);
            const QStringList t = textos(p[0]);
            QString codigo, linha;
            for (const QString& x : t) {
                // The code and the line are found among the labels by their length and first
                // digits, because their place on the page is not fixed here.
                if (x.size() == 44 && x.startsWith("2379"))
                    codigo = x;
                if (x.startsWith("23791.") && x.size() == 58)
                    linha = x;
            }
            ASSERT_FALSE(codigo.isEmpty());
            // Decodes the drawn widths back into digits, so the bars and the printed code are
            // checked against each other.
            EXPECT_EQ(teste::leIntercalado25(barrasLidas(p[0])), codigo);
            EXPECT_EQ(linha, MontaLinhaDigitavel("237", codigo));
        }
    }
}

/// Answers as a clerk waiting on another station: the held-row question
/// is retried after a pause, the set-up dialog closed; anything else fails.
class EsperaOutraEstacao {
public:
    // Installing a service returns the one in place before, which is kept here and put back by the
    // destructor. The object therefore has to live just as long as the run it serves.
    EsperaOutraEstacao() { anterior_ = instalaDialogos(std::make_unique<Servico>()); }
    ~EsperaOutraEstacao() { instalaDialogos(std::move(anterior_)); }

private:
    struct Servico final : Dialogos {
        Botao mensagem(const Pergunta& p) override
        {
            if (p.texto == QStringLiteral("Existe outro usuário alterando este registro")) {
                // Gives the other station time to let the row go; Ok then tries again, where
                // Cancelar would give up.
                QThread::msleep(5);
                return Botao::Ok;
            }
            // A question other than the held row fails the test, and the answer Cancelar lets the
            // run end instead of waiting.
            ADD_FAILURE() << "pergunta inesperada: " << p.texto.toStdString();
            return Botao::Cancelar;
        }
        std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
        // Closes whatever dialog comes up, which for a run writing to files is the set-up dialog.
        int executa(QDialog&) override { return QDialog::Rejected; }
    };
    std::unique_ptr<Dialogos> anterior_;
};

TEST_P(BoletosGraficos, DuasEstacoesAoMesmoTempo)
{
    // Forty receivables of one bank account: this station prints the first
    // twenty while another prints the rest. Every slip gets its own number,
    // none is lost and the counter ends on the last one taken.
    banco().executa("DELETE FROM Duplicat");
    // The numbers are padded to two digits, so E01 to E40 sort as text in the same order as they
    // count and the ranges of the two stations do not overlap.
    for (int i = 1; i <= 40; ++i)
        gravaLinha("Duplicat", {{"Filial", 1},      {"SISTEMA", "0"},   {"Cod_Clifor", 7},
                                {"DUPLICATA", QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0'))},
                                {"DATA_ENT", kEnt}, {"DATA_EMI", kEnt}, {"DATA_VEN", kVen}, {"VALOR", 10.0 + i},
                                {"Nota", 1234},     {"TIPO_VCTO", "N"}, {"Cod_Banco", 1}});
    // A separate process, started before this station's own run so that both draw numbers from the
    // same bank row at the same time.
    teste::OutraEstacao outra({"boletos", "EMPRESA", "E21", "E40", caminho("outra")}, "");
    ExecucaoBoleto e = execucao();
    e.faixas.duplicataInicial = "E01";
    e.faixas.duplicataFinal = "E20";
    e.destino = DestinoBoleto::PdfPorBoleto;
    e.pastaPdf = caminho("esta");
    ResultadoBoleto r;
    {
        EsperaOutraEstacao espera;
        r = ExecutaBoletos(banco(), motor, e);
    }
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
    // The result is kept and tested after the output is read, so a station that hangs or fails
    // still shows what it printed.
    const bool terminou = outra.processo().waitForFinished(60000);
    const QByteArray saida = outra.processo().readAllStandardOutput();
    ASSERT_TRUE(terminou) << saida.constData() << outra.processo().readAllStandardError().constData();
    EXPECT_TRUE(saida.contains("boletos:20")) << saida.constData() << outra.processo().readAllStandardError().constData();
    EXPECT_EQ(r.boletos, 20);
    EXPECT_EQ(r.arquivos.size(), 20);

    QSet<QString> numeros;
    QSqlQuery q = banco().executa("SELECT NUM_REGIST, EmitiuBoleto FROM Duplicat");
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        EXPECT_TRUE(q.value(1).toBool());
        // The set drops repeats, so forty rows can match forty expected numbers only if no two
        // slips share one.
        numeros.insert(q.value(0).toString());
    }
    EXPECT_EQ(linhas, 40);
    QSet<QString> esperados;
    // From a counter of 6, forty slips take 7 to 46. Just the wallet is filled in, as it is the
    // field of the account that enters these numbers.
    for (qint64 n = 7; n <= 46; ++n)
        esperados.insert(ComporNossoNumero("237", ContaBoleto{{}, {}, {}, QStringLiteral("09")}, n));
    EXPECT_EQ(numeros, esperados);
    EXPECT_EQ(ultimoNumero(), 46);
}

TEST_P(BoletosGraficos, EstacaoMortaNoMeioNaoMarcaOQueNaoSaiu)
{
    // A station dies while writing its slips: what it marked had its file
    // written first, the rest stays unmarked with no number, and the
    // numbers it took are all distinct.
    banco().executa("DELETE FROM Duplicat");
    for (int i = 1; i <= 40; ++i)
        gravaLinha("Duplicat", {{"Filial", 1},      {"SISTEMA", "0"},   {"Cod_Clifor", 7},
                                {"DUPLICATA", QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0'))},
                                {"DATA_ENT", kEnt}, {"DATA_EMI", kEnt}, {"DATA_VEN", kVen}, {"VALOR", 10.0 + i},
                                {"Nota", 1234},     {"TIPO_VCTO", "N"}, {"Cod_Banco", 1}});
    const QString pasta = caminho("morta");
    teste::OutraEstacao outra({"boletos", "EMPRESA", "E01", "E40", pasta}, "");
    QElapsedTimer t;
    t.start();
    // Waits for three files, so the station is stopped in the middle of its work and not while
    // starting. The time limit ends the wait if it never gets that far, and the check below then
    // fails.
    while (QDir(pasta).entryList({"*.pdf"}, QDir::Files).size() < 3 && t.elapsed() < 60000)
        QThread::msleep(5);
    outra.mata();
    // Counted again after the kill, because more files may have been written since the loop ended.
    const int arquivos = int(QDir(pasta).entryList({"*.pdf"}, QDir::Files).size());
    ASSERT_GE(arquivos, 3);
    ASSERT_LT(arquivos, 40) << "the station ended before it could be stopped";
    int marcadas = 0;
    QSet<QString> numeros;
    QSqlQuery q = banco().executa("SELECT EmitiuBoleto, NUM_REGIST FROM Duplicat");
    while (q.next()) {
        const bool marcada = q.value(0).toBool();
        const QString numero = q.value(1).toString();
        // The mark and the number go together: neither may be found without the other.
        EXPECT_EQ(marcada, !numero.isEmpty());
        if (marcada) {
            ++marcadas;
            numeros.insert(numero);
        }
    }
    EXPECT_LE(marcadas, arquivos);
    // The file comes before the mark, so the marks trail the files by at most one: with 3 files, 2
    // or 3 receivables are marked.
    EXPECT_GE(marcadas, arquivos - 1);  // at most the slip being marked when it died
    EXPECT_EQ(numeros.size(), marcadas);
    // The counter may be ahead of the marks, since a number can have been taken for a slip that
    // was not marked yet, but it cannot be behind them.
    EXPECT_GE(ultimoNumero(), 6 + marcadas);
}

TEST_P(BoletosGraficos, ModoGraficoParaFormularioSaiEmTexto)
{
    // Graphic mode is preselected, but HSBC has no plain-paper slip: the
    // run prints the form in text mode, its output opened and closed.
    motor.DestinoImpressao = 'I';
    // Text output goes to this file, where the client's name is counted, once for each slip.
    motor.PortaImpressora = caminho("saida.prn");
    ExecucaoBoleto e = execucao();
    e.escolha = EscolhaBoleto::Hsbc;
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    const ResultadoBoleto r = ExecutaBoletos(banco(), motor, e);
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_TRUE(r.impresso);
    EXPECT_EQ(r.boletos, 2);
    EXPECT_FALSE(motor.saidaAberta());
    EXPECT_EQ(MotorTeste::le(caminho("saida.prn")).count("CLIENTE TESTE"), 2);
    // Marked but without a number: the form does not take one from the bank row.
    EXPECT_EQ(marcas(), (QStringList{"0001234-A: S ", "0001234-B: S "}));
    EXPECT_FALSE(QFile::exists(caminho("boleto.pdf")));
}

TEST_P(BoletosGraficos, GerarNaTelaImprimeOBoletoGrafico)
{
    // The screen prints through the shared engine and not the fixture's `motor`, so the printer
    // list, the printer dialog and the output file have to be replaced here as well.
    MotorImpressao& global = motorImpressao();
    global.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
    global.tipoImpr().mostraDialogoImpressora = {};
    global.impressoraGrafica().setOutputFileName(caminho("tela.pdf"));
    TfoEmiteBoleto w;
    // The combo is set by the enum's value, so its items must stand in the order of EscolhaBoleto.
    w.cbBanco->setCurrentIndex(int(EscolhaBoleto::Bradesco));
    for (QLineEdit* e : {w.meEmissaoIni, w.MaskEdit2})
        e->setText("01/01/2026");
    for (QLineEdit* e : {w.meEmissaoFim, w.MaskEdit3})
        e->setText("31/12/2026");
    // Ends the range at A, which leaves B out: one preview, one question, and B still unmarked
    // afterwards.
    w.meDupliFinal->setText("0001234-A");
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    previa();
    roteiro.mensagem(Casa::texto("Desejas Imprimir?"), Botao::Sim);
    w.BotaoGerarClick();
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_EQ(marcas(), (QStringList{"0001234-A: S 000000000070", "0001234-B: N "}));
    EXPECT_TRUE(QFile::exists(caminho("tela.pdf")));
}

// Runs each TEST_P of this fixture on both engines; the plain TEST cases above work without a
// database and run once.
KRAV_NOS_DOIS_MOTORES(BoletosGraficos);

} // namespace
