#pragma once
// What is worked out from a text that the same code hands over again and
// again (a module's field lists, statements and table names, made at each
// creation of the module), found by the text's address before any hash.

#include "data/lugar_por_literal.h"

#include <QString>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace krav {

/// `texto` with a buffer of its own: a literal's or raw data's characters
/// copied, so that a table keeping it as a key outlives the caller's buffer.
inline QString textoProprio(const QString& texto)
{
    return const_cast<QString&>(texto).data_ptr().d_ptr() ? texto : QString(texto.constData(), texto.size());
}

/// The texts seen lately, each beside what was worked out from it. A text
/// with a buffer of its own is pinned by the copy held (a shared buffer
/// detaches on any change), so the same address and size can only be the
/// same text; a literal's or raw data's characters could be changed under
/// it, so a copy of them is kept and compared with the characters found at
/// the address. A value found here is one worked out from exactly this text.
/// `Pares` places of two (a power of two): as many as the distinct texts a
/// caller hands over in turn, so that they do not push one another out.
template <typename V, size_t Pares = 32>
class TextosPorEndereco {
    static_assert(Pares >= 2 && (Pares & (Pares - 1)) == 0);

public:
    /// The value kept for `texto`; null when it was not seen lately.
    V* acha(const QString& texto)
    {
        const char16_t* p = reinterpret_cast<const char16_t*>(texto.constData());
        const size_t par = parDe(p);
        for (size_t k = par; k < par + 2; ++k) {
            Lembrado& l = lembrados_[k];
            if (l.endereco == p && l.texto.size() == texto.size() && !texto.isEmpty()
                && (mesmoTextoGuardado(texto, l.texto)
                    || std::memcmp(l.texto.constData(), p, size_t(texto.size()) * sizeof(char16_t)) == 0))
                return &l.valor;
        }
        return nullptr;
    }

    /// Keeps `valor` for `texto`, in front of the other text of its place.
    void lembra(const QString& texto, V valor)
    {
        if (texto.isEmpty())
            return;
        const char16_t* p = reinterpret_cast<const char16_t*>(texto.constData());
        const size_t par = parDe(p);
        lembrados_[par + 1] = std::move(lembrados_[par]);
        Lembrado& l = lembrados_[par];
        l.endereco = p;
        l.texto = textoProprio(texto);
        l.valor = std::move(valor);
    }

    void esqueceTodos() { lembrados_.fill(Lembrado{}); }

private:
    struct Lembrado {
        const char16_t* endereco = nullptr;
        QString texto;
        V valor{};
    };
    static size_t parDe(const char16_t* p)
    {
        const auto e = quint64(reinterpret_cast<quintptr>(p));
        return size_t((e * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(Pares))) * 2;
    }
    std::array<Lembrado, 2 * Pares> lembrados_; // in pairs, by the address
};

} // namespace krav
