/*
 * Saves and restores the look of screens through ini files: window placement with chosen control
 * values, and the order, width and visibility of grid columns. For a window, restoring reads the
 * file, applies it and then checks the result against the screen and the menu strip, and an event
 * filter owned by the window writes it back later. For a grid, the header view is turned into a
 * list of columns and back, and a stored list is checked in full before the header changes. The
 * column chooser works on the header alone, so its choice reaches the file when the grid's columns
 * are next saved.
 */
#include "print/layouts.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace krav {

namespace {

QString pastaDaEstacao(const QString& nome)
{
    // Asked at every opening of a screen: the case-blind search and the
    // folder's creation run once per station folder, the answer is kept.
    struct Feita {
        QString estacao, nome, pasta;
    };
    thread_local std::vector<Feita> feitas;
    // The station folder is read anew and is part of the comparison, so a change of station misses
    // the old answers.
    const QString estacao = caminhos::estacao();
    for (const Feita& f : feitas)
        if (f.nome == nome && f.estacao == estacao)
            return f.pasta;
    const QString pasta = caminhos::resolveSemCaixa(estacao, nome);
    // A folder that could not be made is returned but not remembered, so the next call tries
    // again.
    if (QDir().mkpath(pasta)) {
        // At sixteen entries the oldest gives way, which keeps the linear search short.
        if (feitas.size() >= 16)
            feitas.erase(feitas.begin());
        feitas.push_back({estacao, nome, pasta});
    }
    return pasta;
}

QString arquivoForm(const QString& nomeForm)
{
    return caminhos::resolveSemCaixa(DiretorioIni(), nomeForm + QStringLiteral(".ini"));
}

} // namespace

QString DiretorioIni()
{
    QString& d = contexto().DiretorioIni;
    d = pastaDaEstacao(QStringLiteral("ini"));
    return d;
}

QString DiretorioRelCfg()
{
    QString& d = contexto().DiretorioRelCfg;
    d = pastaDaEstacao(QStringLiteral("RelCfg"));
    return d;
}

QString arquivoColunasGrid(const QTableView& grade)
{
    return caminhos::resolveSemCaixa(DiretorioIni(), grade.objectName() + QStringLiteral(".ini"));
}

// ---- column collections ----------------------------------------------------

QString campoDaColuna(const QAbstractItemModel& modelo, int coluna)
{
    const QString campo = modelo.headerData(coluna, Qt::Horizontal, PapelNomeCampo).toString();
    if (!campo.isEmpty())
        return campo;
    return modelo.headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
}

ColunasGrid colunasDaGrade(const QTableView& grade)
{
    ColunasGrid r;
    const QAbstractItemModel* m = grade.model();
    if (!m)
        return r;
    const QHeaderView* h = grade.horizontalHeader();
    // Walks the positions on screen and asks for the model column at each, so the list's order is
    // the order shown. A hidden section reports size 0, and that is the width recorded for it.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logica = h->logicalIndex(visual);
        r.append({campoDaColuna(*m, logica), m->headerData(logica, Qt::Horizontal).toString(),
                  h->sectionSize(logica), !h->isSectionHidden(logica)});
    }
    return r;
}

// Works in two passes: the first matches names to model columns without touching the header, the
// second moves, sizes and hides. A strict refusal therefore leaves the grid as it was.
bool aplicaColunas(QTableView& grade, const ColunasGrid& colunas, bool estrito)
{
    const QAbstractItemModel* m = grade.model();
    if (!m)
        return false;
    QHash<QString, int> porCampo;
    for (int c = 0; c < m->columnCount(); ++c)
        porCampo.insert(campoDaColuna(*m, c).toLower(), c);

    // Model columns in the order the collection gives them.
    QList<int> ordem;
    // Model columns already claimed; a second entry for the same field is a refusal when strict
    // and is skipped otherwise.
    QSet<int> vistas;
    for (const ColunaGrid& col : colunas) {
        const auto it = porCampo.constFind(col.campo.toLower());
        if (it == porCampo.cend() || vistas.contains(*it)) {
            if (estrito)
                return false;
            // The placeholder keeps this list in step with the collection, since the second pass
            // reads both by the same index.
            ordem.append(-1);
            continue;
        }
        ordem.append(*it);
        vistas.insert(*it);
    }
    // Catches columns the collection leaves out: with five in the model and four distinct ones
    // named, 4 differs from 5 and the collection is refused.
    if (estrito && (colunas.size() != m->columnCount() || vistas.size() != m->columnCount()))
        return false;

    QHeaderView* h = grade.horizontalHeader();
    int visual = 0;
    for (int i = 0; i < colunas.size(); ++i) {
        const int logica = ordem.at(i);
        if (logica < 0)
            continue;
        // moveSection takes screen positions, and earlier moves shift them, so the current one is
        // looked up each time. For columns 0, 1, 2 wanted as 2, 0, 1, column 2 goes from position
        // 2 to 0, and column 0 is then found at 1, already in place.
        h->moveSection(h->visualIndex(logica), visual++);
        // Width 0 is what a hidden column was recorded with; skipping it keeps the width the
        // header already has for when the column is shown again.
        if (colunas.at(i).largura > 0)
            h->resizeSection(logica, colunas.at(i).largura);
        h->setSectionHidden(logica, !colunas.at(i).visivel);
    }
    // Reached with something to hide in lenient mode only; the moves above have already pushed
    // these columns behind the named ones.
    for (int c = 0; c < m->columnCount(); ++c)
        if (!vistas.contains(c))
            h->setSectionHidden(c, true);
    return true;
}

bool gravaColunas(const QString& arquivo, const ColunasGrid& colunas)
{
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    // Starting from no file keeps entries of an earlier, longer collection from staying behind the
    // new ones.
    QFile::remove(arquivo);
    QSettings s(arquivo, QSettings::IniFormat);
    s.beginWriteArray(QStringLiteral("Colunas"), int(colunas.size()));
    for (int i = 0; i < colunas.size(); ++i) {
        const ColunaGrid& c = colunas.at(i);
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("Campo"), c.campo);
        s.setValue(QStringLiteral("Titulo"), c.titulo);
        s.setValue(QStringLiteral("Largura"), c.largura);
        s.setValue(QStringLiteral("Posicao"), i);
        s.setValue(QStringLiteral("Visivel"), c.visivel);
    }
    s.endArray();
    // The write is forced here so that the status read next covers it; otherwise it would happen
    // when the object is destroyed, after the result was returned.
    s.sync();
    return s.status() == QSettings::NoError;
}

// One bad entry voids the whole file, since a partial collection could not pass the strict check
// anyway. The caller gets either a complete list in position order or nothing.
std::optional<ColunasGrid> leColunas(const QString& arquivo)
{
    if (!QFileInfo(arquivo).isFile())
        return std::nullopt;
    QSettings s(arquivo, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return std::nullopt;
    const int n = s.beginReadArray(QStringLiteral("Colunas"));
    if (n <= 0)
        return std::nullopt;
    QList<std::pair<int, ColunaGrid>> lidas;
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        bool okL = false, okP = false;
        ColunaGrid c;
        c.campo = s.value(QStringLiteral("Campo")).toString();
        c.titulo = s.value(QStringLiteral("Titulo")).toString();
        c.largura = s.value(QStringLiteral("Largura")).toInt(&okL);
        const int posicao = s.value(QStringLiteral("Posicao")).toInt(&okP);
        const QVariant vis = s.value(QStringLiteral("Visivel"));
        // A missing number fails its conversion and is caught by the flags. The visibility is
        // tested for presence, because a missing value would otherwise read as false and hide the
        // column. Width 0 is accepted, as hidden columns are stored that way.
        if (c.campo.isEmpty() || !okL || !okP || c.largura < 0 || !vis.isValid())
            return std::nullopt;
        c.visivel = vis.toBool();
        lidas.append({posicao, c});
    }
    s.endArray();
    // The stored position decides the order, not the place in the array: entries with positions 2,
    // 0, 1 come out as second, third, first. Equal positions keep their order in the file.
    std::stable_sort(lidas.begin(), lidas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ColunasGrid r;
    for (auto& [p, c] : lidas)
        r.append(c);
    return r;
}

// ---- forms ---------------------------------------------------------------

namespace {

// The numbers are what the WindowState key holds in the file, so they must not change. Saving
// writes 0 or 2; on reading, a value other than 2 leaves the window state alone.
enum EstadoJanela { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// Writes the placement back as the window goes away, as the form-storage
// component of each screen did.
class GuardaPosicao : public QObject {
public:
    // The form is the parent, so this object lives exactly as long as the form needs it and no
    // caller has to delete it. The controls are held through QPointer because a screen may destroy
    // one of them earlier.
    GuardaPosicao(const QString& nome, QWidget& form, const QList<QWidget*>& guardados)
        : QObject(&form), nome_(nome), form_(&form)
    {
        for (QWidget* w : guardados)
            guardados_.append(w);
        form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        // The filter runs before the form handles the event, so a close the form then refuses has
        // still been saved. A close followed by a hide writes twice, the later state replacing the
        // earlier.
        if (alvo == form_ && (e->type() == QEvent::Hide || e->type() == QEvent::Close)) {
            QList<QWidget*> vivos;
            for (const auto& w : guardados_)
                if (w)
                    vivos.append(w);
            SalvaPosicaoForm(nome_, *form_, vivos);
        }
        // The event goes on to the form; returning true would stop it from closing or hiding
        // normally.
        return false;
    }

private:
    QString nome_;
    QWidget* form_;
    QList<QPointer<QWidget>> guardados_;
};

// The property Qt marks as the one the user edits, such as the text of a QLineEdit or the checked
// state of a QCheckBox. It is invalid for a class that declares none, which callers test.
QMetaProperty propriedadeDoUsuario(const QWidget& w)
{
    return w.metaObject()->userProperty();
}

} // namespace

// Size is settled before position. On a 1920x1080 screen with a strip 100 high at the top, an
// 800x1200 window of least height 300 gets 980 of height and sits at y 100. With a least height of
// 1000 it keeps 1000 and moves up to y 80, covering 20 pixels of the strip.
QRect abaixoDaFaixaDeMenu(const QRect& faixa, const QSize& tamanho, const QSize& minimo, const QRect& tela)
{
    const int largura = std::min(tamanho.width(), std::max(minimo.width(), tela.width()));
    const int topo = std::max(faixa.bottom() + 1, tela.top());
    // QRect's bottom() is the last pixel inside, hence the + 1 here and in the lines around.
    const int altura = std::min(tamanho.height(), std::max(minimo.height(), tela.bottom() + 1 - topo));
    // The inner max keeps the upper bound from falling below the lower one when the window is
    // wider than the screen, which std::clamp does not allow; such a window starts at the left
    // edge.
    const int x = std::clamp(faixa.left(), tela.left(), std::max(tela.left(), tela.right() + 1 - largura));
    const int y = std::max(tela.top(), std::min(topo, tela.bottom() + 1 - altura));
    return QRect(x, y, largura, altura);
}

namespace {

// A frame off the screen: its corner, or an edge past one it could be
// kept within (a window whose least size is wider or taller than the
// screen cannot help passing it).
bool saiDaTela(const QRect& q, const QSize& minimo, const QRect& tela)
{
    return !tela.contains(q.topLeft()) || (q.right() > tela.right() && minimo.width() <= tela.width()) ||
           (q.bottom() > tela.bottom() && minimo.height() <= tela.height());
}

} // namespace

std::optional<QRect> lugarAoAbrir(const std::optional<QRect>& posta, const QSize& quadro, const QSize& minimo,
                                  const std::optional<QRect>& faixa, const QRect& tela)
{
    // Two cases stay untouched: a placement that does not fall off the screen, and no placement
    // while no strip is shown.
    if (posta ? !saiDaTela(*posta, minimo, tela) : !faixa)
        return std::nullopt;
    // Without a strip an empty rectangle at the screen's corner stands in; its bottom lies above
    // the screen's top, so the callee settles on that top.
    return abaixoDaFaixaDeMenu(faixa.value_or(QRect(tela.topLeft(), QSize())), posta ? posta->size() : quadro, minimo, tela);
}

namespace {

// The program's menu strip: the main window with a menu bar shown.
const QMainWindow* faixaDeMenu(const QWidget& exceto)
{
    // The window being placed is left out, otherwise the main window would be sent below itself.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (const auto* m = qobject_cast<const QMainWindow*>(w);
            m && m != &exceto && m->isVisible() && m->menuWidget() && m->menuWidget()->isVisible())
            return m;
    return nullptr;
}

} // namespace

void colocaNaTela(QWidget& form)
{
    // Child widgets have no place of their own on the screen, and a maximized or full-screen
    // window takes its size from the system.
    if (!form.isWindow() || (form.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QMainWindow* faixa = faixaDeMenu(form);
    // With no strip to keep clear, where the window stands now is its place.
    const bool posta = form.testAttribute(Qt::WA_Moved) || !faixa;
    // Moving such a dialog here would mark it as moved, and Qt would no longer centre it over its
    // parent.
    if (!posta && qobject_cast<QDialog*>(&form) && form.parentWidget())
        return;
    // While a strip is shown its screen is the measure, not the one the form is on.
    const QScreen* tela = faixa ? faixa->screen() : form.screen();
    if (!tela)
        return;
    const QRect quadro = form.frameGeometry();
    const std::optional<QRect> lugar =
        lugarAoAbrir(posta ? std::optional<QRect>(quadro) : std::nullopt, quadro.size(),
                     form.minimumSizeHint().expandedTo(form.minimumSize()),
                     faixa ? std::optional<QRect>(faixa->frameGeometry()) : std::nullopt, tela->availableGeometry());
    if (!lugar)
        return;
    // The frame's place and the window's own size, title bar aside; a size
    // that fits is not set (a screen sizes itself at its show unless resized).
    form.move(lugar->topLeft());
    // The calculation is in frame sizes but resize() takes the inner one, so the decoration is
    // subtracted. A frame of 810x640 around 800x600 has 10x40 of it; a target frame of 810x500
    // gives an inner size of 800x460.
    if (lugar->size() != quadro.size())
        form.resize(lugar->size() - (quadro.size() - form.size()));
}

void RestauraPosicaoForm(const QString& nomeForm, QWidget& form, const QList<QWidget*>& guardados)
{
    const QString arquivo = arquivoForm(nomeForm);
    if (!QFileInfo(arquivo).isFile()) {
        colocaNaTela(form);
        return;
    }
    QSettings s(arquivo, QSettings::IniFormat);
    s.beginGroup(nomeForm);
    bool okX = false, okY = false, okL = false, okA = false;
    const int x = s.value(QStringLiteral("Left")).toInt(&okX);
    const int y = s.value(QStringLiteral("Top")).toInt(&okY);
    const int l = s.value(QStringLiteral("Width")).toInt(&okL);
    const int a = s.value(QStringLiteral("Height")).toInt(&okA);
    // Position and size are each applied as a pair; half a pair is ignored and the window keeps
    // what it has.
    if (okX && okY)
        form.move(x, y);
    if (okL && okA && l > 0 && a > 0)
        form.resize(l, a);
    const int estado = s.value(QStringLiteral("WindowState"), int(wsNormal)).toInt();
    // Set after move and resize, so that the stored placement is the one the window returns to
    // when it leaves the maximized state.
    if (estado == wsMaximized)
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
    for (QWidget* w : guardados) {
        if (!w || w->objectName().isEmpty() || !s.contains(w->objectName()))
            continue;
        const QMetaProperty p = propriedadeDoUsuario(*w);
        // Ini values come back as text, and the property write converts them to its own type. The
        // control's change signals may fire here, so the slots connected to them must be ready
        // before the restore.
        if (p.isValid() && p.isWritable())
            p.write(w, s.value(w->objectName()));
    }
    s.endGroup();
    // Runs last because it judges the restored placement: move() above has marked the window as
    // moved, so it counts as placed and shifts only if it falls off the screen.
    colocaNaTela(form);
}

void SalvaPosicaoForm(const QString& nomeForm, const QWidget& form, const QList<QWidget*>& guardados)
{
    QSettings s(arquivoForm(nomeForm), QSettings::IniFormat);
    s.beginGroup(nomeForm);
    // The normal placement is kept even while maximized, so restoring the
    // window later brings back the size the user gave it.
    const QRect g = form.isMaximized() ? form.normalGeometry() : form.geometry();
    // Left and Top are the frame's corner, as move() takes them back: the
    // inner corner, read back as the frame's, walked the window down by its
    // title bar at every opening.
    const QPoint canto = g.topLeft() - (form.geometry().topLeft() - form.pos());
    // With the inner corner at 100,130 and a title bar of 30 pixels, the values stored are 100 and
    // 100.
    s.setValue(QStringLiteral("Left"), canto.x());
    s.setValue(QStringLiteral("Top"), canto.y());
    s.setValue(QStringLiteral("Width"), g.width());
    s.setValue(QStringLiteral("Height"), g.height());
    // A minimized window is stored as normal, so it does not reopen minimized.
    s.setValue(QStringLiteral("WindowState"), form.isMaximized() ? int(wsMaximized) : int(wsNormal));
    for (QWidget* w : guardados) {
        if (!w || w->objectName().isEmpty())
            continue;
        const QMetaProperty p = propriedadeDoUsuario(*w);
        if (p.isValid())
            s.setValue(w->objectName(), p.read(w));
    }
    s.endGroup();
}

// Restoring comes first, so the filter is not yet there to write during it. The saver looks
// unowned here but belongs to the form from its constructor on.
void ConfiguraPosicaoForm(const QString& nomeForm, QWidget& form, const QList<QWidget*>& guardados)
{
    RestauraPosicaoForm(nomeForm, form, guardados);
    new GuardaPosicao(nomeForm, form, guardados);
}

// ---- grids ---------------------------------------------------------------

bool RestauraColunasGrid(QTableView& grade)
{
    const QString arquivo = arquivoColunasGrid(grade);
    if (!QFileInfo(arquivo).exists())
        return false;
    // Checked in full before the grid is touched: a file of an older design
    // of the screen must not leave the grid half arranged.
    const auto colunas = leColunas(arquivo);
    // A file of six columns fails the strict check once the screen has seven. The grid is still
    // untouched at that point, and removing the file spares the next opening the same failure.
    if (!colunas || !aplicaColunas(grade, *colunas, true)) {
        QFile::remove(arquivo);
        return false;
    }
    return true;
}

void SalvaColunasGrid(bool salvar, const QTableView& grade)
{
    if (salvar)
        gravaColunas(arquivoColunasGrid(grade), colunasDaGrade(grade));
}

void ApagaColunasGrid(const QTableView& grade)
{
    const QString arquivo = arquivoColunasGrid(grade);
    if (QFileInfo(arquivo).exists())
        QFile::remove(arquivo);
}

void RestauraPadraoColunasGrid(const QTableView& grade, bool& salvar, bool fecha)
{
    ApagaColunasGrid(grade);
    salvar = false;
    // The flag picks the wording alone; closing the screen is left to the caller.
    dialogos().mostra(fecha ? QStringLiteral("Para concluir esta alteração, a tela será fechada!!!")
                            : QStringLiteral("Para concluir esta alteração, a tela deverá ser fechada!!!"));
}

// ---- column chooser --------------------------------------------------------

namespace {

// Lists the grid's columns with a check box each and reads the header without changing it. The
// caller applies the checks after acceptance, so cancelling needs nothing undone.
class SelColunas : public QDialog {
public:
    explicit SelColunas(const QTableView& grade, QWidget* pai) : QDialog(pai)
    {
        setObjectName(QStringLiteral("SelColunas"));
        setWindowTitle(QStringLiteral("Sel. Colunas"));
        lista = new QListWidget(this);
        const QHeaderView* h = grade.horizontalHeader();
        const QAbstractItemModel* m = grade.model();
        for (int visual = 0; visual < h->count(); ++visual) {
            const int logica = h->logicalIndex(visual);
            auto* item = new QListWidgetItem(m->headerData(logica, Qt::Horizontal).toString(), lista);
            // The row follows the order on screen, which differs from the model's once columns
            // were moved, so the model column travels with the item.
            item->setData(Qt::UserRole, logica);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(h->isSectionHidden(logica) ? Qt::Unchecked : Qt::Checked);
        }
        auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* l = new QVBoxLayout(this);
        l->addWidget(lista);
        l->addWidget(botoes);
    }

    int marcadas() const
    {
        int n = 0;
        for (int i = 0; i < lista->count(); ++i)
            n += lista->item(i)->checkState() == Qt::Checked;
        return n;
    }

    // The Ok button arrives here because the connected slot is virtual. With nothing checked the
    // warning is shown and the dialog stays open with the user's checks in place.
    void accept() override
    {
        if (marcadas() == 0) {
            dialogos().avisa(QStringLiteral("Sel. ao menos uma coluna"));
            return;
        }
        QDialog::accept();
    }

    QListWidget* lista;
};

} // namespace

bool SelecionaColunasGrid(QTableView& grade)
{
    // The chooser's constructor reads titles from the model without a test of its own, so it must
    // not be built without one.
    if (!grade.model())
        return false;
    SelColunas d(grade, &grade);
    if (dialogos().executa(d) != QDialog::Accepted || d.marcadas() == 0)
        return false;
    QHeaderView* h = grade.horizontalHeader();
    for (int i = 0; i < d.lista->count(); ++i) {
        const QListWidgetItem* item = d.lista->item(i);
        // Addresses the section by its model column, as setSectionHidden expects. Order is not
        // touched.
        h->setSectionHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
    }
    return true;
}

void instalaSeletorColunas(QTableView& grade)
{
    QHeaderView* h = grade.horizontalHeader();
    // The header emits the signal used below only under this policy.
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    // Naming the grid as the context ends the connection when the grid is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(h, &QHeaderView::customContextMenuRequested, &grade,
                     [g = &grade](const QPoint&) { SelecionaColunasGrid(*g); });
}

} // namespace krav
