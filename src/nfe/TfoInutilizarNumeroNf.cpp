/*
 * Shows the form for voiding an invoice number and leaves the decisions to the logica member. The
 * fields start from the texts held in logica; confirming copies them back, calls Confirmar, and
 * uses its answer to move the focus or close the dialog. An event filter on the input fields
 * handles Enter and the double click on the client code. The widgets are created first, then
 * placed in the grid, then linked in tab order.
 */
#include "nfe/TfoInutilizarNumeroNf.h"

#include "core/contexto.h"
#include "nfe/telas_nfe.h"
#include "receivables/janelas_receber.h"
#include "ui/cadastro_base.h"

#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace krav {

TfoInutilizarNumeroNf::TfoInutilizarNumeroNf(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("TfoInutilizarNumeroNf"));
    setWindowTitle(QStringLiteral("Tirvel - Inutlizar Numeração de Nota Fiscal  :"));
    auto* raiz = new QVBoxLayout(this);
    auto* f = new QGridLayout;
    // Each field made here gets this dialog as its event filter; without it Enter would not go
    // through enterAvanca.
    auto edit = [&](const char* nome, const QString& texto) {
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(QString::fromLatin1(nome));
        e->installEventFilter(this);
        return e;
    };
    eNumeroNf = new QSpinBox(this);
    eNumeroNf->setObjectName(QStringLiteral("eNumeroNf"));
    eNumeroNf->setRange(0, 999999999);
    eNumeroNf->installEventFilter(this);
    eDataEntrada = edit("eDataEntrada", QString());
    eDataEntrada->setInputMask(QStringLiteral("99/99/9999;_"));
    EDCLIFOR = edit("EDCLIFOR", logica.EDCLIFOR);
    // The validator limits typing to whole numbers up to nine digits, yet the field may be left
    // empty, so logica can still receive an empty client code.
    EDCLIFOR->setValidator(new QIntValidator(0, 999999999, EDCLIFOR));
    EDCLIFOR->setToolTip(QStringLiteral("Clique duas vezes para selecionar o cliente"));
    eModelo = edit("eModelo", logica.eModelo);
    eModelo->setMaxLength(3);
    eModelo->setToolTip(logica.dicaModelo);
    eSerie = edit("eSerie", logica.eSerie);
    eSerie->setMaxLength(3);
    eSerie->setToolTip(logica.dicaSerie);
    ejustificativa = edit("ejustificativa", logica.ejustificativa);
    // The limit comes from the logic class, so the field and the rules share a single maximum.
    ejustificativa->setMaxLength(InutilizacaoNfeLogica::MaximoJustificativa);
    BotaoPesquisaCliente = new QPushButton(QStringLiteral("..."), this);
    BotaoPesquisaCliente->setFixedWidth(32);
    BotaoPesquisaCliente->setObjectName(QStringLiteral("BotaoPesquisaCliente"));
    // Push buttons in a dialog are autoDefault from the start, so Enter in a field could press
    // this one. Without a focus policy it also stays out of the tab chain and leaves the focus
    // where it was when clicked.
    BotaoPesquisaCliente->setAutoDefault(false);
    BotaoPesquisaCliente->setFocusPolicy(Qt::NoFocus);
    eNumeroNf->setFixedWidth(130);
    eDataEntrada->setFixedWidth(110);
    EDCLIFOR->setFixedWidth(90);
    eModelo->setFixedWidth(60);
    eSerie->setFixedWidth(60);
    ejustificativa->setMinimumWidth(520);
    auto* cliente = new QHBoxLayout;
    cliente->addWidget(EDCLIFOR);
    cliente->addWidget(BotaoPesquisaCliente);
    cliente->addStretch();
    const std::pair<const char*, QWidget*> rotulos[] = {
        {"Numero da Nota", eNumeroNf}, {"Data Entrada", eDataEntrada}, {"Modelo", eModelo}, {"Série", eSerie}};
    int linha = 0;
    for (const auto& [texto, w] : rotulos) {
        // The client row needs a layout instead of a single widget, so it is slipped in ahead of
        // the third entry. Number takes row 0 and date row 1; at linha 2 the client goes in and
        // linha becomes 3, so model lands on row 3 and series on row 4. The justification label
        // and field follow on rows 5 and 6.
        if (linha == 2) {
            f->addWidget(new QLabel(QStringLiteral("Código Cliente"), this), linha, 0);
            f->addLayout(cliente, linha++, 1);
        }
        f->addWidget(new QLabel(QString::fromUtf8(texto), this), linha, 0);
        f->addWidget(w, linha++, 1, Qt::AlignLeft);
    }
    f->addWidget(new QLabel(QStringLiteral("Justificativa da inutilização (minimo 15 caracteres sem acentos etc)"), this),
                 linha++, 0, 1, 2);
    f->addWidget(ejustificativa, linha, 0, 1, 2);
    f->setColumnStretch(1, 1);
    raiz->addLayout(f);

    BotaoConfirmar = botaoTelaNfe(this, "BotaoConfirmar", QStringLiteral("Confirmar"), QStyle::SP_DialogOkButton);
    BotaoCancelar = botaoTelaNfe(this, "BotaoCancelar", QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton);
    BotaoAjuda = botaoTelaNfe(this, "BotaoAjuda", QStringLiteral("Ajuda?"), QStyle::SP_DialogHelpButton);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton* b : {BotaoConfirmar, BotaoCancelar, BotaoAjuda})
        botoes->addWidget(b);
    raiz->addLayout(botoes);
    connect(BotaoConfirmar, &QPushButton::clicked, this, [this] { BotaoConfirmarClick(); });
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotaoAjuda, &QPushButton::clicked, this, [this] { BotaoAjudaClick(); });
    connect(BotaoPesquisaCliente, &QPushButton::clicked, this, [this] { BotaoPesquisaClienteClick(); });
    // Each call links just one pair, so the calls have to run in this order to form a chain. A new
    // field needs a link on both sides.
    setTabOrder(eNumeroNf, eDataEntrada);
    setTabOrder(eDataEntrada, EDCLIFOR);
    setTabOrder(EDCLIFOR, eModelo);
    setTabOrder(eModelo, eSerie);
    setTabOrder(eSerie, ejustificativa);
    setTabOrder(ejustificativa, BotaoConfirmar);
    setTabOrder(BotaoConfirmar, BotaoCancelar);
    setTabOrder(BotaoCancelar, BotaoAjuda);
    resize(sizeHint());
    eNumeroNf->setFocus();
}

// Copies every field into logica before Confirmar runs, because the logic works on its own texts
// and not on the widgets. The dialog stays open, with the typed values intact, unless the result
// asks for it to close.
void TfoInutilizarNumeroNf::BotaoConfirmarClick()
{
    logica.eNumeroNf = eNumeroNf->text();
    logica.eDataEntrada = eDataEntrada->text();
    logica.EDCLIFOR = EDCLIFOR->text();
    logica.eModelo = eModelo->text();
    logica.eSerie = eSerie->text();
    logica.ejustificativa = ejustificativa->text();
    const InutilizacaoNfeLogica::Resultado r = logica.Confirmar();
    using C = InutilizacaoNfeLogica::Controle;
    QWidget* foco = nullptr;
    // Turns the control named by the logic into the real widget. Nenhum leaves foco null, so the
    // focus stays where it is. A control added to the enum needs a case here, or its field will
    // not get the focus.
    switch (r.foco) {
    case C::Numero: foco = eNumeroNf; break;
    case C::Data: foco = eDataEntrada; break;
    case C::Modelo: foco = eModelo; break;
    case C::Serie: foco = eSerie; break;
    case C::Cliente: foco = EDCLIFOR; break;
    case C::Justificativa: foco = ejustificativa; break;
    case C::Nenhum: break;
    }
    if (foco)
        foco->setFocus();
    if (r.fecha)
        accept();
}

// Returns the address it opened, so a caller can check it; the button connection ignores the
// value.
QUrl TfoInutilizarNumeroNf::BotaoAjudaClick()
{
    const QUrl url = enderecoAjuda(QStringLiteral("Faturamento"), QStringLiteral("foInutilizarNumeroNf"));
    abreEndereco(url);
    return url;
}

void TfoInutilizarNumeroNf::BotaoPesquisaClienteClick()
{
    PesquisaClienteFilial(EDCLIFOR);
}

// The double click is tested first and consumed, so the line edit does not also select the word
// under the mouse. An Enter that enterAvanca handles stops here too, before QDialog can answer it
// by pressing the default button. Other events go on to the base class.
bool TfoInutilizarNumeroNf::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::MouseButtonDblClick && objeto == EDCLIFOR) {
        BotaoPesquisaClienteClick();
        return true;
    }
    if (enterAvanca(objeto, evento))
        return true;
    return QDialog::eventFilter(objeto, evento);
}

} // namespace krav
