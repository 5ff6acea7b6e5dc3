#include "nfe/registro_fixo.h"

#include <cmath>

namespace krav {

namespace {

constexpr int kMaxDigitos = 18; // every 18-digit number fits a qint64

/// |valor| in units of 10^-casas, rounded or cut; nothing beyond 18 digits.
std::optional<qint64> unidades(double valor, int casas, bool corta)
{
    if (!std::isfinite(valor))
        return std::nullopt;
    // Three digits beyond the kept ones, from the double's exact decimal
    // expansion, decide: the product's noise (687.4999999) never cuts a unit.
    const QString t = QString::number(std::fabs(valor), 'f', casas + 3);
    const qsizetype ponto = t.indexOf(u'.');
    const QString inteira = t.left(ponto);
    const QString fracao = t.mid(ponto + 1);
    const QString digitos = inteira + fracao.left(casas);
    if (digitos.size() > kMaxDigitos + 1)
        return std::nullopt;
    bool ok = false;
    qint64 u = digitos.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (!corta && fracao.at(casas) >= u'5')
        ++u;
    if (u >= qint64(1'000'000'000'000'000'000))
        return std::nullopt;
    return u;
}

} // namespace

std::optional<QString> numeroFixo(double valor, FormaNumero forma, int decimais, int largura)
{
    const int casas = forma == FormaNumero::Inteiro ? 0 : decimais;
    const std::optional<qint64> u = unidades(valor, casas, forma == FormaNumero::Cortado);
    if (!u)
        return std::nullopt;
    QString d = QString::number(*u);
    if (forma == FormaNumero::Ponto && casas > 0) {
        if (d.size() <= casas)
            d = QString(casas + 1 - d.size(), u'0') + d;
        d.insert(d.size() - casas, u'.');
    }
    if (valor < 0 && *u != 0)
        d.prepend(u'-');
    if (d.size() > largura)
        return std::nullopt;
    return QString(largura - d.size(), u'0') + d;
}

bool RegistroFixo::confere(const CampoFixo& campo)
{
    if (!erro_.isEmpty())
        return false;
    if (campo.posicao != texto_.size() + 1 || campo.largura < 1) {
        erro_ = QStringLiteral("Campo da posição %1 fora de ordem no registro").arg(campo.posicao);
        return false;
    }
    return true;
}

RegistroFixo& RegistroFixo::texto(const CampoFixo& campo, QStringView valor)
{
    if (!confere(campo))
        return *this;
    const QStringView v = valor.left(campo.largura);
    const qsizetype enche = campo.largura - v.size();
    if (campo.alinhamento == Alinhamento::Direita)
        texto_.resize(texto_.size() + enche, campo.preenchimento);
    texto_.append(v);
    if (campo.alinhamento == Alinhamento::Esquerda)
        texto_.resize(texto_.size() + enche, campo.preenchimento);
    return *this;
}

RegistroFixo& RegistroFixo::repete(int posicao, int largura, QChar c)
{
    if (confere(CampoFixo{posicao, largura}))
        texto_.resize(texto_.size() + largura, c);
    return *this;
}

RegistroFixo& RegistroFixo::numero(const CampoFixo& campo, double valor)
{
    if (campo.forma == FormaNumero::Texto)
        return texto(campo, QString::number(valor));
    if (!confere(campo))
        return *this;
    const std::optional<QString> d = numeroFixo(valor, campo.forma, campo.decimais, campo.largura);
    if (!d) {
        erro_ = QStringLiteral("O valor %1 não cabe no campo da posição %2 (%3 caracteres)")
                    .arg(QString::number(valor, 'f', campo.decimais))
                    .arg(campo.posicao)
                    .arg(campo.largura);
        return *this;
    }
    texto_.append(*d);
    return *this;
}

QString RegistroFixo::erro() const
{
    if (erro_.isEmpty() && texto_.size() != comprimento_)
        return QStringLiteral("Registro de %1 caracteres em vez de %2").arg(texto_.size()).arg(comprimento_);
    return erro_;
}

std::optional<QString> RegistroFixo::linha() const
{
    if (!erro_.isEmpty())
        return std::nullopt;
    if (texto_.size() != comprimento_)
        return std::nullopt;
    return texto_;
}

void ValoresRegistro::insert(const QString& nome, const QVariant& valor)
{
    for (Par& p : v_)
        if (p.first == nome) {
            p.second = valor;
            return;
        }
    v_.emplace_back(nome, valor);
}

void ValoresRegistro::insert(const ValoresRegistro& outros)
{
    for (const Par& p : outros.v_)
        insert(p.first, p.second);
}

const QVariant* ValoresRegistro::acha(QStringView nome) const
{
    for (const Par& p : v_)
        if (p.first == nome)
            return &p.second;
    return nullptr;
}

const QVariant* ValoresRegistro::acha(QLatin1StringView nome) const
{
    for (const Par& p : v_)
        if (p.first == nome)
            return &p.second;
    return nullptr;
}

std::optional<QString> montaRegistro(const TabelaRegistro& tabela, const ValoresRegistro& valores, QString* erro)
{
    RegistroFixo r(tabela.comprimento);
    for (const CampoTabela& c : tabela.campos) {
        const CampoFixo campo{c.posicao, c.largura, c.forma, c.decimais, c.alinhamento, c.preenchimento};
        if (!*c.valor) {
            r.repete(c.posicao, c.largura, c.preenchimento);
        } else if (*c.valor == '\'') {
            r.texto(campo, QString::fromLatin1(c.valor + 1));
        } else {
            const QVariant* v = valores.acha(QLatin1StringView(c.valor));
            if (!v) {
                if (erro)
                    *erro = QStringLiteral("Valor %1 ausente no registro").arg(QLatin1String(c.valor));
                return std::nullopt;
            }
            if (c.forma == FormaNumero::Texto)
                r.texto(campo, v->toString());
            else
                r.numero(campo, v->toDouble());
        }
    }
    std::optional<QString> linha = r.linha();
    if (!linha && erro)
        *erro = r.erro();
    return linha;
}

} // namespace krav
