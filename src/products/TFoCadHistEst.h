#pragma once
// "Tirvel - Cadastro de Historicos:": the stock histories every branch
// shares. A registry on the common frame: operation password 57 at the
// first paint, the code of a new history (0 to 99) asked and posted at
// once, the parameter locked on an alter until operation password 209 is
// given with the small "Alterar", and a deletion that needs the history
// unused and a reason of ten characters or more.

#include "ui/cadastro_base.h"

class QComboBox;
class QPushButton;

namespace krav {

class EditDados;

/// The frame's configuration of this registry.
ConfigCadastro configHistorico();

class HistoricoLogica : public CadastroLogica {
public:
    explicit HistoricoLogica(ConfigCadastro cfg = configHistorico(), Banco* banco = nullptr);

    /// Alter: the parameter stays locked until Button1Click.
    bool BotaoAlterarClick() override;
    /// The small "Alterar": operation password 209 unlocks the parameter.
    bool Button1Click();
    /// Question, usage check, reason, deletion, audit row.
    bool BotaoExcluirClick() override;

    /// The parameter fields may be edited (an include, or an alter after
    /// password 209).
    bool parametroEditavel() const;
    /// The small "Alterar" shows (an alter).
    bool botaoParametroVisivel() const;

    /// The audit text of an action ("I", "E", "X"; empty for any other).
    QString textoAuditoria(const QString& acao);

protected:
    /// A code above 99 is refused.
    void novoRegistro() override;

private:
    bool parametroLiberado_ = false;
};

class TFoCadHistEst : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadHistEst(QWidget* parent = nullptr);
    explicit TFoCadHistEst(std::unique_ptr<HistoricoLogica> logica, QWidget* parent = nullptr);

    HistoricoLogica& historico() { return static_cast<HistoricoLogica&>(logica()); }

    EditDados* EditDescricao = nullptr;
    EditDados* EditParametro = nullptr;
    QComboBox* ComboParametro = nullptr;
    QPushButton* Button1 = nullptr; ///< the small "Alterar" beside the parameter
    EditDados* EditHistTrans = nullptr;
    EditDados* EditAtuCadProd = nullptr;
    EditDados* EditConversao = nullptr;
    EditDados* EditTipoEdi = nullptr;
    QComboBox* ComboTipoSngpc = nullptr;

    void BotaoAlterarClick();
    void BotaoExcluirClick();
    void Button1Click();

protected:
    void estadoMudou(bool editando) override;
};

/// Registers the screen in the form registry (menu "Históricos").
void registraFormularioHistoricos();

} // namespace krav
