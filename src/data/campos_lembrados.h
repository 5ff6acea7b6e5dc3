#pragma once
// Fields of one cursor asked for by names written in the code, kept by the
// name's address for as long as the cursor's field list stands: a row
// computed field by field asks for the same names on every row, and
// finding each by its text cost more than setting it.

#include "core/nome_literal.h"
#include "data/dataset.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace krav {

class CamposLembrados {
public:
    explicit CamposLembrados(DataSet& ds) : ds_(ds) {}

    Field& operator()(const char* nome)
    {
        if (geracao_ != ds_.GeracaoCampos()) {
            lugares_.fill({});
            geracao_ = ds_.GeracaoCampos();
        }
        const auto p = reinterpret_cast<std::uintptr_t>(nome);
        Lugar& l = lugares_[(p ^ (p >> 7)) % lugares_.size()];
        // The text is compared too: a name built on the spot may come back
        // at the address another had.
        if (l.campo && l.endereco == nome && std::strcmp(l.texto.c_str(), nome) == 0)
            return *l.campo;
        Field& f = ds_.FieldByName(nomeLiteral(nome));
        l.endereco = nome;
        l.texto = nome;
        l.campo = &f;
        return f;
    }

private:
    struct Lugar {
        const char* endereco = nullptr;
        std::string texto;
        Field* campo = nullptr;
    };
    DataSet& ds_;
    quint64 geracao_ = 0;
    std::array<Lugar, 128> lugares_{};
};

} // namespace krav
