#pragma once
// "Cadastro de Clientes / Fornecedores", simplified edition (one
// installation's menu opens it instead of the full one): the same client
// logic and tables on two pages, the list and "Endereço", with the
// identity and work-card data of the client's personal complement; no
// delete, no copy into other companies, and "Somente Ativos" in place of
// the situation list.

#include "registries/TFoCadastroCliFor.h"

class QCheckBox;

namespace krav {

ConfigCadastro configCliForSimples();
RegrasCliFor regrasCliForSimples();

class ClienteSimplesLogica : public ClienteLogica {
public:
    ClienteSimplesLogica();

    bool BotaoExcluirClick() override { return false; }

    /// "Somente Ativos".
    void somenteAtivos(bool sim) { mudaSituacao(sim ? SituacaoCliente::Ativos : SituacaoCliente::Todos); }
};

class TFoCadastroCliForSimples : public TFoCadastroCliFor {
    Q_OBJECT
public:
    explicit TFoCadastroCliForSimples(QWidget* parent = nullptr);

    ClienteSimplesLogica& simples() { return static_cast<ClienteSimplesLogica&>(logica()); }
    QCheckBox* CheckBox1 = nullptr; ///< "Somente Ativos"
};

void registraFormulariosCliForSimples();

} // namespace krav
