#pragma once
// Client prices: the price rows of PRECOCLI and how a price is formed from
// cost, taxes, commission and contribution margin. The rules are plain
// functions over Moeda (four decimals, every step); the logic below keeps
// the row being edited as plain values, so a save that fails leaves it as
// it was typed.

#include "core/moeda.h"
#include "data/dataset.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace krav {

class Banco;
class LinhaConsulta;

/// The key of a price row.
struct ChavePreco {
    int filial = 0;
    int codClifor = 0;
    int codReduz = 0;
    QString formula;
    friend bool operator==(const ChavePreco&, const ChavePreco&) = default;
};

/// One PRECOCLI row as plain values.
struct LinhaPrecoCliente {
    ChavePreco chave;
    std::optional<Moeda> preco; ///< empty: not typed
    QDate dataDolar;
    QString observacao, unidPreco, lista;
    Moeda perComis1, qtdMinima, margem, icms, mp135;
    std::optional<Moeda> margemContr;
    QDate dataManutencao, dataCad;
};

/// The product fields the formation reads.
struct ProdutoPreco {
    bool existe = false;
    std::array<Moeda, 11> lista{}; ///< LISTA1..LISTA10 at [1]..[10]
    Moeda ultimoCusto;
    QString substTrib, nome, referencia;
};

/// A colour formula's cost fields.
struct FormulaPreco {
    Moeda ultimoCusto, qtdTotal, ultimoCust, densidade;
    int codReduz = 0;
    QString cor;
};

/// The product's first technical sheet.
struct FichaPreco {
    Moeda ultimoCusto, pecasPorPlaca;
    QString complFicha;
};

// ---- pure rules -----------------------------------------------------------------

/// Values a new row starts with.
struct PadroesPreco {
    Moeda margem, icms, mp135, perComis1;
    std::optional<Moeda> margemContr;
};
/// `cnpjAlternativo` is the setting KRAV_CNPJ_PRECO_ALTERNATIVO (empty: that
/// default never applies).
PadroesPreco PadroesNovoPreco(int fatModNf, Moeda percIcmsSimples, const QString& cgcFilial, const QString& cnpjAlternativo);

/// The contribution margin as the screen shows it, with the information
/// fields it fills (4 and 5, 1-based; empty: left alone).
struct MargemTela {
    Moeda margemContr;
    QString info4, info5;
};
/// Nothing when the installation does not form prices, the price is 0, or
/// the cost is missing (no formula, no sheet with cost and pieces, a formula
/// without quantity).
std::optional<MargemTela> MargemContribuicaoTela(int fatModNf, const LinhaPrecoCliente& l,
                                                  const std::optional<FormulaPreco>& formula,
                                                  const std::optional<FichaPreco>& ficha);

/// Where a suggested price is kept.
enum class DestinoSugerido { Ficha, Produto, Formula };
struct PrecoSugeridoCalculado {
    Moeda custo;       ///< information field 1 (the formula's whole cost for formulas)
    Moeda sugerido;    ///< information field 2
    std::optional<Moeda> percDif; ///< (price - suggested) / suggested x 100, to cents; only above 0
    DestinoSugerido destino = DestinoSugerido::Formula;
};
std::optional<PrecoSugeridoCalculado> CalculaPrecoSugerido(int fatModNf, const LinhaPrecoCliente& l, const ProdutoPreco& p,
                                                          const std::optional<FormulaPreco>& formula,
                                                          const std::optional<FichaPreco>& ficha);

/// One item of a formula: the component's last cost and its quantity.
struct ItemFormula {
    Moeda ultimoCusto;
    Moeda quantidade;
};
/// Unit cost of a formula batch: sum of cost x (quantity / QtdTotal). A
/// formula without quantity costs 0 (its items cannot be shared out).
Moeda CustoUnitarioFormula(const std::vector<ItemFormula>& itens, Moeda qtdTotal);
/// The save-time margin of the formula installations.
Moeda MargemFormula(const LinhaPrecoCliente& l, Moeda custoUnitario);
/// The save-time margin on the net last cost (x 0.9075, 3 points of
/// financial cost). A zero price has no cost share.
Moeda MargemCustoLiquido(const LinhaPrecoCliente& l, Moeda ultimoCusto);

/// Percent share of `parte` in `todo` (x 100); 0 when `todo` is not above 0.
Moeda Participacao(Moeda parte, Moeda todo);

// ---- reads ----------------------------------------------------------------------

ProdutoPreco LeProdutoPreco(Banco& b, int filial, int codReduz);
std::optional<FormulaPreco> LeFormula(Banco& b, int filial, const QString& formula);
std::optional<FichaPreco> LeFicha(Banco& b, int filial, int codReduz);
std::optional<LinhaPrecoCliente> LePrecoCliente(Banco& b, const ChavePreco& k);
/// The PRECOCLI columns LinhaPrecoDe reads, in its order, each after `prefixo`.
QString CamposPrecoCliente(const QString& prefixo = {});
/// A price row from the first columns of a query over CamposPrecoCliente.
LinhaPrecoCliente LinhaPrecoDe(const LinhaConsulta& r);

/// A row of the price grid.
struct LinhaGradePreco {
    ChavePreco chave;
    QString nome1, unidPreco, cor;
    Moeda preco, comis;
    QDate dataCad, dataManutencao;
};
/// The prices of one client in one branch, in the installation's order.
/// With `contem` not empty only the products whose name holds that text,
/// literally and with its case.
std::vector<LinhaGradePreco> ConsultaPrecosCliente(Banco& b, int filial, int codClifor, int fatModNf,
                                                   const QString& contem = {});

/// The list look-up's rows: `NomLista` of the branch, each list code with
/// its description, in code order.
std::vector<std::pair<QString, QString>> ListasDoLookup(Banco& b, int filial);
/// The formula look-up's rows: the formulas of the branch made of
/// `codReduz`, each with its colour, in formula order.
std::vector<std::pair<QString, QString>> FormulasDoLookup(Banco& b, int filial, int codReduz);

// ---- the screen's logic -----------------------------------------------------------

class PrecoClienteLogica {
public:
    PrecoClienteLogica();
    ~PrecoClienteLogica();

    /// Operation passwords (AutorizaSenhaFuncao unless a test replaces it).
    std::function<bool(int)> senha;

    char modo() const { return modo_; }
    Banco& banco() { return b_; }
    LinhaPrecoCliente linha;
    /// The five information fields beside "Lista".
    std::array<QString, 5> informacoes;

    /// "Incluir" for the client chosen in the client grid.
    void Incluir(int codClifor);
    /// "Alterar" on the row of `k`; the print path asks no password 142.
    bool Alterar(const ChavePreco& k, bool pelaImpressao = false);
    /// A product chosen in the search panel (takes LISTA1 as price) or in
    /// the product look-up.
    void EscolheProduto(int codReduz, bool pelaPesquisa);
    /// The list look-up closed on `lista`.
    void EscolheLista(const QString& lista);
    /// "F", the formula search: the branch's formulas, one pick; on OK the
    /// formula and its product go into the row as the product look-up
    /// takes one. False when nothing was chosen.
    bool PesquisaFormula();
    /// The client look-up of a new row: the branch's clients below 950000,
    /// one pick, into the row. False when nothing was chosen or the row is
    /// not a new one.
    bool PesquisaCliente();
    /// The product look-up of a new row: the branch's active products by
    /// name, one pick; the pick goes into the row as a product chosen in
    /// the look-up. False when nothing was chosen or the row is not new.
    bool PesquisaProduto();
    /// The formula look-up closed on `formula`: into the row, then the
    /// formula check (false: its message was shown).
    bool EscolheFormula(const QString& formula);
    /// Leaving the formula and its neighbours; false with the message shown
    /// when the focus must go back to "Fórmula".
    bool SaidaFormula();
    void EntradaPreco();
    /// Leaving the price; false when the old price was put back.
    bool SaidaPreco();
    void RecalculaMargemContribuicao();
    /// Forms the suggested price of the loaded row and stores it at once.
    void AtualizaPrecoSugerido();
    /// "Gravar"; `semMargemMinima` for the text print's save.
    bool Gravar(bool semMargemMinima = false);
    void Cancelar();
    /// "Excluir": asks, deletes the row. No password.
    bool Excluir(const ChavePreco& k);
    /// "Clonar Registro P/ Outra Empresa": the row of `k` into a company
    /// the user picks, by its four key fields (three would pick another
    /// formula's row of the same product).
    static QString CamposChaveClonagem();
    static QString ValoresChaveClonagem(const ChavePreco& k);

private:
    Banco& b_;
    int fatModNf_ = 0;
    char modo_ = ' ';
    Moeda precoNaEntrada_;
    Table trava_{QStringLiteral("Precocli")};
    void escreve();
};

} // namespace krav
