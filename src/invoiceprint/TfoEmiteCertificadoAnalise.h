#pragma once
// "Emissão de Certificado de Análise": the items of the listed document to
// pick (several at once), then the certificate on screen or in a PDF file.

#include "invoiceprint/certificado_analise.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace krav {

/// Where the pages go on screen (the preview by default).
std::function<void(const std::vector<PaginaPosta>&)>& mostraCertificado();
/// The save dialog: the chosen file for the proposed name, or nothing.
std::function<std::optional<QString>(const QString&)>& escolheArquivoCertificado();

class TfoEmiteCertificadoAnalise : public QDialog {
public:
    /// On the document list's current document.
    explicit TfoEmiteCertificadoAnalise(QWidget* pai = nullptr);
    QLabel *lbNota = nullptr, *lbCliente = nullptr;
    QTableWidget* DBGrid1 = nullptr;
    QRadioButton *rbTela = nullptr, *rbArquivo = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    /// "Executar"; the file written, when saved.
    QString Button1Click();

private:
    ChaveCertificado k_;
    std::vector<int> itens_;
};

void registraCertificadoAnalise();

} // namespace krav
