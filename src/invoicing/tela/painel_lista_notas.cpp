/*
 * Shows the documents in a grid with an order chooser and a search box above it. Decisions on
 * order and search belong to logica_: the panel hands it what the user chose or typed, then puts
 * the order and search text it settled on back into the widgets with their signals blocked. Row
 * colours travel from the hidden and visible fields through the rule of regraCoresNotas into the
 * grid's model, where the delegates pick them up for painting. The rule works by column index, so
 * it and the grid must be given the same field list.
 */
#include "invoicing/tela/painel_lista_notas.h"

#include "data/dataset.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/pesquisa_nome_notas.h"
#include "ui/grade_dados.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace krav {

namespace {

struct Coluna {
    const char* campo;
    const char* titulo; ///< null: the field's own label
};

// The order here is the order of the grid's columns; a field the table lacks is skipped without
// leaving a gap.
const Coluna kColunas[] = {
    {"SISTEMA", "Sistema"},        {"Emitente", nullptr},           {"Num_Nota", "Numero"},
    {"Tipo_Nota", "Tipo"},         {"Cod_Clifor", "Cliente/Fornec."}, {"NomeClifor", "Nome"},
    {"DT_ENTRADA", "Dt Entrada"},  {"DT_EMISSAO", "Dt Emissao"},    {"Est_Hist", "Historico"},
    {"Nat_Oper", "Cfop"},          {"COMPLNATOP", "Comp Cfop"},     {"RetornoCanhoto", "Entregue"},
    {"Cod_Vend1", "Vendedor"},     {"VLR_ICMS", "Valor Icms"},      {"VLR_IPI", "Valor Ipi"},
    {"Vlr_Pis", "Valor Pis"},      {"Vlr_Cofins", "Valor Cofins"},  {"VLR_DESCON", "Valor Desconto"},
    {"VLR_NOTA", "Valor Total"},
};
// Read by the rows' colours, never shown.
const char* const kOcultas[] = {"ChaveAcesso", "Protocolo", "Anulada"};

/// Each list row in the colour of its document's state: the look its grid's
/// model keeps for the row (`regraCoresNotas`), worked out once a row.
class CoresNotas : public QStyledItemDelegate {
public:
    // The model is held by reference and must outlive the delegate. Here it comes from the same
    // grid that is the delegate's parent.
    CoresNotas(const ModeloDataSet& modelo, QObject* pai) : QStyledItemDelegate(pai), modelo_(modelo) {}

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override
    {
        // The base call fills the option from the model first; run later, it could overwrite the
        // colours and font set below.
        QStyledItemDelegate::initStyleOption(o, i);
        const EstiloLinha& e = modelo_.estiloLinha(i.row());
        o->palette.setColor(QPalette::Text, e.cor);
        // A black row keeps the usual colour of selected text. Any other colour is made 70%
        // brighter, so the document's state can still be told on a selected row.
        o->palette.setColor(QPalette::HighlightedText, e.cor == Qt::black ? o->palette.color(QPalette::HighlightedText) : e.cor.lighter(170));
        o->font.setBold(e.negrito);
    }

private:
    const ModeloDataSet& modelo_;
};

// The delivery receipt's flag reads "Sim" or "Nao", in its row's colour.
class SimNao : public CoresNotas {
public:
    using CoresNotas::CoresNotas;
    QString displayText(const QVariant& v, const QLocale&) const override
    {
        // An empty value stays blank instead of reading "Nao". "1" and "TRUE" give "Sim", "0"
        // gives "Nao".
        const QString t = v.toString();
        if (t.isEmpty())
            return t;
        return t == QLatin1String("True") || t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("Sim")
                   : QStringLiteral("Nao");
    }
};

// Qt reports the main key and the keypad's as two different codes.
bool eEnter(int k) { return k == Qt::Key_Return || k == Qt::Key_Enter; }

} // namespace

ModeloDataSet::RegraEstilo regraCoresNotas(const QStringList& campos)
{
    // Positions are looked up once and captured by value, so the rule does not depend on the list
    // afterwards. A field that is absent gives -1, which valor turns into an empty text.
    const int chave = int(campos.indexOf(QStringLiteral("ChaveAcesso")));
    const int protocolo = int(campos.indexOf(QStringLiteral("Protocolo")));
    const int anulada = int(campos.indexOf(QStringLiteral("Anulada")));
    const int sistema = int(campos.indexOf(QStringLiteral("SISTEMA")));
    return [=](const ModeloDataSet& m, int linha) {
        const auto valor = [&](int c) { return c >= 0 ? m.texto(linha, c) : QString(); };
        const QString a = valor(anulada);
        // The flag counts as set for "1", "true" in any case or exactly "Sim"; an empty text
        // counts as not set.
        const EstiloLinhaNota e = estiloLinhaNota(
            valor(chave), valor(protocolo),
            a == QLatin1String("1") || a.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || a == QLatin1String("Sim"),
            valor(sistema));
        return EstiloLinha{e.cor, e.negrito};
    };
}

PainelListaNotas::PainelListaNotas(Table& notas, Banco& b, int filial, QWidget* pai)
    : QWidget(pai), logica_(notas, filial), banco_(b), filial_(filial)
{
    setObjectName(QStringLiteral("TabSheet1"));
    setWindowTitle(QStringLiteral("Lista"));
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    CbxOrdena = new QComboBox(this);
    CbxOrdena->setObjectName(QStringLiteral("CbxOrdena"));
    CbxOrdena->addItems(ListaNotasLogica::ordens());
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EdNota = new QLineEdit(this);
    EdNota->setObjectName(QStringLiteral("EdNota"));
    topo->addWidget(new QLabel(QStringLiteral("Ordem"), this));
    topo->addWidget(CbxOrdena);
    topo->addWidget(Label1);
    topo->addWidget(EdNota, 1);
    raiz->addLayout(topo);

    QStringList campos;
    for (const Coluna& c : kColunas) {
        const QString nome = QString::fromLatin1(c.campo);
        Field* f = notas.FindField(nome);
        if (!f) // the name look-up lives on the screen's own cursor only
            continue;
        // The title is written to the table's own Field, before the grid receives its columns.
        if (c.titulo)
            f->DisplayLabel = QString::fromUtf8(c.titulo);
        campos << nome;
    }
    // Added after the shown fields, so hiding them leaves the visible columns' positions alone.
    for (const char* c : kOcultas)
        if (notas.FindField(QString::fromLatin1(c)))
            campos << QString::fromLatin1(c);
    campos_ = campos;
    DbGrid_foMovFatura = new GradeDados(this);
    DbGrid_foMovFatura->setObjectName(QStringLiteral("DbGrid_foMovFatura"));
    DbGrid_foMovFatura->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbGrid_foMovFatura->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbGrid_foMovFatura->setAlternatingRowColors(true);
    DbGrid_foMovFatura->setWordWrap(false); // one line a row
    DbGrid_foMovFatura->setTabKeyNavigation(false); // Tab leaves the read-only list
    DbGrid_foMovFatura->setCampos(campos);
    DbGrid_foMovFatura->modelo().setRegraEstilo(regraCoresNotas(campos));
    DbGrid_foMovFatura->setDataSource(&notas);
    DbGrid_foMovFatura->setItemDelegate(new CoresNotas(DbGrid_foMovFatura->modelo(), DbGrid_foMovFatura));
    // The cursor's first page is the grid's: an order switch, a reload or
    // a search then reads the list's rows once, for both.
    DbGrid_foMovFatura->ajustaPaginas(kLinhasGrade);
    // Hidden, not left out: the colour rule reads their text from the model by column.
    for (const char* c : kOcultas)
        if (const int i = int(campos.indexOf(QString::fromLatin1(c))); i >= 0)
            DbGrid_foMovFatura->setColumnHidden(i, true);
    // A column's delegate replaces the grid's general one in that column, which is why SimNao
    // derives from CoresNotas: the row colours would be lost there otherwise.
    if (const int c = campos.indexOf(QStringLiteral("RetornoCanhoto")); c >= 0)
        DbGrid_foMovFatura->setItemDelegateForColumn(c, new SimNao(DbGrid_foMovFatura->modelo(), DbGrid_foMovFatura));
    raiz->addWidget(DbGrid_foMovFatura, 1);

    {
        const QSignalBlocker bloqueio(CbxOrdena);
        CbxOrdena->setCurrentText(logica_.ordem());
    }
    Label1->setText(logica_.ordem());
    // Connected only now, so filling the chooser and setting its first order did not reach the
    // logic. From here on each change of the search text searches at once.
    connect(CbxOrdena, &QComboBox::currentTextChanged, this, [this] { CbxOrdenaChange(); });
    connect(EdNota, &QLineEdit::textChanged, this, [this](const QString& t) { logica_.pesquisa(t); });
    CbxOrdena->installEventFilter(this);
    EdNota->installEventFilter(this);
    setTabOrder(CbxOrdena, EdNota);
    setTabOrder(EdNota, DbGrid_foMovFatura);
}

// The grid is a child widget, deleted by the QWidget destructor after this panel's own members are
// gone. Detaching it here ends its link to the table while they still exist.
PainelListaNotas::~PainelListaNotas() { DbGrid_foMovFatura->setDataSource(nullptr); }

void PainelListaNotas::CbxOrdenaChange()
{
    ListaNotasLogica::Mudanca m;
    // The name look-up is passed as a function, so it is built only if the logic calls for it.
    const bool mudou =
        logica_.mudaOrdem(CbxOrdena->currentText(), [this] { return PesquisaNomeClienteNotas(banco_, filial_); }, m);
    // A refused switch leaves the chooser on the order the list still has.
    const QSignalBlocker bc(CbxOrdena);
    // Unblocked, this would emit currentTextChanged and enter this method again.
    CbxOrdena->setCurrentText(logica_.ordem());
    if (!mudou)
        return;
    Label1->setText(m.rotulo);
    {
        // the logic already stood the list on what the search box shows
        const QSignalBlocker be(EdNota);
        EdNota->setText(m.pesquisa);
    }
    // A panel that is not on show must not take the focus from the one in use.
    if (m.focaPesquisa && isVisible())
        EdNota->setFocus();
}

bool PainelListaNotas::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Enter moves from the chooser to the search box, and from there Enter or Down moves to
        // the grid. Returning true consumes the key, so the widget left behind does not act on it
        // too. Down is not taken from the chooser, where it steps through the orders.
        if (alvo == CbxOrdena && eEnter(k)) {
            EdNota->setFocus();
            return true;
        }
        if (alvo == EdNota && (eEnter(k) || k == Qt::Key_Down)) {
            DbGrid_foMovFatura->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(alvo, e);
}

} // namespace krav
