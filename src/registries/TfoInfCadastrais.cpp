/*
 * Shows a client list to pick from and a read-only page with the figures of the client picked. The
 * two pages sit in one tab widget with one of them visible at a time: a search moves the cursor of
 * lista_, the query reads branch and code from that cursor, and its result is kept in resultado_
 * and copied into edits found by caption. The window opens through the form registry or through
 * AbreInfCadastrais, which keeps a single shared instance. A modal opening runs the query at once,
 * so the search has to be set before that point.
 */
#include "registries/TfoInfCadastrais.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "print/layouts.h"
#include "ui/cadastro_base.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace krav {

namespace {

// Also the tail of the grid's object name, giving "DbGrid_foInfCadastrais", and the key the window
// position is restored under.
const QString kForm = QStringLiteral("foInfCadastrais");

// An invalid date gives an empty text, so a client without purchases or payments shows a blank
// edit.
QString dataTexto(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

} // namespace

// Builds both pages, then connects the signals, and opens the list last. By then the grid and the
// progress bar exist, and the filter is set before the first row is read.
TfoInfCadastrais::TfoInfCadastrais(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoInfCadastrais"));
    setWindowTitle(QStringLiteral("Tirvel : Informações Cadastrais de Clientes"));
    auto* raiz = new QVBoxLayout(this);
    Paginas = new QTabWidget(this);
    raiz->addWidget(Paginas);

    // ---- "Clientes"
    auto* clientes = new QWidget;
    auto* lc = new QVBoxLayout(clientes);
    auto* topo = new QGridLayout;
    cbOrdem = new QComboBox(clientes);
    cbOrdem->addItems({QStringLiteral("Código"), QStringLiteral("Nome")});
    edPesq = new QLineEdit(clientes);
    edPesq->setObjectName(QStringLiteral("edPesq"));
    // The period starts out at roughly three years: 1100 days back up to today, both ends
    // editable.
    edDataIni = new QDateEdit(QDate::currentDate().addDays(-1100), clientes);
    edDataFim = new QDateEdit(QDate::currentDate(), clientes);
    edDataIni->setObjectName(QStringLiteral("edDataIni"));
    edDataFim->setObjectName(QStringLiteral("edDataFim"));
    for (QDateEdit* d : {edDataIni, edDataFim}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    edHistoricos = new QLineEdit(clientes);
    edHistoricos->setObjectName(QStringLiteral("edHistoricos"));
    edHistoricos->setToolTip(
        QStringLiteral("Informe o codigo dos historicos de notas fiscais a serem considerados Ex. : 51,61"));
    topo->addWidget(new QLabel(QStringLiteral("Ordem"), clientes), 0, 0);
    topo->addWidget(cbOrdem, 1, 0);
    topo->addWidget(new QLabel(QStringLiteral("Pesquisar"), clientes), 0, 1);
    topo->addWidget(edPesq, 1, 1);
    topo->addWidget(new QLabel(QStringLiteral("Data Inicial"), clientes), 0, 2);
    topo->addWidget(edDataIni, 1, 2);
    topo->addWidget(new QLabel(QStringLiteral("Data Final"), clientes), 0, 3);
    topo->addWidget(edDataFim, 1, 3);
    topo->addWidget(new QLabel(QStringLiteral("Historicos - Notas"), clientes), 0, 4);
    topo->addWidget(edHistoricos, 1, 4);
    lc->addLayout(topo);
    Grade = new GradeDados(clientes);
    Grade->setObjectName(QStringLiteral("DbGrid_") + kForm);
    Grade->setCampos({QStringLiteral("FILIAL"), QStringLiteral("COD_CLIFOR"), QStringLiteral("NOME"),
                      QStringLiteral("TELEFONE1")});
    lc->addWidget(Grade, 1);
    Progresso = new QProgressBar(clientes);
    Progresso->setValue(0);
    lc->addWidget(Progresso);
    auto* botoes = new QHBoxLayout;
    BotaoConsultar = new QPushButton(QStringLiteral("Consultar"), clientes);
    BotaoFechar = new QPushButton(QStringLiteral("Fechar"), clientes);
    BotaoAjuda = new QPushButton(QStringLiteral("Ajuda"), clientes);
    botoes->addStretch(1);
    for (QPushButton* b : {BotaoConsultar, BotaoFechar, BotaoAjuda})
        botoes->addWidget(b);
    lc->addLayout(botoes);
    Paginas->addTab(clientes, QStringLiteral("Clientes"));

    // ---- "Informações"
    auto* info = new QWidget;
    auto* li = new QVBoxLayout(info);
    // The groups side by side, so the page and its buttons fit a 768-line screen.
    auto* colunas = new QHBoxLayout;
    li->addLayout(colunas);
    QVBoxLayout* coluna = nullptr;
    // Builds one titled column of captions with read-only edits and registers each edit in
    // valores_ under its caption. The caption is the key mostra() writes by, so it must be unique
    // across the three groups: a repeated one would replace the earlier edit in the map and leave
    // that edit blank.
    auto grupo = [&](const QString& titulo, const QStringList& rotulos) {
        auto* g = new QGroupBox(titulo, info);
        auto* f = new QFormLayout(g);
        for (const QString& r : rotulos) {
            auto* e = new QLineEdit(g);
            e->setReadOnly(true);
            // Tab passes over the result edits, while a click still lets the user select and copy
            // a value.
            e->setFocusPolicy(Qt::ClickFocus);
            e->setMinimumWidth(e->fontMetrics().averageCharWidth() * 18);
            f->addRow(r, e);
            valores_.insert(r, e);
        }
        coluna = new QVBoxLayout;
        coluna->addWidget(g);
        coluna->addStretch(1);
        colunas->addLayout(coluna, 1);
        return f;
    };
    grupo(QStringLiteral("Dados do Cliente\\Fornecedor :"),
          {"Nome", "Fantasia", "Cliente Desde", "CNPJ/CPF", "Fone", "Email", "Observações", "Observações 2"});
    grupo(QStringLiteral("Estatísitcas :"),
          {"Primeira Compra", "Valor Primeira Compra", "Última Compra", "Valor Última Compra", "Maior Fatura",
           "Valor Maior Fatura", "Notas Fiscais", "Tít. em Aberto", "Títulos Antecip.", "Títulos em Dia"});
    // The form layout is kept for this group alone, because the list of late payments is added as
    // one more row below its edits.
    QFormLayout* financeiro = grupo(QStringLiteral("Financeiro :"),
                                    {"Cobrança", "Conceito", "Prazo", "Cond.Pgto.", "Pagamento", "Último Pgto.",
                                     "Valor Último Pgto.", "Limite Crédito", "Saldo Limite"});
    ListaAtrasos = new QListWidget(info);
    financeiro->addRow(QStringLiteral("Pagamentos em atraso :"), ListaAtrasos);
    auto* rodape = new QHBoxLayout;
    BotaoVoltar = new QPushButton(QStringLiteral("<<< Voltar"), info);
    BotaoFechar2 = new QPushButton(QStringLiteral("Fechar"), info);
    rodape->addStretch(1);
    rodape->addWidget(BotaoVoltar);
    rodape->addWidget(BotaoFechar2);
    li->addLayout(rodape);
    Paginas->addTab(info, QStringLiteral("Informações"));
    mostraPagina(0);

    // The signals chosen here fire on user action only: activated and textEdited stay silent when
    // code sets the index or the text. Code that fills edPesq must therefore call edPesqChange()
    // itself, as showEvent and AbreInfCadastrais do.
    connect(cbOrdem, qOverload<int>(&QComboBox::activated), this, &TfoInfCadastrais::cbOrdemChange);
    connect(edPesq, &QLineEdit::textEdited, this, &TfoInfCadastrais::edPesqChange);
    connect(BotaoConsultar, &QPushButton::clicked, this, &TfoInfCadastrais::BotaoConsultarClick);
    connect(BotaoVoltar, &QPushButton::clicked, this, &TfoInfCadastrais::BotaoVoltarClick);
    connect(BotaoFechar, &QPushButton::clicked, this, &TfoInfCadastrais::BotaoFecharClick);
    connect(BotaoFechar2, &QPushButton::clicked, this, &TfoInfCadastrais::BotaoFecharClick);
    connect(BotaoAjuda, &QPushButton::clicked, this,
            [] { abreEndereco(enderecoAjuda(QStringLiteral("Cadastros"), QStringLiteral("foInfCadastrais"))); });
    // These widgets pass their keys through eventFilter, which gives Enter its meaning on the list
    // page.
    for (QWidget* w : std::initializer_list<QWidget*>{cbOrdem, edPesq, edDataIni, edDataFim, edHistoricos, Grade})
        w->installEventFilter(this);

    // Only clients, of every branch.
    lista_.Clifor.SetFilter(QStringLiteral("SISTEMA = ?"), {QStringLiteral("0")});
    lista_.Clifor.SetFiltered(true);
    executaComAviso([&] { lista_.abre(0); });
    // The grid gets its rows before its saved column layout is restored two lines below.
    Grade->setDataSource(&lista_.Clifor);
    ConfiguraPosicaoForm(kForm, *this);
    RestauraColunasGrid(*Grade);
}

TfoInfCadastrais::~TfoInfCadastrais() = default;

// Works for exactly two pages, since 1 - i names the other one: 0 hides 1 and 1 hides 0. The
// wanted tab is shown before the other is hidden, so the widget is not left without a visible tab
// in between.
void TfoInfCadastrais::mostraPagina(int i)
{
    Paginas->setTabVisible(i, true);
    Paginas->setTabVisible(1 - i, false);
    Paginas->setCurrentIndex(i);
}

// Takes over the client handed in, starts the query or the search depending on modality, and then
// fits the window to the screen.
void TfoInfCadastrais::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Callers through the form registry hand the client over as a property.
    const qint64 cliente = property("Cod_Clifor").toLongLong();
    // A search already filled in wins over the property. A missing property converts to 0 and is
    // ignored, as is a negative code.
    if (cliente > 0 && edPesq->text().isEmpty()) {
        edPesq->setText(QString::number(cliente));
        edPesqChange();
    }
    // Remembered for BotaoFecharClick, which closes the two kinds of opening differently.
    modal_ = isModal();
    if (modal_)
        BotaoConsultarClick();
    else
        edPesq->setFocus();
    // Kept inside the screen, so the page's buttons stay in sight (the
    // client list's hint grows with a large table).
    if (const QScreen* tela = screen()) {
        // The margin leaves room for the window frame, which resize() does not count: a free area
        // of 1366 x 768 allows contents of 1350 x 720.
        const QRect livre = tela->availableGeometry().adjusted(0, 0, -16, -48);
        resize(std::min(width(), livre.width()), std::min(height(), livre.height()));
        // std::clamp needs its lower bound not above the upper one. If a minimum size keeps the
        // window wider than the free area, right minus width falls below left, and the std::max
        // turns both bounds into left. The same holds for the height.
        move(std::clamp(x(), livre.left(), std::max(livre.left(), livre.right() - width())),
             std::clamp(y(), livre.top(), std::max(livre.top(), livre.bottom() - height())));
    }
}

void TfoInfCadastrais::closeEvent(QCloseEvent* e)
{
    SalvaColunasGrid(true, *Grade);
    QDialog::closeEvent(e);
}

// Enter runs the query from the grid and moves to the next field from the other filtered widgets.
// Returning true consumes the key, so it does not go on to press a default button of the dialog.
bool TfoInfCadastrais::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (alvo == Grade)
                BotaoConsultarClick();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

// The old search text belongs to the previous order, a code or a name, so it is dropped. clear()
// does not emit textEdited, hence no search runs for the empty text.
void TfoInfCadastrais::cbOrdemChange()
{
    executaComAviso([&] { lista_.mudaOrdem(cbOrdem->currentIndex()); });
    edPesq->clear();
    edPesq->setFocus();
}

void TfoInfCadastrais::edPesqChange()
{
    executaComAviso([&] { lista_.busca(edPesq->text()); });
}

// Runs the query for the row under the list's cursor, which both the search and the grid move.
// Without an open list or a row it does nothing, which also covers a modal opening that found no
// client.
void TfoInfCadastrais::BotaoConsultarClick()
{
    Table& c = lista_.Clifor;
    if (!c.Active() || c.IsEmpty())
        return;
    const int filial = int(c[QStringLiteral("Filial")].AsInteger());
    // Branch and code are taken together because the list spans the branches and the code alone
    // does not tell which branch's row is meant.
    const int cliente = int(c[QStringLiteral("Cod_Clifor")].AsInteger());
    const bool ok = executaComAviso([&] {
        resultado_ = ConsultaInfCadastrais(filial, cliente, edDataIni->date(), edDataFim->date(), edHistoricos->text(),
                                           [this](int i, int n) {
                                               // The maximum goes first: QProgressBar ignores a
                                               // value above its maximum, so step 180 of 250 would
                                               // be lost against the default of 100.
                                               Progresso->setMaximum(n);
                                               Progresso->setValue(i);
                                           });
    });
    // Reset before the outcome is tested, so a failed query does not leave the bar half full. On
    // failure the user stays on the list and the information page is not refilled.
    Progresso->setValue(0);
    if (!ok)
        return;
    mostra();
    mostraPagina(1);
    BotaoVoltar->setFocus();
}

// Copies resultado_ into the edits. The captions must match those given to grupo() letter for
// letter, accents and dots included: poe uses the edit it finds without a null test, so renaming a
// caption means changing both places.
void TfoInfCadastrais::mostra()
{
    const InfCadastrais& r = resultado_;
    const auto poe = [&](const char* rotulo, const QString& v) { valores_.value(QString::fromUtf8(rotulo))->setText(v); };
    poe("Nome", r.nome);
    poe("Fantasia", r.fantasia);
    poe("Cliente Desde", dataTexto(r.clienteDesde));
    poe("CNPJ/CPF", r.cgc);
    poe("Fone", r.fone);
    poe("Email", r.email);
    poe("Observações", r.observacao);
    poe("Observações 2", r.observacao2);
    poe("Primeira Compra", dataTexto(r.primeiraCompra));
    poe("Valor Primeira Compra", formataValorInf(r.valorPrimeiraCompra));
    poe("Última Compra", dataTexto(r.ultimaCompra));
    poe("Valor Última Compra", formataValorInf(r.valorUltimaCompra));
    poe("Maior Fatura", dataTexto(r.maiorFatura));
    poe("Valor Maior Fatura", formataValorInf(r.valorMaiorFatura));
    poe("Notas Fiscais", QString::number(r.notas));
    poe("Tít. em Aberto", QString::number(r.abertos));
    poe("Títulos Antecip.", QString::number(r.antecipados));
    poe("Títulos em Dia", QString::number(r.emDia));
    poe("Cobrança", r.banco);
    poe("Conceito", r.conceito);
    poe("Prazo", r.prazo);
    poe("Cond.Pgto.", r.condicao);
    poe("Pagamento", r.pagamento);
    poe("Último Pgto.", dataTexto(r.ultimoPagamento));
    poe("Valor Último Pgto.", formataValorInf(r.valorUltimoPagamento));
    poe("Limite Crédito", formataValorInf(r.limite));
    // The balance is blank unless saldoAberto is set, so a missing balance is not mistaken for
    // zero.
    poe("Saldo Limite", r.saldoAberto ? formataValorInf(r.saldoLimite) : QString());
    // Both colours are written on each query; otherwise the red of one client would stay for the
    // next.
    valores_.value(QStringLiteral("Saldo Limite"))
        ->setStyleSheet(r.limiteAbaixoDoSaldo ? QStringLiteral("color: red") : QStringLiteral("color: blue"));
    // Emptied first, since addItems appends and the page is reused from query to query.
    ListaAtrasos->clear();
    ListaAtrasos->addItems(r.atrasos);
}

// Unlike poe, an unknown caption is accepted here and gives an empty text.
QString TfoInfCadastrais::mostrado(const QString& rotulo) const
{
    const QLineEdit* e = valores_.value(rotulo);
    return e ? e->text() : QString();
}

// Goes back to the list with the grid focused, so Enter queries the chosen row again. The search
// and the period are left as they were.
void TfoInfCadastrais::BotaoVoltarClick()
{
    mostraPagina(0);
    Grade->setFocus();
}

// A modal opening ends with the accepted result; a non-modal one goes through close(), which also
// deletes the window when AbreInfCadastrais created it.
void TfoInfCadastrais::BotaoFecharClick()
{
    if (modal_)
        accept();
    else
        close();
}

// Reuses the open window or creates one, then searches for the client. The parent counts only on
// creation. The search is filled before show(), so showEvent finds it set and leaves it alone. The
// reference returned is good until the user closes the window.
TfoInfCadastrais& AbreInfCadastrais(int cliente, QWidget* pai)
{
    // QPointer turns null when the window is deleted on close, which makes the next call build a
    // new one.
    static QPointer<TfoInfCadastrais> janela;
    contexto().SistemaDuplicata = QStringLiteral("0");
    if (!janela) {
        janela = new TfoInfCadastrais(pai);
        janela->setAttribute(Qt::WA_DeleteOnClose);
    }
    janela->edPesq->setText(QString::number(cliente));
    janela->edPesqChange();
    janela->show();
    janela->raise();
    return *janela;
}

void registraFormularioInfCadastrais()
{
    // Each opening through the registry builds its own parentless window, apart from the shared
    // one of AbreInfCadastrais.
    formularios().registra(QStringLiteral("TfoInfCadastrais"), [] { return new TfoInfCadastrais; });
}

} // namespace krav
