#include "core/nome_literal.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace krav {

const QString& nomeLiteral(const char* nome)
{
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
    };
    thread_local std::unordered_map<std::string, QString, Hash, std::equal_to<>> nomes;
    // A literal comes back at the same address, so the last name seen at
    // each place is kept by it: hashing the text cost more than finding the
    // field. The text is still compared, since a name built on the spot may
    // reuse the address of another; the map's nodes never move, so the
    // place may point into it.
    struct Lembrado {
        const char* endereco = nullptr;
        const std::string* texto = nullptr;
        const QString* valor = nullptr;
    };
    thread_local std::array<Lembrado, 512> lembrados;
    const auto p = reinterpret_cast<std::uintptr_t>(nome);
    Lembrado& l = lembrados[(p ^ (p >> 9)) % lembrados.size()];
    if (l.endereco == nome && std::strcmp(l.texto->c_str(), nome) == 0)
        return *l.valor;
    const std::string_view v(nome);
    auto it = nomes.find(v);
    if (it == nomes.end())
        it = nomes.emplace(std::string(v), QString::fromLatin1(nome)).first;
    l = {nome, &it->first, &it->second};
    return it->second;
}

} // namespace krav
