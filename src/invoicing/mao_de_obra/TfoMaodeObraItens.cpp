/*
 * Shows and edits the labour lines held by a MaoDeObraItens editor; the widgets are copies of its
 * state. A button typically moves the boxes into the editor with leItem or leCfop, calls the
 * editor's action and then redraws through mostra(). Because mostra() refills the item boxes from
 * the editor, typed text that was not read first is lost. Closing goes through done(), which hands
 * over the CFOP and total discount once. abreMaoDeObraItens runs the dialog and lends the editor a
 * partial order picker for that time.
 */
#include "invoicing/mao_de_obra/TfoMaodeObraItens.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/pedidos/TfoPedidosAbertos.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/mao_de_obra/transferencia_mao_de_obra.h"
#include "products/busca_produto.h"
#include "products/enter_avanca.h"
#include "ui/grade_dados.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

namespace krav {

namespace {

QLineEdit* caixa(QWidget* pai, const char* nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

// An empty or null value converts to 0 and shows as zero with four decimals.
QString quatro(const QVariant& v) { return FormatFloat(QStringLiteral("###,##0.0000"), v.toDouble()); }

// The event type is tested before the cast, which is valid only for key events.
bool tecla(QEvent* e, int k)
{
    return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == k;
}
// Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
bool enter(QEvent* e) { return tecla(e, Qt::Key_Return) || tecla(e, Qt::Key_Enter); }

} // namespace

// Builds the widgets first, then lets the editor load through FormShow() and fills the boxes from
// it. The event filter and buttons act on members such as Panel2 and busca, so those must exist
// before any event arrives.
TfoMaodeObraItens::TfoMaodeObraItens(MaoDeObraItens& ed, QWidget* parent) : QDialog(parent), editor(ed)
{
    const int fat = contexto().FatModNf;
    setObjectName(QStringLiteral("TfoMaodeObraItens"));
    setWindowTitle(fat == 207 ? QStringLiteral("Transferência : ") : QStringLiteral("Mao de Obra / Serviços :"));
    auto* raiz = new QVBoxLayout(this);

    DBGrid1 = new QTableWidget(0, 8, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("It"), QStringLiteral("Codigo"), QStringLiteral("Nome"), QStringLiteral("Quantidade"),
                                        QStringLiteral("Preço Unit"), QStringLiteral("Unidade Padrão"), QStringLiteral("Cfop"),
                                        QStringLiteral("Comp Cfop")});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setVisible(false);
    raiz->addWidget(DBGrid1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* g = new QGridLayout(Panel1);
    int linha = 0;
    // Captures linha by reference, so each ++linha below moves the following boxes down a row. The
    // label goes in col and the box in col + 1, which is why the pairs start at columns 0 and 3
    // with the search button in 2.
    auto rotulo = [&](const char* t, QWidget* w, int col) {
        g->addWidget(new QLabel(QString::fromUtf8(t), Panel1), linha, col);
        g->addWidget(w, linha, col + 1);
    };
    rotulo("Produto", edCodReduz = caixa(Panel1, "DBLookupComboBox1"), 0);
    Button1 = new QPushButton(QStringLiteral("Pesquisar"), Panel1);
    g->addWidget(Button1, linha, 2);
    rotulo("Descrição", edDescricao = caixa(Panel1, "DESCR_PROD"), 3);
    ++linha;
    rotulo("Quantidade", edQuantidade = caixa(Panel1, "QUANTIDADE"), 0);
    rotulo("Preço Unit", edPreco = caixa(Panel1, "PRECO_UNIT"), 3);
    ++linha;
    rotulo("Desconto", edDesconto = caixa(Panel1, "VLR_DESCIT"), 0);
    rotulo("Unidade Padrão", edUnidade = caixa(Panel1, "Unid_Pad"), 3);
    ++linha;
    rotulo("Cod. Serviço", edCListServ = caixa(Panel1, "CListServ"), 0);
    chkIssqnRetido = new QCheckBox(QStringLiteral("Issqn Retido"), Panel1);
    chkIndTotal = new QCheckBox(QStringLiteral("Soma no Valor dos Produtos e Serviços"), Panel1);
    g->addWidget(chkIssqnRetido, linha, 3);
    g->addWidget(chkIndTotal, linha, 4);
    raiz->addWidget(Panel1);

    // the product search shared with the other product lists
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* p2 = new QVBoxLayout(Panel2);
    // The dialog's own Estproma cursor: moving through the search does not move a product table
    // used elsewhere.
    produtos_ = std::make_unique<Table>(QStringLiteral("Estproma"), &editor.banco());
    DBGrid4 = new GradeDados(Panel2);
    DBGrid4->setObjectName(QStringLiteral("DBGrid4"));
    montaListaProdutos(*DBGrid4, *produtos_, contexto().FilialAtual,
                       {{QStringLiteral("Cod_Reduz"), QStringLiteral("Codigo")}, {QStringLiteral("NOME1"), QStringLiteral("Nome")},
                        {QStringLiteral("REFERENCIA"), QStringLiteral("Referencia")}, {QStringLiteral("LISTA1"), QStringLiteral("Preço")}});
    busca = new CaixasBuscaProduto(*produtos_, contexto().FilialAtual, Panel2);
    busca->aoConfirmar = [this] { escolheDaBusca(); };
    p2->addWidget(busca);
    p2->addWidget(DBGrid4);
    raiz->addWidget(Panel2);

    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Desconto total"), this));
    barra->addWidget(edDescontoTotal = caixa(this, "Valor1"));
    // Hidden for other installations but still filled and read: done() then gets back the total
    // shown on opening.
    edDescontoTotal->setVisible(fat == 82 || fat == 90);
    barra->addWidget(new QLabel(QStringLiteral("Cfop"), this));
    barra->addWidget(Edit1 = caixa(this, "Edit1"));
    barra->addWidget(Edit2 = caixa(this, "Edit2"));
    Edit2->setMaxLength(1);
    // Three parallel arrays: position k gives the member, its caption and its object name. A new
    // button needs an entry in each at the same place, since the loop counts only the first.
    QPushButton** botoes[] = {&btnPedidoParcial, &btnIncluir, &btnAlterar, &btnExcluir, &btnGravar, &btnCancelar, &btnFechar};
    const char* textos[] = {"Pedido parcial", "Incluir", "Alterar", "Excluir", "Gravar", "Cancelar", "Fechar"};
    const char* nomes[] = {"btnPedidoParcial", "btnIncluir", "btnAlterar", "btnExcluir", "btnGravar", "btnCancelar", "btnFechar"};
    for (size_t k = 0; k < std::size(botoes); ++k) {
        *botoes[k] = new QPushButton(QString::fromLatin1(textos[k]), this);
        (*botoes[k])->setObjectName(QString::fromLatin1(nomes[k]));
        barra->addWidget(*botoes[k]);
    }
    raiz->addLayout(barra);

    // eventFilter sees events only of widgets registered here or elsewhere; a box added to the
    // form needs its place in this list to get the Enter handling.
    for (QWidget* w : std::initializer_list<QWidget*>{DBGrid1, edCodReduz, edDescricao, edQuantidade, edPreco, edDesconto, edUnidade,
                                                      edCListServ, Edit1, Edit2, DBGrid4})
        w->installEventFilter(this);

    // The flag is set as well as the panel shown, because the next mostra() decides the panel's
    // visibility from buscaVisivel.
    connect(Button1, &QPushButton::clicked, this, [this] {
        editor.buscaVisivel = true;
        Panel2->show();
        busca->EdDescricao->setFocus();
    });
    // The CFOP boxes are read first so that the editor starts the new line with what they show at
    // that moment.
    connect(btnIncluir, &QPushButton::clicked, this, [this] {
        leCfop();
        editor.btnIncluirClick();
        mostra();
        edCodReduz->setFocus();
    });
    connect(btnAlterar, &QPushButton::clicked, this, [this] {
        if (itemAtual() > 0 && editor.btnAlterarClick(itemAtual()))
            edCodReduz->setFocus();
        mostra();
    });
    connect(btnExcluir, &QPushButton::clicked, this, [this] {
        if (itemAtual() > 0)
            editor.btnExcluirClick(itemAtual());
        mostra();
    });
    // leItem must come before the save, and mostra after it, whether or not the editor accepted
    // the line: the buttons follow the state it is left in.
    connect(btnGravar, &QPushButton::clicked, this, [this] {
        leItem();
        editor.btnGravarClick();
        mostra();
    });
    // No leItem here: what was typed is meant to be dropped, and mostra() restores the editor's
    // values.
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        editor.btnCancelarClick();
        mostra();
    });
    connect(btnPedidoParcial, &QPushButton::clicked, this, [this] {
        leCfop();
        editor.btnPedidoParcialClick();
        mostra();
    });
    connect(btnFechar, &QPushButton::clicked, this, [this] { accept(); });

    // Cfop, ComplementoCfop and DescontoTotal are read right after this call, so it has to stay
    // ahead of them.
    editor.FormShow();
    Edit1->setText(editor.Cfop);
    Edit2->setText(editor.ComplementoCfop);
    edDescontoTotal->setText(FormatFloat(QStringLiteral("0.00"), editor.DescontoTotal.paraDouble()));
    mostra();
    DBGrid1->setFocus();
}

TfoMaodeObraItens::~TfoMaodeObraItens() = default;

// The grid shows item numbers less 1000, so a row reading 3 stands for item 1003. Returns 0
// without a current row, which the Alterar and Excluir handlers test before calling the editor.
int TfoMaodeObraItens::itemAtual() const
{
    const int r = DBGrid1->currentRow();
    const QTableWidgetItem* it = r >= 0 ? DBGrid1->item(r, 0) : nullptr;
    return it ? it->text().toInt() + 1000 : 0;
}

void TfoMaodeObraItens::mostra()
{
    const std::vector<QVariantMap> itens = editor.itens();
    DBGrid1->setRowCount(int(itens.size()));
    for (int r = 0; r < int(itens.size()); ++r) {
        const QVariantMap& i = itens[size_t(r)];
        const QStringList c{QString::number(i.value(QStringLiteral("NUM_ITEM")).toInt() - 1000), i.value(QStringLiteral("COD_REDUZ")).toString(),
                            i.value(QStringLiteral("DESCR_PROD")).toString(), quatro(i.value(QStringLiteral("QUANTIDADE"))),
                            quatro(i.value(QStringLiteral("PRECO_UNIT"))), i.value(QStringLiteral("UNID_PAD")).toString(),
                            i.value(QStringLiteral("NAT_OPER")).toString(), i.value(QStringLiteral("COMPLNATOP")).toString()};
        // The table owns its cells and deletes the one replaced, so redrawing leaks nothing.
        for (int k = 0; k < c.size(); ++k)
            DBGrid1->setItem(r, k, new QTableWidgetItem(c[k]));
    }
    // Which controls are enabled is the editor's decision; setting one elsewhere would last only
    // until the next redraw.
    const EstadoTela e = editor.estado();
    DBGrid1->setEnabled(e.grade);
    Panel1->setVisible(e.edicao);
    Panel1->setEnabled(e.edicao);
    Panel2->setVisible(e.edicao && editor.buscaVisivel);
    btnIncluir->setEnabled(e.incluir);
    btnAlterar->setEnabled(e.alterar);
    btnExcluir->setEnabled(e.excluir);
    btnFechar->setEnabled(e.fechar);
    btnGravar->setEnabled(e.gravar);
    btnCancelar->setEnabled(e.cancelar);
    mostraItem();
}

// The editor's map is keyed in upper case, so the lambda converts the field name before looking it
// up; a missing key shows as empty or zero.
void TfoMaodeObraItens::mostraItem()
{
    auto v = [&](const char* c) { return editor.item.value(QString::fromLatin1(c).toUpper()); };
    edCodReduz->setText(v("Cod_Reduz").toString());
    edDescricao->setText(v("Descr_Prod").toString());
    edQuantidade->setText(quatro(v("Quantidade")));
    edPreco->setText(quatro(v("Preco_Unit")));
    edDesconto->setText(FormatFloat(QStringLiteral("0.00"), v("Vlr_Descit").toDouble()));
    edUnidade->setText(v("Unid_Pad").toString());
    edCListServ->setText(editor.extensao.value(QStringLiteral("CLISTSERV")).toString());
    // The two flags differ when the value is missing: Issqn Retido needs an explicit "S" to be
    // ticked, while the box below is ticked unless the value is "N".
    chkIssqnRetido->setChecked(editor.extensao.value(QStringLiteral("ISSQNRETIDO")).toString() == QLatin1String("S"));
    chkIndTotal->setChecked(editor.extensao.value(QStringLiteral("INDTOTAL")).toString() != QLatin1String("N"));
}

// Copies the boxes into the editor, except the product code: that one enters through
// escolheProduto.
void TfoMaodeObraItens::leItem()
{
    auto numero = [](QLineEdit* e) {
        try {
            // Dots are dropped as thousands separators, so "1.234,5000" is parsed as "1234,5000";
            // decimals have to be typed with a comma. Text that is no number becomes 0 instead of
            // stopping the user.
            return StrToFloat(e->text().trimmed().remove(QLatin1Char('.')));
        } catch (const ErroConversao&) {
            return 0.0;
        }
    };
    editor.item.insert(QStringLiteral("DESCR_PROD"), edDescricao->text());
    editor.item.insert(QStringLiteral("QUANTIDADE"), numero(edQuantidade));
    editor.item.insert(QStringLiteral("PRECO_UNIT"), numero(edPreco));
    editor.item.insert(QStringLiteral("VLR_DESCIT"), numero(edDesconto));
    editor.item.insert(QStringLiteral("UNID_PAD"), edUnidade->text().trimmed());
    editor.extensao.insert(QStringLiteral("CLISTSERV"), edCListServ->text().trimmed());
    editor.extensao.insert(QStringLiteral("ISSQNRETIDO"), chkIssqnRetido->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    editor.extensao.insert(QStringLiteral("INDTOTAL"), chkIndTotal->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
}

void TfoMaodeObraItens::leCfop()
{
    editor.Cfop = Edit1->text().trimmed();
    editor.ComplementoCfop = Edit2->text().trimmed();
}

// Does nothing when the product list is closed or past its end. leItem runs first so that a
// quantity or price already typed is in the editor when mostra() refills the boxes.
void TfoMaodeObraItens::escolheDaBusca()
{
    if (!produtos_->Active() || produtos_->Eof())
        return;
    leItem();
    editor.escolheProduto(int((*produtos_)[QStringLiteral("Cod_Reduz")].AsInteger()));
    mostra();
    edQuantidade->setFocus();
}

// The specific cases come first and return true to consume the key; whatever they leave goes to
// enterAvanca and then to QDialog. Moving enterAvanca up would take Enter away from the grids and
// the code box.
bool TfoMaodeObraItens::eventFilter(QObject* o, QEvent* e)
{
    if (o == DBGrid4 && enter(e)) {
        escolheDaBusca();
        return true;
    }
    // Escape inside the search closes just the panel; passed on to QDialog, it would reject the
    // whole dialog.
    if ((o == DBGrid4 || Panel2->isAncestorOf(qobject_cast<QWidget*>(o))) && tecla(e, Qt::Key_Escape)) {
        editor.buscaVisivel = false;
        Panel2->hide();
        edCodReduz->setFocus();
        return true;
    }
    if (o == DBGrid1 && enter(e)) {
        // Enter walks along the row and wraps: from column 7, the last of eight, it returns to
        // column 0 of the same row.
        const int c = DBGrid1->currentColumn() + 1;
        DBGrid1->setCurrentCell(DBGrid1->currentRow(), c < DBGrid1->columnCount() ? c : 0);
        return true;
    }
    if (o == edCodReduz && enter(e)) {
        bool ok = false;
        const int cod = edCodReduz->text().trimmed().toInt(&ok);
        // A code that is not a number is not consumed here, so Enter falls through to the general
        // handling below.
        if (ok) {
            leItem();
            editor.escolheProduto(cod);
            mostra();
            edQuantidade->setFocus();
            return true;
        }
    }
    if ((o == Edit1 || o == Edit2) && (e->type() == QEvent::FocusOut || enter(e))) {
        leCfop();
        if (!(o == Edit1 ? editor.Edit1Exit() : editor.Edit2Exit())) {
            static_cast<QWidget*>(o)->setFocus();
            // After a refused CFOP, Enter is consumed but a FocusOut is let through, since the
            // line edit must still process its own loss of focus.
            return enter(e);
        }
    }
    if (enterAvanca(*this, e))
        return true;
    return QDialog::eventFilter(o, e);
}

// Accepting, rejecting and closing the dialog all arrive here, and fechado_ makes the hand-over
// happen once. An unfinished line is cancelled first, then CFOP and discount are stored, because
// FormClose() must find them in the editor.
void TfoMaodeObraItens::done(int r)
{
    if (!fechado_) {
        fechado_ = true;
        if (!editor.Modo.isEmpty())
            editor.btnCancelarClick();
        leCfop();
        try {
            // An emptied box means no discount, while text that cannot be read leaves the editor's
            // total as it was.
            editor.DescontoTotal = edDescontoTotal->text().trimmed().isEmpty() ? Moeda() : StrToCurr(edDescontoTotal->text().trimmed());
        } catch (const ErroConversao&) {
            // the box keeps the total read on opening
        }
        editor.FormClose();
    }
    QDialog::done(r);
}

void abreMaoDeObraItens(MaoDeObraItens& editor, MovFaturaLogica& logica)
{
    TfoMaodeObraItens janela(editor);
    // Set before the dialog runs, since its partial order button relies on it. The picker's
    // transfers go through TransferenciaMaoDeObra into this same editor, and the grid is redrawn
    // once the picker closes.
    editor.abrePedidoParcial = [&] {
        Table& notas = logica.moduloMovimento().TNotas;
        TfoMovFatPedidoParcial picker(notas.banco(), int(notas[QStringLiteral("Cod_Clifor")].AsInteger()), &janela, true);
        TransferenciaMaoDeObra transferencia(editor, logica);
        picker.logica.transfere = [&](const PassagemPedido& p) { transferencia.executa(p); };
        dialogos().executa(picker);
        janela.mostra();
    };
    dialogos().executa(janela);
    // The hook refers to the dialog on this stack frame, while the editor belongs to the caller
    // and outlives it.
    editor.abrePedidoParcial = nullptr;
}

} // namespace krav
