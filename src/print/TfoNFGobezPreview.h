#pragma once
// "Preview" of the engine's page before it is output: the rows as the page
// holds them, in full. "Imprimir" closes with Accepted, "Fechar" with
// Rejected; the caller outputs the page only on Accepted and closes the
// output either way:
//
//   if (MostraPreviewPagina(imp))
//       imp.ImprimePagina();
//   imp.FechaSaidaImpressao();

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace krav {

class MotorImpressao;

class TfoNFGobezPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfoNFGobezPreview(MotorImpressao& motor, QWidget* parent = nullptr);
    /// A text already output (a spool file's): read only, "Fechar" alone,
    /// since the run it came from has ended.
    explicit TfoNFGobezPreview(const QString& texto, QWidget* parent = nullptr);
    ~TfoNFGobezPreview() override;

    QPlainTextEdit* RE;
    QPushButton* Button2;  ///< "Imprimir"
    QPushButton* Button1;  ///< "Fechar"

    /// The text the preview shows: rows 1..QtdLinhasPagina, one per line.
    static QString textoPagina(const MotorImpressao& motor);

public slots:
    void FormShow();

private:
    void monta();
    MotorImpressao* motor_ = nullptr;
    QString texto_;
    QObject* letras_ = nullptr; // Alt and a letter press the buttons
};

/// Shows the preview through the dialogs service; true on "Imprimir".
bool MostraPreviewPagina(MotorImpressao& motor);

/// Shows a spool file in the preview (the destination "VISUALIZAR"), its
/// bytes read in `paginaCodigo`; a file that cannot be read is told.
void MostraArquivoImpresso(const QString& arquivo, const QString& paginaCodigo);

} // namespace krav
