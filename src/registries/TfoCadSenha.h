#pragma once
// "Tirvel - Cadastro de Senhas": the operation passwords of every branch.
// The password and its confirmation are never bound to the row: the row
// keeps only the hash of the text as the prompt compares it, and a stored
// value is never shown. A list beside the panel reminds the known codes.

#include "ui/cadastro_base.h"

class QListWidget;

namespace krav {

ConfigCadastro configSenhas();

/// The reminder "Senhas disponíveis :", in its order.
const QStringList& SenhasDisponiveis();

class SenhaLogica : public CadastroLogica {
public:
    explicit SenhaLogica(Banco* banco = nullptr);

protected:
    /// The confirmation matches case for case; then the hash goes into
    /// the row.
    bool validaGravacao() override;
};

class TfoCadSenha : public FormCadastro {
    Q_OBJECT
public:
    explicit TfoCadSenha(QWidget* parent = nullptr);

    QListWidget* ListaSenhas;

protected:
    void estadoMudou(bool editando) override;
};

} // namespace krav
