#include "support/locale_virgula.h"

#include <clocale>
#include <cstdlib>
#include <optional>

namespace krav::teste {

namespace {

bool poe(const char* l)
{
    return std::setlocale(LC_NUMERIC, l) != nullptr;
}

} // namespace

LocaleComVirgula::LocaleComVirgula() : antes_(std::setlocale(LC_NUMERIC, nullptr))
{
    for (const char* l : {"pt_BR.UTF-8", "pt_BR.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (poe(l)) {
            nome = l;
            return;
        }
#ifdef KRAV_LOCALES_TESTE
    // The locale's files are read when it is set: the search path is the
    // build's only for that call.
    std::optional<std::string> caminho;
    if (const char* c = std::getenv("LOCPATH"))
        caminho = c;
    ::setenv("LOCPATH", KRAV_LOCALES_TESTE, 1);
    if (poe("pt_BR.UTF-8"))
        nome = "pt_BR.UTF-8";
    if (caminho)
        ::setenv("LOCPATH", caminho->c_str(), 1);
    else
        ::unsetenv("LOCPATH");
#endif
}

LocaleComVirgula::~LocaleComVirgula() { std::setlocale(LC_NUMERIC, antes_.c_str()); }

} // namespace krav::teste
