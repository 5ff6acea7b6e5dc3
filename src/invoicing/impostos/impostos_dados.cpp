#include "invoicing/impostos/impostos_dados.h"

namespace krav {

namespace {
/// Field names match whatever their case; case folding keeps a name's
/// length, so names of other lengths are passed over without comparing.
bool mesmoCampo(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    // Names are ASCII: folded here a character at a time, the first that
    // differs ends it (most names differ in their first letters). Anything
    // else goes to Qt's folding.
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = x[i].unicode(), d = y[i].unicode();
        if (c == d)
            continue;
        if (c >= 0x80 || d >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t fc = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        const char16_t fd = d >= u'A' && d <= u'Z' ? char16_t(d + 32) : d;
        if (fc != fd)
            return false;
    }
    return true;
}
} // namespace

const CamposEscritos::Valor* CamposEscritos::procura(const QString& campo) const
{
    // The length first, here: most of the names passed over have another.
    const qsizetype n = campo.size();
    for (const auto& [nome, valor] : campos_)
        if (nome.size() == n && mesmoCampo(nome, campo))
            return &valor;
    return nullptr;
}

void CamposEscritos::define(const QString& campo, Valor valor)
{
    const qsizetype n = campo.size();
    for (auto& [nome, v] : campos_)
        if (nome.size() == n && mesmoCampo(nome, campo)) {
            v = std::move(valor);
            return;
        }
    // The item's and its extension's writes hold a dozen or two fields:
    // room for them at once, instead of moving them all twice on the way.
    if (campos_.empty())
        campos_.reserve(24);
    campos_.emplace_back(campo, std::move(valor));
}

void CamposEscritos::mescla(const CamposEscritos& outros)
{
    for (const auto& [nome, valor] : outros.campos_)
        define(nome, valor);
}

namespace {
template <class T>
T valorDe(const CamposEscritos& c, const QString& campo)
{
    const auto* v = c.procura(campo);
    if (!v)
        return T{};
    if (const T* t = std::get_if<T>(v))
        return *t;
    return T{};
}
} // namespace

Moeda CamposEscritos::moeda(const QString& campo) const { return valorDe<Moeda>(*this, campo); }
QString CamposEscritos::texto(const QString& campo) const { return valorDe<QString>(*this, campo); }
bool CamposEscritos::logico(const QString& campo) const { return valorDe<bool>(*this, campo); }
double CamposEscritos::real(const QString& campo) const { return valorDe<double>(*this, campo); }

} // namespace krav
