#pragma once
// The federal CNPJ query: the request page is filled with the CNPJ and
// submitted as soon as it loads, the returned certificate is read back by
// its printed labels, and the name and address may be copied into the
// opener's edits. The page is shown by a browser behind a small interface
// (NavegadorCnpj); everything else is plain code, run without a window.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace krav {

// ---- the browser the query drives ------------------------------------------------

/// A field of a page's form.
class ElementoPagina {
public:
    virtual ~ElementoPagina() = default;
    virtual QString nome() const = 0;
    virtual QString valor() const = 0;
    virtual void defineValor(const QString& v) = 0;
    virtual void clica() = 0;
};

/// A page completely loaded.
class DocumentoPagina {
public:
    virtual ~DocumentoPagina() = default;
    /// Forms in page order, each with its elements in order.
    virtual int formularios() const = 0;
    virtual int elementos(int formulario) const = 0;
    virtual ElementoPagina& elemento(int formulario, int i) = 0;
    /// The text content of the root element.
    virtual QString textoRaiz() const = 0;
    /// The outer HTML of the root element.
    virtual QString htmlRaiz() const = 0;
};

class NavegadorCnpj {
public:
    virtual ~NavegadorCnpj() = default;
    virtual void navega(const QUrl& endereco) = 0;
    /// The page loaded last; none while a navigation runs or before one.
    virtual DocumentoPagina* documento() = 0;
    /// The view showing the pages inside the query's window; none for a
    /// browser of its own (the desktop's).
    virtual QWidget* vista() { return nullptr; }
    /// Told before each navigation and for each completed document, with
    /// its address.
    std::function<void(const QUrl&)> antesNavegar;
    std::function<void(const QUrl&)> documentoCompleto;
};

// ---- the query -------------------------------------------------------------------

/// The request page: setting KRAV_CNPJ_RECEITA (the site) and the page's path.
QUrl enderecoSolicitacaoCnpj();

/// The result edits, in the window's order, each known by the certificate's
/// label it reads.
inline constexpr int kCamposCnpj = 16;
const std::array<QString, kCamposCnpj>& rotulosCertificado();
enum CampoCnpj { Inscricao, Nome, Endereco, Numero, Complemento, Cep, Bairro, Municipio, UF };

/// The opener's nine edits: CNPJ, name, street, number, complement,
/// district, CEP, city, state. An empty function is skipped.
using AlvosCnpj = std::array<std::function<void(const QString&)>, 9>;

class ConsultaCnpjLogica {
public:
    explicit ConsultaCnpjLogica(NavegadorCnpj& navegador);

    /// Only a CNPJ of exactly 14 characters opens the query.
    static bool cnpjAceito(const QString& cnpj) { return cnpj.size() == 14; }

    QString cnpj;
    bool carregando = false;
    QString url;          ///< the address of the last page loaded
    QString codigoFonte;  ///< its HTML
    QStringList dados;    ///< the forms' fields, then the page's text
    std::array<QString, kCamposCnpj> campos;
    /// Told whenever the values above change.
    std::function<void()> aoMudar;

    /// "Acessar".
    void acessar();
    /// "Preencher": the CNPJ into the field "cnpj", then "submit1" clicked.
    void preencher();
    /// "Dados": the page's text read by its labels.
    void lerDados();
    /// The same reading over a certificate's text the user pasted (the
    /// desktop's browser hands no page back).
    void lerTexto(QString texto);
    /// "Codigo Fonte".
    void copiaCodigo();
    /// "Marcar no Cliente".
    void marcaNoCliente(const AlvosCnpj& alvos) const;

    /// The certificate's lines: a label's value is the next line, trimmed;
    /// the last occurrence wins; a label on the last line, or missing,
    /// leaves its field as it was.
    static void leCertificado(const QStringList& linhas, std::array<QString, kCamposCnpj>& campos);

private:
    void completo(const QUrl& endereco);
    void avisa()
    {
        if (aoMudar)
            aoMudar();
    }

    NavegadorCnpj& nav_;
    DocumentoPagina* documento_ = nullptr;
};

} // namespace krav
