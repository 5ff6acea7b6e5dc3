/*
 * Runs the inquiry of receivables by due date: a filter, a list whose rows can be marked, the
 * settlements and a line of totals. The constructor builds and wires the widgets; the first
 * showEvent opens the logic and attaches its two datasets to the grids. After that a step is a
 * cycle: leCampos copies the fields into `logica`, the logic runs, mostra copies its texts back.
 * executa wraps that cycle and takes the grids off their data meanwhile. The pop-up menus lead to
 * the same logic, and done saves the list's columns on the way out.
 */
#include "receivables/TFoConsDupliVencto.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/consulta_linhas.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "receivables/TFoCadastroDuplicatas.h"
#include "receivables/grade_duplicatas.h"
#include "receivables/janelas_receber.h"
#include "services/permissoes.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/menu_teclado.h"
#include "print/selecao_multipla.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

QLineEdit* novoEdit(QWidget* pai, const char* nome, int tamanho = 0)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    if (tamanho)
        e->setMaxLength(tamanho);
    return e;
}

/// The look-up over the branch's clients and suppliers into `alvo`.
void pesquisaClifor(QLineEdit* alvo)
{
    Banco& b = bancoEmpresa();
    // Both look-up buttons come here, so client and contractor are chosen from the same Clifor
    // table. The `:Fil` in the where part is filled by the parameter inserted as `Fil`; the two
    // names must stay equal.
    PedidoSelecaoMultipla p = pedidoCodigoDescricao(b, QStringLiteral("Clifor"), QStringLiteral("Cod_Clifor"), QStringLiteral("NOME"));
    p.wherePart = QStringLiteral(" Where Filial = :Fil");
    p.parametros.insert(QStringLiteral("Fil"), contexto().FilialAtual);
    p.maximo = 1;
    PesquisaSelecaoMultipla(&b, p, alvo);
}

} // namespace

// Builds the window without opening the logic. That waits for showEvent, so a caller can fill
// fields such as edCliente between construction and display.
TFoConsDupliVencto::TFoConsDupliVencto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFoConsDupliVencto"));
    setWindowTitle(QStringLiteral("Consulta Duplicatas por Vencimento"));
    auto* raiz = new QVBoxLayout(this);

    auto* filtro = new QHBoxLayout;
    // Builds one from/to pair of dates in its own group box. e1 and e2 are references to the
    // member pointers, so the call itself assigns them; the members hold no usable field before
    // it.
    const auto faixa = [&](const char* titulo, const char* de, const char* ate, QLineEdit*& e1, QLineEdit*& e2) {
        auto* g = new QGroupBox(QString::fromUtf8(titulo), this);
        auto* h = new QHBoxLayout(g);
        e1 = novoEdit(g, de, 10);
        e2 = novoEdit(g, ate, 10);
        // Dates typed as digits into the day/month/year mask.
        for (QLineEdit* e : {e1, e2})
            e->setInputMask(QStringLiteral("99/99/9999;_"));
        h->addWidget(e1);
        h->addWidget(new QLabel(QStringLiteral("A"), g));
        h->addWidget(e2);
        filtro->addWidget(g);
    };
    faixa(" Vencimento ", "edVencDe", "edVencAte", edVencDe, edVencAte);
    faixa(" Emissão ", "edEmiDe", "edEmiAte", edEmiDe, edEmiAte);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Tipo"), this), 0, 0);
    cbTipo = new QComboBox(this);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    cbTipo->addItems({QStringLiteral("ABERTO"), QStringLiteral("PAGAS"), QStringLiteral("TODAS")});
    g->addWidget(cbTipo, 0, 1);
    lCliente = new QLabel(QStringLiteral("Cliente:"), this);
    g->addWidget(lCliente, 0, 2);
    edCliente = novoEdit(this, "edCliente", 9);
    g->addWidget(edCliente, 0, 3);
    btCliente = botaoJanela(QStringLiteral("..."), this);
    g->addWidget(btCliente, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Contratante"), this), 1, 2);
    edContratante = novoEdit(this, "edContratante", 9);
    g->addWidget(edContratante, 1, 3);
    btContratante = botaoJanela(QStringLiteral("..."), this);
    g->addWidget(btContratante, 1, 4);
    cbSoAPrazo = new QCheckBox(QStringLiteral("Só duplicatas a prazo"), this);
    cbSoAPrazo->setObjectName(QStringLiteral("cbSoAPrazo"));
    g->addWidget(cbSoAPrazo, 1, 0, 1, 2);
    cbAtualizaSaldo = new QCheckBox(QStringLiteral("Atualizar saldo da consulta"), this);
    cbAtualizaSaldo->setObjectName(QStringLiteral("cbAtualizaSaldo"));
    g->addWidget(cbAtualizaSaldo, 2, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Data Atual"), this), 2, 2);
    edDataAtual = novoEdit(this, "edDataAtual", 10);
    edDataAtual->setReadOnly(true);
    edDataAtual->setFocusPolicy(Qt::NoFocus);
    g->addWidget(edDataAtual, 2, 3);
    filtro->addLayout(g);
    auto* botoes = new QVBoxLayout;
    btIniciar = botaoJanela(QStringLiteral("Iniciar"), this);
    btProximo = botaoJanela(QStringLiteral("Próximo >>"), this);
    btFechar = botaoJanela(QStringLiteral("Fechar"), this);
    botoes->addWidget(btIniciar);
    botoes->addWidget(btProximo);
    botoes->addWidget(btFechar);
    filtro->addLayout(botoes);
    raiz->addLayout(filtro);

    painelEmpresa = new QWidget(this);
    auto* pe = new QHBoxLayout(painelEmpresa);
    pe->setContentsMargins(0, 0, 0, 0);
    pe->addWidget(new QLabel(QStringLiteral("Empresa :"), painelEmpresa));
    cbEmpresa = new QComboBox(painelEmpresa);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    pe->addWidget(cbEmpresa, 1);
    btSelecionar = botaoJanela(QStringLiteral("  Selecionar"), painelEmpresa);
    pe->addWidget(btSelecionar);
    painelEmpresa->setVisible(false);
    raiz->addWidget(painelEmpresa);

    gradeLista = new GradeDuplicatas(this);
    gradeLista->setObjectName(QStringLiteral("gradeListaVencto"));
    gradeLista->setCampos({QStringLiteral("SISTEMA"), QStringLiteral("DUPLICATA"), QStringLiteral("DATA_ENT"),
                           QStringLiteral("DATA_VEN"), QStringLiteral("VALOR"), QStringLiteral("Saldo"),
                           QStringLiteral("NomeBanco"), QStringLiteral("Cod_Clifor"), QStringLiteral("NomeCli"),
                           QStringLiteral("OBS1"), QStringLiteral("Nota"), QStringLiteral("Contrato"),
                           QStringLiteral("NomeContrat"), QStringLiteral("Dias_Prorr"), QStringLiteral("Vlr_Desag"),
                           QStringLiteral("Vlr_AdVal"), QStringLiteral("Taxa_Cobr"), QStringLiteral("Vlr_IOF"),
                           QStringLiteral("Vlr_CPMF"), QStringLiteral("VALOR_NOTA")});
    // Handed over as a function, so the grid gets the logic's day at the moment it asks, not the
    // value held during construction, before logica.abre() has run.
    gradeLista->hoje = [this] { return logica.hoje; };
    gradeLista->setMarcacaoMultipla(true);
    gradeLista->setContextMenuPolicy(Qt::CustomContextMenu);
    raiz->addWidget(gradeLista, 3);

    auto* totais = new QHBoxLayout;
    const auto total = [&](const char* titulo) { return totalNaBarra(totais, this, titulo); };
    lTotal = total("Total");
    lPago = total("Pago");
    lSaldo = total("Saldo");
    lAtraso = total("Total em Atraso");
    lPercentual = total("%  Sobre Total");
    raiz->addLayout(totais);

    gradeBaixas = new GradeDados(this);
    gradeBaixas->setObjectName(QStringLiteral("gradeBaixasVencto"));
    gradeBaixas->setCampos({QStringLiteral("DATA_PAG"), QStringLiteral("Num_Seq"), QStringLiteral("DATA_CON"),
                            QStringLiteral("VALOR"), QStringLiteral("OBS1"), QStringLiteral("DATA_LANC"),
                            QStringLiteral("NR_CHEQUE")});
    gradeBaixas->setContextMenuPolicy(Qt::CustomContextMenu);
    raiz->addWidget(gradeBaixas, 1);

    // The captions are set from AfterOpen, so a reopened dataset gets them again. Setting the
    // handler here, before showEvent calls logica.abre(), covers the first opening too.
    logica.lista().AfterOpen = [](DataSet& ds) {
        rotulaCampos(ds, {{"SISTEMA", "Sistema"}, {"DUPLICATA", "Duplicata"}, {"DATA_ENT", "Dt Entrada"},
                    {"DATA_VEN", "Dt Vencimento"}, {"VALOR", "Valor"}, {"NomeBanco", "Nome Banco"},
                    {"Cod_Clifor", "Cod Clifor"}, {"NomeCli", "Nome Clifor"}, {"OBS1", "Obs 1"},
                    {"NomeContrat", "Contratante"}, {"Dias_Prorr", "Dias Porrog."}, {"Vlr_Desag", "Vlr Desagio"},
                    {"Vlr_AdVal", "Vlr Ad. Valorem"}, {"Taxa_Cobr", "Tx Cobr"}, {"Vlr_IOF", "Vlr Iof"},
                    {"Vlr_CPMF", "Vlr Cpmf"}, {"VALOR_NOTA", "Vlr Nota"}});
    };
    logica.baixas().AfterOpen = [](DataSet& ds) {
        rotulaCampos(ds, {{"DATA_PAG", "Data Pagto."}, {"Num_Seq", "Seq."}, {"DATA_CON", "Data Cont."}, {"VALOR", "Valor"},
                    {"OBS1", "Obs"}, {"DATA_LANC", "Data Lanç."}, {"NR_CHEQUE", "Nº Cheque"}});
    };

    logica.abreCadastro = [](const ChaveDuplicata& c) { return AbreCadastroDuplicatas(c); };
    // The look-up buttons stay out of the Enter walk through the fields.
    for (QPushButton* b : {btCliente, btContratante})
        b->setFocusPolicy(Qt::NoFocus);
    connect(btIniciar, &QPushButton::clicked, this, [this] { executa([this] { logica.IniciarClick(); }); });
    connect(btProximo, &QPushButton::clicked, this, [this] { executa([this] { logica.ProximoClick(); }); });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btCliente, &QPushButton::clicked, this, [this] { pesquisaClifor(edCliente); });
    connect(btContratante, &QPushButton::clicked, this, [this] { pesquisaClifor(edContratante); });
    connect(btSelecionar, &QPushButton::clicked, this, [this] {
        executa([this] { logica.SelecionarEmpresaClick(cbEmpresa->currentData().toString()); });
    });
    connect(gradeLista, &QWidget::customContextMenuRequested, this, &TFoConsDupliVencto::menuLista);
    connect(gradeBaixas, &QWidget::customContextMenuRequested, this, &TFoConsDupliVencto::menuBaixas);

    // findChildren sees the widgets that exist now, so a control created after this loop would
    // miss the Enter walk. The grids are included for the menu key.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w) ||
            qobject_cast<QCheckBox*>(w) || w == gradeLista || w == gradeBaixas)
            w->installEventFilter(this);

    // Creation: the list's columns, the placement and the kept fields.
    gradeLista->guardaColunas();
    ConfiguraPosicaoForm(objectName(), *this, {edVencDe, edVencAte, edEmiDe, edEmiAte, edDataAtual});
    const Contexto& ctx = contexto();
    // SistemaDuplicata "1" leads to the permission ending in CP, a different value such as "2" to
    // the one ending in CR. Without LoginExterno the question is skipped and the company panel
    // stays hidden.
    const bool receber = ctx.SistemaDuplicata != QLatin1String("1");
    bool empresas = ctx.LoginExterno;
    if (empresas && ctx.UsuarioLogado)
        empresas = TemPermissaoAtual(receber ? QStringLiteral("AcessoConsultaDuplConsolidadaCR")
                                             : QStringLiteral("AcessoConsultaDuplConsolidadaCP"),
                                     false);
    if (empresas && temBancoInstalacao()) {
        Banco& inst = bancoInstalacao();
        inst.garanteTabela(QStringLiteral("Empresa"));
        // An item reads "3 - Name" for code 3 and carries the directory from column 2 as its data;
        // that directory is what SelecionarEmpresaClick receives.
        ConsultaLinhas(inst, QStringLiteral("SELECT Codigo, Nome, Diretorio FROM Empresa ORDER BY Nome"), {},
                       [&](const LinhaConsulta& l) { cbEmpresa->addItem(l.texto(0) + QStringLiteral(" - ") + l.texto(1), l.texto(2)); });
        painelEmpresa->setVisible(true);
    }
    resize(1200, 700);
}

// `logica` and its datasets are members and die right after this body, while the grids are child
// widgets that live until the base class is destroyed. Detaching them here keeps them from
// pointing at destroyed datasets in between.
TFoConsDupliVencto::~TFoConsDupliVencto()
{
    gradeLista->setDataSource(nullptr);
    gradeBaixas->setDataSource(nullptr);
}

// The opening work runs on the first show alone; aberta_ stops a later show, such as one after
// hiding, from reopening the logic and resetting the type.
void TFoConsDupliVencto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (aberta_)
        return;
    aberta_ = true;
    logica.abre();
    lCliente->setText(logica.rotuloCliente());
    cbTipo->setCurrentIndex(0);
    gradeLista->setDataSource(&logica.lista());
    gradeBaixas->setDataSource(&logica.baixas());
    // Tab then leaves the grid for the next control instead of stepping through its cells.
    for (GradeDados* g : {static_cast<GradeDados*>(gradeLista), gradeBaixas})
        g->setTabKeyNavigation(false);
    gradeBaixas->horizontalHeader()->setStretchLastSection(true);
    connect(gradeLista->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { mostra(); });
    // A code put in before the show wins: after AbreConsDupliVencto(25) the field already holds
    // "25" and the logic's default is left aside.
    if (edCliente->text().isEmpty())
        edCliente->setText(logica.cliente);
    if (edContratante->text().isEmpty())
        edContratante->setText(logica.contratante);
    edVencDe->setFocus();
}

// Hands the filter to the logic as typed; dates and codes are not validated here. A control added
// to the filter must be added here too, or the logic won't see it.
void TFoConsDupliVencto::leCampos()
{
    // The blank mask is an empty date.
    const auto data = [](const QLineEdit* e) { return QString(e->text()).remove(QLatin1Char('/')).trimmed().isEmpty() ? QString() : e->text(); };
    // An untouched date reads "//" and becomes an empty string; a half-typed one such as "12//" is
    // not blank and goes on as it stands.
    logica.vencimentoDe = data(edVencDe);
    logica.vencimentoAte = data(edVencAte);
    logica.emissaoDe = data(edEmiDe);
    logica.emissaoAte = data(edEmiAte);
    logica.tipo = cbTipo->currentText();
    logica.cliente = edCliente->text();
    logica.contratante = edContratante->text();
    logica.soAPrazo = cbSoAPrazo->isChecked();
    logica.atualizarSaldo = cbAtualizaSaldo->isChecked();
}

// Copies the logic's state to the screen and changes nothing in the logic, so it can run on a mere
// row change as well as after a step.
void TFoConsDupliVencto::mostra()
{
    const QString normal;
    const QString amarelo = QStringLiteral("background: yellow;");
    for (QLineEdit* e : {edVencDe, edVencAte, edEmiDe, edEmiAte})
        e->setStyleSheet(logica.datasEmAmarelo ? amarelo : normal);
    // One button starts and stops: its click calls IniciarClick in both states, and the caption
    // follows rodando. The emission dates are locked while it runs; the due dates stay open.
    btIniciar->setText(logica.rodando ? QStringLiteral("Parar") : QStringLiteral("Iniciar"));
    edEmiDe->setEnabled(!logica.rodando);
    edEmiAte->setEnabled(!logica.rodando);
    edDataAtual->setText(logica.dataAtual);
    lTotal->setText(logica.total);
    lPago->setText(logica.pago);
    lSaldo->setText(logica.saldo);
    lAtraso->setText(logica.totalAtraso);
    lPercentual->setText(logica.percentual);
}

// Frame for a logic step. leCampos has to come first, because the step works on the filter held in
// the logic, and mostra last, because it paints what the step has left there.
void TFoConsDupliVencto::executa(const std::function<void()>& acao)
{
    leCampos();
    // Both grids leave their data while a step reads and totals the rows.
    gradeLista->setDataSource(nullptr);
    gradeBaixas->setDataSource(nullptr);
    acao();
    gradeLista->setDataSource(&logica.lista());
    gradeBaixas->setDataSource(&logica.baixas());
    // Marks are given out as row numbers, and after a reload the same number can be another
    // receivable. They are dropped even when the step left the list alone.
    gradeLista->desmarcaTodas();
    mostra();
}

// Returns the keys by value, so they stay usable after the grid is detached or its rows change.
// Without a data source, as during executa, the result is empty.
std::vector<ChaveDuplicata> TFoConsDupliVencto::marcadas()
{
    std::vector<ChaveDuplicata> r;
    DataSet* ds = gradeLista->dataSource();
    if (!ds)
        return r;
    for (int linha : gradeLista->linhasMarcadas()) {
        // The values are read from the marked row's own record, not from the dataset's current
        // row. Their order must follow the members of ChaveDuplicata. Filial is part of the key
        // though it is no column of the grid.
        const DataSet::Registro& reg = gradeLista->modelo().registro(linha);
        r.push_back({ds->valorEm(reg, QStringLiteral("Filial")).toInt(), ds->valorEm(reg, QStringLiteral("SISTEMA")).toString(),
                     ds->valorEm(reg, QStringLiteral("Cod_Clifor")).toInt(), ds->valorEm(reg, QStringLiteral("DUPLICATA")).toString(),
                     ds->valorEm(reg, QStringLiteral("DATA_ENT")).toDate()});
    }
    return r;
}

// `onde` is in viewport coordinates, which is what both the mouse signal and eventFilter pass.
void TFoConsDupliVencto::menuLista(const QPoint& onde)
{
    QMenu menu(this);
    QAction* baixar = logica.baixarVisivel() ? menu.addAction(QStringLiteral("Baixar Duplicata Selecionada")) : nullptr;
    QAction* consultaBaixa = menu.addAction(QStringLiteral("Consulta Baixa"));
    QAction* consultaDuplicata = menu.addAction(QStringLiteral("Consulta Duplicata"));
    consultaDuplicata->setEnabled(static_cast<bool>(logica.abreCadastro));
    QAction* desmarcar = menu.addAction(QStringLiteral("Desmarcar Todas"));
    QAction* selecionar = menu.addAction(QStringLiteral("Selecionar Todas"));
    QAction* banco = menu.addAction(QStringLiteral("Alterar Banco Duplicatas Selecionadas"));
    QAction* padrao = menu.addAction(QStringLiteral(">> Colunas do Grid - Restaurar Padrão"));
    QAction* a = menu.exec(gradeLista->viewport()->mapToGlobal(onde));
    // A dismissed menu returns null, and `baixar` is null too when baixarVisivel() is false.
    // Leaving here keeps a dismissed menu from matching `baixar` and starting a settlement.
    if (!a)
        return;
    if (a == baixar)
        executa([this] { logica.BaixarDuplicataSelecionada1Click(); });
    else if (a == consultaBaixa)
        executa([this] { logica.ConsultaBaixa1Click(); });
    else if (a == consultaDuplicata)
        executa([this] { logica.ConsultaDuplicata1Click(); });
    else if (a == desmarcar)
        gradeLista->desmarcaTodas();
    else if (a == selecionar)
        gradeLista->marcaTodas();
    else if (a == banco) {
        // The marked keys are collected while the grid still has its data: inside executa the
        // source would be null and marcadas() would return nothing. So this entry calls leCampos
        // and clears the marks itself.
        const std::vector<ChaveDuplicata> m = marcadas();
        leCampos();
        logica.AlterarBancoDuplicatasSelecionadas1Click(m);
        gradeLista->desmarcaTodas();
    } else if (a == padrao) {
        gradeLista->restauraPadrao();
        reject();
    }
}

void TFoConsDupliVencto::menuBaixas(const QPoint& onde)
{
    QMenu menu(this);
    QAction* recibo = menu.addAction(QStringLiteral("Imprimir Recibo Genérico"));
    // A dismissed menu returns null, which differs from `recibo`, so no separate check is needed.
    if (menu.exec(gradeBaixas->viewport()->mapToGlobal(onde)) == recibo)
        logica.ImprimirReciboGenerico1Click();
}

void TFoConsDupliVencto::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
}

// The way out shared by Fechar, Esc and the window's close button, which QDialog turns into
// reject() and so into this call. Saving the columns here covers the three of them.
void TFoConsDupliVencto::done(int r)
{
    gradeLista->salvaColunas();
    QDialog::done(r);
}

bool TFoConsDupliVencto::eventFilter(QObject* o, QEvent* e)
{
    // In a grid the menu key opens its pop-up at the current cell. Other keys stay with the grid,
    // so Enter there does not take the walk that enterAvanca gives the remaining controls.
    if ((o == gradeLista || o == gradeBaixas) && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (teclaDeMenu(*k)) {
            auto* g = static_cast<GradeDados*>(o);
            const QRect r = g->visualRect(g->currentIndex());
            if (o == gradeLista)
                menuLista(r.center());
            else
                menuBaixas(r.center());
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

void registraTelaConsDupliVencto()
{
    formularios().registra(QStringLiteral("TFoConsDupliVencto"), [] { return new TFoConsDupliVencto; });
}

void AbreConsDupliVencto(int cliente)
{
    const Contexto& ctx = contexto();
    if (ctx.LoginExterno && ctx.UsuarioLogado && !TemPermissaoAtual(QStringLiteral("AcessoConsDuplicatasReceber")))
        return;
    // The dialog lives on the stack and is gone when this function returns. The client code is set
    // before executa because showEvent puts its default into an empty field.
    TFoConsDupliVencto w;
    w.edCliente->setText(QString::number(cliente));
    dialogos().executa(w);
}

} // namespace krav
