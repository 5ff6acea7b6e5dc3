/*
 * Shows a client's open orders in a dialog and passes the chosen ones on to the invoice. The
 * window holds widgets only: the lists, current rows and amounts live in logica, the handlers call
 * it, and the mostra methods redraw the grids from it. Because redrawing fires the same signals as
 * the user's own moves, mostrando_ is set meanwhile and the grid handlers then ignore them. The
 * typed boxes go the other way, through leCaixas, which has to run before a transfer. How a line
 * is written is left to the transfere function that the opener installs, as abrePedidosAbertos
 * does.
 */
#include "invoicing/pedidos/TfoPedidosAbertos.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/pedidos/transferencia_nota.h"
#include "print/letras_alt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

// A grid for reading: it starts without rows, selects whole rows and refuses editing. The quantity
// grid SG is built separately because its cells must accept typing.
QTableWidget* novaGrade(QWidget* pai, const char* nome, const QStringList& titulos)
{
    auto* g = new QTableWidget(0, int(titulos.size()), pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(titulos);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    // Tab leaves the grid for the next control, as in every data grid of
    // the house, so the keyboard reaches the boxes and buttons after it.
    g->setTabKeyNavigation(false);
    return g;
}

QLineEdit* novaCaixa(QWidget* pai, const char* nome, bool leitura = false)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(leitura);
    return e;
}

// The name is looked up as written, with no change of case, so callers give it in upper case. A
// missing field shows as an empty cell.
QString texto(const LinhaPedido& l, const char* campo) { return l.value(QString::fromLatin1(campo)).toString(); }

// Two decimals with the thousands separator; the width of 10 only pads and is trimmed off again. A
// missing field shows as zero.
QString valor(const LinhaPedido& l, const char* campo)
{
    return Format(QStringLiteral("%10.2n"), {l.value(QString::fromLatin1(campo)).toDouble()}).trimmed();
}

/// The grid's rows, each a list's row, with the list's current row current.
void preenche(QTableWidget* g, const std::vector<LinhaPedido>& linhas, int atual,
              const std::function<QStringList(const LinhaPedido&)>& celulas)
{
    // Only the row count is reset: setItem deletes the item it replaces, so cells can be refilled
    // without clearing the grid first.
    g->setRowCount(int(linhas.size()));
    for (int r = 0; r < int(linhas.size()); ++r) {
        const QStringList c = celulas(linhas[size_t(r)]);
        for (int k = 0; k < c.size(); ++k)
            g->setItem(r, k, new QTableWidgetItem(c[k]));
    }
    // A negative row means the list has no current one, and the grid's own is left alone.
    // Otherwise this call can emit currentCellChanged, so callers set mostrando_ before filling.
    if (atual >= 0)
        g->setCurrentCell(atual, 0);
}

// Key_Return is the main key and Key_Enter the one on the numeric keypad; both must count.
bool enter(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

} // namespace

// Builds the widgets, connects them and only then lets FormShow load the client, so the first
// mostra finds every control in place. The labour form of the window differs in its names, its
// title and the hidden product name.
TfoMovFatPedidoParcial::TfoMovFatPedidoParcial(Banco& b, int cliente, QWidget* parent, bool maoDeObra) : QDialog(parent), logica(b)
{
    logica.maoDeObra = maoDeObra;
    setObjectName(maoDeObra ? QStringLiteral("TfoMovFatMObraPedidoParcial") : QStringLiteral("TfoMovFatPedidoParcial"));
    setWindowTitle(maoDeObra ? QStringLiteral("Mao de Obra do Cliente") : QStringLiteral("Pedidos do Cliente"));
    auto* raiz = new QVBoxLayout(this);

    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Pedido"), this));
    busca->addWidget(Edit3 = novaCaixa(this, "Edit3"));
    busca->addWidget(new QLabel(QStringLiteral("Ped. Cliente"), this));
    busca->addWidget(Edit4 = novaCaixa(this, "Edit4"));
    busca->addWidget(new QLabel(QStringLiteral("Emissão"), this));
    busca->addWidget(MaskEdit1 = novaCaixa(this, "MaskEdit1"));
    MaskEdit1->setInputMask(QStringLiteral("99/99/9999;_"));
    CheckBox1 = new QCheckBox(QStringLiteral("Mostrar todos"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    busca->addWidget(CheckBox1);
    raiz->addLayout(busca);

    DBGrid1 = novaGrade(this, "DBGrid1", {QStringLiteral("Pedido"), QStringLiteral("Hist"), QStringLiteral("Ped Cliente"),
                                          QStringLiteral("Entrega"), QStringLiteral("Tipo"), QStringLiteral("Valor"),
                                          QStringLiteral("Vendedor"), QStringLiteral("Emissão")});
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* obs = new QAction(QStringLiteral("Mostrar Observações do Pedido Selecionado"), DBGrid1);
    DBGrid1->addAction(obs);
    raiz->addWidget(DBGrid1);

    DBGrid2 = novaGrade(this, "DBGrid2", {QStringLiteral("It"), QStringLiteral("Produto"), QStringLiteral("Saldo"),
                                          QStringLiteral("Vlr Unit"), QStringLiteral("Formula")});
    // Several lines may be marked here, since btnItem transfers the whole selection; the order
    // grid above takes one row at a time.
    DBGrid2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    raiz->addWidget(DBGrid2);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* p1 = new QGridLayout(Panel1);
    DBGrid4 = novaGrade(Panel1, "DBGrid4", {QStringLiteral("TM"), QStringLiteral("PRECO"), QStringLiteral("SALDO")});
    p1->addWidget(DBGrid4, 0, 0, 3, 1);
    btnCopiaGrade = new QPushButton(QStringLiteral(">"), Panel1);
    btnCopiaItem = new QPushButton(QStringLiteral(">>"), Panel1);
    p1->addWidget(btnCopiaGrade, 0, 1);
    p1->addWidget(btnCopiaItem, 1, 1);
    // The number of rows is fixed, so row r of this table is always entry r of logica.grade.
    SG = new QTableWidget(LinhasGradePedido, 3, Panel1);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setHorizontalHeaderLabels({QStringLiteral("IT"), QStringLiteral("TAM"), QStringLiteral("QTD.")});
    SG->setTabKeyNavigation(false); // Enter walks its quantities
    p1->addWidget(SG, 0, 2, 3, 1);
    auto* tot = new QHBoxLayout;
    tot->addWidget(Edit1 = novaCaixa(Panel1, "Edit1", true));
    tot->addWidget(Edit2 = novaCaixa(Panel1, "Edit2", true));
    tot->addWidget(edNomeProd = novaCaixa(Panel1, "edNomeProd"));
    edNomeProd->setMaxLength(45);
    p1->addLayout(tot, 3, 0, 1, 3);
    raiz->addWidget(Panel1);

    Panel2 = new QWidget(this);
    auto* p2 = new QHBoxLayout(Panel2);
    p2->addWidget(new QLabel(QStringLiteral("Desconto"), Panel2));
    p2->addWidget(edDesconto = novaCaixa(Panel2, "DBEdit1"));
    ComboBox1 = new QComboBox(Panel2);
    ComboBox1->addItems({QStringLiteral("Percentual"), QStringLiteral("Valor")});
    p2->addWidget(ComboBox1);
    p2->addWidget(lbPreco = new QLabel(QStringLiteral("Preço"), Panel2));
    p2->addWidget(DBEdit2 = novaCaixa(Panel2, "DBEdit2"));
    raiz->addWidget(Panel2);

    auto* botoes = new QHBoxLayout;
    // Each pair holds the address of a button member, so the loop can create the button and store
    // it there. The object name is "btn" plus the caption, as in btnPedido.
    for (auto [b, t] : {std::pair{&btnPedido, "Pedido"}, {&btnItem, "Item"}, {&btnGrade, "Grade"}, {&btnFechar, "Fechar"}}) {
        *b = new QPushButton(QString::fromLatin1(t), this);
        (*b)->setObjectName(QStringLiteral("btn") + QString::fromLatin1(t));
        botoes->addWidget(*b);
    }
    raiz->addLayout(botoes);

    // These are the controls where Enter must move on or choose a row; eventFilter decides which.
    // The buttons stay out and keep their own handling of the key.
    for (QWidget* w : {static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Edit4), static_cast<QWidget*>(MaskEdit1),
                       static_cast<QWidget*>(DBGrid1), static_cast<QWidget*>(DBGrid2), static_cast<QWidget*>(SG),
                       static_cast<QWidget*>(edNomeProd), static_cast<QWidget*>(edDesconto), static_cast<QWidget*>(DBEdit2)})
        w->installEventFilter(this);

    connect(obs, &QAction::triggered, this, [this] { logica.mostraObservacaoPedido(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool sim) {
        logica.mostrarTodos = sim;
        logica.AbreListaPedidos();
        mostra();
    });
    connect(MaskEdit1, &QLineEdit::editingFinished, this, [this] {
        // The signal also comes when the box merely loses focus. Comparing with the date in force
        // keeps the order list from being read again for nothing.
        const QDate d = QDate::fromString(MaskEdit1->text(), QStringLiteral("dd/MM/yyyy"));
        if (d == logica.dataEmissao)
            return;
        logica.dataEmissao = d;
        logica.AbreListaPedidos();
        mostra();
    });
    // textEdited fires for typing only, so the clearing done in eventFilter when the box gains
    // focus does not start a search.
    connect(Edit3, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (logica.Edit3Change(t))
            DBGrid1->selectRow(logica.pedidoAtual);
    });
    connect(Edit4, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (logica.Edit4Change(t))
            DBGrid1->selectRow(logica.pedidoAtual);
    });
    // Choosing an order changes the lines, sizes and panels together, so everything is redrawn
    // before the focus moves to the lines.
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] {
        logica.DBGrid1DblClick();
        mostra();
        DBGrid2->setFocus();
    });
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int r) {
        // Without the guard, refilling the grid would overwrite the current order with rows passed
        // through on the way.
        if (!mostrando_)
            logica.pedidoAtual = r;
    });
    connect(DBGrid2, &QTableWidget::currentCellChanged, this, [this](int r) {
        if (mostrando_)
            return;
        logica.vaiParaLinha(r);
        // The price box has to be set here, because mostra does not write to it.
        DBEdit2->setText(FloatToStr(logica.preco.paraDouble()));
    });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] {
        logica.DBGrid2DblClick();
        mostra();
        SG->setFocus();
    });
    connect(DBGrid4, &QTableWidget::currentCellChanged, this, [this](int r) {
        if (!mostrando_)
            logica.tamanhoAtual = r;
    });
    connect(SG, &QTableWidget::cellChanged, this, [this](int r, int c) {
        // Only the quantity column is typed in. mostraGrade also fires this signal for each cell
        // it fills, and the flag keeps those from going back to logica as edits.
        if (mostrando_ || c != 2)
            return;
        logica.editaGrade(r, SG->item(r, c) ? SG->item(r, c)->text() : QString());
        // Just the totals are refreshed: a full mostraGrade would replace the very item whose
        // change is being reported.
        mostraTotais();
    });
    connect(btnCopiaGrade, &QPushButton::clicked, this, [this] {
        logica.btnCopiarGradeClick();
        mostraGrade();
    });
    connect(btnCopiaItem, &QPushButton::clicked, this, [this] {
        logica.btnCopiaItemClick();
        mostraGrade();
    });
    connect(btnPedido, &QPushButton::clicked, this, [this] {
        // The logic works from its own copies of the boxes, so they must be read before the
        // transfer starts.
        leCaixas();
        logica.btnPedidoClick();
        mostra();
        DBGrid1->setFocus();
    });
    connect(btnItem, &QPushButton::clicked, this, [this] {
        leCaixas();
        QList<int> escolhidas;
        for (const QModelIndex& i : DBGrid2->selectionModel()->selectedRows())
            escolhidas << i.row();
        // The selection model gives the rows in no promised order. Sorted, lines marked as 5, 2, 3
        // are handed over as 2, 3, 5, the order of the list.
        std::sort(escolhidas.begin(), escolhidas.end());
        logica.btnItemClick(escolhidas);
        mostra();
    });
    connect(btnGrade, &QPushButton::clicked, this, [this] {
        leCaixas();
        logica.btnGradeClick();
        mostra();
    });
    connect(btnFechar, &QPushButton::clicked, this, [this] {
        logica.btnFecharClick();
        // accept does not pass through reject, so btnFecharClick runs once on this way out.
        accept();
    });

    // Comes after all the buttons exist, since the letters are handed out over the window's
    // controls.
    daLetrasAosBotoes(this, nullptr, QString());
    letras_ = respondeLetrasAlt(this, nullptr);

    // Must come before the first mostra, which draws what this leaves in logica. The labour flag
    // was set at the top so that it is already known here.
    logica.FormShow(cliente);
    CheckBox1->setVisible(logica.mostrarTodosVisivel());
    Panel2->setVisible(logica.precoVisivel());
    edNomeProd->setEnabled(logica.nomeProdutoHabilitado());
    if (maoDeObra)
        edNomeProd->hide(); // filled by the line chosen, never typed here
    mostra();
    DBGrid1->setFocus();
}

// Deleted in the destructor's body, before the QDialog base takes down the child widgets.
TfoMovFatPedidoParcial::~TfoMovFatPedidoParcial() { delete letras_; }

void TfoMovFatPedidoParcial::reject()
{
    // The lines chosen are in the document already: Escape or the window's
    // close leaves as "Fechar" does, handing back the order's term and carrier.
    logica.btnFecharClick();
    QDialog::reject();
}

// Copies the typed values into logica. A blank discount or price counts as 0. While the price
// panel is hidden its boxes are not read, so they cannot replace the price logica holds.
void TfoMovFatPedidoParcial::leCaixas()
{
    logica.nomeProduto = edNomeProd->text().left(45);
    if (logica.precoVisivel()) {
        try {
            // The discount is converted first: if only the price is unreadable, the new discount
            // is taken and the earlier price stays.
            logica.desconto = edDesconto->text().trimmed().isEmpty() ? Moeda() : StrToCurr(edDesconto->text().trimmed());
            logica.preco = DBEdit2->text().trimmed().isEmpty() ? Moeda() : StrToCurr(DBEdit2->text().trimmed());
        } catch (const ErroConversao&) {
            // The boxes keep what they had; the transfer takes the values last read.
        }
        // Stands outside the try, so the kind of discount is taken even when an amount could not
        // be read.
        logica.tipoDesconto = ComboBox1->currentText();
    }
}

// Redraws everything that follows from logica, and is called after each action that may change
// more than one list. The search, discount and price boxes are not touched, so text typed there
// survives.
void TfoMovFatPedidoParcial::mostra()
{
    mostraPedidos();
    mostraLinhas();
    mostraTamanhos();
    mostraGrade();
    DBGrid2->setVisible(logica.linhasVisiveis);
    Panel1->setVisible(logica.painelGrade);
    btnItem->setEnabled(logica.itemHabilitado);
    btnGrade->setEnabled(logica.gradeHabilitada);
    edNomeProd->setText(logica.nomeProduto);
}

// The flag is a plain bool and does not nest: each of these methods sets and clears it by itself,
// so none may call another while it is set.
void TfoMovFatPedidoParcial::mostraPedidos()
{
    mostrando_ = true;
    preenche(DBGrid1, logica.pedidos, logica.pedidoAtual, [](const LinhaPedido& l) {
        return QStringList{texto(l, "NUM_PDCP"), texto(l, "EST_HIST"), texto(l, "ORDCOMPCLI"),
                           l.value(QStringLiteral("DT_INIENT")).toDate().toString(QStringLiteral("dd/MM/yyyy")),
                           texto(l, "TIPO"), valor(l, "VLR_PDCP"), texto(l, "COD_VEND1"),
                           l.value(QStringLiteral("DT_EMISSAO")).toDate().toString(QStringLiteral("dd/MM/yyyy"))};
    });
    mostrando_ = false;
}

// The balance is shown with the decimals it has, the price always with two.
void TfoMovFatPedidoParcial::mostraLinhas()
{
    mostrando_ = true;
    preenche(DBGrid2, logica.linhas, logica.linhaAtual, [](const LinhaPedido& l) {
        return QStringList{texto(l, "SEQUENCIA"), texto(l, "DESCR_PROD"), FloatToStr(l.value(QStringLiteral("SALDO")).toDouble()),
                           valor(l, "PRECO_UNIT"), texto(l, "FORMULA")};
    });
    mostrando_ = false;
}

void TfoMovFatPedidoParcial::mostraTamanhos()
{
    mostrando_ = true;
    preenche(DBGrid4, logica.tamanhos, logica.tamanhoAtual, [](const LinhaPedido& l) {
        return QStringList{texto(l, "TAMANHO"), valor(l, "PRECO_UNIT"), FloatToStr(l.value(QStringLiteral("SALDO")).toDouble())};
    });
    mostrando_ = false;
}

// Rebuilds all the rows of the quantity grid, empty ones included, from logica.grade and then
// shows the totals.
void TfoMovFatPedidoParcial::mostraGrade()
{
    mostrando_ = true;
    for (int r = 0; r < LinhasGradePedido; ++r) {
        const LinhaGradePedido& l = logica.grade[size_t(r)];
        const QString c[] = {l.item, l.tamanho, l.quantidade};
        for (int k = 0; k < 3; ++k) {
            auto* it = new QTableWidgetItem(c[k]);
            // New items are editable by default. Item and size lose that flag, which leaves the
            // quantity as the only column open to typing.
            if (k != 2)
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            SG->setItem(r, k, it);
        }
    }
    mostrando_ = false;
    mostraTotais();
}

// Kept apart from mostraGrade so that a single edited quantity can refresh the totals without
// rebuilding the grid.
void TfoMovFatPedidoParcial::mostraTotais()
{
    Edit1->setText(logica.textoQuantidade);
    Edit2->setText(logica.textoValor);
}

void TfoMovFatPedidoParcial::proximoControle(QWidget* w) { w->nextInFocusChain()->setFocus(Qt::TabFocusReason); }

// Gives Enter its meaning in each control and prepares the searches when a box gains focus.
// Returning true consumes the key; passed on, it could press one of the dialog's buttons, since
// push buttons in a QDialog are auto-default.
bool TfoMovFatPedidoParcial::eventFilter(QObject* o, QEvent* e)
{
    if (enter(e)) {
        if (o == DBGrid1) {
            // Brings logica in line with the row on screen before acting on it; with no current
            // row (-1) the logic keeps its own.
            if (DBGrid1->currentRow() >= 0)
                logica.pedidoAtual = DBGrid1->currentRow();
            logica.DBGrid1DblClick();
            mostra();
            DBGrid2->setFocus();
            return true;
        }
        if (o == DBGrid2) {
            if (DBGrid2->currentRow() >= 0)
                logica.vaiParaLinha(DBGrid2->currentRow());
            logica.DBGrid2DblClick();
            mostra();
            SG->setFocus();
            // Starts the typing at the first row's quantity, from where Enter walks down the
            // column.
            SG->setCurrentCell(0, 2);
            return true;
        }
        if (o == SG) {
            // The quantity of the next row; from the last back to the first.
            const int r = SG->currentRow() + 1;
            SG->setCurrentCell(r < LinhasGradePedido ? r : 0, 2);
            return true;
        }
        if (auto* w = qobject_cast<QWidget*>(o)) {
            // From the two order searches Enter goes straight to the order found, skipping the
            // controls between; the remaining boxes go to the next control.
            if (w == Edit3 || w == Edit4)
                DBGrid1->setFocus();
            else
                proximoControle(w);
            return true;
        }
    }
    // No early return here: the event still reaches the control, which needs it to show its cursor
    // and focus frame.
    if (e->type() == QEvent::FocusIn) {
        if (o == DBGrid1) {
            logica.DBGrid1Enter();
            mostra();
        } else if (o == Edit3 || o == Edit4) {
            // The old search text goes as soon as the box is entered, so each search starts from
            // an empty box.
            static_cast<QLineEdit*>(o)->clear();
            if (o == Edit3)
                logica.Edit3Enter();
            else
                logica.Edit4Enter();
            // Only the order grid is redrawn; the lines and the quantities already typed stay as
            // they are.
            mostraPedidos();
        }
    }
    return QDialog::eventFilter(o, e);
}

// Opens the window for the client of the current invoice header and gives back the payment term
// and carrier that the window's logic holds at its end. Lines are written while the window is
// open, one transfer per button press, not when it closes.
FechamentoPedidos abrePedidosAbertos(MovFaturaLogica& logica, TelaMovFatura& tela)
{
    Table& notas = logica.moduloMovimento().TNotas;
    TfoMovFatPedidoParcial janela(notas.banco(), int(notas[QStringLiteral("Cod_Clifor")].AsInteger()));
    // Held by a shared_ptr because std::function needs a copyable callable. The same transfer
    // object serves every pass made in this window.
    auto transferencia = std::make_shared<TransferenciaPedido>(logica);
    janela.logica.transfere = [transferencia](const PassagemPedido& p) { transferencia->executa(p); };
    dialogos().executa(janela);
    // The items may have changed whichever way the window was closed, so the totals are refreshed
    // without looking at its result.
    logica.MostraTotaisNota();
    tela.abasDaListaItens();
    return {janela.logica.CondicaoPagamentoPedido, janela.logica.TransportadoraPedido};
}

} // namespace krav
