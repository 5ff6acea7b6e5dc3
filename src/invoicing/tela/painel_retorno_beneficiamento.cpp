/*
 * Lets the user pick an open remittance item and enter its quantity, price and order data for the
 * invoice. The data boxes are bound to the movement module's item table, while the remittance grid
 * is filled by hand from the logic's list. Selecting a row tells the logic, which may change the
 * item, so the bound boxes are shown again; when the list changes, the logic calls back through
 * `aoMudar` and the grid is rebuilt. With the 144 setting, a product list and a barcode box feed
 * the same logic.
 */
#include "invoicing/tela/painel_retorno_beneficiamento.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/tela/movfatura_logica.h"
#include "products/busca_produto.h"
#include "services/registro.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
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

// Binds a box to one field of the current record of `ds`; the object name is separate from the
// field name, as in `Dep` over `Cod_Deposi2`.
EditDados* caixa(QWidget* pai, DataSet& ds, const char* campo, const char* objeto)
{
    auto* e = new EditDados(pai);
    e->setObjectName(QString::fromLatin1(objeto));
    e->setDataSource(&ds);
    e->setDataField(QString::fromLatin1(campo));
    return e;
}

// The width of 12 pads short numbers with blanks; they are trimmed because the grid cell does the
// right alignment itself.
QString numero(Moeda m) { return Format(QStringLiteral("%12.2n"), {m}).trimmed(); }

} // namespace

PainelRetornoBeneficiamento::PainelRetornoBeneficiamento(MovFaturaLogica& l, QWidget* pai) : QWidget(pai), logica(l)
{
    // Decides once whether the product list exists. Elsewhere `produtos`, `buscaProduto` and
    // `tabelaProdutos_` stay null, and the methods below test those pointers instead of the
    // setting.
    const bool filtro144 = contexto().FatModNf == 144;
    Table& itens = l.moduloMovimento().TNotai;
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto* topo = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("&Produto"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(40);
    auto* rotuloBarras = new QLabel(QStringLiteral("Código de &Barras Origem"), this);
    rotuloBarras->setBuddy(Edit2);
    topo->addWidget(CheckBox1);
    if (filtro144) {
        // The products of the branch by name, read a page at a time.
        tabelaProdutos_ = std::make_unique<Table>(QStringLiteral("Estproma"), &itens.banco());
        produtos = new GradeDados(this);
        produtos->setObjectName(QStringLiteral("DBLookupComboBox7"));
        produtos->setEnterEscolhe(true);
        produtos->setMaximumWidth(380);
        produtos->installEventFilter(this);
        buscaProduto = new CaixasBuscaProduto(*tabelaProdutos_, contexto().FilialAtual, this);
        buscaProduto->aoConfirmar = [this] { escolheProduto(); };
        // Enter in a search box chooses the product; the window's Enter
        // walk leaves these boxes alone.
        for (QLineEdit* e : {buscaProduto->EdCodigo, buscaProduto->EdDescricao, buscaProduto->EdReferencia})
            e->setProperty("enterProprio", true);
        // Both start disabled, matching the unticked check box; `marcaProduto` enables them.
        buscaProduto->setEnabled(false);
        produtos->setEnabled(false);
        topo->addWidget(buscaProduto);
        connect(produtos, &QAbstractItemView::doubleClicked, this, [this] { escolheProduto(); });
    }
    topo->addSpacing(20);
    topo->addWidget(rotuloBarras);
    topo->addWidget(Edit2, 1);
    // These three are created on every installation and merely hidden, so code that uses `Edit2`
    // or `CheckBox1` needs no null test.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, rotuloBarras, Edit2})
        w->setVisible(filtro144);
    raiz->addLayout(topo);

    grade = new QTableWidget(this);
    grade->setObjectName(QStringLiteral("DBGrid4"));
    grade->setColumnCount(8);
    grade->setHorizontalHeaderLabels({QStringLiteral("Nota"), QStringLiteral("Item"), QStringLiteral("Data"),
                                      QStringLiteral("Cliente"), QStringLiteral("Produto"), QStringLiteral("Descrição"),
                                      QStringLiteral("Saldo"), QStringLiteral("Saldo 2")});
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setTabKeyNavigation(false);
    grade->verticalHeader()->setVisible(false);
    grade->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    auto* listas = new QHBoxLayout;
    if (produtos)
        listas->addWidget(produtos);
    listas->addWidget(grade, 1);
    raiz->addLayout(listas, 1);

    auto* g = new QGridLayout;
    Quant = caixa(this, itens, "QUANTIDADE", "Quant");
    Qtd2 = caixa(this, itens, "Quantidade2", "Qtd2");
    Preco = caixa(this, itens, "PRECO_UNIT", "Preco");
    Dep = caixa(this, itens, "Cod_Deposi2", "Dep");
    OrdCompra = caixa(this, itens, "Ord_Compra", "OrdCompra");
    descricao = new QLineEdit(this);
    descricao->setObjectName(QStringLiteral("DescricaoBenef"));
    descricao->setMaxLength(60);
    const std::pair<QWidget*, const char*> campos[] = {{Quant, "&Quant"}, {Qtd2, "Qtd &2"}, {Preco, "P&reço"},
                                                       {Dep, "&Dep"},     {OrdCompra, "&Ord.Compra"}};
    // Pair `k` takes columns `2k` and `2k + 1`: the price, `k` = 2, has its label in column 4 and
    // its box in column 5. Five pairs fill columns 0 to 9, which is why the description below
    // starts at column 1 and spans 9.
    int k = 0;
    for (const auto& [w, rotulo] : campos) {
        auto* r = new QLabel(QString::fromUtf8(rotulo), this);
        r->setBuddy(w);
        g->addWidget(r, 0, k * 2);
        g->addWidget(w, 0, k * 2 + 1);
        ++k;
    }
    auto* rd = new QLabel(QStringLiteral("D&escrição"), this);
    rd->setBuddy(descricao);
    g->addWidget(rd, 1, 0);
    g->addWidget(descricao, 1, 1, 1, 9);
    raiz->addLayout(g);
    auto* botoes = new QHBoxLayout;
    btnGravaBenef = new QPushButton(QStringLiteral("&Confirma"), this);
    btnGravaBenef->setObjectName(QStringLiteral("btnGravaBenef"));
    btnGravaBenef->setAutoDefault(true);
    botoes->addStretch();
    botoes->addWidget(btnGravaBenef);
    raiz->addLayout(botoes);
    if (filtro144) {
        // Each call places the second widget right after the first, so the chain has to be built
        // in this order.
        setTabOrder(CheckBox1, buscaProduto->EdCodigo);
        setTabOrder(buscaProduto->EdCodigo, buscaProduto->EdDescricao);
        setTabOrder(buscaProduto->EdDescricao, buscaProduto->EdReferencia);
        setTabOrder(buscaProduto->EdReferencia, produtos);
        setTabOrder(produtos, Quant);
        setTabOrder(Quant, Preco);
        setTabOrder(Preco, Dep);
    }

    // The logic holds callbacks that capture this panel; it is a member, so they do not outlive
    // it.
    logica.aoMudar = [this] { mostraLista(); };
    connect(grade, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior, int) {
        // Skips the signals that filling the grid raises, and moves within a row: going from row
        // 2, column 0 to row 2, column 3 selects no other item.
        if (preenchendo_ || linha == anterior)
            return;
        logica.DBEdit23Change(linha);
        for (EditDados* e : {Quant, Qtd2, Preco})
            e->mostraCampo();
    });
    // `textEdited` fires for the user's typing only, so the `setText` in `mostraLista` does not
    // come back here.
    connect(descricao, &QLineEdit::textEdited, this, [this](const QString& t) { logica.descricao = t; });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool sim) { marcaProduto(sim); });
    logica.focaQuantidade = [this] { Quant->setFocus(); };
    // Entering the barcode box empties it; leaving it reads the code.
    Edit2->installEventFilter(this);
    connect(Edit2, &QLineEdit::editingFinished, this, [this] {
        // A code the logic refuses stays in the box, selected, so that the next typing or scan
        // replaces it.
        if (!logica.Edit2Exit(Edit2->text().trimmed()))
            Edit2->selectAll();
    });
    connect(btnGravaBenef, &QPushButton::clicked, this, [this] {
        // Text still pending in a box is confirmed first. The first box that refuses it ends the
        // click before the logic runs, though boxes confirmed before it keep their new values.
        for (EditDados* e : {Quant, Qtd2, Preco, Dep, OrdCompra})
            if (e->isModified() && !e->confirmaTexto())
                return;
        logica.descricao = descricao->text();
        logica.btnGravaBenefClick();
    });
}

// Members such as `tabelaProdutos_` are destroyed before QWidget deletes the child widgets, so the
// grid would otherwise outlive its table.
PainelRetornoBeneficiamento::~PainelRetornoBeneficiamento()
{
    // The grid lets go of the product table before the table goes.
    if (produtos)
        produtos->setDataSource(nullptr);
}

// Ticking and unticking both empty the search boxes and pass the new state to the logic; unticking
// leaves the product table open for the next time.
void PainelRetornoBeneficiamento::marcaProduto(bool marcado)
{
    if (produtos) {
        // The table is opened on the first tick, so a user who never filters pays nothing for
        // reading products.
        if (marcado && !tabelaProdutos_->Active()) {
            montaListaProdutos(*produtos, *tabelaProdutos_, contexto().FilialAtual,
                               {{QStringLiteral("NOME1"), QStringLiteral("Nome")},
                                {QStringLiteral("Cod_Reduz"), QStringLiteral("Código")}});
            TrocaIndiceTabela(*tabelaProdutos_, indiceDaBusca(BuscaProduto::Descricao));
        }
        for (QLineEdit* e : {buscaProduto->EdCodigo, buscaProduto->EdDescricao, buscaProduto->EdReferencia})
            e->clear();
        produtos->setEnabled(marcado);
        buscaProduto->setEnabled(marcado);
    }
    logica.CheckBox1Click(marcado);
    // Comes after the boxes are enabled, because a disabled box cannot take the focus.
    if (marcado && buscaProduto)
        buscaProduto->EdDescricao->setFocus();
}

// Shared by Enter in the list, a double click and the search boxes' confirmation. A list that is
// absent, closed or empty chooses nothing and leaves the focus alone.
void PainelRetornoBeneficiamento::escolheProduto()
{
    if (!tabelaProdutos_ || !tabelaProdutos_->Active() || tabelaProdutos_->IsEmpty())
        return;
    logica.DBLookupComboBox7CloseUp(int((*tabelaProdutos_)[QStringLiteral("Cod_Reduz")].AsInteger()));
    Quant->setFocus();
}

bool PainelRetornoBeneficiamento::eventFilter(QObject* o, QEvent* e)
{
    if (o == produtos && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            escolheProduto();
            // The key is consumed, so it does not go on to the grid or to the window's own
            // handling of Enter.
            return true;
        }
    }
    // `clear` does not raise `editingFinished`, so emptying the box is not taken as a code read;
    // the focus event itself still reaches the box.
    if (o == Edit2 && e->type() == QEvent::FocusIn)
        Edit2->clear(); // Edit2Enter
    return QWidget::eventFilter(o, e);
}

void PainelRetornoBeneficiamento::mostrada()
{
    Edit2->clear();
    logica.TabSheet7Show();
    // Shown again after the logic's start of the tab, which may have changed the item behind them.
    for (EditDados* e : {Quant, Qtd2, Preco})
        e->mostraCampo();
    (logica.remessas().empty() ? static_cast<QWidget*>(grade) : static_cast<QWidget*>(Quant))->setFocus();
}

void PainelRetornoBeneficiamento::mostraLista()
{
    // Changing the row count and the current cell raises `currentCellChanged`; without this flag
    // the logic would be told of a selection in the middle of its own update.
    preenchendo_ = true;
    const std::vector<RemessaAberta>& r = logica.remessas();
    grade->setRowCount(int(r.size()));
    // Row `k` always shows `remessas()[k]`. The row number is what `DBEdit23Change` receives, so
    // sorting or hiding rows in the widget alone would select the wrong item.
    for (int k = 0; k < int(r.size()); ++k) {
        const RemessaAberta& a = r[size_t(k)];
        const QStringList textos{QString::number(a.oNumNota), QString::number(a.oNumItem), a.oDataEnt.toString(QStringLiteral("dd/MM/yyyy")),
                                 QString::number(a.oCodClifor), QString::number(a.codReduz), a.descrProd, numero(a.saldo),
                                 numero(a.saldo2)};
        for (int c = 0; c < textos.size(); ++c) {
            auto* it = new QTableWidgetItem(textos[c]);
            // Note, item and the two balances align right; client and product codes keep the
            // default alignment.
            if (c == 0 || c == 1 || c >= 6)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The grid takes ownership of the cell and deletes the one it replaces.
            grade->setItem(k, c, it);
        }
    }
    // A negative index means no current item, and then no row is selected here.
    if (logica.atual() >= 0)
        grade->setCurrentCell(logica.atual(), 0);
    grade->resizeColumnsToContents();
    descricao->setText(logica.descricao);
    preenchendo_ = false;
}

} // namespace krav
