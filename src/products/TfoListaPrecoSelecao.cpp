/*
 * Lays out the window where the user picks the products of a price list, and turns its boxes into
 * the options of one print run. The constructor builds one of two sets of controls, chosen by
 * modelo2_, and leaves the pointers of the other set null. The first show reads the choosers from
 * the database and fills the pick list through reconstroiLista, which later changes to the filters
 * call again. OK gathers the boxes with opcoes and hands the result to ImprimeListaPreco; success
 * there closes the window.
 */
#include "products/TfoListaPrecoSelecao.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/consulta_linhas.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"
#include "products/TFoCadNivel.h"
#include "products/botoes_lista.h"
#include "products/enter_avanca.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <tuple>

namespace krav {

// Lengths and values are both tested, since either alone would let a bad month through: "3/2024"
// fails on its one-character month, "13/2024" on the range and "12/0000" on the year.
std::optional<QString> anoMesDe(const QString& mesAno)
{
    const QStringList p = mesAno.trimmed().split(QLatin1Char('/'));
    bool okMes = false, okAno = false;
    const int mes = p.value(0).toInt(&okMes), ano = p.value(1).toInt(&okAno);
    // The number of pieces comes first because p[0] and p[1] may be indexed only once there are
    // known to be two.
    if (p.size() != 2 || p[0].size() != 2 || p[1].size() != 4 || !okMes || !okAno || mes < 1 || mes > 12 || ano < 1)
        return std::nullopt;
    return QString::asprintf("%04d%02d", ano, mes);
}

// config is kept by reference, so it must outlive the window, which deletes itself on close. Code
// shared by the two forms must test cbAtivos and chkSomenteComPreco for null, as they exist only
// in model 2.
TfoListaPrecoSelecao::TfoListaPrecoSelecao(const ConfigListaPreco& config, QWidget* pai)
    : QWidget(pai), config_(config), modelo2_(config.tela == QLatin1String("TfoListaPreco2"))
{
    setObjectName(config.tela);
    setWindowTitle(config.legenda);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* g = new QGridLayout(this);
    int linha = 0;
    auto caixa = [&](const QString& nome, const QString& texto, bool marcada) {
        auto* c = new QCheckBox(texto, this);
        c->setObjectName(nome);
        c->setChecked(marcada);
        g->addWidget(c, linha++, 0, 1, 3);
        return c;
    };
    g->addWidget(new QLabel(QStringLiteral("Fornecedor"), this), linha, 0);
    rbTodos = new QRadioButton(QStringLiteral("Todos"), this);
    rbSelecionar = new QRadioButton(QStringLiteral("Selecionar"), this);
    rbTodos->setChecked(true);
    g->addWidget(rbTodos, linha, 1);
    g->addWidget(rbSelecionar, linha++, 2);
    DBLookupComboBoxForn = new QComboBox(this);
    DBLookupComboBoxForn->setObjectName(QStringLiteral("DBLookupComboBoxForn"));
    DBLookupComboBoxForn->setVisible(false);
    g->addWidget(DBLookupComboBoxForn, linha++, 1, 1, 2);
    for (int n = 1; n <= 4; ++n) {
        DBLookupComboBoxNiv[size_t(n)] = new QComboBox(this);
        DBLookupComboBoxNiv[size_t(n)]->setObjectName(QStringLiteral("DBLookupComboBoxNiv%1").arg(n));
        g->addWidget(new QLabel(QStringLiteral("Nivel %1").arg(n), this), linha, 0);
        g->addWidget(DBLookupComboBoxNiv[size_t(n)], linha++, 1, 1, 2);
    }
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    g->addWidget(ListBox1, linha++, 0, 1, 3);
    BtnSelec = new QPushButton(QStringLiteral("Selecionar Todos"), this);
    BtnSelec->setObjectName(QStringLiteral("BtnSelec"));
    g->addWidget(BtnSelec, linha++, 0);
    CheckBox3 = caixa(QStringLiteral("CheckBox3"), QStringLiteral("Exibir p/código"), false);
    if (modelo2_) {
        for (int n = 1; n <= 4; ++n) {
            edTitulo[size_t(n)] = new QLineEdit(this);
            edTitulo[size_t(n)]->setObjectName(QStringLiteral("edTitulo%1").arg(n));
            edTitulo[size_t(n)]->setMaxLength(12);
            chkExibeLista[size_t(n)] = new QCheckBox(QStringLiteral("Habilitar"), this);
            chkExibeLista[size_t(n)]->setObjectName(QStringLiteral("chkExibeLista%1").arg(n));
            chkExibeLista[size_t(n)]->setChecked(true);
            g->addWidget(new QLabel(QStringLiteral("Titulo lista %1").arg(n), this), linha, 0);
            g->addWidget(edTitulo[size_t(n)], linha, 1);
            g->addWidget(chkExibeLista[size_t(n)], linha++, 2);
        }
        // Object names do not follow the member names and change meaning between the forms:
        // "CheckBox1" is the lines box here and the cost box below, "CheckBox5" is active-only
        // here and the balance box below.
        cbTracos = caixa(QStringLiteral("CheckBox1"), QStringLiteral("Imprimir traços entre linhas"), false);
        cbIpi = caixa(QStringLiteral("CheckBox2"), QStringLiteral("Imprimir IPI"), false);
        rbCodigo = new QRadioButton(QStringLiteral("Código"), this);
        rbReferencia = new QRadioButton(QStringLiteral("Referência"), this);
        rbCodigo->setChecked(true);
        g->addWidget(new QLabel(QStringLiteral(" Imprimir "), this), linha, 0);
        g->addWidget(rbCodigo, linha, 1);
        g->addWidget(rbReferencia, linha++, 2);
        cbAtivos = caixa(QStringLiteral("CheckBox5"), QStringLiteral("Somente ativos"), false);
        chkSomenteComPreco = caixa(QStringLiteral("chkSomenteComPreco"), QStringLiteral("Somente com preço"), false);
        cbSaldo = caixa(QStringLiteral("CheckBox4"), QStringLiteral("Somente com saldo"), false);
    } else {
        cbSaldo = caixa(QStringLiteral("CheckBox5"), QStringLiteral("Somente com saldo"), false);
        cbCusto = caixa(QStringLiteral("CheckBox1"), QStringLiteral("Emitir com custo"), false);
        cbMarkup = caixa(QStringLiteral("CheckBox2"), QStringLiteral("Emitir com markup"), false);
    }
    meMesAno = new QLineEdit(this);
    meMesAno->setObjectName(QStringLiteral("meMesAno"));
    // Under this mask text() drops the unfilled positions but keeps the slash, so an untouched box
    // reads "/" and anoMesDe turns it down.
    meMesAno->setInputMask(QStringLiteral("99/9999"));
    meMesAno->setEnabled(false);
    g->addWidget(meMesAno, linha++, 1);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 99);
    SpinEdit1->setValue(1);
    g->addWidget(new QLabel(QStringLiteral("Copias"), this), linha, 0);
    g->addWidget(SpinEdit1, linha++, 1);
    std::tie(btnOK, btnCancelar) = botoesOkCancelar(this, g, linha, 3);

    connect(cbSaldo, &QCheckBox::toggled, meMesAno, &QWidget::setEnabled);
    connect(rbTodos, &QRadioButton::clicked, this, [this] {
        DBLookupComboBoxForn->setVisible(false);
        reconstroiLista();
    });
    connect(rbSelecionar, &QRadioButton::clicked, this, [this] { DBLookupComboBoxForn->setVisible(true); });
    // activated fires on a user's choice, not when code adds items or sets the index, so filling
    // the choosers in showEvent does not rebuild the list row by row.
    connect(DBLookupComboBoxForn, &QComboBox::activated, this, [this] { reconstroiLista(); });
    for (int n = 1; n <= 4; ++n)
        connect(DBLookupComboBoxNiv[size_t(n)], &QComboBox::activated, this, [this] { reconstroiLista(); });
    for (QCheckBox* c : {CheckBox3, cbAtivos, chkSomenteComPreco})
        if (c)
            connect(c, &QCheckBox::toggled, this, [this] { reconstroiLista(); });
    connect(BtnSelec, &QPushButton::clicked, ListBox1, &QListWidget::selectAll);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Stays after the last control is created: findChildren returns only what exists now, and the
    // events of a box added later would not reach eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QSpinBox*>(w))
            w->installEventFilter(this);
}

TfoListaPrecoSelecao::~TfoListaPrecoSelecao() { delete letras_; }

void TfoListaPrecoSelecao::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (mostrada_)
        return;
    // Set before the loading, so a window hidden and shown again keeps its choices and does not
    // get the same rows twice.
    mostrada_ = true;
    letras_ = preparaJanelaLista(*this);
    Banco& b = bancoEmpresa();
    const int filial = contexto().FilialAtual;
    // There is no blank row here, unlike the levels below: the first supplier added becomes the
    // current one.
    for (const auto& [codigo, nome] : fornecedoresDaFilial(b, filial))
        DBLookupComboBoxForn->addItem(nome, codigo);
    registraTabelasNiveis();
    for (int n = 1; n <= 4; ++n) {
        const NivelProduto& d = nivelProduto(n);
        QComboBox* c = DBLookupComboBoxNiv[size_t(n)];
        c->addItem(QString(), QString());
        b.garanteTabela(QString::fromLatin1(d.tabela));
        // Table and column names cannot be bound as parameters, so they are written into the text
        // from the level's definition, and the branch is bound. Column 0, the code, becomes the
        // item's data; column 1 is the description shown.
        ConsultaLinhas(b,
                       QStringLiteral("SELECT %1, %2 FROM %3 WHERE Filial = ? ORDER BY %1")
                           .arg(QString::fromLatin1(d.campo), QString::fromLatin1(d.descricao), QString::fromLatin1(d.tabela)),
                       {filial}, [&](const LinhaConsulta& r) { c->addItem(r.texto(1), r.texto(0)); });
    }
    reconstroiLista();
    rbTodos->setFocus();
}

// Reads every filter afresh and replaces all the rows, so whatever the user had selected in the
// list is lost at each rebuild.
void TfoListaPrecoSelecao::reconstroiLista()
{
    FiltroSelecao f;
    for (int n = 1; n <= 4; ++n)
        f.nivel[size_t(n)] = DBLookupComboBoxNiv[size_t(n)]->currentData().toString();
    // An empty chooser gives zero too, because an invalid QVariant converts to 0; it then passes
    // the same value as when no supplier is being selected.
    f.fornecedor = rbSelecionar->isChecked() ? DBLookupComboBoxForn->currentData().toInt() : 0;
    f.somenteAtivos = cbAtivos && cbAtivos->isChecked();
    f.porCodigo = CheckBox3->isChecked();
    f.comNome = !modelo2_;
    ListBox1->clear();
    for (const auto& [codigo, texto] : produtosParaSelecao(bancoEmpresa(), contexto().FilialAtual, f)) {
        auto* item = new QListWidgetItem(texto, ListBox1);
        // The code travels with the item because the text shown depends on the filter; opcoes
        // reads it back from this same role.
        item->setData(Qt::UserRole, codigo);
    }
}

std::optional<OpcoesLista> TfoListaPrecoSelecao::opcoes() const
{
    OpcoesLista o;
    o.copias = SpinEdit1->value();
    // Codes are gathered in the order of the rows, not of the clicks. With nothing selected,
    // codigos stays empty and options are still returned.
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            o.codigos << ListBox1->item(i)->data(Qt::UserRole).toInt();
    // Unticked, the month is not read and mesSaldo keeps its default. Ticked, a bad month ends the
    // method after the message, so no half-filled options reach the printing.
    if (cbSaldo->isChecked()) {
        const std::optional<QString> mes = anoMesDe(meMesAno->text());
        if (!mes) {
            dialogos().mostra(QStringLiteral("Mês/ano inválido: informe o mês com dois dígitos, uma barra e o ano com quatro."));
            return std::nullopt;
        }
        o.mesSaldo = *mes;
    }
    if (rbSelecionar->isChecked())
        o.subtitulo = QStringLiteral("FORNECEDOR: ") + DBLookupComboBoxForn->currentText();
    if (modelo2_) {
        for (int n = 1; n <= 4; ++n) {
            o.listas[size_t(n)] = chkExibeLista[size_t(n)]->isChecked();
            o.tituloLista[size_t(n)] = edTitulo[size_t(n)]->text();
        }
        o.tracos = cbTracos->isChecked();
        o.imprimeIpi = cbIpi->isChecked();
        o.porReferencia = rbReferencia->isChecked();
        o.somenteComPreco = chkSomenteComPreco->isChecked();
    } else {
        o.comCusto = cbCusto->isChecked();
        o.comMarkup = cbMarkup->isChecked();
        o.identificacao = DBLookupComboBoxNiv[2]->currentText();
    }
    return o;
}

void TfoListaPrecoSelecao::btnOKClick()
{
    const std::optional<OpcoesLista> o = opcoes();
    // o is tested first, so a refused month neither dereferences an empty optional nor starts a
    // print. When printing returns false the window stays open with its choices, ready for another
    // OK.
    if (o && ImprimeListaPreco(motorImpressao(), bancoEmpresa(), config_, *o))
        close();
}

bool TfoListaPrecoSelecao::eventFilter(QObject* objeto, QEvent* evento)
{
    return enterAvanca(*this, evento) || QWidget::eventFilter(objeto, evento);
}

} // namespace krav
