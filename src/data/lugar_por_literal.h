#pragma once
// Where a name written in the code stands in a list of names (a cursor's
// fields, the columns of a row kept aside), for code that asks for the same
// names many times a row.

#include <QString>
#include <array>
#include <utility>

namespace krav {

/// `atual` is the very text `guardado` holds (a copy kept of a name found
/// somewhere): the same name, without comparing the letters. A kept copy
/// holds its text, so no other text can come to stand at its address.
inline bool mesmoTextoGuardado(const QString& atual, const QString& guardado)
{
    return atual.constData() == guardado.constData() && atual.size() == guardado.size();
}

/// A place found for a literal in one list of names, kept with a copy of the
/// name found there: a copy holds its text, so a place that still holds that
/// very text is the same name, and a list made anew at the same address, or
/// holding its names elsewhere, has the name sought again.
struct LugarPorLiteral {
    const void* onde = nullptr;
    const char* nome = nullptr;
    int lugar = -1;
    QString guardado;

    /// This is where `nome` was found in `o`, a list of `total` names.
    bool de(const void* o, const char* n, int total) const { return nome == n && onde == o && lugar >= 0 && lugar < total; }
    /// `atual`, the name at that place now, is the one found there.
    bool mesmoTexto(const QString& atual) const { return mesmoTextoGuardado(atual, guardado); }
};

/// The thread's slot for literal `nome` in list `onde`: check it with `de`
/// and `mesmoTexto`, fill it when the name had to be sought. `nome` must be a
/// literal or live as long as the thread.
inline LugarPorLiteral& lugarPorLiteral(const void* onde, const char* nome)
{
    thread_local std::array<LugarPorLiteral, 1024> lugares;
    // Literals lie a few bytes apart: both addresses are mixed before they
    // pick a pair of slots, so a routine's few dozen names seldom push one
    // another out. A pair, not one slot: two names of a row falling on one
    // slot would otherwise put each other out at every use, a search of
    // the list each time, as the program's layout in memory happens to fall.
    const quint64 h = (quint64(reinterpret_cast<quintptr>(nome)) ^ (quint64(reinterpret_cast<quintptr>(onde)) << 7)) * 0x9E3779B97F4A7C15ull;
    const size_t k = size_t(h >> 54) & ~size_t(1);
    LugarPorLiteral& recente = lugares[k];
    if (recente.nome == nome && recente.onde == onde)
        return recente;
    // The first slot of the pair holds the one used last: a name found in
    // the second comes to the first, and one found in neither takes the
    // second's place (the older one goes), then comes to the first.
    LugarPorLiteral& anterior = lugares[k + 1];
    std::swap(recente, anterior);
    return recente;
}

} // namespace krav
