#pragma once
// "Cadastro de Cheque Presente": the gift cheques this store sold, newest
// first, to correct or delete. Cheques are created only by their sale at
// the till, never here.

#include "ui/cadastro_base.h"

namespace krav {

ConfigCadastro configChequePresente();

class ChequePresenteLogica : public CadastroLogica {
public:
    explicit ChequePresenteLogica(Banco* banco = nullptr);
    bool FormShow() override;
    /// No cheque is made in the registry.
    bool BotaoIncluirClick() override { return false; }
    /// The buttons beside the dates: the purchase or redemption date
    /// cleared on the row being edited.
    void limpaData(const QString& campo);
};

class TfoCadChequePresente : public FormCadastro {
    Q_OBJECT
public:
    explicit TfoCadChequePresente(QWidget* parent = nullptr);
};

void registraFormularioChequePresente();

} // namespace krav
