#pragma once
// The program takes its C locale from the environment (Qt sets it so at
// start): a test of what must read or write a point in any locale puts
// the numbers' part under one whose decimal mark is a comma.
#include <string>

namespace krav::teste {

/// Puts LC_NUMERIC under a decimal-comma locale while it lives: one the
/// machine has, else pt_BR as the build compiled it for the tests; `nome`
/// is empty when neither is there (the test then skips).
class LocaleComVirgula {
public:
    LocaleComVirgula();
    ~LocaleComVirgula();
    LocaleComVirgula(const LocaleComVirgula&) = delete;
    LocaleComVirgula& operator=(const LocaleComVirgula&) = delete;
    std::string nome;

private:
    std::string antes_;
};

} // namespace krav::teste
