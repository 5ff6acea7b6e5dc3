#pragma once
// "foConsultaCnpj": the federal CNPJ query window over the logic of
// consulta_cnpj.h. The program's browser is the desktop's (the page opens
// there and the user, after solving the site's challenge, pastes the
// certificate into "Dados" and reads it); tests give the window a browser
// of their own.

#include "registries/consulta_cnpj.h"

#include <QDialog>

class QLineEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace krav {

class TfoConsultaCnpj : public QDialog {
    Q_OBJECT
public:
    /// `navegador`: none for the desktop's browser.
    explicit TfoConsultaCnpj(std::unique_ptr<NavegadorCnpj> navegador = {}, QWidget* parent = nullptr);
    ~TfoConsultaCnpj() override;

    ConsultaCnpjLogica& logica() { return *logica_; }
    /// The result edit reading the certificate's label `i`.
    QLineEdit* resultado(int i) const { return resultados_[size_t(i)]; }
    void defineAlvos(const AlvosCnpj& alvos) { alvos_ = alvos; }

    QLineEdit *Edit_CNPJ, *Edit_url;
    QPushButton *BitBtn_Home, *BitBtn_Preencher, *BitBtn_Codigo, *BitBtn_Dados, *bntMarcarDadosNoCliente;
    QTabWidget* Paginas;
    QLabel* Carregando;
    QPlainTextEdit *Memo_Codigo, *Memo_Dados;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void mostra();

    std::unique_ptr<NavegadorCnpj> nav_;
    std::unique_ptr<ConsultaCnpjLogica> logica_;
    std::array<QLineEdit*, kCamposCnpj> resultados_{};
    AlvosCnpj alvos_;
    bool desktop_ = false;
};

/// The only way to open the query: nothing for a CNPJ that is not 14
/// characters; otherwise the window, modally, "Marcar no Cliente" shown when
/// `copia` allows it. `navegador` replaces the desktop's browser (tests).
void ConsultaCnpjReceita(const QString& cnpj, bool copia, const AlvosCnpj& alvos = {}, QWidget* pai = nullptr,
                         std::unique_ptr<NavegadorCnpj> navegador = {});

/// The read-only opening for callers through the form registry
/// ("ConsultaCnpjReceita", the CGC in the property "CGC").
void registraFormularioConsultaCnpj();

/// A target that writes an edit as if typed (a data-aware edit stores it).
std::function<void(const QString&)> alvoEdit(QLineEdit* edit);

} // namespace krav
