/*
 * Shows the multi-selection lookup over a SelecaoMultiplaLogica and turns clicks and keys into
 * calls on it. Handlers that depend on the search line first copy it into the logic with
 * leControles; those that change the list or the selection then call the logic and redraw from it
 * with mostraEstado. PesquisaSelecaoMultipla is the way in: it searches, pre-selects and runs the
 * logic's FormShow before the window is built, because the constructor fills combos, columns and
 * titles from that state. The window keeps only a reference to the logic, which must therefore
 * outlive it. The result is set in Btn_selClick alone, just before the dialog is accepted.
 */
#include "ui/TFoSelecaoMultipla.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "print/layouts.h"
#include "print/letras_alt.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"
#include "ui/titulos_amarelos.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

/// Titles of the list; the one the list is ordered by is painted yellow.
using TitulosLista = TitulosAmarelos;

QPushButton* botao(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setToolTip(dica);
    // Buttons in a QDialog are auto-default, so Enter on one would click it. With that off, the
    // key reaches keyPressEvent, which decides what Enter does.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFoSelecaoMultipla::TFoSelecaoMultipla(SelecaoMultiplaLogica& logica, QWidget* pai) : QDialog(pai), l_(logica)
{
    setObjectName(QStringLiteral("FoSelecaoMultipla"));
    setWindowTitle(QStringLiteral("Filtro de Seleção Multipla :"));
    resize(760, 460);

    // ---- search line ---------------------------------------------------------
    CbxCampoPesquisa = new QComboBox(this);
    CbxCampoPesquisa->addItems(l_.CbxCampoPesquisa);
    CbxCampoPesquisa->setCurrentText(l_.campoPesquisa);
    EditLocaliza = new QLineEdit(this);
    // Upper-cases while typing. setText moves the cursor to the end, so its place is put back: a
    // "b" typed between "A" and "C" gives "ABC" with the cursor still at 2. setText does not emit
    // textEdited, so this does not call itself again.
    connect(EditLocaliza, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int cursor = EditLocaliza->cursorPosition();
            EditLocaliza->setText(t.toUpper());
            EditLocaliza->setCursorPosition(cursor);
        }
    });
    CbxFtLogico = new QComboBox(this);
    CbxFtLogico->addItems({QStringLiteral("Iniciando"), QStringLiteral("Contendo")});
    // The combo is not editable, so a text that matches neither item leaves the first one,
    // "Iniciando", chosen.
    CbxFtLogico->setCurrentText(l_.CbxFtLogico);
    BtnLocaliza = botao(QStringLiteral("  &Localizar"), QString(), this);
    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Pesquisar Em"), this));
    busca->addWidget(CbxCampoPesquisa);
    busca->addWidget(new QLabel(QStringLiteral("Valor"), this));
    busca->addWidget(EditLocaliza, 1);
    busca->addWidget(new QLabel(QStringLiteral("Lógico"), this));
    busca->addWidget(CbxFtLogico);
    busca->addWidget(BtnLocaliza);

    // ---- the list ------------------------------------------------------------
    DbgLista = new GradeDados(this);
    DbgLista->setEnterEscolhe(true);
    DbgLista->setObjectName(QStringLiteral("DbgLista"));
    // mostraEstado casts the grid's horizontal header to this type without a check, so the header
    // installed here must stay a TitulosLista.
    auto* titulos = new TitulosLista(DbgLista);
    DbgLista->setTitulos(titulos);
    DbgLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Ctrl and Shift can mark several rows, which linhasMarcadas collects for the ">>" button.
    DbgLista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DbgLista->setCampos(l_.camposGrade());
    DbgLista->setDataSource(&l_.QLista);
    instalaSeletorColunas(*DbgLista);
    // Mouse events of an item view arrive at its viewport, so the filter has to sit there and not
    // on the grid itself.
    DbgLista->viewport()->installEventFilter(this);

    // ---- right-hand panel ----------------------------------------------------
    PCentral = new QFrame(this);
    PCentral->installEventFilter(this);
    BtnSel = botao(QStringLiteral(">"), QStringLiteral("Adiciona Item P/ Filtro"), PCentral);
    BtnDel = botao(QStringLiteral("<"), QStringLiteral("Remove Item do Filtro"), PCentral);
    SpeedButton2 = botao(QStringLiteral("<<"), QStringLiteral("Limpa Itens Selecionados"), PCentral);
    Btn_sel = botao(QStringLiteral("F3"), QStringLiteral("F3 - Confirma Seleção"), PCentral);
    Btn_cancela = botao(QStringLiteral("Esc"), QStringLiteral("Cancela Seleção"), PCentral);
    Btn_SelectFiltro = botao(QStringLiteral(">>"), QStringLiteral("Inserir Todos os Itens do Filtro"), PCentral);
    auto* painel = new QVBoxLayout(PCentral);
    for (QPushButton* b : {BtnSel, Btn_SelectFiltro, BtnDel, SpeedButton2, Btn_sel, Btn_cancela})
        painel->addWidget(b);
    painel->addStretch();

    // ---- the selection -------------------------------------------------------
    GrpSelecao = new QGroupBox(QStringLiteral("Seleção"), this);
    // Row i of this table is entry i of the logic's JSel. BtnDelClick depends on that, since it
    // passes the row number as the position to remove, so the table must not be sorted on its own.
    DBGrid2 = new QTableWidget(0, 2, GrpSelecao);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setHorizontalHeaderLabels({QStringLiteral("Codigo"), QStringLiteral("Descricao")});
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->verticalHeader()->hide();
    (new QVBoxLayout(GrpSelecao))->addWidget(DBGrid2);

    auto* meio = new QHBoxLayout;
    meio->addWidget(DbgLista, 3);
    meio->addWidget(PCentral);
    meio->addWidget(GrpSelecao, 2);
    auto* l = new QVBoxLayout(this);
    l->addLayout(busca);
    l->addLayout(meio, 1);
    l->addWidget(new QLabel(QStringLiteral("Pressione F3 para fechar tela de seleção com o resultado atual ou ESC "
                                           "para sair sem alterar a seleção atual"),
                            this));

    connect(BtnLocaliza, &QPushButton::clicked, this, &TFoSelecaoMultipla::BtnLocalizaClick);
    connect(BtnSel, &QPushButton::clicked, this, &TFoSelecaoMultipla::BtnSelClick);
    connect(BtnDel, &QPushButton::clicked, this, &TFoSelecaoMultipla::BtnDelClick);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFoSelecaoMultipla::SpeedButton2Click);
    connect(Btn_SelectFiltro, &QPushButton::clicked, this, &TFoSelecaoMultipla::Btn_SelectFiltroClick);
    connect(Btn_sel, &QPushButton::clicked, this, &TFoSelecaoMultipla::Btn_selClick);
    connect(Btn_cancela, &QPushButton::clicked, this, &QDialog::reject);
    connect(titulos, &QHeaderView::sectionClicked, this, &TFoSelecaoMultipla::DbgListaTitleClick);
    connect(DbgLista, &QAbstractItemView::clicked, this, &TFoSelecaoMultipla::DbgListaCellClick);
    connect(DbgLista, &QAbstractItemView::doubleClicked, this, &TFoSelecaoMultipla::DbgListaDblClick);
    // The signal carries row and column, which Qt drops because the slot takes no arguments. The
    // double-clicked row is already the current one, so BtnDelClick finds it through currentRow.
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, &TFoSelecaoMultipla::BtnDelClick);

    ConfiguraPosicaoForm(QStringLiteral("FoSelecaoMultipla"), *this);
    letras_.reset(respondeLetrasAlt(this, nullptr));
    // Must come last: it touches the selection table, the ">>" button and the grid's header, which
    // all have to exist by now.
    mostraEstado();
}

void TFoSelecaoMultipla::leControles()
{
    l_.campoPesquisa = CbxCampoPesquisa->currentText();
    l_.EditLocaliza = EditLocaliza->text();
    l_.CbxFtLogico = CbxFtLogico->currentText();
}

// Rebuilds the selection table from JSel and puts button, widths and yellow title back to what the
// logic says. It can be called any number of times: setRowCount drops surplus rows, and setItem
// gives the item to the table, which deletes the one it replaces.
void TFoSelecaoMultipla::mostraEstado()
{
    DBGrid2->setRowCount(int(l_.JSel.size()));
    for (int i = 0; i < int(l_.JSel.size()); ++i) {
        DBGrid2->setItem(i, 0, new QTableWidgetItem(l_.JSel[size_t(i)].Codigo));
        DBGrid2->setItem(i, 1, new QTableWidgetItem(l_.JSel[size_t(i)].Descricao));
    }
    Btn_SelectFiltro->setVisible(l_.Btn_SelectFiltroVisivel);

    QHeaderView* h = DbgLista->horizontalHeader();
    const QStringList campos = l_.camposGrade();
    // Applies a width by field name, because the position depends on camposGrade. A width of zero
    // or less keeps the column as it is, an unknown field gives -1 and is skipped, and the last
    // test covers a header with fewer sections than fields. A field at index 1, for example, needs
    // at least two sections.
    auto largura = [&](const QString& campo, int px) {
        const int c = int(campos.indexOf(campo));
        if (px > 0 && c >= 0 && c < h->count())
            h->resizeSection(c, px);
    };
    largura(QStringLiteral("Codigo"), l_.larguraCodigo);
    largura(QStringLiteral("Descricao"), l_.larguraDescricao);
    for (const auto& c : l_.colunasExtras)
        largura(c.campo, c.largura);
    static_cast<TitulosLista*>(h)->amarela = l_.tituloOrdenado;
    h->viewport()->update();
}

// An empty result means "no marks" to the callers: one highlighted row returns nothing, three
// return three records.
std::vector<DataSet::Registro> TFoSelecaoMultipla::linhasMarcadas() const
{
    std::vector<DataSet::Registro> r;
    const QModelIndexList linhas = DbgLista->selectionModel()->selectedRows();
    // One highlighted row is only the current one; marks start at two.
    if (linhas.size() < 2)
        return r;
    for (const QModelIndex& i : linhas)
        r.push_back(DbgLista->modelo().registro(i.row()));
    return r;
}

void TFoSelecaoMultipla::BtnLocalizaClick()
{
    leControles();
    executaComAviso([this] { l_.BtnLocalizaClick(); });
    mostraEstado();
}

void TFoSelecaoMultipla::BtnSelClick()
{
    executaComAviso([this] { l_.BtnSelClick(); });
    mostraEstado();
}

void TFoSelecaoMultipla::BtnDelClick()
{
    // With no current row currentRow is -1, and that value is passed on to the logic as it is.
    l_.BtnDelClick(DBGrid2->currentRow());
    mostraEstado();
}

void TFoSelecaoMultipla::SpeedButton2Click()
{
    executaComAviso([this] { l_.SpeedButton2Click(); });
    mostraEstado();
}

void TFoSelecaoMultipla::Btn_SelectFiltroClick()
{
    // The marks are read before the logic runs and the list is redrawn.
    const auto marcadas = linhasMarcadas();
    executaComAviso([&] { l_.Btn_SelectFiltroClick(marcadas); });
    mostraEstado();
}

void TFoSelecaoMultipla::Btn_selClick()
{
    // The dialog closes only when the confirmation ran through; otherwise it stays open with the
    // selection as it was shown.
    if (executaComAviso([this] { resultado_ = l_.Btn_selClick(); }))
        accept();
}

// Turns the clicked section into its field name through camposGrade, the same order the grid was
// given. value() yields an empty name for an index outside the list. The search controls are read
// first so the logic works with what is on screen.
void TFoSelecaoMultipla::DbgListaTitleClick(int coluna)
{
    leControles();
    const QString campo = l_.camposGrade().value(coluna);
    executaComAviso([&] { l_.DbgListaTitleClick(campo); });
    mostraEstado();
}

void TFoSelecaoMultipla::DbgListaCellClick() { l_.clicouLinha = true; }

void TFoSelecaoMultipla::DbgListaDblClick()
{
    // Starts as false so that a call that fails midway cannot confirm the selection and close the
    // window.
    bool confirma = false;
    executaComAviso([&] { confirma = l_.DbgListaDblClick(); });
    mostraEstado();
    if (confirma)
        Btn_selClick();
}

// Offers ">>" as soon as two rows are marked or a search text is typed, without asking the logic.
// This lasts until the next mostraEstado, which sets the button from Btn_SelectFiltroVisivel
// again.
void TFoSelecaoMultipla::DbgListaMouseUp()
{
    Btn_SelectFiltro->setVisible(!linhasMarcadas().empty() || !EditLocaliza->text().isEmpty());
}

void TFoSelecaoMultipla::PCentralDblClick() { GrpSelecao->setVisible(!GrpSelecao->isVisible()); }

void TFoSelecaoMultipla::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F3:
        Btn_selClick();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter depends on the focus: in the value edit it searches, on the field combo it moves
        // to the value. On the list it picks the row while nothing is selected or only one item is
        // allowed; with a maximum of 3 and two items already chosen it confirms instead.
        if (focusWidget() == EditLocaliza)
            BtnLocalizaClick();
        else if (focusWidget() == CbxCampoPesquisa)
            EditLocaliza->setFocus();
        else if (focusWidget() == DbgLista && (l_.pedido().maximo == 1 || l_.JSel.empty())) {
            // Enter on a row is the keyboard's double click: a single
            // choice takes the highlighted row over the one it came with.
            if (l_.pedido().maximo == 1)
                l_.JSel.clear();
            DbgListaDblClick();
        } else if (!l_.JSel.empty())
            Btn_selClick();
        // Enter is consumed even when no branch applied, so QDialog never sees it.
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TFoSelecaoMultipla::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == DbgLista->viewport() && e->type() == QEvent::MouseButtonRelease)
        DbgListaMouseUp();
    else if (alvo == PCentral && e->type() == QEvent::MouseButtonDblClick)
        PCentralDblClick();
    // The filter only watches; the event goes on, so the grid still handles its own mouse release.
    return QDialog::eventFilter(alvo, e);
}

// Returns a value only for a confirmed selection, so callers can tell it from a cancelled one. If
// preparing the logic fails, the window is not created, and neither the context nor `alvo` is
// changed.
std::optional<QString> PesquisaSelecaoMultipla(Banco* banco, const PedidoSelecaoMultipla& pedido, QLineEdit* alvo)
{
    SelecaoMultiplaLogica logica(pedido, banco);
    bool aberta = executaComAviso([&] {
        logica.BtnLocalizaClick();
        logica.preSeleciona(alvo ? alvo->text() : QString());
        logica.FormShow();
    });
    if (!aberta)
        return std::nullopt;
    // `logica` is declared before the dialog and so destroyed after it, as the reference inside
    // the dialog requires. The parent is the window holding `alvo`, if there is one.
    TFoSelecaoMultipla dialogo(logica, alvo ? alvo->window() : nullptr);
    if (dialogos().executa(dialogo) != QDialog::Accepted)
        return std::nullopt;
    contexto().ResultadoSelecaoMultipla = dialogo.resultado();
    if (alvo)
        alvo->setText(dialogo.resultado());
    return dialogo.resultado();
}

} // namespace krav
