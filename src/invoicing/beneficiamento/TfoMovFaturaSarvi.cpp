/*
 * Builds the invoice entry screen and turns focus moves, keys and clicks into calls on logica,
 * which holds the rules. Fields bound to the data module's cursors write to them directly; the
 * plain ones (days, ICMS transfer, discount, observations) reach logica through leValores and come
 * back through mostraValores. FormShow must have given logica a document before focoMudou reacts
 * to anything. Work on a field happens when the focus leaves it, so the key handling mostly just
 * moves the focus. "OK" and "Cancelar" end in fecha, which sets the flag closeEvent asks for, and
 * fechada tells the list screen.
 */
#include "invoicing/beneficiamento/TfoMovFaturaSarvi.h"

#include "core/formato.h"
#include "invoicing/beneficiamento/dm_notas.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

// The panel itself counts as inside. A null widget or panel counts as outside, so callers need no
// check of their own.
bool dentro(QWidget* w, QWidget* painel) { return w && painel && (w == painel || painel->isAncestorOf(w)); }

/// The grids' column titles, set on the cursors' fields once they are open.
void titulos(DataSet& d, std::initializer_list<std::pair<const char*, const char*>> campos)
{
    // A closed cursor is skipped without a word, so the titles have to be set after the opening,
    // and a column the cursor lacks is passed over below.
    if (!d.Active())
        return;
    for (const auto& [campo, titulo] : campos)
        if (Field* f = d.FindField(QString::fromLatin1(campo)))
            f->DisplayLabel = QString::fromUtf8(titulo);
}

// Both line grids share these titles; the description column alone differs and carries the name of
// its grid.
void titulosLinhas(DataSet& d, const char* descricao)
{
    titulos(d, {{"Cod_Reduz", "Codigo"}, {"DESCR_PROD", descricao}, {"Unid_Pad", "Unp"}, {"LARGURA", "Bitola"},
                {"QUANTIDADE", "Quantidade"}, {"PRECO_UNIT", "Preço"}, {"Qt_Volumes", "Volumes"}, {"Ord_Compra", "OC"},
                {"Per_Comis1", "%Com"}});
}

} // namespace

TfoMovFaturaSarvi::TfoMovFaturaSarvi(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("foMovFaturaSarvi"));
    setWindowTitle(QStringLiteral("Emissao de Nota Fiscal"));
    // CustomizeWindowHint drops the default title bar hints, and no close button is asked for in
    // their place, in keeping with closeEvent.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    TDMNotas& dm = DMNotas();
    auto* raiz = new QVBoxLayout(this);

    // The edit is created as a child of the screen, but a layout that belongs to a panel moves it
    // into that panel. dentro() relies on this to tell which panel a field is in. The event filter
    // gives it the F2, F6 and Enter handling.
    auto edit = [this](const char* nome, DataSet* ds, const char* campo, QLayout* onde, const char* rotulo) {
        auto* e = new EditDados(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(ds);
        e->setDataField(QString::fromLatin1(campo));
        e->installEventFilter(this);
        if (auto* f = qobject_cast<QFormLayout*>(onde))
            f->addRow(QString::fromUtf8(rotulo), e);
        else {
            if (*rotulo)
                onde->addWidget(new QLabel(QString::fromUtf8(rotulo), this));
            onde->addWidget(e);
        }
        return e;
    };

    // The name shown beside a code: read-only and out of the focus order, so Tab goes from code to
    // code. A width of 0 leaves the size to the layout.
    auto descricao = [&](const char* nome, const char* campo, QLayout* onde, int largura) {
        EditDados* e = edit(nome, &dm.TNotas, campo, onde, "");
        e->setSomenteLeitura(true);
        e->setFocusPolicy(Qt::NoFocus);
        if (largura)
            e->setMinimumWidth(largura);
        return e;
    };

    // ---- header
    auto* cab1 = new QHBoxLayout;
    DBEdit1 = edit("DBEdit1", &dm.TNotas, "Num_Nota", cab1, "Nota");
    DBEdit1->setSomenteLeitura(true);
    DBEdit1->setFocusPolicy(Qt::NoFocus);
    DBEdit2 = edit("DBEdit2", &dm.TNotas, "Cod_Clifor", cab1, "Cliente");
    DBLookupComboBox1 = descricao("DBLookupComboBox1", "NomeCliente", cab1, 400);
    cab1->addStretch(1);
    raiz->addLayout(cab1);
    auto* cab2 = new QHBoxLayout;
    DBEdit3 = edit("DBEdit3", &dm.TNotas, "Nat_Oper", cab2, "Natureza");
    DBEdit4 = edit("DBEdit4", &dm.TNotas, "COMPLNATOP", cab2, "");
    DBEdit4->setMaximumWidth(30);
    DBEdit46 = descricao("DBEdit46", "DESC_NATOP", cab2, 0);
    DBEdit5 = edit("DBEdit5", &dm.TNotas, "Est_Hist", cab2, "Hist.");
    DBLookupComboBox3 = descricao("DBLookupComboBox3", "DESCR_HIST", cab2, 0);
    DBEdit6 = edit("DBEdit6", &dm.TNotas, "Cod_Vend1", cab2, "Vendedor");
    DBLookupComboBox4 = descricao("DBLookupComboBox4", "NOME_VENDE", cab2, 0);
    DBEdit7 = edit("DBEdit7", &dm.TNotas, "PERC_ICMS", cab2, "Icms");
    DBEdit26 = edit("DBEdit26", &dm.TNotas, "Comis1_dupli", cab2, "% Com.");
    raiz->addLayout(cab2);
    // The nature chooser, shown on demand.
    DBGrid4 = new GradeDados(this);
    DBGrid4->setObjectName(QStringLiteral("DBGrid4"));
    DBGrid4->setDataSource(&dm.TCFop);
    DBGrid4->setCampos({QStringLiteral("Cod_NatOpe"), QStringLiteral("COMPLNATOP"), QStringLiteral("DESC_NATOP")});
    DBGrid4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid4->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Click focus keeps the chooser out of the Tab chain, while setFocus() from the code still
    // reaches it.
    DBGrid4->setFocusPolicy(Qt::ClickFocus);
    DBGrid4->installEventFilter(this);
    DBGrid4->hide();
    raiz->addWidget(DBGrid4, 1);

    // ---- lines: grid, entry panel and change panel, for products and for
    // labour
    const QStringList colunas = {QStringLiteral("Cod_Reduz"), QStringLiteral("DESCR_PROD"), QStringLiteral("Unid_Pad"),
                                 QStringLiteral("LARGURA"),   QStringLiteral("QUANTIDADE"), QStringLiteral("PRECO_UNIT"),
                                 QStringLiteral("Qt_Volumes"), QStringLiteral("Ord_Compra"), QStringLiteral("Per_Comis1")};
    // Grid and entry panel stand on different cursors (TNotaIDisp and TNotai for products), so the
    // line looked at in the list is separate from the item being typed. The panel's empty layout
    // is returned for the caller to fill.
    auto linhas = [&](GradeDados*& grade, Table& disp, const char* nomeGrade, const char* titulo, QFrame*& painel,
                      const char* nomePainel) {
        grade = new GradeDados(this);
        grade->setObjectName(QString::fromLatin1(nomeGrade));
        grade->setDataSource(&disp);
        grade->setCampos(colunas);
        grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grade->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Out of the Tab chain (Enter there opens the change panel): F6
        // from the entry panel reaches it.
        grade->setFocusPolicy(Qt::ClickFocus);
        grade->installEventFilter(this);
        raiz->addWidget(new QLabel(QString::fromUtf8(titulo), this));
        raiz->addWidget(grade, 1);
        painel = new QFrame(this);
        painel->setObjectName(QString::fromLatin1(nomePainel));
        painel->setFrameShape(QFrame::StyledPanel);
        raiz->addWidget(painel);
        return new QHBoxLayout(painel);
    };
    // The change panel of a grid: the same fields on the grid's cursor.
    auto alteracao = [&](std::array<EditDados*, 9>& campos, Table& disp, const char* nomePainel, int primeiro,
                         const char* ultimo) {
        // This frame is put in no layout, so it can float over the grids; abreAlteracao gives it
        // its size and place.
        auto* painel = new QFrame(this);
        painel->setObjectName(QString::fromLatin1(nomePainel));
        painel->setFrameShape(QFrame::Box);
        auto* l = new QHBoxLayout(painel);
        static const char* const rotulos[] = {"Codigo", "Descrição", "Unp", "Bitola", "Quantidade", "Preço", "Volumes", "OC", "%Com"};
        // The index follows colunas, and other methods count on it: 0 is the code, 1 the
        // description, 8 the commission. Changing the order of the columns means changing those
        // uses too.
        for (int i = 0; i < 9; ++i) {
            // The first eight names run on from primeiro and the ninth is given apart: products
            // get DBEdit30 to DBEdit37 and then DBEdit49, labour DBEdit38 to DBEdit45 and then
            // DBEdit51.
            const QByteArray nome = i == 8 ? QByteArray(ultimo) : "DBEdit" + QByteArray::number(primeiro + i);
            campos[size_t(i)] = edit(nome.constData(), &disp, colunas[i].toLatin1().constData(), l, rotulos[i]);
        }
        // Laid over the screen at its own place when a line is changed.
        painel->setAutoFillBackground(true);
        painel->hide();
        return painel;
    };
    QHBoxLayout* p1 = linhas(DBGrid1, dm.TNotaIDisp, "DBGrid1", "Devolução / Produtos", Panel1, "Panel1");
    DBEdit11 = edit("DBEdit11", &dm.TNotai, "Cod_Reduz", p1, "Codigo");
    DBEdit12 = edit("DBEdit12", &dm.TNotai, "DESCR_PROD", p1, "Descrição");
    DBEdit13 = edit("DBEdit13", &dm.TNotai, "QUANTIDADE", p1, "Quantidade");
    DBEdit14 = edit("DBEdit14", &dm.TNotai, "PRECO_UNIT", p1, "Preço");
    DBEdit17 = edit("DBEdit17", &dm.TNotai, "Unid_Pad", p1, "Unp");
    DBEdit18 = edit("DBEdit18", &dm.TNotai, "LARGURA", p1, "Bitola");
    DBEdit21 = edit("DBEdit21", &dm.TNotai, "Qt_Volumes", p1, "Volumes");
    DBEdit28 = edit("DBEdit28", &dm.TNotai, "Ord_Compra", p1, "OC");
    DBEdit48 = edit("DBEdit48", &dm.TNotai, "Per_Comis1", p1, "%Com");
    pnlAltPro = alteracao(altPro, dm.TNotaIDisp, "pnlAltPro", 30, "DBEdit49");
    QHBoxLayout* p3 = linhas(DBGrid2, dm.TNotaiMODisp, "DBGrid2", "Serviços / Mão de Obra", Panel3, "Panel3");
    DBEdit9 = edit("DBEdit9", &dm.TNotaiMO, "Cod_Reduz", p3, "Codigo");
    DBEdit10 = edit("DBEdit10", &dm.TNotaiMO, "DESCR_PROD", p3, "Descrição");
    DBEdit15 = edit("DBEdit15", &dm.TNotaiMO, "QUANTIDADE", p3, "Quantidade");
    DBEdit16 = edit("DBEdit16", &dm.TNotaiMO, "PRECO_UNIT", p3, "Preço");
    DBEdit19 = edit("DBEdit19", &dm.TNotaiMO, "Unid_Pad", p3, "Unp");
    DBEdit20 = edit("DBEdit20", &dm.TNotaiMO, "LARGURA", p3, "Bitola");
    DBEdit27 = edit("DBEdit27", &dm.TNotaiMO, "Qt_Volumes", p3, "Volumes");
    DBEdit29 = edit("DBEdit29", &dm.TNotaiMO, "Ord_Compra", p3, "OC");
    DBEdit50 = edit("DBEdit50", &dm.TNotaiMO, "Per_Comis1", p3, "%Com");
    pnlAltMO = alteracao(altMO, dm.TNotaiMODisp, "pnlAltMO", 38, "DBEdit51");

    // ---- footer
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* rodape = new QGridLayout(Panel2);
    auto* transporte = new QHBoxLayout;
    // An ordinary edit holding the carrier's code, whatever its name says; the list of carriers
    // comes with F2 through eventFilter.
    DBLookupComboBox5 = edit("DBLookupComboBox5", &dm.TNotas, "Tr_Codigo", transporte, "Transportadora");
    edNomeTransportadora = descricao("edNomeTransportadora", "TR_NOME", transporte, 200);
    DBEdit8 = edit("DBEdit8", &dm.TNotas, "FRT_CIFFOB", transporte, "C/F");
    DBEdit22 = edit("DBEdit22", &dm.TNotas, "QT_VOLUME", transporte, "Volumes");
    DBEdit23 = edit("DBEdit23", &dm.TNotas, "ESPEC_VOLU", transporte, "Espécie");
    DBEdit24 = edit("DBEdit24", &dm.TNotas, "PESO_BRUT", transporte, "Peso bruto");
    DBEdit25 = edit("DBEdit25", &dm.TNotas, "PESO_LIQUI", transporte, "Peso líquido");
    rodape->addLayout(transporte, 0, 0, 1, 9);
    rodape->addWidget(new QLabel(QStringLiteral("Prazo"), Panel2), 1, 0);
    for (int i = 0; i < 6; ++i) {
        ed[size_t(i)] = new QLineEdit(Panel2);
        // Index 0 is ed1 in grid column 1, up to index 5, which is ed6 in column 6; column 0 holds
        // the label.
        ed[size_t(i)]->setObjectName(QStringLiteral("ed%1").arg(i + 1));
        ed[size_t(i)]->setMaxLength(3);
        ed[size_t(i)]->installEventFilter(this);
        rodape->addWidget(ed[size_t(i)], 1, i + 1);
    }
    rodape->addWidget(new QLabel(QStringLiteral("Tr.Icms"), Panel2), 1, 7);
    edTricms = new QLineEdit(Panel2);
    edTricms->setObjectName(QStringLiteral("edTricms"));
    edTricms->installEventFilter(this);
    rodape->addWidget(edTricms, 1, 8);
    DBGrid3 = new GradeDados(Panel2);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->setDataSource(&dm.QDupli);
    DBGrid3->setCampos({QStringLiteral("DUPLICATA"), QStringLiteral("VALOR"), QStringLiteral("DATA_VEN")});
    // Enter walks the cells; Tab moves on to the observations.
    DBGrid3->setTabKeyNavigation(false);
    rodape->addWidget(DBGrid3, 2, 0, 1, 9);
    auto* banco = new QHBoxLayout;
    DBLookupComboBox2 = edit("DBLookupComboBox2", &dm.TNotas, "Cod_Banco", banco, "Banco");
    edNomeBanco = descricao("edNomeBanco", "ABREV", banco, 200);
    banco->addStretch(1);
    rodape->addLayout(banco, 3, 0, 1, 9);
    Memo1 = new QPlainTextEdit(Panel2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the memo instead of writing a tab. The memo has no event filter installed, so
    // Enter still starts a new line in it.
    Memo1->setTabChangesFocus(true);
    // Stands only until mostraValores puts the document's observations here.
    Memo1->setPlainText(QStringLiteral("Linha 1\nLinha 2\nLinha 3\nLinha 4"));
    rodape->addWidget(Memo1, 4, 0, 1, 9);
    rodape->addWidget(new QLabel(QStringLiteral("Vlr desconto"), Panel2), 5, 0);
    // Not bound to a cursor: leValores reads the text and mostraValores writes it.
    DBEdit47 = new QLineEdit(Panel2);
    DBEdit47->setObjectName(QStringLiteral("DBEdit47"));
    DBEdit47->installEventFilter(this);
    rodape->addWidget(DBEdit47, 5, 1, 1, 2);
    cbDescMaoObra = new QCheckBox(QStringLiteral("na mao de obra"), Panel2);
    cbDescMaoObra->setObjectName(QStringLiteral("cbDescMaoObra"));
    cbDescMaoObra->installEventFilter(this);
    rodape->addWidget(cbDescMaoObra, 5, 3, 1, 2);
    btnOK = new QPushButton(QStringLiteral("OK"), Panel2);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), Panel2);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    for (QPushButton* b : {btnOK, btnCancelar})
        b->installEventFilter(this);
    rodape->addWidget(btnOK, 5, 7);
    rodape->addWidget(btnCancelar, 5, 8);
    raiz->addWidget(Panel2);

    // ---- totals
    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* tot = new QHBoxLayout(Panel4);
    // Output boxes, filled by mostraTotais and closed to typing and focus.
    auto total = [&](const char* nome, const char* rotulo) {
        auto* e = new QLineEdit(Panel4);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight);
        tot->addWidget(new QLabel(QString::fromUtf8(rotulo), Panel4));
        tot->addWidget(e);
        return e;
    };
    edBaseIcms = total("edBaseIcms", "Base Icms");
    edValorIcms = total("edValorIcms", "Valor Icms");
    edTotalProdutos = total("edTotalProdutos", "Prod.Retorno");
    edTotalMO = total("edTotalMO", "Serviços");
    edBaseIpi = total("edBaseIpi", "Base Ipi");
    edValorIpi = total("edValorIpi", "Valor Ipi");
    edTotalNota = total("edTotalNota", "Total da Nota");
    raiz->addWidget(Panel4);

    connect(btnOK, &QPushButton::clicked, this, &TfoMovFaturaSarvi::btnOKClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfoMovFaturaSarvi::btnCancelarClick);
    // clicked is emitted for the user's action and not for setChecked(), so mostraValores can set
    // the box without starting a new calculation. leValores comes first so that logica sees the
    // new tick.
    connect(cbDescMaoObra, &QCheckBox::clicked, this, [this] {
        leValores();
        logica.calculaTotais();
        logica.geraDuplicatas();
        mostraTotais();
    });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { abreAlteracao(false); });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, [this] { abreAlteracao(true); });
    connect(DBGrid4, &QAbstractItemView::doubleClicked, this, &TfoMovFaturaSarvi::escolheNatureza);
    // The application's signal names both the widget left and the one reached, which the panel
    // rules need, and it also covers inner widgets such as a grid's cell editor.
    connect(qApp, &QApplication::focusChanged, this, &TfoMovFaturaSarvi::focoMudou);
    resize(900, 700);
}

TfoMovFaturaSarvi::~TfoMovFaturaSarvi()
{
    // The children go after this part of the object: no focus news for it.
    disconnect(qApp, nullptr, this, nullptr);
}

void TfoMovFaturaSarvi::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

void TfoMovFaturaSarvi::FormShow()
{
    // The screen object is shown again after a closing, which left this flag set; focoMudou would
    // stay silent and closeEvent would let any closing through.
    fechando_ = false;
    // When logica cannot start the document the screen closes at once, and fechada brings the list
    // back.
    if (!logica.FormShow(alteracao)) {
        fecha();
        return;
    }
    // An alteration serves one showing. Left here, it would be handed to logica again at the next
    // one, even for a new document.
    alteracao.reset();
    TDMNotas& dm = DMNotas();
    // Set after logica.FormShow, since titulos() passes over cursors that are not open.
    titulosLinhas(dm.TNotaIDisp, "Devolução / Produtos");
    titulosLinhas(dm.TNotaiMODisp, "Serviços / Mão de Obra");
    mostraValores();
    mostraTotais();
    DBEdit2->setFocus();
}

// The counterpart of leValores: a plain field added to one has to be added to the other, or what
// was typed is lost or overwritten.
void TfoMovFaturaSarvi::mostraValores()
{
    for (size_t i = 0; i < ed.size(); ++i)
        ed[i]->setText(logica.dias[i]);
    edTricms->setText(logica.transferencia);
    // No discount is shown as an empty field, which leValores reads back as zero.
    DBEdit47->setText(logica.desconto == Moeda() ? QString() : FormatFloat(QStringLiteral("0.00"), logica.desconto));
    cbDescMaoObra->setChecked(logica.descontoNaMaoDeObra);
    Memo1->setPlainText(logica.observacoes.join(QLatin1Char('\n')));
}

// Has to run before logica calculates or saves, because logica does not see the plain fields by
// itself.
void TfoMovFaturaSarvi::leValores()
{
    for (size_t i = 0; i < ed.size(); ++i)
        logica.dias[i] = ed[i]->text();
    logica.transferencia = edTricms->text();
    bool ok = false;
    // A decimal comma is accepted: "12,50" becomes "12.50" and gives 12.50. Empty or unreadable
    // text counts as no discount.
    const double d = QString(DBEdit47->text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    logica.desconto = ok ? Moeda::deDouble(d) : Moeda();
    logica.descontoNaMaoDeObra = cbDescMaoObra->isChecked();
    logica.observacoes = Memo1->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text gives a list with one empty line; clearing it keeps "no
    // observations" apart from that.
    if (Memo1->toPlainText().isEmpty())
        logica.observacoes.clear();
}

void TfoMovFaturaSarvi::mostraTotais()
{
    // Before a first calculation there are no totals, and a default set stands in for them.
    const TotaisNotaSimples t = logica.totais.value_or(TotaisNotaSimples{});
    auto v = [](Moeda m) { return FormatFloat(QStringLiteral("###,##0.00"), m); };
    edBaseIcms->setText(v(t.btIcms));
    edValorIcms->setText(v(t.vlrIcms));
    edTotalProdutos->setText(v(t.vlrNota));
    edTotalMO->setText(v(t.totalMaoDeObra));
    edBaseIpi->setText(v(t.btIpi));
    edValorIpi->setText(v(t.vlrIpi));
    edTotalNota->setText(v(t.totalNota()));
    // Refreshing the totals is also what turns "OK" back on after btnOKClick switched it off, when
    // logica permits it.
    btnOK->setEnabled(logica.okPermitido);
    // The receivables' cursor is opened again with the document.
    titulos(DMNotas().QDupli, {{"DUPLICATA", "Numero"}, {"VALOR", "Valor"}, {"DATA_VEN", "Vencimento"}});
}

// Holds the rules for leaving and entering fields and panels. They run in order: the field's own
// text, the header codes, the change panels, the entry panels, then the footer. A refusal puts the
// focus back and returns, so the later steps do not act on a move that was undone. Example: Tab
// from Panel1 to the first day field posts the pending item, then recalculates the totals with it.
void TfoMovFaturaSarvi::focoMudou(QWidget* antes, QWidget* agora)
{
    // Closing hides widgets and moves the focus about, and without a document key logica has
    // nothing to work on.
    if (!isVisible() || fechando_ || !logica.chave)
        return;
    // The focus going to another window (a message, a look-up) and coming
    // back is no leaving or entering of a field.
    if (!antes || !agora || antes->window() != this || agora->window() != this)
        return;
    // A text the field refused keeps the focus there; nothing of leaving
    // it runs.
    if (auto* e = qobject_cast<EditDados*>(antes); e && isAncestorOf(e) && !e->gravaTexto()) {
        // setFocus() runs this handler again at once, with the field just reached as the one left.
        // The return keeps the outer call from going on with the old move.
        e->setFocus();
        return;
    }
    // A false answer leads to the bank field, not back to the client's code.
    if (antes == DBEdit2 && !logica.clienteSaiu()) {
        DBLookupComboBox2->setFocus();
        return;
    }
    if (antes == DBEdit3 || antes == DBEdit4)
        logica.naturezaSaiu();
    for (bool mo : {false, true}) {
        QFrame* painel = mo ? pnlAltMO : pnlAltPro;
        EditDados* codigo = mo ? altMO[0] : altPro[0];
        if (antes == codigo && !logica.codigoAlteradoSaiu(mo)) {
            codigo->setFocus();
            return;
        }
        // Moves between fields of the change panel do not count; the line is closed when the focus
        // goes outside it.
        if (painel->isVisible() && dentro(antes, painel) && !dentro(agora, painel)) {
            // A line that cannot be closed keeps its panel open, with the focus on the code for
            // correction.
            if (!logica.fechaAlteracao(mo)) {
                codigo->setFocus();
                return;
            }
            painel->hide();
        }
    }
    if (antes == DBEdit11 || antes == DBEdit9) {
        // The argument tells labour (true, from DBEdit9) from products (false, from DBEdit11).
        if (!logica.codigoSaiu(antes == DBEdit9)) {
            antes->setFocus();
            return;
        }
    }
    if (antes == DBEdit18)
        logica.larguraSaiu();
    for (QFrame* painel : {Panel1, Panel3}) {
        const bool mo = painel == Panel3;
        if (!dentro(antes, painel) && dentro(agora, painel)) {
            logica.PainelAtivo = mo ? QStringLiteral("M") : QStringLiteral("P");
            Table& t = logica.linhas(mo);
            // An item already being typed or changed is kept; coming back to the panel must not
            // start another over it.
            if (t.State() != dsInsert && t.State() != dsEdit) {
                // With Tag 2, the mode the list screen passes for "Alterar", entering the panel
                // edits the line there instead of adding one.
                if (logica.Tag == 2)
                    logica.editaLinha(mo);
                else
                    logica.novoItem(mo);
            }
        }
        if (dentro(antes, painel) && !dentro(agora, painel))
            logica.postaPendentes();
    }
    // The grid's cell editor is part of the grid.
    if (dentro(antes, DBGrid3) && !dentro(agora, DBGrid3))
        logica.conferaDuplicatas();
    const bool diaOuTransferencia =
        antes == edTricms || std::find(ed.begin(), ed.end(), antes) != ed.end();
    // The receivables are made again when a day, the ICMS transfer or the discount is left, and
    // when their grid is entered. Of these the discount alone changes the totals, so they are
    // recalculated first in that case.
    if (diaOuTransferencia || antes == DBEdit47 || (dentro(agora, DBGrid3) && !dentro(antes, DBGrid3))) {
        leValores();
        if (antes == DBEdit47)
            logica.calculaTotais();
        logica.geraDuplicatas();
        mostraTotais();
    }
    // Coming from the header or the lines, the totals may be out of date. This stands after the
    // posting above so that the last item typed is counted.
    if (!dentro(antes, Panel2) && dentro(agora, Panel2)) {
        leValores();
        logica.calculaTotais();
        mostraTotais();
    }
}

bool TfoMovFaturaSarvi::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick && (o == DBEdit3 || o == DBEdit46)) {
        abreEscolhaNatureza();
        DBGrid4->setFocus();
        return true;
    }
    // Other events go on untouched, and the keys of the observations stay with the memo.
    if (e->type() != QEvent::KeyPress || o == Memo1)
        return QWidget::eventFilter(o, e);
    auto* tecla = static_cast<QKeyEvent*>(e);
    const int k = tecla->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    // The keys that act on what was typed write it first; a refused text
    // (said) keeps the focus and stops the key.
    if (auto* edit = qobject_cast<EditDados*>(o); edit && (enter || k == Qt::Key_F6) && !edit->confirmaTexto())
        return true;
    if (k == Qt::Key_F2 || (k == Qt::Key_Down && tecla->modifiers() & Qt::AltModifier)) {
        if (o == DBEdit3 || o == DBEdit4) {
            abreEscolhaNatureza();
            DBGrid4->setFocus();
            return true;
        }
        // Pointers to members let one static table serve whichever screen object is running;
        // this->*controle finds the actual field.
        static const std::pair<EditDados* TfoMovFaturaSarvi::*, ListaSarvi> listas[] = {
            {&TfoMovFaturaSarvi::DBEdit2, ListaSarvi::Cliente},
            {&TfoMovFaturaSarvi::DBEdit5, ListaSarvi::Historico},
            {&TfoMovFaturaSarvi::DBEdit6, ListaSarvi::Vendedor},
            {&TfoMovFaturaSarvi::DBLookupComboBox5, ListaSarvi::Transportadora},
            {&TfoMovFaturaSarvi::DBLookupComboBox2, ListaSarvi::Banco},
            {&TfoMovFaturaSarvi::DBEdit11, ListaSarvi::Produto},
            {&TfoMovFaturaSarvi::DBEdit9, ListaSarvi::MaoDeObra},
        };
        for (const auto& [controle, lista] : listas) {
            if (o != this->*controle)
                continue;
            // What was typed is the list's starting point; a text the
            // field refused (said) gives way to the list.
            if (EditDados* edit = this->*controle; !edit->confirmaTexto())
                edit->mostraCampo();
            // A client without a bank leads to the bank, as leaving the
            // client's code does.
            if (logica.escolhe(lista) && lista == ListaSarvi::Cliente &&
                logica.cabecalho()[QStringLiteral("Cod_Banco")].AsInteger() == 0)
                DBLookupComboBox2->setFocus();
            // The key counts as handled even when nothing was chosen from the list.
            return true;
        }
    }
    if (o == DBGrid4) {
        if (enter) {
            escolheNatureza();
            return true;
        }
        if (k == Qt::Key_Escape) {
            // The focus moves before the grid is hidden. Hiding a widget that has the focus makes
            // Qt pass it to the next one in the chain, and focoMudou would take that for the
            // user's move.
            DBEdit3->setFocus();
            DBGrid4->hide();
            return true;
        }
        return QWidget::eventFilter(o, e);
    }
    if (o == DBGrid1 || o == DBGrid2) {
        if (enter) {
            abreAlteracao(o == DBGrid2);
            return true;
        }
        // Arrows and other keys go on to the grid, so the Tab conversion below does not concern
        // it.
        return QWidget::eventFilter(o, e);
    }
    if (k == Qt::Key_F6) {
        for (bool mo : {false, true})
            if (dentro(qobject_cast<QWidget*>(o), mo ? Panel3 : Panel1)) {
                (mo ? DBGrid2 : DBGrid1)->setFocus();
                return true;
            }
    }
    if (enter) {
        // The buttons receive Enter themselves instead of having it turned into Tab.
        if (o == btnOK || o == btnCancelar)
            return QWidget::eventFilter(o, e);
        // These are the commission fields, the last of each entry panel. Enter starts the next
        // item and returns to the code; the focus stays inside the panel, so focoMudou does not
        // see it being left.
        if (o == DBEdit48 || o == DBEdit50) {
            const bool mo = o == DBEdit50;
            logica.novoItem(mo);
            (mo ? DBEdit9 : DBEdit11)->setFocus();
            return true;
        }
        if (o == altPro[8] || o == altMO[8]) {
            // Leaving the panel posts it (or keeps it open on the code).
            (o == altMO[8] ? DBGrid2 : DBGrid1)->setFocus();
            return true;
        }
        // As Tab, through the control: a data-aware edit writes first.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // sendEvent delivers before it returns, so an event on the stack is enough. The Tab passes
        // through this filter again, matches none of its cases and reaches the control.
        QApplication::sendEvent(o, &tab);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TfoMovFaturaSarvi::abreAlteracao(bool maoDeObra)
{
    // If logica does not open the line for change, no panel appears.
    if (!logica.alteraLinha(maoDeObra))
        return;
    QFrame* painel = maoDeObra ? pnlAltMO : pnlAltPro;
    // No layout manages this panel, so its size and position are set by hand: y 222 for labour,
    // 126 for products. raise() puts it above the widgets it covers.
    painel->adjustSize();
    painel->move(5, maoDeObra ? 222 : 126);
    painel->raise();
    // The focus then goes to index 1, the description, because leaving the code at index 0 would
    // run its check in focoMudou.
    painel->show();
    (maoDeObra ? altMO : altPro)[1]->setFocus();
}

void TfoMovFaturaSarvi::abreEscolhaNatureza()
{
    logica.abreEscolhaNatureza();
    // The titles follow logica's call because they are set only on an open cursor.
    titulos(DMNotas().TCFop, {{"Cod_NatOpe", "Cod"}, {"COMPLNATOP", "C"}, {"DESC_NATOP", "Nome"}});
    DBGrid4->show();
}

void TfoMovFaturaSarvi::escolheNatureza()
{
    // Without an accepted choice the chooser stays open with the focus where it was.
    if (!logica.escolheNatureza())
        return;
    DBEdit5->setFocus();
    DBGrid4->hide();
}

void TfoMovFaturaSarvi::btnOKClick()
{
    // Takes in what stands in the plain fields, whether or not leaving them has already read it.
    leValores();
    // Both buttons are off while logica works, so a second click cannot start the save again.
    // "Cancelar" returns right after; "OK" waits for mostraTotais, here or at the next showing.
    btnOK->setEnabled(false);
    btnCancelar->setEnabled(false);
    const bool fechar = logica.btnOK();
    btnCancelar->setEnabled(true);
    if (fechar) {
        fecha();
        return;
    }
    // The screen stays open, so it is filled again from what logica now holds and entry restarts
    // at the client.
    mostraValores();
    mostraTotais();
    DBEdit2->setFocus();
}

void TfoMovFaturaSarvi::btnCancelarClick()
{
    btnOK->setEnabled(false);
    btnCancelar->setEnabled(false);
    // logica ends the document before fecha() closes the window and fechada lets the list read the
    // table again.
    logica.btnCancelar();
    btnOK->setEnabled(true);
    btnCancelar->setEnabled(true);
    fecha();
}

void TfoMovFaturaSarvi::fecha()
{
    // Set before close(), which calls closeEvent at once and would be refused without it. It also
    // silences focoMudou while the window goes away.
    fechando_ = true;
    logica.Tag = 0;
    close();
}

void TfoMovFaturaSarvi::closeEvent(QCloseEvent* e)
{
    // Only "OK" and "Cancelar" close it.
    if (!fechando_) {
        // Closing by the system, such as Alt+F4, ends here and the document stays open.
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
    // Sent from inside the closing, before Qt hides this window, so the list screen is shown again
    // first. Its handler still reads logica.chave, which therefore has to survive until here.
    emit fechada();
}

} // namespace krav
