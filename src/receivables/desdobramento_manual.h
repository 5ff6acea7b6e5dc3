#pragma once
// "Desdobramento de Duplicatas": a document's receivables typed one by one
// against a running balance, without a window. Each "Gravar" that passes
// its checks adds the row to the plan (nothing is written while the screen
// is open) and proposes the next one; the balance at zero ends it.

#include "invoicing/gravacao/desdobramento_nota.h"
#include "receivables/desdobramento_tela.h"

#include <optional>

namespace krav {

/// What the manual entry receives.
struct EntradaManual {
    /// Branch, system, the header's client, number and entry date.
    DocumentoDuplicatas documento;
    QVariantMap cabecalho;  ///< the header, names in capitals
    QVariantMap filial;     ///< the branch row, names in capitals
    QVariantMap cliente;    ///< the client row, names in capitals
    Moeda saldo;            ///< the amount still to split
    QString observacao;     ///< the caller's observation (installation 177)
    /// Numbers already planned for the document.
    QStringList existentes;
};

class DuplManualLogica {
public:
    explicit DuplManualLogica(Banco& b);

    std::vector<ItemLista> tiposDocumento, bancos, historicos, fluxos, vendedores;

    // ---- the row being typed ----------------------------------------------
    QString numero;
    Moeda valor;
    QDate vencimento;
    QString tipoVcto;  ///< "", "V" or "P"
    QString obs1, obs2;
    std::optional<int> tipoDocumento, banco, historico, fluxo, vendedor1, vendedor2;
    Moeda comissao;  ///< the header's `Comis1_Dupli`

    Moeda saldo;
    bool numeroHabilitado = true, saldoHabilitado = false;
    /// The control a refused "Gravar" or value sends the focus to
    /// ("vencimento", "valor", "tipoDocumento", "banco", "numero").
    QString foco;

    /// Sums of the saved rows due on the issue date and on other dates.
    Moeda totalAVista, totalAPrazo;
    /// The saved rows, the header fields they set, the audit rows.
    PlanoDesdobramento plano;

    void mostra(const EntradaManual& e);
    /// The value field left: a value above the balance is warned about.
    void saiValor();
    /// "Gravar": true when the row was saved (then the next one is
    /// proposed, or the balance is zero and `concluida()`).
    bool grava();
    bool concluida() const { return parcelas_ > 0 && saldo == Moeda(); }

private:
    void proximaLinha();

    Banco& b_;
    EntradaManual e_;
    QString tipoDupl_;
    int letra_ = 1;
    int parcelas_ = 0;
    QString placaKilo_;
};

/// Off the invoice save (the point of sale's closing): the rows the manual
/// entry saved, their due-date key copies, the header's bank and sellers
/// and the audit rows, written in one transaction of their own; a failure
/// writes none of them (said after the rollback). False when not written.
bool GravaDuplicatasManuais(Banco& b, const DocumentoDuplicatas& doc, const PlanoDesdobramento& plano);

} // namespace krav
