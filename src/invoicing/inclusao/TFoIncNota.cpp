/*
 * Binds a form built in code to the current rows of `TNotas` and `TClifor`, and leaves the
 * decisions on search, filter and confirmation to `logica`. The constructor goes from widgets to
 * restored layout, then `logica.cria()`, `logica.mostra()` and the copying of the results to the
 * screen, and connects the signals last, so that filling the widgets runs none of the slots.
 * Confirming takes in the text of the two edits, asks `logica` for the outcome and closes the
 * dialog or moves the focus. The event filter carries the keyboard path to the confirm button and
 * reports mouse activity, while the timer watches the time left.
 */
#include "invoicing/inclusao/TFoIncNota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/modulos/dm_movped.h"
#include "print/layouts.h"
#include "print/letras_alt.h"
#include "ui/cadastro_base.h"
#include "ui/edit_dados.h"
#include "ui/foco_teclado.h"
#include "ui/grade_dados.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace krav {

namespace {

// `texto` is UTF-8 and `valor` is what goes into `Tipo_Nota`; the position in the list means
// nothing to the record.
struct EntradaTipo {
    const char* texto;
    int valor;
};
// 8 stands before 4, so an index can't be used as a type: index 3 stores 8 and index 4 stores 4.
// Code that needs the type goes through the item data.
const EntradaTipo kTipos[] = {{"1 - Nota Fiscal Produtos e Serv.", 1}, {"2 - Nota Fiscal Serv.", 2},
                              {"3 - Outros Produtos e Serv.", 3},      {"8 - Outros Serv.", 8},
                              {"4 - Complementar\\Ajuste", 4}};

// Field names of `TClifor`, the table the grid is bound to, in the order they are given to the
// grid.
const QStringList kColunas = {
    QStringLiteral("Filial"),     QStringLiteral("Cod_Clifor"), QStringLiteral("Sistema"),   QStringLiteral("NOME"),
    QStringLiteral("FANTASIA"),   QStringLiteral("CGC"),        QStringLiteral("INSC_EST"),  QStringLiteral("CIDADE"),
    QStringLiteral("ESTADO"),     QStringLiteral("COD_CEPEND"), QStringLiteral("ENDERECO"),  QStringLiteral("BAIRRO"),
    QStringLiteral("NUMERO"),     QStringLiteral("FAX"),        QStringLiteral("TELEFONE1"), QStringLiteral("TELEFONE2"),
    QStringLiteral("NOM_CONTAT"), QStringLiteral("LIMITCRED"),  QStringLiteral("DATA_CAD"),  QStringLiteral("OBSERVCRED"),
    QStringLiteral("Cod_Vend1"),  QStringLiteral("Cod_Vend2"),  QStringLiteral("Banco"),     QStringLiteral("DDDFone1"),
    QStringLiteral("DDDFone2"),   QStringLiteral("DDDFax"),     QStringLiteral("E_Mail"),    QStringLiteral("Ativo"),
    QStringLiteral("Cod_Pais"),   QStringLiteral("Simples"),    QStringLiteral("Revenda"),   QStringLiteral("VlrMinPed"),
    QStringLiteral("DataAberturaEmp")};

// A push button inside a `QDialog` is auto-default unless told otherwise, so each button of this
// form has to come from here for the Enter handling in `eventFilter` to hold.
QPushButton* botao(const QString& texto, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Keeps a reference to `dm` and binds widgets to its tables, so the module must outlive the
// dialog.
TFoIncNota::TFoIncNota(TDMMovPed& dm, QWidget* parent) : QDialog(parent), logica(dm), dm_(dm)
{
    setObjectName(QStringLiteral("TFoIncNota"));
    setWindowTitle(QStringLiteral("Inclusão de Nota Fiscal"));
    auto* grade = new QGridLayout(this);

    grade->addWidget(new QLabel(QStringLiteral("Numero"), this), 0, 0);
    DBNota = new EditDados(this);
    DBNota->setObjectName(QStringLiteral("DBNota"));
    DBNota->setMaxLength(7);
    DBNota->setDataSource(&dm_.TNotas);
    DBNota->setDataField(QStringLiteral("Num_Nota"));
    grade->addWidget(DBNota, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Data Entrada"), this), 0, 2);
    DBData = new EditDados(this);
    DBData->setObjectName(QStringLiteral("DBData"));
    DBData->setDataSource(&dm_.TNotas);
    DBData->setDataField(QStringLiteral("DT_ENTRADA"));
    grade->addWidget(DBData, 0, 3);
    grade->addWidget(new QLabel(QStringLiteral("Tipo Nota Fiscal"), this), 0, 4);
    // Not bound to the data: the index is set once from `Tipo_Nota` further down, and a choice by
    // the user writes the field through the `activated` handler.
    DbTipo = new QComboBox(this);
    for (const EntradaTipo& t : kTipos)
        DbTipo->addItem(QString::fromUtf8(t.texto), t.valor);
    grade->addWidget(DbTipo, 0, 5);

    grade->addWidget(new QLabel(QStringLiteral("Ordem de Pesquisa"), this), 1, 0);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems(OrdensPesquisaCliente);
    grade->addWidget(ComboBox1, 1, 1);
    LabelPesquisa = new QLabel(this);
    grade->addWidget(LabelPesquisa, 1, 2);
    EdPesquisa = new QLineEdit(this);
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    grade->addWidget(EdPesquisa, 1, 3, 1, 3);

    ChkSomenteAtivos = new QCheckBox(QStringLiteral("Somente Ativos"), this);
    ChkSomenteAtivos->setObjectName(QStringLiteral("ChkSomenteAtivos"));
    grade->addWidget(ChkSomenteAtivos, 2, 0, 1, 2);
    grade->addWidget(new QLabel(QStringLiteral("Ramo Atividade"), this), 2, 2);
    CbxRamo = new QComboBox(this);
    // The blank entry carries 0, the same value the calls to `filtra` without a line of business
    // pass.
    CbxRamo->addItem(QString(), 0);
    grade->addWidget(CbxRamo, 2, 3);
    // Every button answers Alt and its letter; "W", "F" and "C" have no
    // other letter, so the worded ones take a later one of theirs.
    BotaoFiltrar = botao(QStringLiteral("  F&iltrar"), this);
    grade->addWidget(BotaoFiltrar, 2, 4);

    Dbg_FoIncNota = new GradeDados(this);
    // Its column layout is kept per user.
    Dbg_FoIncNota->setObjectName(QStringLiteral("Dbg_FoIncNota") + contexto().UsuarioAtual);
    // The grid stands on the live client table and serves here to pick a row, not to change one.
    Dbg_FoIncNota->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The client found is the row Confirmar takes: drawn whole, it shows
    // where the grid stands whether it has the focus or not.
    Dbg_FoIncNota->setSelectionBehavior(QAbstractItemView::SelectRows);
    Dbg_FoIncNota->setCampos(kColunas);
    Dbg_FoIncNota->setDataSource(&dm_.TClifor);
    Dbg_FoIncNota->setContextMenuPolicy(Qt::CustomContextMenu);
    grade->addWidget(Dbg_FoIncNota, 3, 0, 1, 6);

    DBLookupComboBox1 = new QComboBox(this);
    grade->addWidget(DBLookupComboBox1, 4, 0, 1, 2);

    LTempoSair = new QLabel(this);
    grade->addWidget(LTempoSair, 5, 0, 1, 6);
    auto* botoes = new QHBoxLayout;
    BotaoConfirma = botao(QStringLiteral("  C&onfirmar"), this);
    BotaoCancelar = botao(QStringLiteral("  Ca&ncelar"), this);
    BotaoAjuda = botao(QStringLiteral("  &Ajuda"), this);
    btnCadClifor = botao(QStringLiteral("C&lientes"), this);
    btnCadClifor->setToolTip(QStringLiteral("Aciona o cadastro de clientes e fornecedores"));
    JvXPButton1 = botao(QStringLiteral("&W"), this);
    JvXPButton2 = botao(QStringLiteral("&F"), this);
    JvXPButton3 = botao(QStringLiteral("&C"), this);
    for (QPushButton* b : {BotaoConfirma, BotaoCancelar, BotaoAjuda, btnCadClifor, JvXPButton1, JvXPButton2, JvXPButton3})
        botoes->addWidget(b);
    grade->addLayout(botoes, 6, 0, 1, 6);
    Timer1 = new QTimer(this);
    // Milliseconds: the text of the time left is renewed about ten times a second, and its end is
    // noticed within about a tenth of a second.
    Timer1->setInterval(100);

    // Creation.
    RestauraPosicaoForm(QStringLiteral("TFoIncNota"), *this, {ChkSomenteAtivos});
    // Comes after the object name and the columns have been set, since both belong to the layout
    // being restored.
    RestauraColunasGrid(*Dbg_FoIncNota);
    // Must run before `cadastroClienteVisivel` is read on the next line.
    logica.cria();
    btnCadClifor->setVisible(logica.cadastroClienteVisivel);
    // Screens of other areas: usable once registered.
    btnCadClifor->setEnabled(formularios().registrado(QStringLiteral("TFoCadastroCliFor")));
    for (QPushButton* b : {JvXPButton1, JvXPButton3})
        b->setEnabled(formularios().registrado(QStringLiteral("TfoInfCadastrais")));
    JvXPButton2->setEnabled(formularios().registrado(QStringLiteral("ConsultaCnpjReceita")));

    // Show.
    logica.mostra();
    DBNota->setSomenteLeitura(!logica.numeroEditavel);
    ComboBox1->setCurrentText(logica.ordem);
    LabelPesquisa->setText(logica.rotulo);
    DBLookupComboBox1->setVisible(logica.lojaVisivel);
    // `findData` gives -1 for a type that isn't listed, and `std::max` turns that into the first
    // entry. A 5 in the field therefore shows entry 0, while the field keeps its 5 until the user
    // picks something.
    const int tipo = DbTipo->findData(int(dm_.TNotas[QStringLiteral("Tipo_Nota")].AsInteger()));
    DbTipo->setCurrentIndex(std::max(0, tipo));
    // `toggled` isn't connected yet, so a box already ticked at this point has to apply its filter
    // by hand.
    if (ChkSomenteAtivos->isChecked())
        logica.filtra(true, 0);
    {
        // The local table lives just for this block; the combo keeps the description as text and
        // the code as item data, which `BotaoFiltrarClick` passes on.
        Table ramo(QStringLiteral("RamoAtiv"));
        ramo.Open();
        for (ramo.First(); !ramo.Eof(); ramo.Next())
            CbxRamo->addItem(ramo[QStringLiteral("Descricao")].AsString(), int(ramo[QStringLiteral("Codigo")].AsInteger()));
    }
    // Without this control the timer isn't started and `LTempoSair` stays empty, because
    // `Timer1Timer` is what fills it.
    if (logica.controlaInatividade)
        Timer1->start();
    EdPesquisa->setFocus();

    // `activated` and `textEdited` answer the user and not `setCurrentText` or `setText`. Code
    // that changes the search text itself must call `EdPesquisaChange` if it wants the search to
    // run.
    connect(ComboBox1, &QComboBox::activated, this, &TFoIncNota::ComboBox1Change);
    connect(EdPesquisa, &QLineEdit::textEdited, this, &TFoIncNota::EdPesquisaChange);
    // Ticking the box filters with line of business 0, whatever `CbxRamo` shows; the filter button
    // is what combines the two.
    connect(ChkSomenteAtivos, &QCheckBox::toggled, this, [this](bool b) { logica.filtra(b, 0); });
    connect(BotaoFiltrar, &QPushButton::clicked, this, &TFoIncNota::BotaoFiltrarClick);
    connect(DbTipo, &QComboBox::activated, this,
            [this](int i) { dm_.TNotas[QStringLiteral("Tipo_Nota")].SetAsInteger(DbTipo->itemData(i).toInt()); });
    connect(Dbg_FoIncNota, &QAbstractItemView::doubleClicked, this, &TFoIncNota::BotaoConfirmaClick);
    connect(BotaoConfirma, &QPushButton::clicked, this, &TFoIncNota::BotaoConfirmaClick);
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The help page on electronic invoices, under the help site's base.
    connect(BotaoAjuda, &QPushButton::clicked, this,
            [] { abreEndereco(enderecoAjuda(QStringLiteral("Faturamento"), QStringLiteral("NFe"))); });
    connect(btnCadClifor, &QPushButton::clicked, this, [this] { abreFormulario(QStringLiteral("TFoCadastroCliFor"), true); });
    connect(JvXPButton1, &QPushButton::clicked, this, [this] { abreFormulario(QStringLiteral("TfoInfCadastrais"), false); });
    connect(JvXPButton3, &QPushButton::clicked, this, [this] { abreFormulario(QStringLiteral("TfoInfCadastrais"), false); });
    connect(JvXPButton2, &QPushButton::clicked, this, [this] { abreFormulario(QStringLiteral("ConsultaCnpjReceita"), true); });
    connect(Timer1, &QTimer::timeout, this, &TFoIncNota::Timer1Timer);
    connect(Dbg_FoIncNota, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu m;
        m.addAction(QStringLiteral(">> Colunas do Grid - Restaurar Padrão"), this, &TFoIncNota::restauraColunas);
        // The point arrives in the coordinates of the grid's viewport, not of the grid, so it is
        // mapped from there. `exec` waits for the choice, which lets the menu live on the stack.
        m.exec(Dbg_FoIncNota->viewport()->mapToGlobal(p));
    });
    // The casts give the list a single element type. `DBNota` isn't in it, so Enter there is not
    // turned into a move to the confirm button.
    for (QWidget* w : {static_cast<QWidget*>(EdPesquisa), static_cast<QWidget*>(DBData),
                       static_cast<QWidget*>(Dbg_FoIncNota)})
        w->installEventFilter(this);
    // Finds the buttons that exist at this moment; one created after this loop would not answer
    // Enter.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->installEventFilter(this);
    setMouseTracking(true);
    letras_ = respondeLetrasAlt(this, nullptr);
}

// The widgets are destroyed by the base class after this body, so the grid can still be read for
// its columns and `logica` can still be closed. `letras_` goes first, while the buttons are all
// there.
TFoIncNota::~TFoIncNota()
{
    delete letras_;
    if (!fechado_) {
        fechado_ = true;
        SalvaColunasGrid(salvaColunas_, *Dbg_FoIncNota);
        logica.fecha();
    }
}

void TFoIncNota::BotaoConfirmaClick()
{
    // `logica.confirma()` takes no arguments, so the text still being typed in the two edits has
    // to be taken in before it is called.
    DBNota->confirmaTexto();
    DBData->confirmaTexto();
    switch (logica.confirma()) {
    case IncNotaLogica::Fim::Ok:
        accept();
        return;
    case IncNotaLogica::Fim::Cancela:
        reject();
        return;
    case IncNotaLogica::Fim::Fica:
        break;
    }
    // Reached just for `Fica`: the dialog stays open and the focus goes to the field `logica`
    // points at, or stays where it is for `Nenhum`.
    switch (logica.foco) {
    case IncNotaLogica::Foco::Numero: DBNota->setFocus(); break;
    case IncNotaLogica::Foco::Data: DBData->setFocus(); break;
    case IncNotaLogica::Foco::Grade: Dbg_FoIncNota->setFocus(); break;
    case IncNotaLogica::Foco::Nenhum: break;
    }
}

// The order is changed first because `rotulo` is read from the result. `clear()` emits no
// `textEdited`, so emptying the box starts no search.
void TFoIncNota::ComboBox1Change(int indice)
{
    logica.mudaOrdem(ComboBox1->itemText(indice));
    LabelPesquisa->setText(logica.rotulo);
    EdPesquisa->clear();
    EdPesquisa->setFocus();
}

void TFoIncNota::EdPesquisaChange(const QString& texto)
{
    // `pesquisa` may hand back a different text from the one typed. The box is rewritten just in
    // that case, since `setText` would otherwise send the cursor to the end at each key.
    const QString lido = logica.pesquisa(texto);
    if (lido != texto)
        EdPesquisa->setText(lido);
}

void TFoIncNota::BotaoFiltrarClick() { logica.filtra(ChkSomenteAtivos->isChecked(), CbxRamo->currentData().toInt()); }

// With 3 seconds left it renews the label and returns; at 0 or below it rejects the dialog.
void TFoIncNota::Timer1Timer()
{
    LTempoSair->setText(logica.textoTempo());
    if (logica.segundosRestantes() > 0)
        return;
    // Stopped around `reject()` so that no tick can come in while it runs. It starts again
    // afterwards, so a later tick repeats the rejection if the dialog object still exists and no
    // time is left.
    Timer1->stop();
    reject();
    Timer1->start();
}

// Hands over the same flag that the destructor gives to `SalvaColunasGrid`, so the reset and the
// saving at closing share it.
void TFoIncNota::restauraColunas() { RestauraPadraoColunasGrid(*Dbg_FoIncNota, salvaColunas_); }

// Opens a registered form on the current client. The permissions are asked for when `LoginExterno`
// and `UsuarioLogado` both hold, and a refusal returns before the context is touched or a form is
// created.
void TFoIncNota::abreFormulario(const QString& classe, bool modal)
{
    const Contexto& ctx = contexto();
    const bool direitos = ctx.LoginExterno && ctx.UsuarioLogado;
    if (classe == QLatin1String("TFoCadastroCliFor") && direitos && !logica.temPermissao(QStringLiteral("AcessoCadClientes"), true))
        return;
    if (classe == QLatin1String("TfoInfCadastrais")) {
        if (direitos && !logica.temPermissao(QStringLiteral("AcessoDadosCadCli"), true))
            return;
        // Set before `cria`, so the form can already find it while it is being built.
        contexto().SistemaDuplicata = QStringLiteral("0");
    }
    // Cleared before the form opens, so that a value other than 0 after it closes was set in the
    // meantime.
    if (classe == QLatin1String("TFoCadastroCliFor"))
        contexto().ClienteCadastrado = 0;
    QObject* o = formularios().cria(classe);
    if (!o)
        return;
    // The concrete class isn't known here, so the client's code and CGC travel as Qt properties,
    // set before the form is shown.
    o->setProperty("Cod_Clifor", dm_.TClifor[QStringLiteral("Cod_Clifor")].AsInteger());
    o->setProperty("CGC", dm_.TClifor[QStringLiteral("CGC")].AsString());
    auto* d = qobject_cast<QDialog*>(o);
    // A modal dialog is run and deleted here; a window shown without waiting deletes itself when
    // closed, and this method returns while it is still open.
    if (modal && d) {
        dialogos().executa(*d);
        delete d;
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    // The client table is read again after the registration form, and a code left in
    // `ClienteCadastrado`, say 1520, becomes the current row, the one confirming would take.
    if (classe == QLatin1String("TFoCadastroCliFor")) {
        dm_.TClifor.Refresh();
        if (contexto().ClienteCadastrado != 0)
            dm_.TClifor.Locate(QStringLiteral("Cod_Clifor"), contexto().ClienteCadastrado);
    }
}

void TFoIncNota::pesquisaCliente()
{
    QObject* o = formularios().cria(QStringLiteral("TfoConsClientePedido"));
    auto* d = qobject_cast<QDialog*>(o);
    if (!d) {
        // Covers both cases: no object at all, for which `delete` does nothing, and an object that
        // isn't a dialog.
        delete o;
        return;
    }
    if (dialogos().executa(*d) == QDialog::Accepted) {
        // The text taken must suit the current search order: the code under "Codigo", the name
        // under the others. It is read before the dialog is deleted.
        const QString campo = logica.ordem == QLatin1String("Codigo") ? QStringLiteral("ClientePesquisado")
                                                                      : QStringLiteral("NomeClientePesquisado");
        EdPesquisa->setText(d->property(campo.toLatin1().constData()).toString());
        EdPesquisaChange(EdPesquisa->text());
        focaConfirma();
    }
    delete d;
}

void TFoIncNota::focaConfirma() { focaComoTecla(BotaoConfirma); }

// Buttons are tested first, since Enter on them must press and not just move the focus. Returning
// true keeps the key from the widget.
bool TFoIncNota::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // The buttons are not auto-default (Enter in the fields must not
        // press the first of them), so Enter on the one with the focus,
        // where Enter in the fields takes the user, presses it here.
        if (auto* b = qobject_cast<QPushButton*>(o); b && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            b->click();
            return true;
        }
        if (o == EdPesquisa && k == Qt::Key_F5) {
            pesquisaCliente();
            return true;
        }
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // The key is consumed here, so the edit won't see this Enter; its text is written
            // before the focus leaves.
            if (o == DBData)
                DBData->gravaTexto();
            focaConfirma();
            return true;
        }
    }
    // Moves over the widgets that carry this filter count as activity; the event then goes on to
    // the widget as usual.
    if (e->type() == QEvent::MouseMove)
        logica.atividade();
    return QDialog::eventFilter(o, e);
}

} // namespace krav
