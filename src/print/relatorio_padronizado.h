#pragma once
// The standardized report: any grid printed as a text listing, one line per
// record of the dataset behind it, with the columns the user picks in a
// chooser (kept per station in "RelCfg/<layout>.cfg").

#include "print/layouts.h"

#include <QDialog>
#include <QString>
#include <functional>

class QPushButton;
class QTableView;
class QToolButton;

namespace krav {

class DataSet;
class Field;
class MotorImpressao;

/// The column chooser "Aguarde o procedimento...": a grid over the report's
/// data, arranged from the layout file. It ends with one of the codes below
/// (the close box gives Cancelar).
class TFoColunasRelatorio : public QDialog {
    Q_OBJECT
public:
    enum Resultado { Cancelar = QDialog::Rejected, Confirmar = QDialog::Accepted, Restaurar = 2 };

    TFoColunasRelatorio(QTableView& origem, const ColunasGrid& layout, QWidget* pai = nullptr);

    QTableView* grade;
    QToolButton* BtnColunas; ///< the title arrow: add or remove columns
    QPushButton* BtnConfirmar;
    QPushButton* BtnCancelar;
    QPushButton* BtnRestaurar;
};

/// Print column of every visible column, in order: the first at 1, each
/// next one further by the previous one's pixel width divided by 6.
QList<int> colunasImpressao(const ColunasGrid& colunas);

/// The dataset field a grid column shows: by field name, else by the title
/// the grid gave it. Null when the dataset has no such field.
Field* campoDaColunaGrid(DataSet& dados, const QString& campo);

/// Writes the listing on the engine, already set up and open: for each
/// record a line at the next row, a new page (header, upper-case titles, a
/// blank row) when the row passes LinhasPorPagina - 5. `progresso` is told
/// the number of each record written.
void imprimeRelatorioPadronizado(MotorImpressao& motor, const QString& titulo, const ColunasGrid& colunas,
                                 DataSet& dados, const std::function<void(int)>& progresso = {});

/// The whole run: chooser, print set-up, "Confirma Emissao", listing.
/// `grade` shows `dados`; errors are told to the user.
void ImprimeRelatorioPadronizado(const QString& titulo, QTableView& grade, const QString& nomeLayout,
                                 DataSet& dados, MotorImpressao& motor);
void ImprimeRelatorioPadronizado(const QString& titulo, QTableView& grade, const QString& nomeLayout,
                                 DataSet& dados);

} // namespace krav
