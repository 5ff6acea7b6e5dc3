#pragma once
// "Tirvel - Cadastro de Estados": the states with their ICMS rates, fiscal
// region and tax-substitution settings. A registry on the common frame:
// the new state's abbreviation is asked and posted at once, kept as typed
// (lower case included) and refused when it exists in any case.

#include "ui/cadastro_base.h"

namespace krav {

ConfigCadastro configEstados();

class TFoCadEstados : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadEstados(QWidget* parent = nullptr);
};

} // namespace krav
