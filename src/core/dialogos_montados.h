#pragma once
// Small modal dialogs built in code: the export-format chooser here, and
// the frame every such dialog shares (fixed size, no border icons, centred
// on the desktop).

#include <QString>
#include <QStringList>

class QDialog;
class QPushButton;
class QWidget;

namespace krav {

/// Object name, caption, fixed size, a border without icons, centred on
/// the desktop; the label at the top left, `larguraRotulo` wide, and the
/// one input (taken over by the dialog) beside it up to the right border.
void MontaJanelaFixa(QDialog& janela, const QString& nome, const QString& titulo, int largura, int altura,
                     const QString& rotulo, int larguraRotulo, QWidget* campo);

/// A button of such a dialog at (x, y) that closes it with `resultado`.
QPushButton* BotaoJanelaFixa(QDialog& janela, const QString& texto, int x, int y, int resultado);

/// The chooser's entries for an allowed text (".pdf;.xls"): each format
/// whose extension occurs in the text, in the fixed order PDF, XLS, RTF,
/// HTML, without regard to case.
QStringList EntradasFormatoExportacao(const QString& permitidos);

/// The extension kept for an entry: its first five characters without
/// blanks (".Pdf - ..." gives ".Pdf", ".Html - ..." ".Html").
QString ExtensaoDaEntrada(const QString& entrada);

/// Asks which format a report is exported to ("Selecione o formato :") and
/// leaves the extension in the context's `FormatoExportacao` (empty when
/// none of the four formats is allowed).
void EscolheFormatoExportacao(const QString& permitidos);

} // namespace krav
