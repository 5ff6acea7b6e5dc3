#pragma once
// Small code registries of the invoicing menu, each a configuration of the
// registry frame: cost centres (with their printed list), discounts, CT
// items and payment forms.

#include "ui/cadastro_base.h"

namespace krav {

class DataSet;
class MotorImpressao;

/// Declares `CENTCUST`, `LocalCC`, `Desconto`, `CTSarvi` and `FormaPgt`
/// (safe to call again).
void registraTabelasCodigos();

ConfigCadastro configCentroCusto();
ConfigCadastro configDescontos();
ConfigCadastro configCT();
ConfigCadastro configFormaPagamento();

/// A registry whose new rows and checks are parts of its configuration.
class CodigosLogica : public CadastroLogica {
public:
    explicit CodigosLogica(ConfigCadastro cfg, std::function<void(CadastroLogica&)> novo = {},
                           std::function<bool(CadastroLogica&)> valida = {}, Banco* banco = nullptr);

protected:
    void novoRegistro() override;
    bool validaGravacao() override;

private:
    std::function<void(CadastroLogica&)> novo_;
    std::function<bool(CadastroLogica&)> valida_;
};

std::unique_ptr<CodigosLogica> logicaCentroCusto(Banco* banco = nullptr);
std::unique_ptr<CodigosLogica> logicaDescontos(Banco* banco = nullptr);
std::unique_ptr<CodigosLogica> logicaCT(Banco* banco = nullptr);
std::unique_ptr<CodigosLogica> logicaFormaPagamento(Banco* banco = nullptr);

/// The branch's cost centres of `dados` (in its order) as the text list:
/// the set-up dialog, "Confirma Emissao", then the pages. False when the
/// user gave up or the output failed.
bool ImprimeCentrosCusto(MotorImpressao& motor, DataSet& dados);

class TFoCadCentroCusto : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadCentroCusto(QWidget* parent = nullptr);
    /// "Fechar": offers the list first.
    void BotaoFecharCentroCusto();
};

class TfoCadDescontos : public FormCadastro {
    Q_OBJECT
public:
    explicit TfoCadDescontos(QWidget* parent = nullptr);

protected:
    QWidget* controleFoco() override;
};

class TfoCadCT : public FormCadastro {
    Q_OBJECT
public:
    explicit TfoCadCT(QWidget* parent = nullptr);

protected:
    /// The edit panel shows only while an item is edited.
    void estadoMudou(bool editando) override;
};

class TFoCadFormaPagamento : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadFormaPagamento(QWidget* parent = nullptr);
};

/// Registers these screens in the form registry.
void registraFormulariosCodigos();

} // namespace krav
