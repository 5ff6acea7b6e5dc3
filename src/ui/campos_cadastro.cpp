// The field list of the registry frame: the helpers, the logic's rules,
// unbound values and searches, and the window's panel built from the list.

#include "ui/campos_cadastro.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/catalogo.h"
#include "print/layouts.h"
#include "print/relatorio_padronizado.h"
#include "services/registro.h"
#include "ui/cadastro_base.h"
#include "ui/campo_dados.h"
#include "ui/check_dados.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace krav {

namespace {

/// A control grows with its row unless it was sized to what it holds.
int esticavel(const QWidget* w) { return w->maximumWidth() < QWIDGETSIZE_MAX ? 0 : 1; }

/// An edit page that scrolls when the screen is shorter than it: it asks
/// for the whole page (so the window opens at full size where it fits)
/// yet may be shrunk to a few rows.
class PaginaRolavel : public QScrollArea {
public:
    explicit PaginaRolavel(QWidget* pai) : QScrollArea(pai)
    {
        // Not a stop of its own: Tab from the last button goes straight
        // back to the first field instead of to an area that shows nothing.
        setFocusPolicy(Qt::NoFocus);
        // Enter moves the focus from the window, past the area's own Tab
        // handling: follow it wherever it lands on the page.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
            // A null agora means the application lost focus, and widget() is null until a page is
            // set; both are passed over. The signal covers the whole application, so only widgets
            // inside this page make it scroll.
            if (agora && widget() && widget()->isAncestorOf(agora))
                ensureWidgetVisible(agora);
        });
    }
    QSize sizeHint() const override
    {
        // Without a page the base hint is used. With one, the width of the vertical scroll bar is
        // added up front, so the fields are not squeezed when the bar appears.
        if (!widget())
            return QScrollArea::sizeHint();
        const int f = 2 * frameWidth();
        return widget()->sizeHint() + QSize(f + verticalScrollBar()->sizeHint().width(), f);
    }
    QSize minimumSizeHint() const override
    {
        // Only the height may shrink, down to 120 pixels: the page's minimum width, frame and
        // scroll bar are all asked for, so a short screen leads to vertical scrolling rather than
        // fields cut at the side.
        const QSize s = widget() ? widget()->minimumSizeHint() : QSize();
        return {s.width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width(), 120};
    }
    /// The area shows and hides with the panel it holds (screens that show
    /// their fields only while editing hide the panel).
    void segueVisibilidade()
    {
        // Needs setWidget first; without a page nothing is followed.
        if (!widget())
            return;
        // isHidden is true only for a panel that was itself hidden. isVisible would also be false
        // while the window is not shown yet, and the area would then start hidden for no reason.
        setVisible(!widget()->isHidden());
        widget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The ToParent events arrive when the panel's own show or hide flag changes, even while
        // the area around it is hidden. Plain Show events would not come then, and a hidden area
        // could never come back.
        if (o == widget() && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
            setVisible(e->type() == QEvent::ShowToParent);
        // The event still goes to the base class, which uses the page's resize events to keep its
        // scroll bars right.
        return QScrollArea::eventFilter(o, e);
    }
};

/// A registry combo box that may refresh its list and widen its drop-down
/// just before the drop-down shows.
class CaixaLista : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Optional; when set it runs at each opening, before the list is drawn.
    std::function<void()> antesDeAbrir;
    // Minimum width of the drop-down in pixels; 0 keeps the width Qt chooses.
    int largura = 0;

    void showPopup() override
    {
        // The refresh comes before the base call so the drop-down is sized and placed for the new
        // items, not the old ones.
        if (antesDeAbrir)
            antesDeAbrir();
        if (largura > 0)
            view()->setMinimumWidth(largura);
        QComboBox::showPopup();
    }
};

} // namespace

// ============================================================== helpers

QString textoGuardado(const QString& texto, const QString& mascara)
{
    // The mask has up to three parts split by semicolons: the pattern, a save flag and the blank
    // character. Only a flag of "0" strips the literals; with another flag, or none, the text is
    // stored as typed.
    const QStringList partes = mascara.split(QLatin1Char(';'));
    if (partes.value(1) != QLatin1String("0"))
        return texto;
    QString literais;
    bool escape = false;
    for (QChar c : partes.value(0)) {
        // A character is a literal when it is no mask symbol or when a backslash comes before it.
        // The escape lasts for one character, so a doubled backslash yields one literal backslash.
        if (escape || !QStringLiteral("90#LlAaCcXx\\<>!").contains(c))
            literais += c;
        escape = !escape && c == QLatin1Char('\\');
    }
    QString r;
    // For the mask "000.000;0;_" the only literal is the dot, so "123.456" is stored as "123456".
    // The match is by character, not by position in the mask.
    for (QChar c : texto)
        if (!literais.contains(c))
            r += c;
    return r.trimmed();
}

// Rewrites the pattern symbol by symbol, since Qt gives 9 and 0 the opposite meanings.
// "90/90/0000;1;_" becomes "09/09/9999;_": each 9 turns into 0, each 0 into 9, and the save flag
// is left out because textoGuardado deals with it.
QString mascaraQt(const QString& mascara)
{
    if (mascara.isEmpty())
        return QString();
    const QStringList partes = mascara.split(QLatin1Char(';'));
    QString m;
    bool escape = false;
    for (QChar c : partes.value(0)) {
        // An escaped character is copied untouched; without this an escaped 9 would be swapped to
        // 0 and the literal would change.
        if (escape) {
            m += c;
            escape = false;
            continue;
        }
        switch (c.unicode()) {
        case '\\':
            escape = true;
            m += c;
            break;
        case '9': m += QLatin1Char('0'); break; // optional digit
        case '0': m += QLatin1Char('9'); break; // required digit
        case 'C': m += QLatin1Char('X'); break; // required character
        case 'c': m += QLatin1Char('x'); break;
        default: m += c;
        }
    }
    // Only the first character of the third part is used. Without that part no suffix is added,
    // and Qt shows blanks as spaces.
    const QString branco = partes.value(2);
    if (!branco.isEmpty())
        m += QLatin1Char(';') + branco.at(0);
    return m;
}

QString aplicaCaixa(const QString& texto, Caixa caixa, bool maiusculas)
{
    // The field's own rule wins over the screen's: a Minuscula field stays in lower case even when
    // maiusculas is on. Only Livre lets the screen's setting decide.
    switch (caixa) {
    case Caixa::Maiuscula: return texto.toUpper();
    case Caixa::Minuscula: return texto.toLower();
    case Caixa::Livre: break;
    }
    return maiusculas ? texto.toUpper() : texto;
}

QString tituloDaColuna(const CampoCadastro& c)
{
    // The first non-empty one is used: grid title, then label, then the field name itself.
    if (!c.tituloGrade.isEmpty())
        return c.tituloGrade;
    return c.rotulo.isEmpty() ? c.campo : c.rotulo;
}

QStringList colunasDaLista(const std::vector<CampoCadastro>& campos)
{
    // These pointers lead into campos, so they are good only while that vector is unchanged; the
    // list does not outlive this call.
    std::vector<const CampoCadastro*> naGrade;
    for (const auto& c : campos)
        if (c.posicaoGrade >= 0)
            naGrade.push_back(&c);
    // Stable, so fields sharing a position keep the order in which they were declared. Fields A,
    // B, C, D at positions 2, -1, 0, 2 give C, A, D; the negative one stays out of the grid.
    std::stable_sort(naGrade.begin(), naGrade.end(),
                     [](const CampoCadastro* a, const CampoCadastro* b) { return a->posicaoGrade < b->posicaoGrade; });
    QStringList r;
    for (const auto* c : naGrade)
        r << c->campo;
    return r;
}

std::optional<QVariantList> chaveInteira(const QString& texto)
{
    // Spaces around the number are accepted; empty text, letters and numbers beyond the range of
    // int are refused. The message is shown here, so a caller that gets nullopt only has to stop.
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("'%1' is not a valid integer value").arg(texto));
        return std::nullopt;
    }
    return QVariantList{n};
}

CampoCadastro& acrescentaCampo(std::vector<CampoCadastro>& campos, const char* campo, const char* controle,
                               const char* rotulo)
{
    // The reference returned points into the vector and may dangle after the next field is
    // appended. Finish setting up one field before adding another.
    CampoCadastro e;
    e.campo = QString::fromLatin1(campo);
    e.controle = QString::fromLatin1(controle);
    e.rotulo = QString::fromUtf8(rotulo);
    campos.push_back(e);
    return campos.back();
}

CampoCadastro& caixaSN(CampoCadastro& e)
{
    // Marks the box as unbound and stored as text: escreveValores writes "S" when it is checked
    // and "N" when it is not, instead of a boolean.
    e.tipo = TipoControle::Check;
    e.buffer = true;
    e.marcado = QStringLiteral("S");
    e.desmarcado = QStringLiteral("N");
    return e;
}

CampoCadastro colunaGrade(const QString& campo, int posicao, const QString& titulo)
{
    // A grid column with no control: montaCampos skips the Nenhum type, and the loops over unbound
    // values skip it because it has neither buffer nor control name.
    CampoCadastro c;
    c.campo = campo;
    c.tipo = TipoControle::Nenhum;
    c.posicaoGrade = posicao;
    c.tituloGrade = titulo;
    return c;
}

// ================================================================ logic

bool CadastroLogica::regra(const QString& nome) const
{
    // No rule means allowed.
    if (nome.isEmpty())
        return true;
    // A name that is not configured, or one with an empty function, counts as false. A misspelt
    // rule therefore hides its page or disables its field instead of raising an error.
    auto it = cfg_.regras.find(nome);
    return it != cfg_.regras.end() && it->second && it->second(*this);
}

bool CadastroLogica::campoHabilitado(const CampoCadastro& c) const
{
    // Consulting shows the same fields as editing but keeps them disabled, so both flags are
    // tested.
    return editando_ && !consultando_ && !c.somenteLeitura && regra(c.habilitado);
}

QStringList CadastroLogica::paginasVisiveis() const
{
    QStringList r;
    // While the screen only lists, no edit page is offered, whatever the rules say.
    if (!editando_ && !consultando_)
        return r;
    for (const auto& p : cfg_.paginas)
        if (regra(p.visivel))
            r << p.titulo;
    return r;
}

namespace {

QVariantList chaveDe(DataSet& t, const QStringList& campos)
{
    // The values come in the order of campos, which lets them be paired with the same names in
    // Locate or compared with another table's key.
    QVariantList r;
    for (const QString& c : campos)
        r << t[c].Value();
    return r;
}

} // namespace

Table* CadastroLogica::tabelaDoCampo(const CampoCadastro& c)
{
    // A field without a cursor belongs to the screen's main table.
    if (c.cursor.isEmpty())
        return &Tabela;
    const auto it = cfg_.cursores.find(c.cursor);
    // An unknown cursor name raises an error here. A known cursor may still return no table, so
    // callers have to allow for null.
    if (it == cfg_.cursores.end())
        throw ErroBanco(QStringLiteral("Cursor %1 não configurado").arg(c.cursor));
    return it->second.tabela(*this);
}

// Brings the cursor's row into edit state and returns its table. escreveValores calls it once per
// field: the first call finds or creates the row, and later ones get the same row back. Nothing
// here posts it.
Table& CadastroLogica::editaCursor(const QString& nome)
{
    const CursorCadastro& k = cfg_.cursores.at(nome);
    Table* t = k.tabela(*this);
    if (!t)
        throw ErroBanco(QStringLiteral("Cursor %1 não aberto").arg(nome));
    // A cursor without a key is positioned by the screen, so its row is taken as it stands. One
    // already in edit must not move either, or the values written so far would be left on another
    // row.
    if (k.chave.isEmpty() || t->emEdicao())
        return *t;
    const QStringList campos = k.chave.split(QLatin1Char(';'));
    // The key is read from the main table under the same field names, so both tables have to carry
    // these fields.
    const QVariantList chave = chaveDe(Tabela, campos);
    if (!t->Active())
        t->Open();
    if (t->Locate(k.chave, chave)) {
        t->Edit();
    } else {
        // With no row for this key yet, one is started and given the key of the main row, which is
        // what ties the two together.
        t->Append();
        for (int i = 0; i < campos.size(); ++i)
            (*t)[campos[i]].SetValue(chave[i]);
    }
    return *t;
}

void CadastroLogica::CarregaCamposTela()
{
    // A row being inserted counts even when the table holds no other, since an empty table in
    // insert state still has fields to show.
    const bool temLinha = Tabela.Active() && (Tabela.State() == dsInsert || !Tabela.IsEmpty());
    // Each second cursor's row: a keyed one's is the row of the screen's
    // row's key (none when missing), a screen-held one's its current row.
    QHash<QString, Table*> linhas;
    for (const auto& [nome, k] : cfg_.cursores) {
        // Stays null when the cursor has no table or no matching row, or when reading it fails.
        // Each cursor runs in its own guarded call, so one failure is reported and the others
        // still load.
        Table* t = nullptr;
        executaComAviso([&] {
            Table* c = k.tabela(*this);
            if (!c)
                return;
            if (k.chave.isEmpty()) {
                if (c->Active() && (c->State() == dsInsert || !c->IsEmpty()))
                    t = c;
                return;
            }
            if (!temLinha)
                return;
            const QStringList campos = k.chave.split(QLatin1Char(';'));
            const QVariantList chave = chaveDe(Tabela, campos);
            // A cursor in edit is only compared with the key, never moved, so its pending row
            // stays current. Otherwise it is located. A closed cursor is not opened here, unlike
            // in editaCursor.
            if (c->emEdicao() ? chaveDe(*c, campos) == chave : (c->Active() && c->Locate(k.chave, chave)))
                t = c;
        });
        linhas.insert(nome, t);
    }
    for (const auto& c : cfg_.campos) {
        // Bound controls read their field themselves or through mostraValores, so only unbound
        // ones are given a value here.
        if (!c.buffer || c.controle.isEmpty())
            continue;
        DataSet* ds = c.cursor.isEmpty() ? &Tabela : linhas.value(c.cursor);
        const bool temSua = c.cursor.isEmpty() ? temLinha : ds != nullptr;
        Field* f = temSua && !c.campo.isEmpty() ? ds->FindField(c.campo) : nullptr;
        QVariant v;
        // Values are put in the form the controls show: dates as dd/MM/yyyy, which escreveValores
        // parses back, and integers as text.
        if (f && !f->IsNull()) {
            switch (f->DataType()) {
            case TipoCampo::Date:
            case TipoCampo::DateTime: v = f->AsDate().toString(QStringLiteral("dd/MM/yyyy")); break;
            case TipoCampo::Smallint:
            case TipoCampo::Integer:
            case TipoCampo::AutoInc: v = QString::number(f->AsInteger()); break;
            case TipoCampo::Boolean: v = f->AsBoolean(); break;
            // A check box over a field of another type, such as text, still gets a boolean,
            // because its control is set with toBool.
            default: v = c.tipo == TipoControle::Check ? QVariant(f->AsBoolean()) : QVariant(f->AsString());
            }
        } else if (c.tipo == TipoControle::Check) {
            v = false;
        } else if (c.tipo != TipoControle::ComboFixo && c.tipo != TipoControle::Radio
                   && c.tipo != TipoControle::ComboLookup) {
            v = QString();
        }
        // With no field value, a check box gets false and text controls get an empty string. Lists
        // and radios get an invalid value, which makes mostraValores leave a combo box with
        // nothing selected.
        buffer_[c.controle] = v;
    }
    // Called once the whole buffer is filled. The window sets it to mostraValores(false), which
    // copies the new values into the unbound controls.
    if (aoCarregarCampos)
        aoCarregarCampos();
}

void CadastroLogica::escreveValores()
{
    for (const auto& c : cfg_.campos) {
        // A control with no entry in the buffer is skipped, so a value that was never loaded or
        // set does not overwrite the field.
        if (!c.buffer || c.controle.isEmpty() || c.campo.isEmpty() || !buffer_.contains(c.controle))
            continue;
        // A screen-held cursor takes its fields only while the screen holds
        // its row in edit (an account being made with the client, say).
        if (!c.cursor.isEmpty() && cfg_.cursores.at(c.cursor).chave.isEmpty()) {
            Table* t = cfg_.cursores.at(c.cursor).tabela(*this);
            if (!t || !t->emEdicao())
                continue;
        }
        // For a keyed cursor this call also puts the row in edit or appends it. A keyed row is
        // thus created only when some field is really written to it.
        Field& f = c.cursor.isEmpty() ? Tabela[c.campo] : editaCursor(c.cursor)[c.campo];
        const QVariant v = buffer_.value(c.controle);
        // An empty marcado means a true boolean field; otherwise the two configured texts stand
        // for the states, as with "S" and "N" from caixaSN.
        if (c.tipo == TipoControle::Check) {
            if (c.marcado.isEmpty())
                f.SetAsBoolean(v.toBool());
            else
                f.SetAsString(v.toBool() ? c.marcado : c.desmarcado);
            continue;
        }
        // Choices from radios and lists may carry other types than text and are written as they
        // are. What follows is for text only.
        if (v.typeId() != QMetaType::QString) {
            f.SetValue(v);
            continue;
        }
        QString texto = v.toString();
        if (f.DataType() == TipoCampo::Date || f.DataType() == TipoCampo::DateTime) {
            // A mask leaves its separators in an empty date.
            if (texto.trimmed().remove(QLatin1Char('/')).trimmed().isEmpty()) {
                // An untouched date such as "  /  /    " loses its slashes and spaces, comes out
                // empty and clears the field, instead of failing as an invalid date.
                f.Clear();
                continue;
            }
            // Day, month and a four-digit year are required, and the date must exist: "31/02/2024"
            // is refused. The throw ends the loop, with the fields before this one already written
            // to their rows.
            const QDate d = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
            if (!d.isValid())
                throw ErroBanco(QStringLiteral("'%1' is not a valid date").arg(texto));
            f.SetAsDate(d);
            continue;
        }
        // Removes the mask's literals where its save flag is "0"; other masks leave the text
        // unchanged.
        if (c.tipo == TipoControle::Mascara)
            texto = textoGuardado(texto, c.mascara);
        f.SetAsString(texto);
    }
}

bool CadastroLogica::aplicaFiltro()
{
    // The branch and the master are held-equal fields, not text: where they
    // lead the index the list's pages seek straight into their rows.
    QString condicao;
    // Parameters for condicao. The two lists below are a separate pair, each name in iguais
    // matched with the value at the same position in valoresIguais.
    QVariantList valores;
    QStringList iguais;
    QVariantList valoresIguais;
    if (!cfg_.campoFilial.isEmpty() && !cfg_.listaTodasFiliais) {
        // Checked against the table's definition, so a wrong name in the configuration is reported
        // by name. The spelling used from here on is the definition's.
        const DefCampo* f = Tabela.def().campo(cfg_.campoFilial);
        if (!f)
            throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(cfg_.campoFilial, Tabela.def().nome));
        iguais << f->nome;
        valoresIguais << contexto().FilialAtual;
    }
    igualdadesMestre(iguais, valoresIguais);
    filtroExtra(condicao, valores);
    // One reload of an open list, its statements kept when only values change.
    return Tabela.DefineFiltro(condicao, valores, iguais, valoresIguais);
}

void CadastroLogica::reaplicaFiltro()
{
    executaComAviso([&] {
        // In browse state the table stays open. Refresh is called only when aplicaFiltro returns
        // false, so the list is not read a second time after a filter that returned true.
        if (Tabela.State() == dsBrowse) {
            // The open list reads its first page again under the new
            // conditions, in its order: a seek, not a close and an open.
            if (!aplicaFiltro() && Tabela.Active())
                Tabela.Refresh();
            return;
        }
        // In other states the table is closed to change the filter, so its index and whether it
        // was open are noted first. A table that was closed gets the new filter and stays closed.
        const QString indice = Tabela.IndexName();
        const bool aberta = Tabela.Active();
        Tabela.Close();
        aplicaFiltro();
        if (aberta) {
            Tabela.Open();
            // Opening may choose another index under the new conditions; the one in use before is
            // put back.
            if (Tabela.IndexName() != indice)
                TrocaIndiceTabela(Tabela, indice);
        }
    });
    // Outside the guarded call, so the window is brought up to date even when the filter failed
    // and its message was shown.
    if (aoMudarEstado)
        aoMudarEstado();
}

void CadastroLogica::mudaOrdem(int i)
{
    if (i < 0 || i >= int(cfg_.ordens.size()))
        return;
    // The choice is kept even when nothing else happens: a closed table has no index to change
    // now, and an order with campoPrefixo searches with Locate and needs none.
    ordem_ = i;
    if (!Tabela.Active() || !cfg_.ordens[size_t(i)].campoPrefixo.isEmpty())
        return;
    executaComAviso([&] {
        const DefTabela& def = Tabela.def();
        QStringList chave;
        for (const auto& c : def.chave)
            chave << c;
        // The primary key of the current row is read before the index changes, so that the same
        // row can be found again in the new order.
        QVariantList valores;
        const bool temLinha = !Tabela.IsEmpty();
        for (const auto& c : chave)
            valores << (temLinha ? Tabela[c].Value() : QVariant());
        // A refusal becomes a silent stop: executaComAviso catches the abort, and the search for
        // the old row is skipped.
        if (!TrocaIndiceTabela(Tabela, cfg_.ordens[size_t(i)].indice))
            Abort();
        if (temLinha)
            Tabela.Locate(chave.join(QLatin1Char(';')), valores);
    });
}

// True means the search ran without an error, not that a row was found: the results of Locate,
// FindKey and FindNearest are dropped. False means no search was possible, the text gave no key,
// or an error was shown or aborted.
bool CadastroLogica::pesquisa(const QString& texto)
{
    if (cfg_.ordens.empty() || !Tabela.Active())
        return false;
    const OrdemPesquisa& o = cfg_.ordens[size_t(ordem_)];
    // Prefix orders look for the text itself and need no key built from it.
    if (!o.campoPrefixo.isEmpty())
        return executaComAviso([&] { Tabela.Locate(o.campoPrefixo, QVariantList{texto}, loBoth); });
    if (!o.chave)
        return false;
    // Turns the typed text into key values. An empty result means the text does not fit;
    // chaveInteira, for one, has already shown its message by then.
    const std::optional<QVariantList> chave = o.chave(texto);
    if (!chave)
        return false;
    // The branch leads the key only where it leads the index.
    QVariantList valores;
    if (!cfg_.campoFilial.isEmpty() && !cfg_.listaTodasFiliais
        && Tabela.IndexFields().value(0).compare(cfg_.campoFilial, Qt::CaseInsensitive) == 0)
        valores << contexto().FilialAtual;
    // With an index on branch and code, branch 2 and typed code 15 search for {2, 15}. When the
    // index starts with another field the key is just {15}.
    valores += *chave;
    // An exact order goes only to a row with this very key; the others move to the nearest one,
    // which suits a search at each keystroke.
    if (o.exata)
        return executaComAviso([&] { Tabela.FindKey(valores); });
    return executaComAviso([&] { Tabela.FindNearest(valores); });
}

int CadastroLogica::entraPesquisa()
{
    if (cfg_.ordens.empty())
        return 0;
    // Returns 0 when the order has no dialog. Otherwise the dialog runs first and the list then
    // goes back to the first order; o is not used after the change.
    const OrdemPesquisa& o = cfg_.ordens[size_t(ordem_)];
    if (!o.dialogo)
        return 0;
    const int codigo = o.dialogo();
    mudaOrdem(0);
    return codigo;
}

bool CadastroLogica::BotaoConsultarClick()
{
    // Consulting needs access, an open table with a row, and a screen that is neither editing nor
    // consulting already.
    if (!acesso_ || editando_ || consultando_ || !Tabela.Active() || Tabela.IsEmpty())
        return false;
    Modo = QStringLiteral("C");
    // The values are loaded before the state changes, so the pages shown by aoMudarEstado already
    // hold the current row.
    CarregaCamposTela();
    mudaConsulta(true);
    return true;
}

void CadastroLogica::mudaConsulta(bool consultando)
{
    // Set before the callback, because paginasVisiveis and campoHabilitado read this flag when the
    // window refreshes itself.
    consultando_ = consultando;
    if (aoMudarEstado)
        aoMudarEstado();
}

// =============================================================== window

namespace {
/// Follows the table for the controls that are not data-aware widgets.
struct Vigia : ObservadorDataSet {
    std::function<void()> mostra;
    // Unregisters itself when the watcher is destroyed, so the table cannot call a window that is
    // gone.
    VinculoDataSet vinculo{this};
    void avisoDataSet(DataSet&, AvisoDataSet a) override
    {
        // A closed table has no row to show, so the notice of closing is not passed on.
        if (a != AvisoDataSet::Fechou && mostra)
            mostra();
    }
};
} // namespace

QWidget* FormCadastro::controle(const QString& nome) const
{
    // Controls built from the field list are searched first. The fallback finds other children by
    // object name, such as "EdPesquisa", and gives null when there is none.
    for (const auto& [c, w] : controles_)
        if (c->controle == nome)
            return w;
    return findChild<QWidget*>(nome);
}

namespace {

// The value a list control stands on, and the item of a value.
int itemDoValor(const std::vector<OpcaoFixa>& opcoes, const QVariant& v)
{
    // Compared as text, so a number 1 matches an option holding "1". The first of equal options
    // wins, and -1 means none fits.
    for (size_t i = 0; i < opcoes.size(); ++i)
        if (opcoes[i].valor.toString() == v.toString())
            return int(i);
    return -1;
}

} // namespace

void FormCadastro::montaLista(QWidget* pai, QVBoxLayout* raiz)
{
    const ConfigCadastro& cfg = logica_->config();
    if (cfg.ordens.empty())
        return;
    auto* linha = new QHBoxLayout;
    // Two layouts are possible: one edit for each order side by side, or a combo box choosing the
    // order with a single edit. Only the second creates ComboOrdem and EdPesquisa, which stay
    // unset by this branch.
    if (cfg.barraPesquisa) {
        for (size_t i = 0; i < cfg.ordens.size(); ++i) {
            auto* e = new QLineEdit(pai);
            e->setObjectName(QStringLiteral("EdPesquisa") + QString::number(i + 1));
            auto* rotulo = new QLabel(cfg.ordens[i].rotulo, pai);
            rotulo->setBuddy(e);
            linha->addWidget(rotulo);
            // The stretch grows with the position: 1 for the first edit, 2 for the second, so
            // later edits get more of the row.
            linha->addWidget(e, int(i) + 1);
            e->installEventFilter(this);
            // pesquisa works with the logic's current order and is not told which edit was typed
            // in, so the order has to match this edit before typing starts.
            connect(e, &QLineEdit::textEdited, this, [this](const QString& t) {
                if (!t.isEmpty())
                    logica_->pesquisa(t);
            });
            EdsPesquisa << e;
        }
        raiz->addLayout(linha);
        return;
    }
    auto* rotuloOrdem = new QLabel(cfg.rotuloOrdem, pai);
    rotuloOrdem->setObjectName(QStringLiteral("RotuloOrdem"));
    ComboOrdem = new QComboBox(pai);
    ComboOrdem->setObjectName(QStringLiteral("ComboBox1"));
    for (const auto& o : cfg.ordens)
        ComboOrdem->addItem(o.item);
    RotuloPesquisa = new QLabel(pai);
    RotuloPesquisa->setObjectName(QStringLiteral("RotuloPesquisa"));
    EdPesquisa = new QLineEdit(pai);
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    EdPesquisa->installEventFilter(this);
    linha->addWidget(rotuloOrdem);
    linha->addWidget(ComboOrdem);
    linha->addWidget(RotuloPesquisa);
    linha->addWidget(EdPesquisa, 1);
    raiz->addLayout(linha);
    // activated comes only from the user's choice, not from setCurrentIndex, so setting the first
    // item below does not change the order.
    connect(ComboOrdem, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        logica_->mudaOrdem(i);
        RotuloPesquisa->setText(logica_->config().ordens[size_t(i)].rotulo);
        EdPesquisa->setFocus();
    });
    connect(EdPesquisa, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Empty text does not search. When a search returns false, the order may offer a corrected
        // text, which is tried once.
        if (t.isEmpty() || logica_->pesquisa(t))
            return;
        const OrdemPesquisa& o = logica_->config().ordens[size_t(logica_->ordem())];
        if (o.corrige) {
            // setText does not emit textEdited, so the corrected text has to be searched by hand,
            // and this handler does not call itself again.
            EdPesquisa->setText(o.corrige(t));
            if (!EdPesquisa->text().isEmpty())
                logica_->pesquisa(EdPesquisa->text());
        }
    });
    // Must be a valid position in ordens. The label is set right after because no activated signal
    // comes from this call.
    ComboOrdem->setCurrentIndex(cfg.ordemInicial);
    RotuloPesquisa->setText(cfg.ordens[size_t(cfg.ordemInicial)].rotulo);
}

// Walks the field list in order and creates each control, its label and its place on the page.
// Pages and forms must exist first, since each control is created with its page as parent.
void FormCadastro::montaCampos()
{
    const ConfigCadastro& cfg = logica_->config();
    Table* t = &logica_->Tabela;
    // Radios, memos and combo boxes do not follow the table by themselves. This watcher refreshes
    // the bound ones and leaves unbound values alone.
    auto vigia = std::make_unique<Vigia>();
    vigia->mostra = [this] { mostraValores(true); };
    vigia->vinculo.liga(t);
    vigia_ = std::move(vigia);

    // One form layout per page and group, in the order they first appear.
    QHash<QString, QWidget*> paginas;
    QHash<QString, QFormLayout*> formas;
    auto paginaDe = [&](const QString& titulo) -> QWidget* {
        if (!Paginas)
            return PainelEdicao;
        // A field with no page goes to the first page. One naming an unknown page falls back to
        // PainelEdicao.
        const QString nome = titulo.isEmpty() && !cfg.paginas.empty() ? cfg.paginas.front().titulo : titulo;
        return paginas.value(nome, PainelEdicao);
    };
    if (Paginas) {
        for (const auto& p : cfg.paginas) {
            QWidget* aba = nullptr;
            auto* w = new QWidget(Paginas);
            w->setObjectName(QStringLiteral("Pagina_") + p.titulo.simplified());
            new QVBoxLayout(w);
            if (cfg.paginasRolaveis) {
                auto* area = new PaginaRolavel(Paginas);
                area->setObjectName(QStringLiteral("Rolagem_") + p.titulo.simplified());
                area->setWidgetResizable(true);
                area->setFrameShape(QFrame::NoFrame);
                area->setWidget(w);
                aba = area;
            }
            Paginas->addTab(aba ? aba : w, p.titulo);
            // The inner widget is stored, not the scroll area, so fields are laid out on the page
            // itself. The tab may hold either.
            paginas.insert(p.titulo, w);
        }
    } else if (!PainelEdicao->layout()) {
        new QVBoxLayout(PainelEdicao);
        // Without pages the fields sit under the list: they scroll there
        // when the screen is shorter than list and fields together, so the
        // buttons below stay on it.
        if (cfg.paginasRolaveis && layout() && layout()->indexOf(PainelEdicao) >= 0) {
            auto* area = new PaginaRolavel(this);
            area->setObjectName(QStringLiteral("Rolagem_PainelEdicao"));
            area->setWidgetResizable(true);
            area->setFrameShape(QFrame::NoFrame);
            // replaceWidget returns the old layout item, which the caller must delete; the panel
            // itself is not deleted. It has to happen before setWidget moves the panel into the
            // area, while the layout still holds it.
            delete layout()->replaceWidget(PainelEdicao, area);
            area->setWidget(PainelEdicao);
            // Comes after setWidget, since it does nothing while the area has no page.
            area->segueVisibilidade();
            // The list keeps a usable height beside the fields: eight rows
            // at least, the fields scrolling in what is left.
            const int f = 2 * Grade->frameWidth();
            // With a frame of 1, a header of 25, rows of 24 and a scroll bar of 14 pixels, this
            // gives 2 + 25 + 192 + 14 = 233.
            Grade->setMinimumHeight(f + Grade->horizontalHeader()->sizeHint().height() +
                                    8 * Grade->verticalHeader()->defaultSectionSize() +
                                    Grade->horizontalScrollBar()->sizeHint().height());
        }
    }
    auto formaDe = [&](const CampoCadastro& c) -> QFormLayout* {
        QWidget* pagina = paginaDe(c.pagina);
        // The page's address is part of the key, so groups of the same name on two pages get
        // separate forms.
        const QString chave = QString::number(quintptr(pagina)) + QLatin1Char('|') + c.grupo;
        if (QFormLayout* f = formas.value(chave))
            return f;
        // The page must have a box layout; a panel that arrives with its own layout has to respect
        // this too.
        auto* caixa = qobject_cast<QBoxLayout*>(pagina->layout());
        QFormLayout* f = nullptr;
        if (c.grupo.isEmpty()) {
            f = new QFormLayout;
            caixa->addLayout(f);
        } else {
            // A group in brackets is an untitled box whose object name is the text inside:
            // "[PnDados]" becomes a box named PnDados. Other groups show their name as title and
            // get the prefix "Grupo_".
            const bool painel = c.grupo.startsWith(QLatin1Char('[')) && c.grupo.endsWith(QLatin1Char(']'));
            auto* g = new QGroupBox(painel ? QString() : c.grupo, pagina);
            g->setObjectName(painel ? c.grupo.mid(1, c.grupo.size() - 2) : QStringLiteral("Grupo_") + c.grupo.simplified());
            f = new QFormLayout(g);
            caixa->addWidget(g);
        }
        formas.insert(chave, f);
        return f;
    };

    // The row of the last control placed. A field with mesmaLinha joins this row whatever its own
    // page or group, so it must follow its neighbour in the list.
    QHBoxLayout* linhaAnterior = nullptr;
    for (const auto& c : cfg.campos) {
        if (c.tipo == TipoControle::Nenhum || c.controle.isEmpty())
            continue;
        QWidget* pai = paginaDe(c.pagina);
        QWidget* w = nullptr;
        // A field of a second cursor takes its definition from that cursor's table. If the cursor
        // has no table yet, the main table's definition is used.
        const Table* dono = c.cursor.isEmpty() ? nullptr : logica_->tabelaDoCampo(c);
        const DefCampo* def = (dono ? dono : t)->def().campo(c.campo);
        // A configured size comes first, then the defined size of a text field. 0 means no limit.
        const int tamanho = c.tamanho > 0 ? c.tamanho : (def && tipoTexto(def->tipo) ? def->tamanho : 0);
        switch (c.tipo) {
        case TipoControle::Edit:
        case TipoControle::Mascara:
        case TipoControle::Data: {
            QLineEdit* e = nullptr;
            if (c.buffer) {
                e = new QLineEdit(pai);
            } else {
                auto* d = new EditDados(pai);
                d->setDataSource(t);
                d->setDataField(c.campo);
                e = d;
            }
            if (tamanho > 0)
                e->setMaxLength(tamanho);
            // As wide as what it holds: a state or an area code is not a name.
            int caracteres = tamanho > 0 && tamanho < 30 ? tamanho : 0;
            // Other types have no useful size, so a width in characters is set for each: six is
            // enough for -32768 in a Smallint. A memo field gets 0, which sets no maximum.
            if (def && !tipoTexto(def->tipo))
                caracteres = def->tipo == TipoCampo::Smallint                                 ? 6
                             : def->tipo == TipoCampo::Integer                                ? 9
                             : def->tipo == TipoCampo::Date || c.tipo == TipoControle::Data ? 11
                             : def->tipo == TipoCampo::Memo                                 ? 0
                                                                                            : 13;
            else if (c.tipo == TipoControle::Data)
                caracteres = 11;
            if (caracteres > 0) {
                // At most as wide as what it holds; a crowded row may take
                // it down to a few characters, never the wide ones beside it.
                const int letra = e->fontMetrics().averageCharWidth();
                // With letters 7 pixels wide, 20 characters give 21 * 7 + 16 = 163 at most and 65
                // at least. Two characters count as three: 4 * 7 + 16 = 44 for both, a fixed
                // width. The maximum also makes esticavel return 0, so the control does not grow
                // with its row.
                const int largura = letra * (std::max(caracteres, 3) + 1) + 16;
                e->setMaximumWidth(largura);
                e->setMinimumWidth(std::min(largura, letra * 7 + 16));
            } else if (tamanho >= 30) {
                // A long text keeps room for a readable part of it.
                e->setMinimumWidth(e->fontMetrics().averageCharWidth() * 22 + 16);
            }
            if (c.tipo == TipoControle::Mascara)
                e->setInputMask(mascaraQt(c.mascara));
            else if (c.tipo == TipoControle::Data)
                e->setInputMask(mascaraQt(c.mascara.isEmpty() ? QStringLiteral("90/90/0000;1;_") : c.mascara));
            e->setReadOnly(c.somenteLeitura);
            if (c.oculto)
                e->setEchoMode(QLineEdit::Password);
            // The handlers keep this pointer, as controles_ does, so the field list in the
            // configuration must not change or move while the window lives.
            const CampoCadastro* pc = &c;
            connect(e, &QLineEdit::textEdited, this, [this, e, pc](const QString& texto) {
                const QString novo = aplicaCaixa(texto, pc->caixa, logica_->maiusculas);
                // setText puts the cursor at the end, so its position is saved and restored;
                // otherwise typing in the middle of a text would jump. It does not emit
                // textEdited, so there is no loop.
                if (novo != texto) {
                    const int pos = e->cursorPosition();
                    e->setText(novo);
                    e->setCursorPosition(pos);
                }
            });
            w = e;
            break;
        }
        case TipoControle::Memo: {
            // Enter makes a new line in a memo, Tab leaves it: a tab
            // character is no clerk's input in these notes.
            auto* m = new QPlainTextEdit(pai);
            m->setTabChangesFocus(true);
            w = m;
            break;
        }
        case TipoControle::Check:
            if (c.buffer) {
                w = new QCheckBox(c.rotulo, pai);
            } else {
                auto* k = new CheckDados(c.rotulo, pai);
                k->setDataSource(t);
                k->setDataField(c.campo);
                w = k;
            }
            break;
        case TipoControle::Radio: {
            auto* g = new QGroupBox(c.rotulo, pai);
            auto* caixa = new QVBoxLayout(g);
            auto* grupo = new QButtonGroup(g);
            for (size_t i = 0; i < c.opcoes.size(); ++i) {
                auto* r = new QRadioButton(c.opcoes[i].texto, g);
                caixa->addWidget(r);
                // The button's id is its position in opcoes, which the click handler uses to find
                // the value.
                grupo->addButton(r, int(i));
            }
            const CampoCadastro* pc = &c;
            connect(grupo, &QButtonGroup::idClicked, this, [this, pc](int i) {
                const QVariant v = pc->opcoes[size_t(i)].valor;
                // An unbound choice waits in the buffer for escreveValores. A bound one goes to
                // the field at once through escreveTexto, which may ask about a held row or abort.
                if (pc->buffer)
                    logica_->defineValor(pc->controle, v);
                else
                    executaComAviso([&] { escreveTexto(logica_->Tabela[pc->campo], v.toString()); });
            });
            w = g;
            break;
        }
        case TipoControle::ComboFixo:
        case TipoControle::ComboLookup: {
            auto* cb = new CaixaLista(pai);
            cb->largura = c.larguraLista;
            if (c.recarregaAoAbrir && c.tipo == TipoControle::ComboLookup)
                cb->antesDeAbrir = [this, cb, pc = &c] {
                    // Refilling the list loses the selection, so the value is kept and looked up
                    // again afterwards. If it is no longer in the list, nothing is selected.
                    const QVariant atual = cb->currentData();
                    carregaLista(*pc, cb);
                    cb->setCurrentIndex(cb->findData(atual));
                };
            for (const auto& o : c.opcoes)
                cb->addItem(o.texto, o.valor);
            const CampoCadastro* pc = &c;
            connect(cb, qOverload<int>(&QComboBox::activated), this, [this, cb, pc](int i) {
                if (i < 0)
                    return;
                const QVariant v = cb->itemData(i);
                if (pc->buffer)
                    logica_->defineValor(pc->controle, v);
                else
                    executaComAviso([&] { escreveTexto(logica_->Tabela[pc->campo], v.toString()); });
                // If the write was refused, the field still has its old value, and this brings the
                // box back to it. Unbound controls are not touched.
                mostraValores(true);
            });
            w = cb;
            break;
        }
        case TipoControle::Nenhum:
            break;
        }
        if (!w)
            continue;
        // The object name is what lets controle find the widget through findChild.
        w->setObjectName(c.controle);
        if (!c.dica.isEmpty())
            w->setToolTip(c.dica);
        controles_.emplace_back(&c, w);
        // Check boxes and radio groups carry the label in themselves.
        const bool rotuloAParte = c.tipo != TipoControle::Check && c.tipo != TipoControle::Radio;
        QLabel* rotulo = rotuloAParte && !c.rotulo.isEmpty() ? new QLabel(c.rotulo, pai) : nullptr;
        if (rotulo) {
            rotulos_.insert(c.controle, rotulo);
            rotulo->setObjectName(QStringLiteral("Rotulo") + c.controle);
        }
        if (c.mesmaLinha && linhaAnterior) {
            if (rotulo)
                linhaAnterior->addWidget(rotulo);
            linhaAnterior->addWidget(w, esticavel(w));
            // Controls sharing a row also share this entry, so whoever uses the row through one of
            // them affects its neighbours.
            linhas_.insert(c.controle, linhaAnterior);
            continue;
        }
        linhaAnterior = new QHBoxLayout;
        linhas_.insert(c.controle, linhaAnterior);
        linhaAnterior->addWidget(w, esticavel(w));
        if (rotulo)
            formaDe(c)->addRow(rotulo, linhaAnterior);
        else
            formaDe(c)->addRow(QString(), linhaAnterior);
    }
    if (Paginas) {
        // The stretch goes in last, after the fields, and keeps them at the top of a tall page.
        for (QWidget* p : paginas)
            if (auto* caixa = qobject_cast<QBoxLayout*>(p->layout()))
                caixa->addStretch(1);
    }
    // Set only now that the controls exist. The false makes the unbound controls take their
    // freshly loaded values as well.
    logica_->aoCarregarCampos = [this] { mostraValores(false); };
}

void FormCadastro::carregaListas()
{
    for (const auto& [c, w] : controles_)
        if (c->tipo == TipoControle::ComboLookup && !c->tabelaLookup.isEmpty())
            carregaLista(*c, static_cast<QComboBox*>(w));
    // Filling a list changes its selection, so bound boxes are put back on their field's value.
    // Unbound ones wait for the next CarregaCamposTela.
    mostraValores(true);
}

void FormCadastro::carregaLista(const CampoCadastro& c, QComboBox* cb)
{
    if (c.tabelaLookup.isEmpty())
        return;
    const ConfigCadastro& cfg = logica_->config();
    executaComAviso([&] {
        Banco& b = logica_->Tabela.banco();
        const DefTabela& def = Catalogo::global().obtem(c.tabelaLookup);
        b.garanteTabela(def);
        const DefCampo* chave = def.campo(c.chaveLookup);
        const DefCampo* descricao = def.campo(c.descricaoLookup);
        // Both fields must exist in the table's definition. The error is shown by the guarded
        // call, and the box keeps its old items.
        if (!chave || !descricao)
            throw ErroBanco(QStringLiteral("Campos da lista inexistentes em %1").arg(def.nome));
        QString sql = QStringLiteral("SELECT %1, %2 FROM %3").arg(b.nomeSql(chave->nome), b.nomeSql(descricao->nome), b.nomeSql(def.nome));
        QVariantList valores;
        // The lookup may name its own branch field; otherwise the screen's is tried. A table
        // without that field is not filtered by branch.
        const QString campoFilial = c.campoFilialLookup.isEmpty() ? cfg.campoFilial : c.campoFilialLookup;
        if (const DefCampo* filial = campoFilial.isEmpty() ? nullptr : def.campo(campoFilial)) {
            sql += QStringLiteral(" WHERE %1 = ?").arg(b.nomeSql(filial->nome));
            // A filialLookup of zero or more fixes the branch; a negative one means the current
            // branch.
            valores << (c.filialLookup >= 0 ? c.filialLookup : contexto().FilialAtual);
        }
        // The parentheses keep an OR inside the condition from undoing the branch filter: "A = 1
        // OR B = 2" is added as " AND (A = 1 OR B = 2)". The condition enters the statement as
        // written, so it must be valid SQL by itself.
        if (!c.condicaoLookup.isEmpty())
            sql += (valores.isEmpty() ? QStringLiteral(" WHERE (%1)") : QStringLiteral(" AND (%1)")).arg(c.condicaoLookup);
        // Names that the table does not have are left out; if none remains, the list is ordered by
        // description.
        QStringList ordem;
        for (const QString& o : c.ordemLookup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (const DefCampo* k = def.campo(o))
                ordem << b.nomeSql(k->nome);
        sql += QStringLiteral(" ORDER BY %1").arg(ordem.isEmpty() ? b.nomeSql(descricao->nome) : ordem.join(QStringLiteral(", ")));
        QSqlQuery q = b.executa(sql, valores);
        // Cleared only after the query has succeeded, so a failure leaves the old list in place.
        cb->clear();
        // The key always goes in as the item's data. With chaveNaLista it is also shown: key 7 and
        // "Centro" read "Centro - 7".
        while (q.next())
            cb->addItem(c.chaveNaLista ? q.value(1).toString() + QStringLiteral(" - ") + q.value(0).toString() : q.value(1).toString(),
                        q.value(0));
    });
}

void FormCadastro::mostraValores(bool soLigados)
{
    Table& t = logica_->Tabela;
    const bool temLinha = t.Active() && (t.State() == dsInsert || !t.IsEmpty());
    for (const auto& [c, w] : controles_) {
        // What is typed into an unbound control stays until the values
        // are loaded again.
        if (soLigados && c->buffer)
            continue;
        QVariant v;
        // Bound edits and check boxes are data-aware and show their field themselves, so no value
        // is read for them. Bound memos, radios and lists get theirs from the current row, or an
        // empty value without one.
        if (c->buffer)
            v = logica_->valor(c->controle);
        else if (temLinha && c->tipo != TipoControle::Edit && c->tipo != TipoControle::Mascara
                 && c->tipo != TipoControle::Data && c->tipo != TipoControle::Check)
            v = t.FindField(c->campo) ? t[c->campo].Value() : QVariant();
        switch (c->tipo) {
        case TipoControle::Edit:
        case TipoControle::Mascara:
        case TipoControle::Data:
            if (c->buffer)
                static_cast<QLineEdit*>(w)->setText(v.toString());
            break;
        case TipoControle::Memo:
            static_cast<QPlainTextEdit*>(w)->setPlainText(v.toString());
            break;
        case TipoControle::Check:
            if (c->buffer)
                static_cast<QCheckBox*>(w)->setChecked(v.toBool());
            break;
        case TipoControle::Radio: {
            const int i = itemDoValor(c->opcoes, v);
            // The buttons come in the order montaCampos created them, so position k here is option
            // k.
            const auto botoes = w->findChildren<QRadioButton*>();
            for (int k = 0; k < botoes.size(); ++k) {
                botoes[k]->setAutoExclusive(false);
                botoes[k]->setChecked(k == i);
                botoes[k]->setAutoExclusive(true);
            }
            break;
        }
        case TipoControle::ComboFixo:
        case TipoControle::ComboLookup: {
            auto* cb = static_cast<QComboBox*>(w);
            // An invalid or null value selects nothing, instead of staying on the item of the
            // previous row.
            cb->setCurrentIndex(v.isValid() && !v.isNull() ? cb->findData(v.toString()) : -1);
            // The first lookup uses text, while the items may hold numbers from the query. This
            // second pass compares both sides as text, so "5" finds an item holding 5.
            if (cb->currentIndex() < 0 && v.isValid()) {
                for (int k = 0; k < cb->count(); ++k)
                    if (cb->itemData(k).toString() == v.toString())
                        cb->setCurrentIndex(k);
            }
            break;
        }
        case TipoControle::Nenhum:
            break;
        }
    }
}

void FormCadastro::mostraCampos()
{
    for (const auto& [c, w] : controles_) {
        const bool visivel = logica_->campoVisivel(*c);
        w->setVisible(visivel);
        w->setEnabled(logica_->campoHabilitado(*c));
        if (QLabel* r = rotulos_.value(c->controle))
            r->setVisible(visivel);
    }
    if (!Paginas)
        return;
    const EstadoTela e = logica_->estado();
    const QStringList visiveis = logica_->paginasVisiveis();
    // Tab 0 is the list. The others are matched by their title, so a tab's text must stay equal to
    // the title in the configuration.
    const auto visivel = [&](int i) { return i == 0 ? e.lista : visiveis.contains(Paginas->tabText(i)); };
    // Pages shown first, the page to stand on chosen, pages hidden last:
    // hiding the current page makes the tab widget step to a neighbour
    // still shown, which a screen takes for the clerk's own choice (the
    // service order's "Itens" stepped onto "Complemento" and went back).
    for (int i = 0; i < Paginas->count(); ++i)
        if (visivel(i))
            Paginas->setTabVisible(i, true);
    // The current page is kept if it is still shown. Coming from the list, or from a page now
    // hidden, the first visible one after tab 0 is taken; if there is none, -1 leaves the current
    // page alone.
    int alvo = Paginas->currentIndex();
    if (e.lista)
        alvo = 0;
    else if (alvo <= 0 || !visivel(alvo)) {
        alvo = -1;
        for (int i = 1; i < Paginas->count() && alvo < 0; ++i)
            if (visivel(i))
                alvo = i;
    }
    if (alvo >= 0)
        Paginas->setCurrentIndex(alvo);
    for (int i = 0; i < Paginas->count(); ++i)
        if (!visivel(i))
            Paginas->setTabVisible(i, false);
}

bool FormCadastro::gravaEdicoes()
{
    // Bound edits the user changed are confirmed first. The first one refused ends the method with
    // false, before any unbound value is copied to the buffer.
    for (auto* e : PainelEdicao->findChildren<EditDados*>())
        if (e->isModified() && !e->confirmaTexto())
            return false;
    if (Paginas)
        for (auto* e : Paginas->findChildren<EditDados*>())
            if (e->isModified() && !e->confirmaTexto())
                return false;
    for (const auto& [c, w] : controles_) {
        if (!c->buffer)
            continue;
        switch (c->tipo) {
        case TipoControle::Edit:
        case TipoControle::Mascara:
        case TipoControle::Data:
            // The text of a masked edit still has its separators here; escreveValores removes them
            // where the mask asks for it. This method therefore has to run before escreveValores.
            logica_->defineValor(c->controle, static_cast<QLineEdit*>(w)->text());
            break;
        case TipoControle::Memo:
            logica_->defineValor(c->controle, static_cast<QPlainTextEdit*>(w)->toPlainText());
            break;
        case TipoControle::Check:
            logica_->defineValor(c->controle, static_cast<QCheckBox*>(w)->isChecked());
            break;
        default:
            break; // lists write their value when chosen
        }
    }
    return true;
}

// The result is not needed: when consulting starts, the logic reports it through aoMudarEstado.
void FormCadastro::BotaoConsultarClick() { logica_->BotaoConsultarClick(); }

void FormCadastro::BotaoImprimirClick()
{
    const ConfigCadastro& cfg = logica_->config();
    // Disabled while the report runs, so a second click cannot start it again.
    BotaoImprimir->setEnabled(false);
    ImprimeRelatorioPadronizado(cfg.tituloRelatorio, *Grade, cfg.nomeForm, logica_->Tabela);
    BotaoImprimir->setEnabled(true);
}

void FormCadastro::ColunasdoGridRestaurarPadro1Click()
{
    // The same setting is handed to the restore and decides whether the window closes afterwards.
    RestauraPadraoColunasGrid(*Grade, salvaColunas_, logica_->config().avisoTelaSeraFechada);
    if (logica_->config().avisoTelaSeraFechada)
        close();
}

} // namespace krav
