/*
 * Runs the till's client window, where the cashier picks the client, the sellers and the operation
 * before going on to the items. Buttons and function keys go through executa to FrenteCaixa, which
 * calls back into this class to read the choices, move the focus or open other screens. The client
 * table opens when the window is shown, feeds the grid and closes with the window; each search box
 * puts it in its own index order before seeking. The logic is created only after the widgets,
 * since it is handed this window to work on.
 */
#include "pos/TfoFrenteCaixaCliente.h"

#include "pos/TfoPagaTEF.h"
#include "pos/TFoFrenteCaixa.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "products/enter_avanca.h"
#include "receivables/TFoConsDupliCliFor.h"
#include "receivables/TfoConsDupliCliente.h"
#include "receivables/consulta_lojas.h"
#include "registries/TfoInfCadastrais.h"
#include "services/auxiliares.h"
#include "ui/campo_dados.h"
#include "print/layouts.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace krav {

QString LegendaPdv()
{
    const QString ini = caminhos::achaSemCaixa(caminhos::estacao(), QStringLiteral("ConfigTirvel.ini"));
    // A missing or blank CodigoECF falls back to till 1, so the caption always carries something
    // after "PDV ".
    const QString codigo = LeStringIni(ini, QStringLiteral("PDV"), QStringLiteral("CodigoECF")).trimmed();
    return QStringLiteral("PDV ") + (codigo.isEmpty() ? QStringLiteral("1") : codigo);
}

int NumeroPdv(const QString& legenda)
{
    if (legenda == QLatin1String("PDV 1"))
        return 1;
    // Keeps only the digits of the caption: "PDV 012" gives 12. A code without digits, such as
    // "PDV A", leaves an empty string, and toInt then returns 0.
    QString digitos;
    for (QChar c : legenda)
        if (c.isDigit())
            digitos += c;
    return digitos.toInt();
}

TfoFrenteCaixaCliente::TfoFrenteCaixaCliente(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TfoFrenteCaixaCliente"));
    setWindowTitle(QStringLiteral("Tirvel : Frente de Caixa"));
    auto* raiz = new QVBoxLayout(this);

    auto* topo = new QHBoxLayout;
    L_PDV = new QLabel(this);
    L_PDV->setObjectName(QStringLiteral("L_PDV"));
    lNumero = new QLabel(this);
    lNumero->setObjectName(QStringLiteral("lNumero"));
    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    L_PDV->setFont(grande);
    lNumero->setFont(grande);
    topo->addWidget(L_PDV);
    topo->addStretch(1);
    topo->addWidget(lNumero);
    raiz->addLayout(topo);

    auto* buscas = new QGridLayout;
    // Builds one search column, label in row 0 and box in row 1. The object name matters beyond
    // styling, because foca finds controls by it.
    auto edit = [&](const char* nome, const char* rotulo, int coluna) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        buscas->addWidget(new QLabel(QString::fromUtf8(rotulo), this), 0, coluna);
        buscas->addWidget(e, 1, coluna);
        return e;
    };
    meCodClifor = edit("meCodClifor", "Código", 0);
    edNomeClifor = edit("edNomeClifor", "Nome", 1);
    edFantasia = edit("edFantasia", "Fantasia", 2);
    edCPF = edit("edCPF", "CPF/CNPJ", 3);
    meCodClifor->setMaxLength(9);
    buscas->setColumnStretch(1, 3);
    buscas->setColumnStretch(2, 2);
    raiz->addLayout(buscas);

    DBGrid1 = new GradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEnterEscolhe(true);
    // The screen's columns under their titles.
    const std::pair<const char*, const char*> colunas[] = {{"Cod_Clifor", "Código"}, {"NOME", "Nome"},
                                                           {"FANTASIA", "Fantasia"}, {"ENDERECO", "Endereço"},
                                                           {"CIDADE", "Cidade"}, {"ESTADO", "Estado"},
                                                           {"TELEFONE1", "Telefone"}};
    QStringList campos;
    for (const auto& [campo, titulo] : colunas) {
        campos << QString::fromLatin1(campo);
        DBGrid1->modelo().setTitulo(QString::fromLatin1(campo), QString::fromUtf8(titulo));
    }
    DBGrid1->setCampos(campos);
    raiz->addWidget(DBGrid1, 1);

    auto* baixo = new QHBoxLayout;
    auto* vendedores = new QGridLayout;
    // rotuloNome is a reference to the member pointer, so the call both returns the code box and
    // sets lVend1 or lVend2 to the label that mostraVendedor later fills.
    auto vendedor = [&](const char* nome, const char* rotulo, int linha, QLabel*& rotuloNome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(6);
        e->setMaximumWidth(90);
        rotuloNome = new QLabel(this);
        rotuloNome->setMinimumWidth(220);
        vendedores->addWidget(new QLabel(QString::fromUtf8(rotulo), this), linha, 0);
        vendedores->addWidget(e, linha, 1);
        vendedores->addWidget(rotuloNome, linha, 2);
        return e;
    };
    DBEdit1 = vendedor("DBEdit1", "Vendedor", 0, lVend1);
    edVend2 = vendedor("edVend2", "Vendedor 2", 1, lVend2);
    baixo->addLayout(vendedores);

    auto* grupo = new QGroupBox(QStringLiteral("Operação"), this);
    grupo->setObjectName(QStringLiteral("rgOperacao"));
    auto* lg = new QHBoxLayout(grupo);
    // The order is part of the contract with operacao(), which returns the index of the checked
    // button: 0 for Venda, 1 for Condicional, 2 for Cons./Lav.
    const char* operacoes[] = {"Venda", "Condicional", "Cons./Lav."};
    for (int i = 0; i < 3; ++i) {
        rgOperacao[i] = new QRadioButton(QString::fromLatin1(operacoes[i]), grupo);
        lg->addWidget(rgOperacao[i]);
    }
    rgOperacao[0]->setChecked(true);
    baixo->addWidget(grupo);
    // The EPSON coupon's mirror after the closing, remembered with the window.
    chkImprimirEspelhoCupom = new QCheckBox(QStringLiteral("Imprimir Espelho da N.F."), this);
    chkImprimirEspelhoCupom->setObjectName(QStringLiteral("chkImprimirEspelhoCupom"));
    chkImprimirEspelhoCupom->setVisible(contexto().ModeloEcf.trimmed().toUpper() == QLatin1String("EPSON"));
    baixo->addWidget(chkImprimirEspelhoCupom);
    cbComTroca = new QCheckBox(QStringLiteral("Com Troca   "), this);
    cbComTroca->setObjectName(QStringLiteral("cbComTroca"));
    baixo->addWidget(cbComTroca);
    baixo->addStretch(1);
    raiz->addLayout(baixo);

    auto* botoes = new QHBoxLayout;
    auto botao = [&](const char* nome, const char* texto) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setMinimumHeight(36);
        botoes->addWidget(b);
        return b;
    };
    BtnProdutos = botao("BtnProdutos", "F9 - Produtos");
    btnOrcamento = botao("btnOrcamento", "F11 - Orçamento");
    btnCancCup = botao("btnCancCup", "F12 - Cancela Cupom");
    Button2 = botao("Button2", "F10 - Sair");
    raiz->addLayout(botoes);

    logica_ = std::make_unique<FrenteCaixa>(*this);
    ConfiguraPosicaoForm(QStringLiteral("TfoFrenteCaixaCliente"), *this, {chkImprimirEspelhoCupom});
    // The handler is connected only below, and toggled fires on changes alone, so the box's
    // present state has to be copied into the sale's state by hand once.
    logica_->estado().ImprimirEspelhoCupom = chkImprimirEspelhoCupom->isChecked();
    connect(chkImprimirEspelhoCupom, &QCheckBox::toggled, this,
            [this](bool v) { logica_->estado().ImprimirEspelhoCupom = v; });
    connect(cbComTroca, &QCheckBox::toggled, this, [this](bool v) { logica_->estado().ComTroca = v; });
    logica_->caminhoPrograma = QCoreApplication::applicationFilePath();

    connect(BtnProdutos, &QPushButton::clicked, this, [this] { executa([this] { logica_->BtnProdutosClick(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { executa([this] { logica_->Button2Click(); }); });
    connect(btnOrcamento, &QPushButton::clicked, this, [this] { mostraOrcamento(); });
    connect(btnCancCup, &QPushButton::clicked, this, [this] { executa([this] { logica_->btnCancCupClick(); }); });
    // textEdited fires for typing only, not for setText or clear. That lets posicionaCliente empty
    // these boxes without starting a search.
    for (QLineEdit* e : {meCodClifor, edNomeClifor, edFantasia, edCPF})
        connect(e, &QLineEdit::textEdited, this, [this, e] { pesquisa(e); });
    // textChanged, unlike textEdited, also fires for setText, so a seller filled in by
    // travaVendedor gets the name shown too.
    connect(DBEdit1, &QLineEdit::textChanged, this, [this] { mostraVendedor(DBEdit1, lVend1); });
    connect(edVend2, &QLineEdit::textChanged, this, [this] { mostraVendedor(edVend2, lVend2); });

    // Must stay after the last widget is created: findChildren sees only the children existing
    // now, and a control added later would miss the key and focus handling in eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    resize(1000, 640);
}

TfoFrenteCaixaCliente::~TfoFrenteCaixaCliente()
{
    // The table is a member and is destroyed before the QWidget base deletes the child grid.
    // Detaching here keeps the grid from holding a pointer to a table that is already gone.
    DBGrid1->setDataSource(nullptr);
}

void TfoFrenteCaixaCliente::executa(const std::function<void()>& acao)
{
    // Actions may open dialogs or pump events, so another click or key can arrive while one is
    // still running. It is dropped, not queued, and the first action carries on undisturbed.
    if (emAcao_)
        return;
    emAcao_ = true;
    executaComAviso(acao);
    emAcao_ = false;
    // An action may take or give back a sale number, so the label is refreshed after each one.
    atualiza();
}

void TfoFrenteCaixaCliente::atualiza()
{
    const int n = logica_->numero();
    lNumero->setText(n ? QStringLiteral("Venda Nº %1").arg(n) : QStringLiteral("Sem número"));
}

void TfoFrenteCaixaCliente::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Show events can come more than once while the window is in use. An open client table means
    // the setup was done; closeEvent closes the table, so the next opening prepares a new sale
    // again.
    if (clientes_.Active())
        return;
    const Contexto& ctx = contexto();
    L_PDV->setText(LegendaPdv());
    // The till number is derived from the caption, so the two agree: "PDV 3" on the screen gives 3
    // in the logic.
    logica_->numeroCaixa = NumeroPdv(L_PDV->text());
    const bool operacaoVisivel = instalacoes_caixa::OperacaoNaTela(ctx.FatModNf);
    // The parent of each radio button is the group box, so the whole frame with its title is
    // hidden, not just the buttons.
    for (QRadioButton* r : rgOperacao)
        r->parentWidget()->setVisible(operacaoVisivel);
    btnCancCup->setVisible(!operacaoVisivel);
    btnOrcamento->setVisible(!instalacoes_caixa::NaturezaPorOperacao(ctx.FatModNf));
    // The button stays visible but disabled when no form is registered under that name, because
    // mostraFormulario would then have nothing to open.
    btnOrcamento->setEnabled(formularios().registrado(QStringLiteral("TfoOrcamento")));
    btnCancCup->setEnabled(formularios().registrado(QStringLiteral("TfoCancelaCupom")));
    rgOperacao[0]->setChecked(true);
    // The order counts: the filter is set before opening, the grid is attached to an open table,
    // and its columns are restored once they exist. PreparaNovaVenda comes after that, since
    // positioning on a client does nothing while the table is closed.
    executa([this, &ctx] {
        clientes_.setBanco(&bancoEmpresa());
        // Suppliers (codes from 950000 on) are never sold to at the till.
        clientes_.SetFilter(QStringLiteral("Filial = ? AND Cod_Clifor < ?"), {ctx.FilialAtual, 950000});
        clientes_.SetFiltered(true);
        clientes_.Open();
        DBGrid1->setDataSource(&clientes_);
        DBGrid1->ajustaPaginas();
        // The columns as the cashier left them at the last closing.
        RestauraColunasGrid(*DBGrid1);
        logica_->estado().ClienteUltimaVenda = 0;
        logica_->PreparaNovaVenda();
        if (ctx.FatModNf == 150)
            edNomeClifor->setFocus();
    });
}

void TfoFrenteCaixaCliente::closeEvent(QCloseEvent* e)
{
    // Closing by the window's frame gives the waiting number back as F10.
    if (!fechando_ && logica_->numero() != 0)
        executa([this] { logica_->Button2Click(); });
    // Column widths must be saved before the grid is detached, as detaching removes the columns.
    // The grid then lets go of the table before the table closes.
    if (clientes_.Active())
        SalvaColunasGrid(true, *DBGrid1);
    DBGrid1->setDataSource(nullptr);
    clientes_.Close();
    QWidget::closeEvent(e);
}

bool TfoFrenteCaixaCliente::eventFilter(QObject* alvo, QEvent* e)
{
    // Entering a search box puts the grid in that box's order; the name and
    // trade-name boxes select what they hold.
    if (e->type() == QEvent::FocusIn && clientes_.Active()) {
        // An empty string is a real answer here, the table's primary order, so "not a search box"
        // needs the separate nullopt.
        const auto ordem = [&]() -> std::optional<QString> {
            if (alvo == meCodClifor)
                return QString();
            if (alvo == edNomeClifor)
                return QStringLiteral("Nome do Cliente/Fornecedo");
            if (alvo == edFantasia)
                return QStringLiteral("Fantasia/Cidade");
            if (alvo == edCPF)
                return QStringLiteral("Tipo/Cgc");
            return std::nullopt;
        }();
        if (ordem) {
            executaComAviso([&] { trocaOrdem(*ordem); });
            // Selecting is put off until the event loop runs again, because the box still has to
            // handle this focus event and, after a click, the mouse press that would move the
            // cursor and undo the selection.
            if (alvo == edNomeClifor || alvo == edFantasia)
                QTimer::singleShot(0, static_cast<QLineEdit*>(alvo), &QLineEdit::selectAll);
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int tecla = k->key();
        if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12 && k->modifiers() == Qt::NoModifier) {
            bool tratada = false;
            // tratada stays false when the logic does not want the key or when executa drops the
            // call because an action is running; the key then goes on to the checks below.
            executa([&] { tratada = logica_->FormKeyDown(tecla); });
            if (tratada)
                return true;
        }
        if (alvo == DBGrid1 && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
            // Enter on a client moves on to the first seller, or straight to the products button
            // when travaVendedor has disabled that box.
            DBEdit1->isEnabled() ? DBEdit1->setFocus() : BtnProdutos->setFocus();
            return true;
        }
        // A push button in a plain window answers to Space but not to Enter, so Enter is turned
        // into a click here, before enterAvanca gets the key.
        if (qobject_cast<QPushButton*>(alvo) && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
            static_cast<QPushButton*>(alvo)->click();
            return true;
        }
        if (enterAvanca(*this, e))
            return true;
    }
    return QWidget::eventFilter(alvo, e);
}

void TfoFrenteCaixaCliente::pesquisa(QLineEdit* edit)
{
    // An emptied box leaves the grid on its current row instead of jumping to the start.
    const QString texto = edit->text();
    if (texto.isEmpty())
        return;
    const int filial = contexto().FilialAtual;
    executaComAviso([&] {
        // The key values must match the fields of the index in force, so each branch changes the
        // order before seeking. The code search starts with the branch: at branch 2, typing 15
        // seeks {2, 15}. The CPF/CNPJ search puts a fixed 1 before the text.
        if (edit == meCodClifor) {
            trocaOrdem(QString());
            clientes_.FindNearest({filial, texto.toLongLong()});
        } else if (edit == edNomeClifor) {
            trocaOrdem(QStringLiteral("Nome do Cliente/Fornecedo"));
            clientes_.FindNearest({texto});
        } else if (edit == edFantasia) {
            trocaOrdem(QStringLiteral("Fantasia/Cidade"));
            clientes_.FindNearest({texto});
        } else {
            trocaOrdem(QStringLiteral("Tipo/Cgc"));
            clientes_.FindNearest({1, texto});
        }
    });
}

void TfoFrenteCaixaCliente::trocaOrdem(const QString& indice)
{
    // Searches call this on each keystroke; stopping here when the order is unchanged avoids
    // detaching and reloading the grid every time.
    if (clientes_.IndexName() == indice)
        return;
    // The grid reads the rows afresh in the new order, keeping its columns'
    // widths (detaching the rows takes the columns away).
    QList<int> larguras;
    for (int c = 0; c < DBGrid1->horizontalHeader()->count(); ++c)
        larguras << DBGrid1->horizontalHeader()->sectionSize(c);
    DBGrid1->setDataSource(nullptr);
    clientes_.SetIndexName(indice);
    DBGrid1->setDataSource(&clientes_);
    // Both limits are needed, since the number of columns after attaching again may differ from
    // the number of widths saved.
    for (int c = 0; c < larguras.size() && c < DBGrid1->horizontalHeader()->count(); ++c)
        DBGrid1->horizontalHeader()->resizeSection(c, larguras[c]);
}

void TfoFrenteCaixaCliente::mostraVendedor(QLineEdit* edit, QLabel* nome)
{
    // Runs at each change of the text, so typing 12 looks up seller 1 and then seller 12. Text
    // that is not a number is looked up as code 0.
    const QString texto = edit->text().trimmed();
    if (texto.isEmpty()) {
        nome->clear();
        return;
    }
    executaComAviso([&] {
        bancoEmpresa().garanteTabela(QStringLiteral("Vendedor"));
        nome->setText(bancoEmpresa()
                          .escalar(QStringLiteral("SELECT NOME_VENDE FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
                                   {contexto().FilialAtual, texto.toInt()})
                          .toString()
                          .trimmed());
    });
}

// --- What the logic asks ------------------------------------------------------

int TfoFrenteCaixaCliente::clienteSelecionado()
{
    // 0 stands for no client, both before the table opens and when the filter leaves no rows.
    if (!clientes_.Active() || clientes_.IsEmpty())
        return 0;
    return int(clientes_[QStringLiteral("Cod_Clifor")].AsInteger());
}

void TfoFrenteCaixaCliente::posicionaCliente(int codigo)
{
    for (QLineEdit* e : {meCodClifor, edNomeClifor, edFantasia, edCPF})
        e->clear();
    if (!clientes_.Active())
        return;
    // The seek below uses branch and code, which fit only the primary order, whatever order the
    // last search left.
    trocaOrdem(QString());
    clientes_.FindNearest({contexto().FilialAtual, codigo});
}

// An empty or non-numeric box yields 0, for this seller and the next.
int TfoFrenteCaixaCliente::vendedor1() { return DBEdit1->text().trimmed().toInt(); }
int TfoFrenteCaixaCliente::vendedor2() { return edVend2->text().trimmed().toInt(); }

void TfoFrenteCaixaCliente::travaVendedor(int codigo)
{
    // Code 0 empties the box instead of showing "0". The box is disabled in either case.
    DBEdit1->setText(codigo ? QString::number(codigo) : QString());
    DBEdit1->setEnabled(false);
}

int TfoFrenteCaixaCliente::operacao()
{
    for (int i = 0; i < 3; ++i)
        if (rgOperacao[i]->isChecked())
            return i;
    return 0;
}

void TfoFrenteCaixaCliente::foca(const QString& controle)
{
    // "dbVend" is the one name that differs from the widget's object name. An unknown, hidden or
    // disabled control is passed over, and the focus stays where it was.
    QWidget* w = controle == QLatin1String("dbVend") ? DBEdit1 : findChild<QWidget*>(controle);
    if (w && w->isVisible() && w->isEnabled())
        w->setFocus();
}

void TfoFrenteCaixaCliente::escreveNomePesquisa(const QString& texto)
{
    edNomeClifor->setText(texto);
    // setText does not emit textEdited, so the search has to be started by hand. The text is left
    // selected so that the next key typed replaces it.
    pesquisa(edNomeClifor);
    edNomeClifor->selectAll();
}

void TfoFrenteCaixaCliente::mostraFichaCadastral(int cliente, const QDate& inicio, const QDate& fim)
{
    TfoInfCadastrais ficha(this);
    ficha.edDataIni->setDate(inicio);
    ficha.edDataFim->setDate(fim);
    ficha.edPesq->setText(QString::number(cliente));
    // The search is run explicitly after the dates and the client are in place, so it works with
    // the full set of values.
    ficha.edPesqChange();
    ficha.exec();
}

ResumoDuplicatasCliente TfoFrenteCaixaCliente::mostraDuplicatasCliente(int cliente, bool todasLojas)
{
    ResumoDuplicatasCliente r;
    if (todasLojas) {
        TfoConsDupliCliente lojas(this);
        lojas.paraCliente(cliente);
        lojas.exec();
        // The totals are read from the shared resultadoLojas() only after the modal window has
        // closed. The other branch just shows its list, and r goes back as it was constructed.
        r.saldoAberto = resultadoLojas().SaldoAbertoLojas;
        r.maiorAtraso = resultadoLojas().MaiorAtrasoLojas;
    } else {
        TFoConsDupliCliFor duplicatas(this);
        duplicatas.abreParaCliente(cliente);
        duplicatas.exec();
    }
    return r;
}

bool TfoFrenteCaixaCliente::mostraFormulario(const QString& classe, const std::function<void(QObject&)>& prepara)
{
    // The result tells whether the form could be created, not how the user left it. A caller that
    // needs the outcome hooks the dialog through prepara, which runs before exec, as mostraSangria
    // does.
    if (!formularios().registrado(classe))
        return false;
    std::unique_ptr<QObject> tela(formularios().cria(classe));
    if (!tela)
        return false;
    if (prepara)
        prepara(*tela);
    if (auto* d = qobject_cast<QDialog*>(tela.get()))
        d->exec();
    return true;
}

void TfoFrenteCaixaCliente::mostraItens()
{
    // The client comes from the sale's header, not from the grid's current row, which may have
    // moved since. The state is passed by reference, so the item window works on the same sale
    // state as this one's logic.
    TFoFrenteCaixa itens(logica_->estado(), logica_->numero(), logica_->cabecalho().value(QStringLiteral("Cod_Clifor")).toInt(),
                         this);
    itens.exec();
}

void TfoFrenteCaixaCliente::emiteCarne() { mostraFormulario(QStringLiteral("EmiteCarne")); }
void TfoFrenteCaixaCliente::mostraOrcamento() { mostraFormulario(QStringLiteral("TfoOrcamento")); }
void TfoFrenteCaixaCliente::mostraCancelaCupom()
{
    mostraFormulario(QStringLiteral("TfoCancelaCupom"),
                     [this](QObject& o) {
                         // Values are handed over as Qt properties, so this class needs no
                         // knowledge of the form's type.
                         o.setProperty("ClienteUltimaVenda", logica_->estado().ClienteUltimaVenda);
                         o.setProperty("NumeroVenda", logica_->numero());
                     });
}
bool TfoFrenteCaixaCliente::mostraSangria()
{
    // Stays false if the form is not registered or is cancelled. Capturing the local by reference
    // holds because the dialog is run and destroyed inside mostraFormulario, before this method
    // returns.
    bool impressa = false;
    mostraFormulario(QStringLiteral("TfoEmiteAberturaSangria"), [&](QObject& o) {
        // The voucher closes accepted only once the printer took it.
        if (auto* d = qobject_cast<QDialog*>(&o))
            connect(d, &QDialog::accepted, this, [&impressa] { impressa = true; });
    });
    return impressa;
}
void TfoFrenteCaixaCliente::mostraAdministracaoTef() { PagaTEF(QStringLiteral("ADM"), Moeda(), nullptr); }

std::optional<QString> TfoFrenteCaixaCliente::escolheGerenciador()
{
    TfoEscolheGP w(this);
    // Cancelling and accepting without a choice are the same to the caller: no value.
    if (dialogos().executa(w) != QDialog::Accepted || w.escolhido.isEmpty())
        return std::nullopt;
    return w.escolhido;
}

void TfoFrenteCaixaCliente::espera(int ms)
{
    // The printer finishes its work; the window repaints but takes no keys.
    QElapsedTimer t;
    t.start();
    // The sleep keeps the loop from spinning when no events are waiting. Time is checked once per
    // turn, so the wait can run slightly over: at 99 of 100 ms another full turn still starts.
    // Zero or less returns at once. Excluded keys are held back by Qt, not discarded, and arrive
    // afterwards.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(20);
    }
}

void TfoFrenteCaixaCliente::habilitaBotoes(bool f9, bool f10)
{
    // This governs the buttons only; the F9 and F10 keys reach the logic through FormKeyDown
    // without passing through them.
    BtnProdutos->setEnabled(f9);
    Button2->setEnabled(f10);
}

void TfoFrenteCaixaCliente::fecha()
{
    // The flag tells closeEvent that the close was requested through this method, so it does not
    // call Button2Click a second time.
    fechando_ = true;
    close();
    fechando_ = false;
}

void registraFormularioFrenteCaixa()
{
    formularios().registra(QStringLiteral("TfoFrenteCaixaCliente"), [] { return new TfoFrenteCaixaCliente; });
}

} // namespace krav
