#pragma once
// "Cadastro de Depositos": the deposits of the current branch and, for
// branches taxed per deposit (TIPOTRIBUT "DP"), each deposit's tax
// settings. A registry on the common frame: operation password 137 when
// the screen shows, the code of a new deposit asked and posted at once.

#include "ui/cadastro_base.h"

namespace krav {

class CheckDados;
class EditDados;

/// The frame's configuration of this registry.
ConfigCadastro configDeposito();

class DepositoLogica : public CadastroLogica {
public:
    explicit DepositoLogica(ConfigCadastro cfg = configDeposito(), Banco* banco = nullptr);

    /// Password 137, the branch's taxation mode, the branch's deposits.
    bool FormShow() override;
    /// The branch takes its tax data from the deposit: the tax fields may
    /// be edited.
    bool tributaPorDeposito() const { return porDeposito_; }

private:
    bool porDeposito_ = false;
};

class TFoCadDeposito : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadDeposito(QWidget* parent = nullptr);
    explicit TFoCadDeposito(std::unique_ptr<DepositoLogica> logica, QWidget* parent = nullptr);

    DepositoLogica& deposito() { return static_cast<DepositoLogica&>(logica()); }

    EditDados* EditNome;
    CheckDados* CheckAbateSaldo;
    QWidget* PainelTributos;
    EditDados* EditSubstTrib;
    EditDados* EditNaoTrib;
    EditDados* EditBaseIcms;
    EditDados* EditAliquota;
    EditDados* EditAliqCupom;
};

/// Registers this area's screens in the form registry.
void registraFormulariosProdutos();

} // namespace krav
