/*
 * Holds the windows for service orders: the registry with its client grid and history dialog, the
 * print screen, the list of a period, and the log of contacts with clients. The widgets mostly
 * pass choices on to logic objects and repaint from what those report, so the search order and the
 * current row live in the logic and its data sets. Grids borrow data sets they do not own, which
 * is why the destructors detach them. The print screen and the contact log load their data on the
 * first show. The function at the end registers four of the windows by name.
 */
#include "orders/orcamentos/TFoCadOrdServ.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "print/motor_impressao.h"
#include "ui/campo_dados.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"
#include "ui/titulos_amarelos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

// Sets the column titles of an open data set from pairs of field name and title. A field that is
// not found is skipped, so one missing column does not stop the others. Titles are read as UTF-8
// because they hold letters such as "º" and "ó".
void titulos(DataSet& d, std::initializer_list<std::pair<const char*, const char*>> t)
{
    for (const auto& [c, r] : t)
        if (Field* f = d.FindField(QString::fromLatin1(c)))
            f->DisplayLabel = QString::fromUtf8(r);
}

/// Enter moves to the next control, except on a button (which it presses).
bool enterAvanca(QWidget* janela, QKeyEvent* e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !qobject_cast<QPushButton*>(janela->focusWidget());
}

} // namespace

// ---- the registry ---------------------------------------------------------------------

TFoCadOrdServ::TFoCadOrdServ(QWidget* parent) : FormCabecalhoItens(std::make_unique<OrdemServicoLogica>(), parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Ordem Pesquisa"), this));
    ComboBoxOSC = new QComboBox(this);
    ComboBoxOSC->setObjectName(QStringLiteral("ComboBoxOSC"));
    ComboBoxOSC->addItems({QStringLiteral("Nº O.Serviço"), QStringLiteral("Nome Cliente"), QStringLiteral("Fone Cliente"),
                           QStringLiteral("Ficha Entrada")});
    linha->addWidget(ComboBoxOSC);
    linha->addWidget(new QLabel(QStringLiteral("Pesquisar por"), this));
    EditOSC = new QLineEdit(this);
    EditOSC->setObjectName(QStringLiteral("EditOSC"));
    linha->addWidget(EditOSC, 1);
    CkNaoExecutadas = new QCheckBox(QStringLiteral("Mostra somente não executadas"), this);
    linha->addWidget(CkNaoExecutadas);
    Button6 = new QPushButton(QStringLiteral("Consultar"), this);
    Button6->setAutoDefault(false);
    linha->addWidget(Button6);
    // The search row goes to the top of the first page, above the list it searches, provided that
    // page is laid out as a vertical box.
    if (Paginas)
        if (auto* caixa = qobject_cast<QVBoxLayout*>(Paginas->widget(0)->layout()))
            caixa->insertLayout(0, linha);
    Button1 = new QPushButton(QStringLiteral("Gerar Pedido"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    // The button is placed among the base form's commands, and the tab order is set to match,
    // following "Excluir".
    LinhaBotoes->insertWidget(3, Button1);
    setTabOrder(BotaoExcluir, Button1);

    auto* listas = new QHBoxLayout;
    listas->addWidget(new QLabel(QStringLiteral("Listas"), ExtrasItem));
    CbxListaPrecoItemOs = new QComboBox(ExtrasItem);
    CbxListaPrecoItemOs->setObjectName(QStringLiteral("CbxListaPrecoItemOs"));
    // The list number travels as item data, because positions start at 0: "Lista 1" stands at
    // position 0 and carries 1. The handler reads the data, not the position. Position -1 then
    // leaves the box without a choice.
    for (int i = 1; i <= 10; ++i)
        CbxListaPrecoItemOs->addItem(QStringLiteral("Lista %1").arg(i), i);
    CbxListaPrecoItemOs->setCurrentIndex(-1);
    listas->addWidget(CbxListaPrecoItemOs, 1);
    static_cast<QVBoxLayout*>(ExtrasItem->layout())->addLayout(listas);

    // Connected after the entries were added, so filling the box does not call the logic. clear()
    // does not emit textEdited, so changing the order empties the field without starting a search
    // for an empty text.
    connect(ComboBoxOSC, &QComboBox::currentIndexChanged, this, [this](int i) {
        ordem().mudaOrdemLista(i);
        EditOSC->clear();
        EditOSC->setFocus();
    });
    connect(EditOSC, &QLineEdit::textEdited, this, [this](const QString& t) { ordem().pesquisaLista(t); });
    // Ticking the box only stores the flag; the list is not read again here but when "Consultar"
    // calls atualizaLista.
    connect(CkNaoExecutadas, &QCheckBox::toggled, this, [this](bool s) { ordem().somenteNaoExecutadas = s; });
    connect(Button6, &QPushButton::clicked, this, [this] { ordem().atualizaLista(); });
    connect(Button1, &QPushButton::clicked, this, [this] {
        // Disabled while the order is generated, so a second click during a message box or other
        // event processing cannot start another one. Only a positive number counts as a generated
        // order and is announced.
        Button1->setEnabled(false);
        const int n = ordem().geraPedido();
        Button1->setEnabled(true);
        if (n > 0)
            dialogos().informa(QStringLiteral("Pedido gerado: %1").arg(n));
    });
    // activated comes from a choice by the user, so setting the position by code, as with -1
    // above, does not reach escolheLista.
    connect(CbxListaPrecoItemOs, &QComboBox::activated, this,
            [this](int i) { ordem().escolheLista(CbxListaPrecoItemOs->itemData(i).toInt()); });

    // The client grid on the order's page: a title click orders it, the
    // search follows that order, a double click (or Enter) takes the client.
    auto* grupoCliente = new QWidget(this);
    grupoCliente->setObjectName(QStringLiteral("PainelClientes"));
    auto* gc = new QVBoxLayout(grupoCliente);
    gc->setContentsMargins(0, 0, 0, 0);
    auto* buscaCliente = new QHBoxLayout;
    buscaCliente->addWidget(new QLabel(QStringLiteral("Pesquisar"), grupoCliente));
    Edit2 = new QLineEdit(grupoCliente);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    buscaCliente->addWidget(Edit2, 1);
    Button4 = new QPushButton(QStringLiteral("Histórico"), grupoCliente);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setAutoDefault(false);
    buscaCliente->addWidget(Button4);
    gc->addLayout(buscaCliente);
    DBGrid1 = new GradeDados(grupoCliente);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    titulosClientes_ = new TitulosAmarelos(DBGrid1);
    DBGrid1->setTitulos(titulosClientes_);
    // Column 0, the code, is marked as the one in order. The column positions double as the order
    // numbers handed to mudaOrdemClientes, so adding or moving a column in setCampos means
    // changing that mapping too.
    titulosClientes_->amarela = 0;
    DBGrid1->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("NOME")});
    DBGrid1->modelo().setTitulo(QStringLiteral("Cod_Clifor"), QStringLiteral("Código"));
    DBGrid1->modelo().setTitulo(QStringLiteral("NOME"), QStringLiteral("Nome"));
    DBGrid1->setDataSource(&ordem().Clientes());
    DBGrid1->setEnterEscolhe(true);
    DBGrid1->setMinimumHeight(150);
    gc->addWidget(DBGrid1, 1);
    titulosClientes_->setStretchLastSection(true);
    // Above the client's name it fills, as the clerk meets them.
    QFormLayout* forma = nullptr;
    // getWidgetPosition writes -1 for a widget that is not in the layout it is asked about, so
    // each form of the page is tried until one gives a row. The role is required by the call but
    // not used.
    int linhaCliente = -1;
    if (QWidget* rotulo = findChild<QWidget*>(QStringLiteral("RotuloEdNomeCliente")))
        if (QWidget* pagina = rotulo->parentWidget())
            for (QFormLayout* f : pagina->findChildren<QFormLayout*>()) {
                QFormLayout::ItemRole papel;
                f->getWidgetPosition(rotulo, &linhaCliente, &papel);
                if (linhaCliente >= 0) {
                    forma = f;
                    break;
                }
            }
    // Inserting at the label's own row pushes the label down: if it stood in row 2, the client
    // grid takes row 2 and the name moves to row 3. Without such a form the grid goes at the end
    // of the window's layout.
    if (forma)
        forma->insertRow(linhaCliente, QStringLiteral("Clientes"), grupoCliente);
    else
        layout()->addWidget(grupoCliente);
    // Columns 0 and 1 are the two that have an order. The logic is told first, then the yellow
    // mark is moved and the header asked to repaint, since assigning the mark is not relied on to
    // redraw it.
    connect(titulosClientes_, &QHeaderView::sectionClicked, this, [this](int coluna) {
        if (coluna < 0 || coluna > 1)
            return;
        ordem().mudaOrdemClientes(coluna);
        titulosClientes_->amarela = coluna;
        titulosClientes_->viewport()->update();
    });
    // The filter lets eventFilter see the field receive the focus, which is where the previous
    // search text is cleared.
    Edit2->installEventFilter(this);
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& t) { ordem().pesquisaCliente(t); });
    // Keys walk the page in its order: the date, the client search and
    // grid, "Histórico", then the client's name.
    DBGrid1->setTabKeyNavigation(false);
    QWidget* data = controle(QStringLiteral("EdData"));
    QWidget* nome = controle(QStringLiteral("EdNomeCliente"));
    // Each setTabOrder call links one pair, so the chain is built from the date to the name in
    // sequence. If either end is missing the default order is left alone.
    if (data && nome) {
        setTabOrder(data, Edit2);
        setTabOrder(Edit2, DBGrid1);
        setTabOrder(DBGrid1, Button4);
        setTabOrder(Button4, nome);
    }
    // Shared by the double click; Enter follows the same steps in eventFilter. The focus moves to
    // the client's name only when the logic accepted the choice, otherwise it stays on the grid.
    const auto escolhe = [this] {
        if (ordem().escolheClienteDaGrade())
            if (QWidget* w = controle(QStringLiteral("EdNomeCliente")))
                w->setFocus();
    };
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, escolhe);
    DBGrid1->installEventFilter(this);
    // abreHistorico must succeed first, because the dialog shows the Historico data set of the
    // same logic object and does not open it. The dialog lives on the stack, so it is gone, and
    // its handlers detached, before the focus returns to the grid.
    connect(Button4, &QPushButton::clicked, this, [this] {
        if (!ordem().abreHistorico())
            return;
        TfoHistoricoOS h(ordem(), this);
        dialogos().executa(h);
        DBGrid1->setFocus();
    });

    // The logic decides when to print and calls back with branch and number; the print engine and
    // the installation number are supplied here, so the logic needs no knowledge of them.
    ordem().imprime = [this](int filial, int numero) {
        executaComAviso([&] {
            ImprimeOrdemServico(motorImpressao(), logica().Tabela.banco(), filial, numero, contexto().FatModNf);
        });
    };
}

// The client data set belongs to the logic object held by the base form. The grid is detached
// here, before the base destructors release that object and the child widgets.
TFoCadOrdServ::~TFoCadOrdServ() { DBGrid1->setDataSource(nullptr); }

// Visibility and the list box are evaluated at each show, not just once in the constructor, so
// they follow what the logic permits at that time.
void TFoCadOrdServ::showEvent(QShowEvent* e)
{
    FormCabecalhoItens::showEvent(e);
    Button1->setVisible(ordem().permiteGerarPedido() && !ordem().editando());
    CbxListaPrecoItemOs->setEnabled(ordem().listaPrecoHabilitada());
}

// After the base form has adjusted its own controls, "Gerar Pedido" is hidden during an edit or
// when it is not permitted. The yellow title is taken from the logic again, so it agrees with the
// order in force even if that was changed without a title click.
void TFoCadOrdServ::estadoMudou(bool editando)
{
    FormCabecalhoItens::estadoMudou(editando);
    if (Button1)
        Button1->setVisible(!editando && ordem().permiteGerarPedido());
    if (titulosClientes_) {
        titulosClientes_->amarela = ordem().ordemClientes();
        titulosClientes_->viewport()->update();
    }
}

bool TFoCadOrdServ::eventFilter(QObject* alvo, QEvent* e)
{
    // The search is cleared on entry; Enter on the grid takes the client.
    if (alvo == Edit2 && e->type() == QEvent::FocusIn)
        Edit2->clear();
    // Enter is consumed whether or not a client was taken, so neither the grid nor the dialog acts
    // on it. The focus event above is not consumed, because the field still has to receive it.
    if (alvo == DBGrid1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (ordem().escolheClienteDaGrade())
                if (QWidget* w = controle(QStringLiteral("EdNomeCliente")))
                    w->setFocus();
            return true;
        }
    }
    return FormCabecalhoItens::eventFilter(alvo, e);
}

// Shows the history that the logic has already opened for one client: a read-only grid of visits
// and, below it, the service text of the current row. The dialog keeps a reference to the logic,
// which must outlive it.
TfoHistoricoOS::TfoHistoricoOS(OrdemServicoLogica& os, QWidget* pai) : QDialog(pai), os_(os)
{
    setObjectName(QStringLiteral("TfoHistoricoOS"));
    setWindowTitle(QStringLiteral("Histórico"));
    auto* raiz = new QVBoxLayout(this);
    LbCliente = new QLabel(os.nomeClienteHistorico(), this);
    LbCliente->setObjectName(QStringLiteral("LbCliente"));
    QFont negrito = LbCliente->font();
    negrito.setBold(true);
    LbCliente->setFont(negrito);
    raiz->addWidget(LbCliente);
    GradeHistorico = new GradeDados(this);
    GradeHistorico->setObjectName(QStringLiteral("GradeHistorico"));
    GradeHistorico->setSelectionBehavior(QAbstractItemView::SelectRows);
    GradeHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GradeHistorico->setCampos({QStringLiteral("Data_Cad"), QStringLiteral("Descr_Equip"), QStringLiteral("Nome_Exec")});
    GradeHistorico->modelo().setTitulo(QStringLiteral("Data_Cad"), QStringLiteral("Data"));
    GradeHistorico->modelo().setTitulo(QStringLiteral("Descr_Equip"), QStringLiteral("Equipamento"));
    GradeHistorico->modelo().setTitulo(QStringLiteral("Nome_Exec"), QStringLiteral("Executante"));
    GradeHistorico->setDataSource(&os.Historico);
    raiz->addWidget(GradeHistorico, 2);
    MemoServExec = new QPlainTextEdit(this);
    MemoServExec->setObjectName(QStringLiteral("MemoServExec"));
    MemoServExec->setReadOnly(true);
    // Tab leaves the memo for the next control; by default a multi-line text field keeps the Tab
    // key for itself.
    MemoServExec->setTabChangesFocus(true);
    raiz->addWidget(MemoServExec, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    Button5 = new QPushButton(QStringLiteral("Fechar"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    botoes->addWidget(Button5);
    raiz->addLayout(botoes);
    connect(Button5, &QPushButton::clicked, this, &QDialog::accept);
    // Serves as scroll handler and for the first display. With a closed or empty data set the memo
    // is emptied, so no text from a former row stays behind.
    const auto mostraServico = [this](DataSet& d) {
        MemoServExec->setPlainText(d.Active() && !d.IsEmpty() ? d[QStringLiteral("Serv_Exec")].AsString() : QString());
    };
    os.Historico.AfterScroll = mostraServico;
    // The data set was opened before the handler was attached, so the first row's text has to be
    // shown by a direct call.
    mostraServico(os.Historico);
    resize(720, 460);
}

// The data set lives on after the dialog, and its handler captured `this`; leaving the handler in
// place would make the next scroll write to a destroyed memo.
TfoHistoricoOS::~TfoHistoricoOS()
{
    os_.Historico.AfterScroll = nullptr;
    GradeHistorico->setDataSource(nullptr);
}

// ---- the print screen --------------------------------------------------------------------

namespace {
// The positions match the entries of the order box. Name and telephone are followed by the order
// number, so several orders of one client stand in a fixed sequence.
const char* const kOrdensEmissao[] = {"o.Num_OS", "c.NOME, o.Num_OS", "c.TELEFONE1, o.Num_OS"};
}

EmissaoOrdServLogica::EmissaoOrdServLogica(Banco* banco) : Lista(banco) {}

// Opening is left to mudaOrdem, which reports no result, so success is read from the data set
// itself: open and with at least one row.
bool EmissaoOrdServLogica::FormShow()
{
    mudaOrdem(0);
    return Lista.Active() && !Lista.IsEmpty();
}

// Closes the list and opens it again with another sort, so the row that was current is not kept.
// An index outside 0 to 2, such as -1 for no selection, leaves the list untouched.
void EmissaoOrdServLogica::mudaOrdem(int i)
{
    if (i < 0 || i > 2)
        return;
    ordem = i;
    executaComAviso([&] {
        garanteTabelasOrcamentos(Lista.banco());
        Lista.Close();
        // The sort columns are joined into the text because a bound parameter cannot name columns;
        // they come from the fixed table above, never from user input. The branch is bound. The
        // inner join drops orders whose client is not in Clifor for the same branch.
        Lista.SetSQL(QStringLiteral("SELECT o.Filial, o.Num_OS, o.Data_Cad, c.NOME, c.TELEFONE1"
                                    "  FROM OrdSer_C o"
                                    "  JOIN Clifor c ON c.Filial = o.Filial AND c.Cod_Clifor = o.Cod_CliFor"
                                    " WHERE o.Filial = :Filial ORDER BY ")
                     + QString::fromLatin1(kOrdensEmissao[i]));
        Lista.ParamByName(QStringLiteral("Filial"), contexto().FilialAtual);
        Lista.Open();
    });
}

// A number must match in full: "12" finds order 12 and not 120, and "12a" finds nothing because it
// does not convert. A name or telephone matches by its beginning, so "Mar" can find "Maria". False
// also covers an empty text and a closed list.
bool EmissaoOrdServLogica::pesquisa(const QString& texto)
{
    if (texto.isEmpty() || !Lista.Active())
        return false;
    bool achou = false;
    executaComAviso([&] {
        if (ordem == 0) {
            bool ok = false;
            const int n = texto.trimmed().toInt(&ok);
            achou = ok && Lista.Locate(QStringLiteral("Num_OS"), QVariantList{n});
        } else
            achou = Lista.Locate(ordem == 1 ? QStringLiteral("NOME") : QStringLiteral("TELEFONE1"), QVariantList{texto}, loPartialKey);
    });
    return achou;
}

// Prints the order on the current row, with the number of copies last stored in the logic. `ok`
// starts as false, so a block that breaks off before the print returns counts as not printed.
bool EmissaoOrdServLogica::BtnOKClick()
{
    if (!Lista.Active() || Lista.IsEmpty())
        return false;
    bool ok = false;
    executaComAviso([&] {
        ok = ImprimeEmissaoOrdemServico(motorImpressao(), Lista.banco(), contexto().FilialAtual,
                                        int(Lista[QStringLiteral("Num_OS")].AsInteger()), contexto().FatModNf, copias);
    });
    return ok;
}

TFoEmissaoOrdServ::TFoEmissaoOrdServ(QWidget* parent) : QDialog(parent), logica_(std::make_unique<EmissaoOrdServLogica>())
{
    setObjectName(QStringLiteral("FoEmissaoOrdServ"));
    setWindowTitle(QStringLiteral("Emissão de Ordens de Serviço"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Ordem Pesquisa"), this));
    ComboBoxOSC = new QComboBox(this);
    ComboBoxOSC->addItems({QStringLiteral("Nº O.Serviço"), QStringLiteral("Nome Cliente"), QStringLiteral("Fone Cliente")});
    busca->addWidget(ComboBoxOSC);
    busca->addWidget(new QLabel(QStringLiteral("Pesquizar"), this));
    EditOSC = new QLineEdit(this);
    busca->addWidget(EditOSC, 1);
    raiz->addLayout(busca);
    DBGridOS = new GradeDados(this);
    DBGridOS->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridOS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridOS->setCampos({QStringLiteral("Num_OS"), QStringLiteral("Data_Cad"), QStringLiteral("NOME"), QStringLiteral("TELEFONE1")});
    // Every change of order reopens the list, so the titles are applied after each opening instead
    // of once.
    logica_->Lista.AfterOpen = [](DataSet& d) {
        titulos(d, {{"Num_OS", "Nº O.Serv."}, {"Data_Cad", "Data"}, {"NOME", "Nome Cliente"}, {"TELEFONE1", "Fone Cliente"}});
    };
    DBGridOS->setDataSource(&logica_->Lista);
    raiz->addWidget(DBGridOS, 1);
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Quantidade de Cópias"), this));
    SpinEditQtdCop = new QSpinBox(this);
    SpinEditQtdCop->setRange(-999, 999);
    SpinEditQtdCop->setValue(1);
    linha->addWidget(SpinEditQtdCop);
    linha->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    for (QPushButton* b : {BtnOK, BtnCancelar}) {
        b->setAutoDefault(true);
        linha->addWidget(b);
    }
    raiz->addLayout(linha);
    // Connected after the box was filled, so the list is not opened during construction; FormShow
    // does that on the first show.
    connect(ComboBoxOSC, &QComboBox::currentIndexChanged, this, [this](int i) {
        logica_->mudaOrdem(i);
        EditOSC->clear();
        EditOSC->setFocus();
    });
    connect(EditOSC, &QLineEdit::textEdited, this, [this](const QString& t) { logica_->pesquisa(t); });
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        // The copies are read at the click, just before printing; the spin box is not followed
        // while it changes.
        logica_->copias = SpinEditQtdCop->value();
        logica_->BtnOKClick();
        DBGridOS->setFocus();
    });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::close);
    resize(760, 480);
}

// The list is inside logica_, a member destroyed before QWidget deletes the grid, so the grid is
// detached first.
TFoEmissaoOrdServ::~TFoEmissaoOrdServ() { DBGridOS->setDataSource(nullptr); }

// The show event can come more than once. The first one opens the list and enables "OK" if there
// are rows; later ones must not send the user back to number order.
void TFoEmissaoOrdServ::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    BtnOK->setEnabled(logica_->FormShow());
    DBGridOS->setFocus();
}

// Enter is kept from QDialog while a field has the focus, since it would press the default button
// there and could print.
void TFoEmissaoOrdServ::keyPressEvent(QKeyEvent* e)
{
    if (enterAvanca(this, e))
        focusNextChild();
    else
        QDialog::keyPressEvent(e);
}

// ---- the list of a period -------------------------------------------------------------------

TfoRelOrdensServico::TfoRelOrdensServico(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("foRelOrdensServico"));
    setWindowTitle(QStringLiteral("Relação de Ordens de Serviço"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* datas = new QHBoxLayout;
    // Builds a label and a date field and returns the field. With this mask text() keeps the
    // slashes and drops the blanks, so an untouched field reads as "//" and not as an empty text.
    const auto data = [&](const QString& rotulo) {
        datas->addWidget(new QLabel(rotulo, this));
        auto* e = new QLineEdit(this);
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setMaximumWidth(100);
        datas->addWidget(e);
        return e;
    };
    EdInicial = data(QStringLiteral("Entrada Inicial"));
    EdFinal = data(QStringLiteral("Entrada Final"));
    EdInicial->setObjectName(QStringLiteral("EdInicial"));
    EdFinal->setObjectName(QStringLiteral("EdFinal"));
    raiz->addLayout(datas);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(new QLabel(QStringLiteral("Tipo"), this));
    CbTipo = new QComboBox(this);
    // The position is cast straight to TipoRelacaoOrdens in Button1Click, so the entries must stay
    // in the sequence of that type's values.
    CbTipo->addItems({QStringLiteral("Em Aberto"), QStringLiteral("Faturadas"), QStringLiteral("Todas")});
    tipo->addWidget(CbTipo, 1);
    raiz->addLayout(tipo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    BtnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    for (QPushButton* b : {Button1, BtnFechar}) {
        b->setAutoDefault(true);
        botoes->addWidget(b);
    }
    raiz->addLayout(botoes);
    // The window closes after a successful print; a wrong date or a failed print leaves it open
    // with the entries intact.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (Button1Click())
            close();
    });
    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::close);
}

bool TfoRelOrdensServico::Button1Click()
{
    QDate inicio, fim;
    // Both dates are converted before anything is printed. The first that cannot be converted
    // shows its message and ends the method, so the print call receives two converted dates.
    try {
        inicio = StrToDate(EdInicial->text());
        fim = StrToDate(EdFinal->text());
    } catch (const ErroConversao& e) {
        dialogos().erro(e.mensagem());
        return false;
    }
    const auto tipo = static_cast<TipoRelacaoOrdens>(CbTipo->currentIndex());
    bool ok = false;
    executaComAviso([&] {
        ok = ImprimeRelacaoOrdensServico(motorImpressao(), bancoEmpresa(), contexto().FilialAtual, inicio, fim, tipo);
    });
    return ok;
}

void TfoRelOrdensServico::keyPressEvent(QKeyEvent* e)
{
    if (enterAvanca(this, e))
        focusNextChild();
    else
        QDialog::keyPressEvent(e);
}

// ---- the contact log --------------------------------------------------------------------------

TFoCadContatoCliente::TFoCadContatoCliente(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FoCadContatoCliente"));
    setWindowTitle(QStringLiteral("Cadastro de Cotatos com Clientes"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* painel = new QHBoxLayout;
    painel->addWidget(new QLabel(QStringLiteral("Vendedor"), this));
    CbVendedor = new QComboBox(this);
    CbVendedor->setObjectName(QStringLiteral("CbVendedor"));
    painel->addWidget(CbVendedor, 1);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    BtnImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    for (QPushButton* b : {BtnOK, BtnFechar, BtnImprimir}) {
        b->setAutoDefault(true);
        painel->addWidget(b);
    }
    raiz->addLayout(painel);

    Contatos = new FormCabecalhoItens(std::make_unique<ContatoClienteLogica>(), this);
    // The contact form is a window by default; these flags make it an ordinary child that can be a
    // page of the stack.
    Contatos->setWindowFlags(Qt::Widget);
    // Page 0 holds the clients and page 1 the contacts; the handlers below switch by these
    // numbers, which come from the sequence of the addWidget calls.
    Paginas = new QStackedWidget(this);
    auto* clientes = new QWidget(Paginas);
    auto* cl = new QVBoxLayout(clientes);
    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Ordem"), clientes));
    CbOrdem = new QComboBox(clientes);
    CbOrdem->addItems({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Cidade")});
    busca->addWidget(CbOrdem);
    busca->addWidget(new QLabel(QStringLiteral("Pesquizar"), clientes));
    EdPesquisa = new QLineEdit(clientes);
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    busca->addWidget(EdPesquisa, 1);
    CkSomenteComContatos = new QCheckBox(QStringLiteral("Somente clientes com contatos"), clientes);
    busca->addWidget(CkSomenteComContatos);
    cl->addLayout(busca);
    GradeClientes = new GradeDados(clientes);
    GradeClientes->setObjectName(QStringLiteral("GradeClientes"));
    GradeClientes->setSelectionBehavior(QAbstractItemView::SelectRows);
    GradeClientes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A title click orders the list by its column, painted yellow.
    auto* titulosClientes = new TitulosAmarelos(GradeClientes);
    GradeClientes->setTitulos(titulosClientes);
    titulosClientes->amarela = 0;
    // The columns stand in the same sequence as the entries of CbOrdem, so a column number can be
    // used as an order number: 1 is the name in both.
    GradeClientes->setCampos({QStringLiteral("COD_CLIFOR"), QStringLiteral("NOME"), QStringLiteral("CIDADE")});
    GradeClientes->setEnterEscolhe(true);
    cl->addWidget(GradeClientes, 1);
    auto* bc = new QHBoxLayout;
    BtnContatos = new QPushButton(QStringLiteral("Contatos"), clientes);
    BtnVoltarVendedor = new QPushButton(QStringLiteral("Voltar"), clientes);
    for (QPushButton* b : {BtnContatos, BtnVoltarVendedor}) {
        b->setAutoDefault(true);
        bc->addWidget(b);
    }
    bc->addStretch(1);
    cl->addLayout(bc);
    Paginas->addWidget(clientes);
    Paginas->addWidget(Contatos);
    raiz->addWidget(Paginas, 1);
    BtnVoltarClientes = new QPushButton(QStringLiteral("Voltar"), Contatos);
    BtnVoltarClientes->setAutoDefault(false);
    // The button is placed by the position of "Itens" instead of a fixed number, so it stays
    // beside it if commands are added before.
    Contatos->LinhaBotoes->insertWidget(Contatos->LinhaBotoes->indexOf(Contatos->BotaoItens) + 1, BtnVoltarClientes);
    setTabOrder(Contatos->BotaoItens, BtnVoltarClientes);
    Contatos->BotaoFechar->hide();

    ContatoClienteLogica& l = logica();
    // "Voltar" to the clients stands with the list's commands: at rest
    // while a contact or the items are open.
    const auto aoMudarEstado = l.aoMudarEstado;
    // The logic has a single slot for this event, already used by the embedded form. The former
    // handler is kept and called first, otherwise the form would stop following changes of state.
    l.aoMudarEstado = [this, aoMudarEstado] {
        if (aoMudarEstado)
            aoMudarEstado();
        BtnVoltarClientes->setEnabled(!logica().editando() && !logica().mostrandoItens());
    };
    l.Clientes.AfterOpen = [](DataSet& d) { titulos(d, {{"COD_CLIFOR", "Código"}, {"NOME", "Nome"}, {"CIDADE", "Cidade"}}); };
    // Moving through the clients selects each one in the logic as it becomes current. During an
    // edit this is held back, so the contact being written does not change client.
    l.Clientes.AfterScroll = [this](DataSet&) {
        if (!logica().editando())
            logica().escolheCliente();
    };
    GradeClientes->setDataSource(&l.Clientes);
    GradeClientes->installEventFilter(this);
    EdPesquisa->installEventFilter(this);

    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::close);
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        // The seller's code is stored first because okVendedor takes no argument and judges what
        // the logic holds. If it refuses, the seller panel stays active.
        logica().vendedor = CbVendedor->currentData().toInt();
        if (!logica().okVendedor())
            return;
        // The list starts in code order again, its title the yellow one.
        {
            // Blocked so that resetting the box does not run its handler and order the clients
            // again. The handler would also have moved the yellow title, which is why that is done
            // by hand below.
            const QSignalBlocker b(CbOrdem);
            CbOrdem->setCurrentIndex(0);
        }
        if (auto* t = dynamic_cast<TitulosAmarelos*>(GradeClientes->horizontalHeader())) {
            t->amarela = 0;
            t->viewport()->update();
        }
        // This enables the pages, and it has to come before setFocus, as a disabled field cannot
        // take the focus.
        mostraVendedor(false);
        EdPesquisa->setFocus();
    });
    connect(BtnImprimir, &QPushButton::clicked, this, [this] {
        if (ImprimeAgendaContatos(motorImpressao(), logica().Tabela.banco(), QDate::currentDate()))
            close();
    });
    // The yellow title is set from the order the logic reports back, not from the index itself, so
    // the mark shows the order really in force.
    connect(CbOrdem, &QComboBox::currentIndexChanged, this, [this, titulosClientes](int i) {
        logica().mudaOrdemClientes(i);
        titulosClientes->amarela = logica().ordemClientes;
        titulosClientes->viewport()->update();
    });
    // A title click goes through the box, whose handler does the ordering, so box and title stay
    // in step. Clicking the column already in order changes no index and therefore does nothing.
    connect(titulosClientes, &QHeaderView::sectionClicked, this, [this](int coluna) {
        if (coluna >= 0 && coluna < CbOrdem->count())
            CbOrdem->setCurrentIndex(coluna);
    });
    connect(EdPesquisa, &QLineEdit::textEdited, this, [this](const QString& t) { logica().pesquisaCliente(t); });
    // Unlike the filter of the service orders, which waits for "Consultar", this one refreshes the
    // list at once.
    connect(CkSomenteComContatos, &QCheckBox::toggled, this, [this](bool s) {
        logica().somenteComContatos = s;
        logica().AtualizaClientesContato();
    });
    // The contacts page is shown only after the logic has accepted the current client. The button,
    // a double click and, through the button, Enter all end here.
    const auto contatos = [this] {
        if (!logica().escolheCliente())
            return;
        Paginas->setCurrentIndex(1);
        Contatos->Grade->setFocus();
    };
    connect(BtnContatos, &QPushButton::clicked, this, contatos);
    connect(GradeClientes, &QAbstractItemView::doubleClicked, this, contatos);
    connect(BtnVoltarVendedor, &QPushButton::clicked, this, [this] { mostraVendedor(true); });
    connect(BtnVoltarClientes, &QPushButton::clicked, this, [this] {
        // Going back is refused while a contact is in edit or the items are shown, even if the
        // button should still be enabled at that moment.
        if (logica().editando() || logica().mostrandoItens())
            return;
        Paginas->setCurrentIndex(0);
        GradeClientes->setFocus();
    });
    resize(900, 600);
}

// The client list belongs to the logic inside the embedded form. Form and grid are both deleted as
// children after this body, so the grid is detached now.
TFoCadContatoCliente::~TFoCadContatoCliente() { GradeClientes->setDataSource(nullptr); }

// The cast holds because the constructor gives the form a ContatoClienteLogica; putting another
// logic there would break it.
ContatoClienteLogica& TFoCadContatoCliente::logica() { return static_cast<ContatoClienteLogica&>(Contatos->logica()); }

// Switches between two states that exclude each other: the seller panel active with the pages
// disabled, or the pages active on the client list. Pages are disabled, not hidden, while a seller
// is chosen.
void TFoCadContatoCliente::mostraVendedor(bool sim)
{
    for (QWidget* w : {static_cast<QWidget*>(CbVendedor), static_cast<QWidget*>(BtnOK), static_cast<QWidget*>(BtnImprimir)})
        w->setEnabled(sim);
    Paginas->setEnabled(!sim);
    if (!sim)
        Paginas->setCurrentIndex(0);
    else
        CbVendedor->setFocus();
}

void TFoCadContatoCliente::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    executaComAviso([&] {
        Banco& b = logica().Tabela.banco();
        garanteTabelasOrcamentos(b);
        // The sellers come by name, after a blank entry that carries code 0, so no seller is
        // chosen at first. The query runs after the tables are ensured, and mostraVendedor follows
        // even if the reading fails with a notice.
        QSqlQuery v = b.executa(QStringLiteral("SELECT Cod_Vende, NOME_VENDE FROM Vendedor WHERE Filial = ? ORDER BY NOME_VENDE"),
                                {FilialContatos});
        CbVendedor->addItem(QString(), 0);
        while (v.next())
            CbVendedor->addItem(v.value(1).toString().trimmed(), v.value(0).toInt());
    });
    mostraVendedor(true);
}

void TFoCadContatoCliente::keyPressEvent(QKeyEvent* e)
{
    // As every registry screen: "Fechar" closes it, Escape does not (the
    // dialog around the frame would otherwise take it from the seller panel).
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFoCadContatoCliente::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter in the search or on the grid acts as a click on "Contatos". click() does nothing
        // on a disabled button, and the key is consumed in either case, so QDialog does not press
        // its default button.
        if (enter && (alvo == GradeClientes || alvo == EdPesquisa)) {
            BtnContatos->click();
            return true;
        }
    }
    if (e->type() == QEvent::FocusIn && alvo == EdPesquisa)
        EdPesquisa->clear();
    return QDialog::eventFilter(alvo, e);
}

// Binds window names to functions that create them without a parent; each of the four deletes
// itself on closing. The history dialog is absent because it needs the logic of an open registry.
// This must run before a window is requested by name.
void registraFormulariosOrdensServico()
{
    formularios().registra(QStringLiteral("TFoCadOrdServ"), [] { return new TFoCadOrdServ; });
    formularios().registra(QStringLiteral("TFoEmissaoOrdServ"), [] { return new TFoEmissaoOrdServ; });
    formularios().registra(QStringLiteral("TfoRelOrdensServico"), [] { return new TfoRelOrdensServico; });
    formularios().registra(QStringLiteral("TFoCadContatoCliente"), [] { return new TFoCadContatoCliente; });
}

} // namespace krav
