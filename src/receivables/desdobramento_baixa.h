#pragma once
// "Fechamento de Venda": the split that keeps settlements, without a
// window. The instalments are built in a working grid, by numbers of days
// or from a payment term; "Continuar..." hands the save a plan that
// replaces the document's receivables and settlements, where an
// instalment paid in cash, by cheque or by card is settled at once. The
// save writes the plan in its transaction.

#include "invoicing/gravacao/baixa_duplicatas.h"
#include "invoicing/gravacao/desdobramento_nota.h"
#include "receivables/desdobramento_duplicatas.h"
#include "receivables/desdobramento_tela.h"

#include <array>

namespace krav {

class Banco;

/// A payment form (`FormaPgt`): `TipoTef` 1 cash, 2 and 3 cheque, 4
/// receivable, 5 card.
struct FormaPagamento {
    int codigo = 0;
    QString descricao;
    int tipoTef = 0;
};

class DesdobBaixaLogica {
public:
    explicit DesdobBaixaLogica(Banco& b);

    // ---- lists ------------------------------------------------------------
    std::vector<Vencimento> vencimentos;  ///< every term
    std::vector<FormaPagamento> formas;
    std::vector<ItemLista> bancos, historicos;

    // ---- the controls -----------------------------------------------------
    std::vector<LinhaBaixaDuplicata> linhas;  ///< the grid
    std::array<QString, 12> dias;             ///< "Prazo" fields
    std::optional<int> vencimento;
    QString totalLancado, totalNf;
    bool continuarHabilitado = true, cancelarHabilitado = true;

    /// Takes what the save filled.
    void mostra(const EntradaDesdobramento& e);
    /// "Simular..." of the panels: false, with its message, when a day
    /// field is not a number (the grid is left as it was).
    bool simulaPorDia();
    bool simulaPorVencimento();
    Moeda total() const;
    /// "Continuar...": true when the screen closes with the plan.
    bool continua();
    /// "Cancelar": closes, the document's receivables as they were.
    bool cancela();
    /// Puts the total into its label.
    void mostraTotal();
    const FormaPagamento* forma(int codigo) const;

    PlanoDesdobramento plano;
    /// The day the instalments are simulated and issued.
    QDate hoje = QDate::currentDate();

private:
    void simula(const std::vector<std::pair<int, Moeda>>& parcelas);
    Banco& b_;
    EntradaDesdobramento e_;
    QVariantMap filial_;
};

} // namespace krav
