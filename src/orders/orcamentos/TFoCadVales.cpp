/*
 * Builds the delivery-voucher window and the open-voucher listing dialog, and registers both under
 * their class names. The voucher window adds two grids to the item panel, fed by data sets of its
 * ValeLogica. Clicks, double clicks and Enter end in calls to that logic, and the window then
 * mostly decides where the focus goes. The listing dialog turns its fields into a filter and
 * passes it to the print call, staying open until that call reports success.
 */
#include "orders/orcamentos/TFoCadVales.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "orders/orcamentos/TFoCadOrcamento.h"
#include "print/motor_impressao.h"
#include "ui/campo_dados.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

// The event type is tested first because the cast to QKeyEvent is valid only for key events. Qt
// gives the main Enter key and the keypad one different codes, so both are compared.
bool teclaEnterDoVale(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

// Whole-row selection without editing means a double click or Enter picks a row and never opens a
// cell. The grid keeps pointing at the data set it is given, so the binding must be cut before
// that data set goes away.
GradeDados* gradeDoVale(QWidget* pai, const char* nome, DataSet& dados, const QStringList& campos)
{
    auto* g = new GradeDados(pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setCampos(campos);
    g->setDataSource(&dados);
    g->setEnterEscolhe(true);
    g->setMinimumHeight(120);
    return g;
}

} // namespace

TFoCadVales::TFoCadVales(QWidget* parent) : FormCabecalhoItens(std::make_unique<ValeLogica>(), parent)
{
    // The window frees itself when closed, so it must be created with new and no pointer to it may
    // be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    ValeLogica& l = vale();

    // "Ítens" lists the client's open orders before the items' page shows.
    BotaoItens->setText(QStringLiteral("Ítens"));
    // Drops every existing clicked connection of this button. Otherwise an earlier handler would
    // run beside the one connected next.
    disconnect(BotaoItens, &QPushButton::clicked, nullptr, nullptr);
    connect(BotaoItens, &QPushButton::clicked, this, [this] {
        // A code typed but not yet stored exists only as text in the edit, so it is written first.
        // If gravaTexto() refuses it, the items do not open for the wrong client.
        if (auto* c = qobject_cast<EditDados*>(controle(QStringLiteral("EdCliente"))))
            if (c->isModified() && !c->gravaTexto())
                return;
        vale().abreItens();
    });

    auto* caixa = new QWidget(ExtrasItem);
    auto* grade = new QGridLayout(caixa);
    grade->setContentsMargins(0, 0, 0, 0);
    GradePedidos = gradeDoVale(caixa, "DBGridPedidos", l.Pedidos, {QStringLiteral("Num_PdCp"), QStringLiteral("DT_EMISSAO")});
    GradeItensPedido = gradeDoVale(caixa, "DBGridItensPedido", l.ItensPedido,
                                   {QStringLiteral("Num_Item"), QStringLiteral("DESCR_PROD"), QStringLiteral("Qtd_Saldo"),
                                    QStringLiteral("Formula")});
    grade->addWidget(GradePedidos, 0, 0);
    grade->addWidget(GradeItensPedido, 0, 1);
    grade->setColumnStretch(0, 1);
    grade->setColumnStretch(1, 3);
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Pesquisar"), caixa));
    EdPesquisaPedido = new QLineEdit(caixa);
    EdPesquisaPedido->setObjectName(QStringLiteral("EdPesquisaPedido"));
    EdPesquisaPedido->setMaximumWidth(120);
    linha->addWidget(EdPesquisaPedido);
    linha->addStretch(1);
    BtnTodos = new QPushButton(QStringLiteral("Todos"), caixa);
    BtnTodos->setObjectName(QStringLiteral("BtnTodos"));
    BtnTodos->setAutoDefault(false);
    linha->addWidget(BtnTodos);
    grade->addLayout(linha, 1, 0, 1, 2);
    ExtrasItem->layout()->addWidget(caixa);
    // The panel's edits stand under the lists: the lists take the width.
    ExtrasItem->setMinimumWidth(700);

    connect(EdPesquisaPedido, &QLineEdit::textEdited, this, [this](const QString& t) { vale().pesquisaPedido(t); });
    connect(GradeItensPedido, &QAbstractItemView::doubleClicked, this, [this] {
        if (vale().escolheItemPedido())
            if (EditDados* e = editItem(QStringLiteral("Descr_Prod")))
                e->setFocus();
    });
    connect(BtnTodos, &QPushButton::clicked, this, [this] {
        if (vale().todos())
            GradeItens->setFocus();
    });
    connect(BotaoIncItem, &QPushButton::clicked, this, [this] {
        if (vale().editandoItem()) {
            BtnTodos->setEnabled(true);
            GradeItensPedido->setFocus();
        }
    });
    connect(BotaoAltItem, &QPushButton::clicked, this, [this] {
        if (vale().editandoItem()) {
            BtnTodos->setEnabled(false);
            GradeItensPedido->setFocus();
        }
    });
    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it.
    for (QWidget* w : {static_cast<QWidget*>(GradePedidos), static_cast<QWidget*>(GradeItensPedido),
                       static_cast<QWidget*>(EdPesquisaPedido)})
        w->installEventFilter(this);

    // A code of zero or less passes without a message; only a positive code that escolheCliente()
    // refuses brings the error.
    ligaClienteDoCabecalho(*this, clienteCopiado_, [this](int codigo) {
        if (codigo > 0 && !vale().escolheCliente(codigo))
            dialogos().erro(QStringLiteral("Cliente não cadastrado!"));
    });

    // The logic announces a branch and number, and the window does the opening. Both values are
    // captured by copy, so the inner function does not depend on this call still running.
    l.abreEmissao = [this](int filial, int numero) {
        abreCadastro(QStringLiteral("TfoEmissaoOrcamentos"), nullptr, [filial, numero](QObject& o) {
            if (auto* e = qobject_cast<TfoEmissaoOrcamentos*>(&o))
                e->posiciona(filial, numero);
        });
    };
    // A virtual call made while the base constructor ran could not reach this class's override, so
    // the starting state is applied again here.
    estadoMudou(logica().editando());
}

// Child widgets are deleted by the QWidget destructor, after the members of FormCabecalhoItens.
// The grids let go of the logic's data sets here, while those still exist.
TFoCadVales::~TFoCadVales()
{
    GradePedidos->setDataSource(nullptr);
    GradeItensPedido->setDataSource(nullptr);
}

void TFoCadVales::estadoMudou(bool editando)
{
    FormCabecalhoItens::estadoMudou(editando);
    // Holds the record's client code from the moment editing begins, and -1 outside editing.
    clienteCopiado_ = editando ? int(logica().Tabela[QStringLiteral("Cod_Clifor")].AsInteger()) : -1;
}

bool TFoCadVales::eventFilter(QObject* alvo, QEvent* e)
{
    if (teclaEnterDoVale(e)) {
        if (alvo == GradeItensPedido) {
            // When no item is taken, the focus goes to the voucher's own item grid. Returning true
            // consumes the key, so neither the grid nor the dialog acts on it again.
            if (vale().escolheItemPedido()) {
                if (EditDados* ed = editItem(QStringLiteral("Descr_Prod")))
                    ed->setFocus();
            } else
                GradeItens->setFocus();
            return true;
        }
        if (alvo == GradePedidos || alvo == EdPesquisaPedido) {
            GradeItensPedido->setFocus();
            return true;
        }
    }
    return FormCabecalhoItens::eventFilter(alvo, e);
}

// ---- the open-voucher listing ---------------------------------------------------------

TfoRelValesEmAberto::TfoRelValesEmAberto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("foRelValesEmAberto"));
    setWindowTitle(QStringLiteral("Relação de vales em aberto"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    const auto edit = [&](int linha, const QString& rotulo, const char* nome) {
        g->addWidget(new QLabel(rotulo, this), linha, 0);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaximumWidth(110);
        g->addWidget(e, linha, 1);
        return e;
    };
    EdInicial = edit(0, QStringLiteral("Data inicla"), "EdInicial");
    EdFinal = edit(1, QStringLiteral("Data final"), "EdFinal");
    // In a Qt mask 9 demands a digit and 0 allows a blank, so a year may be typed with two digits.
    // The mask does not check the calendar; StrToDate does that later.
    for (QLineEdit* e : {EdInicial, EdFinal})
        e->setInputMask(QStringLiteral("99/99/0000;_"));
    g->addWidget(new QLabel(QStringLiteral("Tipo"), this), 2, 0);
    CbTipo = new QComboBox(this);
    CbTipo->setObjectName(QStringLiteral("CbTipo"));
    // The order matters: BtnOKClick() reads index 1 as "all vouchers".
    CbTipo->addItems({QStringLiteral("EM ABERTO"), QStringLiteral("TODOS")});
    g->addWidget(CbTipo, 2, 1);
    EdCliente = edit(3, QStringLiteral("Cliente"), "EdCliente");
    // The preset zeros convert to client 0, whereas an emptied field fails the number check.
    EdCliente->setText(QStringLiteral("000000"));
    raiz->addLayout(g);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    for (QPushButton* b : {BtnOK, BtnCancelar}) {
        b->setAutoDefault(true);
        botoes->addWidget(b);
    }
    raiz->addLayout(botoes);
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        if (BtnOKClick())
            close();
    });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::close);
}

bool TfoRelValesEmAberto::BtnOKClick()
{
    FiltroValesEmAberto f;
    f.filial = contexto().FilialAtual;
    // Both dates share one handler, so the focus returns to the first date whichever of them
    // failed.
    try {
        f.inicio = StrToDate(EdInicial->text());
        f.fim = StrToDate(EdFinal->text());
    } catch (const ErroConversao& e) {
        dialogos().erro(e.mensagem());
        EdInicial->setFocus();
        return false;
    }
    f.todos = CbTipo->currentIndex() == 1;
    bool ok = false;
    f.cliente = EdCliente->text().trimmed().toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("'") + EdCliente->text() + QStringLiteral("' não é um número válido"));
        EdCliente->setFocus();
        return false;
    }
    // Stays false unless the print call returns true, so an interrupted print keeps the dialog
    // open with its values.
    bool feito = false;
    executaComAviso([&] { feito = ImprimeValesEmAberto(motorImpressao(), bancoEmpresa(), f); });
    return feito;
}

void TfoRelValesEmAberto::keyPressEvent(QKeyEvent* e)
{
    // Enter moves on like Tab, except on a button, where QDialog handles the key and presses it.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !qobject_cast<QPushButton*>(focusWidget()))
        focusNextChild();
    else
        QDialog::keyPressEvent(e);
}

void registraFormulariosVales()
{
    formularios().registra(QStringLiteral("TFoCadVales"), [] { return new TFoCadVales; });
    formularios().registra(QStringLiteral("TfoRelValesEmAberto"), [] { return new TfoRelValesEmAberto; });
}

} // namespace krav
