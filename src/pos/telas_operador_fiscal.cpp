/*
 * Builds three dialogs for the till's operator: cancelling a listed document of the branch,
 * issuing an opening or sangria amount, and issuing the fiscal memory reading for two dates. The
 * windows keep little logic of their own: they read their boxes, run the operation inside
 * executaComAviso, and close or stay open afterwards. Their event filters share one helper, so
 * Enter behaves alike in all three. The cancel window also owns a table, which is opened when the
 * window is first shown and detached from the grid before it is destroyed. Registration at the end
 * makes the windows available by name.
 */
#include "pos/telas_operador_fiscal.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "core/moeda.h"
#include "data/banco.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/tela/TfoMovFatura.h"
#include "pos/TfoOrcamento.h"
#include "pos/bibliotecas_ecf.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

/// Enter moves to the next control (a button takes it as its click).
bool enterAvanca(QDialog&, QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int tecla = static_cast<QKeyEvent*>(e)->key();
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
        return false;
    if (auto* b = qobject_cast<QPushButton*>(alvo)) {
        b->click();
        return true;
    }
    // The Tab passes through the same event filter again, but its key fails the Return/Enter test
    // above, so it reaches the control and Qt moves the focus. sendEvent is synchronous, which is
    // why an event on the stack is enough here.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(alvo, &tab);
    return true;
}

QPushButton* botao(QWidget* pai, const char* nome, const char* texto)
{
    auto* b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Qt may then click
    // one when Enter reaches the dialog. Turning that off leaves Enter to enterAvanca.
    b->setAutoDefault(false);
    return b;
}

// The row of two buttons at the foot of these dialogs, right-aligned; the second closes.
void rodape(QDialog* d, QVBoxLayout* raiz, QPushButton* primeiro, QPushButton* fechar)
{
    auto* baixo = new QHBoxLayout;
    baixo->addStretch(1);
    baixo->addWidget(primeiro);
    baixo->addWidget(fechar);
    raiz->addLayout(baixo);
    QObject::connect(fechar, &QPushButton::clicked, d, &QDialog::reject);
}

} // namespace

// Runs the deletion through the invoice screen rather than deleting rows here. The result does not
// come from the click: the row is looked up again afterwards by its full key, and true means it is
// no longer in Notas. If the screen leaves the document in place for whatever reason, the answer
// is false.
bool ExcluiNotaListada(const DocumentoListado& doc)
{
    auto* tela = formularios().instancia<TfoMovFatura>(QStringLiteral("TfoMovFatura"));
    // An existing invoice screen is reused and one is created otherwise. The cast gives null when
    // the created form is not a TfoMovFatura, and the next test then gives up before any table is
    // touched.
    if (!tela)
        tela = qobject_cast<TfoMovFatura*>(formularios().cria(QStringLiteral("TfoMovFatura")));
    if (!tela)
        return false;
    Table& n = DMMovPed().TNotas;
    if (!n.Active())
        n.Open();
    const QVariantList chave{doc.filial, doc.numNota, doc.tipoNota, doc.codClifor, doc.entrada};
    // The screen's deletion takes no argument, so the shared TNotas cursor has to stand on the
    // document first. Going on after a failed Locate would leave the click acting on whatever row
    // the cursor was on.
    if (!n.Locate(QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA"), chave))
        return false;
    tela->logica.BotaoExcluirClick();
    return !bancoEmpresa()
                .escalar(QStringLiteral("SELECT 1 FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                        "Cod_Clifor = ? AND DT_ENTRADA = ?"),
                         {doc.filial, doc.numNota, doc.tipoNota, doc.codClifor,
                          bancoEmpresa().paraMotor(doc.entrada, TipoCampo::Date)})
                .isValid();
}

// --- Cancela Ultimo Cupom ------------------------------------------------------------

TfoCancelaCupom::TfoCancelaCupom(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoCancelaCupom"));
    setWindowTitle(QStringLiteral("Cancela Ultimo Cupom"));
    auto* raiz = new QVBoxLayout(this);
    auto* busca = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Nota"), this);
    EdNota = new QLineEdit(this);
    EdNota->setObjectName(QStringLiteral("EdNota"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Codigo"), QStringLiteral("Nota")});
    // "Nota" is selected before currentIndexChanged is connected further down, so trocaOrdem does
    // not run while the window is still being built and the table is closed. Label1 already
    // carries the matching text.
    ComboBox1->setCurrentIndex(1);
    busca->addWidget(Label1);
    busca->addWidget(EdNota, 1);
    busca->addWidget(new QLabel(QStringLiteral("Ordem de Pesquisa"), this));
    busca->addWidget(ComboBox1);
    raiz->addLayout(busca);
    DbGrid1 = new GradeDados(this);
    DbGrid1->setObjectName(QStringLiteral("DbGrid1"));
    DbGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbGrid1->setEnterEscolhe(true);
    raiz->addWidget(DbGrid1, 1);
    BotaoExcluir = botao(this, "BotaoExcluir", "Excluir");
    BotaoFechar = botao(this, "BotaoFechar", "Fechar");
    rodape(this, raiz, BotaoExcluir, BotaoFechar);

    connect(BotaoExcluir, &QPushButton::clicked, this, &TfoCancelaCupom::BotaoExcluirClick);
    // textEdited fires for typing but not for setText or clear, so filling the box in posiciona or
    // emptying it in trocaOrdem does not start a search. Text that is not a number becomes 0
    // through toInt.
    connect(EdNota, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.trimmed().isEmpty() || !notas_.Active())
            return;
        // The typed number is the order's second field: the note's number
        // or the client's code.
        executaComAviso([&] { notas_.FindNearest({contexto().FilialAtual, t.trimmed().toInt()}); });
    });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TfoCancelaCupom::trocaOrdem);
    for (QWidget* w : {static_cast<QWidget*>(EdNota), static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(DbGrid1),
                       static_cast<QWidget*>(BotaoExcluir), static_cast<QWidget*>(BotaoFechar)})
        w->installEventFilter(this);
    logica.excluiNota = ExcluiNotaListada;
    resize(900, 480);
}

// notas_ is a member and dies before the QDialog base deletes its child widgets. Without this the
// grid would outlive the table it points to.
TfoCancelaCupom::~TfoCancelaCupom() { DbGrid1->setDataSource(nullptr); }

// Changes the search order by closing the table, setting the index name and opening it again. The
// label follows the combo, and the box is emptied because a number typed for one order means
// something else in the other.
void TfoCancelaCupom::trocaOrdem(int indice)
{
    Label1->setText(ComboBox1->itemText(indice));
    executaComAviso([&] {
        notas_.Close();
        notas_.SetIndexName(indice == 0 ? QStringLiteral("Cliente") : QString());
        notas_.Open();
    });
    EdNota->clear();
    EdNota->setFocus();
}

// Puts the cursor on the sale before the current one and shows its number. With numeroVenda_ at
// 120 the box shows 119, and the search asks for document 119 of type 1, for the last sale's
// client, dated today. FindNearest takes the closest row, so an exact match is not required.
void TfoCancelaCupom::posiciona()
{
    // The sale the till prepares is the newest of the branch: the coupon
    // before it, for the last sale's client.
    Banco& b = bancoEmpresa();
    const Contexto& c = contexto();
    const int atual = numeroVenda_ > 0 ? numeroVenda_ : b.escalar(QStringLiteral("SELECT MAX(Num_Nota) FROM Notas WHERE Filial = ? AND Tipo_Nota = 1"),
                                {c.FilialAtual})
                          .toInt();
    EdNota->setText(QString::number(atual - 1));
    notas_.FindNearest({c.FilialAtual, atual - 1, 1, clienteUltimaVenda_, QDate::currentDate()});
}

void TfoCancelaCupom::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The table is opened here and not in the constructor because ClienteUltimaVenda and
    // NumeroVenda can be set only once the object exists, and posiciona needs them. Showing the
    // window again with the table still open keeps the current row.
    if (!notas_.Active())
        executaComAviso([this] {
            notas_.setBanco(&bancoEmpresa());
            notas_.SetFilter(QStringLiteral("Filial = ?"), {contexto().FilialAtual});
            notas_.SetFiltered(true);
            notas_.Open();
            DbGrid1->setCampos({QStringLiteral("SISTEMA"), QStringLiteral("Num_Nota"), QStringLiteral("Tipo_Nota"),
                                QStringLiteral("Cod_Clifor"), QStringLiteral("DT_ENTRADA"), QStringLiteral("DT_EMISSAO"),
                                QStringLiteral("Nat_Oper"), QStringLiteral("COMPLNATOP")});
            DbGrid1->setDataSource(&notas_);
            posiciona();
        });
    // With the focus here, Enter pressed right after opening clicks Excluir on the row posiciona
    // found.
    BotaoExcluir->setFocus();
}

void TfoCancelaCupom::BotaoExcluirClick()
{
    if (!notas_.Active() || notas_.IsEmpty())
        return;
    auto f = [&](const char* n) -> Field& { return notas_[QString::fromLatin1(n)]; };
    const DocumentoListado doc{int(f("Filial").AsInteger()), int(f("Num_Nota").AsInteger()), int(f("Tipo_Nota").AsInteger()),
                               int(f("Cod_Clifor").AsInteger()), f("DT_ENTRADA").AsDate(), f("SISTEMA").AsString()};
    // Stays false if the call below does not run to its end, so the window closes only when the
    // logic answered true.
    bool fecha = false;
    executaComAviso([&] { fecha = logica.BotaoExcluirClick(doc); });
    if (fecha)
        accept();
}

bool TfoCancelaCupom::eventFilter(QObject* alvo, QEvent* e)
{
    // Enter in the grid is caught before enterAvanca, whose Tab could move between cells in an
    // item view instead of leaving it.
    if (alvo == DbGrid1 && e->type() == QEvent::KeyPress &&
        (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter)) {
        BotaoExcluir->setFocus();
        return true;
    }
    return enterAvanca(*this, alvo, e) || QDialog::eventFilter(alvo, e);
}

// --- Emissão abertura / sangria ------------------------------------------------------

TfoEmiteAberturaSangria::TfoEmiteAberturaSangria(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoEmiteAberturaSangria"));
    setWindowTitle(QString::fromUtf8("Emissão abertura / sangria"));
    auto* raiz = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Button1Click casts the combo's index straight to TipoAberturaSangria, so the order of this
    // list has to match the order of the enum's values.
    ComboBox1->addItems(kTiposAberturaSangria);
    ComboBox1->setCurrentIndex(1);
    Valor = new QLineEdit(this);
    Valor->setObjectName(QStringLiteral("Valor"));
    Valor->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Tipo"), ComboBox1);
    form->addRow(QStringLiteral("Valor"), Valor);
    raiz->addLayout(form);
    Button1 = botao(this, "Button1", "OK");
    Button2 = botao(this, "Button2", "Fechar");
    rodape(this, raiz, Button1, Button2);
    connect(Button1, &QPushButton::clicked, this, &TfoEmiteAberturaSangria::Button1Click);
    for (QWidget* w : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(Valor), static_cast<QWidget*>(Button1),
                       static_cast<QWidget*>(Button2)})
        w->installEventFilter(this);
}

void TfoEmiteAberturaSangria::Button1Click()
{
    // A blank box counts as 0 and is accepted. Text that does not read as money, or a negative
    // amount, is refused and the focus goes back to the box.
    const std::optional<Moeda> v = LeMoeda(Valor->text().trimmed().isEmpty() ? QStringLiteral("0") : Valor->text());
    if (!v || *v < Moeda()) {
        dialogos().mostra(QString::fromUtf8("Valor inválido"));
        Valor->setFocus();
        return;
    }
    bool ok = false;
    executaComAviso([&] {
        ok = EmiteAberturaSangria(contexto().ModeloEcf, bibliotecasEcf(), TipoAberturaSangria(ComboBox1->currentIndex()), *v);
    });
    if (ok)
        accept();
}

bool TfoEmiteAberturaSangria::eventFilter(QObject* alvo, QEvent* e) { return enterAvanca(*this, alvo, e) || QDialog::eventFilter(alvo, e); }

// --- Emissão da leitura da memória fiscal --------------------------------------------

TfoRelMemoriaFiscal::TfoRelMemoriaFiscal(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoRelMemoriaFiscal"));
    setWindowTitle(QString::fromUtf8("Emissão da leitura da memória fiscal"));
    auto* raiz = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto data = [&](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        return e;
    };
    MaskEdit1 = data("MaskEdit1");
    MaskEdit2 = data("MaskEdit2");
    form->addRow(QStringLiteral("Data inicial"), MaskEdit1);
    form->addRow(QStringLiteral("Data final"), MaskEdit2);
    raiz->addLayout(form);
    Button1 = botao(this, "Button1", "OK");
    Button2 = botao(this, "Button2", "Fechar");
    rodape(this, raiz, Button1, Button2);
    connect(Button1, &QPushButton::clicked, this, &TfoRelMemoriaFiscal::Button1Click);
    for (QWidget* w : {static_cast<QWidget*>(MaskEdit1), static_cast<QWidget*>(MaskEdit2), static_cast<QWidget*>(Button1),
                       static_cast<QWidget*>(Button2)})
        w->installEventFilter(this);
}

void TfoRelMemoriaFiscal::Button1Click()
{
    executaComAviso([&] { EmiteLeituraMemoriaFiscal(contexto().ModeloEcf, bibliotecasEcf(), MaskEdit1->text(), MaskEdit2->text()); });
    // Closes whatever the reading's outcome, unlike the opening/sangria window, which stays open
    // until the issue succeeds. The dates are handed over as the masked text, slashes included.
    accept();
}

bool TfoRelMemoriaFiscal::eventFilter(QObject* alvo, QEvent* e) { return enterAvanca(*this, alvo, e) || QDialog::eventFilter(alvo, e); }

// Each entry is a factory, so a window is built when the registry asks for it and not at
// registration. TfoOrcamento is registered here too, although it is not one of the windows built
// above.
void registraTelasOperadorFiscal()
{
    formularios().registra(QStringLiteral("TfoCancelaCupom"), [] { return new TfoCancelaCupom; });
    formularios().registra(QStringLiteral("TfoEmiteAberturaSangria"), [] { return new TfoEmiteAberturaSangria; });
    formularios().registra(QStringLiteral("TfoRelMemoriaFiscal"), [] { return new TfoRelMemoriaFiscal; });
    formularios().registra(QStringLiteral("TfoOrcamento"), [] { return new TfoOrcamento; });
}

} // namespace krav
