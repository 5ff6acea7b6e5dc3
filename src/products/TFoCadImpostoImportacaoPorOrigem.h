#pragma once
// "Tirvel - Imposto de Importação Por Origem (País) :": one import tax rate
// per country of origin for the product the product registry stands on.
// A registry on the common frame, over the product's rows only; the
// country code is typed in the panel.

#include "ui/cadastro_base.h"

namespace krav {

/// The frame's configuration of this registry.
ConfigCadastro configImpostoImportacao();

class ImpostoImportacaoLogica : public CadastroLogica {
public:
    /// `produto`: the product whose rates are kept (of the current branch).
    explicit ImpostoImportacaoLogica(int produto, Banco* banco = nullptr);
    int produto() const { return produto_; }

protected:
    void filtroExtra(QString& condicao, QVariantList& valores) override;
    void novoRegistro() override;
    /// Country code, its registration and the rate: every missing one is
    /// listed in one message and nothing is saved.
    bool validaGravacao() override;

private:
    int produto_;
};

class TFoCadImpostoImportacaoPorOrigem : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadImpostoImportacaoPorOrigem(int produto, QWidget* parent = nullptr);
};

} // namespace krav
