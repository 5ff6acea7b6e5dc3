#pragma once
// "Desdobramento das Duplicatas": the state and handlers of the
// payment-term split screen, without a window. Shown while the invoice
// save asks its questions; "Gravar" computes the receivables and returns
// them as a plan the save writes in its transaction, so nothing is written
// while the screen is open. Terms without a description are shown with one
// built from their days, in memory only.

#include "invoicing/gravacao/desdobramento_nota.h"
#include "receivables/desdobramento_duplicatas.h"

#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace krav {

class Banco;

/// One item of a look-up list: key and text.
struct ItemLista {
    int codigo = 0;
    QString texto;
};

/// The payment terms, of one branch or of all, by description; a term
/// without one gets the one its days make, in memory only.
std::vector<Vencimento> leVencimentos(Banco& b, std::optional<int> filial);
/// Gives every payment term of every branch without a description the one
/// built from its days, and writes it.
void completaDescricoesVencimento(Banco& b);

class DesdobDupliLogica {
public:
    explicit DesdobDupliLogica(Banco& b);

    // ---- lists ------------------------------------------------------------
    std::vector<Vencimento> vencimentos;  ///< the branch's, by description
    std::vector<ItemLista> bancos, tiposDocumento, vendedores, fluxos;
    std::vector<ItemLista> negocios;  ///< the branch's business codes

    // ---- the controls' values ---------------------------------------------
    std::optional<int> vencimento, banco, tipoDocumento, vendedor1, vendedor2, fluxo;
    QString prazo;  ///< the term's description copied to the header's `Prazo`
    Moeda vlrEntrada;
    QDate dtEntrada;
    Moeda transfIcms, comissao, desconto;
    int diasDesconto = 0;
    QString observacao;
    /// "Conta a vista", "Conta a prazo", "Conta M. obra" and their names.
    std::array<QString, 3> contas, nomesContas;
    std::optional<int> negocio;  ///< "Cod. Negócio"
    /// The day the accounting lines are entered.
    QDate hoje = QDate::currentDate();

    // ---- what the window enables ------------------------------------------
    bool gravarHabilitado = true, cancelarHabilitado = true, manualHabilitado = false, porDiaHabilitado = false;
    bool comissaoHabilitada = true, descontoHabilitado = true;
    /// The control a refused "Gravar" sends the focus to ("banco",
    /// "tipoDocumento"), empty otherwise.
    QString foco;

    /// Prepares the screen for one split.
    void mostra(const EntradaDesdobramento& e);
    /// A term chosen in the list: its description, and the surcharge notice.
    void escolheVencimento(int codigo);
    /// An account field left: its name, or "Conta não cadastrada".
    void saiConta(int indice);
    /// "Gravar": true when the screen closes with the plan in `plano`.
    bool grava();
    /// "Cancelar": true when the screen may close (then `plano` is the
    /// cancelled split's).
    bool cancela();
    /// The plan of a split closed without "Gravar": no receivable (the
    /// document keeps the ones it had, unless manual entries were kept),
    /// the audit rows, the sellers the save copies whatever the result.
    void planoCancelado();

    /// The accounting lot of a split with these totals, when the company
    /// keeps one (`Contabil` "S"), the installation makes it and an
    /// account is filled.
    std::optional<LoteContabilPlano> loteContabil(Moeda aPrazo, Moeda aVista) const;

    /// "Manual": the audit row, the term text cleared.
    void abreManual();
    /// The manual split closed: `feito` when its balance reached zero. Its
    /// rows join the plan either way; done, the lot is made from its
    /// totals (labour taken out) and the screen closes (true).
    bool fechaManual(bool feito, const PlanoDesdobramento& manual, Moeda aVista, Moeda aPrazo);
    /// "Por Dia": false (message shown, `foco` set) when installation 90
    /// lacks a bank or a document type; else the term text is cleared.
    bool abrePorDia();
    /// The split by days closed with OK: its plan is the screen's.
    void fechaPorDia(const PlanoDesdobramento& dias);
    /// The split by days cancelled: the document's receivables it showed
    /// are gone, kept manual entries included, and the term text is empty.
    void cancelaPorDia();

    // ---- what the manual splits read --------------------------------------
    const EntradaDesdobramento& entrada() const { return e_; }
    const QVariantMap& cabecalho() const { return cab_; }  ///< names in capitals
    const QVariantMap& filial() const { return filial_; }
    const QVariantMap& cliente() const { return cliente_; }
    /// Rows of manual entries kept from an earlier, cancelled, manual split.
    const std::vector<QVariantMap>& duplicatasPendentes() const { return pendente_.duplicatas; }

    PlanoDesdobramento plano;
    /// The accounting totals of the last "Gravar" (cash, term).
    Moeda totalAVista, totalAPrazo;

private:
    const Vencimento* termo(int codigo) const;
    QString textoVencimento() const;
    QString resumo(Moeda valor) const;
    void vendedoresNoPlano();
    /// What a cancelled manual split had saved joins the plan.
    void juntaPendente();

    Banco& b_;
    EntradaDesdobramento e_;
    QVariantMap cab_;  ///< the header, names in capitals
    QVariantMap cliente_;
    QVariantMap filial_;
    bool contabil_ = false, desativaObrigContas_ = false, ratearIpi_ = false;
    std::vector<AuditoriaDesdobramento> auditoria_;
    PlanoDesdobramento pendente_;
};

} // namespace krav
