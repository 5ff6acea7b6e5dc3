/*
 * Shows a company's CNPJ certificate page and spreads its fields over read-only edits, from where
 * they can be copied to a client. The dialog is a shell: its buttons call `ConsultaCnpjLogica`,
 * which works on a `NavegadorCnpj` and reports back through `aoMudar`, and `mostra` then repaints
 * everything from its state. Without an embedded browser the page opens in the desktop's, and the
 * user pastes its text into "Dados" for `lerTexto` to read. It is opened by `ConsultaCnpjReceita`
 * or through the form registry, where the number comes in the "CGC" property.
 */
#include "registries/TfoConsultaCnpj.h"
#include "registries/navegador_web.h"

#include "core/dialogos.h"
#include "core/formularios.h"
#include "ui/cadastro_base.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace krav {

namespace {

// The desktop's browser: it shows the page but hands no document back.
class NavegadorDesktop : public NavegadorCnpj {
public:
    // The hook may be empty, so it is tested; it runs before the address is handed to the desktop,
    // as nothing comes back afterwards.
    void navega(const QUrl& endereco) override
    {
        if (antesNavegar)
            antesNavegar(endereco);
        abreEndereco(endereco);
    }
    DocumentoPagina* documento() override { return nullptr; }
};

// Index i here, in `rotulosCertificado()`, in `resultados_` and in the logic's `campos` means the
// same field, so the order must change in all of them together. The label "DATA :" occurs at 10
// and 13, and only the index separates the two.
const char* const kLegendas[kCamposCnpj] = {"CNPJ",      "Nome",     "Endereço",          "Nro",
                                             "Compl.",    "Cep",      "Bairro",            "Municipio",
                                             "UF",        "SITUAÇÃO :", "DATA :",          "MOTIVO :",
                                             "SITUAÇÃO ESPECIAL", "DATA :", "Cnae I",      "Cnae II"};

} // namespace

TfoConsultaCnpj::TfoConsultaCnpj(std::unique_ptr<NavegadorCnpj> navegador, QWidget* parent)
    : QDialog(parent), nav_(std::move(navegador))
{
    // The navigator given by the caller comes first, then the embedded one, then the desktop's.
    // `desktop_` is true only when the first two are missing, and has to be taken before `nav_` is
    // filled again.
    if (!nav_)
        nav_ = criaNavegadorEmbutido();
    desktop_ = !nav_;
    if (desktop_)
        nav_ = std::make_unique<NavegadorDesktop>();
    // The logic is given a reference to the navigator, so `nav_` must be final by now and must not
    // be replaced later.
    logica_ = std::make_unique<ConsultaCnpjLogica>(*nav_);
    setObjectName(QStringLiteral("foConsultaCnpj"));
    setWindowTitle(QStringLiteral("foConsultaCnpj"));
    resize(1100, 700);

    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    Edit_CNPJ = new QLineEdit(this);
    BitBtn_Home = new QPushButton(QStringLiteral("Acessar"), this);
    BitBtn_Preencher = new QPushButton(QStringLiteral("Preencher"), this);
    BitBtn_Codigo = new QPushButton(QStringLiteral("Codigo Fonte"), this);
    BitBtn_Dados = new QPushButton(QStringLiteral("Dados"), this);
    Edit_url = new QLineEdit(this);
    Edit_url->setReadOnly(true);
    Edit_url->hide();
    BitBtn_Codigo->hide();
    BitBtn_Codigo->setEnabled(false);
    // With the desktop's browser "Dados" reads the text pasted into its page.
    BitBtn_Dados->setVisible(desktop_);
    BitBtn_Dados->setEnabled(desktop_);
    topo->addWidget(new QLabel(QStringLiteral("Cnpj"), this));
    for (QWidget* w : std::initializer_list<QWidget*>{Edit_CNPJ, BitBtn_Home, BitBtn_Preencher, BitBtn_Codigo,
                                                      BitBtn_Dados, Edit_url})
        topo->addWidget(w);
    topo->addStretch(1);
    raiz->addLayout(topo);

    Paginas = new QTabWidget(this);
    auto* receita = new QWidget;
    auto* lr = new QVBoxLayout(receita);
    Carregando = new QLabel(QStringLiteral("Carregando ..."), receita);
    Carregando->setStyleSheet(QStringLiteral("background: navy; color: white"));
    Carregando->hide();
    lr->addWidget(Carregando);
    if (desktop_)
        lr->addWidget(new QLabel(QStringLiteral("A página abre no navegador. Copie o comprovante e cole-o em \"Dados\"."),
                                 receita));
    // A navigator without a widget of its own leaves a stretch in its place, keeping the notice at
    // the top.
    if (QWidget* v = nav_->vista()) {
        v->setParent(receita);
        lr->addWidget(v, 1);
    } else {
        lr->addStretch(1);
    }
    Paginas->addTab(receita, QStringLiteral("Receita Federal"));
    Memo_Codigo = new QPlainTextEdit(this);
    Memo_Codigo->setReadOnly(true);
    Paginas->addTab(Memo_Codigo, QStringLiteral("Código Fonte"));
    Memo_Dados = new QPlainTextEdit(this);
    Memo_Dados->setReadOnly(!desktop_);
    Paginas->addTab(Memo_Dados, QStringLiteral("Dados"));
    // The certificate's fields beside the pages, so the page keeps the
    // window's height on a small screen.
    auto* corpo = new QHBoxLayout;
    corpo->addWidget(Paginas, 3);
    raiz->addLayout(corpo, 1);

    auto* resultado = new QFormLayout;
    for (int i = 0; i < kCamposCnpj; ++i) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        e->setToolTip(rotulosCertificado()[size_t(i)]);
        // Indexes 9 to 13 are the registration status, its date and reason, and the special status
        // with its date.
        if (i >= 9 && i <= 13)
            e->setStyleSheet(QStringLiteral("color: navy; font-weight: bold"));
        resultado->addRow(QString::fromUtf8(kLegendas[i]), e);
        resultados_[size_t(i)] = e;
    }
    auto* lado = new QVBoxLayout;
    lado->addLayout(resultado);
    bntMarcarDadosNoCliente = new QPushButton(QStringLiteral("Marcar no Cliente"), this);
    bntMarcarDadosNoCliente->hide();
    lado->addWidget(bntMarcarDadosNoCliente);
    lado->addStretch(1);
    corpo->addLayout(lado, 2);

    logica_->aoMudar = [this] { mostra(); };
    connect(BitBtn_Home, &QPushButton::clicked, this, [this] {
        logica_->cnpj = Edit_CNPJ->text();
        logica_->acessar();
    });
    connect(BitBtn_Preencher, &QPushButton::clicked, this, [this] {
        logica_->cnpj = Edit_CNPJ->text();
        logica_->preencher();
    });
    connect(BitBtn_Dados, &QPushButton::clicked, this, [this] {
        if (desktop_)
            logica_->lerTexto(Memo_Dados->toPlainText());
        else
            logica_->lerDados();
    });
    connect(BitBtn_Codigo, &QPushButton::clicked, this, [this] { logica_->copiaCodigo(); });
    // `alvos_` is read at the click, so `defineAlvos` may be called after the constructor.
    connect(bntMarcarDadosNoCliente, &QPushButton::clicked, this, [this] { logica_->marcaNoCliente(alvos_); });
}

// The hooks are emptied before the members are destroyed, so the navigator cannot call back
// through them while the dialog is coming down.
TfoConsultaCnpj::~TfoConsultaCnpj()
{
    nav_->antesNavegar = nullptr;
    nav_->documentoCompleto = nullptr;
}

void TfoConsultaCnpj::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Opened through the form registry (the new-invoice dialog): the
    // client's CGC comes as a property, and only a 14-character one opens.
    const QVariant cgc = property("CGC");
    // A number already in the edit takes precedence over the property, which is invalid when it
    // was not set.
    if (cgc.isValid() && Edit_CNPJ->text().isEmpty()) {
        if (!ConsultaCnpjLogica::cnpjAceito(cgc.toString())) {
            // The zero timer leaves the closing to the event loop, instead of rejecting the dialog
            // from inside its own show event.
            QTimer::singleShot(0, this, &QDialog::reject);
            return;
        }
        Edit_CNPJ->setText(cgc.toString());
    }
    BitBtn_Home->click();
}

void TfoConsultaCnpj::mostra()
{
    const ConsultaCnpjLogica& l = *logica_;
    Carregando->setVisible(l.carregando);
    Edit_url->setText(l.url);
    // The text is set only when it differs, because `setPlainText` also resets the cursor and the
    // undo history.
    if (Memo_Codigo->toPlainText() != l.codigoFonte)
        Memo_Codigo->setPlainText(l.codigoFonte);
    const QString dados = l.dados.join(QLatin1Char('\n'));
    // With the desktop's browser, empty data must not overwrite the box: it may hold what the user
    // has just pasted and not yet read.
    if (Memo_Dados->toPlainText() != dados && !(desktop_ && dados.isEmpty()))
        Memo_Dados->setPlainText(dados);
    for (int i = 0; i < kCamposCnpj; ++i)
        resultados_[size_t(i)]->setText(l.campos[size_t(i)]);
}

// A number that `cnpjAceito` refuses returns without a window or a message. The dialog takes
// ownership of the navigator, and a null one selects the default.
void ConsultaCnpjReceita(const QString& cnpj, bool copia, const AlvosCnpj& alvos, QWidget* pai,
                         std::unique_ptr<NavegadorCnpj> navegador)
{
    if (!ConsultaCnpjLogica::cnpjAceito(cnpj))
        return;
    TfoConsultaCnpj janela(std::move(navegador), pai);
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        // Room for the title bar and borders inside the screen's free area.
        const QRect livre = tela->availableGeometry().adjusted(0, 0, -16, -48);
        // Never larger than the free area less 16 by 48: a free area of 1024 x 728 leaves 1008 x
        // 680, which replaces the 1100 x 700 of the constructor.
        janela.resize(std::min(janela.width(), livre.width()), std::min(700, livre.height()));
        janela.move(livre.center() - janela.rect().center());
    }
    janela.Edit_CNPJ->setText(cnpj);
    janela.BitBtn_Home->click();
    janela.bntMarcarDadosNoCliente->setVisible(copia);
    janela.defineAlvos(alvos);
    dialogos().executa(janela);
}

void registraFormularioConsultaCnpj()
{
    formularios().registra(QStringLiteral("ConsultaCnpjReceita"), [] { return new TfoConsultaCnpj; });
}

// A null edit gives an empty function, which must be tested before it is called. `setText` clears
// the modified flag and does not emit `editingFinished`, so both are done by hand afterwards, as
// if the user had typed the value. The edit is held by pointer and must outlive the function.
std::function<void(const QString&)> alvoEdit(QLineEdit* edit)
{
    if (!edit)
        return {};
    return [edit](const QString& v) {
        edit->setText(v);
        edit->setModified(true);
        emit edit->editingFinished();
    };
}

} // namespace krav
