#pragma once
// "Cadastro de Vencimentos": the payment terms, up to 12 instalments each
// (days after the document and the share of the amount), with the term's
// surcharge and discount. Every branch's terms are listed; a new code is
// proposed from the list's last row. Where the companies share a branch
// database, each saved term is copied there.

#include "ui/cadastro_base.h"

namespace krav {

ConfigCadastro configVencto();

class VenctoLogica : public CadastroLogica {
public:
    explicit VenctoLogica(Banco* banco = nullptr);

    /// The list's last row's code plus 1.
    int codigoProposto();
    /// Saves, writes the two audit rows (days, then percentages) and copies
    /// the code's rows of every branch to the shared branch database.
    bool BotaoGravarClick() override;

protected:
    bool validaGravacao() override;
};

class TFoCadVencto : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadVencto(QWidget* parent = nullptr);
};

} // namespace krav
