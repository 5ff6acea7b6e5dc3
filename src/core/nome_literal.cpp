#include "core/nome_literal.h"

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
    const std::string_view v(nome);
    auto it = nomes.find(v);
    if (it == nomes.end())
        it = nomes.emplace(std::string(v), QString::fromLatin1(nome)).first;
    return it->second;
}

} // namespace krav
