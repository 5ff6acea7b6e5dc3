#pragma once
// "Tirvel - Cadastro de Carimbos - Textos pré definidos": the stamps, named
// blocks of up to six text lines the invoices print. A registry on the
// common frame; the new code is asked and posted at once.

#include "ui/cadastro_base.h"

namespace krav {

ConfigCadastro configCarimbo();

class CarimboLogica : public CadastroLogica {
public:
    explicit CarimboLogica(Banco* banco = nullptr);

protected:
    bool validaGravacao() override;
};

class TFoCadCarimbo : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadCarimbo(QWidget* parent = nullptr);
};

} // namespace krav
