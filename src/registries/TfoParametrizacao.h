#pragma once
// "Parametrização": the numbering counters, series and invoicing switches of
// the working branch's row, on a branch cursor of the dialog's own, edited
// in place and held from show to "OK" or "Cancelar". The flags are typed as
// letters; only the contingency switch is a box.

#include "ui/cadastro_base.h"

namespace krav {

ConfigCadastro configParametrizacao();

class TfoParametrizacao : public FormCadastro {
    Q_OBJECT
public:
    explicit TfoParametrizacao(QWidget* parent = nullptr);
};

} // namespace krav
