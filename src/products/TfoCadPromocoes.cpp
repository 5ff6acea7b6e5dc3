/*
 * Runs a promotions screen as three pages of one stack: page 0 lists the promotions, page 1 edits
 * one promotion's name and dates, page 2 edits its products. The button handlers pass the selected
 * key or the typed text to logica, and move on or refresh only when a call that can refuse returns
 * true. The form fields are filled from logica, while the two grids are filled by queries on the
 * company database. Column 0 of each grid holds the code that the handlers read back, so its text
 * must stay a plain number. On page 2 the item list and the item form take turns being enabled.
 */
#include "products/TfoCadPromocoes.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/consulta_linhas.h"
#include "data/sessao.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

/// A row of buttons under `l`, in order.
std::vector<QPushButton*> botoes(QVBoxLayout* l, const QStringList& textos)
{
    // The buttons are created without a parent; the layout already sits on a page widget and hands
    // them to it, so Qt deletes them with that page.
    auto* linha = new QHBoxLayout;
    l->addLayout(linha);
    std::vector<QPushButton*> r;
    for (const QString& t : textos) {
        r.push_back(new QPushButton(t));
        linha->addWidget(r.back());
    }
    // The result keeps the order of the texts, and callers pick buttons by position, so a caption
    // moved in a list must be moved in the assignments after it too.
    return r;
}

// Adds a label with an edit under it to the layout and returns the edit, which the page comes to
// own.
QLineEdit* campo(QVBoxLayout* l, const QString& rotulo, const QString& nome)
{
    l->addWidget(new QLabel(rotulo));
    auto* e = new QLineEdit;
    e->setObjectName(nome);
    l->addWidget(e);
    return e;
}

// Builds an empty read-only grid where one whole row is selected at a time, so currentRow() alone
// tells the handlers which record is meant.
QTableWidget* grade(const QStringList& titulos)
{
    auto* g = new QTableWidget(0, int(titulos.size()));
    g->setHorizontalHeaderLabels(titulos);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}

// An invalid date becomes empty text, so a missing date shows as a blank cell or field.
QString dataTexto(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// Text that LeMoeda cannot read becomes a default Moeda, so the callers have a value to pass on
// even for a blank field.
Moeda moedaDigitada(const QString& t) { return LeMoeda(t).value_or(Moeda()); }

} // namespace

TfoCadPromocoes::TfoCadPromocoes(QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("foCadPromocoes"));
    setWindowTitle(QStringLiteral("Cadastro de Promoções"));
    // Closing the window also destroys it, so it must be created with new and no pointer to it may
    // be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    Paginas = new QStackedWidget(this);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(Paginas);

    auto* lista = new QWidget;
    auto* ll = new QVBoxLayout(lista);
    GradePromocoes = grade({QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Data Início"),
                            QStringLiteral("Data Fim")});
    ll->addWidget(GradePromocoes);
    auto b = botoes(ll, {QStringLiteral("Incluir"), QStringLiteral("Alterar"), QStringLiteral("Excluir"), QStringLiteral("Fechar")});
    BtnIncluir = b[0], BtnAlterar = b[1], BtnExcluir = b[2], BtnFechar = b[3];
    Paginas->addWidget(lista);

    auto* cadastro = new QWidget;
    auto* lc = new QVBoxLayout(cadastro);
    EdCodigo = campo(lc, QStringLiteral("Código"), QStringLiteral("EdCodigo"));
    // The code is only displayed: mostraCadastro writes it from logica and gravaCadastro does not
    // read it back.
    EdCodigo->setReadOnly(true);
    EdNome = campo(lc, QStringLiteral("Descrição"), QStringLiteral("EdNome"));
    EdNome->setMaxLength(40);
    EdInicio = campo(lc, QStringLiteral("Data Início"), QStringLiteral("EdInicio"));
    EdFim = campo(lc, QStringLiteral("Data Fim"), QStringLiteral("EdFim"));
    // The mask keeps the slashes in the text, so an untouched date field reads as "//" and not as
    // an empty string.
    for (QLineEdit* e : {EdInicio, EdFim})
        e->setInputMask(QStringLiteral("99/99/9999;_"));
    b = botoes(lc, {QStringLiteral("Produtos"), QStringLiteral("Gravar"), QStringLiteral("Cancelar")});
    BtnProdutos = b[0], BtnGravar = b[1], BtnCancelar = b[2];
    Paginas->addWidget(cadastro);

    auto* produtos = new QWidget;
    auto* lp = new QVBoxLayout(produtos);
    // Panel1 (item list) and Panel2 (item form) share this page; habilitaEntrada decides which of
    // them accepts input.
    Panel1 = new QWidget;
    auto* l1 = new QVBoxLayout(Panel1);
    GradeItens = grade({QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Preço"), QStringLiteral("% Desc.")});
    l1->addWidget(GradeItens);
    b = botoes(l1, {QStringLiteral("Incluir"), QStringLiteral("Alterar"), QStringLiteral("Excluir"), QStringLiteral("Finalizar")});
    BtnIncluirItem = b[0], BtnAlterarItem = b[1], BtnExcluirItem = b[2], BtnFinalizar = b[3];
    lp->addWidget(Panel1);
    Panel2 = new QWidget;
    auto* l2 = new QVBoxLayout(Panel2);
    Edit1 = campo(l2, QStringLiteral("Código de Barras"), QStringLiteral("Edit1"));
    Edit2 = campo(l2, QStringLiteral("Descrição"), QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    EdPreco = campo(l2, QStringLiteral("Preço"), QStringLiteral("EdPreco"));
    EdDesconto = campo(l2, QStringLiteral("% Desconto"), QStringLiteral("EdDesconto"));
    b = botoes(l2, {QStringLiteral("Gravar"), QStringLiteral("Cancelar")});
    BtnGravarItem = b[0], BtnCancelarItem = b[1];
    lp->addWidget(Panel2);
    Paginas->addWidget(produtos);

    // The filter handles Enter and the focus events of the editable fields. The read-only EdCodigo
    // and Edit2 are left out.
    for (QLineEdit* e : {EdNome, EdInicio, EdFim, Edit1, EdPreco, EdDesconto})
        e->installEventFilter(this);

    connect(BtnIncluir, &QPushButton::clicked, this, [this] {
        // The logic must set up its promotion first, because mostraCadastro copies the fields from
        // logica.promocao.
        logica.Incluir();
        mostraCadastro();
    });
    connect(BtnAlterar, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when nothing is selected; testing it first keeps item(r, 0) from
        // being a null pointer. The branch comes from the cell's UserRole data and the code from
        // its text.
        const int r = GradePromocoes->currentRow();
        if (r >= 0 && logica.Alterar(GradePromocoes->item(r, 0)->data(Qt::UserRole).toInt(),
                                     GradePromocoes->item(r, 0)->text().toInt()))
            mostraCadastro();
    });
    connect(BtnExcluir, &QPushButton::clicked, this, [this] {
        const int r = GradePromocoes->currentRow();
        if (r >= 0 && logica.Excluir(GradePromocoes->item(r, 0)->data(Qt::UserRole).toInt(), GradePromocoes->item(r, 0)->text().toInt()))
            recarregaLista();
    });
    connect(BtnFechar, &QPushButton::clicked, this, &QWidget::close);
    // Both buttons save the promotion; the flag only chooses the page shown after a successful
    // save.
    connect(BtnGravar, &QPushButton::clicked, this, [this] { gravaCadastro(false); });
    connect(BtnProdutos, &QPushButton::clicked, this, [this] { gravaCadastro(true); });
    connect(BtnCancelar, &QPushButton::clicked, this, [this] {
        logica.Cancelar();
        recarregaLista();
        Paginas->setCurrentIndex(0);
    });
    connect(BtnIncluirItem, &QPushButton::clicked, this, [this] {
        logica.NovoItem();
        mostraItem();
        // The panel has to be enabled before setFocus, since a disabled field cannot take focus.
        // Edit1 is enabled separately because altering an item leaves it disabled.
        habilitaEntrada(true);
        Edit1->setEnabled(true);
        Edit1->setFocus();
    });
    connect(BtnAlterarItem, &QPushButton::clicked, this, [this] {
        const int r = GradeItens->currentRow();
        if (r < 0 || !logica.AlterarItem(GradeItens->item(r, 0)->text().toInt()))
            return;
        mostraItem();
        habilitaEntrada(true);
        // An existing item keeps its product code. Disabling Edit1 also makes the filter skip the
        // code look-up for it.
        Edit1->setEnabled(false);
        EdPreco->setFocus();
    });
    connect(BtnExcluirItem, &QPushButton::clicked, this, [this] {
        const int r = GradeItens->currentRow();
        if (r >= 0 && logica.ExcluirItem(GradeItens->item(r, 0)->text().toInt()))
            recarregaItens();
    });
    connect(BtnFinalizar, &QPushButton::clicked, this, [this] {
        recarregaLista();
        Paginas->setCurrentIndex(0);
    });
    connect(BtnGravarItem, &QPushButton::clicked, this, [this] {
        // A button can be clicked without the field losing focus, by a shortcut for example, so
        // the typed price and discount are handed to the logic again before saving.
        logica.SaidaPreco(moedaDigitada(EdPreco->text()));
        logica.SaidaDesconto(moedaDigitada(EdDesconto->text()));
        if (logica.GravarItem()) {
            // Panel1 must be enabled again before its grid can receive focus.
            habilitaEntrada(false);
            recarregaItens();
            GradeItens->setFocus();
        } else {
            // After a refused save the form stays open with the logic's values. Focus goes to the
            // code when no product is set (codReduz is 0), otherwise to the price.
            mostraItem();
            (logica.item.codReduz == 0 ? Edit1 : EdPreco)->setFocus();
        }
    });
    connect(BtnCancelarItem, &QPushButton::clicked, this, [this] {
        logica.CancelarItem();
        // The fields keep their last text but are disabled; the next NovoItem or AlterarItem is
        // followed by mostraItem, which overwrites them.
        habilitaEntrada(false);
    });
    recarregaLista();
    Paginas->setCurrentIndex(0);
}

void TfoCadPromocoes::recarregaLista()
{
    // Emptying the grid first deletes the old cells, so a repeated call does not append the list
    // twice. The selection is lost as well.
    GradePromocoes->setRowCount(0);
    ConsultaLinhas(bancoEmpresa(), QStringLiteral("SELECT Filial, Codigo, Nome, Data_Inicio, Data_Fim FROM Promocao ORDER BY Filial, Codigo"),
                   {}, [&](const LinhaConsulta& l) {
                       const int r = GradePromocoes->rowCount();
                       GradePromocoes->insertRow(r);
                       auto* codigo = new QTableWidgetItem(QString::number(l.inteiro(1)));
                       // The list spans all branches and has no branch column, so the branch
                       // travels hidden in the code cell. Code 7 of branch 1 and code 7 of branch
                       // 2 look alike but lead to different records.
                       codigo->setData(Qt::UserRole, int(l.inteiro(0)));
                       GradePromocoes->setItem(r, 0, codigo);
                       GradePromocoes->setItem(r, 1, new QTableWidgetItem(l.texto(2)));
                       GradePromocoes->setItem(r, 2, new QTableWidgetItem(dataTexto(l.data(3))));
                       GradePromocoes->setItem(r, 3, new QTableWidgetItem(dataTexto(l.data(4))));
                   });
}

// Lists the products of the promotion now held in logica.promocao, whose branch and code fill the
// two query parameters in that order; it must be set before the call.
void TfoCadPromocoes::recarregaItens()
{
    GradeItens->setRowCount(0);
    ConsultaLinhas(bancoEmpresa(),
                   QStringLiteral("SELECT Cod_Reduz, Descricao, Preco, Desco FROM PromocIt WHERE Filial = ? AND Codigo = ? ORDER BY Cod_Reduz"),
                   {logica.promocao.filial, logica.promocao.codigo}, [&](const LinhaConsulta& l) {
                       const int r = GradeItens->rowCount();
                       GradeItens->insertRow(r);
                       GradeItens->setItem(r, 0, new QTableWidgetItem(QString::number(l.inteiro(0))));
                       GradeItens->setItem(r, 1, new QTableWidgetItem(l.texto(1)));
                       GradeItens->setItem(r, 2, new QTableWidgetItem(FormatFloat(QStringLiteral("#,##0.00"), l.real(2))));
                       GradeItens->setItem(r, 3, new QTableWidgetItem(FormatFloat(QStringLiteral("#,##0.00"), l.real(3))));
                   });
}

void TfoCadPromocoes::mostraCadastro()
{
    // logica.promocao must already hold the promotion to show, whether new or loaded.
    EdCodigo->setText(QString::number(logica.promocao.codigo));
    EdNome->setText(logica.promocao.nome);
    EdInicio->setText(dataTexto(logica.promocao.inicio));
    EdFim->setText(dataTexto(logica.promocao.fim));
    Paginas->setCurrentIndex(1);
    EdNome->setFocus();
}

void TfoCadPromocoes::gravaCadastro(bool produtos)
{
    // The typed values go into logica.promocao before Gravar, which works from there. A date that
    // LeData cannot read is stored as an invalid QDate.
    logica.promocao.nome = EdNome->text().trimmed();
    logica.promocao.inicio = LeData(EdInicio->text()).value_or(QDate());
    logica.promocao.fim = LeData(EdFim->text()).value_or(QDate());
    // When the save is refused, page 1 stays open with the typed text untouched.
    if (!logica.Gravar())
        return;
    if (!produtos) {
        recarregaLista();
        Paginas->setCurrentIndex(0);
        return;
    }
    // The items are read only after the save succeeded, and page 2 opens with the list enabled and
    // the form disabled.
    recarregaItens();
    habilitaEntrada(false);
    Paginas->setCurrentIndex(2);
}

void TfoCadPromocoes::habilitaEntrada(bool entrada)
{
    // The panels are always in opposite states, so no other item can be chosen or deleted while
    // one is being entered.
    Panel1->setEnabled(!entrada);
    Panel2->setEnabled(entrada);
    // The enabled panel is coloured as an information area.
    Panel1->setBackgroundRole(entrada ? QPalette::Window : QPalette::ToolTipBase);
    Panel2->setBackgroundRole(entrada ? QPalette::ToolTipBase : QPalette::Window);
    // A plain child widget does not paint its own background by default; without this the colour
    // roles would not be visible.
    Panel1->setAutoFillBackground(true);
    Panel2->setAutoFillBackground(true);
}

void TfoCadPromocoes::mostraItem()
{
    // A product code of 0 means none chosen yet and is shown as an empty box.
    Edit1->setText(logica.item.codReduz ? QString::number(logica.item.codReduz) : QString());
    Edit2->setText(logica.descricaoProduto);
    EdPreco->setText(Format(QStringLiteral("%.2f"), {logica.item.preco}));
    EdDesconto->setText(Format(QStringLiteral("%.2f"), {logica.item.desco}));
}

bool TfoCadPromocoes::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && o == Edit1) {
        // The old code is cleared whenever the field gains focus, so a new code is typed from
        // scratch and the old description does not linger beside it.
        Edit1->clear();
        Edit2->clear();
    } else if (e->type() == QEvent::FocusOut && o == Edit1 && Panel2->isEnabled() && Edit1->isEnabled()) {
        // Runs on leaving an enabled Edit1 in an enabled Panel2, so closing the form starts no
        // look-up. If the code is refused, the return of focus is queued, because the focus change
        // in progress has to finish first.
        if (!logica.SaidaCodigo(Edit1->text()))
            QMetaObject::invokeMethod(Edit1, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        Edit2->setText(logica.descricaoProduto);
    } else if (e->type() == QEvent::FocusOut && o == EdPreco) {
        // The logic takes the price as the field loses focus, then mostraItem rewrites the whole
        // form, so anything the logic changed in the item becomes visible.
        logica.SaidaPreco(moedaDigitada(EdPreco->text()));
        mostraItem();
    } else if (e->type() == QEvent::FocusOut && o == EdDesconto) {
        logica.SaidaDesconto(moedaDigitada(EdDesconto->text()));
        mostraItem();
    } else if (e->type() == QEvent::KeyPress) {
        // Enter acts like Tab: moving the focus triggers the FocusOut handling above. Returning
        // true consumes the key so the field does not see it too.
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    // The focus events go on to the field after the extra work, so its normal cursor and selection
    // handling still happens.
    return QWidget::eventFilter(o, e);
}

} // namespace krav
