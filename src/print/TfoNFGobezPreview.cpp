#include "print/TfoNFGobezPreview.h"

#include "core/dialogos.h"
#include "print/letras_alt.h"
#include "print/motor_impressao.h"
#include "print/saida_impressao.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace krav {

TfoNFGobezPreview::TfoNFGobezPreview(MotorImpressao& motor, QWidget* parent)
    : QDialog(parent)
    , motor_(&motor)
{
    monta();
}

TfoNFGobezPreview::TfoNFGobezPreview(const QString& texto, QWidget* parent)
    : QDialog(parent)
    , texto_(texto)
{
    monta();
}

void TfoNFGobezPreview::monta()
{
    setObjectName(QStringLiteral("foNFGobezPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    resize(800, 562);
    RE = new QPlainTextEdit(this);
    RE->setReadOnly(true);
    RE->setLineWrapMode(QPlainTextEdit::NoWrap);
    RE->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RE->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Button2 = new QPushButton(QStringLiteral("Imprimir"), this);
    Button1 = new QPushButton(QStringLiteral("Fechar"), this);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Button2);
    botoes->addWidget(Button1);
    auto* l = new QVBoxLayout(this);
    l->addWidget(RE);
    l->addLayout(botoes);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    Button2->setVisible(motor_ != nullptr);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // Lettered as the registries are, so the clerk prints or closes without
    // tabbing past the page; M stays the menu strip's.
    daLetrasAosBotoes(this, nullptr, QStringLiteral("M"));
    letras_ = respondeLetrasAlt(this, nullptr);
    // Loaded here rather than on show, so the page is there however the
    // dialog is run.
    FormShow();
}

TfoNFGobezPreview::~TfoNFGobezPreview()
{
    delete letras_;
}

QString TfoNFGobezPreview::textoPagina(const MotorImpressao& motor)
{
    QStringList linhas;
    const int n = std::clamp(motor.QtdLinhasPagina, 0, MotorImpressao::MaximoLinhas);
    linhas.reserve(n);
    for (int l = 1; l <= n; ++l)
        linhas << motor.textoLinha(l);
    return linhas.join(QLatin1Char('\n'));
}

namespace {

/// The page as the document takes it: rows in groups of `LinhasPorBloco`
/// in one paragraph, broken by line separators. Each paragraph costs the
/// document far more than its text, and the editor lays out only the
/// paragraphs it shows, so the groups stay small. The document gives the
/// separators back as line ends: its plain text is the page's.
constexpr int LinhasPorBloco = 32;

QString textoEmBlocos(const MotorImpressao& motor)
{
    const int n = std::clamp(motor.QtdLinhasPagina, 0, MotorImpressao::MaximoLinhas);
    QString texto;
    texto.reserve(n * (motor.QtdColunasPagina + 1));
    for (int l = 1; l <= n; ++l) {
        if (l > 1)
            texto += (l - 1) % LinhasPorBloco == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
        texto += motor.textoLinha(l);
    }
    return texto;
}

/// A text of many rows in the same groups.
QString textoEmBlocos(const QString& linhas)
{
    QString texto;
    texto.reserve(linhas.size());
    int l = 0;
    for (const QChar c : linhas) {
        if (c != u'\n') {
            texto += c;
            continue;
        }
        ++l;
        texto += l % LinhasPorBloco == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
    }
    return texto;
}

} // namespace

void TfoNFGobezPreview::FormShow()
{
    QFont fonte(QStringLiteral("Courier New"));
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setFixedPitch(true);
    if (motor_ && motor_->ambiente().FatModNf == 90)
        fonte.setPointSize(8);
    if (RE->font() != fonte)
        RE->setFont(fonte);
    // The document takes the text itself: the editor's own setPlainText
    // also re-formats every character and scrolls to its cursor, which on a
    // page of thousands of rows costs more than the text; placing the
    // cursor afterwards lays the page out just the same. The editor's cursor
    // is carried to the end with the text, selecting nothing: the preview
    // is read-only, its keys scroll the view and draw no cursor, and a click
    // places the cursor where it lands.
    RE->document()->setPlainText(motor_ ? textoEmBlocos(*motor_) : textoEmBlocos(texto_));
    RE->horizontalScrollBar()->setValue(0);
    RE->verticalScrollBar()->setValue(0);
}

bool MostraPreviewPagina(MotorImpressao& motor)
{
    TfoNFGobezPreview& preview = motor.dialogoPreview();
    return dialogos().executa(preview) == QDialog::Accepted;
}

void MostraArquivoImpresso(const QString& arquivo, const QString& paginaCodigo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        dialogos().erro(QStringLiteral("Não foi possível abrir o arquivo \"%1\":\n%2").arg(arquivo, f.errorString()));
        return;
    }
    QString texto = CodificadorImpressao(paginaCodigo).textoLegivel(f.readAll());
    // The last row's end opens no empty row of its own.
    if (texto.endsWith(u'\n'))
        texto.chop(1);
    TfoNFGobezPreview preview(texto);
    preview.setWindowTitle(QStringLiteral("Preview - ") + QFileInfo(arquivo).fileName());
    dialogos().executa(preview);
}

} // namespace krav
