// Price lists by payment term, with cost and margin, on the standard header
// with code headings, and in code order: whole pages from the small
// fixture, byte for byte.
#include "listas_preco_fixture.h"
#include "products/TfoListaPrecoSelecao.h"
#include "products/listas_preco_selecao.h"
#include "products/listas_preco_colunas.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

using namespace krav;
using teste::Casa;
using teste::linha;
using teste::Linhas;
using teste::tracos;

namespace {

// Adds nothing to the fixture; it gives these cases a suite name of their own for the macro at the
// end.
class ListasPrecoModelos : public teste::ListasPreco {};

// L x (1 + P / 100), the factor taken to four decimals before it
// multiplies: 2.555 % gives the factor 1.0256.
TEST(TituloPrazo, PrecoPorPrazoArredondaOFator)
{
    // Both sides of the comparison become Moeda, so the check is on exact money values and not on
    // floating-point ones.
    const auto m = [](const char* t) { return Moeda::deDouble(QString::fromLatin1(t).toDouble()); };
    const struct {
        // With an unrounded factor, 100 at 2.555 % would give 102.555 instead of 102.56. A
        // negative rate is a discount: -10 % gives the factor 0.9, so 10 becomes 9.
        const char *lista, *acrescimo, *preco;
    } casos[] = {{"100", "2.5", "102.5"}, {"100", "2.555", "102.56"}, {"1.5", "2.5", "1.5375"}, {"0", "3", "0"},
                 {"100", "0", "100"}, {"10", "-10", "9"}};
    for (const auto& c : casos)
        EXPECT_EQ(precoPrazo(m(c.lista), m(c.acrescimo)), m(c.preco)) << c.lista << " " << c.acrescimo;
}

TEST(TituloPrazo, DiasDoPrazo)
{
    // Slot 0 is unused, so that the ten days sit at indexes 1 to 10. The expected titles fit one
    // rule: a day of "0" adds nothing, and any other day from the second on brings a slash before
    // it, which is why a lone second day reads "/28".
    struct Caso {
        std::array<QString, 11> dias;
        QString titulo;
    };
    const Caso casos[] = {
        {{"", "30", "60", "90", "0", "0", "0", "0", "0", "0", "0"}, "30/60/90"},
        {{"", "0", "28", "0", "0", "0", "0", "0", "0", "0", "0"}, "/28"},
        // An empty day is not "0": it keeps its slash.
        {{"", "30", "", "0", "0", "0", "0", "0", "0", "0", "0"}, "30/"},
        {{"", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(tituloPrazo(c.dias), c.titulo) << c.titulo.toStdString();
}

// The lists' own number cells and key order must give what the general
// routines give, on the values where a shortcut goes wrong: ties, carries
// into a new group, negatives that round to zero, the ends of the range.
TEST(CelulasLista, IguaisAoFormatoGeralEAOrdemDosBytes)
{
    // Taken as ten-thousandths, 50 is 0.0050, a tie at two decimals, and 9995000 is 999.5, which
    // with no decimals rounds up to a thousand and needs a group separator that 999 does not. The
    // last two entries are the limits of the 64-bit integer.
    const qint64 unidades[] = {0, 1, 4, 5, 49, 50, 51, 99, 9999, 10000, 15000, 25000, 9994999, 9995000, 9999999,
                               12345678, 999999995000, -1, -4, -5, -49, -50, -51, -15000, -9995000, -12345678,
                               std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    const char* padroes[] = {"%10.4n", "%11.4n", "%8.4n", "%10.2n", "%8.2n", "%7.2n", "%5.2n", "%6.2f", "%3.0n",
                             "%.1f", "%12n", "%1.3f", "%10.5n", "%-10.2n", "%10.2m"};
    // Every value is run through every pattern, with Format as the reference, so no expected text
    // has to be kept here. A new shortcut in fmt is covered by adding its pattern to the list.
    for (const qint64 u : unidades)
        for (const char* p : padroes) {
            const Moeda v = Moeda::deUnidades(u);
            EXPECT_EQ(lista_preco::fmt(p, v), Format(QString::fromLatin1(p), {v})) << p << ' ' << u;
        }
    // Six is a minimum, not a limit: 7 gives 000007 and 1234567 keeps its seven digits. The minus
    // sign is extra, so -7 gives -000007.
    for (const qint64 n : {0LL, 7LL, 123456LL, 1234567LL, -7LL, -1234567LL})
        EXPECT_EQ(lista_preco::seisDigitos(n), QString::asprintf("%6.6lld", n)) << n;

    // UTF-16 order and UTF-8 byte order part ways above the surrogates: U+1F600 starts with unit
    // D83D, below E000 and FF21, but its UTF-8 form starts with F0, above their EE and EF. The
    // lone surrogate has no valid UTF-8 form and must sort as whatever toUtf8 puts in its place.
    const QString textos[] = {"", "A", "AB", "a", "B", QString::fromUtf8("Ç"), QString::fromUtf8("É"), QString::fromUtf8("\uFF21"),
                              QString::fromUtf8("\U0001F600"), QString::fromUtf8("A\U0001F600"), QString(QChar(0xD800)),
                              QString::fromUtf8("\uE000")};
    for (const QString& a : textos)
        for (const QString& b : textos) {
            const QByteArray x = a.toUtf8(), y = b.toUtf8();
            // The result must be exactly -1, 0 or 1, not just a number of the right sign.
            EXPECT_EQ(lista_preco::comparaBytes(a, b), x < y ? -1 : (y < x ? 1 : 0)) << a.toStdString() << " / " << b.toStdString();
        }
}

TEST(AnoMes, MesDigitado)
{
    // A null second member means the text must be refused: a month outside 1 to 12, an unfilled
    // mask, or a month typed with a single digit. Accepted text is turned round to year and month,
    // so "03/2024" becomes "202403".
    const std::pair<const char*, const char*> casos[] = {{"03/2024", "202403"}, {"12/1999", "199912"}, {"13/2024", nullptr},
                                                         {"00/2024", nullptr}, {"  /    ", nullptr}, {"3/2024", nullptr}};
    for (const auto& [texto, esperado] : casos) {
        const std::optional<QString> r = anoMesDe(texto);
        // The "-" makes a missing result fail as a plain mismatch, where reading an empty optional
        // would not be valid.
        if (esperado)
            EXPECT_EQ(r.value_or("-"), esperado) << texto;
        else
            EXPECT_FALSE(r) << texto;
    }
}

TEST_P(ListasPrecoModelos, TelaDoModelo2ListaEscolheEAvisaMesInvalido)
{
    auto* tela = new TfoListaPrecoSelecao(listaPrecoModelo2());
    tela->show();
    QApplication::processEvents();
    // The count includes the inactive CANTONEIRA, while the product of branch 2 is absent.
    ASSERT_EQ(tela->ListBox1->count(), 4); // by name: ARRUELA, BUCHA, CANTONEIRA, TINTA
    EXPECT_EQ(tela->ListBox1->item(0)->text(), "000010 - ARRUELA");
    tela->CheckBox3->setChecked(true); // by code
    EXPECT_EQ(tela->ListBox1->item(2)->text(), "000012 - TINTA");
    // Selected in reverse on purpose: the codes must come back in list order, 10 then 12, not in
    // the order of the clicks.
    tela->ListBox1->item(2)->setSelected(true);
    tela->ListBox1->item(0)->setSelected(true);
    tela->cbSaldo->setChecked(true);
    EXPECT_TRUE(tela->meMesAno->isEnabled());
    tela->meMesAno->setText("13/2024");
    // Queued first because opcoes itself shows the warning, then returns no options. The same
    // window must accept a corrected month afterwards.
    roteiro.mensagem(Casa::contem("Mês/ano inválido"), Botao::Ok);
    EXPECT_FALSE(tela->opcoes());
    tela->meMesAno->setText("03/2024");
    const std::optional<OpcoesLista> o = tela->opcoes();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->codigos, (QList<int>{10, 12}));
    EXPECT_EQ(o->mesSaldo, "202403");
    tela->edTitulo[1]->setFocus();
    // Return has to move the focus on as Tab would, from the title of list 1 to the check box of
    // the same list.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(tela->edTitulo[1], &enter);
    EXPECT_EQ(QApplication::focusWidget(), tela->chkExibeLista[1]);
    tela->close();
    QApplication::processEvents();
}

TEST_P(ListasPrecoModelos, Modelo6PrecosPorPrazoComSegundaLinhaDePrazos)
{
    // Writes one payment term: three due days, the seven left at 0, and the percentage added to
    // the price. Day columns count from 1 and the array from 0, hence the k - 1.
    auto prazo = [](int codigo, std::array<int, 3> dias, double acrescimo) {
        QVariantMap v{{"Filial", 1}, {"Vct_Codigo", codigo}, {"VCT_PACRES", acrescimo}};
        for (int k = 1; k <= 10; ++k)
            v.insert(QStringLiteral("VCT_VENC%1").arg(k), k <= 3 ? dias[size_t(k - 1)] : 0);
        teste::gravaLinha("Vencto", v);
    };
    banco().garanteTabela("Vencto");
    prazo(1, {30, 60, 90}, 2.5);
    prazo(2, {28, 0, 0}, 0);
    OpcoesLista o;
    o.nivelInicial = o.nivelFinal = {"", "01", "001", "0001", "000", "000000"};
    // BUCHA sorts after "AZ", and the level range already excludes TINTA, so ARRUELA is the one
    // product printed.
    o.nomeFinal = "AZ";
    // Slots 1 and 7 hold the same term to show where each prints: slot 1 on the product's own row,
    // slot 7 on a second row below it, for the headings and for the prices alike.
    o.prazos[1] = 1;
    o.prazos[2] = 2;
    o.prazos[7] = 1;
    // Index 0 is unused; lists 1 and 2 are on, so the product prints one pair of rows for 100 and
    // another for 1.5, where 1.5 x 1.025 is 1.5375.
    o.listas = {false, true, true, false, false, false, false};
    const QByteArray saida = imprime(listaPrecoModelo6(), o);
    // The 13 given to completa is the number of rows already on the page: four of header, three of
    // headings, two of group names and four of prices. Adding a row above means raising it.
    const QByteArray esperado =
        "\x0F\x1B\x32" + cabecalho(132, 1)
        + linha(132, {{1, "CODIGO"}, {11, "PRODUTO"}, {57, "UNP"}, {61, "IPI"}, {70, "LISTA"}, {78, "30/60/90"}, {95, "28"}})
        + linha(132, {{89, "30/60/90"}}) + tracos(132) + linha(132, {{1, "FERRAGENS"}}) + linha(132, {{3, "DIVERSOS"}})
        // 100 raised 2.5 % is 102.5; the term with no increase has a title
        // and no price.
        + linha(132, {{1, "000010"}, {11, "ARRUELA"}, {57, "PC"}, {61, "2"}, {65, "  100,0000"}, {76, "  102,5000"}})
        + linha(132, {{87, "  102,5000"}})
        + linha(132, {{65, "    1,5000"}, {76, "    1,5375"}}) + linha(132, {{87, "    1,5375"}})
        + teste::completa(13, Linhas);
    EXPECT_EQ(saida, esperado);
}

TEST_P(ListasPrecoModelos, Modelo10MargemSobreOCustoEDepartamentoNoCabecalho)
{
    // The margin is taken over the cost: (130 - 100) / 100 is 30 %. The reference has 16 digits so
    // that the cut to the 13 of its column shows.
    produto(20, "001", "ZARCAO", {{"LISTA1", 130}, {"CustoIntermediario", 100}, {"REFERENCIA", "7891234567890123"}});
    OpcoesLista o;
    o.identificacao = "LOJA";
    o.nivelInicial = o.nivelFinal = {"", "01", "001", "0001", "000", "000000"};
    const QByteArray saida = imprime(listaPrecoModelo10(), o);
    // The header is spelled out here because cabecalho has no place for the department row, which
    // comes between the title and the first dashes.
    const int d = 98 - 15;
    const QByteArray esperado =
        "\x0F\x1B\x32" + linha(98, {{1, "FATURAMENTO: MATRIZ"}, {d, "DATA.:01/11/2023"}})
        + linha(98, {{1, "SISTEMA: TIRVEL INFORMATICA LTDA"}, {d, "HORA.:15:27:00"}})
        + linha(98, {{1, "LISTA DE PRECOS - LOJA"}, {d, "PAG..:1"}}) + linha(98, {{1, "DEPARTAMENTO: 001 FERRAGENS"}})
        + tracos(98)
        + linha(98, {{1, "CODIGO"}, {8, "BARRAS"}, {22, "PRODUTO"}, {68, "UNP"}, {76, "CUSTO"}, {85, "VENDA"}, {93, "MARGEM"}})
        + tracos(98) + linha(98, {{1, "FERRAGENS"}})
        // A cost of zero gives a margin of zero; BUCHA is kept out ("n").
        + linha(98, {{1, "000010"}, {22, "ARRUELA"}, {68, "PC"}, {73, "  0,0000"}, {82, "  100,00"}, {91, "  0,0000"}})
        + linha(98, {{1, "000020"}, {8, "7891234567890"}, {22, "ZARCAO"}, {68, "PC"}, {73, "100,0000"}, {82, "  130,00"},
                     {91, " 30,0000"}})
        + teste::completa(10, Linhas);
    EXPECT_EQ(saida, esperado);
}

TEST_P(ListasPrecoModelos, Modelo3PrecoMedioDaInstalacao95ETitulosPorCodigo)
{
    // Replaces the 1 set by SetUp. The price column then shows the average of lists 4 and 5: (10 +
    // 11) / 2 is 10.50.
    contexto().FatModNf = 95;
    produto(20, "001", "ZARCAO", {{"LISTA4", 10}, {"LISTA5", 11}, {"SIT_TRIBUT", "F"}});
    OpcoesLista o;
    // Both ends are 24 characters long and start with the levels: "01001" followed by nines takes
    // in all of 01/001, while TINTA, under 01/002, sorts after it.
    o.faixaInicial = QString(24, '0');
    o.faixaFinal = "01001" + QString(19, '9');
    const QByteArray saida = imprime(listaPrecoModelo3(), o);
    const QByteArray esperado =
        padrao80("LISTA DE PRECO", 1)
        + linha(80, {{1, "CODIGO"}, {8, "DESCRICAO DO PRODUTO"}, {54, "UNP"}, {58, "ST"}, {63, "P.MEDIO"}}) + tracos(80)
        + linha(80, {}) + linha(80, {{1, "FERRAGENS"}}) + linha(80, {}) + linha(80, {{3, "DIVERSOS"}})
        // Both averages zero print no price; the inactive product is left
        // out, the one kept out of lists is not; TINTA is past the range.
        + linha(80, {{1, "000010"}, {8, "ARRUELA"}, {54, "PC"}}) + linha(80, {{1, "000011"}, {8, "BUCHA"}, {54, "PC"}})
        + linha(80, {{1, "000020"}, {8, "ZARCAO"}, {54, "PC"}, {58, "F"}, {60, "     10,50"}}) + teste::completa(13, Linhas);
    EXPECT_EQ(saida, esperado);
}

TEST_P(ListasPrecoModelos, Modelo5OrdemDeCodigoSoDaFilial)
{
    // 100 and 200 sit on the ends of the range and must print; 201 is the first code past it.
    for (int c : {100, 150, 200, 201})
        produto(c, "001", qPrintable(QStringLiteral("P%1").arg(c)), {{"LISTA1", c}, {"LOCALIZA", "A1"}});
    // Code 160 lies inside the range, so nothing but the branch can keep it out.
    teste::gravaLinha("Estproma", {{"Filial", 2}, {"Cod_Reduz", 160}, {"NOME1", "OUTRA"}, {"SITUACAO", "1"}});
    OpcoesLista o;
    o.ordemEscolhida = 1; // "Codigo"
    o.faixaInicial = "100";
    o.faixaFinal = "200";
    const QByteArray saida = imprime(listaPrecoModelo5(), o);
    auto produtoLinha = [](int c, const char* preco) {
        return linha(80, {{1, QString::asprintf("%06d", c)}, {8, QStringLiteral("P%1").arg(c)}, {54, preco}, {64, "PC"}, {68, "A1"}});
    };
    const QByteArray esperado =
        padrao80("LISTA DE PRECO: GERAL", 1)
        + linha(80, {{1, "CODIGO"}, {8, "DESCRICAO DO PRODUTO"}, {58, "PRECO"}, {64, "UNP"}, {68, "LOCALIZACAO"}}) + tracos(80)
        + produtoLinha(100, "   100,00") + produtoLinha(150, "   150,00") + produtoLinha(200, "   200,00")
        + teste::completa(9, Linhas);
    EXPECT_EQ(saida, esperado);
}

TEST_P(ListasPrecoModelos, Modelo2NaOrdemEscolhidaComCopiasNumeradasDe1)
{
    OpcoesLista o;
    // The page must keep this order instead of sorting: with the inactive 13 dropped, it reads 12,
    // 10, 11.
    o.codigos = {12, 10, 13, 11};
    o.copias = 2;
    o.listas = {false, true, true, false, false, false, false};
    // Index 1 is the heading over list 1. It is the text given here, not a name from NomLista,
    // where VAREJO belongs to list 3.
    o.tituloLista = {"", "VAREJO", "", "", ""};
    const QByteArray saida = imprime(listaPrecoModelo2(), o);
    auto produtoLinha = [](const char* codigo, const char* nome, const char* l1, const char* l2) {
        return linha(132, {{1, codigo}, {19, nome}, {66, "PC"}, {75, l1}, {88, l2}});
    };
    // The inactive product is left out; an empty title stays blank.
    const QByteArray copia =
        teste::topo(132, "LISTA DE PRECO", 1)
        + linha(132, {{1, "CODIGO"}, {19, "NOME DO PRODUTO"}, {66, "UNP  ST"}, {75, "      VAREJO"}}) + tracos(132)
        + produtoLinha("    12", "TINTA", "      100,00", "       10,00")
        + produtoLinha("    10", "ARRUELA", "      100,00", "        1,50")
        + produtoLinha("    11", "BUCHA", "       50,00", "        2,25") + teste::completa(9, Linhas);
    // The second copy starts again at page 1 and nothing separates the two, so both halves are the
    // same bytes.
    EXPECT_EQ(saida, copia + copia);
}

TEST_P(ListasPrecoModelos, SelecaoVaziaNaoImprimePaginaESaldoDoMesSomaTamanhosEDepositos)
{
    OpcoesLista o;
    // No codes chosen means no products, not all of them. The confirmation is still asked, since
    // imprime checks that its script was used up.
    EXPECT_TRUE(imprime(listaPrecoModelo2(), o).isEmpty());

    banco().garanteTabela("Sldpr");
    auto saldo = [](const char* mes, int codigo, const char* tamanho, int deposito, double fisico) {
        teste::gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", mes}, {"Cod_Reduz", codigo}, {"Tamanho", tamanho},
                                    {"Cod_Deposi", deposito}, {"Fisico", fisico}});
    };
    // Balances are added over sizes and deposits before the test for zero: product 10 has 2 and -2
    // and drops out, though neither row is zero. Product 12 keeps its 5, and 11 has a balance only
    // in another month.
    saldo("202403", 10, "P", 1, 2);
    saldo("202403", 10, "M", 2, -2); // sums to exactly 0
    saldo("202403", 12, "P", 1, 5);
    saldo("202402", 11, "P", 1, 9);  // another month
    o.codigos = {10, 11, 12};
    o.mesSaldo = "202403";
    o.listas = {false, true, false, false, false, false, false};
    const QByteArray saida = imprime(listaPrecoSelecao150(), o);
    EXPECT_TRUE(saida.contains("TINTA"));
    EXPECT_FALSE(saida.contains("ARRUELA"));
    EXPECT_FALSE(saida.contains("BUCHA"));
}

TEST_P(ListasPrecoModelos, ListaParaEscolhaPorNivelFornecedorEAtivos)
{
    // The supplier filter looks at level 5: the number 950123 must find the product whose Nivel5
    // is that text.
    produto(30, "002", "ZINCO", {{"Nivel5", "950123"}});
    struct Caso {
        FiltroSelecao filtro;
        QList<int> codigos;
    };
    FiltroSelecao fornecedor;
    fornecedor.fornecedor = 950123;
    FiltroSelecao nivel2Ativos;
    nivel2Ativos.nivel[2] = "001";
    nivel2Ativos.somenteAtivos = true;
    nivel2Ativos.porCodigo = true;
    // With no filter the order is by name, so 13 (CANTONEIRA) precedes 12 (TINTA), and inactive
    // products are listed. The last case drops 13 for its status but keeps 11, as the "n" flag
    // does not matter to this list.
    const Caso casos[] = {
        {FiltroSelecao{}, {10, 11, 13, 12, 30}},
        {fornecedor, {30}},
        {nivel2Ativos, {10, 11}},
    };
    for (const Caso& c : casos) {
        QList<int> codigos;
        for (const auto& [codigo, texto] : produtosParaSelecao(banco(), 1, c.filtro))
            codigos << codigo;
        EXPECT_EQ(codigos, c.codigos);
    }
    // value(0) gives a default pair on an empty list, so a filter that finds nothing fails the
    // comparison instead of reading out of bounds.
    EXPECT_EQ(produtosParaSelecao(banco(), 1, fornecedor).value(0).second, "000030 - ZINCO");
}

// Applies to the TEST_P cases; the plain TEST ones above use no fixture and run on their own.
KRAV_NOS_DOIS_MOTORES(ListasPrecoModelos);

} // namespace
