#pragma once
// What each station remembers of the screens it uses: where a window sits
// and how large it is, the values a screen lists as kept (the last filter of
// a query screen), and which grid columns show, in which order and how wide.
// Everything goes to small ini files under the station folder: "ini/<form>.ini"
// for a window, "ini/<grid>.ini" for a grid's columns and "RelCfg/<name>.cfg"
// for the columns of a standardized report.
//
// Screen pattern of the query screens with a configurable grid:
//
//   FormCreate:  ConfiguraPosicaoForm("FoConsulta", *this, {EditDe, EditAte});
//                RestauraColunasGrid(*DBGrid1); salvaColunas = true;
//   grid menu ">> Colunas do Grid - Restaurar Padrão":
//                RestauraPadraoColunasGrid(*DBGrid1, salvaColunas);
//   FormClose:   SalvaColunasGrid(salvaColunas, *DBGrid1);
//
// A grid column is known by the field it shows: the model's horizontal
// header answers it for PapelNomeCampo, or else its title stands for it.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace krav {

/// Header role a model answers with the field name behind a column.
inline constexpr int PapelNomeCampo = 0x0100; // Qt::UserRole

/// One column of a grid's column collection; its position is its place in
/// the list.
struct ColunaGrid {
    QString campo;
    QString titulo;
    int largura = 0; ///< screen pixels
    bool visivel = true;

    bool operator==(const ColunaGrid&) const = default;
};
using ColunasGrid = QList<ColunaGrid>;

// ---- folders ---------------------------------------------------------------

/// The station's "ini" folder (found without regard to case), created when
/// missing; also left in the working context's DiretorioIni.
QString DiretorioIni();
/// The station's "RelCfg" folder, likewise (DiretorioRelCfg).
QString DiretorioRelCfg();
/// "<DiretorioIni>/<grid name>.ini" (an existing file in any case wins).
QString arquivoColunasGrid(const QTableView& grade);

// ---- column collections ----------------------------------------------------

/// Field name of a model column (see PapelNomeCampo).
QString campoDaColuna(const QAbstractItemModel& modelo, int coluna);
/// Every model column of the grid in the order shown, hidden ones included.
ColunasGrid colunasDaGrade(const QTableView& grade);
/// Arranges the grid as `colunas` says. Strict: the collection must name
/// every column of the grid exactly once, else nothing changes and false is
/// returned. Lenient: columns the grid lacks are skipped and columns the
/// collection does not name are hidden after the others.
bool aplicaColunas(QTableView& grade, const ColunasGrid& colunas, bool estrito = true);

/// Writes a column collection file; false when it cannot be written.
bool gravaColunas(const QString& arquivo, const ColunasGrid& colunas);
/// Reads a column collection file; nothing when it is missing or unreadable.
std::optional<ColunasGrid> leColunas(const QString& arquivo);

// ---- forms ---------------------------------------------------------------

/// Points the window at "<DiretorioIni>/<nomeForm>.ini", restores its
/// placement and the values of `guardados` (each control's user property,
/// keyed by its objectName), and has both written back whenever the window
/// is hidden or closed. A window with no placement stored, or one that
/// falls off the screen, goes below the menu strip (`colocaNaTela`).
void ConfiguraPosicaoForm(const QString& nomeForm, QWidget& form, const QList<QWidget*>& guardados = {});
void RestauraPosicaoForm(const QString& nomeForm, QWidget& form, const QList<QWidget*>& guardados = {});
void SalvaPosicaoForm(const QString& nomeForm, const QWidget& form, const QList<QWidget*>& guardados = {});

/// Where a window of `tamanho` goes so the menu strip (`faixa`, its frame)
/// stays in sight: just below it, at its left, inside `tela`; shorter or
/// narrower where it would not fit, down to `minimo`, and only then moved
/// up over the strip.
QRect abaixoDaFaixaDeMenu(const QRect& faixa, const QSize& tamanho, const QSize& minimo, const QRect& tela);
/// The frame a window opening on `tela` takes, or nothing where it stays as
/// it is: a placement `posta` (stored, or given by the screen) on the
/// screen stays; one falling off it (its corner off, or an edge past one
/// its least size `minimo` could keep within), or none while the menu strip
/// `faixa` is shown, goes below the strip (none shown: the screen's top),
/// at the placement's size or else the window's frame `quadro`.
std::optional<QRect> lugarAoAbrir(const std::optional<QRect>& posta, const QSize& quadro, const QSize& minimo,
                                  const std::optional<QRect>& faixa, const QRect& tela);
/// Applies `lugarAoAbrir` to `form` over the program's menu strip (the shown
/// main window with a menu bar): a window moved before (a placement
/// restored, or its own), or any while no strip is shown, counts as placed; a dialog of a parent never moved
/// is left to be centred over it; a maximized window stays.
void colocaNaTela(QWidget& form);

// ---- grids ---------------------------------------------------------------

/// Loads the grid's column file when there is one. A file that cannot be
/// read or no longer fits the grid (a column was added to or taken from the
/// screen since) is deleted, and the grid keeps its design-time columns.
/// True when the file was applied.
bool RestauraColunasGrid(QTableView& grade);
/// Writes the grid's columns to its file when `salvar` is set.
void SalvaColunasGrid(bool salvar, const QTableView& grade);
/// Deletes the grid's column file when it exists.
void ApagaColunasGrid(const QTableView& grade);
/// The grid menu's ">> Colunas do Grid - Restaurar Padrão": deletes the
/// file, clears the screen's save flag so closing does not write it again,
/// and tells the user the screen must be closed, or, for the screens that
/// close themselves right after (`fecha`), that it will be.
void RestauraPadraoColunasGrid(const QTableView& grade, bool& salvar, bool fecha = false);

/// The grid's column chooser "Sel. Colunas": one check per column; at
/// least one must stay checked ("Sel. ao menos uma coluna"). True when the
/// choice was applied.
bool SelecionaColunasGrid(QTableView& grade);
/// Opens the column chooser from a right click on the grid's titles.
void instalaSeletorColunas(QTableView& grade);

} // namespace krav
