/*
 * Builds three small windows that collect a client range, a range over five product levels or
 * single product codes, and passes them to the report functions with the shared print engine and
 * company database. Each constructor creates its widgets, wires the buttons to plain methods and
 * calls filtraEnter last, so field events reach the window's eventFilter first. The loose list
 * keeps its state between clicks in lista_, which is closed either by its button or by the
 * destructor. The last function registers the screens by name as factories.
 */
#include "products/TfoRelatoriosPrecos.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "data/consulta_linhas.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"
#include "products/TFoCadNivel.h"
#include "products/TfoListaPrecoSelecao.h"
#include "products/enter_avanca.h"
#include "products/relatorios_precos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace krav {

namespace {

QPushButton* botao(QWidget* pai, const char* nome, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}
QLineEdit* edit(QWidget* pai, const char* nome, const QString& texto)
{
    auto* e = new QLineEdit(texto, pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}
// Has to run once the controls exist, because findChildren sees only the present children and a
// field added later would miss the filter. Buttons are left out and keep their own key handling.
void filtraEnter(QWidget* w)
{
    for (QWidget* c : w->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QCheckBox*>(c))
            c->installEventFilter(w);
}

} // namespace

TfoListaPrecoClienteProduto::TfoListaPrecoClienteProduto(QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("foListaPrecoClienteProduto"));
    setWindowTitle(QStringLiteral("Lista de preços por cliente / produto"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* g = new QGridLayout(this);
    Edit1 = edit(this, "Edit1", QStringLiteral("000000"));
    Edit2 = edit(this, "Edit2", QStringLiteral("999999"));
    g->addWidget(new QLabel(QStringLiteral("Cliente inicial"), this), 0, 0);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Cliente Final"), this), 1, 0);
    g->addWidget(Edit2, 1, 1);
    Button1 = botao(this, "Button1", QStringLiteral("OK"));
    g->addWidget(Button1, 2, 1);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    filtraEnter(this);
}

void TfoListaPrecoClienteProduto::Button1Click()
{
    ImprimeListaPrecoCliente(motorImpressao(), bancoEmpresa(), Edit1->text(), Edit2->text());
}

bool TfoListaPrecoClienteProduto::eventFilter(QObject* objeto, QEvent* evento)
{
    return enterAvanca(*this, evento) || QWidget::eventFilter(objeto, evento);
}

TfoRelDiferencaPreco::TfoRelDiferencaPreco(QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("foRelDiferencaPreco"));
    setWindowTitle(QStringLiteral("Diferença entre preço de venda e custo"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Classificação Inicial"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Classificação Final"), this), 0, 1);
    // Slot 0 of both arrays stays null, so n is at once the level, the index and the grid row
    // under the headings. Level 3, for example, gives DBLookupComboBox3 for the start and
    // DBLookupComboBox8 for the end.
    for (int n = 1; n <= 5; ++n) {
        inicial[size_t(n)] = new QComboBox(this);
        final_[size_t(n)] = new QComboBox(this);
        inicial[size_t(n)]->setObjectName(QStringLiteral("DBLookupComboBox%1").arg(n));
        final_[size_t(n)]->setObjectName(QStringLiteral("DBLookupComboBox%1").arg(n + 5));
        g->addWidget(inicial[size_t(n)], n, 0);
        g->addWidget(final_[size_t(n)], n, 1);
    }
    Button1 = botao(this, "Button1", QStringLiteral("OK"));
    g->addWidget(Button1, 6, 1);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    filtraEnter(this);
}

void TfoRelDiferencaPreco::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A window can be shown more than once; without this flag every later show would append the
    // same codes to the combos again.
    if (mostrada_)
        return;
    mostrada_ = true;
    Banco& b = bancoEmpresa();
    registraTabelasNiveis();
    for (int n = 1; n <= 5; ++n) {
        const NivelProduto& d = nivelProduto(n);
        b.garanteTabela(QString::fromLatin1(d.tabela));
        // Table and column names cannot be bound as parameters, so they come from the level's
        // definition, while the branch is bound.
        ConsultaLinhas(b,
                       QStringLiteral("SELECT %1, %2 FROM %3 WHERE Filial = ? ORDER BY %1")
                           .arg(QString::fromLatin1(d.campo), QString::fromLatin1(d.descricao), QString::fromLatin1(d.tabela)),
                       {contexto().FilialAtual}, [&](const LinhaConsulta& r) {
                           // The user sees code and description, such as "01 - Tools", but the
                           // item's data holds just "01", which Button1Click reads. The first item
                           // added to an empty combo becomes current, so both ends start on the
                           // first code.
                           for (QComboBox* c : {inicial[size_t(n)], final_[size_t(n)]})
                               c->addItem(r.texto(0) + QStringLiteral(" - ") + r.texto(1), r.texto(0));
                       });
    }
}

// An empty combo yields an empty string for its level, and index 0 of both arrays stays empty too.
// A false result keeps the window open with its choices.
void TfoRelDiferencaPreco::Button1Click()
{
    std::array<QString, 6> de, ate;
    for (size_t n = 1; n <= 5; ++n) {
        de[n] = inicial[n]->currentData().toString();
        ate[n] = final_[n]->currentData().toString();
    }
    if (ImprimeDiferencaPreco(motorImpressao(), bancoEmpresa(), de, ate))
        close();
}

bool TfoRelDiferencaPreco::eventFilter(QObject* objeto, QEvent* evento)
{
    return enterAvanca(*this, evento) || QWidget::eventFilter(objeto, evento);
}

TfoListaPrecoAvulsa::TfoListaPrecoAvulsa(QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("TfoListaPrecoAvulsa"));
    setWindowTitle(QStringLiteral("Lista de Preço Avulsa"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* g = new QGridLayout(this);
    edCodReduz = edit(this, "edCodReduz", QStringLiteral("0"));
    Edit1 = edit(this, "Edit1", QString());
    Edit1->setReadOnly(true);
    g->addWidget(edCodReduz, 0, 0);
    g->addWidget(Edit1, 0, 1, 1, 2);
    for (int n = 1; n <= 3; ++n) {
        CheckBox[size_t(n)] = new QCheckBox(this);
        CheckBox[size_t(n)]->setObjectName(QStringLiteral("CheckBox%1").arg(n));
        CheckBox[size_t(n)]->setChecked(true);
        g->addWidget(CheckBox[size_t(n)], 1, n - 1);
    }
    Button1 = botao(this, "Button1", QStringLiteral("OK"));
    Button2 = botao(this, "Button2", QStringLiteral("Fechar"));
    g->addWidget(Button1, 2, 1);
    g->addWidget(Button2, 2, 2);
    // Runs at each change of the code, including the reset to 0 after OK; text that is not a
    // number counts as 0. Connecting after the initial "0" was set means that building the window
    // runs no query.
    connect(edCodReduz, &QLineEdit::textChanged, this, [this](const QString& t) {
        Edit1->setText(nomeProdutoLista(bancoEmpresa(), contexto().FilialAtual, t.trimmed().toInt()));
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    filtraEnter(this);
}

TfoListaPrecoAvulsa::~TfoListaPrecoAvulsa()
{
    // A window closed another way still outputs what was written.
    if (lista_)
        lista_->fecha();
}

void TfoListaPrecoAvulsa::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("NomLista"));
    // Blanked first, so that a list without a row in NomLista does not keep an old name when the
    // window is shown again.
    for (int n = 1; n <= 3; ++n)
        CheckBox[size_t(n)]->setText(QStringLiteral(" "));
    ConsultaLinhas(b, QStringLiteral("SELECT Lista, Descricao FROM NomLista WHERE Filial = ?"), {contexto().FilialAtual},
                   [&](const LinhaConsulta& r) {
                       const int n = r.texto(0).trimmed().toInt();
                       // The number indexes the array: "2" renames CheckBox[2], while "7", or text
                       // that converts to 0, is skipped.
                       if (n >= 1 && n <= 3)
                           CheckBox[size_t(n)]->setText(r.texto(1));
                   });
}

// The first OK creates the list and later ones add to the same object, so the products share one
// list until it is closed.
void TfoListaPrecoAvulsa::Button1Click()
{
    // A code the branch does not have is ignored: the name box is empty.
    if (!lista_)
        lista_ = std::make_unique<ListaAvulsa>(motorImpressao(), bancoEmpresa(), listaPrecoAvulsa());
    OpcoesLista o;
    for (int n = 1; n <= 3; ++n)
        o.listas[size_t(n)] = CheckBox[size_t(n)]->isChecked();
    lista_->produto(edCodReduz->text().trimmed().toInt(), o);
    edCodReduz->setText(QStringLiteral("0"));
    edCodReduz->setFocus();
}

// The order matters: with the list ended and dropped before the window closes, the destructor
// finds lista_ null and does not end it again.
void TfoListaPrecoAvulsa::Button2Click()
{
    if (lista_)
        lista_->fecha();
    lista_.reset();
    close();
}

bool TfoListaPrecoAvulsa::eventFilter(QObject* objeto, QEvent* evento)
{
    return enterAvanca(*this, evento) || QWidget::eventFilter(objeto, evento);
}

// Each factory returns a new window without a parent. The last two names share one class and
// differ only in the list model handed to it.
void registraFormulariosRelatoriosPrecos()
{
    formularios().registra(QStringLiteral("TfoListaPrecoClienteProduto"), [] { return new TfoListaPrecoClienteProduto; });
    formularios().registra(QStringLiteral("TfoRelDiferencaPreco"), [] { return new TfoRelDiferencaPreco; });
    formularios().registra(QStringLiteral("TfoListaPrecoAvulsa"), [] { return new TfoListaPrecoAvulsa; });
    formularios().registra(QStringLiteral("TfoListaPreco2"), [] { return new TfoListaPrecoSelecao(listaPrecoModelo2()); });
    formularios().registra(QStringLiteral("TfoListaPrecosDesVotaga"), [] { return new TfoListaPrecoSelecao(listaPrecoSelecao150()); });
}

} // namespace krav
