// The window of the header-and-items frame: the registry window with the
// items' page in place of the header's while "Itens" is chosen.

#include "ui/cabecalho_itens.h"

#include "ui/campo_dados.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"
#include "ui/titulos_amarelos.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace krav {

// Builds the items' page on top of the frame FormCadastro made, binds its grids and edits to the
// logic's datasets, then rearranges the tabs. The order matters at the end: the tab handler is
// connected once the tabs are in place, and aoMudarItens is set only after every widget
// mostraItens touches exists. The closing mostraItens call then takes the first visible state from
// the logic.
FormCabecalhoItens::FormCabecalhoItens(std::unique_ptr<CabecalhoItensLogica> logica, QWidget* parent)
    : FormCadastro(std::move(logica), parent)
{
    CabecalhoItensLogica& l = logicaItens();
    const ConfigCabecalhoItens& cfg = l.configuracao();

    BotaoItens = new QPushButton(QStringLiteral("Itens"), this);
    BotaoItens->setObjectName(QStringLiteral("BtnItens"));
    BotaoItens->setAutoDefault(false);
    LinhaBotoes->insertWidget(3, BotaoItens);
    // Tab follows creation order unless told otherwise, and this button is made after the frame's
    // own. The two calls chain Excluir, Itens, Gravar.
    setTabOrder(BotaoExcluir, BotaoItens);
    setTabOrder(BotaoItens, BotaoGravar);
    connect(BotaoItens, &QPushButton::clicked, this, [this] { logicaItens().mostraItens(true); });

    PaginaItens = new QWidget(this);
    PaginaItens->setObjectName(QStringLiteral("PaginaItens"));
    auto* raiz = new QVBoxLayout(PaginaItens);
    GradeItens = new GradeDados(PaginaItens);
    GradeItens->setObjectName(QStringLiteral("DBGridItens"));
    GradeItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    GradeItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList colunas;
    for (const auto& [campo, titulo] : cfg.colunasItens)
        colunas << campo;
    // The columns are named before the dataset is bound. An empty colunasItens makes the grid show
    // every data field.
    GradeItens->setCampos(colunas);
    GradeItens->setDataSource(&l.Itens());
    raiz->addWidget(GradeItens, 1);

    auto* linha = new QHBoxLayout;
    auto botao = [&](QLayout* onde, const QString& texto, const char* nome) {
        auto* b = new QPushButton(texto, PaginaItens);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        onde->addWidget(b);
        return b;
    };
    BotaoIncItem = botao(linha, QStringLiteral("Incluir"), "BtnIncItem");
    BotaoAltItem = botao(linha, QStringLiteral("Alterar"), "BtnAltItem");
    BotaoExcItem = botao(linha, QStringLiteral("Excluir"), "BtnExcItem");
    BotaoEncerrar = botao(linha, cfg.itensAoNavegar ? QStringLiteral("Voltar") : QStringLiteral("Encerrar"), "BtnEncerrar");
    linha->addStretch(1);
    auto* tituloTotal = new QLabel(QStringLiteral("Total"), PaginaItens);
    linha->addWidget(tituloTotal);
    RotuloTotal = new QLabel(PaginaItens);
    RotuloTotal->setObjectName(QStringLiteral("EdTotal"));
    RotuloTotal->setFrameShape(QFrame::Panel);
    RotuloTotal->setMinimumWidth(120);
    RotuloTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linha->addWidget(RotuloTotal);
    tituloTotal->setVisible(!cfg.expressaoTotal.isEmpty());
    RotuloTotal->setVisible(!cfg.expressaoTotal.isEmpty());
    raiz->addLayout(linha);

    PainelItem = new QWidget(PaginaItens);
    PainelItem->setObjectName(QStringLiteral("PainelItem"));
    auto* painel = new QHBoxLayout(PainelItem);
    painel->setContentsMargins(0, 0, 0, 0);
    // Without a product table none of the lookup's widgets is made, so the code further down tests
    // GradeProdutos, EdProduto, ComboOrdemProduto and TitulosProduto before using them. With one,
    // the order is chosen either by clicking a title or in the combo box, and just one of the two
    // exists.
    if (Table* p = l.Produtos()) {
        auto* coluna = new QVBoxLayout;
        GradeProdutos = new GradeDados(PainelItem);
        GradeProdutos->setObjectName(QStringLiteral("DBGridProd"));
        GradeProdutos->setSelectionBehavior(QAbstractItemView::SelectRows);
        GradeProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (cfg.ordemProdutoPeloTitulo) {
            TitulosProduto = new TitulosAmarelos(GradeProdutos);
            GradeProdutos->setTitulos(TitulosProduto);
            TitulosProduto->amarela = cfg.ordemProdutoInicial;
        }
        QStringList cp;
        for (const auto& [campo, titulo] : cfg.colunasProduto)
            cp << campo;
        GradeProdutos->setCampos(cp);
        GradeProdutos->setDataSource(p);
        coluna->addWidget(GradeProdutos, 1);
        auto* busca = new QHBoxLayout;
        if (!TitulosProduto) {
            busca->addWidget(new QLabel(QStringLiteral("Ordem"), PainelItem));
            ComboOrdemProduto = new QComboBox(PainelItem);
            ComboOrdemProduto->setObjectName(QStringLiteral("ComboBoxProd"));
            for (const OrdemPesquisa& o : cfg.ordensProduto)
                ComboOrdemProduto->addItem(o.item);
            // Set before the signal is connected below, so showing the initial order does not run
            // mudaOrdem.
            ComboOrdemProduto->setCurrentIndex(cfg.ordemProdutoInicial);
            busca->addWidget(ComboOrdemProduto);
        }
        EdProduto = new QLineEdit(PainelItem);
        EdProduto->setObjectName(QStringLiteral("EdProduto"));
        busca->addWidget(EdProduto, 1);
        coluna->addLayout(busca);
        painel->addLayout(coluna, 3);
        // Shared by the combo box and the titles. The yellow title is read back from the logic
        // instead of taken from `i`, so it shows the order really in force. The search text
        // belonged to the previous order and is dropped.
        const auto mudaOrdem = [this](int i) {
            logicaItens().mudaOrdemProduto(i);
            if (TitulosProduto) {
                TitulosProduto->amarela = logicaItens().ordemProduto();
                TitulosProduto->viewport()->update();
            }
            EdProduto->clear();
        };
        if (ComboOrdemProduto)
            connect(ComboOrdemProduto, &QComboBox::currentIndexChanged, this, mudaOrdem);
        else
            connect(TitulosProduto, &QHeaderView::sectionClicked, this, [this, mudaOrdem, n = int(cfg.ordensProduto.size())](int coluna) {
                // The clicked column's number is used directly as the order's index, so
                // colunasProduto must begin with the columns of ordensProduto, in the same order.
                // With 2 orders and 4 columns, a click on column 1 picks order 1, while columns 2
                // and 3 do nothing.
                if (coluna < 0 || coluna >= n)
                    return;
                mudaOrdem(coluna);
                // What is typed next is sought in the order just chosen.
                EdProduto->setFocus();
            });
        // textEdited comes only from the user's typing. The clear() calls elsewhere in this window
        // therefore empty the box without starting a search.
        connect(EdProduto, &QLineEdit::textEdited, this, [this](const QString& t) { logicaItens().pesquisaProduto(t); });
        EdProduto->installEventFilter(this);
        connect(GradeProdutos, &QAbstractItemView::doubleClicked, this, [this] { logicaItens().produtoMudou(); });
        GradeProdutos->installEventFilter(this);
    }
    auto* direita = new QVBoxLayout;
    ExtrasItem = new QWidget(PainelItem);
    ExtrasItem->setObjectName(QStringLiteral("ExtrasItem"));
    // A layout built with its widget as parent installs itself there, so layout() on the next line
    // already finds it.
    new QVBoxLayout(ExtrasItem);
    ExtrasItem->layout()->setContentsMargins(0, 0, 0, 0);
    direita->addWidget(ExtrasItem);
    auto* form = new QFormLayout;
    for (const auto& [campo, rotulo] : cfg.camposItem) {
        // Memos are not bound to the dataset as the edits are: mostraItens copies their text in
        // when an item enters edit, and gravaMemosItem copies it back before the item is saved.
        // They are kept in memosItem_, outside edits_, so editItem does not find them.
        if (cfg.memosItem.contains(campo, Qt::CaseInsensitive)) {
            auto* m = new QPlainTextEdit(PainelItem);
            m->setObjectName(QStringLiteral("Mm") + campo);
            m->setTabChangesFocus(true);
            form->addRow(rotulo, m);
            memosItem_.emplace_back(campo, m);
            continue;
        }
        auto* e = new EditDados(PainelItem);
        e->setObjectName(QStringLiteral("Ed") + campo);
        e->setDataSource(&l.Itens());
        e->setDataField(campo);
        e->installEventFilter(this);
        form->addRow(rotulo, e);
        edits_.push_back(e);
    }
    direita->addLayout(form);
    auto* gi = new QHBoxLayout;
    // Both are created under PaginaItens, but adding this layout to the panel's moves them into
    // PainelItem. They are thus enabled and disabled together with the panel.
    BotaoGravarItem = botao(gi, QStringLiteral("Gravar"), "BtnGravarItem");
    BotaoCancelarItem = botao(gi, QStringLiteral("Cancelar"), "BtnCancelarItem");
    direita->addLayout(gi);
    direita->addStretch(1);
    painel->addLayout(direita, 2);
    raiz->addWidget(PainelItem, 1);

    connect(BotaoIncItem, &QPushButton::clicked, this, [this] {
        if (logicaItens().incluirItem()) {
            if (EdProduto) {
                EdProduto->clear();
                EdProduto->setFocus();
            } else if (!edits_.empty())
                edits_.front()->setFocus();
        }
    });
    connect(BotaoAltItem, &QPushButton::clicked, this, [this] {
        if (logicaItens().alterarItem()) {
            if (ComboOrdemProduto) {
                // The combo box is brought to the first order with its signals blocked, so that
                // mudaOrdem does not run and ask the logic for an order change.
                const QSignalBlocker b(ComboOrdemProduto);
                ComboOrdemProduto->setCurrentIndex(0);
            }
            // A text sought in the previous order means nothing in code order.
            if (EdProduto)
                EdProduto->clear();
            if (GradeProdutos)
                GradeProdutos->setFocus();
            else if (!edits_.empty())
                edits_.front()->setFocus();
        }
    });
    connect(BotaoExcItem, &QPushButton::clicked, this, [this] { logicaItens().excluirItem(); });
    connect(BotaoEncerrar, &QPushButton::clicked, this, [this] {
        // Read before the page closes, because it decides what follows. A header in edit is either
        // saved at once (encerrarGrava) or left with the focus on "Gravar"; when only browsing,
        // the list takes the focus. mostraItens keeps "Gravar" hidden while the items' page is
        // shown, so the page has to close first.
        const bool editando = logicaItens().editando();
        logicaItens().mostraItens(false);
        if (editando && logicaItens().configuracao().encerrarGrava)
            BotaoGravarClick();
        else if (editando)
            BotaoGravar->setFocus();
        else if (Grade->isVisible())
            Grade->setFocus();
    });
    connect(BotaoGravarItem, &QPushButton::clicked, this, [this] {
        for (EditDados* e : edits_)
            if (e->isModified() && !e->confirmaTexto())
                return;
        // Reached only when every modified edit has confirmed its text; the first one that refuses
        // stops the saving before anything is asked of the logic.
        gravaMemosItem();
        // Taken before the saving, which may change the mode. After a new item the focus goes to
        // "Incluir", ready for the next one; after an altered item it goes back to the grid.
        const bool novo = logicaItens().itens().modo() == QLatin1String("I");
        if (logicaItens().gravarItem())
            (novo ? static_cast<QWidget*>(BotaoIncItem) : GradeItens)->setFocus();
        else
            focaRecusado();
    });
    connect(BotaoCancelarItem, &QPushButton::clicked, this, [this] {
        logicaItens().cancelarItem();
        GradeItens->setFocus();
    });

    // The items' page takes the place of the empty page the frame made.
    if (Paginas)
        for (int i = 1; i < Paginas->count(); ++i)
            if (Paginas->tabText(i) == cfg.paginaItens) {
                QWidget* vazia = Paginas->widget(i);
                // removeTab takes the page out without deleting it, hence the deleteLater.
                // Inserting at the same index keeps the order of the tabs.
                Paginas->removeTab(i);
                vazia->deleteLater();
                Paginas->insertTab(i, PaginaItens, cfg.paginaItens);
                break;
            }
    // The header's first page moves under the list when so configured.
    if (Paginas && cfg.edicaoSobLista && !cfg.cabecalho.paginas.empty())
        for (int i = 1; i < Paginas->count(); ++i)
            if (Paginas->tabText(i) == cfg.cabecalho.paginas.front().titulo) {
                paginaSobLista_ = Paginas->widget(i);
                Paginas->removeTab(i);
                if (auto* caixa = qobject_cast<QVBoxLayout*>(Paginas->widget(0)->layout()))
                    caixa->addWidget(paginaSobLista_, 1);
                // A page that was not the current one was hidden by the tab widget and stays so
                // after removal, so it has to be shown explicitly. It starts disabled; estadoMudou
                // enables it while the header is edited.
                paginaSobLista_->show();
                paginaSobLista_->setEnabled(false);
                break;
            }
    // The page shown always follows the logic, whatever key changed it
    // (Ctrl+Tab walks a tab widget's pages, hidden ones too).
    if (Paginas)
        connect(Paginas, &QTabWidget::currentChanged, this, [this](int i) {
            // While editing, moving to a page other than the first makes the logic follow the tab.
            // While browsing, the tab goes back to what the logic says: Ctrl+Tab onto the items
            // with mostrandoItens() false returns to page 0. That return raises this signal again,
            // but page and logic then agree and neither branch runs.
            CabecalhoItensLogica& li = logicaItens();
            const bool itens = Paginas->widget(i) == PaginaItens;
            if (itens != li.mostrandoItens() && i > 0 && li.editando())
                li.mostraItens(itens);
            else if (itens != li.mostrandoItens() && !li.editando())
                Paginas->setCurrentWidget(li.mostrandoItens() ? PaginaItens : Paginas->widget(0));
        });
    // Tab leaves a memo (a tab character is no clerk's input here).
    for (auto* m : findChildren<QPlainTextEdit*>())
        m->setTabChangesFocus(true);
    l.aoMudarItens = [this] { mostraItens(); };
    // The list changing under the screen (another client's contacts, a
    // contact saved or deleted) decides whether "Itens" has anything.
    connect(Grade->model(), &QAbstractItemModel::modelReset, this, [this] { habilitaItens(); });
    connect(Grade->model(), &QAbstractItemModel::rowsInserted, this, [this] { habilitaItens(); });
    connect(Grade->model(), &QAbstractItemModel::rowsRemoved, this, [this] { habilitaItens(); });
    mostraItens();
}

FormCabecalhoItens::~FormCabecalhoItens()
{
    // The callback holds `this` and must not be called once this part of the object is gone. The
    // child widgets live on until the QWidget base deletes them, so the grids and edits are
    // unbound here, while the logic can still be reached.
    logicaItens().aoMudarItens = nullptr;
    GradeItens->setDataSource(nullptr);
    if (GradeProdutos)
        GradeProdutos->setDataSource(nullptr);
    for (EditDados* e : edits_)
        e->setDataSource(nullptr);
}

// Finds the item's edit for a field, whatever the case of its name. A memo's field or an unknown
// name gives nullptr, which callers must test.
EditDados* FormCabecalhoItens::editItem(const QString& campo) const
{
    for (EditDados* e : edits_)
        if (e->dataField().compare(campo, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

void FormCabecalhoItens::focaRecusado()
{
    // When the refused field has no edit on the panel, the focus stays where it is.
    if (EditDados* e = editItem(logicaItens().campoRecusado()))
        e->setFocus();
}

void FormCabecalhoItens::gravaMemosItem()
{
    Table& t = logicaItens().Itens();
    if (!logicaItens().editandoItem())
        return;
    // Only a text that differs from the field's is written, so an untouched memo sets nothing.
    for (const auto& [campo, m] : memosItem_)
        if (t[campo].AsString() != m->toPlainText())
            executaComAviso([&] { t[campo].SetAsString(m->toPlainText()); });
}

// Recomputes the whole items' page from the logic's state. It may be called at any time and
// repeatedly, so the flags itemEmEdicao_ and paginaItensVista_ mark what must happen only on a
// change.
void FormCabecalhoItens::mostraItens()
{
    CabecalhoItensLogica& l = logicaItens();
    const ConfigCabecalhoItens& cfg = l.configuracao();
    const bool ed = l.editandoItem();
    // An item entering edit shows its memos' texts.
    if (ed && !itemEmEdicao_)
        for (const auto& [campo, m] : memosItem_)
            m->setPlainText(l.Itens()[campo].AsString());
    // Remembered so that the memos are filled only on the step into edit. A later call during the
    // same edit would otherwise overwrite what the clerk has typed.
    itemEmEdicao_ = ed;
    const bool navegando = cfg.itensAoNavegar && !l.editando();
    // The items' page counts as shown only if the header is being edited or the configuration
    // allows items while browsing. With itensAoNavegar false and no edit going on, this is false
    // even if mostrandoItens() is true, and the header's "Gravar" and "Cancelar" stay visible.
    const bool pagina = l.mostrandoItens() && (l.editando() || navegando);
    BotaoItens->setVisible(!l.mostrandoItens() && (cfg.itensAoNavegar ? !l.editando() : l.editando()));
    // The grid rests during an item's edit, so the clerk cannot move to another row under it.
    GradeItens->setEnabled(!ed);
    for (QPushButton* b : {BotaoIncItem, BotaoAltItem, BotaoExcItem, BotaoEncerrar})
        b->setEnabled(pagina && !ed);
    // With itensAoNavegar the panel stays in sight, disabled, while no item is edited; otherwise
    // it appears only for the edit.
    PainelItem->setVisible(ed || cfg.itensAoNavegar);
    PainelItem->setEnabled(ed);
    RotuloTotal->setText(l.textoTotal().trimmed());
    // The product order the logic went back to (code, when an item is
    // altered) is the title painted yellow.
    if (TitulosProduto && TitulosProduto->amarela != l.ordemProduto()) {
        TitulosProduto->amarela = l.ordemProduto();
        TitulosProduto->viewport()->update();
    }
    habilitaItens();
    BotaoGravar->setVisible(!pagina);
    BotaoCancelar->setVisible(!pagina);
    // Entering the items' page puts the focus on its first control, the
    // item grid, whatever control of the header's page had it.
    if (pagina && !ed && (!paginaItensVista_ || !PaginaItens->isAncestorOf(QApplication::focusWidget())))
        GradeItens->setFocus();
    // Updated after the focus test above, which needs the previous value: entering the page always
    // focuses the grid, while a later refresh leaves the focus alone if it is already inside the
    // page.
    paginaItensVista_ = pagina;
}

QWidget* FormCabecalhoItens::controleFoco()
{
    if (logicaItens().mostrandoItens())
        return logicaItens().editandoItem() ? nullptr : static_cast<QWidget*>(GradeItens);
    return FormCadastro::controleFoco();
}

void FormCabecalhoItens::estadoMudou(bool editando)
{
    const bool itens = logicaItens().mostrandoItens();
    const bool aoNavegar = logicaItens().configuracao().itensAoNavegar;
    if (BotaoItens)
        BotaoItens->setVisible(aoNavegar ? !editando && !itens : editando && !itens);
    habilitaItens();
    if (aoNavegar && !editando && Paginas) {
        // Browsing items: their page alone, the list's commands at rest.
        const int i = Paginas->indexOf(PaginaItens);
        // Exactly one of the two tabs is left visible. Hiding the current tab makes the tab widget
        // pick another by itself, so the index is set explicitly afterwards.
        Paginas->setTabVisible(i, itens);
        Paginas->setTabVisible(0, !itens);
        Paginas->setCurrentIndex(itens ? i : 0);
        for (QPushButton* b : {BotaoIncluir, BotaoAlterar, BotaoExcluir, BotaoConsultar, BotaoImprimir})
            if (itens)
                b->setEnabled(false);
    }
    if (paginaSobLista_ && Paginas) {
        // One page holds list and fields: it stays while the items' page
        // is not shown, the list part usable only while browsing.
        Paginas->setTabVisible(0, !itens);
        if (!itens)
            Paginas->setCurrentIndex(0);
        // List and fields are usable in turn, never together. The list must be enabled before the
        // setFocus below, since a disabled widget does not take the focus.
        Grade->setEnabled(!editando);
        paginaSobLista_->setEnabled(editando);
        // Back to browsing, the list takes the focus the fields had
        // (not a control outside the frame, where the disabled "Gravar"
        // would hand it on).
        if (!editando && !itens && Grade->isVisible() && !isAncestorOf(QApplication::focusWidget()))
            Grade->setFocus();
    }
}

void FormCabecalhoItens::habilitaItens()
{
    if (!BotaoItens)
        return;
    // Browsing, the items are those of the document the list stands on:
    // with none (a client without contacts) there is nothing to show.
    bool ha = true;
    // Only browsing with itensAoNavegar can disable the button: an unbound, closed or empty list
    // does so. In every other state it stays enabled.
    if (logicaItens().configuracao().itensAoNavegar && !logicaItens().editando()) {
        DataSet* ds = Grade->dataSource();
        ha = ds && ds->Active() && !ds->IsEmpty();
    }
    BotaoItens->setEnabled(ha);
}

// Sees the keys of the product search, the product grid and the item's edits before they do.
// Returning true ends the key there, so Enter in the product grid never reaches GradeDados, which
// would move to the next column.
bool FormCabecalhoItens::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && (alvo == EdProduto || alvo == GradeProdutos)) {
            // With preencheAoMover, Enter only moves on and produtoMudou is not called from here.
            if (!logicaItens().configuracao().preencheAoMover)
                logicaItens().produtoMudou();
            focusNextChild();
            return true;
        }
        // Only edits inside the item's panel are handled here; Enter in any other goes on to
        // FormCadastro. The qobject_cast comes first, so the cast to QWidget is made only on an
        // object known to be one.
        if (enter && qobject_cast<EditDados*>(alvo) && PainelItem->isAncestorOf(static_cast<QWidget*>(alvo))) {
            auto* ed = static_cast<EditDados*>(alvo);
            // A refused text keeps the focus in its edit, and the key is still used up.
            if (ed->isModified() && !ed->confirmaTexto())
                return true;
            // Enter walks the fields in tab order and ends on the item's "Gravar": with three
            // edits, the first two move on and the third goes to the button.
            if (ed == edits_.back())
                BotaoGravarItem->setFocus();
            else
                focusNextChild();
            return true;
        }
    }
    return FormCadastro::eventFilter(alvo, e);
}

} // namespace krav
