#pragma once
// What a connection keeps per statement text (a prepared name, a statement),
// found again by the text's address for the texts run lately.

#include <QString>
#include <array>
#include <cstddef>
#include <utility>

namespace krav {

/// The texts run lately, each held beside what is kept for it: a caller
/// that hands its kept text again finds the value by the text's address
/// instead of hashing and comparing a text of thousands of characters. The
/// copy held pins the buffer (a shared buffer detaches on any change), so
/// while it is here the same address and size can only be the same text.
/// A text with no buffer of its own (a literal's, raw data), whose
/// characters could be changed or freed under the copy, is never kept.
/// The owner empties it whenever a value it holds stops standing.
template <typename V>
class LembradasPorEndereco {
public:
    /// The value kept for `sql`; null when it was not seen lately.
    V* acha(const QString& sql)
    {
        const size_t par = parDe(sql);
        for (size_t k = par; k < par + 2; ++k) {
            Lembrada& l = lembradas_[k];
            if (!l.sql.isNull() && l.sql.constData() == sql.constData() && l.sql.size() == sql.size())
                return &l.valor;
        }
        return nullptr;
    }

    /// Keeps `valor` for `sql`, in front of the other text of its place.
    void lembra(const QString& sql, V valor)
    {
        if (!const_cast<QString&>(sql).data_ptr().d_ptr())
            return;
        const size_t par = parDe(sql);
        lembradas_[par + 1] = std::move(lembradas_[par]);
        lembradas_[par] = Lembrada{sql, std::move(valor)};
    }

    void esqueceTodas() { lembradas_.fill(Lembrada{}); }

private:
    struct Lembrada {
        QString sql;
        V valor{};
    };
    // The pair of places a text's address falls in (two texts of one walk
    // meeting on one place keep both).
    static size_t parDe(const QString& sql)
    {
        const auto p = quint64(reinterpret_cast<quintptr>(sql.constData()));
        return size_t((p * 0x9E3779B97F4A7C15ull) >> 59) * 2;
    }
    std::array<Lembrada, 64> lembradas_; // in pairs, by the address
};

} // namespace krav
