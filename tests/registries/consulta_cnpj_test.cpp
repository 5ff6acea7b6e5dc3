#include "registries/TfoConsultaCnpj.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// A browser over stand-in pages: the request page has a form with the
// fields "cnpj" and "submit1"; clicking "submit1" loads the certificate
// whose text the test gives.
class NavegadorFalso : public NavegadorCnpj {
public:
    struct Elemento : ElementoPagina {
        Elemento(NavegadorFalso* n, QString nome, QString valor) : nav(n), n_(std::move(nome)), v(std::move(valor)) {}
        NavegadorFalso* nav;
        QString n_, v;
        QString nome() const override { return n_; }
        QString valor() const override { return v; }
        void defineValor(const QString& x) override { v = x; }
        void clica() override
        {
            nav->enviado = nav->paginas_.front()->forms[0][1].v;
            nav->navega(nav->certificado);
        }
    };
    struct Pagina : DocumentoPagina {
        std::vector<std::vector<Elemento>> forms;
        QString texto;
        int formularios() const override { return int(forms.size()); }
        int elementos(int f) const override { return int(forms[size_t(f)].size()); }
        ElementoPagina& elemento(int f, int i) override { return forms[size_t(f)][size_t(i)]; }
        QString textoRaiz() const override { return texto; }
        QString htmlRaiz() const override { return QStringLiteral("<html><body>") + texto + QStringLiteral("</body></html>"); }
    };

    QString textoCertificado;
    QString enviado;
    const QUrl certificado{QStringLiteral("http://receita.teste/cnpjreva/Cnpjreva_Comprovante.asp")};

    // Every page stays alive, as a page whose button was clicked does.
    void navega(const QUrl& u) override
    {
        if (antesNavegar)
            antesNavegar(u);
        auto p = std::make_unique<Pagina>();
        if (u.toString().contains(QLatin1String("Solicitacao2"))) {
            p->forms.emplace_back();
            for (const auto& [nome, valor] : std::initializer_list<std::pair<const char*, const char*>>{{"origem", "x"}, {"cnpj", ""}, {"enviar", "submit1"}})
                p->forms[0].emplace_back(this, QString::fromLatin1(nome), QString::fromLatin1(valor));
            p->texto = QStringLiteral("Emissão de Comprovante");
        } else {
            p->texto = textoCertificado;
        }
        paginas_.push_back(std::move(p));
        atual_ = paginas_.back().get();
        if (documentoCompleto)
            documentoCompleto(u);
    }
    DocumentoPagina* documento() override { return atual_; }

private:
    std::vector<std::unique_ptr<Pagina>> paginas_;
    Pagina* atual_ = nullptr;
};

const QStringList kCertificado = {
    "REPUBLICA FEDERATIVA DO BRASIL", "NÚMERO DE INSCRIÇÃO", "12.345.678/0001-95", "MATRIZ", "NOME EMPRESARIAL",
    "  CALCADOS TELVO LTDA  ", "LOGRADOURO", "R DOS ANDRADAS", "NÚMERO", "S/N", "COMPLEMENTO", "SALA 2",
    "CEP", "93.510-000", "BAIRRO/DISTRITO", "CENTRO", "MUNICÍPIO", "NOVO HAMBURGO", "UF", "RS",
    "SITUAÇÃO CADASTRAL", "ATIVA",
    // A label printed again further down: the last occurrence wins.
    "BAIRRO/DISTRITO", "RONDONIA", "SITUAÇÃO ESPECIAL"};

// The whole round: the request page filled and submitted, the certificate
// read by its labels, the data copied into the opener's edits.
TEST(ConsultaCnpj, PedidoCertificadoEMarcacao)
{
    auto* nav = new NavegadorFalso;
    nav->textoCertificado = kCertificado.join(QStringLiteral("\r\n"));
    QStringList alvos(9);
    AlvosCnpj f;
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = [&alvos, i](const QString& v) { alvos[qsizetype(i)] = v; };
    alvos[4] = QStringLiteral("mantido"); // replaced even though the page gives it

    DialogosRoteiro roteiro;
    roteiro.dialogo("foConsultaCnpj", [&](QDialog& d) {
        auto& j = static_cast<TfoConsultaCnpj&>(d);
        EXPECT_TRUE(j.bntMarcarDadosNoCliente->isVisibleTo(&j));
        EXPECT_EQ(nav->enviado, QStringLiteral("12345678000195"));
        EXPECT_TRUE(j.Edit_url->text().endsWith(QLatin1String("Cnpjreva_Comprovante.asp")));
        EXPECT_EQ(j.resultado(Nome)->text(), QStringLiteral("CALCADOS TELVO LTDA"));
        EXPECT_EQ(j.resultado(Bairro)->text(), QStringLiteral("RONDONIA"));
        EXPECT_EQ(j.resultado(9)->text(), QStringLiteral("ATIVA"));
        EXPECT_TRUE(j.resultado(12)->text().isEmpty()); // label on the last line
        j.bntMarcarDadosNoCliente->click();
        return QDialog::Accepted;
    });
    ConsultaCnpjReceita(QStringLiteral("12345678000195"), true, f, nullptr, std::unique_ptr<NavegadorCnpj>(nav));
    EXPECT_EQ(alvos, (QStringList{"12345678000195", "CALCADOS TELVO LTDA", "R DOS ANDRADAS", "", "SALA 2", "RONDONIA",
                                  "93510000", "NOVO HAMBURGO", "RS"}));

    // An 18-character CNPJ, as printed, opens nothing and says nothing.
    ConsultaCnpjReceita(QStringLiteral("12.345.678/0001-95"), true, f);
}

// The read-only opening of the form registry: the CGC as a property, only
// a 14-character one goes on to the site, and nothing can be copied.
TEST(ConsultaCnpj, AberturaPeloRegistroDeFormularios)
{
    for (const auto& [cgc, abre] : {std::pair{"12.345.678/0001-95", false}, {"12345678000195", true}}) {
        SCOPED_TRACE(cgc);
        auto* nav = new NavegadorFalso;
        TfoConsultaCnpj j{std::unique_ptr<NavegadorCnpj>(nav)};
        j.setProperty("CGC", QString::fromLatin1(cgc));
        j.show();
        QApplication::processEvents();
        EXPECT_EQ(j.isVisible(), abre);
        EXPECT_EQ(nav->enviado, abre ? QStringLiteral("12345678000195") : QString());
        EXPECT_FALSE(j.bntMarcarDadosNoCliente->isVisible());
        j.close();
    }
}

// The certificate's reading and the values the opener receives, on small
// stand-in texts.
TEST(ConsultaCnpj, LeituraDoCertificado)
{
    struct Caso {
        const char* nome;
        QStringList linhas;
        int campo;
        QString lido, copiado; ///< copiado: what the opener's edit gets
    };
    const std::vector<Caso> casos = {
        {"UF seguida de linha vazia", {"UF", "", "X"}, UF, "", ""},
        {"numero com letra", {"NÚMERO", "120-B"}, Numero, "120-B", "120"},
        {"numero S/N", {"NÚMERO", "S/N"}, Numero, "S/N", ""},
        {"cep", {"CEP", "93.510-000"}, Cep, "93.510-000", "93510000"},
        {"rotulo com espacos", {"  LOGRADOURO ", " AV BRASIL "}, Endereco, "AV BRASIL", "AV BRASIL"},
        {"rotulo parecido nao serve", {"NÚMERO DA INSCRIÇÃO", "1"}, Inscricao, "anterior", "anterior"},
        {"rotulo na ultima linha", {"MUNICÍPIO"}, Municipio, "anterior", "anterior"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        NavegadorFalso nav;
        ConsultaCnpjLogica l(nav);
        l.campos.fill(QStringLiteral("anterior"));
        l.lerTexto(c.linhas.join(QLatin1Char('\n')));
        EXPECT_EQ(l.campos[size_t(c.campo)], c.lido);
        // The field's place among the opener's edits (district before CEP there).
        const int mapa[] = {0, 1, 2, 3, 4, 6, 5, 7, 8};
        AlvosCnpj a;
        QString recebido = QStringLiteral("nada");
        a[size_t(mapa[c.campo])] = [&](const QString& v) { recebido = v; };
        l.marcaNoCliente(a);
        EXPECT_EQ(recebido, c.copiado);
    }
}

} // namespace
