#pragma once
// "Cadastro e Consulta de Markup :": the branch's markups (discounts,
// entry taxes, freight and margin). A registry on the common frame: the
// proposed code is the branch's greatest plus one, typed over in the panel
// when the user wants another.

#include "ui/cadastro_base.h"

namespace krav {

/// The frame's configuration of this registry.
ConfigCadastro configMarkup();

class MarkupLogica : public CadastroLogica {
public:
    explicit MarkupLogica(Banco* banco = nullptr);
    /// The next code of the current branch (1 for its first markup).
    int proximoCodigo();

protected:
    void novoRegistro() override;
    /// The description in upper case and today's maintenance date.
    bool validaGravacao() override;
};

class TfoCadMarkup : public FormCadastro {
    Q_OBJECT
public:
    explicit TfoCadMarkup(QWidget* parent = nullptr);
};

} // namespace krav
