// The invoice window's buttons and look-ups that lead to other screens, and
// the item's fiscal boxes: added to the tabs once they are built. Each
// control forwards to its MovFaturaLogica handler (movfatura_botoes.cpp).

#include "invoicing/tela/TfoMovFatura.h"

#include "core/contexto.h"
#include "data/catalogo.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/tela/acoes_nfe_fatura.h"
#include "invoicing/tela/correcoes_nota.h"
#include "print/layouts.h"
#include "products/TFoCadProduto.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"
#include "ui/menu_teclado.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <QEvent>
#include <QFocusEvent>
#include <QTimer>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

// Builds a button as a child of `pai` and leaves placing it in a layout and connecting it to the
// caller. `nome` becomes the object name through Latin-1, so it has to stay plain ASCII, while the
// accented texts come in as QString.
QPushButton* botaoExtra(QWidget* pai, const char* nome, const QString& legenda, const QString& dica = QString())
{
    auto* b = new QPushButton(legenda, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Lets Enter press the focused button inside a dialog, as Space does everywhere.
    b->setAutoDefault(true);
    if (!dica.isEmpty())
        b->setToolTip(dica);
    return b;
}

/// Runs `acao` on a double click of the watched box.
class DuploClique : public QObject {
public:
    // The filter is a child of the box it watches, so a bare `new` at the call is enough: Qt
    // deletes it together with the box.
    DuploClique(QWidget* alvo, std::function<void()> acao) : QObject(alvo), acao_(std::move(acao)) { alvo->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick) {
            acao_();
            // The double click is consumed here, so the box's own handling of it does not run
            // after the action.
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> acao_;
};

/// Runs `acao` when the watched control gets the focus.
class AoEntrar : public QObject {
public:
    AoEntrar(QWidget* alvo, std::function<void()> acao) : QObject(alvo), acao_(std::move(acao)) { alvo->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Focus coming back from a popup, such as the combo's own list closing, does not count as
        // entering. Without this test the seller list would be rebuilt at that moment, while a
        // choice is being made in it.
        if (e->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            acao_();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> acao_;
};

/// Runs `acao` when the focus leaves the box for another control of the
/// window (not when the window itself loses the focus), after the box has
/// written what was typed: the box's exit.
class SaidaDoCampo : public QObject {
public:
    SaidaDoCampo(EditDados* alvo, std::function<void()> acao) : QObject(alvo), alvo_(alvo), acao_(std::move(acao))
    {
        alvo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
            // The order of the tests matters: gravaTexto runs when the reason counts as an exit,
            // and a false result from it cancels the action. The action waits for the next turn of
            // the event loop, so the focus change has finished before it runs. With `this` as the
            // timer's context, it is dropped if the box is destroyed first.
            if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && alvo_->gravaTexto())
                QTimer::singleShot(0, this, [this] { acao_(); });
        }
        return QObject::eventFilter(o, e);
    }

private:
    EditDados* alvo_;
    std::function<void()> acao_;
};

} // namespace

void TfoMovFatura::aoSair(EditDados* e, std::function<void()> acao)
{
    // No pointer is kept because the filter belongs to `e` and lives as long as it does.
    new SaidaDoCampo(e, std::move(acao));
}

// Runs after the tabs are built, and once, since a second call would add every control again. A
// tab that aba() does not find is skipped, but DbGrid_foMovFatura_ListaItens, ListaBotaoPedido and
// its page's layout are used without a test and must exist by now. The insert positions below
// count on how the pages were laid out, so a change in the order of their rows has to be followed
// here.
void TfoMovFatura::montaBotoesExtras()
{
    TDMMovPed& dm = dm_;
    // ---- "Itens": balances and registry beside the look-up; the item's
    // nature, NCM, service code and customs expense.
    if (QWidget* p = aba(QStringLiteral("Itens"))) {
        auto* raiz = static_cast<QVBoxLayout*>(p->layout());
        // The look-up row is expected as the page's first item. If it is not a horizontal layout,
        // "Saldo" and "Cadastro" are not created and stay null, which the Enter loop further down
        // allows for.
        if (auto* topo = qobject_cast<QHBoxLayout*>(raiz->itemAt(0)->layout())) {
            JvXPButton5 = botaoExtra(p, "JvXPButton5", QStringLiteral("&Saldo"), QStringLiteral("Consulta o saldo do produto"));
            JvXPButton8 = botaoExtra(p, "JvXPButton8", QStringLiteral("&Cadastro"), QStringLiteral("Cadastro de produtos"));
            topo->addWidget(JvXPButton5);
            topo->addWidget(JvXPButton8);
            connect(JvXPButton5, &QPushButton::clicked, this, [this] { logica.JvXPButton5Click(); });
            connect(JvXPButton8, &QPushButton::clicked, this, [this] { logica.JvXPButton8Click(); });
        }
        auto* fiscal = new QHBoxLayout;
        DBEdit46 = campo(p, dm.TNotai, QStringLiteral("Nat_Oper"), QStringLiteral("DBEdit46"));
        DBEdit49 = campo(p, dm.TNotai, QStringLiteral("ComplNatOp"), QStringLiteral("DBEdit49"));
        DbeNcmItem = campo(p, dm.TNotai_3, QStringLiteral("Ncm"), QStringLiteral("DbeNcmItem"));
        // Nothing is typed here. The value comes from the look-up button, whose handler calls
        // mostraCampo afterwards to show the field again.
        DbeNcmItem->setSomenteLeitura(true);
        BotaoPesquisaNcmItem = botaoExtra(p, "BotaoPesquisaNcmItem", QStringLiteral("..."), QStringLiteral("Pesquisa NCM"));
        DbeCListServi = campo(p, dm.TNotai_3, QStringLiteral("CListServ"), QStringLiteral("DbeCListServi"));
        DbeCListServi->setSomenteLeitura(true);
        DbeCListServi->setToolTip(QStringLiteral("Duplo clique para escolher o código da lista de serviços"));
        DbeDespAduaneiraITEM = campo(p, dm.TNotai, QStringLiteral("Desp_Aduaneira"), QStringLiteral("DbeDespAduaneiraITEM"));
        JvXPButton1 = botaoExtra(p, "JvXPButton1", QStringLiteral("&P..."),
                                 QStringLiteral("Calcula o peso do item com base no valor de desp. aduaneira"));
        DblCstIcmsItem = new QComboBox(p);
        DblCstIcmsItem->setObjectName(QStringLiteral("DblCstIcmsItem"));
        // Entry 0 is blank, for no choice. The handler below passes on entries from 1 up, so
        // picking the blank one leaves the item as it is.
        DblCstIcmsItem->addItem(QString());
        DblCstIcmsItem->addItems(MovFaturaLogica::entradasCstIcms());
        DblCstIcmsItem->setMinimumContentsLength(8);
        DblCstIcmsItem->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The box itself is kept narrow, at about 8 characters, so the drop-down list gets its own
        // width to keep the longer entries readable.
        DblCstIcmsItem->view()->setMinimumWidth(320);
        // `activated` fires when the user picks an entry, not when code moves the index, so
        // showing an item's CST does not call the handler.
        connect(DblCstIcmsItem, &QComboBox::activated, this, [this](int k) {
            if (k > 0)
                logica.DblCstIcmsItemClick(DblCstIcmsItem->itemText(k));
        });
        // The array's order is the order on screen, left to right. A null label marks a button
        // that belongs to the box before it, as "..." does to the NCM.
        const std::pair<const char*, QWidget*> caixas[] = {
            {"Cfop", DBEdit46}, {"Compl.", DBEdit49}, {"CST", DblCstIcmsItem}, {"NCM", DbeNcmItem}, {nullptr, BotaoPesquisaNcmItem},
            {"Lista Serv.", DbeCListServi}, {"Desp. Aduaneira", DbeDespAduaneiraITEM}, {nullptr, JvXPButton1}};
        for (const auto& [rotulo, w] : caixas) {
            if (rotulo)
                fiscal->addWidget(new QLabel(QString::fromUtf8(rotulo), p));
            fiscal->addWidget(w);
        }
        fiscal->addStretch();
        // Goes in above the page's last two items. With 5 items in the layout the index is 3, so
        // the old items 3 and 4 end up below the new row.
        raiz->insertLayout(raiz->count() - 2, fiscal);
        // Enter walks from the search text to the item's values: the
        // panel's buttons and grid, and the look-up buttons beside the
        // values, are Tab stops it passes by.
        for (QWidget* w : std::initializer_list<QWidget*>{BtnConsultaProduto, JvXPButton9, JvXPButton5, JvXPButton8,
                                                          DbGrid_foMovFatura_ItensPesquisa, BotaoPesquisaNcmItem, JvXPButton1})
            if (w)
                w->setProperty("enterPassa", true);
        // Exit handlers of the two boxes that act on leaving. Each is copied into its filter's
        // lambda, so it outlives this local array.
        const std::pair<EditDados*, std::function<void()>> saidas[] = {
            {DBEdit46, [this] { logica.DBEdit46Exit(); }}, {DBEdit49, [this] { logica.DBEdit49Exit(); }}};
        for (const auto& [e, saida] : saidas)
            aoSair(e, [this, saida] {
                Table& i = dm_.TNotai;
                // Tested when the exit runs, not when it is connected. The exit is deferred, and
                // by then the item may have been posted or cancelled, in which case there is no
                // row in edit for the handler to change.
                if (i.State() == dsInsert || i.State() == dsEdit)
                    saida();
            });
        connect(BotaoPesquisaNcmItem, &QPushButton::clicked, this, [this] {
            logica.BotaoPesquisaNcmItemClick();
            // The look-up works on the data and not on the box, so the box is told to show its
            // field again.
            DbeNcmItem->mostraCampo();
        });
        new DuploClique(DbeCListServi, [this] {
            logica.DbeCListServiDblClick();
            DbeCListServi->mostraCampo();
        });
        connect(JvXPButton1, &QPushButton::clicked, this, [this] {
            // What was typed is confirmed before the calculation, which is based on this box's
            // value and would otherwise miss an entry still being edited.
            DbeDespAduaneiraITEM->confirmaTexto();
            logica.JvXPButton1Click();
        });
        auto* ordem = new QAction(QStringLiteral("Configurar Ordem dos Campos"), p);
        ordem->setObjectName(QStringLiteral("ConfigurarOrdemdosCampos1"));
        p->addAction(ordem);
        // With this policy Qt builds the page's context menu from the actions added to it, so
        // addAction above is all the menu needs.
        p->setContextMenuPolicy(Qt::ActionsContextMenu);
        menuDoPainelPeloTeclado(p);
        connect(ordem, &QAction::triggered, this, [this] { logica.ConfigurarOrdemdosCampos1Click(); });
    }

    // ---- the item list's pop-up: the item's product in its registry, the
    // grid's columns back to the standard ones (keyboard: the menu key).
    {
        auto* menu = new QMenu(DbGrid_foMovFatura_ListaItens);
        menu->setObjectName(QStringLiteral("PopupMenu1"));
        QAction* consulta = menu->addAction(QStringLiteral("Consulta Cadastro de Produtos"));
        consulta->setObjectName(QStringLiteral("ConsultaCadastrodeProdutos1"));
        QAction* descricao = menu->addAction(QStringLiteral("Alterar Descrição do Item"));
        descricao->setObjectName(QStringLiteral("AlterarDescriodoItem1"));
        QAction* colunas = menu->addAction(QStringLiteral(">> Colunas do Grid - Restaurar Padrão"));
        colunas->setObjectName(QStringLiteral("ColunasdoGridRestaurarPadrao2"));
        // The helper is a temporary made for each click from `janela` and keeps nothing between
        // clicks.
        connect(descricao, &QAction::triggered, this, [this] { CorrecoesNota(janela).AlterarDescriodoItem1Click(); });
        connect(consulta, &QAction::triggered, this, [this] {
            // Checked again here although the pop-up disables the entry: the same action is also
            // among the grid's own actions, which can be reached without passing through the
            // handler below that sets its state.
            if (dm_.TNotai.Active() && !dm_.TNotai.IsEmpty())
                logica.ConsultaCadastrodeProdutos1Click();
        });
        connect(colunas, &QAction::triggered, this, [this] {
            // The erasing of the saved columns is handed over as a callback and not run here,
            // leaving it to RestauraPadraoGrade to call it.
            janela.RestauraPadraoGrade([this] { ApagaColunasGrid(*DbGrid_foMovFatura_ListaItens); }, false);
        });
        // The grid's restore action (instalaRestauroColunas) turns its menu
        // into the grid's actions: these two are among them, each
        // checking the current item itself.
        DbGrid_foMovFatura_ListaItens->addAction(consulta);
        DbGrid_foMovFatura_ListaItens->addAction(descricao);
        DbGrid_foMovFatura_ListaItens->setContextMenuPolicy(Qt::CustomContextMenu);
        // `menu` is the connection's context, so the handler goes away with the menu it captures.
        connect(DbGrid_foMovFatura_ListaItens, &QWidget::customContextMenuRequested, menu, [this, menu, consulta, descricao](const QPoint& p) {
            consulta->setEnabled(dm_.TNotai.Active() && !dm_.TNotai.IsEmpty());
            // Changing the description needs an item and also a document that is not in edit. With
            // three items listed and the note in dsEdit, the registry entry is enabled and this
            // one is not. It reads the state set on the line above, so the two lines must keep
            // their order.
            descricao->setEnabled(consulta->isEnabled() && dm_.TNotas.State() == dsBrowse);
            // A scrolling view reports the position in its viewport's coordinates. Mapping from
            // the grid itself would shift the menu by the height of the column headings.
            menu->popup(DbGrid_foMovFatura_ListaItens->viewport()->mapToGlobal(p));
        });
    }

    // ---- "Lista Itens": "Pedido", "Observações do Item", "Gravar Nota".
    connect(ListaBotaoPedido, &QPushButton::clicked, this, [this] { logica.ListaBotaoPedidoClick(); });
    // The button row is expected as the page's second item. If it is not a horizontal layout,
    // JvXPButton4 stays null.
    if (auto* linha = qobject_cast<QHBoxLayout*>(ListaBotaoPedido->parentWidget()->layout()->itemAt(1)->layout())) {
        JvXPButton4 = botaoExtra(ListaBotaoPedido->parentWidget(), "JvXPButton4", QStringLiteral("&Observações do Item"));
        // Takes the place of "Gravar Nota" and pushes it one to the right. The two tab-order calls
        // below make the keyboard follow the same sequence.
        linha->insertWidget(linha->indexOf(ListaBotaoGravaNota), JvXPButton4);
        setTabOrder(ListaBotaoPedido, JvXPButton4);
        setTabOrder(JvXPButton4, ListaBotaoGravaNota);
        connect(JvXPButton4, &QPushButton::clicked, this, [this] { logica.JvXPButton4Click(); });
    }

    // ---- "Cabecalho": the nature picker and the referenced NF-e.
    if (EditDados* cfop = cabecalho.value(QStringLiteral("Nat_Oper"))) {
        auto* grade = static_cast<QGridLayout*>(cfop->parentWidget()->layout());
        int linha = 0, coluna = 0, l = 0, c = 0;
        // The cell has to be read before removeWidget, because afterwards indexOf no longer finds
        // the box. The row and column are used to put the box and its button back in the same
        // cell.
        grade->getItemPosition(grade->indexOf(cfop), &linha, &coluna, &l, &c);
        auto* par = new QHBoxLayout;
        grade->removeWidget(cfop);
        BotaoPesquisarCfopCab = botaoExtra(cfop->parentWidget(), "BotaoPesquisarCfopCab", QStringLiteral("..."),
                                           QStringLiteral("Pesquisa natureza de operação"));
        // A Tab stop after the CFOP that Enter's walk passes by.
        BotaoPesquisarCfopCab->setProperty("enterPassa", true);
        BotaoPesquisarCfopCab->setFixedWidth(28);
        par->addWidget(cfop);
        par->addWidget(BotaoPesquisarCfopCab);
        grade->addLayout(par, linha, coluna);
        setTabOrder(cfop, BotaoPesquisarCfopCab);
        connect(BotaoPesquisarCfopCab, &QPushButton::clicked, this, [this, cfop] {
            logica.BotaoPesquisarCfopCabClick();
            cfop->mostraCampo();
            // The look-up may touch the history field along with the nature, so that box is
            // refreshed too when the header has one.
            if (EditDados* h = cabecalho.value(QStringLiteral("Est_Hist")))
                h->mostraCampo();
        });
    }
    // The seller: a list of the branch's sellers by name in place of the
    // code box; leaving it goes on to "Itens >>>".
    if (EditDados* codigo = cabecalho.value(QStringLiteral("Cod_Vend1"))) {
        auto* grade = static_cast<QGridLayout*>(codigo->parentWidget()->layout());
        int linha = 0, coluna = 0, l = 0, c = 0;
        grade->getItemPosition(grade->indexOf(codigo), &linha, &coluna, &l, &c);
        DblVendedorNf = new QComboBox(codigo->parentWidget());
        DblVendedorNf->setObjectName(QStringLiteral("DblVendedorNf"));
        DblVendedorNf->setMinimumContentsLength(14);
        DblVendedorNf->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        grade->removeWidget(codigo);
        // Taken out of the hash before the box goes, so a later look-up by field gives null and
        // not a dangling pointer. The deletion itself waits for the event loop.
        cabecalho.remove(QStringLiteral("Cod_Vend1"));
        codigo->deleteLater();
        grade->addWidget(DblVendedorNf, linha, coluna);
        setTabOrder(DblVendedorNf, CabecalhoBotaoItens);
        // The list is read again each time the combo gets the focus, so it follows changes in the
        // registry while the window stays open.
        new AoEntrar(DblVendedorNf, [this] { carregaVendedores(); });
        connect(DblVendedorNf, &QComboBox::activated, this, [this](int k) {
            // Each entry carries the seller's code as its data, 0 for the blank one. When the
            // choice is refused, the reload puts the combo back on the header's seller.
            if (!logica.DblVendedorNfEscolhe(DblVendedorNf->itemData(k).toInt()))
                carregaVendedores(); // a document not in edit keeps its seller
        });
    }
    // The panel depends on the catalogue: where NOTAS3 has no RefNfe field it is not built, and
    // DbeNfeReferenciada and JvXPButton3 stay null.
    if (QWidget* p = aba(QStringLiteral("Cabecalho")); p && Catalogo::global().obtem(QStringLiteral("NOTAS3")).campo(QStringLiteral("RefNfe"))) {
        auto* g = new QGroupBox(QStringLiteral("  Nota Fiscal Referenciada"), p);
        g->setObjectName(QStringLiteral("PCab_NfeReferenciada"));
        auto* l = new QHBoxLayout(g);
        DbeNfeReferenciada = campo(g, dm.TNotas_3, QStringLiteral("RefNfe"), QStringLiteral("DbeNfeReferenciada"));
        DbeNfeReferenciada->setToolTip(
            QStringLiteral("Insira aqui a chave de acesso da NF-e Referenciada do seu cliente / fornecedor"));
        JvXPButton3 = botaoExtra(g, "JvXPButton3", QStringLiteral("?"));
        // Decided once, while building: the button is usable if the search action has been
        // supplied by then. Supplying it later would not enable a button already made.
        JvXPButton3->setEnabled(bool(acoesNfeFatura().PesquisaNfeReferenciada));
        l->addWidget(DbeNfeReferenciada, 1);
        l->addWidget(JvXPButton3);
        auto* raiz = static_cast<QVBoxLayout*>(p->layout());
        // Second place on the page, below its first item.
        raiz->insertWidget(1, g);
        connect(JvXPButton3, &QPushButton::clicked, this, [this] {
            logica.JvXPButton3Click();
            DbeNfeReferenciada->mostraCampo();
        });
    }

    // ---- "Observações": the typed text and its stamps.
    if (QWidget* p = aba(QStringLiteral("Observações"))) {
        auto* g = new QGroupBox(QStringLiteral("Informe o texto abaixo para inserir nas observações :"), p);
        g->setObjectName(QStringLiteral("PInformaTxtManual"));
        auto* l = new QVBoxLayout(g);
        InformaTxtManual_Memo = new QPlainTextEdit(g);
        InformaTxtManual_Memo->setObjectName(QStringLiteral("InformaTxtManual_Memo"));
        // Tab leaves the memo and does not type a tab character, which would trap keyboard users
        // in it.
        InformaTxtManual_Memo->setTabChangesFocus(true);
        InformaTxtManual_Memo->setMaximumHeight(90);
        JvXPButton6 = botaoExtra(g, "JvXPButton6", QStringLiteral("Insere &Carimbo"),
                                 QStringLiteral("Permite ao usuário inserir um carimbo (texto pré definido)"));
        l->addWidget(InformaTxtManual_Memo);
        l->addWidget(JvXPButton6, 0, Qt::AlignLeft);
        auto* raiz = static_cast<QVBoxLayout*>(p->layout());
        raiz->insertWidget(2, g);
        connect(JvXPButton6, &QPushButton::clicked, this, [this] { logica.JvXPButton6Click(); });
    }
}

// Does nothing if the registry does not open or has no pages. With 4 pages, tabs 1 to 3 are hidden
// and page 0 is made current.
void TfoMovFatura::mostraCadastroProduto(int produto)
{
    TFoCadProduto* tela = AbreCadastroProduto(contexto().FilialAtual, produto);
    if (!tela || !tela->Paginas)
        return;
    // Opened from the invoice: the list alone.
    for (int k = 1; k < tela->Paginas->count(); ++k)
        tela->Paginas->setTabVisible(k, false);
    tela->Paginas->setCurrentIndex(0);
}

// Reads the text on screen, not the table, so it depends on mostraCampo having been called after a
// change. Empty until the "Itens" tab is built.
QString TfoMovFatura::ncmItem() { return DbeNcmItem ? DbeNcmItem->text().trimmed() : QString(); }

void TfoMovFatura::mostraTextoManual(const QString& texto)
{
    // The memo is null until the document's tabs exist, and the text is then dropped. Otherwise it
    // replaces whatever was typed.
    if (InformaTxtManual_Memo)
        InformaTxtManual_Memo->setPlainText(texto);
}

void TfoMovFatura::carregaVendedores()
{
    if (!DblVendedorNf)
        return;
    // Clearing and filling move the combo's current index. The signals stay blocked until the
    // method returns, so no listener takes that for a change made by the user.
    const QSignalBlocker b(DblVendedorNf);
    DblVendedorNf->clear();
    // Code 0 stands for no seller. Since this entry is always present, the search below finds it
    // for a closed or empty table and for a header without a seller.
    DblVendedorNf->addItem(QString(), 0);
    for (const auto& [codigo, nome] : logica.VendedoresPorNome())
        DblVendedorNf->addItem(nome, codigo);
    Table& n = dm_.TNotas;
    const int atual = n.Active() && !n.IsEmpty() ? int(n[QStringLiteral("Cod_Vend1")].AsInteger()) : 0;
    int k = DblVendedorNf->findData(atual);
    if (k < 0) {
        // A seller no longer registered still shows its code.
        DblVendedorNf->addItem(QString::number(atual), atual);
        // The added entry is the last one. With the blank entry and two sellers listed, an unknown
        // code 37 is not found, becomes entry 3 with the text "37", and is selected.
        k = DblVendedorNf->count() - 1;
    }
    DblVendedorNf->setCurrentIndex(k);
}

} // namespace krav
