/*
 * Turns numbers and texts into fixed-width records. A number goes from double to whole units, from
 * units to digits in a local buffer, and from there to the record's text; the table-driven builder
 * feeds the same field methods in table order. The first field error is kept and makes later field
 * calls do nothing, so a chain of calls needs just one check at its end.
 */
#include "nfe/registro_fixo.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace krav {

namespace {

/// |valor| in units of 10^-casas, rounded or cut; nothing at 10^18 units or
/// beyond (every 18-digit number fits a qint64).
std::optional<qint64> unidades(double valor, int casas, bool corta)
{
    if (!std::isfinite(valor))
        return std::nullopt;
    // Three digits beyond the kept ones, from the double's exact decimal
    // expansion, decide: the product's noise (687.4999999) never cuts a unit.
    char t[400];
    // Printing three extra digits absorbs binary noise: 1.005 with two decimals is stored slightly
    // low but prints as 1.00500, so the first dropped digit is 5 and the result is 101 units.
    const std::to_chars_result r = std::to_chars(t, t + sizeof t, std::fabs(valor), std::chars_format::fixed, casas + 3);
    if (r.ec != std::errc())
        return std::nullopt;
    const char* ponto = std::find(t, r.ptr, '.');
    // Nineteen digits still fit a quint64, so the sums below cannot overflow before the limit is
    // tested.
    if ((ponto - t) + casas > 19)
        return std::nullopt;
    quint64 u = 0;
    for (const char* p = t; p < ponto; ++p)
        u = u * 10 + quint64(*p - '0');
    for (int i = 1; i <= casas; ++i)
        u = u * 10 + quint64(ponto[i] - '0');
    // Works on the magnitude, so a half rounds away from zero for negative values as well.
    if (!corta && ponto[casas + 1] >= '5')
        ++u;
    // Tested after the rounding, because the added unit can itself reach 10^18.
    if (u >= quint64(1'000'000'000'000'000'000))
        return std::nullopt;
    return qint64(u);
}

/// The field's characters of `valor` into `d` (room for the width); their
/// count, or -1 when they do not fit.
int digitosFixos(char* d, double valor, FormaNumero forma, int decimais, int largura)
{
    const int casas = forma == FormaNumero::Inteiro ? 0 : decimais;
    const std::optional<qint64> u = unidades(valor, casas, forma == FormaNumero::Cortado);
    if (!u)
        return -1;
    char n[24];
    int tam = int(std::to_chars(n, n + sizeof n, *u).ptr - n);
    const bool ponto = forma == FormaNumero::Ponto && casas > 0;
    // For 0.05 with two decimals the units are "5"; they become "005", which is later split into
    // "0", the point and "05".
    if (ponto && tam <= casas) { // "0" before the point, zeros after it
        std::memmove(n + casas + 1 - tam, n, size_t(tam));
        std::memset(n, '0', size_t(casas + 1 - tam));
        tam = casas + 1;
    }
    // The sign is decided on the rounded units, so -0.004 with two decimals is written as plain
    // zeros.
    const bool menos = valor < 0 && *u != 0;
    // Sign and point take up width too: -12.5 in the Ponto form with two decimals needs 6
    // characters and gives 00-12.50 in a field of 8.
    const int total = tam + (ponto ? 1 : 0) + (menos ? 1 : 0);
    if (total > largura)
        return -1;
    char* p = d;
    std::memset(p, '0', size_t(largura - total));
    p += largura - total;
    if (menos)
        *p++ = '-';
    const int inteira = ponto ? tam - casas : tam;
    std::memcpy(p, n, size_t(inteira));
    p += inteira;
    if (ponto) {
        *p++ = '.';
        std::memcpy(p, n + inteira, size_t(casas));
    }
    return largura;
}

} // namespace

std::optional<QString> numeroFixo(double valor, FormaNumero forma, int decimais, int largura)
{
    // A width of zero or less gets an empty buffer and is then refused, since at least one digit
    // is needed.
    QVarLengthArray<char, 64> d(std::max(largura, 0));
    const int n = digitosFixos(d.data(), valor, forma, decimais, largura);
    if (n < 0)
        return std::nullopt;
    return QString::fromLatin1(d.data(), n);
}

bool RegistroFixo::confere(const CampoFixo& campo)
{
    if (!erro_.isEmpty())
        return false;
    // After 10 characters the next field must start at 11; a gap and an overlap are both refused.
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
    // The cut keeps the left part whatever the alignment, and it also keeps enche from going
    // negative in the resizes below.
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
    // QString::number keeps six significant digits here, unlike the numeric forms below.
    if (campo.forma == FormaNumero::Texto)
        return texto(campo, QString::number(valor));
    if (!confere(campo))
        return *this;
    QVarLengthArray<char, 64> d(std::max(campo.largura, 0));
    const int n = digitosFixos(d.data(), valor, campo.forma, campo.decimais, campo.largura);
    if (n < 0) {
        erro_ = QStringLiteral("O valor %1 não cabe no campo da posição %2 (%3 caracteres)")
                    .arg(QString::number(valor, 'f', campo.decimais))
                    .arg(campo.posicao)
                    .arg(campo.largura);
        return *this;
    }
    texto_.append(QLatin1StringView(d.data(), n));
    return *this;
}

QString RegistroFixo::erro() const
{
    // The length message is worked out on each call and not stored, so asking early does not block
    // the fields still to come.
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
    // A replaced value keeps its place in the list, and names match case-sensitively.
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

// The pointer leads into the vector, so it is good only until an insert adds a new name.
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
        // An empty valor is a run of fill, a leading quote marks literal text, and anything else
        // is a name to look up.
        if (!*c.valor) {
            r.repete(c.posicao, c.largura, c.preenchimento);
        } else if (*c.valor == '\'') {
            r.texto(campo, QString::fromLatin1(c.valor + 1));
        } else {
            const QVariant* v = valores.acha(QLatin1StringView(c.valor));
            // A missing value stops the build at once, and its message is reported in place of a
            // field error already held in r.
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
