// Print set-up, copies and preview dialogs, driven through the scripted
// dialogs service as a print routine runs them.
#include "motor_fixture.h"

#include "print/TfoNFGobezPreview.h"
#include "print/TfoQtdCopias.h"
#include "print/TfoTipoImpr.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

using namespace krav;
using krav::teste::Casa;
using krav::teste::MotorFixture;

namespace {

// Checks the print dialogs by queueing in roteiro what the user will do and then calling the
// method of motor that opens the dialog; the queued function runs inside that call, so the script
// has to come first. What the dialogs decide is read back from the fields of motor, while amb
// stands for the station's settings and folder. Some tests go without a window: they work
// TipoImprLogica directly, compute font sizes or print to a PDF file.
class DialogosImpressao : public MotorFixture {
protected:
    DialogosImpressao()
    {
        motor.ModoImpressao = 'T';
        motor.CodigoCompactacao = MotorImpressao::Normal;
        // A fixed list of one printer keeps the entries and their count independent of the machine
        // that runs the tests.
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList{"laser"}; };
    }

    /// Runs the set-up dialog; `acao` works its widgets before OK is pressed.
    /// `dialogoDaImpressora`: the system print dialog is expected while the
    /// widgets are worked (graphic mode chosen).
    void selecionaComOk(const std::function<void(TfoTipoImpr&)>& acao = {}, bool dialogoDaImpressora = false)
    {
        roteiro.dialogo("TfoTipoImpr", [acao](QDialog& d) {
            auto& t = static_cast<TfoTipoImpr&>(d);
            if (acao)
                acao(t);
            // Pressed after acao, so that the dialog takes its values from the widgets as acao
            // left them.
            t.Button1->click();
            return d.result();
        });
        // Queued second because it opens second: the set-up dialog is already running when acao
        // chooses graphic mode.
        if (dialogoDaImpressora)
            roteiro.dialogo("QPrintDialog", [](QDialog&) { return QDialog::Accepted; });
        EXPECT_TRUE(motor.SelecionaTipoImpressao());
    }

    static void escolhe(TfoTipoImpr& t, const QString& entrada)
    {
        const int i = t.ComboBox1->findText(entrada);
        // A fatal assertion leaves just this function. The caller goes on with the old selection,
        // so the entry's name is printed to explain the failures that may follow.
        ASSERT_GE(i, 0) << entrada.toStdString();
        t.ComboBox1->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, the signal for a choice made by the user.
        emit t.ComboBox1->activated(i);
    }
};

} // namespace

TEST_F(DialogosImpressao, PrimeiroUsoLocalOfereceVisualizar)
{
    selecionaComOk([&](TfoTipoImpr& t) {
        EXPECT_EQ(t.windowTitle(), "Tipo de Impressão");
        // The one system printer plus VISUALIZAR.
        EXPECT_EQ(t.ComboBox1->count(), 2);
        EXPECT_EQ(t.ComboBox1->currentText(), "VISUALIZAR");
        EXPECT_EQ(t.MaskEdit1->text(), "066");
        EXPECT_TRUE(t.rbTexto->isChecked());
        EXPECT_TRUE(t.rbNormal->isChecked());
        // isVisibleTo asks whether the widget would show if the dialog did, so the answer does not
        // depend on the dialog being on screen.
        EXPECT_FALSE(t.GroupBox3->isVisibleTo(&t));
        EXPECT_EQ(t.LblMostraTs->text(), "*** Impressão Local");
        EXPECT_EQ(t.lDirImpress->text(), "Dir. de impressão: " + amb.pastaEstacao + "/ImpTmp");
    });
    EXPECT_EQ(motor.DestinoImpressao, 'V');
    EXPECT_EQ(motor.NomeImpressora, "VISUALIZAR");
    EXPECT_EQ(motor.PortaImpressora, "");
    EXPECT_EQ(motor.LinhasPorPagina, 66);
    EXPECT_EQ(motor.ModoImpressao, 'T');
    EXPECT_EQ(motor.CodigoCompactacao, MotorImpressao::Normal);

    // A system printer takes its text pages raw through its queue.
    selecionaComOk([&](TfoTipoImpr& t) {
        EXPECT_EQ(t.ComboBox1->currentText(), "VISUALIZAR");  // the position is remembered
        escolhe(t, "laser");
        t.rbCompacta->click();
    });
    // A system printer gets its port by putting "cups:" before its name; an entry from
    // Printers.txt, as in the next test, is used as the port unchanged.
    EXPECT_EQ(motor.PortaImpressora, "cups:laser");
    EXPECT_EQ(motor.DestinoImpressao, 'I');
    EXPECT_EQ(motor.CodigoCompactacao, MotorImpressao::Compactada);
}

TEST_F(DialogosImpressao, ListaDaEstacaoEDestinoRemoto)
{
    // The lines end in CR LF here and in a bare LF in the test of the label. Both must give clean
    // names, since escolhe looks for an exact match and a CR left at the end would make it fail.
    grava(amb.pastaEstacao + "/Printers.txt", "\\\\servidor\\matricial\r\n/dev/usb/lp0\r\n");
    selecionaComOk([&](TfoTipoImpr& t) {
        EXPECT_EQ(t.ComboBox1->count(), 3);  // the file replaces the system's printers
        escolhe(t, "\\\\servidor\\matricial");
    });
    EXPECT_EQ(motor.NomeImpressora, "\\\\servidor\\matricial");
    EXPECT_EQ(motor.PortaImpressora, "\\\\servidor\\matricial");
    EXPECT_EQ(motor.DestinoImpressao, 'I');

    // Remote desktop: text to a port goes to the client as a spool file...
    amb.ImpressaoViaTs = true;
    selecionaComOk([&](TfoTipoImpr& t) {
        EXPECT_EQ(t.LblMostraTs->text(), "*** Impressão via TS Habilitada");
        EXPECT_EQ(t.lDirImpress->text(), "Dir. de impressão:  em \\\\tsclient\\C");
        // The entry taken in the run before comes back selected. With no earlier choice a remote
        // session starts at -1, as the next test shows.
        EXPECT_EQ(t.ComboBox1->currentIndex(), 0);
    });
    EXPECT_EQ(motor.DestinoImpressao, 'T');

    // ...graphic output does not.
    selecionaComOk(
        [&](TfoTipoImpr& t) {
            // The system print dialog opens from this click, which is why the helper is called
            // with true.
            t.rbGrafico->click();
            EXPECT_TRUE(t.GroupBox3->isVisibleTo(&t));
            EXPECT_TRUE(t.rbRetrato->isChecked());
            EXPECT_FALSE(t.ComboBox1->isEnabled());
        },
        true);
    EXPECT_EQ(motor.ModoImpressao, 'G');
    EXPECT_EQ(motor.DestinoImpressao, 'I');
    // 'R' is portrait and 'P' landscape, the latter confirmed by the page layout in the PDF test.
    EXPECT_EQ(motor.OrientacaoImpressao, 'R');
}

TEST_F(DialogosImpressao, RotuloDesligaImpressaoRemotaAteOFim)
{
    amb.ImpressaoViaTs = true;
    int avisos = 0;
    motor.aoDesligarImpressaoViaTs = [&] { ++avisos; };
    grava(amb.pastaEstacao + "/Printers.txt", "/dev/usb/lp0\n");
    selecionaComOk([&](TfoTipoImpr& t) {
        EXPECT_EQ(t.ComboBox1->currentIndex(), -1);  // remote: nothing chosen at first
        escolhe(t, "/dev/usb/lp0");
        // The label answers to the release of the button, so a release sent straight to it is
        // enough.
        QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(t.LblMostraTs, &solta);
        EXPECT_FALSE(t.LblMostraTs->isVisibleTo(&t));
    });
    EXPECT_EQ(avisos, 1);
    // The test never sets amb.ImpressaoViaTs back to false: the switch-off is kept by motor and
    // outranks the station's setting, at the next opening too.
    EXPECT_FALSE(motor.ImpressaoViaTs());
    // Text to the same kind of port gave 'T' in the test before; with remote printing off it is
    // 'I'.
    EXPECT_EQ(motor.DestinoImpressao, 'I');

    grava(amb.pastaEstacao + "/servidor.txt", "");
    // With servidor.txt present, though empty, and remote printing switched off, the label says
    // so; the first test, with neither, reads "Impressão Local".
    selecionaComOk([&](TfoTipoImpr& t) {
        EXPECT_EQ(t.LblMostraTs->text(), "*** Impressão via TS Desabilitada");
    });
}

TEST_F(DialogosImpressao, LinhasInvalidasNaoGravamNada)
{
    // A value unlike the usual 66, so that an overwrite by the refused OK would be noticed.
    motor.LinhasPorPagina = 72;
    roteiro.dialogo("TfoTipoImpr", [&](QDialog& d) {
        auto& t = static_cast<TfoTipoImpr&>(d);
        escolhe(t, "laser");
        t.MaskEdit1->setText("");
        t.Button1->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(motor.LinhasPorPagina, 72);
        // The printer was chosen before OK, yet its name is not stored either: the lines are
        // checked before anything goes to motor.
        EXPECT_EQ(motor.NomeImpressora, "");
        t.MaskEdit1->setText("088");
        t.Button1->click();
        return d.result();
    });
    roteiro.mensagem(Casa::contem("não é um valor inteiro válido").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_TRUE(motor.SelecionaTipoImpressao());
    EXPECT_EQ(motor.LinhasPorPagina, 88);
    EXPECT_EQ(motor.NomeImpressora, "laser");
}

TEST_F(DialogosImpressao, PredefinicoesDeLinhas)
{
    TipoImprLogica& l = motor.tipoImpr();
    int dialogosDaImpressora = 0;
    // A counter takes the place of the system dialog, so the test can tell whether FormShow opens
    // it and nothing waits for a user.
    l.mostraDialogoImpressora = [&] { ++dialogosDaImpressora; };
    // Last used in text mode and shown with 'G': the printer dialog opens.
    l.FormShow();
    motor.ModoImpressao = 'G';
    motor.LinhasPorPagina = 66;
    l.FormShow();
    // FormShow has run twice; the single opening belongs to the second run, made after the mode
    // became 'G'.
    EXPECT_EQ(dialogosDaImpressora, 1);
    EXPECT_TRUE(l.rbGrafico);
    EXPECT_EQ(l.MaskEdit1, "066");

    // The line count follows the latest click: 99 for compact, 58 for landscape, 66 for normal.
    // Normal brings 66 back although the page stays landscape, as the 'P' stored at the end shows.
    l.clica(TipoImprLogica::Radio::Compacta);
    EXPECT_EQ(l.MaskEdit1, "099");
    EXPECT_TRUE(l.MaskEdit1SomenteLeitura);
    l.clica(TipoImprLogica::Radio::Paisagem);
    EXPECT_EQ(l.MaskEdit1, "058");
    l.clica(TipoImprLogica::Radio::Normal);
    EXPECT_EQ(l.MaskEdit1, "066");

    // Choosing VISUALIZAR in graphic mode goes back to text.
    l.escolheImpressora(int(l.ComboBox1.indexOf(TipoImprLogica::Visualizar)));
    EXPECT_TRUE(l.rbTexto);
    EXPECT_FALSE(l.GroupBox3Visivel);
    EXPECT_EQ(l.MaskEdit1, "066");
    EXPECT_FALSE(l.MaskEdit1SomenteLeitura);
    EXPECT_TRUE(l.ComboBox1Habilitado);
    ASSERT_TRUE(l.Button1Click());
    EXPECT_EQ(motor.ModoImpressao, 'T');
    // Going back to text leaves the orientation chosen in graphic mode as it was.
    EXPECT_EQ(motor.OrientacaoImpressao, 'P');
    EXPECT_EQ(motor.DestinoImpressao, 'V');
}

TEST_F(DialogosImpressao, QuantidadeDeCopias)
{
    roteiro.dialogo("TfoQtdCopias", [](QDialog& d) {
        auto& c = static_cast<TfoQtdCopias&>(d);
        EXPECT_EQ(c.windowTitle(), "Quantidade de Copias");
        EXPECT_EQ(c.spnQtdCopias->value(), 3);
        EXPECT_EQ(c.spnQtdCopias->maximum(), 99);
        c.spnQtdCopias->setValue(5);
        c.Button1->click();
        return d.result();
    });
    // The scripts are used in order: the first call gets the dialog that accepts 5, the second
    // this one.
    roteiro.dialogo("TfoQtdCopias", [](QDialog&) { return QDialog::Rejected; });
    EXPECT_TRUE(motor.PerguntaQtdCopias(3));
    EXPECT_EQ(motor.QuantidadeCopias, 5);
    EXPECT_FALSE(motor.PerguntaQtdCopias(2));
    // A cancelled dialog keeps the 5 from before and does not take the 2 it was offered.
    EXPECT_EQ(motor.QuantidadeCopias, 5);
}

TEST_F(DialogosImpressao, PreviewMostraAPaginaInteira)
{
    motor.QtdLinhasPagina = 66;
    motor.QtdColunasPagina = 136;
    motor.LimpaPagina();
    // The two literals are joined at run time because "\x1B0" would be read as one longer
    // hexadecimal escape. The whole sequence takes a single cell, so the next text starts at
    // column 2.
    motor.ImprimeTextoPosicao(1, 1, QStringLiteral("\x1B") + "0");
    motor.ImprimeTextoPosicao(1, 2, "NOTA");
    motor.ImprimeTextoPosicao(2, 3, QStringLiteral("\x1A"));
    motor.ImprimeTextoPosicao(2, 4, "depois da marca");
    const QStringList linhas = TfoNFGobezPreview::textoPagina(motor).split('\n');
    ASSERT_EQ(linhas.size(), 66);
    // Column 1 holds two characters, ESC and "0", and the other 135 columns are padded with
    // blanks, so this line has 137 characters for 136 columns. The next one has two blanks, the
    // mark and 133 more, which makes 136: the text after the mark is not cut.
    EXPECT_EQ(linhas[0], QStringLiteral("\x1B") + "0" + QString("NOTA").leftJustified(135));
    EXPECT_EQ(linhas[1], QStringLiteral("  \x1A") + QString("depois da marca").leftJustified(133));
    // A line never written to is still full width, 136 blanks and not an empty string.
    EXPECT_EQ(linhas[65], QString(136, ' '));

    amb.FatModNf = 90;
    roteiro.dialogo("TfoNFGobezPreview", [&](QDialog& d) {
        auto& p = static_cast<TfoNFGobezPreview&>(d);
        EXPECT_EQ(p.windowTitle(), "Preview");
        EXPECT_EQ(p.RE->toPlainText(), linhas.join('\n'));
        EXPECT_FALSE(p.RE->textCursor().hasSelection());
        EXPECT_EQ(p.RE->font().pointSize(), 8);
        // The user walks to the end of the page before printing.
        p.RE->moveCursor(QTextCursor::End);
        // Leaves the focus and the cursor away from where a fresh window has them, so that the
        // checks at the third opening have something to find.
        p.RE->setFocus();
        p.Button2->click();  // "Imprimir"
        return d.result();
    });
    // The next print shows the same window again, with its own page from
    // the top and none of the last one's place.
    const QDialog* primeira = nullptr;
    roteiro.dialogo("TfoNFGobezPreview", [&](QDialog& d) {
        // Kept to be compared with the address at the third opening, which shows that the window
        // is reused and not built again.
        primeira = &d;
        return static_cast<TfoNFGobezPreview&>(d).RE->font().pointSize() == 8 ? QDialog::Accepted : QDialog::Rejected;
    });
    EXPECT_TRUE(MostraPreviewPagina(motor));
    EXPECT_TRUE(MostraPreviewPagina(motor));
    motor.ImprimeTextoPosicao(1, 2, "OUTRA");
    const QString outra = TfoNFGobezPreview::textoPagina(motor);
    // The font follows FatModNf at each opening, even in a reused window: 8 points with 90,
    // another size with 1.
    amb.FatModNf = 1;
    roteiro.dialogo("TfoNFGobezPreview", [&](QDialog& d) {
        auto& p = static_cast<TfoNFGobezPreview&>(d);
        EXPECT_EQ(&d, primeira);
        EXPECT_EQ(p.RE->toPlainText(), outra);
        // The page opens unselected, whatever the last one was left with.
        EXPECT_FALSE(p.RE->textCursor().hasSelection());
        EXPECT_EQ(p.RE->verticalScrollBar()->value(), 0);
        EXPECT_NE(p.RE->font().pointSize(), 8);
        EXPECT_EQ(p.focusWidget(), nullptr);
        p.Button1->click();  // "Fechar"
        return d.result();
    });
    EXPECT_FALSE(MostraPreviewPagina(motor));
}

// Orientation matters for compact print alone, 7 points in portrait and 8 in landscape; normal
// print has 12 in both.
TEST(ModoGrafico, TamanhoDaFonte)
{
    EXPECT_EQ(MotorImpressao::tamanhoFonteGrafica(MotorImpressao::Compactada, 'R'), 7);
    EXPECT_EQ(MotorImpressao::tamanhoFonteGrafica(MotorImpressao::Compactada, 'P'), 8);
    EXPECT_EQ(MotorImpressao::tamanhoFonteGrafica(MotorImpressao::Normal, 'P'), 12);
    EXPECT_EQ(MotorImpressao::tamanhoFonteGrafica(MotorImpressao::Normal, 'R'), 12);
}

TEST_F(DialogosImpressao, ModoGraficoUmTrabalhoPorPagina)
{
    motor.ModoImpressao = 'G';
    motor.OrientacaoImpressao = 'P';
    motor.QtdLinhasPagina = 3;
    motor.QtdColunasPagina = 20;
    motor.LimpaPagina();
    motor.ImprimeTextoPosicao(1, 1, "GRAFICO");
    QPrinter& p = motor.impressoraGrafica();
    // A PDF file stands in for a real printer, so the pages can be looked at on disk.
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(caminho("pagina.pdf"));
    EXPECT_TRUE(motor.AbreSaidaImpressao());
    // In graphic mode opening succeeds without a text output being open, because the pages go
    // through QPrinter.
    EXPECT_FALSE(motor.saidaAberta());
    motor.NumeroPagina = 0;
    motor.ImprimePagina();
    // The first call leaves no file yet. After the second call and the close the PDF is there, and
    // the counter has gone from 0 to 2.
    EXPECT_FALSE(QFile::exists(caminho("pagina.pdf")));
    motor.ImprimePagina();
    motor.FechaSaidaImpressao();
    EXPECT_TRUE(le(caminho("pagina.pdf")).startsWith("%PDF"));
    EXPECT_EQ(p.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(p.docName(), "FATURAMENTO");
    EXPECT_EQ(motor.NumeroPagina, 2);
}

TEST_F(DialogosImpressao, LetrasAltPressionamOsBotoes)
{
    // Alt and the caption's letter press the button from the field that
    // has the focus, as the clerk at the keyboard does; the window is shown
    // so the key reaches it the way a modal run would.
    const auto alt = [](QWidget* foco, Qt::Key k) { QTest::keyClick(foco, k, Qt::AltModifier); };

    motor.ImprimeTextoPosicao(1, 1, "NOTA");
    for (const auto& [tecla, impressa] : {std::pair{Qt::Key_I, true}, std::pair{Qt::Key_F, false}}) {
        // The key is copied by an init-capture because a C++17 lambda cannot capture a structured
        // binding by its name.
        roteiro.dialogo("TfoNFGobezPreview", [&, tecla = tecla](QDialog& d) {
            auto& p = static_cast<TfoNFGobezPreview&>(d);
            EXPECT_EQ(p.Button2->text(), "&Imprimir");
            EXPECT_EQ(p.Button1->text(), "&Fechar");
            // The preview window is reused, so the result of the last round is cleared first; -1
            // is neither Accepted, 1, nor Rejected, 0.
            d.setResult(-1);
            d.show();
            p.RE->setFocus();
            alt(p.RE, tecla);
            d.hide();
            return d.result();
        });
        EXPECT_EQ(MostraPreviewPagina(motor), impressa);
    }

    // OK is Alt+O; lines that are no number keep the dialog open with the
    // error told, and the lines typed again are taken.
    motor.LinhasPorPagina = 72;
    roteiro.dialogo("TfoTipoImpr", [&](QDialog& d) {
        auto& t = static_cast<TfoTipoImpr&>(d);
        EXPECT_EQ(t.Button1->text(), "&OK");
        d.setResult(-1);
        d.show();
        escolhe(t, "laser");
        t.MaskEdit1->setText("");
        t.MaskEdit1->setFocus();
        alt(t.MaskEdit1, Qt::Key_O);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(motor.LinhasPorPagina, 72);
        // The field keeps what was typed when OK was refused and is not filled again with the old
        // count.
        EXPECT_EQ(t.MaskEdit1->text(), "");
        t.MaskEdit1->setText("088");
        alt(t.MaskEdit1, Qt::Key_O);
        d.hide();
        return d.result();
    });
    // One message for two presses of Alt+O: the second press, with 088, must raise none.
    roteiro.mensagem(Casa::contem("não é um valor inteiro válido").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_TRUE(motor.SelecionaTipoImpressao());
    EXPECT_EQ(motor.LinhasPorPagina, 88);
}

namespace {

// "VISUALIZAR": what was written is shown in the preview, every page of
// it as a reader sees it (the printer's control bytes left out, the code
// page's letters read back), with only "Fechar": the run is over.
TEST_F(DialogosImpressao, VisualizarMostraOArquivoGravadoNaPrevia)
{
    MotorImpressao proprio; // the program's own viewer, not the fixture's recorder
    // This engine is not the fixture's, so it needs the station settings and the clock handed to
    // it; both are read again at each call.
    proprio.fonteAmbiente = [this] { return amb; };
    proprio.relogio = [this] { return agora; };
    proprio.ModoImpressao = 'T';
    proprio.CodigoCompactacao = MotorImpressao::Compactada;
    proprio.DestinoImpressao = 'V';
    proprio.QtdLinhasPagina = 2;
    proprio.QtdColunasPagina = 20;
    ASSERT_TRUE(proprio.AbreSaidaImpressao());
    // Taken after the output is opened, when the port holds the path of the spool file, and kept
    // for the checks on the title and on the file after closing.
    const QString spool = proprio.PortaImpressora;
    proprio.LimpaPagina();
    proprio.ImprimeTextoPosicao(1, 1, QStringLiteral("LISTA DE PREÇOS"));
    proprio.ImprimeTextoPosicao(2, 3, QStringLiteral("€ 1,00"));
    proprio.NumeroPagina = 1;
    proprio.ImprimePagina();
    proprio.LimpaPagina();
    proprio.ImprimeTextoPosicao(1, 1, QStringLiteral("PAGINA 2"));
    proprio.ImprimePagina();
    bool mostrada = false;
    roteiro.dialogo("TfoNFGobezPreview", [&](QDialog& d) {
        auto& p = static_cast<TfoNFGobezPreview&>(d);
        mostrada = true;
        // The three written lines are padded to the 20 columns. The second line of the second page
        // was never written and comes back as a single blank, unlike textoPagina, which pads such
        // a line to the full width.
        const QStringList linhas{QStringLiteral("LISTA DE PREÇOS").leftJustified(20), QStringLiteral("  € 1,00").leftJustified(20),
                                 QStringLiteral("PAGINA 2").leftJustified(20), QStringLiteral(" ")};
        EXPECT_EQ(p.RE->toPlainText(), linhas.join('\n'));
        EXPECT_TRUE(p.RE->isReadOnly());
        // With isVisibleTo the check holds whether or not the dialog is on screen.
        EXPECT_FALSE(p.Button2->isVisibleTo(&p));
        EXPECT_TRUE(p.Button1->isVisibleTo(&p));
        EXPECT_TRUE(p.windowTitle().endsWith(QFileInfo(spool).fileName()));
        p.Button1->click(); // "Fechar"
        return d.result();
    });
    // Closing the output is what opens the preview, so the script above has to be queued before
    // this call.
    proprio.FechaSaidaImpressao();
    // The checks inside the scripted function count for nothing if it never runs; the flag proves
    // that it did.
    EXPECT_TRUE(mostrada);
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_TRUE(QFile::exists(spool)); // the file stays for a later print
}

} // namespace
