#pragma once
// "Cadastro de Vendedores": the sellers of the current branch. Operation
// password 33 at show; the new code is proposed from the branch's highest.
// The password edit is never bound: the row keeps the hash of the text as
// typed. Where the installation keeps copies, each saved seller goes to the
// stores' databases or the shared branch database.

#include "ui/cadastro_base.h"

namespace krav {

ConfigCadastro configVendedores();

class VendedoresLogica : public CadastroLogica {
public:
    explicit VendedoresLogica(Banco* banco = nullptr);

    /// The branch's highest code plus 1 (1 for a branch without sellers).
    int codigoProposto();
    /// Saves, then copies branch 1's seller of the saved code.
    bool BotaoGravarClick() override;
    /// Deletes, then takes branch 1's seller of that code out of the stores.
    bool BotaoExcluirClick() override;

protected:
    bool validaGravacao() override;
};

class TFoCadastroVendedores : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadastroVendedores(QWidget* parent = nullptr);

protected:
    void estadoMudou(bool editando) override;
};

} // namespace krav
