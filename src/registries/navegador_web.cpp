/*
 * Shows web pages in a Qt WebEngine view and offers their forms as C++ objects. When a load
 * finishes, a script reads the page in one call, its result becomes a DocumentoWeb, and
 * documentoCompleto is called. Elements keep the values read and send changes back by running
 * further scripts in the page. Loading and scripts are asynchronous, so a document exists only
 * between that reading and the start of the next load.
 */
#include "registries/navegador_web.h"

#ifdef KRAV_WEBENGINE

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <vector>

namespace krav {

namespace {

/// A JavaScript literal of `v`: the value reaches the page as data, never
/// as code.
QString literal(const QString& v)
{
    // QJsonDocument holds only an array or object at the top, so the string is wrapped in an array
    // and picked out again: a"b becomes ["a\"b"][0].
    const QString a = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    return a + QStringLiteral("[0]");
}

// Reads the loaded page in one call: every form's fields (name, value),
// the root element's text as shown and its HTML.
const char* const kLeitura = R"JS(
(function () {
  var raiz = document.documentElement;
  var r = {formularios: [], texto: raiz ? (raiz.innerText || raiz.textContent || '') : '',
           html: raiz ? raiz.outerHTML : ''};
  for (var f = 0; f < document.forms.length; f++) {
    var campos = [];
    var e = document.forms[f].elements;
    for (var i = 0; i < e.length; i++)
      campos.push([e[i].name || '', e[i].value || '']);
    r.formularios.push(campos);
  }
  return r;
})()
)JS";

class DocumentoWeb;

// One form field as it was when the page was read. It is addressed by its position in the form, so
// the indices hold only for that page.
class ElementoWeb : public ElementoPagina {
public:
    ElementoWeb(QWebEnginePage* pagina, int formulario, int indice, QString nome, QString valor)
        : pagina_(pagina), f_(formulario), i_(indice), nome_(std::move(nome)), valor_(std::move(valor))
    {
    }
    QString nome() const override { return nome_; }
    QString valor() const override { return valor_; }
    void defineValor(const QString& v) override
    {
        // The copy is updated at once because the script runs later; valor() then already gives
        // the new text.
        valor_ = v;
        executa(QStringLiteral(".value = %1;").arg(literal(v)));
    }
    void clica() override { executa(QStringLiteral(".click();")); }

private:
    void executa(const QString& acao)
    {
        // The pointer turns null when the page is destroyed. acao is inserted last, so a "%1"
        // inside a value is not taken for a placeholder. For form 0 and element 2, a click runs
        // f.elements[2].click();
        if (pagina_)
            pagina_->runJavaScript(QStringLiteral("(function () { var f = document.forms[%1]; if (f && f.elements[%2]) f.elements[%2]%3 })()")
                                       .arg(f_)
                                       .arg(i_)
                                       .arg(acao));
    }

    QPointer<QWebEnginePage> pagina_;
    int f_, i_;
    QString nome_, valor_;
};

class DocumentoWeb : public DocumentoPagina {
public:
    DocumentoWeb(QWebEnginePage* pagina, const QVariantMap& lido)
        : texto_(lido.value(QStringLiteral("texto")).toString()), html_(lido.value(QStringLiteral("html")).toString())
    {
        const QVariantList formularios = lido.value(QStringLiteral("formularios")).toList();
        for (int f = 0; f < formularios.size(); ++f) {
            // A form without fields still gets its entry, so that index f stays the same as in
            // document.forms.
            auto& campos = formularios_.emplace_back();
            const QVariantList lista = formularios[f].toList();
            for (int i = 0; i < lista.size(); ++i) {
                const QVariantList par = lista[i].toList();
                campos.push_back(std::make_unique<ElementoWeb>(pagina, f, i, par.value(0).toString(), par.value(1).toString()));
            }
        }
    }
    int formularios() const override { return int(formularios_.size()); }
    // Neither index is checked: f must be below formularios() and i below elementos(f).
    int elementos(int f) const override { return int(formularios_[size_t(f)].size()); }
    ElementoPagina& elemento(int f, int i) override { return *formularios_[size_t(f)][size_t(i)]; }
    QString textoRaiz() const override { return texto_; }
    QString htmlRaiz() const override { return html_; }

private:
    std::vector<std::vector<std::unique_ptr<ElementoWeb>>> formularios_;
    QString texto_, html_;
};

class NavegadorWeb : public NavegadorCnpj {
public:
    NavegadorWeb() : vista_(new QWebEngineView)
    {
        vista_->setObjectName(QStringLiteral("NavegadorEmbutido"));
        QWebEnginePage* p = vista_->page();
        // A submitted form starts its navigation inside the page.
        QObject::connect(p, &QWebEnginePage::loadStarted, vista_, [this] {
            // Numbers the loads. If load 1 finished and load 2 starts before the script's answer
            // arrives, the answer still carries 1, no longer matches and is dropped.
            ++carga_;
            // References obtained from the old document end here, before antesNavegar is called.
            documento_.reset();
            if (antesNavegar)
                antesNavegar(vista_->page()->requestedUrl());
        });
        QObject::connect(p, &QWebEnginePage::loadFinished, vista_, [this](bool) {
            const int carga = carga_;
            QPointer<QWebEngineView> v = vista_;
            vista_->page()->runJavaScript(QString::fromUtf8(kLeitura), [this, v, carga](const QVariant& r) {
                // A page already left, or a browser already gone, is not read.
                if (!v || carga != carga_)
                    return;
                documento_ = std::make_unique<DocumentoWeb>(v->page(), r.toMap());
                if (documentoCompleto)
                    documentoCompleto(v->page()->url());
            });
        });
    }
    ~NavegadorWeb() override
    {
        antesNavegar = nullptr;
        documentoCompleto = nullptr;
        // The view belongs to the window once shown there.
        if (vista_ && !vista_->parent())
            delete vista_;
    }
    void navega(const QUrl& endereco) override { vista_->load(endereco); }
    // Null until the first page has been read, and again from the start of each load until its
    // reading arrives.
    DocumentoPagina* documento() override { return documento_.get(); }
    // Giving the view a parent passes its ownership on; without one, the destructor deletes it.
    QWidget* vista() override { return vista_; }

private:
    QPointer<QWebEngineView> vista_;
    std::unique_ptr<DocumentoWeb> documento_;
    int carga_ = 0;
};

} // namespace

std::unique_ptr<NavegadorCnpj> criaNavegadorEmbutido() { return std::make_unique<NavegadorWeb>(); }

} // namespace krav

#else

namespace krav {

// Built without WebEngine there is no browser, and callers get a null pointer they must test for.
std::unique_ptr<NavegadorCnpj> criaNavegadorEmbutido() { return {}; }

} // namespace krav

#endif
