#include "invoicing/impostos/impostos_dados.h"

namespace krav {

namespace {
/// Field names match whatever their case; case folding keeps a name's
/// length, so names of other lengths are passed over without comparing.
bool mesmoCampo(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

const CamposEscritos::Valor* CamposEscritos::procura(const QString& campo) const
{
    for (const auto& [nome, valor] : campos_)
        if (mesmoCampo(nome, campo))
            return &valor;
    return nullptr;
}

void CamposEscritos::define(const QString& campo, Valor valor)
{
    for (auto& [nome, v] : campos_)
        if (mesmoCampo(nome, campo)) {
            v = std::move(valor);
            return;
        }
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
