/*
 * Builds four counter dialogs (credit authorization, deletion of incomplete sales, conditional
 * returns with sales lookup, cash transfer) and registers a factory for each by name. Queries held
 * as members feed the grids: a load detaches the grid, closes the query, sets parameters, opens it
 * and attaches the grid again. In two dialogs a row change in a master grid rereads its detail
 * grid from the record the dataset stands on. Clicks copy that record's key into a plain struct
 * for the logic functions, and lists are read again only after reported success. In the
 * conditional dialog, pendente_ marks an edited item not yet saved.
 */
#include "pos/telas_balcao.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"
#include "receivables/janelas_receber.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

QPushButton* botao(QWidget* pai, const char* nome, const char* texto)
{
    auto* b = new QPushButton(QString::fromUtf8(texto), pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Push buttons in a QDialog are auto-default, so Enter in an edit would click one of them.
    // Turning this off leaves Enter to the event filters, where enterAvanca looks at it.
    b->setAutoDefault(false);
    return b;
}

// With `maximo` at 0 the edit keeps Qt's own length limit. The date edit relies on that, since its
// input mask already fixes the length.
QLineEdit* edicao(QWidget* pai, const char* nome, int maximo = 0)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    if (maximo > 0)
        e->setMaxLength(maximo);
    return e;
}

GradeDados* grade(QWidget* pai, const char* nome)
{
    auto* g = new GradeDados(pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grids only show and select rows. Where a value can be changed, as for a conditional
    // item, it is typed in separate editors and saved from there.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Sets column titles on the fields of an open dataset. A field the dataset lacks is skipped. The
// loads call it after the fields exist and before the grid is attached, so the grid starts out
// with the titles in place.
void rotula(DataSet& d, std::initializer_list<std::pair<const char*, const char*>> rotulos)
{
    for (const auto& [campo, texto] : rotulos)
        if (Field* f = d.FindField(QString::fromLatin1(campo)))
            f->DisplayLabel = QString::fromUtf8(texto);
}

// Like rotula, does nothing when the field is not in the dataset, so it too has to run after the
// query is opened.
void formata(DataSet& d, const char* campo, const char* mascara)
{
    if (Field* f = d.FindField(QString::fromLatin1(campo)))
        f->DisplayFormat = QString::fromLatin1(mascara);
}

} // namespace

// ---- Autorização de Crédito --------------------------------------------------------

TfoAutorizacaoCredito::TfoAutorizacaoCredito(QWidget* parent)
    : QDialog(parent), clientes_(contexto().FilialAtual, &bancoEmpresa())
{
    setObjectName(QStringLiteral("TfoAutorizacaoCredito"));
    setWindowTitle(QString::fromUtf8("Autorização de Crédito"));
    // The factories in registraTelasBalcao create the dialog with new and no parent. This
    // attribute is what frees it when it closes, so a pointer to it must not be used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* busca = new QHBoxLayout;
    // Six characters are enough for any code in the list: the limit of 950000 set below leaves
    // 949999 as the highest.
    Edit2 = edicao(this, "Edit2", 6);
    Edit3 = edicao(this, "Edit3", 40);
    busca->addWidget(new QLabel(QString::fromUtf8("Código"), this));
    busca->addWidget(Edit2);
    busca->addWidget(new QLabel(QStringLiteral("Nome"), this));
    busca->addWidget(Edit3, 1);
    raiz->addLayout(busca);
    DBGrid1 = grade(this, "DBGrid1");
    raiz->addWidget(DBGrid1, 1);
    auto* nome = new QFormLayout;
    Edit1 = edicao(this, "Edit1", 60);
    nome->addRow(QStringLiteral("Nome Autorizado"), Edit1);
    raiz->addLayout(nome);
    auto* baixo = new QHBoxLayout;
    baixo->addStretch(1);
    btImprimir = botao(this, "btImprimir", "Imprimir");
    btFechar = botao(this, "btFechar", "Fechar");
    baixo->addWidget(btImprimir);
    baixo->addWidget(btFechar);
    raiz->addLayout(baixo);
    connect(btImprimir, &QPushButton::clicked, this, &TfoAutorizacaoCredito::ImprimirClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::close);
    // The client list below 950000, by code until a name is typed.
    clientes_.limitaCodigo(950000);
    executaComAviso([this] {
        clientes_.ordena(EscolhaClienteLogica::Ordem::Codigo);
        DBGrid1->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("NOME")});
        rotula(clientes_.clientes(), {{"Cod_Clifor", "Código"}, {"NOME", "Nome"}});
        DBGrid1->setDataSource(&clientes_.clientes());
    });
    // textEdited is emitted for typing only, not for clear() or setText(). That is why eventFilter
    // can empty both searches without starting a search for an empty text.
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& t) {
        executaComAviso([&] { clientes_.buscaCodigo(t); });
    });
    connect(Edit3, &QLineEdit::textEdited, this, [this](const QString& t) {
        executaComAviso([&] { clientes_.buscaNome(t); });
    });
    for (QWidget* w : std::initializer_list<QWidget*>{Edit2, Edit3, DBGrid1, Edit1, btImprimir, btFechar})
        w->installEventFilter(this);
    resize(640, 520);
}

// The child widgets are destroyed by the base class, after the members of this class. Without the
// detach the grid would for a while point to the dataset of a `clientes_` that is already gone.
TfoAutorizacaoCredito::~TfoAutorizacaoCredito() { DBGrid1->setDataSource(nullptr); }

bool TfoAutorizacaoCredito::eventFilter(QObject* alvo, QEvent* e)
{
    // Entering a search empties both.
    if (e->type() == QEvent::FocusIn && (alvo == Edit2 || alvo == Edit3)) {
        Edit2->clear();
        Edit3->clear();
    }
    // This runs after the searches are emptied. True means the key was used up here, and returning
    // true keeps the widget from receiving it as well.
    if (enterAvanca(alvo, e))
        return true;
    return QDialog::eventFilter(alvo, e);
}

void TfoAutorizacaoCredito::ImprimirClick()
{
    executaComAviso([this] {
        // `atual` is the list's current record as plain values. It is empty when there is no
        // record, and then nothing is printed.
        const QVariantList atual = clientes_.atual();
        if (atual.isEmpty())
            return;
        // The client code is taken by position, from index 1 of the record, so a change in the
        // order of those values must be followed here. The authorized name goes on as typed, empty
        // included.
        const DadosAutorizacaoCredito d = LeDadosAutorizacaoCredito(atual.value(1).toInt(), Edit1->text());
        ImprimeAutorizacaoCredito(motorImpressao(), d, QDate::currentDate());
    });
}

// ---- Exclusão de Venda Incompleta ----------------------------------------------------

TfoExcluiVendaIncompleta::TfoExcluiVendaIncompleta(QWidget* parent)
    : QDialog(parent), notas_(&bancoEmpresa()), duplicatas_(&bancoEmpresa()), baixas_(&bancoEmpresa())
{
    setObjectName(QStringLiteral("TfoExcluiVendaIncompleta"));
    setWindowTitle(QString::fromUtf8("Exclusão de Venda Incompleta"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    edData = edicao(this, "edData");
    // The mask forces the slashes and accepts only digits, but does not require them to be filled
    // in or to form a date. text() leaves out the blanks, so an untouched mask gives "//", which
    // OKClick turns away.
    edData->setInputMask(QStringLiteral("99/99/9999;_"));
    edData->setText(DateToStr(QDate::currentDate()));
    btOK = botao(this, "btOK", "OK");
    topo->addWidget(new QLabel(QStringLiteral("Data"), this));
    topo->addWidget(edData);
    topo->addWidget(btOK);
    topo->addStretch(1);
    raiz->addLayout(topo);
    // `g` is a reference to the member pointer, so each call both creates the grid and stores it
    // in the dialog. The equal stretch shares the height among the three groups.
    auto caixa = [&](const char* titulo, GradeDados*& g, const char* nome) {
        auto* grupo = new QGroupBox(QString::fromUtf8(titulo), this);
        auto* l = new QVBoxLayout(grupo);
        g = grade(grupo, nome);
        l->addWidget(g);
        raiz->addWidget(grupo, 1);
    };
    caixa("Notas", gNotas, "gNotas");
    caixa("Duplicatas", gDuplicatas, "gDuplicatas");
    caixa("Baixa", gBaixa, "gBaixa");
    auto* baixo = new QHBoxLayout;
    baixo->addStretch(1);
    btExcluirNota = botao(this, "btExcluirNota", "Excluir Nota");
    btExcluirDuplicata = botao(this, "btExcluirDuplicata", "Excluir Duplicata");
    btFechar = botao(this, "btFechar", "Fechar");
    for (QPushButton* b : {btExcluirNota, btExcluirDuplicata, btFechar})
        baixo->addWidget(b);
    raiz->addLayout(baixo);
    connect(btOK, &QPushButton::clicked, this, &TfoExcluiVendaIncompleta::OKClick);
    connect(btExcluirNota, &QPushButton::clicked, this, &TfoExcluiVendaIncompleta::ExcluirNotaClick);
    connect(btExcluirDuplicata, &QPushButton::clicked, this, &TfoExcluiVendaIncompleta::ExcluirDuplicataClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::close);
    for (QWidget* w : std::initializer_list<QWidget*>{edData, btOK, gNotas, gDuplicatas, gBaixa, btExcluirNota,
                                                      btExcluirDuplicata, btFechar})
        w->installEventFilter(this);
    // The query selects more than the grid shows: Filial, Tipo_Nota, Cod_Clifor and DT_ENTRADA are
    // read by ExcluirNotaClick to identify the note, so they must stay. The left join keeps a note
    // whose client is not found, with an empty name. The four histories are the same ones
    // TfoRetornoCondicional lists one type at a time.
    notas_.SetSQL(QStringLiteral("SELECT n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, c.NOME, n.Vlr_Nota, "
                                 "n.EST_HIST FROM Notas n LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                                 "WHERE n.Filial = :Filial AND n.DT_ENTRADA = :Data AND n.EST_HIST IN (3, 51, 54, 55) "
                                 "ORDER BY n.Num_Nota"));
    // Filial, SISTEMA, Cod_Clifor, DUPLICATA and DATA_ENT together identify a row here. leBaixas
    // uses them as parameters and ExcluirDuplicataClick as the key of the deletion, so all five
    // must be selected even though the grid shows only some.
    duplicatas_.SetSQL(QStringLiteral("SELECT d.Filial, d.SISTEMA, d.Cod_Clifor, d.DUPLICATA, d.DATA_ENT, c.NOME, d.VALOR, "
                                      "d.DATA_VEN FROM Duplicat d LEFT JOIN Clifor c ON c.Filial = d.Filial AND "
                                      "c.Cod_Clifor = d.Cod_Clifor WHERE d.Filial = :Filial AND d.SISTEMA = '0' AND "
                                      "d.DATA_ENT = :Data ORDER BY d.DUPLICATA"));
    baixas_.SetSQL(QStringLiteral("SELECT Num_Seq, VALOR, DATA_PAG, Cod_Histo, Cod_Caixa, OBS1 FROM Baixadpl WHERE Filial = :Filial "
                                  "AND SISTEMA = :Sistema AND Cod_Clifor = :Cliente AND DUPLICATA = :Duplicata AND "
                                  "DATA_ENT = :Data ORDER BY Num_Seq"));
    gNotas->setCampos({QStringLiteral("Num_Nota"), QStringLiteral("NOME"), QStringLiteral("Vlr_Nota"), QStringLiteral("EST_HIST")});
    gDuplicatas->setCampos({QStringLiteral("DUPLICATA"), QStringLiteral("NOME"), QStringLiteral("VALOR"), QStringLiteral("DATA_ENT"),
                            QStringLiteral("DATA_VEN")});
    gBaixa->setCampos({QStringLiteral("Num_Seq"), QStringLiteral("VALOR"), QStringLiteral("DATA_PAG"), QStringLiteral("Cod_Histo"),
                       QStringLiteral("Cod_Caixa"), QStringLiteral("OBS1")});
    // The connection belongs to the selection model the grid has at this moment. It goes on
    // working only while the grid keeps that same selection model when its data source changes.
    connect(gDuplicatas->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { leBaixas(); });
    resize(900, 640);
}

// The three queries are members and die before the grids, which are child widgets, so the grids
// let go of them first.
TfoExcluiVendaIncompleta::~TfoExcluiVendaIncompleta()
{
    for (GradeDados* g : {gNotas, gDuplicatas, gBaixa})
        g->setDataSource(nullptr);
}

bool TfoExcluiVendaIncompleta::eventFilter(QObject* alvo, QEvent* e)
{
    // The grids have this filter installed but are left out of enterAvanca, so they handle their
    // own keys. The edit and the buttons go through it.
    if (qobject_cast<GradeDados*>(alvo) == nullptr && enterAvanca(alvo, e))
        return true;
    return QDialog::eventFilter(alvo, e);
}

void TfoExcluiVendaIncompleta::OKClick()
{
    // A filled mask can still fail: "31/02/2024" has the right shape but is no date. In that case
    // `data_` and the lists on screen stay as they were.
    const QDate data = QDate::fromString(edData->text(), QStringLiteral("dd/MM/yyyy"));
    if (!data.isValid()) {
        dialogos().informa(QString::fromUtf8("Data inválida!"));
        edData->setFocus();
        return;
    }
    data_ = data;
    executaComAviso([this] {
        Banco& b = bancoEmpresa();
        // Baixadpl is not read by the two queries opened here. It is in the list because leBaixas
        // reads it at the end of this same load.
        for (const char* t : {"Notas", "Duplicat", "Baixadpl", "Clifor"})
            b.garanteTabela(QString::fromLatin1(t));
        for (Query* q : {&notas_, &duplicatas_}) {
            // Both grids are detached in the first pass, before either query closes, and attached
            // again only after both are open. No grid is left on a closed dataset in between.
            gNotas->setDataSource(nullptr);
            gDuplicatas->setDataSource(nullptr);
            q->Close();
            q->ParamByName(QStringLiteral("Filial"), contexto().FilialAtual);
            q->ParamByName(QStringLiteral("Data"), b.paraMotor(data_, TipoCampo::Date));
            q->Open();
        }
        rotula(notas_, {{"Num_Nota", "Nota"}, {"NOME", "Cliente"}, {"Vlr_Nota", "Valor"}, {"EST_HIST", "Histórico"}});
        formata(notas_, "Vlr_Nota", "#,###,##0.00");
        rotula(duplicatas_, {{"DUPLICATA", "Duplicata"}, {"NOME", "Cliente"}, {"VALOR", "Valor"}, {"DATA_ENT", "Emissão"},
                             {"DATA_VEN", "Vencimento"}});
        formata(duplicatas_, "VALOR", "#,###,##0.00");
        gNotas->setDataSource(&notas_);
        gDuplicatas->setDataSource(&duplicatas_);
        // Called outright because an empty list of duplicates may bring no row change. leBaixas
        // then just empties the third grid.
        leBaixas();
    });
}

void TfoExcluiVendaIncompleta::leBaixas()
{
    // Detaching and closing come before the test, so that with no current duplicate the grid ends
    // up empty instead of keeping the payments of the former one.
    gBaixa->setDataSource(nullptr);
    baixas_.Close();
    if (!duplicatas_.Active() || duplicatas_.IsEmpty())
        return;
    executaComAviso([this] {
        // The values come from the record `duplicatas_` stands on, not from the row number in the
        // signal. The date alone goes through paraMotor, as in the other queries of these dialogs,
        // to be compared in the engine's form.
        baixas_.ParamByName(QStringLiteral("Filial"), duplicatas_[QStringLiteral("Filial")].Value());
        baixas_.ParamByName(QStringLiteral("Sistema"), duplicatas_[QStringLiteral("SISTEMA")].Value());
        baixas_.ParamByName(QStringLiteral("Cliente"), duplicatas_[QStringLiteral("Cod_Clifor")].Value());
        baixas_.ParamByName(QStringLiteral("Duplicata"), duplicatas_[QStringLiteral("DUPLICATA")].Value());
        baixas_.ParamByName(QStringLiteral("Data"), bancoEmpresa().paraMotor(duplicatas_[QStringLiteral("DATA_ENT")].AsDate(),
                                                                            TipoCampo::Date));
        baixas_.Open();
        rotula(baixas_, {{"Num_Seq", "Seq."}, {"VALOR", "Valor"}, {"DATA_PAG", "Data Pgto."}, {"Cod_Histo", "Hist."},
                         {"Cod_Caixa", "Caixa"}, {"OBS1", "Observação"}});
        gBaixa->setDataSource(&baixas_);
    });
}

void TfoExcluiVendaIncompleta::ExcluirNotaClick()
{
    if (!notas_.Active() || notas_.IsEmpty())
        return;
    auto f = [&](const char* n) -> Field& { return notas_[QString::fromLatin1(n)]; };
    // The values are copied out of the record, so `d` does not depend on the query that OKClick
    // closes later. There are no names in the braces: the order has to be branch, number, type,
    // client, date, as DocumentoBalcao declares them.
    const DocumentoBalcao d{int(f("Filial").AsInteger()), int(f("Num_Nota").AsInteger()), int(f("Tipo_Nota").AsInteger()),
                            int(f("Cod_Clifor").AsInteger()), f("DT_ENTRADA").AsDate()};
    bool feito = false;
    executaComAviso([&] { feito = logica.ExcluirNota(d); });
    // `feito` starts false and changes only if the logic returns true. OKClick then reads the
    // three lists again, with the date that is in edData at that moment.
    if (feito)
        OKClick();
}

void TfoExcluiVendaIncompleta::ExcluirDuplicataClick()
{
    if (!duplicatas_.Active() || duplicatas_.IsEmpty())
        return;
    auto f = [&](const char* n) -> Field& { return duplicatas_[QString::fromLatin1(n)]; };
    // These five values are the same key the query of the payments uses, so the deletion is aimed
    // at the duplicate whose payments are on screen.
    DuplicataBalcao d;
    d.filial = int(f("Filial").AsInteger());
    d.sistema = f("SISTEMA").AsString();
    d.codClifor = int(f("Cod_Clifor").AsInteger());
    d.duplicata = f("DUPLICATA").AsString();
    d.dataEnt = f("DATA_ENT").AsDate();
    bool feito = false;
    executaComAviso([&] { feito = logica.ExcluirDuplicata(d); });
    if (feito)
        OKClick();
}

// ---- Retorno de Condicionais / Consulta de Vendas ------------------------------------

TfoRetornoCondicional::TfoRetornoCondicional(QWidget* parent)
    : QDialog(parent), documentos_(&bancoEmpresa()), itens_(&bancoEmpresa())
{
    setObjectName(QStringLiteral("TfoRetornoCondicional"));
    setWindowTitle(QString::fromUtf8("Retorno de Condicionais / Consulta de Vendas"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    rgTipo = new QComboBox(this);
    rgTipo->setObjectName(QStringLiteral("rgTipo"));
    // The position of each entry picks its history code in leDocumentos, so entries must be added,
    // removed or moved in both places together. They are added before the signal is connected, so
    // filling the list does not start a load.
    rgTipo->addItems({QStringLiteral("Condicional"), QStringLiteral("Cons./Lavagem"), QStringLiteral("Vendas"),
                      QString::fromUtf8("Devoluções")});
    Edit1 = edicao(this, "Edit1", 9);
    Edit2 = edicao(this, "Edit2", 40);
    topo->addWidget(new QLabel(QStringLiteral("Tipo"), this));
    topo->addWidget(rgTipo);
    topo->addWidget(new QLabel(QStringLiteral("Documento"), this));
    topo->addWidget(Edit1);
    topo->addWidget(new QLabel(QStringLiteral("Cliente"), this));
    topo->addWidget(Edit2, 1);
    raiz->addLayout(topo);
    gDocumentos = grade(this, "gDocumentos");
    raiz->addWidget(gDocumentos, 1);
    auto* vcto = new QHBoxLayout;
    edVcto = edicao(this, "edVcto");
    edVcto->setReadOnly(true);
    vcto->addWidget(new QLabel(QStringLiteral("Vcto"), this));
    vcto->addWidget(edVcto, 1);
    raiz->addLayout(vcto);
    gItens = grade(this, "gItens");
    raiz->addWidget(gItens, 1);
    auto* edicaoItem = new QHBoxLayout;
    cbSituacao = new QComboBox(this);
    cbSituacao->setObjectName(QStringLiteral("cbSituacao"));
    // The combo is editable, so other letters than "D" and "V" can be typed, one character at
    // most. eventFilter checks the text when the combo loses focus.
    cbSituacao->setEditable(true);
    cbSituacao->addItems({QString(), QStringLiteral("D"), QStringLiteral("V")});
    cbSituacao->lineEdit()->setMaxLength(1);
    edUnitBruto = edicao(this, "edUnitBruto", 15);
    edUnitLiquido = edicao(this, "edUnitLiquido", 15);
    edicaoItem->addWidget(new QLabel(QString::fromUtf8("Situação"), this));
    edicaoItem->addWidget(cbSituacao);
    edicaoItem->addWidget(new QLabel(QString::fromUtf8("Unit. Bruto"), this));
    edicaoItem->addWidget(edUnitBruto);
    edicaoItem->addWidget(new QLabel(QString::fromUtf8("Unit. Líq."), this));
    edicaoItem->addWidget(edUnitLiquido);
    edicaoItem->addStretch(1);
    raiz->addLayout(edicaoItem);
    auto* baixo = new QHBoxLayout;
    baixo->addStretch(1);
    btGravar = botao(this, "btGravar", "Gravar");
    btFechar = botao(this, "btFechar", "Fechar");
    btExcluir = botao(this, "btExcluir", "Excluir");
    for (QPushButton* b : {btGravar, btFechar, btExcluir})
        baixo->addWidget(b);
    raiz->addLayout(baixo);
    // "Fechar" posts a pending item first.
    connect(btFechar, &QPushButton::clicked, this, [this] {
        if (GravarClick())
            close();
    });
    connect(btGravar, &QPushButton::clicked, this, [this] { GravarClick(); });
    // currentTextChanged is also emitted when the program sets the text, so mostraItem has to
    // block the combo's signals. The price edits use textEdited, which only typing emits, and need
    // no such care.
    connect(cbSituacao, &QComboBox::currentTextChanged, this, [this] { pendente_ = true; });
    for (QLineEdit* e : {edUnitBruto, edUnitLiquido})
        connect(e, &QLineEdit::textEdited, this, [this] { pendente_ = true; });
    connect(btExcluir, &QPushButton::clicked, this, &TfoRetornoCondicional::ExcluirClick);
    connect(rgTipo, &QComboBox::currentIndexChanged, this, [this] { leDocumentos(porNome_); });
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        // A search by number works on the list in number order, so a list sorted by name is read
        // again first. Then each key moves the row: typing 123 looks for 1, 12 and 123 in turn.
        // Text that is not a number leaves the row alone.
        if (porNome_)
            leDocumentos(false);
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        if (ok && documentos_.Active())
            executaComAviso([&] { documentos_.Locate(QStringLiteral("Num_Nota"), n); });
    });
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The reverse of the search by number: the list is put in name order at the first key and
        // stays so for the following ones. An emptied edit changes the order at most, not the row.
        if (!porNome_)
            leDocumentos(true);
        if (!t.trimmed().isEmpty() && documentos_.Active())
            executaComAviso([&] { documentos_.Locate(QStringLiteral("NOME"), t.trimmed(), loBoth); });
    });
    for (QWidget* w : std::initializer_list<QWidget*>{rgTipo, Edit1, Edit2, edUnitBruto, edUnitLiquido, btGravar, btFechar, btExcluir})
        w->installEventFilter(this);
    cbSituacao->installEventFilter(this);
    // "Cor" is the colour whose code the item keeps in its deposit.
    itens_.SetSQL(QStringLiteral("SELECT i.Num_Item, i.Cod_Reduz, i.Descr_Prod, c.Descricao AS Cor, i.Tamanho, i.Quantidade, "
                                 "i.COD_VENDA, i.Preco_Unit, i.PRECO_VENDA FROM Notai i LEFT JOIN Cores c ON c.Codigo = i.Cod_Deposi "
                                 "WHERE i.Filial = :Filial AND i.Num_Nota = :Nota AND i.Tipo_Nota = :Tipo AND "
                                 "i.Cod_Clifor = :Cliente AND i.DT_ENTRADA = :Data ORDER BY i.Num_Item"));
    // The SQL and columns of the items are the same for all four types, so they are set once here
    // and leItens only changes the parameters. The SQL of the documents varies and is built in
    // leDocumentos.
    gItens->setCampos({QStringLiteral("Num_Item"), QStringLiteral("Cod_Reduz"), QStringLiteral("Descr_Prod"), QStringLiteral("Cor"),
                       QStringLiteral("Tamanho"), QStringLiteral("Quantidade"), QStringLiteral("COD_VENDA"),
                       QStringLiteral("Preco_Unit"), QStringLiteral("PRECO_VENDA")});
    connect(gDocumentos->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { leItens(); });
    connect(gItens->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] {
                // Moving to another item posts the one being edited, then
                // stands on the item moved to.
                const int destino = itens_.Active() && !itens_.IsEmpty() ? int(itens_[QStringLiteral("Num_Item")].AsInteger()) : 0;
                // `destino` has to be read before this call. A successful GravarClick reads the
                // items again through leItens, and the position moved to is lost with the old
                // result. With 0 there is no row to return to.
                if (pendente_ && GravarClick() && destino)
                    executaComAviso([&] { itens_.Locate(QStringLiteral("Num_Item"), destino); });
                mostraItem();
            });
    resize(900, 640);
}

TfoRetornoCondicional::~TfoRetornoCondicional()
{
    gDocumentos->setDataSource(nullptr);
    gItens->setDataSource(nullptr);
}

void TfoRetornoCondicional::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Decided at each show from the FatModNf of the context, so the button follows the setting in
    // force when the window appears.
    btExcluir->setVisible(ExcluiRetornoCondicional(contexto().FatModNf));
    // The first load waits for the window to be shown. The test keeps a later show event from
    // reading the list again and losing the selected document.
    if (!documentos_.Active())
        leDocumentos(false);
    Edit1->setFocus();
}

// The check of the situation depends on `pendente_`, so passing through the combo without changing
// anything brings no message. Nothing here holds the focus back, whatever the check finds.
bool TfoRetornoCondicional::eventFilter(QObject* alvo, QEvent* e)
{
    // A situation outside the list is told on leaving it, and kept.
    if (alvo == cbSituacao && e->type() == QEvent::FocusOut && pendente_)
        ConfereSituacaoCondicional(cbSituacao->currentText());
    if (enterAvanca(alvo, e))
        return true;
    return QDialog::eventFilter(alvo, e);
}

// Identifies the current document by value, so the result outlives a new reading of the list.
// Empty when the list is closed or has no record; GravarClick takes that as nothing to save.
std::optional<DocumentoBalcao> TfoRetornoCondicional::documento()
{
    if (!documentos_.Active() || documentos_.IsEmpty())
        return std::nullopt;
    auto f = [&](const char* n) -> Field& { return documentos_[QString::fromLatin1(n)]; };
    return DocumentoBalcao{int(f("Filial").AsInteger()), int(f("Num_Nota").AsInteger()), int(f("Tipo_Nota").AsInteger()),
                           int(f("Cod_Clifor").AsInteger()), f("DT_ENTRADA").AsDate()};
}

void TfoRetornoCondicional::mostraItem()
{
    const bool ha = itens_.Active() && !itens_.IsEmpty();
    // Without this, setEditText would emit currentTextChanged and mark the item just shown as
    // edited.
    const QSignalBlocker bloqueio(cbSituacao);
    cbSituacao->setEditText(ha ? itens_[QStringLiteral("COD_VENDA")].AsString().trimmed() : QString());
    // GravarClick reads these texts back through LeNumero, so the mask has to produce something
    // LeNumero accepts.
    edUnitBruto->setText(ha ? FormatFloat(QStringLiteral("0.00"), itens_[QStringLiteral("Preco_Unit")].AsFloat()) : QString());
    edUnitLiquido->setText(ha ? FormatFloat(QStringLiteral("0.00"), itens_[QStringLiteral("PRECO_VENDA")].AsFloat()) : QString());
    // Remembers which item the editors show, apart from the grid's row, which may move before the
    // item is saved. Zero stands for no item, and GravarClick then has nothing to do.
    itemEditado_ = ha ? int(itens_[QStringLiteral("Num_Item")].AsInteger()) : 0;
    pendente_ = false;
}

// The answer means "go on", not "something was saved". It is true with nothing pending, so
// "Fechar" closes at once, and false when a price is not a number or the save did not succeed,
// which keeps the window open.
bool TfoRetornoCondicional::GravarClick()
{
    const std::optional<DocumentoBalcao> d = documento();
    if (!pendente_ || !d || itemEditado_ == 0)
        return true;
    const std::optional<double> bruto = LeNumero(edUnitBruto->text().trimmed()),
                                liquido = LeNumero(edUnitLiquido->text().trimmed());
    // The focus goes to the price at fault. When both are, the gross price comes first, since
    // `bruto` is the one tested.
    if (!bruto || !liquido) {
        dialogos().informa(QString::fromUtf8("Valor inválido!"));
        (bruto ? edUnitLiquido : edUnitBruto)->setFocus();
        return false;
    }
    // The item shown in the editors, whichever row the grid has moved to.
    ItemCondicional item;
    item.numItem = itemEditado_;
    item.situacao = cbSituacao->currentText();
    item.bruto = *bruto;
    item.liquido = *liquido;
    bool feito = false;
    executaComAviso([&] { feito = GravaItemCondicional(*d, item); });
    if (!feito)
        return false;
    // Must be cleared before leItens, which calls GravarClick again whenever an item is pending.
    // The other way round the two would keep calling each other.
    pendente_ = false;
    leItens();
    return true;
}

void TfoRetornoCondicional::leDocumentos(bool porNome)
{
    // Kept so that a change of type or a deletion can read the list again in the order the last
    // search left it.
    porNome_ = porNome;
    // Indexed by the position in rgTipo: "Condicional" gives 54, "Cons./Lavagem" 55, "Vendas" 51
    // and "Devoluções" 3. The last one, `k` = 3, also gets the condition TIPO_NOTA = 2 in the
    // query.
    static const int historicos[] = {54, 55, 51, 3};
    // A combo with nothing selected answers -1, which would index before the array. It is treated
    // as the first type.
    const int k = std::max(0, rgTipo->currentIndex());
    executaComAviso([&] {
        Banco& b = bancoEmpresa();
        for (const char* t : {"Notas", "Notai", "Clifor", "Cores"})
            b.garanteTabela(QString::fromLatin1(t));
        gDocumentos->setDataSource(nullptr);
        documentos_.Close();
        // The text is rebuilt on each load because the condition and the order vary. Name order
        // has the number as second key, so the documents of one client, or of clients with equal
        // names, still follow each other by number.
        documentos_.SetSQL(QStringLiteral("SELECT n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, c.NOME, n.Vlr_Nota, "
                                          "n.Prazo FROM Notas n LEFT JOIN Clifor c ON c.Filial = n.Filial AND "
                                          "c.Cod_Clifor = n.Cod_Clifor WHERE n.Filial = :Filial AND n.EST_HIST = :Hist") +
                           (k == 3 ? QStringLiteral(" AND n.TIPO_NOTA = 2") : QString()) +
                           (porNome ? QStringLiteral(" ORDER BY c.NOME, n.Num_Nota") : QStringLiteral(" ORDER BY n.Num_Nota")));
        documentos_.ParamByName(QStringLiteral("Filial"), contexto().FilialAtual);
        documentos_.ParamByName(QStringLiteral("Hist"), historicos[k]);
        documentos_.Open();
        rotula(documentos_, {{"Num_Nota", "Documento"}, {"DT_ENTRADA", "Emissão"}, {"NOME", "Cliente"}, {"Vlr_Nota", "Valor"}});
        formata(documentos_, "Vlr_Nota", "#,###,##0.00");
        gDocumentos->setCampos({QStringLiteral("Num_Nota"), QStringLiteral("DT_ENTRADA"), QStringLiteral("NOME"),
                                QStringLiteral("Vlr_Nota")});
        gDocumentos->setDataSource(&documentos_);
    });
    leItens();
}

void TfoRetornoCondicional::leItens()
{
    if (pendente_)
        GravarClick();
    // The grid and the due-date edit are emptied before the test, so a list without documents does
    // not leave the items of the former one in the grid.
    gItens->setDataSource(nullptr);
    itens_.Close();
    edVcto->clear();
    if (!documentos_.Active() || documentos_.IsEmpty())
        return;
    executaComAviso([this] {
        auto f = [&](const char* n) -> Field& { return documentos_[QString::fromLatin1(n)]; };
        // Prazo comes from the document, not from its items, so it is shown even for a document
        // that has none.
        edVcto->setText(f("Prazo").AsString());
        itens_.ParamByName(QStringLiteral("Filial"), f("Filial").Value());
        itens_.ParamByName(QStringLiteral("Nota"), f("Num_Nota").Value());
        itens_.ParamByName(QStringLiteral("Tipo"), f("Tipo_Nota").Value());
        itens_.ParamByName(QStringLiteral("Cliente"), f("Cod_Clifor").Value());
        itens_.ParamByName(QStringLiteral("Data"), bancoEmpresa().paraMotor(f("DT_ENTRADA").AsDate(), TipoCampo::Date));
        itens_.Open();
        rotula(itens_, {{"Num_Item", "Item"}, {"Cod_Reduz", "Código"}, {"Descr_Prod", "Descrição"}, {"Cor", "Cor"},
                        {"Tamanho", "Tamanho"}, {"Quantidade", "Quant."}, {"COD_VENDA", "Situação"}, {"Preco_Unit", "Unit. Bruto"},
                        {"PRECO_VENDA", "Unit. Líq."}});
        gItens->setDataSource(&itens_);
    });
    // Brings the editors in line with the item the new result stands on and clears `pendente_`.
    // With no items it empties them.
    mostraItem();
}

void TfoRetornoCondicional::ExcluirClick()
{
    if (!documentos_.Active() || documentos_.IsEmpty())
        return;
    auto f = [&](const char* n) -> Field& { return documentos_[QString::fromLatin1(n)]; };
    const DocumentoBalcao d{int(f("Filial").AsInteger()), int(f("Num_Nota").AsInteger()), int(f("Tipo_Nota").AsInteger()),
                            int(f("Cod_Clifor").AsInteger()), f("DT_ENTRADA").AsDate()};
    bool feito = false;
    executaComAviso([&] { feito = logica.ExcluirCondicional(d); });
    // Only a deletion reported as done reads the list again, in the order it already had.
    // Otherwise the document stays selected.
    if (feito)
        leDocumentos(porNome_);
}

// ---- Transferência de Caixa --------------------------------------------------------

TfoTransferenciaCaixa::TfoTransferenciaCaixa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoTransferenciaCaixa"));
    setWindowTitle(QString::fromUtf8("Transferência de Caixa"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edData = edicao(this, "edData");
    edData->setReadOnly(true);
    // The date is for display. It cannot be edited or reached by keyboard or mouse, and OKClick
    // does not read it back but passes the current date itself.
    edData->setFocusPolicy(Qt::NoFocus);
    edData->setText(DateToStr(QDate::currentDate()));
    edValor = edicao(this, "edValor", 15);
    edUsuarioSai = edicao(this, "edUsuarioSai", 6);
    edSenhaSai = edicao(this, "edSenhaSai", 8);
    edUsuarioEntra = edicao(this, "edUsuarioEntra", 6);
    edSenhaEntra = edicao(this, "edSenhaEntra", 8);
    for (QLineEdit* s : {edSenhaSai, edSenhaEntra})
        s->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Data"), edData);
    form->addRow(QStringLiteral("Valor"), edValor);
    form->addRow(QString::fromUtf8("Usuário Sai"), edUsuarioSai);
    form->addRow(QStringLiteral("Senha"), edSenhaSai);
    form->addRow(QString::fromUtf8("Usuário Entra"), edUsuarioEntra);
    form->addRow(QStringLiteral("Senha"), edSenhaEntra);
    raiz->addLayout(form);
    auto* baixo = new QHBoxLayout;
    baixo->addStretch(1);
    btOK = botao(this, "btOK", "OK");
    btCancelar = botao(this, "btCancelar", "Cancelar");
    baixo->addWidget(btOK);
    baixo->addWidget(btCancelar);
    raiz->addLayout(baixo);
    connect(btOK, &QPushButton::clicked, this, &TfoTransferenciaCaixa::OKClick);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::close);
    for (QWidget* w : std::initializer_list<QWidget*>{edValor, edUsuarioSai, edSenhaSai, edUsuarioEntra, edSenhaEntra, btOK, btCancelar})
        w->installEventFilter(this);
    // The row is opened as soon as the dialog is built and stays pending in `linha_` while the
    // operator types. It ends in one of two ways: ConfirmaTransferenciaCaixa receives it from
    // OKClick, or closeEvent cancels it.
    executaComAviso([&] { AbreLinhaTransferencia(linha_, QDate::currentDate()); });
    edValor->setFocus();
}

void TfoTransferenciaCaixa::closeEvent(QCloseEvent* e)
{
    // "Cancelar", Escape or the title bar: the appended row is dropped.
    if (linha_.Active())
        linha_.Cancel();
    // A confirmed transfer passes through here as well, since OKClick ends with close(). The row
    // has to be posted by then, because Cancel drops one that is still pending.
    QDialog::closeEvent(e);
}

bool TfoTransferenciaCaixa::eventFilter(QObject* alvo, QEvent* e)
{
    if (enterAvanca(alvo, e))
        return true;
    return QDialog::eventFilter(alvo, e);
}

void TfoTransferenciaCaixa::OKClick()
{
    // An empty edit is read as "0", so it goes on to the confirmation as a zero amount and does
    // not bring the message below. Text that is no amount, such as "abc", stops here with the
    // focus on the edit.
    const std::optional<Moeda> valor = LeMoeda(edValor->text().trimmed().isEmpty() ? QStringLiteral("0") : edValor->text().trimmed());
    if (!valor) {
        dialogos().informa(QString::fromUtf8("Valor inválido!"));
        edValor->setFocus();
        return;
    }
    // The order in the braces is amount, user going out with password, user coming in with
    // password. Four of the five are strings, so the compiler would not notice a swap. They are
    // passed exactly as typed.
    const TransferenciaCaixa t{*valor, edUsuarioSai->text(), edSenhaSai->text(), edUsuarioEntra->text(), edSenhaEntra->text()};
    bool feito = false;
    executaComAviso([&] { feito = ConfirmaTransferenciaCaixa(t, QDate::currentDate(), QTime::currentTime(), {}, &linha_); });
    // When the transfer is not confirmed the dialog stays open with what was typed, so the
    // operator can correct it and press OK again.
    if (feito)
        close();
}

// Has to run before one of these forms is asked for by name. The names registered are the same as
// the object names set in the constructors, and each call of a factory makes a new dialog that
// deletes itself on closing.
void registraTelasBalcao()
{
    registraTabelasBalcao();
    formularios().registra(QStringLiteral("TfoAutorizacaoCredito"), [] { return new TfoAutorizacaoCredito; });
    formularios().registra(QStringLiteral("TfoExcluiVendaIncompleta"), [] { return new TfoExcluiVendaIncompleta; });
    formularios().registra(QStringLiteral("TfoRetornoCondicional"), [] { return new TfoRetornoCondicional; });
    formularios().registra(QStringLiteral("TfoTransferenciaCaixa"), [] { return new TfoTransferenciaCaixa; });
}

} // namespace krav
