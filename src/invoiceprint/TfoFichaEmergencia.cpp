/*
 * Provides the emergency sheet windows of a document, by product and by UN number, and the window
 * that prints their envelope. The first two read the document's items through one query, show them
 * in a shared kind of grid and send the composed report to a replaceable hook, while the envelope
 * goes straight to the print engine. A registered callback opens the window whose class name it is
 * given, taking the key from the current document.
 */
#include "invoiceprint/TfoFichaEmergencia.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "print/motor_impressao.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <tuple>

namespace krav {

// Assigning another function here replaces the preview for both sheet windows. The default
// composes the report into pages and uses its title for the preview.
std::function<void(const RelatorioGrafico&)>& mostraFichaEmergencia()
{
    static std::function<void(const RelatorioGrafico&)> f = [](const RelatorioGrafico& r) {
        mostraRelatorio(compoeRelatorio(r), r.titulo);
    };
    return f;
}

// Reads the document's items in item order, each with the risk data of its product. Both sheet
// windows depend on this order and on one entry per returned row.
std::vector<ItemFicha> itensFichaEmergencia(Banco& b, const ChaveFichaOnu& k)
{
    for (const char* t : {"Estproma", "Notai"})
        b.garanteTabela(QString::fromLatin1(t));
    // The left join keeps an item whose product has no ESTPROMA row in the same branch; its names,
    // class and UN number then come back null and turn into empty texts below.
    QSqlQuery q = b.executa(
        QStringLiteral("SELECT A.NUM_ITEM, A.COD_REDUZ, A.FORMULA, A.DESCR_PROD, B.NOME1, B.NOME2, B.CLASSE, B.COD_ONU "
                       "FROM NOTAI A LEFT JOIN ESTPROMA B ON B.FILIAL = A.FILIAL AND B.COD_REDUZ = A.COD_REDUZ "
                       "WHERE A.FILIAL = ? AND A.NUM_NOTA = ? AND A.TIPO_NOTA = ? AND A.COD_CLIFOR = ? AND A.DT_ENTRADA = ? "
                       "ORDER BY A.NUM_ITEM"),
        {k.filial, k.numNota, k.tipoNota, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date)});
    std::vector<ItemFicha> r;
    while (q.next())
        r.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString()});
    return r;
}

void DialogoFicha::keyPressEvent(QKeyEvent* e)
{
    // Enter acts as Tab in the fields and the grid. On a button it goes on to the base class, so
    // that the focused button is pressed.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

namespace {

QTableWidget* gradeItens(QWidget* pai)
{
    auto* g = new QTableWidget(0, 4, pai);
    g->setObjectName(QStringLiteral("DBGrid1"));
    g->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Código"), QStringLiteral("Fórmula"),
                                  QStringLiteral("Descrição")});
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    return g;
}

// Row i shows itens[i], and the windows use the current row as an index into their own list, so
// the order must be kept. The grid owns the cells and deletes those that are replaced.
void preencheGrade(QTableWidget* g, const std::vector<ItemFicha>& itens)
{
    g->setRowCount(int(itens.size()));
    for (int i = 0; i < int(itens.size()); ++i) {
        const ItemFicha& it = itens[size_t(i)];
        const QString c[] = {QString::number(it.numItem), QString::number(it.codReduz), it.formula, it.descricao};
        for (int k = 0; k < 4; ++k)
            g->setItem(i, k, new QTableWidgetItem(c[k]));
    }
    // Also selects the row, and emits currentCellChanged if a window is already connected.
    if (!itens.empty())
        g->setCurrentCell(0, 0);
}

QLineEdit* somenteLeitura(const char* nome, QWidget* pai)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    // Leaves the field out of the focus chain, so Enter and Tab pass over it.
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QPushButton* botao(const char* nome, const QString& texto, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Lets Enter press the button that has the focus, which DialogoFicha::keyPressEvent() counts
    // on when it passes the key along.
    b->setAutoDefault(true);
    return b;
}

/// "Imprimir"/"OK" and "Fechar" at the right of the window's foot.
std::pair<QPushButton*, QPushButton*> botoesRodape(QDialog* d, QVBoxLayout* raiz, const char* nome1, const QString& texto1,
                                                  const char* nome2)
{
    auto* linha = new QHBoxLayout;
    QPushButton* a = botao(nome1, texto1, d);
    QPushButton* b = botao(nome2, QStringLiteral("Fechar"), d);
    linha->addStretch();
    linha->addWidget(a);
    linha->addWidget(b);
    raiz->addLayout(linha);
    // Only the closing button is connected here; each window connects the first button of the pair
    // to its own action.
    QObject::connect(b, &QPushButton::clicked, d, &QDialog::reject);
    return {a, b};
}

} // namespace

// ---------------------------------------------------------------- per product

TfoFichaEmergencia::TfoFichaEmergencia(Banco& b, const ChaveFichaOnu& k, QWidget* pai) : DialogoFicha(pai)
{
    setObjectName(QStringLiteral("TfoFichaEmergencia"));
    setWindowTitle(QStringLiteral("Ficha de Emergência"));
    auto* raiz = new QVBoxLayout(this);
    grade = gradeItens(this);
    raiz->addWidget(grade, 1);
    auto* form = new QFormLayout;
    NOME2 = somenteLeitura("NOME2", this);
    Classe = somenteLeitura("Classe", this);
    Cod_Onu = somenteLeitura("Cod_Onu", this);
    form->addRow(QStringLiteral("Nome 2"), NOME2);
    form->addRow(QStringLiteral("Classe"), Classe);
    form->addRow(QStringLiteral("Cód.ONU"), Cod_Onu);
    painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("Panel1"));
    painel->setMinimumSize(60, 30);
    // Without this the panel would not paint its Window colour, and the risk colour set in
    // dsProdDataChange() would not show.
    painel->setAutoFillBackground(true);
    form->addRow(QString(), painel);
    raiz->addLayout(form);
    std::tie(Button1, Button2) = botoesRodape(this, raiz, "Button1", QStringLiteral("Imprimir"), "Button2");
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Loaded before the grid is filled, because the row handlers look up the current row in
    // itens_.
    itens_ = itensFichaEmergencia(b, k);
    preencheGrade(grade, itens_);
    connect(grade, &QTableWidget::currentCellChanged, this, [this] { dsProdDataChange(); });
    // The signal is connected after the grid was filled, so the first row is shown by this direct
    // call. It also covers a document without items.
    dsProdDataChange();
    grade->setFocus();
    resize(760, 420);
}

// Answers 0 when no row is current, which matches neither of the coloured classes.
int TfoFichaEmergencia::classeAtual() const
{
    const int r = grade->currentRow();
    return r < 0 || r >= int(itens_.size()) ? 0 : classeRiscoProduto(itens_[size_t(r)].classe);
}

void TfoFichaEmergencia::dsProdDataChange()
{
    const int r = grade->currentRow();
    // A named local, because the reference below may bind to it and has to stay valid until the
    // fields are set; with no current row it blanks them.
    const ItemFicha vazio;
    const ItemFicha& it = r < 0 || r >= int(itens_.size()) ? vazio : itens_[size_t(r)];
    NOME2->setText(it.nome2);
    Classe->setText(it.classe);
    Cod_Onu->setText(it.onu);
    QPalette p = painel->palette();
    const int c = classeAtual();
    // Class 3 paints red and 9 green. Any other class takes the dialog's own button colour, so
    // moving from a class 3 item to a class 8 one clears the red.
    p.setColor(QPalette::Window, c == 3 ? QColor(Qt::red) : c == 9 ? QColor(Qt::green) : palette().color(QPalette::Button));
    painel->setPalette(p);
}

void TfoFichaEmergencia::Button1Click()
{
    const int r = grade->currentRow();
    if (r < 0 || r >= int(itens_.size()))
        return;
    const ItemFicha& it = itens_[size_t(r)];
    // The last argument is true just for class 3, the same test that paints the panel red.
    mostraFichaEmergencia()(relatorioFichaEmergencia(it.nome1, it.formula, it.nome2, classeAtual() == 3));
}

// --------------------------------------------------------------- per UN number

TfoFichaEmergenciaExport::TfoFichaEmergenciaExport(Banco& b, const ChaveFichaOnu& k, QWidget* pai)
    : DialogoFicha(pai), b_(b), k_(k)
{
    setObjectName(QStringLiteral("TfoFichaEmergenciaExport"));
    setWindowTitle(QStringLiteral("Ficha de Emergência"));
    auto* raiz = new QVBoxLayout(this);
    auto* linha = new QHBoxLayout;
    edOnu = somenteLeitura("edOnu", this);
    linha->addWidget(new QLabel(QStringLiteral("Nº ONU"), this));
    linha->addWidget(edOnu);
    linha->addStretch();
    raiz->addLayout(linha);
    grade = gradeItens(this);
    // The grid is only for viewing here: the focus stays on the buttons, so repeated Enter prints
    // one UN number after another.
    grade->setFocusPolicy(Qt::NoFocus);
    raiz->addWidget(grade, 1);
    std::tie(btImprimir, btFechar) = botoesRodape(this, raiz, "btImprimir", QStringLiteral("Imprimir"), "btFechar");
    connect(btImprimir, &QPushButton::clicked, this, [this] { btImprimirClick(); });
    // Has to come before the load below, which shows onus_[atual_].
    onus_ = onusDaNota(b_, k_);
    CarregaItensOnuFichaEmergencia();
    // Without UN numbers the load returned early and set no focus.
    if (onus_.isEmpty())
        btFechar->setFocus();
    resize(760, 420);
}

// Shows the items of the UN number at atual_. Past the last number it returns without touching the
// window, so the caller has to clear the old contents first.
void TfoFichaEmergenciaExport::CarregaItensOnuFichaEmergencia()
{
    if (atual_ >= onus_.size())
        return;
    const QString onu = onus_[atual_];
    edOnu->setText(onu);
    std::vector<ItemFicha> itens;
    // The document's items are queried again for each number and kept when their UN text matches
    // exactly.
    for (const ItemFicha& i : itensFichaEmergencia(b_, k_))
        if (i.onu == onu)
            itens.push_back(i);
    preencheGrade(grade, itens);
    btImprimir->setFocus();
}

// Prints the current UN number and moves on to the next. With two numbers, the first click prints
// onus_[0] and shows the second; the next prints onus_[1], leaves atual_ at 2, the grid empty and
// the focus on "Fechar".
void TfoFichaEmergenciaExport::btImprimirClick()
{
    // A click after the last number prints nothing.
    if (atual_ < onus_.size())
        mostraFichaEmergencia()(relatorioFichaOnu(itensDoOnu(b_, k_, onus_[atual_]), onus_[atual_]));
    // Cleared before the load, which would leave the last number on screen once the list is used
    // up.
    grade->setRowCount(0);
    edOnu->clear();
    ++atual_;
    CarregaItensOnuFichaEmergencia();
    if (atual_ >= onus_.size())
        btFechar->setFocus();
    else
        btImprimir->setFocus();
}

// -------------------------------------------------------------------- envelope

TfoEnvelopeFichaEmergencia::TfoEnvelopeFichaEmergencia(QWidget* pai) : DialogoFicha(pai)
{
    setObjectName(QStringLiteral("TfoEnvelopeFichaEmergencia"));
    setWindowTitle(QStringLiteral("Envelope Ficha de Emergência"));
    auto* raiz = new QVBoxLayout(this);
    auto caixa = [this](const char* nome, const QString& texto) {
        auto* c = new QCheckBox(texto, this);
        c->setObjectName(QString::fromLatin1(nome));
        // Checked only at construction; since the window is reused, later showings keep the boxes
        // as the user left them.
        c->setChecked(true);
        return c;
    };
    auto edit = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    CheckBox1 = caixa("CheckBox1", QStringLiteral("Conhecimento de transporte"));
    CheckBox2 = caixa("CheckBox2", QStringLiteral("Ficha de Emergência"));
    CheckBox3 = caixa("CheckBox3", QStringLiteral("Nota Fiscal"));
    // Focus follows the order of creation, so Enter goes from CheckBox3 to Edit2, which sits
    // beside it, and then to Edit1.
    Edit2 = edit("Edit2");
    Edit1 = edit("Edit1");
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");
    raiz->addWidget(CheckBox1);
    raiz->addWidget(CheckBox2);
    auto* nota = new QHBoxLayout;
    nota->addWidget(CheckBox3);
    nota->addWidget(Edit2);
    raiz->addLayout(nota);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Transportadora"), Edit1);
    form->addRow(QStringLiteral("Destinatario"), Edit3);
    form->addRow(QStringLiteral("Cidade"), Edit4);
    raiz->addLayout(form);
    std::tie(Button1, Button2) = botoesRodape(this, raiz, "Button1", QStringLiteral("OK"), "Button2");
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    resize(560, 300);
}

DadosEnvelope TfoEnvelopeFichaEmergencia::dados() const
{
    // Filled by position, with Edit2 ahead of Edit1; the order has to follow the fields of
    // DadosEnvelope.
    return {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked(), Edit2->text(),
            Edit1->text(),          Edit3->text(),          Edit4->text()};
}

void TfoEnvelopeFichaEmergencia::Button1Click()
{
    // The fields are read at this moment, so what prints includes the user's edits to the proposed
    // texts.
    imprimeEnvelope(motorImpressao(), dados());
    accept();
}

TfoEnvelopeFichaEmergencia& envelopeFichaEmergencia()
{
    static TfoEnvelopeFichaEmergencia* e = nullptr;
    // Built on the first call, which needs a running application object, and never deleted here;
    // later calls return the same window.
    if (!e)
        e = new TfoEnvelopeFichaEmergencia;
    return *e;
}

// ------------------------------------------------------------ the save's call

void registraFichasEmergencia()
{
    servicosGravacaoNota().FichaEmergencia = [](const QString& classe, const DadosFichaEmergencia& d) {
        Table& n = DMMovPed().TNotas;
        // The key is read from the current row, so without an open list holding a row there is
        // nothing to show.
        if (!n.Active() || n.IsEmpty())
            return;
        // Copied out of the row before a window opens, so the dialog does not depend on the list
        // staying where it is.
        const ChaveFichaOnu k{int(n[QStringLiteral("Filial")].AsInteger()), int(n[QStringLiteral("Num_Nota")].AsInteger()),
                              int(n[QStringLiteral("Tipo_Nota")].AsInteger()), int(n[QStringLiteral("Cod_Clifor")].AsInteger()),
                              n[QStringLiteral("DT_ENTRADA")].AsDate()};
        if (classe == QLatin1String("TfoFichaEmergencia")) {
            // A local window, so each showing reads the items afresh and is destroyed afterwards,
            // unlike the envelope.
            TfoFichaEmergencia f(n.banco(), k);
            dialogos().executa(f);
        } else if (classe == QLatin1String("TfoFichaEmergenciaExport")) {
            TfoFichaEmergenciaExport f(n.banco(), k);
            dialogos().executa(f);
        } else if (classe == QLatin1String("TfoEnvelopeFichaEmergencia")) {
            TfoEnvelopeFichaEmergencia& e = envelopeFichaEmergencia();
            // Only the envelope uses the texts passed in d. They overwrite what was typed at the
            // previous showing, and the user may still edit them before printing.
            e.Edit2->setText(QString::number(d.numNota));
            e.Edit1->setText(d.transportadora);
            e.Edit3->setText(d.cliente);
            e.Edit4->setText(d.cidade);
            dialogos().executa(e);
        }
    };
}

} // namespace krav
