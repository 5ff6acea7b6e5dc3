#pragma once
// The product screen's "Região Fiscal" and "Tamanho" tabs, free of widgets:
// each keeps detail rows of the current product (Aliqbase, Tamanho), posts
// them at once, apart from the product's own "Gravar", and has a browsing
// and an editing state. A new size label takes the lowest free code of the
// size code table (Tamanhos) and goes to the stores.

#include "data/dataset.h"
#include "ui/campos_cadastro.h"

#include <functional>
#include <vector>

namespace krav {

class Banco;

/// The choices of "Mod. Base Calc Icms", "Mod. Base Calc Icms ST" and
/// "Associar Automaticamente CST Icms" (text shown, value stored).
const std::vector<OpcaoFixa>& opcoesModBc();
const std::vector<OpcaoFixa>& opcoesModBcST();
const std::vector<OpcaoFixa>& opcoesCstIcms();
const std::vector<OpcaoFixa>& opcoesBaseIsentaOutras();

/// What both tabs share: the detail cursor of the product, the two states
/// and the key of a new row posted at once.
class AbaDetalheProduto {
public:
    AbaDetalheProduto(const QString& tabela, DataSet& produto, Banco* banco);
    virtual ~AbaDetalheProduto() = default;

    Table Linhas;
    /// Editing: panel shown, grid and the three buttons disabled.
    bool editando() const { return editando_; }
    /// "Incluir", "Alterar", "Excluir" may be used.
    bool botoesHabilitados() const { return botoes_ && !editando_; }
    /// Consult or read-only mode of the screen: the three buttons stay off.
    void bloqueia(bool bloqueado) { bloqueado_ = bloqueado; atualiza(); }
    /// "Cancelar" of the panel.
    void cancela();
    /// Told on every change of state.
    std::function<void()> aoMudar;

protected:
    /// Inserts and posts the row of `chave` (its last field's value);
    /// false after telling why.
    bool incluiChave(const QString& campo, const QVariant& valor, const QString& mensagemExiste,
                     const std::function<void(DataSet&)>& preenche = {});
    bool exclui(const QString& pergunta);
    bool altera();
    void mudaEdicao(bool editando);
    void atualiza() { botoes_ = !bloqueado_ && liberado_; if (aoMudar) aoMudar(); }

    DataSet& produto_;
    bool editando_ = false;
    bool bloqueado_ = false;
    bool liberado_ = true;
    bool botoes_ = true;
};

class RegioesFiscaisProduto : public AbaDetalheProduto {
public:
    RegioesFiscaisProduto(DataSet& produto, Banco* banco = nullptr);
    /// Showing the tab: outside consult and read-only mode the buttons stay
    /// off until password 165 is granted, asked once per opening.
    void TabSheet6Show(bool consultando, bool somenteLeitura);
    bool AliqBaseBotaoIncluirClick();
    bool AliqBaseBotaoAlterarClick();
    /// Password 58, then the region is posted; false leaves it in edit.
    bool AliqBaseBotaoOKClick();
    void AliqBaseBotaoCancelarClick() { cancela(); }
    bool AliqBaseBotaoExcluirClick();
    /// " X ": the stamp of the region being edited is emptied.
    bool Button10Click();

    std::function<bool(int)> autorizaSenha;

private:
    bool senha165_ = false;
};

class TamanhosProduto : public AbaDetalheProduto {
public:
    TamanhosProduto(DataSet& produto, Banco* banco = nullptr);
    bool TamanhoBotaoIncluirClick();
    bool TamanhoBotaoAlterarClick() { return altera(); }
    /// Posts the size; a label new to the size code table gets its code
    /// and goes to the stores.
    bool TamanhoBotaoOKClick();
    void TamanhoBotaoCancelarClick() { cancela(); }
    bool TamanhoBotaoExcluirClick();

    /// The copy of a new code to the stores (ReplicaTamanhoLojas by default).
    std::function<void(Banco&, int codigo)> replicaCodigo;
};

/// The size code of `rotulo`: the existing one, or the lowest free code
/// from 1 given to it (one query; another station taking it first makes the
/// next one free). 0, after the message, when no code below 1000 is free.
int codigoDoTamanho(Banco& b, const QString& rotulo, bool* novo = nullptr);

} // namespace krav
