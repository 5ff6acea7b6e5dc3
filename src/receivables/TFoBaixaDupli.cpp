/*
 * Builds the window where a client's duplicates are listed and settled, and passes what the user
 * does to `logica`, which holds the data sets and the screen state. One tab page lists clients, or
 * duplicates with their settlements, and the other edits one settlement; only one page shows at a
 * time. Button clicks go through executa, which reads the edit fields into `logica.baixa`, runs
 * the action and redraws from `logica.tela`. The flag `mostrando_` is raised during a redraw, so
 * that the event filter and the row handler ignore changes the code itself makes. Data is bound at
 * the first show, not in the constructor, and let go in the destructor.
 */
#include "receivables/TFoBaixaDupli.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "receivables/grade_duplicatas.h"
#include "receivables/janelas_receber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

namespace {

// A `tamanho` of 0 sets no limit and leaves Qt's default length. A field created read-only also
// refuses focus, so Tab and the mouse pass over it; one made read-only later with setReadOnly
// keeps its place in the Tab order.
QLineEdit* novoEdit(QWidget* pai, const char* nome, int tamanho = 0, bool somenteLeitura = false)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    if (tamanho)
        e->setMaxLength(tamanho);
    e->setReadOnly(somenteLeitura);
    if (somenteLeitura)
        e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QComboBox* novoCombo(QWidget* pai, const char* nome)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

// Pairs code and description in the order received; an empty vector gives an empty list. The
// overload below does the same for the forms of payment, so both kinds can go to preencheLista.
std::vector<ItemLista> itens(const std::vector<HistoricoBaixa>& h)
{
    std::vector<ItemLista> r;
    for (const HistoricoBaixa& x : h)
        r.push_back({x.codigo, x.descricao});
    return r;
}

std::vector<ItemLista> itens(const std::vector<FormaPagamentoBaixa>& f)
{
    std::vector<ItemLista> r;
    for (const FormaPagamentoBaixa& x : f)
        r.push_back({x.codigo, x.descricao});
    return r;
}

} // namespace

// Creates the widgets, the column titles and the connections, but binds no data: the grids get
// their data sets and the combos their items in showEvent, once `logica.FormShow()` has succeeded.
TFoBaixaDupli::TFoBaixaDupli(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFoBaixaDupli"));
    setWindowTitle(QStringLiteral("Baixa de Duplicatas"));
    auto* raiz = new QVBoxLayout(this);
    Abas = new QTabWidget(this);
    raiz->addWidget(Abas);

    // ---- "Lista"
    Paineis = new QStackedWidget(this);
    Abas->addTab(Paineis, QStringLiteral("Lista"));

    auto* clientes = new QWidget(Paineis);
    auto* vc = new QVBoxLayout(clientes);
    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Código"), clientes));
    edCodClifor = novoEdit(clientes, "edCodClifor", 9);
    busca->addWidget(edCodClifor);
    busca->addWidget(new QLabel(QStringLiteral("Nome"), clientes));
    edClifor = novoEdit(clientes, "edClifor", 40);
    busca->addWidget(edClifor, 2);
    busca->addWidget(new QLabel(QStringLiteral("Fantasia"), clientes));
    edFantasia = novoEdit(clientes, "edFantasia", 40);
    busca->addWidget(edFantasia, 2);
    vc->addLayout(busca);
    auto* empresa = new QHBoxLayout;
    lContabilidade = new QLabel(QStringLiteral("Contabilidade"), clientes);
    cbEmpresa = novoCombo(clientes, "cbEmpresa");
    empresa->addWidget(lContabilidade);
    empresa->addWidget(cbEmpresa, 1);
    vc->addLayout(empresa);
    gradeClientes = new GradeDados(clientes);
    gradeClientes->setObjectName(QStringLiteral("gradeClientes"));
    gradeClientes->setEnterEscolhe(true);
    gradeClientes->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("NOME"), QStringLiteral("FANTASIA")});
    vc->addWidget(gradeClientes, 1);
    auto* bc = new QHBoxLayout;
    Button1 = botaoJanela(QStringLiteral("OK"), clientes);
    Button2 = botaoJanela(QStringLiteral("Fechar"), clientes);
    bc->addStretch();
    bc->addWidget(Button1);
    bc->addWidget(Button2);
    vc->addLayout(bc);
    Paineis->addWidget(clientes);

    auto* duplicatas = new QWidget(Paineis);
    auto* vd = new QVBoxLayout(duplicatas);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Duplicata"), duplicatas));
    Edit1 = novoEdit(duplicatas, "Edit1", 10);
    topo->addWidget(Edit1);
    CheckBox1 = new QCheckBox(QStringLiteral("Só em aberto"), duplicatas);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    topo->addWidget(CheckBox1);
    topo->addStretch();
    vd->addLayout(topo);
    gradeDuplicatas = new GradeDuplicatas(duplicatas);
    gradeDuplicatas->setObjectName(QStringLiteral("gradeDuplicatas"));
    gradeDuplicatas->setCampos({QStringLiteral("Filial"), QStringLiteral("DUPLICATA"), QStringLiteral("DATA_ENT"),
                                QStringLiteral("VALOR"), QStringLiteral("DATA_EMI"), QStringLiteral("DATA_VEN"),
                                QStringLiteral("Saldo"), QStringLiteral("Dias"), QStringLiteral("Nota"),
                                QStringLiteral("TDoc_Cod"), QStringLiteral("Dias_Prorr"), QStringLiteral("Vlr_Desag"),
                                QStringLiteral("Vlr_AdVal"), QStringLiteral("Taxa_Cobr"), QStringLiteral("Vlr_IOF"),
                                QStringLiteral("Vlr_CPMF"), QStringLiteral("OBS2")});
    // Read through a function at each call rather than copied here, so the grid follows whatever
    // date `logica` holds later.
    gradeDuplicatas->hoje = [this] { return logica.hoje; };
    vd->addWidget(gradeDuplicatas, 3);
    auto* totais = new QHBoxLayout;
    const auto total = [&](const char* titulo) { return totalNaBarra(totais, duplicatas, titulo); };
    lVencido = total("Vencido");
    lVencer = total("Vencer");
    lTotal = total("Total");
    lLimite = total("Limite");
    lSaldo = total("Saldo");
    vd->addLayout(totais);
    gradeBaixas = new GradeDados(duplicatas);
    gradeBaixas->setObjectName(QStringLiteral("gradeBaixas"));
    gradeBaixas->setCampos({QStringLiteral("DATA_PAG"), QStringLiteral("Num_Seq"), QStringLiteral("DATA_CON"),
                            QStringLiteral("VALOR"), QStringLiteral("OBS1"), QStringLiteral("DATA_LANC"),
                            QStringLiteral("Cod_Histo"), QStringLiteral("Cod_Caixa"), QStringLiteral("PAGOVEND")});
    vd->addWidget(gradeBaixas, 2);
    auto* bd = new QHBoxLayout;
    Button4 = botaoJanela(QStringLiteral("Recibo"), duplicatas);
    BotaoIncluir = botaoJanela(QStringLiteral("Baixar"), duplicatas);
    BotaoExcluir = botaoJanela(QStringLiteral("Excluir"), duplicatas);
    BotaoAlterar = botaoJanela(QStringLiteral("Alterar"), duplicatas);
    btSegVia = botaoJanela(QStringLiteral("2ª Via Carnê"), duplicatas);
    Button3 = botaoJanela(QStringLiteral("Voltar"), duplicatas);
    BotaoFechar = botaoJanela(QStringLiteral("Fechar"), duplicatas);
    for (QPushButton* b : {Button4, BotaoIncluir, BotaoExcluir, BotaoAlterar, btSegVia, Button3, BotaoFechar})
        bd->addWidget(b);
    vd->addLayout(bd);
    Paineis->addWidget(duplicatas);

    // ---- "Baixa"
    auto* baixa = new QWidget(this);
    auto* vb = new QVBoxLayout(baixa);
    auto* g = new QGridLayout;
    // The literals are UTF-8, hence fromUtf8; `l` and `c` are the row and column in the grid
    // layout.
    const auto rotulo = [&](const char* t, int l, int c) { g->addWidget(new QLabel(QString::fromUtf8(t), baixa), l, c); };
    rotulo("Cliente", 0, 0);
    edCliente = novoEdit(baixa, "edCliente", 0, true);
    g->addWidget(edCliente, 0, 1);
    edNomeCliente = novoEdit(baixa, "edNomeCliente", 0, true);
    g->addWidget(edNomeCliente, 0, 2, 1, 3);
    rotulo("Duplicata", 1, 0);
    edDuplicata = novoEdit(baixa, "edDuplicata", 0, true);
    g->addWidget(edDuplicata, 1, 1);
    rotulo("Data Ent", 1, 2);
    edDataEnt = novoEdit(baixa, "edDataEnt", 0, true);
    g->addWidget(edDataEnt, 1, 3);
    lDiasAtraso = new QLabel(QStringLiteral("Dias de Atraso"), baixa);
    g->addWidget(lDiasAtraso, 2, 0);
    edDiasAtraso = novoEdit(baixa, "edDiasAtraso", 0, true);
    g->addWidget(edDiasAtraso, 2, 1);
    rotulo("Data da Baixa", 3, 0);
    MEDataPag = novoEdit(baixa, "MEDataPag", 10);
    g->addWidget(MEDataPag, 3, 1);
    rotulo("Data Contabil", 3, 2);
    MEDataCon = novoEdit(baixa, "MEDataCon", 10);
    g->addWidget(MEDataCon, 3, 3);
    rotulo("Historico", 4, 0);
    cbHistorico = novoCombo(baixa, "cbHistorico");
    g->addWidget(cbHistorico, 4, 1, 1, 3);
    rotulo("Valor", 5, 0);
    DBEdit4 = novoEdit(baixa, "DBEdit4", 15);
    g->addWidget(DBEdit4, 5, 1);
    rotulo("Fluxo Caixa", 6, 0);
    cbFluxo = novoCombo(baixa, "cbFluxo");
    g->addWidget(cbFluxo, 6, 1, 1, 3);
    rotulo("Hist.Caixa", 7, 0);
    cbHistCaixa = novoCombo(baixa, "cbHistCaixa");
    g->addWidget(cbHistCaixa, 7, 1, 1, 3);
    rotulo("Contra Part. Fluxo", 8, 0);
    cbContraFluxo = novoCombo(baixa, "cbContraFluxo");
    g->addWidget(cbContraFluxo, 8, 1, 1, 3);
    rotulo("Cont.Part.Contabil", 9, 0);
    edContaContabil = novoEdit(baixa, "edContaContabil", 9);
    g->addWidget(edContaContabil, 9, 1);
    rotulo("Banco", 10, 0);
    cbBanco = novoCombo(baixa, "cbBanco");
    g->addWidget(cbBanco, 10, 1, 1, 2);
    rotulo("Cheque", 10, 3);
    edCheque = novoEdit(baixa, "edCheque", 10);
    g->addWidget(edCheque, 10, 4);
    rotulo("Operador", 11, 0);
    cbOperador = novoCombo(baixa, "cbOperador");
    g->addWidget(cbOperador, 11, 1, 1, 3);
    rotulo("Valor Recebido", 12, 0);
    DBEdit10 = novoEdit(baixa, "DBEdit10", 15);
    g->addWidget(DBEdit10, 12, 1);
    rotulo("Troco", 12, 2);
    edTroco = novoEdit(baixa, "edTroco", 0, true);
    g->addWidget(edTroco, 12, 3);
    rotulo("Forma Pagto.", 13, 0);
    DBLookupComboBox8 = novoCombo(baixa, "DBLookupComboBox8");
    g->addWidget(DBLookupComboBox8, 13, 1, 1, 3);
    rotulo("Cod. Negócio", 14, 0);
    cbNegocio = novoCombo(baixa, "cbNegocio");
    g->addWidget(cbNegocio, 14, 1, 1, 3);
    rotulo("Observacao", 15, 0);
    edObs1 = novoEdit(baixa, "edObs1", 100);
    g->addWidget(edObs1, 15, 1, 1, 4);
    edObs2 = novoEdit(baixa, "edObs2", 100);
    g->addWidget(edObs2, 16, 1, 1, 4);
    vb->addLayout(g);
    gbDesconto = new QGroupBox(QStringLiteral(" Desconto "), baixa);
    auto* gd = new QHBoxLayout(gbDesconto);
    edDesconto = novoEdit(gbDesconto, "edDesconto", 15);
    cbPer = new QCheckBox(QStringLiteral("Percentual"), gbDesconto);
    cbPer->setObjectName(QStringLiteral("cbPer"));
    cbVlr = new QCheckBox(QStringLiteral("Valor"), gbDesconto);
    cbVlr->setObjectName(QStringLiteral("cbVlr"));
    gd->addWidget(edDesconto);
    gd->addWidget(cbPer);
    gd->addWidget(cbVlr);
    gd->addStretch();
    vb->addWidget(gbDesconto);
    vb->addStretch();
    auto* bb = new QHBoxLayout;
    BotaoOk = botaoJanela(QStringLiteral("OK"), baixa);
    BotaoCancelar = botaoJanela(QStringLiteral("Cancelar"), baixa);
    bb->addStretch();
    bb->addWidget(BotaoOk);
    bb->addWidget(BotaoCancelar);
    vb->addLayout(bb);
    Abas->addTab(baixa, QStringLiteral("Baixa"));
    // Page 0 is "Lista" and page 1 is "Baixa"; mostraTela relies on these indexes. The user can't
    // switch pages by hand, because only the current one has a visible tab, and the tab bar is
    // left out of the Tab order.
    Abas->setTabVisible(1, false);
    Abas->tabBar()->setFocusPolicy(Qt::NoFocus);

    // The titles are set from AfterOpen, and the hooks are installed before showEvent calls
    // FormShow, so an opening made from there on already gets them.
    logica.duplicatas().AfterOpen = [](DataSet& ds) {
        rotulaCampos(ds, {{"DUPLICATA", "Duplicata"}, {"DATA_ENT", "Data Ent"}, {"VALOR", "Valor"}, {"DATA_EMI", "Data Emi"},
                    {"DATA_VEN", "Data Venc"}, {"Dias", "Atraso"}, {"TDoc_Cod", "Cod Doc"}, {"Dias_Prorr", "Dias Prorr."},
                    {"Vlr_Desag", "Deságio"}, {"Vlr_AdVal", "Ad Valorem"}, {"Taxa_Cobr", "Tx.Cobrança"},
                    {"Vlr_IOF", "Vlr. IOF"}, {"Vlr_CPMF", "Vlr.CPMF"}, {"OBS2", "Quem Comprou"}});
    };
    logica.baixas().AfterOpen = [](DataSet& ds) {
        rotulaCampos(ds, {{"DATA_PAG", "Data Pag"}, {"Num_Seq", "Seq"}, {"DATA_CON", "Data Con"}, {"VALOR", "Valor"},
                    {"OBS1", "Obs"}, {"DATA_LANC", "Data"}, {"Cod_Histo", "Hist"}, {"Cod_Caixa", "Caixa"},
                    {"PAGOVEND", "Usuário"}});
    };
    logica.clientes().AfterOpen = [](DataSet& ds) {
        rotulaCampos(ds, {{"Cod_Clifor", "Código"}, {"NOME", "Nome"}, {"FANTASIA", "Fantasia"}});
    };

    // The buttons share one pattern: executa first stores what is typed on the settlement page,
    // then calls the logic, then redraws. A handler that called `logica` directly would work on
    // old field values and leave the screen behind.
    connect(Button1, &QPushButton::clicked, this, [this] { executa([this] { logica.Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { executa([this] { logica.BotaoFecharClick(); }); });
    connect(BotaoFechar, &QPushButton::clicked, this, [this] { executa([this] { logica.BotaoFecharClick(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { executa([this] { logica.Button3Click(); }); });
    connect(BotaoIncluir, &QPushButton::clicked, this, [this] { executa([this] { logica.BotaoIncluirClick(); }); });
    connect(BotaoAlterar, &QPushButton::clicked, this, [this] { executa([this] { logica.BotaoAlterarClick(); }); });
    connect(btSegVia, &QPushButton::clicked, this, [this] { executa([this] { logica.btSegViaClick(); }); });
    connect(BotaoExcluir, &QPushButton::clicked, this, [this] { executa([this] { logica.BotaoExcluirClick(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { executa([this] { logica.Button4Click(); }); });
    // The settlement grid's pop-up.
    gradeBaixas->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives on the stack and owns its actions, so they are valid until the lambda ends.
    // Dismissing it makes exec return null, which matches neither action, and nothing runs.
    connect(gradeBaixas, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu(this);
        QAction* problema = menu.addAction(QStringLiteral("Excluir Baixa com problema"));
        problema->setEnabled(logica.baixaComProblema());
        QAction* generico = menu.addAction(QStringLiteral("Imprimir Recibo Genérico"));
        QAction* escolhida = menu.exec(gradeBaixas->viewport()->mapToGlobal(p));
        if (escolhida == problema)
            executa([this] { logica.ExcluirBaixacomproblema1Click(); });
        else if (escolhida == generico)
            executa([this] { logica.ImprimirReciboGenrico1Click(); });
    });
    connect(BotaoOk, &QPushButton::clicked, this, [this] { executa([this] { logica.BotaoOkClick(); }); });
    connect(BotaoCancelar, &QPushButton::clicked, this, [this] { executa([this] { logica.BotaoCancelarClick(); }); });
    // Connected to clicked, not toggled: clicked comes from the user, while a setChecked made in a
    // redraw doesn't emit it. The same holds for `cbPer` and `cbVlr`, which mostraBaixa sets.
    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool m) { executa([this, m] { logica.CheckBox1Click(m); }); });
    // textEdited is emitted for typing and not for setText, so filling a field from code starts no
    // search. This one calls the logic without executa, so mostraTela doesn't run for it directly.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) { logica.Edit1Change(t); });
    // Capturing by reference is valid here because executa runs the action before it returns; an
    // action that is posted for later must capture by value.
    connect(edCodClifor, &QLineEdit::textEdited, this, [this](const QString& t) { executa([&] { logica.edCodCliforChange(t); }); });
    connect(edClifor, &QLineEdit::textEdited, this, [this](const QString& t) { executa([&] { logica.edCliforChange(t); }); });
    connect(edFantasia, &QLineEdit::textEdited, this, [this](const QString& t) { executa([&] { logica.edFantasiaChange(t); }); });
    // activated reports a choice by the user, so the setCurrentIndex in showEvent doesn't come
    // through here. The value passed on is the directory stored as item data, not the name shown.
    connect(cbEmpresa, &QComboBox::activated, this, [this] {
        executa([this] { logica.escolheEmpresaContabil(cbEmpresa->currentData().toString()); });
    });
    connect(cbPer, &QCheckBox::clicked, this, [this](bool m) { executa([this, m] { logica.cbPerClick(m); }); });
    connect(cbVlr, &QCheckBox::clicked, this, [this](bool m) { executa([this, m] { logica.cbVlrClick(m); }); });

    // Has to come after all the controls exist: findChildren searches the whole tree, but only as
    // it stands now. A control added below this loop would miss the focus and Enter handling of
    // eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w) ||
            qobject_cast<QCheckBox*>(w) || w == gradeClientes)
            w->installEventFilter(this);
    resize(1000, 640);
}

// The grids are child widgets, destroyed by the base class only after this class's own members.
// They drop their data sets first, so that no grid still refers to one while the rest is taken
// down.
TFoBaixaDupli::~TFoBaixaDupli()
{
    gradeClientes->setDataSource(nullptr);
    gradeDuplicatas->setDataSource(nullptr);
    gradeBaixas->setDataSource(nullptr);
}

// The set-up runs at the first show only. `aberta_` is raised before FormShow, so a later show, or
// one arriving during the set-up, doesn't fill the lists and connect the handlers again.
void TFoBaixaDupli::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (aberta_)
        return;
    aberta_ = true;
    if (!logica.FormShow()) {
        // Posted to the event loop, so the window closes after the show event has ended. The call
        // is virtual and reaches this class's own reject.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // The same settlement histories feed three combos: the history itself, the cash history and
    // the cash flow counterpart. The combos are filled before mostraTela runs, because mostraBaixa
    // can only select codes that are already in the lists.
    preencheLista(*cbHistorico, itens(logica.historicos));
    preencheLista(*cbHistCaixa, itens(logica.historicos));
    preencheLista(*cbContraFluxo, itens(logica.historicos));
    preencheLista(*cbFluxo, logica.fluxos);
    preencheLista(*cbBanco, logica.bancos);
    preencheLista(*cbOperador, logica.operadores);
    preencheLista(*DBLookupComboBox8, itens(logica.formas));
    preencheLista(*cbNegocio, logica.negocios);
    cbEmpresa->clear();
    for (const auto& [diretorio, nome] : logica.empresas)
        cbEmpresa->addItem(nome, diretorio);
    // findData gives -1 when the directory isn't in the list, and the combo then shows no
    // selection.
    cbEmpresa->setCurrentIndex(cbEmpresa->findData(logica.empresaContabil));
    gradeClientes->setDataSource(&logica.clientes());
    gradeDuplicatas->setDataSource(&logica.duplicatas());
    gradeBaixas->setDataSource(&logica.baixas());
    // Made after the data source is set, since a Qt view gets a new selection model each time a
    // model is set. Moving to another settlement redraws, which updates buttons that depend on the
    // current row; row changes caused by a redraw are skipped.
    connect(gradeBaixas->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!mostrando_)
            mostraTela();
    });
    for (QLineEdit* e : {DBEdit4, DBEdit10, edDesconto})
        campoMoeda(e);
    // Tab goes from a grid to the next control, not to the next cell.
    for (GradeDados* g : {gradeClientes, static_cast<GradeDados*>(gradeDuplicatas), gradeBaixas})
        g->setTabKeyNavigation(false);
    gradeClientes->horizontalHeader()->setStretchLastSection(true);
    gradeClientes->setColumnWidth(1, 360);
    gradeDuplicatas->horizontalHeader()->setStretchLastSection(true);
    gradeBaixas->horizontalHeader()->setStretchLastSection(true);
    // Pages as large as the grids show.
    for (GradeDados* g : {gradeClientes, static_cast<GradeDados*>(gradeDuplicatas), gradeBaixas})
        g->ajustaPaginas();
    mostraTela();
    if (!logica.tela.painelDuplicatas)
        gradeClientes->setFocus();
}

// Copies the settlement page into `logica.baixa`, the reverse of mostraBaixa. An amount left blank
// counts as 0, and one LeMoeda can't read leaves the stored value as it was. The change and the
// two discount check boxes are not read here: the first is display only, the others reach the
// logic by their click handlers.
void TFoBaixaDupli::leBaixa()
{
    EdicaoBaixa& b = logica.baixa;
    b.dataPagamento = MEDataPag->text();
    b.dataContabil = MEDataCon->text();
    b.historico = escolhidoNaLista(*cbHistorico);
    // While the amount is read-only the logic's value stands and the text is not read back over
    // it.
    if (!DBEdit4->isReadOnly())
        if (const std::optional<Moeda> v = LeMoeda(DBEdit4->text().trimmed().isEmpty() ? QStringLiteral("0") : DBEdit4->text()))
            b.valor = *v;
    b.fluxo = escolhidoNaLista(*cbFluxo);
    b.histCaixa = escolhidoNaLista(*cbHistCaixa);
    b.contraFluxo = escolhidoNaLista(*cbContraFluxo);
    b.contaContabil = edContaContabil->text();
    b.banco = escolhidoNaLista(*cbBanco);
    b.cheque = edCheque->text();
    b.operador = escolhidoNaLista(*cbOperador);
    if (const std::optional<Moeda> v = LeMoeda(DBEdit10->text().trimmed().isEmpty() ? QStringLiteral("0") : DBEdit10->text()))
        b.valorRecebido = *v;
    b.formaPagto = escolhidoNaLista(*DBLookupComboBox8);
    b.negocio = escolhidoNaLista(*cbNegocio);
    b.obs1 = edObs1->text();
    b.obs2 = edObs2->text();
    // Runs at every executa on this page, so the logic is told only of a real change: with 5
    // stored and 5 in the field nothing happens, with 10 typed descontoDigitado gets 10. It comes
    // last, when the other fields are already in `logica.baixa`.
    if (const std::optional<Moeda> v = LeMoeda(edDesconto->text().trimmed().isEmpty() ? QStringLiteral("0") : edDesconto->text()))
        if (*v != b.desconto)
            logica.descontoDigitado(*v);
}

// Fills the settlement page from `logica.baixa`. It lowers `mostrando_` on leaving whatever its
// value was on entry, so a caller that is still redrawing must raise it again.
void TFoBaixaDupli::mostraBaixa()
{
    const EdicaoBaixa& b = logica.baixa;
    mostrando_ = true;
    // With no current duplicate these three fields keep their earlier text. The name and the days
    // late are instead blanked when there is nothing to read them from.
    if (const std::optional<ChaveDuplicata> c = logica.duplicataAtual()) {
        poeTexto(edCliente, QString::number(c->cliente));
        poeTexto(edDuplicata, c->duplicata);
        poeTexto(edDataEnt, DateToStr(c->entrada));
    }
    poeTexto(edNomeCliente, logica.clientes().Active() ? logica.clientes()[QStringLiteral("NOME")].AsString() : QString());
    poeTexto(edDiasAtraso, logica.duplicatas().Active() && !logica.duplicatas().IsEmpty()
                              ? logica.duplicatas()[QStringLiteral("Dias")].AsString()
                              : QString());
    poeTexto(MEDataPag, b.dataPagamento);
    poeTexto(MEDataCon, b.dataContabil);
    escolheNaLista(*cbHistorico, b.historico);
    poeTexto(DBEdit4, textoMoeda(b.valor));
    escolheNaLista(*cbFluxo, b.fluxo);
    escolheNaLista(*cbHistCaixa, b.histCaixa);
    escolheNaLista(*cbContraFluxo, b.contraFluxo);
    poeTexto(edContaContabil, b.contaContabil);
    escolheNaLista(*cbBanco, b.banco);
    poeTexto(edCheque, b.cheque);
    escolheNaLista(*cbOperador, b.operador);
    // Zero is shown as blank for the amount received, the change and the discount. leBaixa reads
    // blank as 0, so showing and reading back doesn't alter the value. The settlement amount above
    // is shown even when it is zero.
    poeTexto(DBEdit10, b.valorRecebido == Moeda() ? QString() : textoMoeda(b.valorRecebido));
    poeTexto(edTroco, b.troco == Moeda() ? QString() : textoMoeda(b.troco));
    escolheNaLista(*DBLookupComboBox8, b.formaPagto);
    escolheNaLista(*cbNegocio, b.negocio);
    poeTexto(edObs1, b.obs1);
    poeTexto(edObs2, b.obs2);
    poeTexto(edDesconto, b.desconto == Moeda() ? QString() : textoMoeda(b.desconto));
    cbPer->setChecked(b.percentual);
    cbVlr->setChecked(b.porValor);
    mostrando_ = false;
}

// Brings every control in line with `logica.tela` and can be called at any time after the set-up.
// Visibility, enabling, page and focus are decided here, so a handler changes the logic's state
// rather than the widgets.
void TFoBaixaDupli::mostraTela()
{
    const TelaBaixa& t = logica.tela;
    // Taken before the page changes: compared with `t.abaBaixa` further down, it tells entering or
    // leaving the settlement page from a plain redraw.
    const bool estavaNaBaixa = Abas->currentIndex() == 1;
    // The fields are filled before the page shows and the controls change
    // state with no handler listening, so a focus moved by the change is
    // not taken for the user leaving a field.
    mostrando_ = true;
    if (t.abaBaixa)
        mostraBaixa();
    // Raised again because mostraBaixa has just lowered it.
    mostrando_ = true;
    lContabilidade->setVisible(t.empresaContabilVisivel);
    cbEmpresa->setVisible(t.empresaContabilVisivel);
    Button1->setEnabled(t.okClienteHabilitado);
    BotaoIncluir->setEnabled(t.baixarHabilitado);
    btSegVia->setVisible(t.segundaViaVisivel);
    Button4->setEnabled(logica.reciboHabilitado());
    // Deleting needs a settlement to act on, so the button is off while the data set is closed or
    // empty.
    BotaoExcluir->setEnabled(logica.baixas().Active() && !logica.baixas().IsEmpty());
    lVencido->setText(t.vencido);
    lVencer->setText(t.vencer);
    lTotal->setText(t.total);
    lLimite->setText(t.limite);
    lSaldo->setText(t.saldo);
    lDiasAtraso->setVisible(t.diasAtrasoVisivel);
    edDiasAtraso->setVisible(t.diasAtrasoVisivel);
    MEDataPag->setEnabled(t.datasHabilitadas);
    // Enabled and read-only are separate conditions: with the dates enabled but the payment date
    // not editable, the field can be entered and its text copied, but not typed over.
    MEDataPag->setReadOnly(!t.dataPagamentoEditavel);
    MEDataCon->setEnabled(t.datasHabilitadas);
    gbDesconto->setVisible(t.descontoVisivel);
    cbHistorico->setEnabled(t.historicoHabilitado);
    // leBaixa tests this same property to decide whether the amount is taken from the screen.
    DBEdit4->setReadOnly(t.valorSomenteLeitura);
    // The wanted tab is shown and selected before the other is hidden; hiding the current tab
    // first would make QTabWidget choose a page by itself. Going to the settlement page, tab 1
    // appears, becomes current, and then tab 0 disappears. The visibility test also covers a page
    // that is current but whose tab is hidden.
    if (estavaNaBaixa != t.abaBaixa || !Abas->isTabVisible(t.abaBaixa ? 1 : 0)) {
        Abas->setTabVisible(t.abaBaixa ? 1 : 0, true);
        Abas->setCurrentIndex(t.abaBaixa ? 1 : 0);
        Abas->setTabVisible(t.abaBaixa ? 0 : 1, false);
    }
    if (Paineis->currentIndex() != (t.painelDuplicatas ? 1 : 0))
        Paineis->setCurrentIndex(t.painelDuplicatas ? 1 : 0);
    // Lowered before the focus is moved, so the focus changes below do pass through eventFilter.
    mostrando_ = false;
    if (t.abaBaixa) {
        // Focus is placed only on entering the page. executa redraws after each action, and
        // placing it every time would pull the user out of the field being filled in.
        if (!estavaNaBaixa) {
            const bool valor = t.foco == QLatin1String("Valor");
            (valor ? static_cast<QWidget*>(DBEdit4) : cbHistorico)->setFocus(Qt::OtherFocusReason);
            // The focus put on "Valor" enters it as the user's would.
            if (valor)
                QTimer::singleShot(0, this, [this] { executa([this] { logica.DBEdit4Enter(); }); });
        }
    } else if (estavaNaBaixa || (t.painelDuplicatas && !gradeDuplicatas->hasFocus() && !Edit1->hasFocus())) {
        // Reached on coming back from the settlement page, or when neither the duplicates grid nor
        // the number search has the focus, so typing in `Edit1` isn't interrupted. With the client
        // panel showing, the focus is left alone.
        if (t.painelDuplicatas)
            gradeDuplicatas->setFocus();
    }
    // Posted, because this may be running inside a click or focus handler of the very window that
    // is to close. It uses accept, so the checks in reject don't apply.
    if (t.fechar)
        QTimer::singleShot(0, this, &QDialog::accept);
}

// Whether the fields are read depends on the page showing before the action. An action that opens
// the settlement page therefore doesn't pick up what the fields held from an earlier one, and an
// action that leaves it still sees the last values typed.
void TFoBaixaDupli::executa(const std::function<void()>& acao)
{
    if (logica.tela.abaBaixa)
        leBaixa();
    acao();
    mostraTela();
}

// Esc and the window's close button arrive here through QDialog. On the settlement page they
// cancel the settlement and go back to the logic's next state instead of closing the window.
void TFoBaixaDupli::reject()
{
    if (logica.tela.abaBaixa) {
        executa([this] { logica.BotaoCancelarClick(); });
        return;
    }
    // A receipt still owed keeps the screen open, as "Fechar" does.
    if (logica.ReciboPendente) {
        // The logic decides whether the window may go; if so it sets `tela.fechar`, and mostraTela
        // closes it.
        executa([this] { logica.BotaoFecharClick(); });
        return;
    }
    QDialog::reject();
}

// Turns focus and Enter events of the controls into the logic's enter and exit steps. Focus events
// are only observed and still go on to the control; returning true would keep them from it.
bool TFoBaixaDupli::eventFilter(QObject* o, QEvent* e)
{
    // Focus moved by a redraw is not the user entering or leaving a field.
    if (mostrando_)
        return QDialog::eventFilter(o, e);
    if (e->type() == QEvent::FocusIn && o == DBEdit4) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        // Only Tab, Shift+Tab or the mouse count as entering the amount. Returning to the window
        // doesn't, nor does the focus mostraTela sets, which posts DBEdit4Enter itself and would
        // otherwise run it twice. The call is posted so the edit finishes taking the focus first.
        if ((r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason) && logica.ofereceJuros())
            QTimer::singleShot(0, this, [this] { executa([this] { logica.DBEdit4Enter(); }); });
    } else if (e->type() == QEvent::FocusOut && logica.tela.abaBaixa) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        // Opening a popup, such as a context menu, or switching to another window takes the focus
        // away without the user having left the field.
        if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason) {
            // Leaving the discount runs an empty action on purpose: executa still reads the
            // fields, which hands a changed discount to the logic, and then redraws the result.
            if (o == DBEdit10)
                executa([this] { logica.DBEdit10Exit(); });
            else if (o == MEDataPag)
                executa([this] { logica.MEDataPagExit(); });
            else if (o == edDesconto)
                executa([] {});
        }
    } else if (e->type() == QEvent::FocusIn && !logica.tela.abaBaixa) {
        // Entering a search edit changes the list's order and clears it.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if ((o == edCodClifor || o == edClifor || o == edFantasia) &&
            (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason)) {
            auto* ed = static_cast<QLineEdit*>(o);
            // clear doesn't emit textEdited, so the search handler doesn't run for the emptied
            // field; the change of search is told by entraBusca alone.
            ed->clear();
            logica.entraBusca(o == edCodClifor ? BaixaDupliLogica::Busca::Codigo
                              : o == edClifor  ? BaixaDupliLogica::Busca::Nome
                                               : BaixaDupliLogica::Busca::Fantasia);
        }
    }
    // Enter on the client list works as the OK button, and does nothing while that button is
    // disabled, since click has no effect then. Returning true keeps the key from the grid; its
    // other keys skip enterAvanca.
    if (o == gradeClientes && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Button1->click();
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    // enterAvanca gets the event first, and the base class only when it wasn't consumed there.
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

// Registers a function that creates the window, so nothing is built until it is asked for by this
// name. Each call gives a new window without a parent, whose lifetime is up to whoever asked for
// it.
void registraTelaBaixaDuplicatas()
{
    formularios().registra(QStringLiteral("TFoBaixaDupli"), [] { return new TFoBaixaDupli; });
}

} // namespace krav
