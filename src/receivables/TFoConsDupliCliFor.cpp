/*
 * Lets the user pick a client, loads that client's receivables and payments, and shows them with
 * totals on a second tab and one receivable in full on a third. The queries, filter values and
 * ready-made total texts live in logica; the widgets only pass choices in and copy results out.
 * btnOKClick is the central step: it hands the filters to logica, runs the search and calls
 * mostra, which fills the labels and may change tab. The client grid is bound at the first show,
 * after the constructor has called logica.abre(). abreParaCliente takes the same path from code,
 * starting from a client number.
 */
#include "receivables/TFoConsDupliCliFor.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "print/selecao_multipla.h"
#include "receivables/grade_duplicatas.h"
#include "receivables/janelas_receber.h"
#include "ui/TFoSelecaoMultipla.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

QComboBox* escolha(QWidget* pai, const char* nome, const QStringList& itens)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->addItems(itens);
    return c;
}

} // namespace

TFoConsDupliCliFor::TFoConsDupliCliFor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFoConsDupliCliFor"));
    setWindowTitle(QStringLiteral("Duplicatas por Cliente / Fornecedor"));
    auto* raiz = new QVBoxLayout(this);
    Abas = new QTabWidget(this);
    raiz->addWidget(Abas);

    // ---- "Lista"
    auto* lista = new QWidget(this);
    auto* vl = new QVBoxLayout(lista);
    gradeClientes = new GradeDados(lista);
    gradeClientes->setObjectName(QStringLiteral("gradeClientes"));
    gradeClientes->setEnterEscolhe(true);
    gradeClientes->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("Nome"), QStringLiteral("Fantasia"),
                              QStringLiteral("Cgc"), QStringLiteral("DDDFone1"), QStringLiteral("Telefone1")});
    vl->addWidget(gradeClientes, 1);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Ordem de pesquisa"), lista), 0, 0);
    // The order of these items matters: the chosen index is cast straight to
    // ConsDupliCliForLogica::Ordem, and abreParaCliente pairs index 1 with Ordem::Codigo.
    cbOrdem = escolha(lista, "cbOrdem", {QStringLiteral("Alfabetico"), QStringLiteral("Codigo"), QStringLiteral("Fantasia")});
    g->addWidget(cbOrdem, 0, 1);
    lBusca = new QLabel(QStringLiteral("Nome"), lista);
    g->addWidget(lBusca, 0, 2);
    edBusca = new QLineEdit(lista);
    edBusca->setObjectName(QStringLiteral("edBusca"));
    g->addWidget(edBusca, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Tipo"), lista), 1, 0);
    // btnOKClick passes the visible text of this box and of cbDuplicatasPor to logica, so
    // rewording an item also changes the value the logic receives.
    cbTipo = escolha(lista, "cbTipo", {QStringLiteral("ABERTO"), QStringLiteral("PAGAS"), QStringLiteral("TODAS")});
    g->addWidget(cbTipo, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Duplicatas por"), lista), 1, 2);
    cbDuplicatasPor =
        escolha(lista, "cbDuplicatasPor", {QStringLiteral("DUPLICATA"), QStringLiteral("EMISSAO"), QStringLiteral("VENCIMENTO")});
    cbDuplicatasPor->setCurrentIndex(2);
    g->addWidget(cbDuplicatasPor, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Desde"), lista), 2, 0);
    edDesde = new QLineEdit(lista);
    edDesde->setObjectName(QStringLiteral("edDesde"));
    edDesde->setMaxLength(10);
    g->addWidget(edDesde, 2, 1);
    btnOK = botaoJanela(QStringLiteral("OK"), lista);
    btFechar = botaoJanela(QStringLiteral("Fechar"), lista);
    g->addWidget(btnOK, 2, 2);
    g->addWidget(btFechar, 2, 3);
    vl->addLayout(g);
    Abas->addTab(lista, QStringLiteral("Lista"));

    // ---- "Duplicatas"
    auto* dup = new QWidget(this);
    auto* vd = new QVBoxLayout(dup);
    lCabecalho = new QLabel(dup);
    lCabecalho->setWordWrap(true);
    vd->addWidget(lCabecalho);
    gradeDuplicatas = new GradeDuplicatas(dup);
    gradeDuplicatas->setObjectName(QStringLiteral("gradeDuplicatasCliente"));
    gradeDuplicatas->setCampos({QStringLiteral("DUPLICATA"), QStringLiteral("VALOR"), QStringLiteral("Saldo"),
                                QStringLiteral("COMJURO"), QStringLiteral("DATA_ENT"), QStringLiteral("DATA_VEN"),
                                QStringLiteral("Dias"), QStringLiteral("Cod_Banco"), QStringLiteral("NomeBanco"),
                                QStringLiteral("OBS1"), QStringLiteral("OBS2")});
    // A callback rather than a copied value, so the grid sees the current logica.hoje each time it
    // asks.
    gradeDuplicatas->hoje = [this] { return logica.hoje; };
    vd->addWidget(gradeDuplicatas, 3);
    gradeBaixas = new GradeDados(dup);
    gradeBaixas->setObjectName(QStringLiteral("gradeBaixasCliente"));
    gradeBaixas->setCampos({QStringLiteral("Num_Seq"), QStringLiteral("DATA_PAG"), QStringLiteral("VALOR"),
                            QStringLiteral("DESC_HISTO"), QStringLiteral("OBS1"), QStringLiteral("DATA_CON"),
                            QStringLiteral("DATA_LANC"), QStringLiteral("NR_CHEQUE")});
    vd->addWidget(gradeBaixas, 1);
    auto* tot = new QGridLayout;
    int coluna = 0;
    // Puts a caption at the given row and its framed value one column to the right. coluna is
    // captured by reference, so assigning it moves the calls that follow: with coluna = 4, "Dia
    // 15" goes in column 4 and its value in column 5.
    const auto total = [&](const char* titulo, int linha) {
        tot->addWidget(new QLabel(QString::fromUtf8(titulo), dup), linha, coluna);
        auto* l = new QLabel(dup);
        l->setFrameShape(QFrame::StyledPanel);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tot->addWidget(l, linha, coluna + 1);
        return l;
    };
    lTotal = total("Total", 0);
    lPago = total("Pago", 1);
    lSaldo = total("Saldo", 2);
    coluna = 2;
    lLimite = total("Limite", 0);
    lSaldoLimite = total("Saldo", 1);
    coluna = 4;
    lDia15 = total("Dia 15", 0);
    lDia30 = total("dia 30", 1);
    coluna = 6;
    lJuroMensal = total("Juro Mensal", 0);
    lSaldoJuros = total("Saldo c/Juros", 1);
    vd->addLayout(tot);
    auto* fecharDup = botaoJanela(QStringLiteral("Fechar"), dup);
    vd->addWidget(fecharDup, 0, Qt::AlignRight);
    Abas->addTab(dup, QStringLiteral("Duplicatas"));

    // ---- "Dados da Duplicata"
    dados = new QPlainTextEdit(this);
    dados->setReadOnly(true);
    Abas->addTab(dados, QStringLiteral("Dados da Duplicata"));

    // The AfterOpen handlers are set before logica.abre() below, so a query opened there already
    // gets its captions, and gets them again whenever it is reopened.
    logica.clientes().AfterOpen = [](DataSet& ds) { rotulaCampos(ds, {{"Cod_Clifor", "Codigo"}, {"Cgc", "Cnpj"}}); };
    logica.duplicatas().AfterOpen = [](DataSet& ds) {
        rotulaCampos(ds, {{"DUPLICATA", "Duplicata"}, {"VALOR", "Valor"}, {"COMJURO", "Com Juros"}, {"DATA_ENT", "Dt Entrada"},
                    {"DATA_VEN", "Vencimento"}, {"Dias", "Atraso"}, {"Cod_Banco", "Cod Banco"}, {"NomeBanco", "Banco"},
                    {"OBS1", "Obs"}, {"OBS2", "Obs 2"}});
    };
    logica.baixas().AfterOpen = [](DataSet& ds) {
        rotulaCampos(ds, {{"Num_Seq", "No"}, {"DATA_PAG", "Dt Pag"}, {"VALOR", "Valor"}, {"DESC_HISTO", "Historico"}, {"OBS1", "Obs"},
                    {"DATA_CON", "Data Con"}, {"DATA_LANC", "Data Lanc"}, {"NR_CHEQUE", "Nro Cheque"}});
    };

    connect(btnOK, &QPushButton::clicked, this, &TFoConsDupliCliFor::btnOKClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(fecharDup, &QPushButton::clicked, this, &QDialog::reject);
    // activated is emitted for a choice by the user, not for setCurrentIndex, so code that changes
    // the order must repeat these steps itself, as abreParaCliente does.
    connect(cbOrdem, &QComboBox::activated, this, [this](int i) {
        logica.ordem = ConsDupliCliForLogica::Ordem(i);
        lBusca->setText(logica.rotuloBusca());
        logica.MontaListaClientes();
    });
    connect(edBusca, &QLineEdit::textEdited, this, [this](const QString& t) { logica.buscaAlterada(t); });
    // Index 2 is the third addTab call. Its text is built on each entry to the tab, so it reflects
    // the receivable that is current at that moment.
    connect(Abas, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 2)
            mostraDados();
    });
    // Must run after the widgets above exist, since findChildren sees only those already created.
    // The two other grids and the read-only text are left out and keep their own key handling.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w) || w == gradeClientes)
            w->installEventFilter(this);
    ConfiguraPosicaoForm(objectName(), *this);
    logica.abre();
    resize(1100, 680);
}

// Child widgets are deleted by the base class destructor, after logica is gone, so the grids must
// let go of its datasets here.
TFoConsDupliCliFor::~TFoConsDupliCliFor()
{
    gradeClientes->setDataSource(nullptr);
    gradeDuplicatas->setDataSource(nullptr);
    gradeBaixas->setDataSource(nullptr);
}

void TFoConsDupliCliFor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A show event comes again each time the dialog is hidden and shown; the binding and first
    // focus are done once.
    if (aberta_)
        return;
    aberta_ = true;
    gradeClientes->setDataSource(&logica.clientes());
    gradeDuplicatas->setDataSource(&logica.duplicatas());
    gradeBaixas->setDataSource(&logica.baixas());
    gradeClientes->horizontalHeader()->setStretchLastSection(true);
    // Tab then leaves a grid for the next control instead of moving from cell to cell. The cast
    // gives the list a single element type.
    for (GradeDados* g : {gradeClientes, static_cast<GradeDados*>(gradeDuplicatas), gradeBaixas})
        g->setTabKeyNavigation(false);
    // Focus on edBusca closes the receivables query (see eventFilter), which would discard a
    // result loaded by abreParaCliente before the dialog was shown.
    if (!logica.abaDuplicatas)
        edBusca->setFocus();
    mostra();
}

// Repeats by hand what a user would do: order by code, rebuild the list, type the number, press
// OK. The order is set first so that the number, say 57, is searched as a code. setText does not
// emit textEdited, hence the direct call to buscaAlterada.
void TFoConsDupliCliFor::abreParaCliente(int cliente)
{
    logica.ordem = ConsDupliCliForLogica::Ordem::Codigo;
    cbOrdem->setCurrentIndex(1);
    lBusca->setText(logica.rotuloBusca());
    logica.MontaListaClientes();
    edBusca->setText(QString::number(cliente));
    logica.buscaAlterada(edBusca->text());
    btnOKClick();
}

void TFoConsDupliCliFor::btnOKClick()
{
    logica.tipo = cbTipo->currentText();
    logica.duplicatasPor = cbDuplicatasPor->currentText();
    logica.desde = edDesde->text();
    // The grids are detached while logica reruns its queries, so they do not follow the datasets
    // through the change, and are bound again once it is done.
    gradeDuplicatas->setDataSource(nullptr);
    gradeBaixas->setDataSource(nullptr);
    logica.btnOKClick();
    gradeDuplicatas->setDataSource(&logica.duplicatas());
    gradeBaixas->setDataSource(&logica.baixas());
    mostra();
}

void TFoConsDupliCliFor::mostra()
{
    lTotal->setText(logica.total);
    lPago->setText(logica.pago);
    lSaldo->setText(logica.saldo);
    lLimite->setText(logica.limite);
    lSaldoLimite->setText(logica.saldoLimite);
    lDia15->setText(logica.dia15);
    lDia30->setText(logica.dia30);
    lJuroMensal->setText(logica.juroMensal);
    lSaldoJuros->setText(logica.saldoComJuros);
    Query& c = logica.clientes();
    // Fields are read only when there is a current client; otherwise the header keeps its text.
    if (c.Active() && !c.IsEmpty()) {
        QString cgc = c[QStringLiteral("Cgc")].AsString();
        // Works on a copy without punctuation, so stored values with or without it come out alike.
        // 14 digits give the CNPJ form, 12345678000195 becoming 12.345.678/0001-95; 11 give the
        // CPF form, 12345678901 becoming 123.456.789-01. Any other length is shown as stored.
        const QString digitos = QString(cgc).remove(QRegularExpression(QStringLiteral("[^0-9]")));
        if (digitos.size() == 14)
            cgc = digitos.left(2) + '.' + digitos.mid(2, 3) + '.' + digitos.mid(5, 3) + '/' + digitos.mid(8, 4) + '-' + digitos.mid(12);
        else if (digitos.size() == 11)
            cgc = digitos.left(3) + '.' + digitos.mid(3, 3) + '.' + digitos.mid(6, 3) + '-' + digitos.mid(9);
        // A single arg() call with all the values replaces the markers in one pass, so a client
        // name containing something like "%3" is not itself expanded.
        lCabecalho->setText(QStringLiteral("Codigo: %1   Nome: %2   CNPJ: %3   Praça: %4/%5   Fone: %6 %7")
                                .arg(c[QStringLiteral("Cod_Clifor")].AsString(), c[QStringLiteral("Nome")].AsString(), cgc,
                                     c[QStringLiteral("Cidade")].AsString(), c[QStringLiteral("Estado")].AsString(),
                                     c[QStringLiteral("DDDFone1")].AsString(), c[QStringLiteral("Telefone1")].AsString()));
    }
    // Moves on only from the first tab, so a refresh while another tab is open leaves the user
    // there.
    if (logica.abaDuplicatas && Abas->currentIndex() == 0) {
        Abas->setCurrentIndex(1);
        gradeDuplicatas->setFocus();
    }
}

void TFoConsDupliCliFor::mostraDados()
{
    Query& q = logica.duplicatas();
    // The query may be closed, for instance after the search box took focus; the text of the
    // earlier receivable is then cleared.
    if (!q.Active() || q.IsEmpty()) {
        dados->clear();
        return;
    }
    QStringList linhas;
    // Walks over whatever fields the query has, so a column added to it appears here without a
    // change. Each line uses the field name, not the grid caption.
    for (int i = 0; i < q.FieldCount(); ++i) {
        Field& f = q.Fields(i);
        linhas << f.FieldName() + QStringLiteral(": ") + f.DisplayText();
    }
    dados->setPlainText(linhas.join(QLatin1Char('\n')));
}

bool TFoConsDupliCliFor::eventFilter(QObject* o, QEvent* e)
{
    if (o == gradeClientes && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Covers both the main and the keypad Enter. Returning true consumes the key, so the grid
        // does not handle it as well.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            btnOKClick();
            return true;
        }
        // Leaves before enterAvanca, so that the step to the next control never applies to keys
        // pressed in the client grid.
        return QDialog::eventFilter(o, e);
    }
    // Going back to the search drops the loaded receivables until OK is pressed again. The event
    // itself is not consumed, so the field still gets its focus.
    if (o == edBusca && e->type() == QEvent::FocusIn)
        logica.duplicatas().Close();
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

// Registers a factory, not a window: each call creates a new dialog without a parent, so its
// lifetime is up to the caller.
void registraTelaConsDupliCliFor()
{
    formularios().registra(QStringLiteral("TFoConsDupliCliFor"), [] { return new TFoConsDupliCliFor; });
}

} // namespace krav
