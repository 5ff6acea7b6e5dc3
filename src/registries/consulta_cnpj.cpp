/*
 * Drives the CNPJ query through page events rather than in one straight run. acessar starts the
 * navigation, and completo then picks the step from the address of each page that arrives: fill
 * and submit the request, or read the certificate. documento_ is the page shared by these steps,
 * dropped whenever a navigation starts. The text read ends up in campos, from which marcaNoCliente
 * feeds the opener's edits.
 */
#include "registries/consulta_cnpj.h"

namespace krav {

QUrl enderecoSolicitacaoCnpj()
{
    QString site = qEnvironmentVariable("KRAV_CNPJ_RECEITA");
    if (site.isEmpty())
        site = QStringLiteral("http://www.receita.fazenda.gov.br");
    // The path added below starts with a slash, so any number of trailing ones is cut from the
    // setting.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return QUrl(site + QStringLiteral("/PessoaJuridica/CNPJ/cnpjreva/Cnpjreva_Solicitacao2.asp"));
}

const std::array<QString, kCamposCnpj>& rotulosCertificado()
{
    // Positions follow CampoCnpj for the first nine labels, since leCertificado stores a value at
    // its label's index.
    static const std::array<QString, kCamposCnpj> r = {
        QStringLiteral("NÚMERO DE INSCRIÇÃO"),
        QStringLiteral("NOME EMPRESARIAL"),
        QStringLiteral("LOGRADOURO"),
        QStringLiteral("NÚMERO"),
        QStringLiteral("COMPLEMENTO"),
        QStringLiteral("CEP"),
        QStringLiteral("BAIRRO/DISTRITO"),
        QStringLiteral("MUNICÍPIO"),
        QStringLiteral("UF"),
        QStringLiteral("SITUAÇÃO CADASTRAL"),
        QStringLiteral("DATA DA SITUAÇÃO CADASTRAL"),
        QStringLiteral("MOTIVO DE SITUAÇÃO CADASTRAL"),
        QStringLiteral("SITUAÇÃO ESPECIAL"),
        QStringLiteral("DATA DA SITUAÇÃO ESPECIAL"),
        QStringLiteral("CÓDIGO E DESCRIÇÃO DA ATIVIDADE ECONÔMICA PRINCIPAL"),
        QStringLiteral("CÓDIGO E DESCRIÇÃO DAS ATIVIDADES ECONÔMICAS SECUNDÁRIAS"),
    };
    return r;
}

// Both callbacks hold this object, so the browser must not call them after it is gone.
ConsultaCnpjLogica::ConsultaCnpjLogica(NavegadorCnpj& navegador) : nav_(navegador)
{
    nav_.antesNavegar = [this](const QUrl&) {
        documento_ = nullptr;
        carregando = true;
        avisa();
    };
    nav_.documentoCompleto = [this](const QUrl& endereco) { completo(endereco); };
}

void ConsultaCnpjLogica::acessar() { nav_.navega(enderecoSolicitacaoCnpj()); }

void ConsultaCnpjLogica::completo(const QUrl& endereco)
{
    // Set before the steps below, which all work on documento_.
    if (DocumentoPagina* d = nav_.documento())
        documento_ = d;
    carregando = false;
    url = endereco.toString();
    avisa();
    // A request page loaded again (a refused submission) is filled again.
    if (url.contains(QLatin1String("Cnpjreva_Solicitacao2.asp")))
        preencher();
    if (url.contains(QLatin1String("Cnpjreva_Comprovante.asp")))
        lerDados();
    copiaCodigo();
}

void ConsultaCnpjLogica::preencher()
{
    if (!documento_)
        return;
    DocumentoPagina& d = *documento_;
    for (int f = 0; f < d.formularios(); ++f)
        for (int i = 0; i < d.elementos(f); ++i) {
            ElementoPagina& e = d.elemento(f, i);
            // Noted before the field is filled, so the list shows the value the page came with.
            dados << e.nome() + QStringLiteral(" >> ") + e.valor();
            // Elements are visited in page order, so the CNPJ is in the submission only if its
            // field precedes the button.
            if (e.nome() == QLatin1String("cnpj"))
                e.defineValor(cnpj);
            if (e.valor() == QLatin1String("submit1")) {
                e.clica();
                // The click may have loaded another page already.
                if (documento_ != &d) {
                    // The page held by d and e may no longer exist, so the loop ends without
                    // touching either.
                    avisa();
                    return;
                }
            }
        }
    avisa();
}

void ConsultaCnpjLogica::leCertificado(const QStringList& linhas, std::array<QString, kCamposCnpj>& campos)
{
    const auto& rotulos = rotulosCertificado();
    // Stops one line early because a label needs a following line. The lines "UF" and " SP " set
    // campos[UF] to "SP". Whole lines are compared, so "NÚMERO DE INSCRIÇÃO" is not taken for
    // "NÚMERO".
    for (qsizetype i = 0; i + 1 < linhas.size(); ++i) {
        const QString linha = linhas[i].trimmed();
        for (size_t k = 0; k < rotulos.size(); ++k)
            if (linha == rotulos[k])
                campos[k] = linhas[i + 1].trimmed();
    }
}

void ConsultaCnpjLogica::lerDados()
{
    if (documento_)
        lerTexto(documento_->textoRaiz());
}

void ConsultaCnpjLogica::lerTexto(QString texto)
{
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Replaces the field list left by preencher, whereas campos is not cleared first.
    dados = texto.split(QLatin1Char('\n'));
    leCertificado(dados, campos);
    avisa();
}

void ConsultaCnpjLogica::copiaCodigo()
{
    if (!documento_)
        return;
    codigoFonte = documento_->htmlRaiz();
    avisa();
}

void ConsultaCnpjLogica::marcaNoCliente(const AlvosCnpj& alvos) const
{
    auto sem = [](QString s, const QString& tirar) {
        for (QChar c : tirar)
            s.remove(c);
        return s;
    };
    // Keeps digits only: "123 A" gives "123", and "S/N" gives an empty text.
    QString numero;
    for (QChar c : campos[Numero])
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            numero += c;
    // Follows the order of AlvosCnpj, not of the certificate: the district comes before the CEP
    // here.
    const std::array<QString, 9> valores = {sem(campos[Inscricao], QStringLiteral(".-/")),
                                            campos[Nome],
                                            campos[Endereco],
                                            numero,
                                            campos[Complemento],
                                            campos[Bairro],
                                            sem(campos[Cep], QStringLiteral(".-")),
                                            campos[Municipio],
                                            campos[UF]};
    for (size_t i = 0; i < alvos.size(); ++i)
        if (alvos[i])
            alvos[i](valores[i]);
}

} // namespace krav
