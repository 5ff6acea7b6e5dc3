#include "invoicing/impostos/impostos_dados.h"

#include <algorithm>

namespace krav {

namespace {
/// Field names match whatever their case; case folding keeps a name's
/// length, so names of other lengths are passed over without comparing.
bool mesmoCampo(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    // Mostly the same literal (the compiler keeps one copy of a text).
    if (x == y)
        return true;
    // Names are ASCII: folded here a character at a time, the first that
    // differs ends it (most names differ in their first letters). Anything
    // else goes to Qt's folding.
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

/// A name's bit among a list's marks, by its length and folded first
/// letter, so that names equal under folding share it; -1 for a first
/// letter outside ASCII (such a name is looked for and kept by walking).
int marca(const QString& campo)
{
    const qsizetype n = campo.size();
    char16_t c = n > 0 ? campo.constData()->unicode() : 0;
    if (c >= 0x80)
        return -1;
    if (c >= u'A' && c <= u'Z')
        c = char16_t(c + 32);
    return int((quint64(n) * 7 + c) & 63);
}

// The routines' own writes hold a few fields: room for them at once, in a
// block the allocator hands out quickly (the item's and its extension's
// lists take theirs with `reserva`).
constexpr size_t kReservaCampos = 8;
} // namespace

CamposEscritos::Valor* CamposEscritos::acha(const QString& campo)
{
    const int m = marca(campo);
    if (m >= 0) {
        const quint64 bit = quint64(1) << m;
        if (!(marcas_ & bit))
            return nullptr;
        if (!(repetidas_ & bit)) {
            auto& [nome, valor] = campos_[lugares_[size_t(m)]];
            return mesmoCampo(nome, campo) ? &valor : nullptr;
        }
    }
    // The length first, here: most of the names passed over have another.
    const qsizetype n = campo.size();
    for (auto& [nome, valor] : campos_)
        if (nome.size() == n && mesmoCampo(nome, campo))
            return &valor;
    return nullptr;
}

void CamposEscritos::reserva(size_t n) { campos_.reserve(n); }

const CamposEscritos::Valor* CamposEscritos::procura(const QString& campo) const
{
    return const_cast<CamposEscritos*>(this)->acha(campo);
}

CamposEscritos::Valor* CamposEscritos::lugar(const QString& campo)
{
    const int m = marca(campo);
    const quint64 bit = m >= 0 ? quint64(1) << m : ~quint64(0);
    // Mostly a name not written yet, whose bit is clear: no look.
    if (m < 0 || (marcas_ & bit)) {
        if (Valor* v = acha(campo))
            return v;
    }
    if (campos_.empty())
        campos_.reserve(kReservaCampos);
    // A place past the byte is not kept: its bit is walked.
    if (m < 0 || (marcas_ & bit) || campos_.size() > 255)
        repetidas_ |= bit;
    else
        lugares_[size_t(m)] = quint8(campos_.size());
    marcas_ |= bit;
    return nullptr;
}

void CamposEscritos::mescla(const CamposEscritos& outros)
{
    if (campos_.empty()) {
        // A list holds each name once: taken whole, as it stands.
        campos_.reserve(std::max(kReservaCampos, outros.campos_.size()));
        campos_.insert(campos_.end(), outros.campos_.begin(), outros.campos_.end());
        marcas_ = outros.marcas_;
        repetidas_ = outros.repetidas_;
        lugares_ = outros.lugares_;
        return;
    }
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
