#pragma once
// Where a name written in the code stands in a list of names (a cursor's
// fields, the columns of a row kept aside), for code that asks for the same
// names many times a row.

#include <QString>
#include <array>

namespace krav {

/// The place of literal `nome` among the `n` names of `onde` (`nomeEm(k)`
/// gives the k-th), found by `procura()` (-1: none) the first time and kept
/// afterwards with a copy of the name found there: a copy holds its text,
/// so a place still holding that very text is the same name, and a list
/// made anew at the same address, or holding its names elsewhere, has it
/// sought again. `nome` must be a literal or live as long as the thread; a
/// name not found is sought at each call.
template <typename NomeEm, typename Procura>
int lugarPorLiteral(const void* onde, const char* nome, int n, NomeEm&& nomeEm, Procura&& procura)
{
    struct Lugar {
        const void* onde = nullptr;
        const char* nome = nullptr;
        int lugar = -1;
        QString guardado;
    };
    thread_local std::array<Lugar, 1024> lugares;
    // Literals lie a few bytes apart: both addresses are mixed before they
    // pick a slot, so a routine's few dozen names seldom push one another out.
    const quint64 h = (quint64(reinterpret_cast<quintptr>(nome)) ^ (quint64(reinterpret_cast<quintptr>(onde)) << 7)) * 0x9E3779B97F4A7C15ull;
    Lugar& l = lugares[size_t(h >> 54)];
    if (l.nome == nome && l.onde == onde && l.lugar >= 0 && l.lugar < n) {
        const QString& atual = nomeEm(l.lugar);
        if (atual.constData() == l.guardado.constData() && atual.size() == l.guardado.size())
            return l.lugar;
    }
    const int lugar = procura();
    if (lugar >= 0 && lugar < n)
        l = Lugar{onde, nome, lugar, nomeEm(lugar)};
    return lugar;
}

} // namespace krav
