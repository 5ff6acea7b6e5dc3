// The page and the byte stream of a text page, byte for byte.
#include "motor_fixture.h"

using namespace krav;
using krav::teste::MotorFixture;

namespace {

// `n` is the literal's length without its terminator; a larger one would read past the literal.
QByteArray b(const char* s, int n) { return QByteArray(s, n); }

class Pagina : public MotorFixture {
protected:
    // The size is set before the page is cleared, and the number is 1 because page 0 would not be
    // output. An empty `pitch` leaves the page without its leading control bytes.
    void pagina(int linhas, int colunas, const QString& pitch = MotorImpressao::Normal)
    {
        motor.QtdLinhasPagina = linhas;
        motor.QtdColunasPagina = colunas;
        motor.CodigoCompactacao = pitch;
        motor.NumeroPagina = 1;
        motor.LimpaPagina();
    }
};

} // namespace

TEST_F(Pagina, ControleOcupaUmaCelulaELinhaVaziaViraUmBranco)
{
    pagina(3, 5);
    motor.ImprimeTextoPosicao(1, 1, QStringLiteral("\x1B") + "0");
    motor.ImprimeTextoPosicao(2, 4, "AB");
    // The sum is the pitch prefix (3), a two-byte control in one cell with 4 blanks and the line
    // end (8), three blanks with "AB" and the line end (7), and an empty row sent as one blank
    // (3). Row 2 is full at 5 columns.
    EXPECT_EQ(motor.bytesPagina(), b("\x12\x1B\x32"
                                     "\x1B\x30    \r\n"
                                     "   AB\r\n"
                                     " \r\n",
                                     3 + 8 + 7 + 3));
}

TEST_F(Pagina, MarcaDeFimCortaALinha)
{
    // `linha2` is what row 2 of a 2 by 5 page sends out, without its line end.
    struct Caso {
        const char* nome;
        std::function<void(MotorImpressao&)> escreve;
        QString linha2;
    };
    const QString marca = QStringLiteral("\x1A");
    const Caso casos[] = {
        {"texto antes da marca fica com o branco", [&](auto& m) {
             // Column 2 was never written but lies before the mark, so its blank is kept. Without
             // a mark the row would go out at its full 5 columns or, if empty, as one blank.
             m.ImprimeTextoPosicao(2, 1, "X");
             m.ImprimeTextoPosicao(2, 3, marca);
         }, "X "},
        {"marca na primeira coluna: linha de um branco", [&](auto& m) {
             // The mark leaves no cells before it, yet the row still needs one blank. "ABC" is
             // stored after the mark and does not go out.
             m.ImprimeTextoPosicao(2, 1, marca);
             m.ImprimeTextoPosicao(2, 2, "ABC");
         }, " "},
        {"só brancos antes da marca: um branco", [&](auto& m) {
             // Three blanks come before the mark, but a row with nothing except blanks shrinks to
             // one.
             m.ImprimeTextoPosicao(2, 4, marca);
             m.ImprimeTextoPosicao(2, 5, "Z");
         }, " "},
        {"0x1A dentro de um controle maior não corta", [&](auto& m) {
             // The cell holds two characters and is not the mark by itself. The row keeps its 5
             // cells, which makes 6 characters: blank, the pair, "Q" and two blanks.
             m.ImprimeTextoPosicao(2, 2, QStringLiteral("\x1B\x1A"));
             m.ImprimeTextoPosicao(2, 3, "Q");
         }, QStringLiteral(" \x1B\x1AQ  ")},
        {"texto sobre a marca a apaga", [&](auto& m) {
             // "ABC" covers columns 1 to 3, including the mark at 2, so the row is back to full
             // width.
             m.ImprimeTextoPosicao(2, 2, marca);
             m.ImprimeTextoPosicao(2, 1, "ABC");
         }, "ABC  "},
        {"controle sobrescrito por texto perde o resto", [&](auto& m) {
             // The control and its "E" share column 1, so writing "W" there replaces both and no
             // stray "E" is left.
             m.ImprimeTextoPosicao(2, 1, QStringLiteral("\x1B") + "E");
             m.ImprimeTextoPosicao(2, 1, "W");
         }, "W    "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh page for each case keeps an earlier mark or control from reaching the next one.
        pagina(2, 5);
        c.escreve(motor);
        EXPECT_EQ(motor.linhaSaida(2), c.linha2);
    }
}

TEST_F(Pagina, PaginaZeroNaoSaiMasConta)
{
    const QString porta = caminho("saida.prn");
    motor.PortaImpressora = porta;
    motor.DestinoImpressao = 'I';
    motor.ModoImpressao = 'T';
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    pagina(2, 3);
    // This has to follow `pagina`, which sets the number to 1.
    motor.NumeroPagina = 0;
    motor.ImprimeTextoPosicao(1, 1, "abc");
    // The first call sends nothing, still succeeds and moves the number to 1. It does not clear
    // the cells, so the second call sends the same "abc".
    EXPECT_TRUE(motor.ImprimePagina());
    EXPECT_EQ(motor.NumeroPagina, 1);
    EXPECT_TRUE(motor.ImprimePagina());
    EXPECT_EQ(motor.NumeroPagina, 2);
    motor.FechaSaidaImpressao();
    // One page only: 3 bytes of pitch, 5 for "abc" with its line end and 3 for the blank row make
    // 11.
    EXPECT_EQ(le(porta), b("\x12\x1B\x32" "abc\r\n \r\n", 11));
}

TEST_F(Pagina, ForaDaPaginaNadaEscreveELimpaCobreTudo)
{
    // Only 1 row of 3 columns goes out, but cells can be written up to row 5000 and column 300
    // whatever the page's size.
    pagina(1, 3, QString());
    motor.ImprimeTextoPosicao(0, 1, "X");
    motor.ImprimeTextoPosicao(5001, 1, "X");
    motor.ImprimeTextoPosicao(1, 299, "ABCD");  // C and D fall off the page
    // The text is clipped on the left, not moved: "1" would be at column -1 and "2" at column 0,
    // so "3" is the first to land, at column 1.
    motor.ImprimeTextoPosicao(1, -1, "12345");  // 1 and 2 fall before it
    motor.ImprimeTextoPosicao(1, 301, QStringLiteral("\x1B") + "0");
    EXPECT_EQ(motor.celula(1, 299), "A");
    EXPECT_EQ(motor.celula(1, 300), "B");
    EXPECT_EQ(motor.textoLinha(1), "345");
    // Nothing before the pitch when there is none.
    EXPECT_EQ(motor.bytesPagina(), QByteArray("345\r\n"));

    // A larger earlier page leaves nothing behind after clearing.
    motor.ImprimeTextoPosicao(5000, 300, QStringLiteral("\x1B") + "XYZ");
    // The page is still 1 by 3 here and grows only afterwards, so the clear has to reach the cells
    // that were written, not just those inside the configured size.
    motor.LimpaPagina();
    motor.QtdLinhasPagina = 5000;
    motor.QtdColunasPagina = 300;
    EXPECT_EQ(motor.celula(5000, 300), " ");
    EXPECT_EQ(motor.celula(1, 299), " ");
    EXPECT_EQ(motor.textoLinha(5000), QString(300, ' '));
}

TEST_F(Pagina, LimparApagaOQueCadaFormaDeEscreverDeixou)
{
    // Each way a cell is written must widen what the next clear covers.
    struct Caso {
        const char* nome;
        std::function<void(MotorImpressao&)> escreve;
    };
    const Caso casos[] = {
        {"texto simples", [](auto& m) { m.ImprimeTextoPosicao(2, 50, "ABC"); }},
        {"controle", [](auto& m) { m.ImprimeTextoPosicao(3, 70, QStringLiteral("\x1B") + "0"); }},
        {"texto com controle na página", [](auto& m) {
             // The control comes first so that the text is written on a page that already holds
             // one.
             m.ImprimeTextoPosicao(1, 1, QStringLiteral("\x1B") + "0");
             m.ImprimeTextoPosicao(4, 88, "XYZ");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pagina(5, 100);
        // This write reaches only row 1, column 5. The case's own write goes further down and to
        // the right, so a clear that missed its extent would leave its text behind.
        motor.ImprimeTextoPosicao(1, 1, "curto");
        c.escreve(motor);
        motor.LimpaPagina();
        for (int l = 1; l <= 5; ++l)
            EXPECT_EQ(motor.textoLinha(l), QString(100, ' ')) << "linha " << l;
        EXPECT_EQ(motor.bytesPagina(), QByteArray("\x12\x1B\x32") + QByteArray(" \r\n").repeated(5));
    }
}

TEST_F(Pagina, CodificaParaAPaginaDeCodigo)
{
    pagina(1, 8);
    // Six characters in 8 columns leave two blanks. With 3 bytes of pitch and 2 of line end that
    // makes 13, as each character takes exactly one byte.
    motor.ImprimeTextoPosicao(1, 1, QString::fromUtf8("Ção€—✓"));
    // Windows-1252; a character it lacks becomes one '?', keeping the columns.
    EXPECT_EQ(motor.bytesPagina(), b("\x12\x1B\x32" "\xC7\xE3o\x80\x97?  \r\n", 13));

    // The page is not written again: its cells keep the characters, and the code page applies when
    // they go out. IBM850 has the first two accented letters at other byte values and lacks the
    // last three characters, so each of those becomes "?".
    amb.paginaCodigo = "IBM850";
    motor.PortaImpressora = caminho("p850.prn");
    motor.DestinoImpressao = 'I';
    motor.ModoImpressao = 'T';
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    motor.ImprimePagina();
    motor.FechaSaidaImpressao();
    EXPECT_EQ(le(caminho("p850.prn")), b("\x12\x1B\x32" "\x80\xC6o??? \x20\r\n", 13));
}

TEST_F(Pagina, CaractereForaDosBytesProprios)
{
    // A row goes out in blocks of 16 cells and the rest: a character the
    // code page does not write as its own byte, or a control, is found
    // wherever it falls.
    struct Caso {
        const char* nome;
        int coluna;
        QString texto;
        QByteArray cp1252, ibm850;
    };
    // A character at column 20 of a 40-column row has 19 blanks before it and 20 after it. The
    // blocks are columns 1 to 16 and 17 to 32, and the rest is 33 to 40.
    const QByteArray b19(19, ' '), b20(20, ' ');
    const Caso casos[] = {
        {"latino no segundo bloco", 20, QString::fromUtf8("é"), b19 + "\xE9" + b20, b19 + "\x82" + b20},
        {"fora do latino no segundo bloco", 20, QString::fromUtf8("€"), b19 + "\x80" + b20, b19 + "?" + b20},
        {"latino no resto", 39, QString::fromUtf8("é"), QByteArray(38, ' ') + "\xE9 ", QByteArray(38, ' ') + "\x82 "},
        {"fora do latino na última coluna", 40, QString::fromUtf8("€"), QByteArray(39, ' ') + "\x80", QByteArray(39, ' ') + "?"},
        {"texto que cruza os blocos", 15, QString::fromUtf8("AçãoZ"), QByteArray(14, ' ') + "A\xE7\xE3oZ" + b20 + " ",
         QByteArray(14, ' ') + "A\x87\xC6oZ" + b20 + " "},
        {"marca de fim no resto", 35, QStringLiteral("\x1A"), "", ""},
    };
    for (const char* pc : {"windows-1252", "IBM850"}) {
        SCOPED_TRACE(pc);
        amb.paginaCodigo = pc;
        const QString porta = caminho(QString(pc) + ".prn");
        motor.PortaImpressora = porta;
        motor.DestinoImpressao = 'I';
        motor.ModoImpressao = 'T';
        pagina(1, 40, QString());
        ASSERT_TRUE(motor.AbreSaidaImpressao());
        QByteArray esperado;
        // All the cases go out as successive pages of one file, so the expected bytes pile up and
        // are compared once, after the output is closed.
        for (const Caso& c : casos) {
            motor.LimpaPagina();
            motor.ImprimeTextoPosicao(1, 1, "A");
            motor.ImprimeTextoPosicao(1, c.coluna, c.texto);
            motor.ImprimePagina();
            const QByteArray linha = QString(pc) == "IBM850" ? c.ibm850 : c.cp1252;
            // The table's rows begin with a blank, which `mid(1)` drops in favour of the "A"
            // written at column 1. An empty entry is the end mark at column 35: "A" and the 33
            // blanks of columns 2 to 34 remain.
            esperado += linha.isEmpty() ? "A" + QByteArray(33, ' ') + "\r\n" : "A" + linha.mid(1) + "\r\n";
        }
        motor.FechaSaidaImpressao();
        EXPECT_EQ(le(porta), esperado);
    }
}

TEST_F(Pagina, CabecalhoDeListagem)
{
    struct Caso {
        const char* subtitulo;
        const char* tituloMenu;
        // The expected rows 4 and 5 of the header. Without a subtitle and a menu title the rule
        // moves up to row 4, and `LinhaAtual`, the header's last row, is 4 instead of 5.
        QStringList linhas45;
        int linhaAtual;
    };
    const QString tracos(80, '-');
    const Caso casos[] = {
        {"", "(VENDA POR CLIENTE)", {"(VENDA POR CLIENTE)", tracos}, 5},
        {"De 01/11 a 30/11", "(VENDA POR CLIENTE)", {"De 01/11 a 30/11 - (VENDA POR CLIENTE)", tracos}, 5},
        {"De 01/11 a 30/11", "", {"De 01/11 a 30/11", tracos}, 5},
        {"", "", {tracos, ""}, 4},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.subtitulo + std::string("|") + c.tituloMenu);
        amb.TituloMenuRelatorio = c.tituloMenu;
        motor.QtdLinhasPagina = 6;
        motor.QtdColunasPagina = 80;
        motor.NumeroPagina = 0;  // a listing: the first header outputs nothing
        motor.LinhaAtual = 99;
        // No output is opened in this test; the call succeeds because leaving page 0 sends
        // nothing.
        ASSERT_TRUE(motor.NovaPaginaRelatorio("VENDAS", c.subtitulo));
        EXPECT_EQ(motor.NumeroPagina, 1);
        EXPECT_EQ(motor.LinhaAtual, c.linhaAtual);
        // `textoLinha` gives the row at its full 80 columns, so the trailing blanks are cut before
        // comparing.
        auto aparada = [&](int l) {
            QString s = motor.textoLinha(l);
            while (s.endsWith(' '))
                s.chop(1);
            return s;
        };
        // The right-hand block is 16 characters wide and ends at the page's edge, so 64 columns
        // are left for the text before it.
        EXPECT_EQ(motor.textoLinha(1), QString("FATURAMENTO:MATRIZ").leftJustified(64) + "DATA.:01/11/2023");
        EXPECT_EQ(motor.textoLinha(2), QString("SISTEMA: TIRVEL INFORMATICA LTDA").leftJustified(64) + "HORA.:  15:27:00");
        EXPECT_EQ(motor.textoLinha(3), QString("VENDAS").leftJustified(64) + "PAG..:0000000001");
        EXPECT_EQ(aparada(4), c.linhas45[0]);
        EXPECT_EQ(aparada(5), c.linhas45[1]);
    }
}

TEST_F(Pagina, ListagemDeDuasPaginas)
{
    const QString porta = caminho("lista.prn");
    motor.PortaImpressora = porta;
    motor.DestinoImpressao = 'I';
    motor.ModoImpressao = 'T';
    motor.CodigoCompactacao = MotorImpressao::Compactada;
    motor.QtdLinhasPagina = 6;
    motor.QtdColunasPagina = 48;
    motor.NumeroPagina = 0;
    motor.LinhaAtual = 99;
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    motor.LimpaPagina();
    motor.NovaPaginaRelatorio("T", "");
    // The header leaves `LinhaAtual` on its last row, 4, so the increment puts this text on row 5,
    // the first free one.
    motor.ImprimeTextoPosicao(++motor.LinhaAtual, 1, "linha 1");
    // Asking for a second header outputs page 1 before page 2 is started. Page 2 then needs the
    // explicit `ImprimePagina` below.
    motor.NovaPaginaRelatorio("T", "");
    motor.ImprimePagina();
    motor.FechaSaidaImpressao();

    // Nine zeros and the number fill ten digits, so this holds for pages 1 to 9 only. At 48
    // columns the left block has 32, which the system line fills exactly without padding.
    auto cabecalho = [](int pagina) {
        return QByteArray("\x0F\x1B\x32")
            + QString("FATURAMENTO:MATRIZ").leftJustified(32).toLatin1() + "DATA.:01/11/2023\r\n"
            + QString("SISTEMA: TIRVEL INFORMATICA LTDA").toLatin1() + "HORA.:  15:27:00\r\n"
            + QString("T").leftJustified(32).toLatin1() + "PAG..:000000000" + QByteArray::number(pagina) + "\r\n"
            + QByteArray(48, '-') + "\r\n";
    };
    // Of 6 rows the header takes 4. Page 1 has the text and one blank row left, page 2 two blank
    // rows.
    const QByteArray esperado = cabecalho(1) + QString("linha 1").leftJustified(48).toLatin1() + "\r\n \r\n"
        + cabecalho(2) + " \r\n \r\n";
    EXPECT_EQ(le(porta), esperado);
}
