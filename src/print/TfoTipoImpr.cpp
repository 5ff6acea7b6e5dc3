/*
 * Lets the user choose print mode, pitch, orientation, lines per page and printer, and writes the
 * choice to the print engine. The rules live in TipoImprLogica, which holds the state of each
 * control as plain values; TfoTipoImpr only mirrors them in widgets. A user action goes through
 * depois, which runs a logic method and then redraws the window from the logic's state. FormShow
 * loads that state from the engine, and Button1Click writes it back. The window's constructor
 * shows the state as it finds it and does not call FormShow itself.
 */
#include "print/TfoTipoImpr.h"

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "print/letras_alt.h"
#include "print/motor_impressao.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace krav {

// ---- logic --------------------------------------------------------------------

TipoImprLogica::TipoImprLogica(MotorImpressao& motor)
    : motor_(motor)
{
    // Asking CUPS costs a connection to its server: one list serves the
    // prints of the next half minute.
    impressorasDoSistema = [] {
        static QStringList nomes;
        static QDeadlineTimer validade;
        // A default-constructed QDeadlineTimer has already expired, so the first call fetches the
        // list. Both statics are shared by all TipoImprLogica objects.
        if (validade.hasExpired()) {
            nomes = QPrinterInfo::availablePrinterNames();
            validade.setRemainingTime(30000);
        }
        return nomes;
    };
}

bool& TipoImprLogica::estado(Radio r)
{
    switch (r) {
    case Radio::Grafico: return rbGrafico;
    case Radio::Texto: return rbTexto;
    case Radio::Compacta: return rbCompacta;
    case Radio::Normal: return rbNormal;
    case Radio::Retrato: return rbRetrato;
    case Radio::Paisagem: return rbPaisagem;
    }
    return rbTexto;
}

// The other radio of the same pair. Marking one clears this one, so a pair never ends up with both
// set.
bool& TipoImprLogica::par(Radio r)
{
    switch (r) {
    case Radio::Grafico: return rbTexto;
    case Radio::Texto: return rbGrafico;
    case Radio::Compacta: return rbNormal;
    case Radio::Normal: return rbCompacta;
    case Radio::Retrato: return rbPaisagem;
    case Radio::Paisagem: return rbRetrato;
    }
    return rbGrafico;
}

void TipoImprLogica::dispara(Radio r)
{
    switch (r) {
    case Radio::Grafico: rbGraficoClick(); break;
    case Radio::Texto: rbTextoClick(); break;
    case Radio::Compacta: rbCompactaClick(); break;
    case Radio::Normal: rbNormalClick(); break;
    case Radio::Retrato: rbRetratoClick(); break;
    case Radio::Paisagem: rbPaisagemClick(); break;
    }
}

// Marking from code: a radio already set runs no handler, so the line count and the printer dialog
// are left alone.
void TipoImprLogica::marca(Radio r)
{
    if (estado(r))
        return;
    estado(r) = true;
    par(r) = false;
    dispara(r);
}

// A press by the user runs the handler even on a radio already set: pressing the graphic one again
// asks for the printer again, and pressing the text one resets the lines to 066.
void TipoImprLogica::clica(Radio r)
{
    estado(r) = true;
    par(r) = false;
    dispara(r);
}

void TipoImprLogica::escolheImpressora(int i)
{
    indice = (i >= 0 && i < ComboBox1.size()) ? i : -1;
    ComboBox1Change();
}

// Rebuilds labels and printer lists from the engine and the station folder. Radios and the
// selected position carry over from the previous show, so the steps below must cope with both a
// fresh and a used state.
void TipoImprLogica::FormShow()
{
    motor_.LeDiretoriosImpressao();
    const AmbienteImpressao amb = motor_.ambiente();

    LblMostraTsVisivel = true;
    corLblMostraTs = Qt::blue;
    LblMostraTs = QStringLiteral("*** Impressão Local");
    lDirImpress = QStringLiteral("Dir. de impressão: ") + motor_.DirImpressaoLocal;
    if (motor_.ImpressaoViaTs()) {
        LblMostraTs = QStringLiteral("*** Impressão via TS Habilitada");
        corLblMostraTs = Qt::red;
        lDirImpress = motor_.PastaImpressaoTs.isEmpty()
            ? QStringLiteral("Dir. de impressão:  \\\\tsclient\\c")
            : QStringLiteral("Dir. de impressão:  em \\\\tsclient\\") + motor_.PastaImpressaoTs;
    }
    // Comes last so that the file's presence overrides either label set above. Only the label and
    // its colour change; the directory line stays.
    if (!achaNaPastaSemCaixa(amb.pastaEstacao, QStringLiteral("SERVIDOR.TXT")).isEmpty()) {
        LblMostraTs = QStringLiteral("*** Impressão via TS Desabilitada");
        corLblMostraTs = Qt::red;
    }

    // Saved before the lists are emptied. It is a position, not a name, so a changed list may put
    // another printer there.
    const int lembrado = indice;
    ComboBox1.clear();
    ComboBox2.clear();
    indice = -1;

    bool temLista = false;
    const QString lista = achaNaPastaSemCaixa(amb.pastaEstacao, QStringLiteral("Printers.txt"));
    if (!lista.isEmpty()) {
        QFile f(lista);
        if (f.open(QIODevice::ReadOnly)) {
            temLista = true;
            // Each line is at once the entry shown and the device written to.
            for (QString linha : QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'))) {
                // Splitting on the line feed leaves the carriage return of a CRLF file, which
                // would otherwise become part of the device name.
                if (linha.endsWith(QLatin1Char('\r')))
                    linha.chop(1);
                if (linha.trimmed().isEmpty())
                    continue;
                // Both lists grow together: an index into ComboBox1 must find its device at the
                // same index of ComboBox2.
                ComboBox1 << linha;
                ComboBox2 << linha;
            }
        }
    }

    if (motor_.CodigoCompactacao == MotorImpressao::Compactada)
        marca(Radio::Compacta);
    else if (motor_.CodigoCompactacao == MotorImpressao::Normal)
        marca(Radio::Normal);
    if (motor_.ModoImpressao == QLatin1Char('T')) {
        marca(Radio::Texto);
    } else if (motor_.ModoImpressao == QLatin1Char('G')) {
        // When graphic was not yet marked, this runs rbGraficoClick, including the printer dialog
        // if a handler is set.
        marca(Radio::Grafico);
        // Set here as well because marca does nothing when graphic was already marked.
        GroupBox3Visivel = true;
    }
    if (GroupBox3Visivel) {
        // On a fresh state rbGraficoClick has just marked portrait; an engine orientation of P
        // then moves the mark to landscape here.
        if (!rbRetrato && !rbPaisagem)
            marca(Radio::Retrato);
        else if (motor_.OrientacaoImpressao == QLatin1Char('R'))
            marca(Radio::Retrato);
        else if (motor_.OrientacaoImpressao == QLatin1Char('P'))
            marca(Radio::Paisagem);
    }

    if (motor_.LinhasPorPagina == 0)
        motor_.LinhasPorPagina = 66;
    // Written after the radios, whose handlers put their own counts in this field, so the engine's
    // value wins. It is padded to three digits: 66 becomes 066.
    MaskEdit1 = QString::asprintf("%3.3d", motor_.LinhasPorPagina);

    // System printers are used only when Printers.txt could not be opened; a file that opens but
    // holds no entries still counts as the list.
    if (!temLista && impressorasDoSistema) {
        // A system printer takes text pages raw through its CUPS queue.
        for (const QString& nome : impressorasDoSistema()) {
            // The entry shows the bare name and the device carries the prefix: a queue named Laser
            // is stored as cups:Laser.
            ComboBox1 << nome;
            ComboBox2 << QStringLiteral("cups:") + nome;
        }
    }
    // Preview is always the last entry. Its empty device keeps the two lists the same length.
    ComboBox1 << Visualizar;
    ComboBox2 << QString();

    // A remembered position beyond the end of a shorter list becomes no selection. With none
    // remembered, preview is preselected, except when printing goes through TS, where nothing is.
    if (lembrado >= 0)
        indice = lembrado < ComboBox1.size() ? lembrado : -1;
    else if (!motor_.ImpressaoViaTs())
        indice = int(ComboBox1.size()) - 1;

    trazParaFrente = !motor_.NomeImpressora.isEmpty();
}

bool TipoImprLogica::Button1Click()
{
    bool ok = false;
    // Checked before anything is written, so a bad count leaves the engine unchanged and the
    // dialog open. The number is read as decimal: 066 gives 66.
    const int linhas = MaskEdit1.trimmed().toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("'%1' não é um valor inteiro válido").arg(MaskEdit1));
        return false;
    }
    // With neither radio of a pair marked, these three fall back to compressed, text and portrait.
    motor_.CodigoCompactacao = rbNormal ? MotorImpressao::Normal : MotorImpressao::Compactada;
    motor_.ModoImpressao = rbGrafico ? QLatin1Char('G') : QLatin1Char('T');
    motor_.OrientacaoImpressao = rbPaisagem ? QLatin1Char('P') : QLatin1Char('R');
    motor_.LinhasPorPagina = linhas;
    const bool escolhida = indice >= 0 && indice < ComboBox1.size();
    motor_.NomeImpressora = escolhida ? ComboBox1.at(indice) : QString();
    motor_.PortaImpressora = escolhida && indice < ComboBox2.size() ? ComboBox2.at(indice) : QString();
    if (motor_.NomeImpressora == Visualizar)
        motor_.DestinoImpressao = QLatin1Char('V');
    else if (motor_.ModoImpressao == QLatin1Char('T') && motor_.ImpressaoViaTs())
        motor_.DestinoImpressao = QLatin1Char('T');
    else
        motor_.DestinoImpressao = QLatin1Char('I');
    return true;
}

void TipoImprLogica::rbGraficoClick()
{
    GroupBox3Visivel = true;
    if (rbRetrato || rbPaisagem) {
        if (motor_.OrientacaoImpressao == QLatin1Char('P'))
            marca(Radio::Paisagem);
        else
            marca(Radio::Retrato);
    } else {
        marca(Radio::Retrato);
    }
    // Runs after the orientation, so pitch has the last word: the 058 just set for landscape
    // becomes 099 when compressed or 066 when normal.
    if (rbCompacta)
        MaskEdit1 = QStringLiteral("099");
    else if (rbNormal)
        MaskEdit1 = QStringLiteral("066");
    // In graphic mode the count cannot be typed and the list is disabled; the printer is asked for
    // through the handler, when one is set.
    MaskEdit1SomenteLeitura = true;
    ComboBox1Habilitado = false;
    if (mostraDialogoImpressora)
        mostraDialogoImpressora();
}

// Lifts the limits of graphic mode and resets the lines to 066 whatever the pitch.
void TipoImprLogica::rbTextoClick()
{
    GroupBox3Visivel = false;
    ComboBox1Habilitado = true;
    MaskEdit1 = QStringLiteral("066");
    MaskEdit1SomenteLeitura = false;
}

void TipoImprLogica::ComboBox1Change()
{
    // Preview is a text destination, so picking it leaves graphic mode. If text is already marked,
    // a typed line count survives.
    if (indice >= 0 && indice < ComboBox1.size() && ComboBox1.at(indice) == Visualizar)
        marca(Radio::Texto);
}

void TipoImprLogica::ComboBox1Enter()
{
    if (rbGrafico && mostraDialogoImpressora)
        mostraDialogoImpressora();
}

void TipoImprLogica::rbRetratoClick() { MaskEdit1 = QStringLiteral("066"); }
void TipoImprLogica::rbPaisagemClick() { MaskEdit1 = QStringLiteral("058"); }

void TipoImprLogica::rbCompactaClick()
{
    // In text mode pitch does not touch the line count, which belongs to the user there.
    if (rbGrafico)
        MaskEdit1 = QStringLiteral("099");
}

void TipoImprLogica::rbNormalClick()
{
    if (rbGrafico)
        MaskEdit1 = QStringLiteral("066");
}

void TipoImprLogica::LblMostraTsClick()
{
    motor_.DesligaImpressaoViaTs();
    // Hidden only until the next FormShow, which makes the label visible again.
    LblMostraTsVisivel = false;
}

// ---- window -------------------------------------------------------------------

TfoTipoImpr::TfoTipoImpr(TipoImprLogica& logica, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowMinMaxButtonsHint)
    , logica_(logica)
{
    setObjectName(QStringLiteral("foTipoImpr"));
    setWindowTitle(QStringLiteral("Tipo de Impressão"));

    auto* modo = new QGroupBox(this);
    rbGrafico = new QRadioButton(QStringLiteral("Grafico"), modo);
    rbTexto = new QRadioButton(QStringLiteral("Texto"), modo);
    auto* lm = new QHBoxLayout(modo);
    lm->addWidget(rbGrafico);
    lm->addWidget(rbTexto);

    auto* passo = new QGroupBox(this);
    rbCompacta = new QRadioButton(QStringLiteral("Compactada"), passo);
    rbNormal = new QRadioButton(QStringLiteral("Normal"), passo);
    auto* lp = new QHBoxLayout(passo);
    lp->addWidget(rbCompacta);
    lp->addWidget(rbNormal);

    GroupBox3 = new QGroupBox(this);
    rbRetrato = new QRadioButton(QStringLiteral("Retrato"), GroupBox3);
    rbPaisagem = new QRadioButton(QStringLiteral("Paisagem"), GroupBox3);
    auto* lo = new QHBoxLayout(GroupBox3);
    lo->addWidget(rbRetrato);
    lo->addWidget(rbPaisagem);

    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setInputMask(QStringLiteral("999"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->installEventFilter(this);
    lDirImpress = new QLabel(this);
    LblMostraTs = new QLabel(this);
    QFont negrito = LblMostraTs->font();
    negrito.setBold(true);
    LblMostraTs->setFont(negrito);
    LblMostraTs->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse release is caught in eventFilter.
    LblMostraTs->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);

    auto* grade = new QGridLayout(this);
    grade->addWidget(modo, 0, 0);
    grade->addWidget(passo, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Linhas por pagina"), this), 1, 0);
    grade->addWidget(MaskEdit1, 2, 0);
    grade->addWidget(GroupBox3, 1, 1, 2, 1);
    grade->addWidget(new QLabel(QStringLiteral("Impressora"), this), 3, 0, 1, 2);
    grade->addWidget(ComboBox1, 4, 0, 1, 2);
    grade->addWidget(lDirImpress, 5, 0, 1, 2);
    grade->addWidget(LblMostraTs, 6, 0, 1, 2);
    grade->addWidget(Button1, 7, 1, Qt::AlignRight);

    using R = TipoImprLogica::Radio;
    const std::pair<QRadioButton*, R> radios[] = {
        {rbGrafico, R::Grafico}, {rbTexto, R::Texto},     {rbCompacta, R::Compacta},
        {rbNormal, R::Normal},   {rbRetrato, R::Retrato}, {rbPaisagem, R::Paisagem},
    };
    for (const auto& [botao, radio] : radios) {
        // A plain copy, since a structured binding cannot be captured by a lambda before C++20.
        const R r = radio;
        // clicked, like activated below, comes from the user and not from setChecked, so atualiza
        // cannot start these handlers again.
        connect(botao, &QRadioButton::clicked, this, [this, r] { depois([this, r] { logica_.clica(r); }); });
    }
    connect(ComboBox1, &QComboBox::activated, this,
            [this](int i) { depois([this, i] { logica_.escolheImpressora(i); }); });
    // Skips depois on purpose of the cursor: a redraw would set the text again while it is being
    // typed.
    connect(MaskEdit1, &QLineEdit::textEdited, this, [this](const QString& t) { logica_.MaskEdit1 = t; });
    connect(Button1, &QPushButton::clicked, this, &TfoTipoImpr::Button1Click);
    // Lettered as the registries are; M stays the menu strip's.
    daLetrasAosBotoes(this, nullptr, QStringLiteral("M"));
    letras_ = respondeLetrasAlt(this, nullptr);

    atualiza();
}

TfoTipoImpr::~TfoTipoImpr()
{
    delete letras_;
}

void TfoTipoImpr::depois(const std::function<void()>& acao)
{
    acao();
    atualiza();
}

void TfoTipoImpr::atualiza()
{
    // Silences the widgets' change signals while they are filled from the logic; the blockers
    // release them when the method returns.
    const QSignalBlocker b1(rbGrafico), b2(rbTexto), b3(rbCompacta), b4(rbNormal), b5(rbRetrato),
        b6(rbPaisagem), b7(ComboBox1), b8(MaskEdit1);
    // Radios of a pair may both be unchecked, as on the first show.
    for (QRadioButton* r : {rbGrafico, rbTexto, rbCompacta, rbNormal, rbRetrato, rbPaisagem})
        r->setAutoExclusive(false);
    // With auto-exclusion on, Qt refuses to uncheck the checked radio of a group, which is why it
    // is off during these calls.
    rbGrafico->setChecked(logica_.rbGrafico);
    rbTexto->setChecked(logica_.rbTexto);
    rbCompacta->setChecked(logica_.rbCompacta);
    rbNormal->setChecked(logica_.rbNormal);
    rbRetrato->setChecked(logica_.rbRetrato);
    rbPaisagem->setChecked(logica_.rbPaisagem);
    for (QRadioButton* r : {rbGrafico, rbTexto, rbCompacta, rbNormal, rbRetrato, rbPaisagem})
        r->setAutoExclusive(true);
    GroupBox3->setVisible(logica_.GroupBox3Visivel);
    MaskEdit1->setText(logica_.MaskEdit1);
    MaskEdit1->setReadOnly(logica_.MaskEdit1SomenteLeitura);
    ComboBox1->clear();
    ComboBox1->addItems(logica_.ComboBox1);
    // Must follow the refill, because clearing the list drops the selection; -1 leaves the box
    // with none.
    ComboBox1->setCurrentIndex(logica_.indice);
    ComboBox1->setEnabled(logica_.ComboBox1Habilitado);
    lDirImpress->setText(logica_.lDirImpress);
    LblMostraTs->setText(logica_.LblMostraTs);
    QPalette pal = LblMostraTs->palette();
    pal.setColor(QPalette::WindowText, logica_.corLblMostraTs);
    LblMostraTs->setPalette(pal);
    LblMostraTs->setVisible(logica_.LblMostraTsVisivel);
    if (logica_.trazParaFrente) {
        raise();
        activateWindow();
    }
}

void TfoTipoImpr::Button1Click()
{
    // Takes the text straight from the widget, so the logic checks exactly what is on screen.
    logica_.MaskEdit1 = MaskEdit1->text();
    if (logica_.Button1Click())
        accept();
}

bool TfoTipoImpr::eventFilter(QObject* alvo, QEvent* evento)
{
    if (alvo == LblMostraTs && evento->type() == QEvent::MouseButtonRelease) {
        depois([this] { logica_.LblMostraTsClick(); });
        // The label's release is consumed here, while the list's focus event below still goes on
        // to the widget.
        return true;
    }
    if (alvo == ComboBox1 && evento->type() == QEvent::FocusIn)
        depois([this] { logica_.ComboBox1Enter(); });
    return QDialog::eventFilter(alvo, evento);
}

} // namespace krav
