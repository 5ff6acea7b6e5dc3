/*
 * Builds the product registry window on top of the frame's list and record pages and passes what
 * the user does there to the ProdutoLogica object. The constructor adds the extra widgets part by
 * part, and some exist only for certain installations, so their pointers can stay null. After
 * that, signals and one shared event filter carry clicks, keys and focus changes to the logic,
 * which answers with a flag, a product code or the name of the control to focus next. Supplier
 * lists and price-list names are filled on the first showEvent. The global FoCadProduto lets
 * AbreCadastroProduto reach the open window.
 */
#include "products/TFoCadProduto.h"
#include "products/texto_utf8.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "products/abas_produto_tela.h"
#include "products/consultas_produto.h"
#include "products/instalacoes_produtos.h"
#include "products/painel_informacoes_produto.h"
#include "products/precos_compra.h"
#include "products/TfoRecebeObsFornProd.h"
#include "print/layouts.h"
#include "ui/campo_dados.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

namespace {
using produtos::S;
} // namespace

// A QPointer turns null by itself when the window is destroyed, so code that keeps using it must
// test it again after any call that may close the window.
QPointer<TFoCadProduto> FoCadProduto;

TFoCadProduto::TFoCadProduto(QWidget* parent) : TFoCadProduto(std::make_unique<ProdutoLogica>(), parent) {}

// The logic passes to FormCadastro, and produto() casts it back with static_cast. That cast has no
// check at run time, so the object handed over must be a ProdutoLogica, as the parameter type
// ensures.
TFoCadProduto::TFoCadProduto(std::unique_ptr<ProdutoLogica> logica, QWidget* parent)
    : FormCadastro(std::move(logica), parent)
{
    FoCadProduto = this;
    monta();
    montaGravacao();
    montaConsultas();
    produto().aoMudarAbas = [this] { mostraEstado(); };
    // "Consultar" shows the record's tabs and its balance too.
    BotaoConsultar->disconnect();
    // The bare disconnect() above drops the connections made earlier to this button's signals, the
    // frame's included, so a click now runs just this handler.
    connect(BotaoConsultar, &QPushButton::clicked, this, [this] {
        produto().consulta();
        mostraEstado();
    });
    // Comes last because painting the state touches widgets and callbacks that the three build
    // steps above set up.
    mostraEstado();
}

TFoCadProduto::~TFoCadProduto()
{
    // The base class owns the logic and is destroyed after this body, so the logic outlives this
    // part of the window. Both callbacks capture this and must be cut before that happens.
    produto().aoMudarAbas = nullptr;
    produto().aoMudarTitulo = nullptr;
    // A window created later takes the global over, so an older one clears it just when it still
    // points to itself.
    if (FoCadProduto == this)
        FoCadProduto = nullptr;
}

void TFoCadProduto::monta()
{
    auto* lista = Grade->parentWidget();
    // Null when the list's layout is not vertical. The button and the filter panel are then still
    // created as children of the list page, but are put in no layout.
    auto* caixa = qobject_cast<QVBoxLayout*>(lista->layout());
    Button9 = new QPushButton(QStringLiteral("Pesquisa Avançada"), lista);
    Button9->setObjectName(QStringLiteral("Button9"));
    // In a dialog, an auto-default button can be pressed by Enter typed in a line edit; turning
    // that off keeps Enter free for moving between controls.
    Button9->setAutoDefault(false);
    connect(Button9, &QPushButton::clicked, this, &TFoCadProduto::Button9Click);

    auto* filtros = new QGroupBox(QStringLiteral("... Filtros Adicionais"), lista);
    filtros->setObjectName(QStringLiteral("JvGroupHeader2"));
    auto* linha = new QHBoxLayout(filtros);
    CbxSituacao = new QComboBox(filtros);
    CbxSituacao->setObjectName(QStringLiteral("CbxSituacao"));
    // leFiltro casts the chosen index straight to SituacaoProduto, so the order of these entries
    // has to follow the values of that enum.
    CbxSituacao->addItems({QStringLiteral("Ativos"), QStringLiteral("Inativos"), QStringLiteral("Todos")});
    linha->addWidget(new QLabel(QStringLiteral("Situação do Produto"), filtros));
    linha->addWidget(CbxSituacao);
    // Position is what ties a box to its filter field: index 4 is "NCM" here and &f.ncm in
    // leFiltro. A new or moved label needs the same change there, in the array size and in both
    // loop limits.
    const char* rotulos[] = {"Referência", "Ref. Fornecedor", "Nome 2", "Nome 3", "NCM", "Unidade", "Marca"};
    for (int i = 0; i < 7; ++i) {
        linha->addWidget(new QLabel(QString::fromUtf8(rotulos[i]), filtros));
        EdFiltro[i] = new QLineEdit(filtros);
        EdFiltro[i]->setObjectName(QStringLiteral("EdFiltro%1").arg(i + 1));
        linha->addWidget(EdFiltro[i]);
    }
    BotaoFiltrar = new QPushButton(QStringLiteral("Filtrar"), filtros);
    BotaoFiltrar->setObjectName(QStringLiteral("BotaoFiltrar"));
    BotaoSemFiltros = new QPushButton(QStringLiteral("Sem Filtro"), filtros);
    BotaoSemFiltros->setObjectName(QStringLiteral("BotaoSemFiltros"));
    for (auto* b : {BotaoFiltrar, BotaoSemFiltros}) {
        b->setAutoDefault(false);
        linha->addWidget(b);
    }
    connect(BotaoFiltrar, &QPushButton::clicked, this, &TFoCadProduto::BotaoFiltrarClick);
    connect(BotaoSemFiltros, &QPushButton::clicked, this, &TFoCadProduto::BotaoSemFiltrosClick);
    if (caixa) {
        caixa->insertWidget(0, Button9);
        caixa->addWidget(filtros);
    }
    // The panel opens collapsed to its header; a click on it toggles.
    JvGroupHeader2 = filtros;
    // The same 20 is tested by JvGroupHeader2Click to tell closed from open, and by eventFilter as
    // the height of the clickable header. The three have to change together.
    filtros->setMaximumHeight(20);
    filtros->installEventFilter(this);

    montaPrecos();
    montaBotoes();
    montaPesquisa();
    edReferencia = qobject_cast<QLineEdit*>(controle(QStringLiteral("edReferencia")));
    // Every control of the record runs its rules on entering and leaving.
    for (const CampoCadastro& c : produto().config().campos)
        if (QWidget* w = c.controle.isEmpty() ? nullptr : controle(c.controle))
            w->installEventFilter(this);
    // Closing the level-5 box is leaving it.
    if (auto* nivel5 = qobject_cast<QComboBox*>(controle(QStringLiteral("DBLookupComboBox5"))))
        connect(nivel5, qOverload<int>(&QComboBox::activated), this,
                [this] { produto().saiCampo(QStringLiteral("DBLookupComboBox5")); });
    // currentChanged gives just the new index, so abaAnterior_ remembers the caption of the tab
    // being left. Going from "Lista de Preço" to another tab runs TabSheet5Exit; arriving at it
    // puts the focus in the first list box.
    connect(Paginas, &QTabWidget::currentChanged, this, [this](int i) {
        const QString aba = Paginas->tabText(i);
        if (abaAnterior_ == S("Lista de Preço") && aba != abaAnterior_) {
            // Updated before the exit rule runs, so that if the rule itself switches tabs, the
            // nested call does not take it for leaving the price list a second time.
            abaAnterior_ = aba;
            produto().TabSheet5Exit();
            return;
        }
        abaAnterior_ = aba;
        if (aba == S("Lista de Preço"))
            if (QWidget* lista1 = controle(QStringLiteral("EdLista1")); lista1 && lista1->isVisible() && lista1->isEnabled())
                lista1->setFocus();
    });
    // The loop above may already have hooked this box. Qt moves a filter that is installed twice
    // instead of calling it twice, so one focus change is still handled once.
    if (edReferencia)
        edReferencia->installEventFilter(this);
    if (auto* empenho = controle(QStringLiteral("DBEdit67")))
        empenho->installEventFilter(this);
}

// Adds small buttons beside controls the frame has already laid out. A button whose neighbour is
// not on the form is not created and its pointer stays null, which is why later code tests these
// pointers before use.
void TFoCadProduto::montaBotoes()
{
    auto novoBotao = [this](const char* nome, const QString& texto, QWidget* pai) {
        auto* b = new QPushButton(texto, pai);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        return b;
    };
    // The lookup beside the search box.
    if (EdPesquisa)
        for (auto* l : EdPesquisa->parentWidget()->findChildren<QHBoxLayout*>())
            if (l->indexOf(EdPesquisa) >= 0) {
                // The row is found by asking each horizontal layout of the parent whether it holds
                // the search box; the button goes right after it and the search stops there.
                BotaoPesquisaProduto = novoBotao("BotaoPesquisaProduto", QStringLiteral("..."), EdPesquisa->parentWidget());
                l->insertWidget(l->indexOf(EdPesquisa) + 1, BotaoPesquisaProduto);
                connect(BotaoPesquisaProduto, &QPushButton::clicked, this, &TFoCadProduto::BotaoPesquisaProdutoClick);
                break;
            }
    // Each row gives the member to fill, the object name, the text, the control to stand beside
    // and the click handler. Button11 has no handler here because its action belongs to
    // ProdutoLogica, not to this class, and is connected by a lambda below.
    const struct {
        QPushButton** botao;
        const char* nome;
        const char* texto;
        const char* junto;
        void (TFoCadProduto::*acao)();
    } botoes[] = {
        {&Button11, "Button11", "!", "DbeNCM", nullptr},
        {&SpeedButton1, "SpeedButton1", "$", "DBEdit65", &TFoCadProduto::SpeedButton1Click},
        {&Button8, "Button8", "Preços", "DBEdit80", &TFoCadProduto::Button8Click},
    };
    for (const auto& b : botoes) {
        QWidget* junto = controle(QString::fromLatin1(b.junto));
        if (!linhaDoControle(QString::fromLatin1(b.junto)) || !junto)
            continue;
        *b.botao = novoBotao(b.nome, S(b.texto), junto->parentWidget());
        acrescentaNaLinha(QString::fromLatin1(b.junto), *b.botao);
        if (b.acao)
            connect(*b.botao, &QPushButton::clicked, this, b.acao);
    }
    if (Button11)
        connect(Button11, &QPushButton::clicked, this, [this] { produto().Button11Click(); });
    if (SpeedButton1)
        SpeedButton1->setToolTip(QStringLiteral("Acesso ao Cadastro de Markup"));
}

void TFoCadProduto::montaPesquisa()
{
    // Without this tab DBGrid4 and the EdPesqProdutos boxes stay null, and the code that uses them
    // has to allow for that.
    if (!Paginas || !instalacoes::ProdutoAbaPesquisa.contains(contexto().FatModNf))
        return;
    auto* aba = new QWidget(Paginas);
    aba->setObjectName(QStringLiteral("TabSheet8"));
    auto* caixa = new QVBoxLayout(aba);
    auto* linha = new QHBoxLayout;
    const char* rotulos[] = {"Código", "Nome 1", "Nome 3"};
    for (int i = 0; i < 3; ++i) {
        linha->addWidget(new QLabel(S(rotulos[i]), aba));
        auto* e = new QLineEdit(aba);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->installEventFilter(this);
        // textEdited is sent for typing but not for clear() or setText(), so emptying the boxes in
        // eventFilter starts no search.
        connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) { produto().pesquisaProdutos(i, t); });
        linha->addWidget(e, 1);
        EdPesqProdutos[i] = e;
    }
    caixa->addLayout(linha);
    DBGrid4 = new GradeDados(aba);
    DBGrid4->setObjectName(QStringLiteral("DBGrid4"));
    DBGrid4->setCampos({QStringLiteral("COD_REDUZ"), QStringLiteral("NOME1"), QStringLiteral("NOME3")});
    DBGrid4->setDataSource(&produto().qrProd);
    // When the logic accepts the chosen row, the list goes back to the first sort entry and the
    // window to its first tab; otherwise the search tab stays in front.
    connect(DBGrid4, &QAbstractItemView::doubleClicked, this, [this] {
        if (produto().DBGrid4DblClick()) {
            ComboOrdem->setCurrentIndex(0);
            Paginas->setCurrentIndex(0);
        }
    });
    caixa->addWidget(DBGrid4, 1);
    Paginas->addTab(aba, QStringLiteral("Pesquisa"));
    // The argument is a box index, as in eventFilter: 2 stands for the "Nome 3" box, so opening
    // the tab starts with the search of that box.
    connect(Paginas, &QTabWidget::currentChanged, this, [this](int i) {
        if (Paginas->tabText(i) == QLatin1String("Pesquisa"))
            produto().AbrePesquisaProdutos(2);
    });
}

void TFoCadProduto::montaFornecedores()
{
    // One read fills the six boxes' shared list.
    auto* modelo = new QStandardItemModel(this);
    for (const auto& [codigo, nome] : produto().listaFornecedores()) {
        auto* item = new QStandardItem(nome);
        // The supplier's code travels under UserRole, the role QComboBox uses by default for item
        // data, while the name is what the user sees.
        item->setData(codigo, Qt::UserRole);
        modelo->appendRow(item);
    }
    // The range 6 to 11 is also the one eventFilter accepts for a double click on a supplier box.
    // The window owns the model; the boxes merely share it.
    for (int n = 6; n <= 11; ++n)
        if (auto* cb = qobject_cast<QComboBox*>(controle(QStringLiteral("DBLookupComboBox%1").arg(n))))
            cb->setModel(modelo);
}

// Labels count from 1 and the names from 0, so RotuloEdLista1 receives nomes[0]. A name without a
// label on the form is skipped.
void TFoCadProduto::mostraNomesListas()
{
    const QStringList& nomes = produto().nomesListas();
    for (int n = 1; n <= nomes.size(); ++n)
        if (auto* r = findChild<QLabel*>(QStringLiteral("RotuloEdLista%1").arg(n)))
            r->setText(nomes[n - 1]);
}

void TFoCadProduto::focaControle(const QString& nome)
{
    // Record controls are tried first; the search through all children covers names that are not
    // record fields, such as buttons.
    QWidget* w = controle(nome);
    if (!w)
        w = findChild<QWidget*>(nome);
    // This is called from inside focus events, so the change waits for the event loop, when the
    // current focus move is complete. With w as the timer's context, the call is dropped if the
    // control is destroyed meanwhile.
    if (w)
        QTimer::singleShot(0, w, [w] { w->setFocus(); });
}

void TFoCadProduto::BotaoPesquisaProdutoClick()
{
    if (const std::optional<int> codigo = produto().BotaoPesquisaProdutoClick()) {
        // The sort order is set before the code is written, so that a search started by the text
        // change already runs in the new order. With no code returned, both stay as they were.
        ComboOrdem->setCurrentIndex(0);
        EdPesquisa->setText(QString::number(*codigo));
    }
}

void TFoCadProduto::Button8Click()
{
    if (!produto().Button8Click())
        return;
    mostraEstado();
    // The tab is found by its caption, so it may change position, but a new caption has to be
    // changed here and in monta as well.
    for (int i = 0; i < Paginas->count(); ++i)
        if (Paginas->tabText(i) == S("Lista de Preço"))
            Paginas->setCurrentIndex(i);
}

void TFoCadProduto::SpeedButton1Click()
{
    if (produto().SpeedButton1Click())
        abreCadastro(QStringLiteral("TfoCadMarkup"), this, {}, true);
}

void TFoCadProduto::mostraMargens()
{
    AbaPrecosCompra* aba = produto().abaPrecos();
    if (!aba || !GrupoMargens)
        return;
    executaComAviso([&] {
        // The array has eight places so that margin k sits at index k, as in EdMargem; place 0 is
        // not read.
        const std::array<Moeda, 8> m = aba->margens();
        // setText also resets the box's modified flag, so this refill is not mistaken for typing
        // by the editingFinished handler in montaPrecos.
        for (int k = 1; k <= 7; ++k)
            EdMargem[k]->setText(FormatFloat(QStringLiteral("0.0000"), m[size_t(k)]));
    });
}

void TFoCadProduto::JvGroupHeader2Click()
{
    JvGroupHeader2->setMaximumHeight(JvGroupHeader2->maximumHeight() <= 20 ? 100 : 20);
}

// Fills the "Preços" page with the grid, the margins group and the search row. When the logic has
// no purchase-price tab or the page is not on the form, nothing is created, and the members set
// here remain null.
void TFoCadProduto::montaPrecos()
{
    AbaPrecosCompra* aba = produto().abaPrecos();
    auto* pagina = findChild<QWidget*>(QStringLiteral("Pagina_Preços"));
    if (!aba || !pagina)
        return;
    auto* caixa = qobject_cast<QBoxLayout*>(pagina->layout());
    DbgAlteraListaPrecos = new GradeDados(pagina);
    DbgAlteraListaPrecos->setObjectName(QStringLiteral("DbgAlteraListaPrecos"));
    QStringList campos = {QStringLiteral("Cod_Reduz"), QStringLiteral("Descricao"), QStringLiteral("Marca"),
                          QStringLiteral("PrecoCompra"), QStringLiteral("DescPer"), QStringLiteral("DescVlr"),
                          QStringLiteral("AcrePer"), QStringLiteral("AcrePer2"), QStringLiteral("AcrePer3"),
                          QStringLiteral("AcreVlr1"), QStringLiteral("AcreVlr2"), QStringLiteral("PrecoCompraLiq")};
    // Yields Margem1 to Margem7. teclaPrecos recognises a margin column by this prefix and reads
    // the number after it, so the names must keep this form.
    for (int k = 1; k <= 7; ++k)
        campos << QStringLiteral("Margem%1").arg(k);
    campos << QStringLiteral("PrecoVarejo") << QStringLiteral("IndiceAtacado") << QStringLiteral("PrecoAtacado");
    DbgAlteraListaPrecos->setCampos(campos);
    DbgAlteraListaPrecos->setDataSource(&aba->tbPrecos);
    DbgAlteraListaPrecos->installEventFilter(this);
    if (!caixa)
        caixa = new QVBoxLayout(pagina);
    caixa->addWidget(DbgAlteraListaPrecos, 1);
    // A margin changed here recomputes its column on every purchase-price row.
    GrupoMargens = new QGroupBox(QStringLiteral("Margens"), pagina);
    GrupoMargens->setObjectName(QStringLiteral("GrupoMargens"));
    auto* margens = new QHBoxLayout(GrupoMargens);
    for (int k = 1; k <= 7; ++k) {
        margens->addWidget(new QLabel(QString::number(k), GrupoMargens));
        auto* e = new QLineEdit(GrupoMargens);
        e->setObjectName(QStringLiteral("EdMargem%1").arg(k));
        connect(e, &QLineEdit::editingFinished, this, [this, aba, e, k] {
            // editingFinished also comes when the user just passes through the box; without this
            // test each visit would recompute the column for all rows.
            if (!e->isModified())
                return;
            // Cleared before the change is applied, because Qt can send editingFinished again when
            // focus is lost after Enter, and the same margin would be applied twice.
            e->setModified(false);
            executaComAviso([&] { aba->mudaMargem(k, StrToCurr(e->text())); });
            // Reads the margins back, so the box shows the value held by the tab in four decimals
            // instead of the text as typed.
            mostraMargens();
        });
        margens->addWidget(e, 1);
        EdMargem[k] = e;
    }
    caixa->addWidget(GrupoMargens);
    // The search boxes and the wholesale index under the grid.
    auto* linha = new QHBoxLayout;
    const char* rotulos[] = {"Código", "Descrição", "Marca"};
    for (int i = 0; i < 3; ++i) {
        linha->addWidget(new QLabel(S(rotulos[i]), pagina));
        auto* e = new QLineEdit(pagina);
        // Gives Edit4, Edit5 and Edit6, going on from Edit1 to Edit3 of montaPesquisa so that
        // object names stay unique in the window.
        e->setObjectName(QStringLiteral("Edit%1").arg(4 + i));
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this, aba, i](const QString& t) {
            executaComAviso([&] { aba->pesquisa(i, t); });
        });
        linha->addWidget(e, 1);
        EdPesqPrecos[i] = e;
    }
    DBLookupComboBox12 = new QComboBox(pagina);
    DBLookupComboBox12->setObjectName(QStringLiteral("DBLookupComboBox12"));
    linha->addWidget(new QLabel(S("Índice"), pagina));
    linha->addWidget(DBLookupComboBox12);
    // activated is sent for a choice by the user, not for setCurrentIndex, so following the grid's
    // row below does not write the index back to the product.
    connect(DBLookupComboBox12, qOverload<int>(&QComboBox::activated), this, [this, aba](int i) {
        const int codigo = DBLookupComboBox12->itemData(i).toInt();
        // An entry without data converts to 0 and is ignored.
        if (codigo > 0)
            executaComAviso([&] { aba->escolheIndice(codigo); });
    });
    caixa->addLayout(linha);
    // The index box follows the row.
    connect(DbgAlteraListaPrecos->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, aba] {
        if (!aba->tbPrecos.Active() || aba->tbPrecos.IsEmpty())
            return;
        // findData returns -1 for an index missing from the list, and the box then shows no entry.
        DBLookupComboBox12->setCurrentIndex(DBLookupComboBox12->findData(int(aba->tbPrecos[QStringLiteral("IndiceAtacado")].AsInteger())));
    });
    // Loads the page each time it is entered during editing. The table is opened by mostra()
    // first, since the margins, the index list and the product code below are read from the same
    // tab object.
    connect(Paginas, &QTabWidget::currentChanged, this, [this, aba](int i) {
        if (Paginas->tabText(i) == QStringLiteral("Preços") && produto().editando()) {
            executaComAviso([aba] { aba->mostra(); });
            mostraMargens();
            // The list is read again on each entry, so the old entries go first or they would
            // appear twice.
            DBLookupComboBox12->clear();
            executaComAviso([&] {
                for (const auto& [codigo, texto] : aba->listaIndices())
                    DBLookupComboBox12->addItem(texto, codigo);
            });
            // Shows the current product's code without searching, as setText sends no textEdited.
            // The focus then goes to the grid, since entering this box would clear it.
            if (EdPesqPrecos[0])
                EdPesqPrecos[0]->setText(aba->tbPrecos[QStringLiteral("Cod_Reduz")].AsString());
            DbgAlteraListaPrecos->setFocus();
        }
    });
}

bool TFoCadProduto::teclaPrecos(QKeyEvent* k)
{
    if (k->key() != Qt::Key_F11 && k->key() != Qt::Key_F12)
        return false;
    AbaPrecosCompra* aba = produto().abaPrecos();
    // The grid's columns follow the field list given to setCampos. With no current cell the column
    // is -1, value() returns an empty name and the key is left to the grid.
    const QString campo = DbgAlteraListaPrecos->modelo().campos().value(DbgAlteraListaPrecos->currentIndex().column());
    if (!aba || !aba->tbPrecos.Active() || !campo.startsWith(QStringLiteral("Margem")))
        return false;
    // The prefix has six letters, so "Margem3" gives 3. F12 passes true and F11 false to
    // teclaMargem.
    const int margem = campo.mid(6).toInt();
    executaComAviso([&] { aba->teclaMargem(margem, k->key() == Qt::Key_F12); });
    return true;
}

void TFoCadProduto::showEvent(QShowEvent* e)
{
    // Qt calls showEvent each time the window is shown, so the flag limits the lists and the
    // placement to the first time.
    const bool primeira = !aberta_;
    aberta_ = true;
    FormCadastro::showEvent(e);
    if (primeira) {
        mostraNomesListas();
        montaFornecedores();
        // Runs after the base showEvent, so this position prevails over one set there.
        if (instalacoes::ProdutoNoCanto.contains(contexto().FatModNf))
            move(0, 0);
    }
    // Unlike the block above, this runs on each showing, deferred until the event loop is reached
    // again. The state is then painted anew because primeiraPintura may have changed it.
    if (instalacoes::ProdutoSomenteLeituraSemSenha.contains(contexto().FatModNf))
        QTimer::singleShot(0, this, [this] {
            produto().primeiraPintura();
            mostraEstado();
        });
}

void TFoCadProduto::estadoMudou(bool editando)
{
    ProdutoLogica& l = produto();
    // Empties the boxes alone; the filter stored in the logic is not touched here.
    if (editando || l.consultando()) {
        // The action pressed "Sem Filtro" first.
        for (auto* e : EdFiltro)
            if (e)
                e->clear();
    }
    if (!editando && !l.consultando()) {
        // Each button keeps the state it has and can just be narrowed by the permission: one
        // already disabled stays disabled even when the action is permitted.
        BotaoIncluir->setEnabled(BotaoIncluir->isEnabled() && l.incluirPermitido());
        BotaoAlterar->setEnabled(BotaoAlterar->isEnabled() && l.alterarPermitido());
    }
    BotaoExcluir->setVisible(l.excluirVisivel());
    if (DBGrid4)
        Paginas->setTabVisible(Paginas->indexOf(DBGrid4->parentWidget()), true);
    // Shown just while altering a record (mode "A"), and in the installations where the button
    // opens the price lists.
    if (Button8)
        Button8->setVisible(editando && l.Modo == QLatin1String("A")
                            && instalacoes::BotaoPrecosAbreListas.contains(contexto().FatModNf));
    if (DbgAlteraListaPrecos) {
        // Locked lists: the grid only shows, the panel under it is shut.
        DbgAlteraListaPrecos->setEditTriggers(l.listasBloqueadas() ? QAbstractItemView::NoEditTriggers
                                                                   : QAbstractItemView::AllEditTriggers);
        for (auto* e : EdPesqPrecos)
            if (e)
                e->setEnabled(!l.listasBloqueadas());
        if (DBLookupComboBox12)
            DBLookupComboBox12->setEnabled(!l.listasBloqueadas());
        if (GrupoMargens)
            GrupoMargens->setEnabled(!l.listasBloqueadas());
    }
    if (editando && !l.cancelarHabilitado())
        BotaoCancelar->setEnabled(false); // a clone leaves only through "Gravar"
    if (auto* r = findChild<QLabel*>(QStringLiteral("RotuloDBEdit80")))
        r->setText(l.abas().rotuloLista1);
}

void TFoCadProduto::leFiltro()
{
    FiltroProdutos f;
    f.situacao = static_cast<SituacaoProduto>(CbxSituacao->currentIndex());
    QString* campos[] = {&f.referencia, &f.refFornec, &f.nome2, &f.nome3, &f.ncm, &f.unidade, &f.marca};
    for (int i = 0; i < 7; ++i)
        *campos[i] = EdFiltro[i]->text();
    produto().filtro = f;
}

void TFoCadProduto::BotaoFiltrarClick()
{
    // leFiltro overwrites the stored filter before the logic has accepted it. Keeping a copy lets
    // a refused filter be undone, so the logic's filter still agrees with the list on screen.
    const FiltroProdutos antes = produto().filtro;
    leFiltro();
    if (!produto().BotaoFiltrarClick())
        produto().filtro = antes;
}

void TFoCadProduto::BotaoSemFiltrosClick()
{
    for (auto* e : EdFiltro)
        e->clear();
    produto().BotaoSemFiltrosClick();
}

void TFoCadProduto::Button9Click()
{
    if (!EdPesquisa || EdPesquisa->text().isEmpty())
        return;
    if (const std::optional<int> codigo = produto().pesquisaAvancada(EdPesquisa->text())) {
        ComboOrdem->setCurrentIndex(0);
        EdPesquisa->setText(QString::number(*codigo));
    }
}

void TFoCadProduto::keyPressEvent(QKeyEvent* e)
{
    // Enter goes to the next control except on the purchase-price tab.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && Paginas
        && Paginas->tabText(Paginas->currentIndex()) == QStringLiteral("Preços")) {
        // Accepting the key stops it from travelling on to a parent widget, so Enter has no effect
        // beyond the control that had the focus.
        e->accept();
        return;
    }
    FormCadastro::keyPressEvent(e);
}

// One filter serves the list, the price grid, the filter panel, the search boxes and the record
// controls. Returning true swallows the event; the focus branches do their work and fall through,
// so that the control still receives its own FocusIn or FocusOut.
bool TFoCadProduto::eventFilter(QObject* alvo, QEvent* e)
{
    // Ctrl+Delete is swallowed before the list grid sees it; Delete alone passes.
    if (alvo == Grade && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier))
            return true;
    }
    if (alvo == DbgAlteraListaPrecos && DbgAlteraListaPrecos && e->type() == QEvent::KeyPress
        && teclaPrecos(static_cast<QKeyEvent*>(e)))
        return true;
    if (alvo == edReferencia && edReferencia && e->type() == QEvent::FocusOut && produto().editando()) {
        // The typed text goes to the logic before edReferenciaExit checks it, as the check
        // receives no text of its own.
        produto().defineValor(QStringLiteral("edReferencia"), edReferencia->text());
        // Qt has already named the new focus holder when FocusOut arrives, so leaving towards
        // "Cancelar" can be told apart and passed to the check.
        const bool paraCancelar = QApplication::focusWidget() == BotaoCancelar;
        if (!produto().edReferenciaExit(paraCancelar))
            QTimer::singleShot(0, edReferencia, [r = edReferencia] { r->setFocus(); });
    }
    if (alvo == JvGroupHeader2 && e->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(e)->position().y() < 20) {
        JvGroupHeader2Click();
        return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick && instalacoes::ProdutoObservacoesFornecedor.contains(contexto().FatModNf)
        && alvo->objectName().startsWith(QLatin1String("DBLookupComboBox"))) {
        // The prefix has 16 letters, so "DBLookupComboBox7" gives 7 and opens the supplier's
        // notes, while "DBLookupComboBox12", the wholesale index, gives 12 and falls outside the
        // range.
        const int n = alvo->objectName().mid(16).toInt();
        ProdutoLogica& l = produto();
        if (n >= 6 && n <= 11 && l.Tabela.Active() && !l.Tabela.IsEmpty()) {
            EditaObservacoesFornecedor(l.Tabela.banco(), l.Tabela[QStringLiteral("Filial")].AsInteger(),
                                       l.Tabela[QStringLiteral("Cod_Reduz")].AsInteger(), this);
            return true;
        }
    }
    for (int i = 0; i < 3; ++i)
        if (alvo == EdPesqProdutos[i] && e->type() == QEvent::FocusIn) {
            // All three boxes are emptied, so that the text of one search does not stay beside the
            // results of another.
            for (auto* p : EdPesqProdutos)
                p->clear();
            produto().AbrePesquisaProdutos(i);
        }
    for (int i = 0; i < 3; ++i)
        if (alvo == EdPesqPrecos[i] && e->type() == QEvent::FocusIn) {
            // Entering a box starts its search afresh.
            EdPesqPrecos[i]->clear();
            if (AbaPrecosCompra* aba = produto().abaPrecos())
                executaComAviso([&] { aba->entraPesquisa(i); });
        }
    auto* w = qobject_cast<QWidget*>(alvo);
    const QString nome = w ? w->objectName() : QString();
    // Comparing controle(nome) with w keeps out widgets that are not record controls. The
    // reference box is left out because it has its own exit check above.
    if (e->type() == QEvent::FocusIn && w && alvo != edReferencia && produto().editando() && controle(nome) == w) {
        const QString outro = produto().entraCampo(nome);
        if (!outro.isEmpty())
            focaControle(outro);
    }
    // Decided anew at each entry, so the box follows the current state of the record.
    if (e->type() == QEvent::FocusIn && alvo == controle(QStringLiteral("DBEdit67")) && produto().editando())
        if (auto* empenho = qobject_cast<QLineEdit*>(alvo))
            empenho->setReadOnly(!produto().DBEdit67Enter());
    if (e->type() == QEvent::FocusOut && w && alvo != edReferencia && produto().editando() && controle(nome) == w) {
        // The pending text is handed over first, so that the rules run by saiCampo work on what
        // was just typed.
        if (auto* d = qobject_cast<EditDados*>(w))
            d->gravaTexto();
        const ProdutoLogica::Saida saida = produto().saiCampo(nome);
        if (saida.mudou && edReferencia && nome == QLatin1String("DBEdit111"))
            edReferencia->setText(produto().valor(QStringLiteral("edReferencia")).toString());
        // The suggested next control is followed just for Tab. A mouse click or Shift+Tab carries
        // another focus reason, and the user's own choice stands.
        if (!saida.proximo.isEmpty() && static_cast<QFocusEvent*>(e)->reason() == Qt::TabFocusReason)
            focaControle(saida.proximo);
    }
    return FormCadastro::eventFilter(alvo, e);
}

TFoCadProduto* AbreCadastroProduto(int filial, int codigo)
{
    abreCadastro(QStringLiteral("TFoCadProduto"));
    // Read after abreCadastro, which may have created the window just now; null means that no
    // registry is open, and the caller gets null too.
    TFoCadProduto* tela = FoCadProduto.data();
    if (!tela)
        return nullptr;
    ProdutoLogica& l = tela->produto();
    // The cursor is moved just when no edit or query is under way, so that an unfinished record is
    // not left behind. The window is returned in either case, and callers can't take it as proof
    // that the product was found.
    if (!l.editando() && !l.consultando() && l.Tabela.Active())
        executaComAviso([&] { l.Tabela.Locate(QStringLiteral("Filial;Cod_Reduz"), {filial, codigo}); });
    return tela;
}

void TFoCadProduto::montaGravacao()
{
    abasDetalhe = new AbasProdutoTela(*this);
    // The copies to the stores repaint the caption but take no input.
    produto().aoMudarTitulo = [this](const QString& t) {
        // An empty text brings back the configured title.
        setWindowTitle(t.isEmpty() ? produto().config().titulo : t);
        // Lets the new title appear while the copying still holds the thread. Timers and other
        // events do run inside this call; just the user's input waits.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ClonarProduto1 = new QAction(QStringLiteral("Clonar Produto"), Grade);
    ClonarProduto1->setObjectName(QStringLiteral("ClonarProduto1"));
    Grade->addAction(ClonarProduto1);
    // With this policy the grid builds its context menu from its own actions, so adding the action
    // above is enough to show it.
    Grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(ClonarProduto1, &QAction::triggered, this, [this] {
        produto().ClonarProduto1Click();
        mostraEstado();
    });
}

void TFoCadProduto::montaConsultas()
{
    auto* lista = Grade->parentWidget();
    auto* caixa = qobject_cast<QVBoxLayout*>(lista->layout());
    JvGroupHeader1 = new PainelInformacoesProduto(produto().Tabela.banco(), produto().Tabela, lista);
    // The pair comes back with the "Movimentação" button first, hence JvXPButton2 before
    // JvXPButton1.
    std::tie(JvXPButton2, JvXPButton1) = ligaConsultasProduto(*this);
    if (caixa) {
        auto* botoes = new QHBoxLayout;
        botoes->addWidget(JvXPButton2);
        botoes->addWidget(JvXPButton1);
        botoes->addStretch(1);
        // Both inserts use the place right after the grid, so the later one pushes the earlier
        // down. With the grid at 1, the buttons go to 2, then the panel takes 2 and the buttons
        // move to 3.
        caixa->insertLayout(caixa->indexOf(Grade) + 1, botoes);
        caixa->insertWidget(caixa->indexOf(Grade) + 1, JvGroupHeader1);
    }
    connect(Grade, &QAbstractItemView::clicked, JvGroupHeader1, &PainelInformacoesProduto::DbGrid_FoCadProdutoCellClick);
    // The panel's height is kept with the window's placement.
    if (produto().config().guardaPosicao)
        ConfiguraPosicaoForm(produto().config().nomeForm, *this, {JvGroupHeader1});
}

void registraFormularioCadProduto()
{
    // The name must equal the one AbreCadastroProduto passes to abreCadastro, which identifies the
    // form by this text.
    formularios().registra(QStringLiteral("TFoCadProduto"), [] { return new TFoCadProduto; });
}

} // namespace krav
